// Page records: the builders that append one record to the page buffer and
// return its address (null when it could not be reserved), and the setters
// of the graphics state that send a record only when its values changed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/gr64/gr_stream.h"

enum class GrOp : std::uint8_t {
  Rect = 0x10,
  CurvePath = 0x11,
  LinePath = 0x12,
  Spans = 0x13,
  Image = 0x20,
  Color = 0x30,
  Rop = 0x31,
  Mix = 0x32,
  LineWidth = 0x33,
  DashOffset = 0x34,
  LineCap = 0x35,
  LineJoin = 0x36,
  ClipReset = 0x37,
  Brush = 0x40,
  Font = 0x50,
  Text = 0x51,
  GlyphString = 0x52,
  CachedGlyph = 0x53,
  GlyphDef = 0x54,
  GlyphRun = 0x55,
  DownloadFont = 0x56,
  GlyphImage = 0x57,
  PageStart = 0x60,
  PageEnd = 0x61,
};

// Rectangle kinds: 1 fill, 5 and 6 clips (the short form); other kinds are
// drawing kinds and carry a second rectangle (zero when none is given).
inline constexpr std::uint8_t kGrRectFill = 1;
inline constexpr std::uint8_t kGrRectClip = 5;
inline constexpr std::uint8_t kGrRectClip2 = 6;
std::uint8_t* CmdAddRect(GrOutputStream* stream, std::uint8_t kind, const RECTL& rect, const RECTL* second);
std::uint8_t* CmdAddClipRect(GrOutputStream* stream, const RECTL& bounds);

// Path records: the path builder reserves an upper bound (40 bytes per curve
// of the path plus 40) and writes each segment behind the one before; both
// point writers return the address after what they wrote. Points are 28.4.
std::uint8_t* CmdReservePath(GrOutputStream* stream, std::uint32_t curves);
std::uint8_t* CmdAddLinePoints(std::uint8_t* at, POINTFIX end);
std::uint8_t* CmdAddCurvePoints(std::uint8_t* at, const POINTFIX points[3]);

// One span list record: flags 0x02 first, 0x04 continued, 0x08 last; the
// builder adds 0x10 for 32-bit entries (any target coordinate 0x8000 or
// more). At most kGrMaxSpans entries.
struct GrSpan {
  std::int32_t y, left, right;  // right inclusive
};
inline constexpr std::uint32_t kGrMaxSpans = 2000;
std::uint8_t* CmdAddRectList(GrOutputStream* stream, std::uint8_t flags, const RECTL& target, const GrSpan* spans,
                             std::uint32_t count);

// An image as the hooks hand it over. Rows start at bits and are delta bytes
// apart (negative for a bottom-up source); a row holds at least the record's
// stride for the format (width × 3 bytes, blue green red, for 24 bits).
struct GrImageDesc {
  std::uint32_t format;           // bits 0-3 select 1, 4, 8 or 24 bits a pixel
  const std::uint8_t* palette;    // 3 bytes an entry, or null
  std::uint32_t width, rows;
  const std::uint8_t* bits;
  std::int64_t delta;
  std::int32_t destX, destY, destWidth, destHeight;
  std::int32_t sourceX, sourceY;  // listed in the record, used by the hook
};
inline constexpr std::uint32_t kGrImageHeaderBytes = 56;
inline constexpr std::uint32_t kGrImageGroupBytes = 0x100000;  // one row reservation at most
std::uint8_t* CmdAddImage(GrPdev* pdev, const GrImageDesc& image);
std::uint8_t* CmdAddImagePlain(GrPdev* pdev, const GrImageDesc& image);
std::uint8_t* CmdAddImageRows(GrPdev* pdev, const GrImageDesc& image);

std::uint8_t* CmdAddColor(GrOutputStream* stream, const GrColorState& state);
std::uint8_t* CmdAddRop3(GrOutputStream* stream, std::uint8_t rop3);
std::uint8_t* CmdAddMix(GrOutputStream* stream, std::uint8_t mix);
std::uint8_t* CmdAddLineWidth(GrOutputStream* stream, std::uint8_t dashStep, std::int16_t width,
                              std::uint32_t dashPattern);
