// The glyph senders: glyph images one by one (cached or not), glyph
// definitions for the cache, and a glyph run that places cached glyphs by
// 16-bit steps.
#include <cstring>

#include "code64/gr64/gr_text.h"
#include "code64/gr64/record_writer.h"

namespace {

// 0x04 glyph-index text, 0x08 character text.
std::uint8_t TextFlags(const STROBJ* text) { return (text->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 0x04 : 0x08; }

// The code a glyph is known by: the text's UTF-16 unit (or glyph index).
std::uint16_t GlyphCode(const STROBJ* text, ULONG index, HGLYPH hg) {
  return static_cast<std::uint16_t>(text->pwszOrg ? text->pwszOrg[index] : hg);
}

std::uint64_t RowBytes(const GLYPHBITS* bits) { return (static_cast<std::uint64_t>(bits->sizlBitmap.cx) + 7) / 8; }
std::uint64_t RawBytes(const GLYPHBITS* bits) { return RowBytes(bits) * static_cast<std::uint64_t>(bits->sizlBitmap.cy); }

// The glyph's bitmap, or null when it has none (an empty one included: it
// would make an empty record).
const GLYPHBITS* GetBits(FONTOBJ* font, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data) return nullptr;
  const GLYPHBITS* bits = data->gdf.pgb;
  if (!bits || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return nullptr;
  return bits;
}

// Calls visit(index, position, bits or null) for every glyph of the text;
// false when visit or the enumeration fails.
template <typename Visit>
bool ForEachGlyph(FONTOBJ* font, STROBJ* text, Visit visit) {
  STROBJ_vEnumStart(text);
  ULONG index = 0;
  BOOL more = TRUE;
  while (more && index < text->cGlyphs) {
    ULONG count = 0;
    GLYPHPOS* positions = nullptr;
    more = STROBJ_bEnum(text, &count, &positions);
    if (more && count == 0) return false;  // an enumeration that makes no progress
    for (ULONG i = 0; i < count && index < text->cGlyphs; ++i, ++index) {
      if (!visit(index, positions[i], GetBits(font, positions[i].hg))) return false;
    }
  }
  return true;
}

// A glyph bitmap made ready to send: packed when that fits the send buffer
// (raw size rounded up to 4), else raw. The buffer is a pool block.
struct SendBuffer {
  std::uint8_t* bytes = nullptr;
  GrGlyphBitmap glyph{};
};

bool PrepareBitmap(GrPdev* pdev, const GLYPHBITS* bits, std::uint8_t flags, std::uint16_t code, SendBuffer* out) {
  // 64 bits: rows × row bytes of a large glyph pass 32.
  std::uint64_t raw = RawBytes(bits);
  std::uint64_t size = grrec::RoundUp4(raw);
  if (size > grrec::kMaxRecordBytes) return false;
  out->bytes = static_cast<std::uint8_t*>(GrPoolAlloc(pdev->pool, static_cast<std::size_t>(size)));
  if (!out->bytes) return false;
  std::memset(out->bytes, 0, static_cast<std::size_t>(size));
  std::uint32_t packed = CmdCompressGlyph(pdev, bits->aj, out->bytes, static_cast<std::size_t>(size),
                                          static_cast<std::uint32_t>(bits->sizlBitmap.cy),
                                          static_cast<std::uint32_t>(RowBytes(bits)));
  if (!packed) std::memcpy(out->bytes, bits->aj, static_cast<std::size_t>(raw));
  out->glyph = GrGlyphBitmap{flags,
                             code,
                             static_cast<std::uint32_t>(bits->sizlBitmap.cx),
                             static_cast<std::uint32_t>(bits->sizlBitmap.cy),
                             out->bytes,
                             packed ? packed : static_cast<std::uint32_t>(raw),
                             static_cast<std::uint8_t>(packed ? 2 : 0)};
  return true;
}

// Whether a 32-bit step fits a glyph-run entry.
bool FitsStep(std::int64_t step) { return step >= -32768 && step <= 32767; }

}  // namespace

int GrChooseDownloadPath(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, const XFORML& transform,
                         const GrFontDesc& desc) {
  // Mirrored text: the diagonal entries of opposite signs.
  auto m11 = static_cast<std::int64_t>(GrScaleFloat(transform.eM11, 5000));
  auto m22 = static_cast<std::int64_t>(GrScaleFloat(transform.eM22, 5000));
  bool mirrored = (m11 < 0 && m22 > 0) || (m11 > 0 && m22 < 0);
  bool qualifies = std::strcmp(desc.familyName, "EUDC") != 0 && std::strcmp(desc.faceName, "EUDC") != 0 && !mirrored;
  if (!qualifies || desc.escapement != 0 || (text->flAccel & SO_VERTICAL)) {
    return GrSendGlyphImages(pdev, font, text, ascent, qualifies, desc);
  }
  return GrSendGlyphRun(pdev, font, text, ascent, desc);
}

int GrSendGlyphImages(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, bool caching, const GrFontDesc& desc) {
  std::uint8_t flags = TextFlags(text);
  POINTL top = GrGlyphTopOffset(ascent, desc.escapement);
  return ForEachGlyph(font, text, [&](ULONG index, const GLYPHPOS& pos, const GLYPHBITS* bits) {
    if (!bits) return true;
    POINTL origin{pos.ptl.x + bits->ptlOrigin.x, pos.ptl.y + bits->ptlOrigin.y};
    RECTL box{origin.x, origin.y, origin.x + bits->sizlBitmap.cx, origin.y + bits->sizlBitmap.cy};
    POINTL reference{pos.ptl.x - top.x, pos.ptl.y - top.y};
    std::uint16_t code = GlyphCode(text, index, pos.hg);
    auto generation = static_cast<std::uint16_t>(pdev->glyphGeneration);
    int bucket = GrGlyphCacheKey(pdev, font->iUniq, generation, code);

    // A glyph the printer holds goes without its bitmap.
    if (caching && GrGlyphCacheFind(pdev, bucket, font->iUniq, generation, code, desc.glyphMode)) {
      GrGlyphBitmap held{static_cast<std::uint8_t>(flags | kGrGlyphHeld),
                         code,
                         static_cast<std::uint32_t>(bits->sizlBitmap.cx),
                         static_cast<std::uint32_t>(bits->sizlBitmap.cy),
                         nullptr,
                         0,
                         0};
      return CmdAddGlyphImage(&pdev->stream, true, held, box, reference, origin) != nullptr;
    }

    // A send buffer that cannot be had clears the cache for one more try.
    SendBuffer buffer;
    if (!PrepareBitmap(pdev, bits, flags, code, &buffer)) {
      GrGlyphCacheClear(pdev);
      if (!PrepareBitmap(pdev, bits, flags, code, &buffer)) return false;
    }
    bool sent = CmdAddGlyphImage(&pdev->stream, caching, buffer.glyph, box, reference, origin) != nullptr;
    GrPoolFree(pdev->pool, buffer.bytes);
    if (!sent) return false;
    // The clear after a failed insert starts a generation the next
    // look-ups use, so nothing is referenced that was not stored.
    if (caching) {
      generation = static_cast<std::uint16_t>(pdev->glyphGeneration);
      bucket = GrGlyphCacheKey(pdev, font->iUniq, generation, code);
      if (!GrGlyphCacheInsert(pdev, bucket, font->iUniq, generation, code, desc.glyphMode)) GrGlyphCacheClear(pdev);
    }
    return true;
  }) ? 1 : 0;
}

int GrDownloadGlyphDefs(GrPdev* pdev, FONTOBJ* font, STROBJ* text, const GrFontDesc& desc) {
  std::uint8_t flags = TextFlags(text);
  return ForEachGlyph(font, text, [&](ULONG index, const GLYPHPOS& pos, const GLYPHBITS* bits) {
    if (!bits) return true;
    std::uint16_t code = GlyphCode(text, index, pos.hg);
    auto generation = static_cast<std::uint16_t>(pdev->glyphGeneration);
    int bucket = GrGlyphCacheKey(pdev, font->iUniq, generation, code);
    if (GrGlyphCacheFind(pdev, bucket, font->iUniq, generation, code, desc.glyphMode)) return true;
    SendBuffer buffer;
    if (!PrepareBitmap(pdev, bits, flags, code, &buffer)) return false;
    bool sent = CmdAddGlyphDef(&pdev->stream, buffer.glyph) != nullptr;
    GrPoolFree(pdev->pool, buffer.bytes);
    return sent && GrGlyphCacheInsert(pdev, bucket, font->iUniq, generation, code, desc.glyphMode) != nullptr;
  }) ? 1 : 0;
}

int GrSendGlyphRun(GrPdev* pdev, FONTOBJ* font, STROBJ* text, int ascent, const GrFontDesc& desc) {
  if (!GrDownloadGlyphDefs(pdev, font, text, desc)) {
    GrGlyphCacheClear(pdev);
    return GrSendGlyphImages(pdev, font, text, ascent, false, desc);
  }
  std::uint8_t flags = TextFlags(text);
  std::uint64_t size = grrec::RoundUp4(std::uint64_t{sizeof(GrGlyphRunEntry)} * text->cGlyphs);
  auto* entries = static_cast<GrGlyphRunEntry*>(GrPoolAlloc(pdev->pool, static_cast<std::size_t>(size)));
  if (!entries) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }

