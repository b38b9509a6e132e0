// The steps every vector drawing hook shares before it appends its own page
// records: the preamble, the brush record, the colour state and the ROP,
// the clip in force (with its one-entry cache), path records of clips, span
// lists, the brush hooks and the temporary bitmaps of the hooks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/gr64/gr_records.h"

// ---- The preamble ----
enum class GrDrawStart {
  Go,       // draw
  Invalid,  // no valid record: ERROR_INVALID_PARAMETER is set
  Dropped,  // drawing is switched off: succeed without a record
  Failed,   // output failed earlier: fail
};
// The record of the destination surface and what the hook does next.
GrDrawStart GrBeginDrawing(SURFOBJ* pso, GrPdev** pdev);

// ---- Brushes, colours and ROPs ----
// The brush record of a call: null without a brush or when a pattern brush
// cannot be realised. A solid brush fills the record's solidBrush.
GrBrush* GrGetBrushColor(GrPdev* pdev, SURFOBJ* pso, BRUSHOBJ* brush, const POINTL* origin);
// Sets the background mode (1 transparent under R2_NOP, else 2 opaque) as
// the state's mode and the third colour's presence; returns the foreground
// mix (the R2 code of the low byte).
std::uint32_t GrMixToColorState(GrPdev* pdev, std::uint32_t mix, GrColorState* state, int third);
// 0x00RRGGBB to 0x00BBGGRR; the top byte is dropped.
std::uint32_t GrSwapRgb(std::uint32_t color);
void GrSwapColorStateRgb(GrColorState* state);
std::uint8_t GrMixToRop3(std::uint32_t mix);
// Each byte of a ROP4 that uses only pattern and destination as its R2
// code (0 for the others); the foreground in the low byte.
std::uint32_t GrRop4ToMix(std::uint32_t rop4);
std::uint8_t GrRop3FromRop(std::uint32_t rop);

// ---- Clips ----
enum GrClipKind : std::uint32_t { GrClipNone = 0, GrClipRect = 1, GrClipPath = 3 };
// -1 on failure (nothing to draw), 0 when no clip is in force, otherwise a
// non-zero token naming the clip in force.
inline constexpr std::intptr_t kGrClipFailed = -1;
std::intptr_t GrSelectClip(GrPdev* pdev, CLIPOBJ* clip);

GrClipCache* GrClipCacheCreate(GrPdev* pdev);
void GrClipCacheReset(GrClipCache* cache);
std::uintptr_t GrClipCacheLookup(const GrClipCache* cache, std::uint32_t id, std::uint32_t kind, const RECTL* rect);
void GrClipCacheStore(GrClipCache* cache, std::uint32_t id, std::uintptr_t identity, std::uint32_t kind,
                      const RECTL* rect);
void GrClipCacheFree(GrPdev* pdev, GrClipCache* cache);

// False when the path is too long to send: with the complex-clip limit on,
// more than this many curves.
inline constexpr std::uint32_t kGrMaxPathCurves = 5000;
bool GrIsClipSimpleEnough(const GrPdev* pdev, const PATHOBJ* path);

// Span lists of the clip's rectangles cut to the target, in records of at
// most kGrMaxSpans entries. 1 when every record was appended (last gets the
// final one, null when no rectangle meets the target); 0 on failure, with
// the page buffer taken back to where it stood.
int GrEnumClipRects(GrOutputStream* stream, CLIPOBJ* clip, const RECTL& target, std::uint8_t** last);

// ---- Page buffer marks ----
// A mark taken just before one reservation, mended when that reservation
// flushed the buffer first: the buffer was then empty just before it.
void GrMendMark(const GrOutputStream* stream, CmdMarkPoint* mark);

