// The glyph download cache: 1024 chains of pool entries keyed by font,
// generation and code. An entry says the printer holds the glyph's bitmap
// until the next clear, which starts a new generation.
#include "code64/gr64/gr_text.h"

int GrGlyphCacheKey(const GrPdev*, std::uint32_t fontId, std::uint16_t generation, std::uint16_t code) {
  return static_cast<int>((fontId + generation + code) & (kGrGlyphBuckets - 1));
}

GrGlyphCacheEntry* GrGlyphCacheInsert(GrPdev* pdev, int bucket, std::uint32_t fontId, std::uint16_t generation,
                                      std::uint16_t code, std::uint8_t glyphMode) {
  if (bucket < 0 || bucket >= kGrGlyphBuckets) return nullptr;
  auto* entry = static_cast<GrGlyphCacheEntry*>(GrPoolAlloc(pdev->pool, sizeof(GrGlyphCacheEntry)));
  if (!entry) return nullptr;
  *entry = GrGlyphCacheEntry{fontId, generation, code, nullptr, glyphMode};
  GrGlyphCacheEntry** link = &pdev->glyphBuckets[bucket];
  while (*link) link = &(*link)->next;
  *link = entry;
  ++pdev->glyphEntries;
  return entry;
}

int GrGlyphCacheFind(const GrPdev* pdev, int bucket, std::uint32_t fontId, std::uint16_t generation,
                     std::uint16_t code, std::uint8_t glyphMode) {
  if (bucket < 0 || bucket >= kGrGlyphBuckets) return 0;
  for (const GrGlyphCacheEntry* e = pdev->glyphBuckets[bucket]; e; e = e->next) {
    if (e->fontId == fontId && e->generation == generation && e->code == code && e->glyphMode == glyphMode) return 1;
  }
  return 0;
}

int GrGlyphCacheClear(GrPdev* pdev) {
  // Every page end clears the cache; a page without text leaves it empty,
  // and its 1024 buckets need no walk.
  for (GrGlyphCacheEntry*& head : pdev->glyphBuckets) {
    if (pdev->glyphEntries == 0) break;
    for (GrGlyphCacheEntry* e = head; e;) {
      GrGlyphCacheEntry* next = e->next;
      GrPoolFree(pdev->pool, e);
      --pdev->glyphEntries;
      e = next;
    }
    head = nullptr;
  }
  pdev->glyphGeneration = static_cast<std::int16_t>(static_cast<std::uint16_t>(pdev->glyphGeneration) + 1);
  return 1;
}