  // Points in 32 bits: a step a 16-bit entry cannot hold sends the text as
  // cached glyph images instead, which place every glyph on its own.
  bool fixedPitch = (text->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && text->ulCharInc;
  POINTL first{};
  POINTL origin{};
  POINTL previous{};
  bool tooFar = false;
  ULONG count = 0;
  bool enumerated = ForEachGlyph(font, text, [&](ULONG index, const GLYPHPOS& pos, const GLYPHBITS* bits) {
    if (index == 0) first = pos.ptl;
    std::int64_t x = pos.ptl.x, y = pos.ptl.y;
    if (fixedPitch) {
      std::int64_t advance = std::int64_t{text->ulCharInc} * index;
      if (text->flAccel & SO_HORIZONTAL) {
        x = first.x + advance;
        y = first.y;
      } else {
        x = first.x;
        y = first.y + advance;
      }
    }
    GrGlyphRunEntry& e = entries[index];
    e = GrGlyphRunEntry{0, 0, GlyphCode(text, index, pos.hg)};
    count = index + 1;
    if (!bits) {
      if (index == 0) origin = previous = POINTL{text->rclBkGround.left, text->rclBkGround.top};
      return true;
    }
    std::int64_t px = x + bits->ptlOrigin.x, py = y + bits->ptlOrigin.y;
    if (index == 0) {
      tooFar = px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX;
      origin = previous = POINTL{static_cast<LONG>(px), static_cast<LONG>(py)};
      return !tooFar;
    }
    std::int64_t dx = px - previous.x, dy = py - previous.y;
    if (!FitsStep(dx) || !FitsStep(dy)) {
      tooFar = true;
      return false;
    }
    e.dx = static_cast<std::int16_t>(dx);
    e.dy = static_cast<std::int16_t>(dy);
    previous = POINTL{static_cast<LONG>(px), static_cast<LONG>(py)};
    return true;
  });
  if (tooFar) {
    GrPoolFree(pdev->pool, entries);
    return GrSendGlyphImages(pdev, font, text, ascent, true, desc);
  }
  bool sent = enumerated && CmdAddGlyphRun(&pdev->stream, flags, text->rclBkGround, origin, entries, count) != nullptr;
  GrPoolFree(pdev->pool, entries);
  return sent ? 1 : 0;
}