std::uint8_t* CmdAddLineStyleStep(GrOutputStream* stream, std::uint8_t dashOffset);
std::uint8_t* CmdAddLineCap(GrOutputStream* stream, std::uint8_t cap);
// miterLimit is the limit x 256 as GrConvertLineAttrs gives it; the record
// carries it as it comes.
std::uint8_t* CmdAddLineJoin(GrOutputStream* stream, std::uint8_t join, std::uint32_t miterLimit);
std::uint8_t* CmdAddClipReset(GrOutputStream* stream);
std::uint8_t* CmdAddPageStart(GrPdev* pdev);
std::uint8_t* CmdAddPageEnd(GrOutputStream* stream);
// Null for a brush of a kind or depth without a pattern record.
std::uint8_t* CmdAddBrushPattern(GrOutputStream* stream, const GrBrush& brush);

// The mix (R2 code) as a ROP3 byte.
std::uint8_t CmdMixToRop3(std::uint32_t mix);

// ---- The cached graphics state ----
int GrSetLineAttrs(GrPdev* pdev, const GrLineAttrs& attrs);
int GrSetRop(GrPdev* pdev, std::uint32_t rop3);
int GrSetMix(GrPdev* pdev, std::uint32_t mix);
int GrSetPattern(GrPdev* pdev, const GrBrush& brush);
int GrSetColor(GrPdev* pdev, const GrColorState& state);
// Every cached part is sent again at its next use (the page start does this).
void GrInvalidateGraphicsState(GrPdev* pdev);

// ---- Text records ----
// A font as the text hooks describe it, in the order they fill it.
inline constexpr int kGrFaceBytes = 260;
struct GrFontDesc {
  std::uint8_t italic;   // simulated italic
  std::uint8_t bold;     // simulated bold
  std::uint8_t mode;     // 2 printer font by name, 4 outlines, 5 downloaded bitmaps
  std::uint8_t vertical;
  std::uint8_t reserved;
  std::uint8_t charset;
  std::uint8_t pitchAndFamily;
  std::uint8_t boldCopy;
  std::int16_t weight;
  std::int16_t escapement;  // whole degrees, 0 to 359
  std::int16_t height, width;
  std::int16_t averageWidth;
  char familyName[kGrFaceBytes];
  char faceName[kGrFaceBytes];  // ANSI, NUL-terminated
  std::int16_t rangeFirst;      // 0
  std::uint16_t defaultChar;
  std::uint8_t glyphMode;       // 2 character codes, 3 glyph indices
};
std::uint8_t* CmdAddFont(GrOutputStream* stream, const GrFontDesc& font);
std::uint8_t* CmdAddDownloadFont(GrOutputStream* stream, const GrFontDesc& font);

// The 16-bit field after the origin carries what the text hooks give as
// count: the character's UTF-16 unit (null above 0xFFFF).
std::uint8_t* CmdAddTextPosition(GrOutputStream* stream, const RECTL& bounds, POINTL origin, std::uint32_t count);
// The outline path data of the text follows the 36-byte head.
std::uint8_t* CmdAddOutlineText(GrOutputStream* stream, const RECTL& bounds, POINTL origin, std::uint32_t count,
                                const void* data, std::size_t bytes);
// advances: one for all glyphs, or one per glyph when perGlyph.
std::uint8_t* CmdAddGlyphString(GrOutputStream* stream, const RECTL& bounds, POINTL origin, const std::uint16_t* glyphs,
                                std::uint32_t count, const std::int16_t* advances, bool perGlyph);

// Glyph flags: 0x04 glyph-index text, 0x08 character text, 0x40 held by the
// printer (no bitmap).
inline constexpr std::uint8_t kGrGlyphHeld = 0x40;
struct GrGlyphBitmap {
  std::uint8_t flags;
  std::uint16_t code;
  std::uint32_t width, height;  // pixels
  const std::uint8_t* bits;     // rows of (width + 7) / 8 bytes, raw or packed
  std::uint32_t byteCount;
  std::uint8_t packed;          // 0 raw, 2 packed
};
// 0x53 with caching, 0x57 without; box on the page, reference point and
// glyph origin as the text hook computed them.
std::uint8_t* CmdAddGlyphImage(GrOutputStream* stream, bool caching, const GrGlyphBitmap& glyph, const RECTL& box,
                               POINTL reference, POINTL origin);
// Null as well when the bitmap is empty.
std::uint8_t* CmdAddGlyphDef(GrOutputStream* stream, const GrGlyphBitmap& glyph);
struct GrGlyphRunEntry {
  std::int16_t dx, dy;  // from the previous glyph's origin; 0, 0 for the first
  std::uint16_t code;
};
std::uint8_t* CmdAddGlyphRun(GrOutputStream* stream, std::uint8_t flags, const RECTL& bounds, POINTL origin,
                             const GrGlyphRunEntry* entries, std::uint32_t count);
