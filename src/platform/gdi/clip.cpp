// Clip regions: rectangles kept as horizontal bands, and their enumeration.
#include <algorithm>
#include <cstring>

#include "platform/gdi/engine_internal.h"

namespace plat {
namespace engine {

// Both ClipObject constructors add themselves to this set and the destructor takes them out.
// ClipRects and the two CLIPOBJ functions test membership before casting a CLIPOBJ down to
// ClipObject, so a bare CLIPOBJ is never read as the larger type.
LiveObjects& LiveClips() {
  static LiveObjects set;
  return set;
}
LiveObjects& LiveBrushes() {
  static LiveObjects set;
  return set;
}
LiveObjects& LiveXlates() {
  static LiveObjects set;
  return set;
}

// A null or trivial clip yields the limit itself, a registered complex one its bands cut to the
// limit, and the rest their bounding box cut to the limit. An empty result means nothing is
// visible.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& limit) {
  std::vector<RECTL> out;
  RECTL r;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    if (limit.left < limit.right && limit.top < limit.bottom) out.push_back(limit);
  } else if (pco->iDComplexity == DC_COMPLEX && LiveClips().Contains(pco)) {
    for (const RECTL& band : static_cast<ClipObject*>(pco)->bands) {
      if (Intersect(band, limit, &r)) out.push_back(r);
    }
  } else if (Intersect(pco->rclBounds, limit, &r)) {
    out.push_back(r);
  }
  return out;
}

}  // namespace engine

// Rectangles (0,0,10,10) and (5,5,15,15) give the edges 0, 5, 10, 15 and so the bands (0,0,10,5),
// (0,5,15,10) and (5,10,15,15).
ClipObject::ClipObject(std::span<const RECTL> rects) : CLIPOBJ{} {
  // Sweep the distinct horizontal edges; each band between two edges takes
  // the merged x-intervals of the rectangles spanning it, and a band equal
  // to the one just above (and touching it) extends that one.
  std::vector<RECTL> input;
  std::vector<LONG> edges;
  for (const RECTL& r : rects) {
    if (r.left >= r.right || r.top >= r.bottom) continue;
    input.push_back(r);
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  std::sort(input.begin(), input.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<RECTL> active;
  std::vector<std::pair<LONG, LONG>> spans, previous;
  std::size_t nextInput = 0, previousStart = 0;
  LONG previousBottom = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    LONG y0 = edges[e], y1 = edges[e + 1];
    // Every top and bottom is an edge, so a rectangle still active here spans the whole step from
    // y0 to y1.
    std::erase_if(active, [y0](const RECTL& r) { return r.bottom <= y0; });
    while (nextInput < input.size() && input[nextInput].top <= y0) active.push_back(input[nextInput++]);
    spans.clear();
    for (const RECTL& r : active) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& s : spans) {
      // The sort by left edge makes one pass enough. Touching spans join too: 0-5 and 5-9 become
      // 0-9.
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    if (!merged.empty() && merged == previous && previousBottom == y0) {
      // The bands from previousStart on are the last row. A gap leaves previous empty, so rows
      // never join across one.
      for (std::size_t i = previousStart; i < bands.size(); ++i) bands[i].bottom = y1;
    } else if (!merged.empty()) {
      previousStart = bands.size();
      for (const auto& s : merged) bands.push_back(RECTL{s.first, y0, s.second, y1});
    }
    previous = std::move(merged);
    previousBottom = y1;
  }
  if (!bands.empty()) {
    rclBounds = bands.front();
    for (const RECTL& b : bands) {
      rclBounds.left = std::min(rclBounds.left, b.left);
      rclBounds.right = std::max(rclBounds.right, b.right);
      rclBounds.bottom = std::max(rclBounds.bottom, b.bottom);
    }
  }
  // An empty region counts as complex with no bands, so ClipRects returns nothing for it.
  iDComplexity = bands.size() == 1 ? DC_RECT : DC_COMPLEX;
  iFComplexity = bands.size() == 1 ? FC_RECT : bands.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  iMode = TC_RECTANGLES;
  engine::LiveClips().Add(this);
}

// Membership goes by address, so the copy has to register itself.
ClipObject::ClipObject(const ClipObject& region, ULONG uniq) : CLIPOBJ(region), bands(region.bands) {
  iUniq = uniq;
  engine::LiveClips().Add(this);
}

ClipObject::~ClipObject() { engine::LiveClips().Remove(this); }

}  // namespace plat

// Takes a sorted snapshot of the bands and rewinds the cursor that CLIPOBJ_bEnum advances. A count
// above a nonzero cLimit is answered with 0xFFFFFFFF, yet the enumeration is still ready.
extern "C" ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  (void)bAll;
  if (!pco || !plat::engine::LiveClips().Contains(pco) || iType != CT_RECTANGLES) return 0;
  auto* clip = static_cast<plat::ClipObject*>(pco);
  clip->order = clip->bands;
  clip->next = 0;
  // Bands are stored top to bottom and left to right; the other directions
  // reverse the bands, the rectangles within each band, or both.
  bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  if (up || left) {
    std::stable_sort(clip->order.begin(), clip->order.end(), [up, left](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
  }
  ULONG count = static_cast<ULONG>(clip->order.size());
  return cLimit != 0 && count > cLimit ? 0xFFFFFFFFu : count;
}

extern "C" BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (!pco || !pul || cj < sizeof(ULONG) || !plat::engine::LiveClips().Contains(pco)) return FALSE;
  auto* clip = static_cast<plat::ClipObject*>(pco);
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  // With 16-byte rectangles, 36 bytes hold (36 - 4) / 16 = 2. Five rectangles then arrive as 2, 2
  // and 1, and the last call returns FALSE although it delivers one.
  std::size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  std::size_t n = std::min(room, clip->order.size() - clip->next);
  std::memcpy(out->arcl, clip->order.data() + clip->next, n * sizeof(RECTL));
  out->c = static_cast<ULONG>(n);
  clip->next += n;
  return clip->next < clip->order.size() ? TRUE : FALSE;
}
