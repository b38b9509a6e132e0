// The roads of text the printer renders: characters with advances, one
// positioned character at a time, and glyph outlines.
#include <cstring>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_text.h"
#include "code64/gr64/record_writer.h"

namespace {

// A glyph-string record counts its glyphs in 16 bits, its advances are
// signed 16-bit.
constexpr std::uint32_t kMaxStringGlyphs = 0xFFFF;
// The range is symmetric: -32768 is refused although 16 bits could hold it.
bool FitsAdvance(std::int64_t d) { return d >= -32767 && d <= 32767; }

// Both the flag and a non-zero increment are needed; otherwise the callers work from the glyphs'
// own positions.
bool FixedPitch(const STROBJ* text) { return (text->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && text->ulCharInc; }

// The code comes from the string when there is one, else from the low 16 bits of the glyph handle.
// k must index the whole text, not one enumeration batch.
std::uint16_t CodeAt(const STROBJ* text, std::uint32_t k, HGLYPH hg) {
  return static_cast<std::uint16_t>(text->pwszOrg ? text->pwszOrg[k] : hg);
}

// The glyph positions of the text into a pool buffer of cGlyphs points:
// from pgp when GDI gave them, else enumerated. Null with
// ERROR_NOT_ENOUGH_MEMORY when the buffer cannot be had.
POINTL* GatherPositions(GrPdev* pdev, STROBJ* text, std::uint32_t* count, HGLYPH** handles) {
  *count = 0;
  // At least one slot is asked for, so an empty text does not turn into a zero-byte request.
  std::size_t n = text->cGlyphs ? text->cGlyphs : 1;
  auto* points = static_cast<POINTL*>(GrPoolAlloc(pdev->pool, n * sizeof(POINTL)));
  auto* hgs = static_cast<HGLYPH*>(GrPoolAlloc(pdev->pool, n * sizeof(HGLYPH)));
  if (!points || !hgs) {
    GrPoolFree(pdev->pool, points);
    GrPoolFree(pdev->pool, hgs);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (text->pgp) {
    for (ULONG i = 0; i < text->cGlyphs; ++i) {
      points[i] = text->pgp[i].ptl;
      hgs[i] = text->pgp[i].hg;
    }
    *count = text->cGlyphs;
  } else {
    STROBJ_vEnumStart(text);
    BOOL more = TRUE;
    // Both loops test cGlyphs because the buffers hold no more than that; a batch that runs past
    // it is cut. An enumeration that ends early leaves count below cGlyphs, which callers must
    // allow for.
    while (more && *count < text->cGlyphs) {
      ULONG got = 0;
      GLYPHPOS* pos = nullptr;
      more = STROBJ_bEnum(text, &got, &pos);
      if (got == 0) break;  // an enumeration that makes no progress
      for (ULONG i = 0; i < got && *count < text->cGlyphs; ++i, ++*count) {
        points[*count] = pos[i].ptl;
        hgs[*count] = pos[i].hg;
      }
    }
  }
  *handles = hgs;
  // On success the caller owns both this buffer and the handles and must return both to the pool.
  return points;
}

// Sends one record per glyph. A failure part way leaves the earlier records in the stream;
// DrvTextOut takes them back with its rollback.
int Positioned(GrPdev* pdev, STROBJ* text, const GrTextSizes& sizes, const GrFontDesc& desc, const POINTL* positions,
               const HGLYPH* handles, std::uint32_t count) {
  // The offset depends only on ascent and escapement, so one value serves the whole text.
  const POINTL top = GrGlyphTopOffset(sizes.ascent, desc.escapement);
  for (std::uint32_t k = 0; k < count; ++k) {
    const LONG x = positions[k].x - top.x, y = positions[k].y - top.y;
    const RECTL bounds{x, y, x + sizes.emWidth, y + sizes.emHeight};
    if (!CmdAddTextPosition(&pdev->stream, bounds, POINTL{x, y}, CodeAt(text, k, handles ? handles[k] : 0))) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  return 1;
}

}  // namespace

// With positions given, count is the caller's and no handles exist, so a text without a string
// gets code 0. With null positions the count passed in is ignored and replaced by the number
// gathered.
int GrTextOutPositioned(GrPdev* pdev, STROBJ* text, const GrTextSizes& sizes, const GrFontDesc& desc,
                        const POINTL* positions, std::uint32_t count) {
  if (positions) return Positioned(pdev, text, sizes, desc, positions, nullptr, count);
  HGLYPH* handles = nullptr;
  POINTL* gathered = GatherPositions(pdev, text, &count, &handles);
  if (!gathered) return 0;
  int ok = Positioned(pdev, text, sizes, desc, gathered, handles, count);
  GrPoolFree(pdev->pool, gathered);
  GrPoolFree(pdev->pool, handles);
  return ok;
}

// Prefers one record for the whole text: a shared advance for fixed pitch, a list of advances for
// a straight line. What such a record cannot express goes glyph by glyph. A record that fits but
// cannot be added fails the text instead of trying another road.
int GrTextOutGlyphString(GrPdev* pdev, FONTOBJ*, STROBJ* text, const GrTextSizes& sizes, const GrFontDesc& desc) {
  GrOutputStream* s = &pdev->stream;
  const auto* codes = reinterpret_cast<const std::uint16_t*>(text->pwszOrg);
  const bool fitsRecord = codes && text->cGlyphs <= kMaxStringGlyphs;

  // Fixed pitch: one advance for every glyph.
  if (FixedPitch(text)) {
    // Widened before the sign change, since negating the unsigned increment would wrap. An
    // increment of 20 in reversed text becomes -20.
    std::int64_t advance = text->ulCharInc;
    if (text->flAccel & SO_REVERSED) advance = -advance;
    if (fitsRecord && FitsAdvance(advance)) {
      const auto one = static_cast<std::int16_t>(advance);
      const POINTL origin{text->rclBkGround.left, text->rclBkGround.top};
      if (CmdAddGlyphString(s, text->rclBkGround, origin, codes, text->cGlyphs, &one, false)) return 1;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    return GrTextOutPositioned(pdev, text, sizes, desc, nullptr, 0);
  }
  if (desc.escapement != 0 || !(text->flAccel & (SO_HORIZONTAL | SO_VERTICAL)))
    return GrTextOutPositioned(pdev, text, sizes, desc, nullptr, 0);

  // A straight line: each glyph's step from its neighbour, the last 0.
  std::uint32_t count = 0;
  HGLYPH* handles = nullptr;
  POINTL* positions = GatherPositions(pdev, text, &count, &handles);
  if (!positions) return 0;
  const std::size_t slots = text->cGlyphs ? text->cGlyphs : 1;
  auto* advances = static_cast<std::int16_t*>(GrPoolAlloc(pdev->pool, slots * sizeof(std::int16_t)));
  int ok = 0;
  if (!advances) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } else {
    std::memset(advances, 0, slots * sizeof(std::int16_t));
    const bool horizontal = (text->flAccel & SO_HORIZONTAL) != 0;
    // The record sends cGlyphs codes, so a short enumeration, which would leave advances unset,
    // rules it out.
    bool straight = fitsRecord && count == text->cGlyphs;
    // Writing i + 1 < count keeps an empty text out of the loop, where count - 1 would wrap.
    // Horizontal positions 100, 112 and 130 give advances 12, 18 and the 0 left by the clearing.
    for (std::uint32_t i = 0; straight && i + 1 < count; ++i) {
      const POINTL a = positions[i], b = positions[i + 1];
      const bool onLine = horizontal ? a.y == b.y : a.x == b.x;
      const std::int64_t d = horizontal ? std::int64_t{b.x} - a.x : std::int64_t{b.y} - a.y;
      straight = onLine && FitsAdvance(d);
      // The cast may cut a step that does not fit, but straight is then false and the array goes
      // unused.
      advances[i] = static_cast<std::int16_t>(d);
    }
    if (straight) {
      // The record starts at the top of the text, so the first position is raised by the ascent: y
      // 500 with ascent 40 gives 460. An empty text has no first position and takes the background
      // corner.
      const POINTL origin = count ? POINTL{positions[0].x, positions[0].y - sizes.ascent}
                                  : POINTL{text->rclBkGround.left, text->rclBkGround.top};
      ok = CmdAddGlyphString(s, text->rclBkGround, origin, codes, text->cGlyphs, advances, true) ? 1 : 0;
      if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      // A bent line or a step too wide reuses the gathered positions, so the text is not
      // enumerated again.
      ok = Positioned(pdev, text, sizes, desc, positions, handles, count);
    }
  }
  GrPoolFree(pdev->pool, advances);
  GrPoolFree(pdev->pool, positions);
  GrPoolFree(pdev->pool, handles);
  return ok;
}

// Sizes the buffer at 40 bytes a curve plus 16, so 3 curves get 136. Null covers both a size above
// the record limit and a failed allocation, with size left 0; the caller frees the buffer.
std::uint8_t* GrAllocOutlineBuffer(GrPdev* pdev, std::uint32_t curves, std::size_t* size) {
  const std::uint64_t bytes = std::uint64_t{curves} * 40 + 16;
  *size = 0;
  if (bytes > grrec::kMaxRecordBytes) return nullptr;
  auto* buffer = static_cast<std::uint8_t*>(GrPoolAlloc(pdev->pool, static_cast<std::size_t>(bytes)));
  if (buffer) *size = static_cast<std::size_t>(bytes);
  return buffer;
}

// Sends one outline record per glyph that has a figure. An error stops at once with earlier glyphs
// already in the stream, for DrvTextOut to roll back.
int GrTextOutAsPaths(GrPdev* pdev, FONTOBJ* font, STROBJ* text) {
  const bool fixed = FixedPitch(text);
  POINTL first{};
  std::uint32_t index = 0;
  STROBJ_vEnumStart(text);
  BOOL more = TRUE;
  while (more && index < text->cGlyphs) {
    ULONG got = 0;
    GLYPHPOS* pos = nullptr;
    more = STROBJ_bEnum(text, &got, &pos);
    if (got == 0) break;
    for (ULONG i = 0; i < got && index < text->cGlyphs; ++i, ++index) {
      HGLYPH hg = pos[i].hg;
      GLYPHDATA* data = nullptr;
      if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
          !data->gdf.ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      PATHOBJ* path = data->gdf.ppo;
      // Taken before the blank test, so a text that begins with a blank still has its starting
      // point. Skipped blanks also advance index, which keeps the fixed steps below right.
      if (index == 0) first = pos[i].ptl;
      // A glyph without a figure (a blank) draws nothing.
      if (path->cCurves == 0) continue;
      RECTFX b{};
      PATHOBJ_vGetBounds(path, &b);

      // Where the glyph's box lies: its own position, or the first one
      // stepped by the fixed advance.
      std::int64_t gx = pos[i].ptl.x, gy = pos[i].ptl.y;
      // Fixed pitch computes the place from the index: with an increment of 20, glyph 3 lies 60
      // from the first along the text's direction.
      if (fixed) {
        const std::int64_t step = std::int64_t{text->ulCharInc} * index;
        gx = first.x + ((text->flAccel & SO_HORIZONTAL) ? step : 0);
        gy = first.y + ((text->flAccel & SO_HORIZONTAL) ? 0 : step);
      }
      // Path bounds are in sixteenths of a pixel and the shift rounds down: a left edge of 40 adds
      // 2, one of -8 adds -1.
      const auto x = static_cast<LONG>(gx + (b.xLeft >> 4)), y = static_cast<LONG>(gy + (b.yTop >> 4));
      const RECTL box{x, y, static_cast<LONG>(x + ((b.xRight - b.xLeft) >> 4)),
                      static_cast<LONG>(y + ((b.yBottom - b.yTop) >> 4))};

      // The outline relative to the box; one that does not fit the buffer
      // its curve count sizes is refused by the walker and fails the text.
      std::size_t size = 0;
      std::uint8_t* buffer = GrAllocOutlineBuffer(pdev, path->cCurves, &size);
      if (!buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      int closed = 0;
      // Shifting by the negated left and top edges puts the box corner at 0,0, matching the origin
      // x, y sent with the record.
      const std::uint32_t bytes = GrWriteGlyphOutline(pdev, path, &closed, buffer, size, -b.xLeft, -b.yTop);
      const bool sent = bytes && CmdAddOutlineText(&pdev->stream, box, POINTL{x, y}, CodeAt(text, index, hg), buffer,
                                                   bytes);
      // The record holds its own copy of the bytes, so the buffer goes back here, before the
      // tests, and neither error return leaks it.
      GrPoolFree(pdev->pool, buffer);
      // No bytes means the outline was refused, which is reported as bad data; a record that could
      // not be added is reported as lack of memory.
      if (!bytes) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
      }
      if (!sent) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
    }
  }
  return 1;
}
