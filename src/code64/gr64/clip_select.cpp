// The clip in force: the clip records a drawing call needs, the one-entry
// cache that keeps an unchanged clip from going out twice on a page, the
// length limit of clip paths, and span lists for a clip too long to send.
#include <algorithm>

#include "code64/gr64/gr_draw.h"

namespace {

// A fresh token for the clip just sent: 1 to 0x7FFFFFFF, never 0 or -1.
std::uintptr_t NextToken(GrClipCache* cache) {
  if (!cache) return 1;
  cache->serial = cache->serial % 0x7FFFFFFF + 1;
  return cache->serial;
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

}  // namespace

GrClipCache* GrClipCacheCreate(GrPdev* pdev) {
  auto* cache = static_cast<GrClipCache*>(GrPoolAlloc(pdev->pool, sizeof(GrClipCache)));
  if (cache) *cache = GrClipCache{};
  return cache;
}

void GrClipCacheReset(GrClipCache* cache) {
  // The printer starts each page without a clip.
  if (cache) cache->valid = 0;
}

std::uintptr_t GrClipCacheLookup(const GrClipCache* cache, std::uint32_t id, std::uint32_t kind, const RECTL* rect) {
  if (!cache || !cache->valid || cache->kind != kind) return 0;
  if (kind == GrClipRect) {
    const RECTL& c = cache->rect;
    return rect && c.left == rect->left && c.top == rect->top && c.right == rect->right && c.bottom == rect->bottom
               ? cache->identity
               : 0;
  }
  return kind == GrClipPath && cache->uniqueId == id ? cache->identity : 0;
}

void GrClipCacheStore(GrClipCache* cache, std::uint32_t id, std::uintptr_t identity, std::uint32_t kind,
                      const RECTL* rect) {
  if (!cache) return;
  cache->valid = 1;
  cache->uniqueId = id;
  cache->identity = identity;
  cache->kind = kind;
  if (kind == GrClipRect && rect) cache->rect = *rect;
}

void GrClipCacheFree(GrPdev* pdev, GrClipCache* cache) {
  if (cache) GrPoolFree(pdev->pool, cache);
}

std::intptr_t GrSelectClip(GrPdev* pdev, CLIPOBJ* clip) {
  GrClipCache* cache = pdev->clipCache;
  GrOutputStream* s = &pdev->stream;
  if (!clip || clip->iDComplexity == DC_TRIVIAL) {
    if (cache && cache->kind != GrClipNone) {
      if (!CmdAddClipReset(s)) return kGrClipFailed;
      cache->kind = GrClipNone;
    }
    return 0;
  }
  // A clip record that cannot be made fails the call: drawing without it
  // would land outside the clip.
  if (clip->iDComplexity == DC_RECT) {
    if (std::uintptr_t hit = GrClipCacheLookup(cache, clip->iUniq, GrClipRect, &clip->rclBounds))
      return static_cast<std::intptr_t>(hit);
    if (!CmdAddClipRect(s, clip->rclBounds)) return kGrClipFailed;
    std::uintptr_t token = NextToken(cache);
    GrClipCacheStore(cache, clip->iUniq, token, GrClipRect, &clip->rclBounds);
    return static_cast<std::intptr_t>(token);
  }
  // A complex clip is known again only by a non-zero iUniq.
  if (clip->iUniq)
    if (std::uintptr_t hit = GrClipCacheLookup(cache, clip->iUniq, GrClipPath, nullptr))
      return static_cast<std::intptr_t>(hit);
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return kGrClipFailed;
  std::uint8_t* record = CmdAddClipPath(pdev, path, kGrPathClip);
  EngDeletePath(path);
  if (!record) return kGrClipFailed;
  std::uintptr_t token = NextToken(cache);
  GrClipCacheStore(cache, clip->iUniq, token, GrClipPath, nullptr);
  return static_cast<std::intptr_t>(token);
}

bool GrIsClipSimpleEnough(const GrPdev* pdev, const PATHOBJ* path) {
  return !(pdev->complexClipLimit && path && path->cCurves > kGrMaxPathCurves);
}

int GrEnumClipRects(GrOutputStream* stream, CLIPOBJ* clip, const RECTL& target, std::uint8_t** last) {
  *last = nullptr;
  GrPool* pool = stream->owner ? stream->owner->pool : nullptr;
  // One record's spans: kGrMaxSpans x 12 bytes.
  auto* spans = static_cast<GrSpan*>(GrPoolAlloc(pool, kGrMaxSpans * sizeof(GrSpan)));
  if (!spans) return 0;
  const RECTL box = Ordered(target);
  CmdMarkPoint mark = CmdMark(stream);
  std::uint32_t n = 0, records = 0;
  bool ok = true;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    ENUMRECTS e{};
    more = CLIPOBJ_bEnum(clip, sizeof e, reinterpret_cast<ULONG*>(&e));
    if (e.c == 0) continue;
    // Only the part inside the target draws; an empty part has no span.
    RECTL r = Ordered(e.arcl[0]);
    r.left = std::max(r.left, box.left);
    r.top = std::max(r.top, box.top);
    r.right = std::min(r.right, box.right);
    r.bottom = std::min(r.bottom, box.bottom);
    if (r.left >= r.right || r.top >= r.bottom) continue;
    for (LONG y = r.top; y < r.bottom; ++y) {
      if (n == kGrMaxSpans) {
        if (!CmdAddRectList(stream, records == 0 ? 0x02 : 0x04, target, spans, n)) {
          ok = false;
          break;
        }
        if (records++ == 0) GrMendMark(stream, &mark);
        n = 0;
      }
      spans[n++] = GrSpan{y, r.left, r.right - 1};
    }
  } while (more && ok);
  if (ok && n > 0) {
    *last = CmdAddRectList(stream, records ? 0x0C : 0x0A, target, spans, n);
    ok = *last != nullptr;
  }
  GrPoolFree(pool, spans);
  // No unfinished run of records (first without last) stays behind.
  if (!ok && records > 0) CmdRollback(stream, mark);
  if (!ok) *last = nullptr;
  return ok ? 1 : 0;
}
