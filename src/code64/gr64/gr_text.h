// Text geometry (angles, lengths and sine values in fixed point from the
// font transform), the glyph download cache, the glyph senders and the
// run-length packer of glyph bitmaps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/gr64/gr_records.h"

// ---- Text geometry ----
inline constexpr int kGrTanEntries = 450;  // tenths of a degree, 0 to 44.9
inline constexpr int kGrSinEntries = 91;   // whole degrees, 0 to 90
// round(tan(i × 0.1°) × 32767) and round(sin(i°) × 16384), the latter with
// entry 21 one below its rounded value.
extern const std::int16_t kGrTanTable[kGrTanEntries];
extern const std::int32_t kGrSinTable[kGrSinEntries];

// x × n in single precision, truncated toward zero (held to the int range).
int GrScaleFloat(float x, int n);
// The length of (a, b) rounded up: the smallest r >= max(|a|, |b|) with
// r² >= a² + b² (held to INT_MAX).
int GrVectorLength(int a, int b);
// Called as (0, 450, v): the largest index below 450 whose tangent entry is
// below v, 0 when there is none.
int GrTanSearch(std::int16_t low, std::int16_t high, std::uint16_t value);
// The angle of (x, y) in whole degrees, -180 to 180.
std::int16_t GrAtanDegrees(std::int16_t x, std::int16_t y);
// sin and cos × 16384 of any whole-degree angle (taken modulo 360).
int GrSinDegrees(int degrees);
int GrCosDegrees(int degrees);

// The escapement of text under the font's notional-to-device transform:
// 0 to 359 degrees counter-clockwise.
int GrTextEscapement(const XFORML& transform);
// A font-unit value u as device pixels along the baseline (eM11, eM12) and
// across it (eM21, eM22).
int GrSizeAlongBaseline(const XFORML& transform, int units);
int GrSizeAcrossBaseline(const XFORML& transform, int units);
// The offset from a glyph's baseline origin to the top of its cell along
// the escapement: subtract it from the origin.
POINTL GrGlyphTopOffset(int ascent, int escapement);

// ---- The glyph download cache ----
// One glyph the printer holds for a font in a generation; a pool block.
struct GrGlyphCacheEntry {
  std::uint32_t fontId;  // the font object's iUniq
  std::uint16_t generation;
  std::uint16_t code;  // the character, or the glyph index of glyph-index text
  GrGlyphCacheEntry* next;
  std::uint8_t glyphMode;  // 2 character codes, 3 glyph indices
};
int GrGlyphCacheKey(const GrPdev* pdev, std::uint32_t fontId, std::uint16_t generation, std::uint16_t code);
// Appends at the tail of the bucket's chain; null for a bucket out of range
// or when the pool has no block.
GrGlyphCacheEntry* GrGlyphCacheInsert(GrPdev* pdev, int bucket, std::uint32_t fontId, std::uint16_t generation,
                                      std::uint16_t code, std::uint8_t glyphMode);
int GrGlyphCacheFind(const GrPdev* pdev, int bucket, std::uint32_t fontId, std::uint16_t generation,
                     std::uint16_t code, std::uint8_t glyphMode);
// Frees every entry and starts a new generation (which may wrap: no entry
// outlives the clear that moves it on). Returns 1.
int GrGlyphCacheClear(GrPdev* pdev);

// ---- Glyph senders ----
// Plain horizontal text of a qualifying font goes as glyph definitions and
// one glyph run; rotated, vertical, mirrored and EUDC text as glyph images,
// cached only when the text qualifies. 1 or 0.
int GrChooseDownloadPath(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, const XFORML& transform,
                         const GrFontDesc& desc);
int GrSendGlyphImages(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, bool caching, const GrFontDesc& desc);
int GrDownloadGlyphDefs(GrPdev* pdev, FONTOBJ* font, STROBJ* text, const GrFontDesc& desc);
int GrSendGlyphRun(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, const GrFontDesc& desc);

// ---- Glyph packing ----
// Packs n bytes into output: the packed length, or -1 when it would pass
// capacity (nothing past capacity is ever written). Trailing zeros are
// dropped, so an all-zero input packs to 0 bytes.
std::int64_t CmdPackGlyphBitmap(const std::uint8_t* data, std::size_t n, std::uint8_t* output, std::size_t capacity);
// A glyph bitmap of rows × rowBytes packed into output: the packed length,
// or 0 when it does not fit or packs to nothing (the raw rows go instead).
std::uint32_t CmdCompressGlyph(GrPdev* pdev, const std::uint8_t* bits, std::uint8_t* output, std::size_t capacity,
                               std::uint32_t rows, std::uint32_t rowBytes);

// ---- Text output ----
// Sizes of one call in device pixels: the em along and across the baseline
// and the ascent across it.
struct GrTextSizes {
  int emWidth;
  int emHeight;
  int ascent;
};
GrTextSizes GrTextSizesOf(const IFIMETRICS* ifi, const XFORML& transform);

// The printer-font road: fills the description (mode 2 by name or 4 as
// outlines, the names in ANSI) and sends the font record unless the font
// and glyph mode last sent are the same. EUDC text always sends its record
// and leaves no font remembered. 1, or 0 when the record cannot be written.
int GrTextOutWithFont(GrPdev* pdev, STROBJ* text, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& transform,
                      const GrTextSizes& sizes, GrFontDesc* desc);
// The download road: mode 5, or 2 for the printer's two resident typefaces
// and their vertical forms; sends 0x56 or 0x50 as the cache allows.
int GrTextOutDownload(GrPdev* pdev, STROBJ* text, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& transform,
                      const GrTextSizes& sizes, GrFontDesc* desc);

// Characters with advances (mode 2): one glyph-string record when the text
// is fixed pitch or a straight line of 16-bit steps, else per character.
int GrTextOutGlyphString(GrPdev* pdev, FONTOBJ* font, STROBJ* text, const GrTextSizes& sizes, const GrFontDesc& desc);
// One text-position record per character at its position less the ascent
// along the escapement; positions (count of them) when gathered already,
// else null. 0 with ERROR_NOT_ENOUGH_MEMORY when a record or a buffer
// cannot be had.
int GrTextOutPositioned(GrPdev* pdev, STROBJ* text, const GrTextSizes& sizes, const GrFontDesc& desc,
                        const POINTL* positions, std::uint32_t count);
// Glyph outlines, one outline record per glyph. 0 when a glyph's path
// cannot be had, does not fit its buffer or cannot be recorded.
int GrTextOutAsPaths(GrPdev* pdev, FONTOBJ* font, STROBJ* text);
// A pool buffer for a glyph outline of curves: curves × 40 + 16 bytes (the
// weight, each subpath's count and start, 28 bytes at most a segment);
// null when the pool has none or the size is past a record's.
std::uint8_t* GrAllocOutlineBuffer(GrPdev* pdev, std::uint32_t curves, std::size_t* size);

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);
// GDI keeps glyph bitmaps for this driver.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font);