// ---- Path records ----
// Path kinds of the byte beside the opcode.
inline constexpr std::uint8_t kGrPathStroke = 0;
inline constexpr std::uint8_t kGrPathClip = 5;
inline constexpr std::uint8_t kGrPathManySubpaths = 0x10;
inline constexpr std::uint8_t kGrPathClosed = 0x08;
// The whole path as one record of the kind; null when it cannot be reserved
// or its data do not walk (Bezier points not in threes, more data than the
// reservation holds), with the page buffer as it was.
// A stroke of several subpaths with a closed figure goes as CmdAddPath.
std::uint8_t* CmdAddClipPath(GrPdev* pdev, PATHOBJ* path, std::uint8_t kind);
// One record per subpath, each with the whole path's bounds; the last record
// or null, with every record of the path taken back on failure.
std::uint8_t* CmdAddPath(GrPdev* pdev, PATHOBJ* path, std::uint8_t kind);
// A glyph's outline into the caller's buffer of size bytes: the weight (as
// a whole-path record counts it), then the subpaths, every point moved by
// (dx, dy) in 28.4. The bytes written, a multiple of 4, with *closed set
// when a figure is closed; 0 when the data do not walk (Bezier points not in
// threes, data without points) or do not fit the buffer.
std::uint32_t GrWriteGlyphOutline(GrPdev* pdev, PATHOBJ* path, int* closed, std::uint8_t* buffer, std::size_t size,
                                  std::int32_t dx, std::int32_t dy);
inline constexpr std::uint8_t kGrPathFill = 1;
inline constexpr std::uint8_t kGrPathFillWinding = 2;
inline constexpr std::uint8_t kGrPathStrokeFill = 3;
inline constexpr std::uint8_t kGrPathStrokeFillWinding = 4;

// ---- Lines and shapes ----
// -1 when the transform does not scale widths, 0 when one width cannot
// stand for it (axes scaled differently), otherwise the scale x 256.
std::int32_t GrLineWidthScale(XFORMOBJ* transform);
// GDI's line attributes as the printer's line state; geometric is 1 for a
// geometric line. 0 when the line cannot be expressed (a width beyond 16
// bits or under an uneven scale, a wide styled line, a dash period of a step
// beyond 255); a cosmetic line always succeeds.
int GrConvertLineAttrs(GrPdev* pdev, const LINEATTRS* la, std::uint32_t color, XFORMOBJ* transform,
                       GrLineAttrs* out, int* geometric);
BOOL GrStrokePathImpl(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                      POINTL* brushOrigin, LINEATTRS* la, MIX mix);
BOOL GrFillPathImpl(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                    FLONG options);
// The fill, then the stroke with the fill's mix; 1 when both drew (an
// error of either counts as not drawn).
int GrFillThenStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                         LINEATTRS* la, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* la, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                          LINEATTRS* la, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);

// ---- Brush hooks ----
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                     ULONG hatch);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG mode, ULONG color, ULONG* dither);
inline constexpr ULONG DCR_HALFTONE = 2;
// Pattern bytes of a realised brush: 32 rows of 4 bytes or of 96 bytes.
inline constexpr std::uint32_t kGrPatternEdge = 32;
inline constexpr std::uint32_t kGrOneBitPatternBytes = kGrPatternEdge * kGrPatternEdge / 8;
inline constexpr std::uint32_t kGrColorPatternBytes = kGrPatternEdge * kGrPatternEdge * 3;
// 1 and the two colours (0x00RRGGBB from bytes blue, green, red; the second
// 0 with one colour) when the 8x8 24-bit pattern's 64 pixels (rows stride
// bytes apart) hold at most two colours.
int GrIsTwoColorPattern(const std::uint8_t* bits, std::int64_t stride, std::uint32_t colors[2]);
// The pattern stretched onto a square of 4, 8, 16 or 32 pixels and tiled
// into the 32x32 24-bit pattern bytes, top row first; 0 for an 8x8 pattern
// or when no temporary bitmap or stretch can be had.
int GrScalePatternTo32(GrPdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, std::uint8_t* out);

// ---- Temporary bitmaps ----
// Row bytes of a bitmap of the format (BMF_1BPP ... BMF_32BPP) and width.
std::uint32_t GrBitmapStride(ULONG format, LONG width);
// A top-down bitmap associated with the device and locked; null when any
// step fails. Callers unlock and delete it.
SURFOBJ* GrCreateTempSurface(GrPdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format);
void GrFreeTempSurface(SURFOBJ* surface, HSURF handle);

// ---- Bit-block transfers ----
BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
