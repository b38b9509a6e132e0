// The process-wide API levels and supported-item bitmaps.
#include "api_levels.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::int32_t> g_requestedLevel{kApiInitialRequestedLevel};

// The bitmaps depend only on the level and the tables, so each level's pair
// is built once, in full. The pairs are rebuilt only when a test replaces
// the tables.
struct BitmapCache {
  std::mutex lock;
  const ApiTables* tables = nullptr;
  SupportedItemBitmaps perLevel[kApiLevelCount] = {};
};
BitmapCache g_cache;
const SupportedItemBitmaps kNoneSupported = {};

// The current level and the published bitmaps travel as one word, so a
// reader never pairs one thread's level with another's bitmaps: the level
// in the low half, the level whose pair is published in the high half
// (kNoBitmaps: none yet).
constexpr std::uint32_t kNoBitmaps = 0xFFFFFFFFu;
constexpr std::uint64_t Pack(std::int32_t level, std::uint32_t bitmaps) {
  return std::uint64_t{bitmaps} << 32 | static_cast<std::uint32_t>(level);
}
std::atomic<std::uint64_t> g_view{Pack(kApiInitialCurrentLevel, kNoBitmaps)};

ApiProcessView Unpack(std::uint64_t word) {
  const auto bitmaps = static_cast<std::uint32_t>(word >> 32);
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(word)),
          bitmaps == kNoBitmaps ? &kNoneSupported : &g_cache.perLevel[bitmaps]};
}

// Replaces one half of the word, keeping the other as another thread left it.
template <typename Change>
void UpdateView(Change change) {
  std::uint64_t old = g_view.load(std::memory_order_acquire);
  while (!g_view.compare_exchange_weak(old, change(old), std::memory_order_acq_rel, std::memory_order_acquire)) {
  }
}

// The view the running call on this thread took at its start.
thread_local const ApiProcessView* t_pinned = nullptr;

void Build(SupportedItemBitmaps& out, const ApiTables* t, std::int32_t level) {
  out = {};
  for (std::uint32_t id = 1; id <= kHighIdBase - 1 + kCapabilityHighRows; ++id) {
    const CapabilityItemRow* row = ApiFindCapabilityRowAt(level, id);
    if (row != nullptr && row->enabled != 0 && ApiMaskHas(t->capabilityMask, id))
      out.capability[(id - 1) / 8] |= static_cast<std::uint8_t>(0x80u >> ((id - 1) % 8));
  }
  for (std::uint32_t id = 1; id <= kHighIdBase - 1 + kStatusHighRows; ++id) {
    const StatusItemRow* row = ApiFindStatusRowAt(level, id);
    if (row != nullptr && row->enabled != 0 && ApiMaskHas(t->statusMask, id))
      out.status[(id - 1) / 8] |= static_cast<std::uint8_t>(0x80u >> ((id - 1) % 8));
  }
}

}  // namespace

ApiProcessView ApiReadProcessView() {
  return t_pinned != nullptr ? *t_pinned : Unpack(g_view.load(std::memory_order_acquire));
}

ApiCallView::ApiCallView() {
  if (t_pinned != nullptr) return;  // a nested call keeps its caller's view
  view_ = Unpack(g_view.load(std::memory_order_acquire));
  t_pinned = &view_;
  pinned_ = true;
}

ApiCallView::~ApiCallView() {
  if (pinned_) t_pinned = nullptr;
}

std::int32_t ApiGetCurrentLevel() { return ApiReadProcessView().level; }
std::int32_t ApiGetRequestedLevel() { return g_requestedLevel.load(std::memory_order_acquire); }
void ApiSetCurrentLevel(std::int32_t level) {
  UpdateView([level](std::uint64_t old) { return Pack(level, static_cast<std::uint32_t>(old >> 32)); });
}
void ApiSetRequestedLevel(std::int32_t level) { g_requestedLevel.store(level, std::memory_order_release); }

void ApiBuildSupportedBitmaps(std::int32_t level) {
  const std::int32_t clamped = level < 0 ? 0 : (level > kApiMaxLevel ? kApiMaxLevel : level);
  std::lock_guard<std::mutex> hold(g_cache.lock);
  const ApiTables* t = ApiTablesInUse();
  if (g_cache.tables != t) {
    for (std::int32_t l = 0; l < kApiLevelCount; ++l) Build(g_cache.perLevel[l], t, l);
    g_cache.tables = t;
  }
  UpdateView([clamped](std::uint64_t old) {
    return Pack(static_cast<std::int32_t>(static_cast<std::uint32_t>(old)), static_cast<std::uint32_t>(clamped));
  });
}

const SupportedItemBitmaps& ApiSupportedBitmaps() { return *ApiReadProcessView().bitmaps; }

int ApiIsItemSupported(ApiItemKind which, std::uint32_t id) {
  const SupportedItemBitmaps& b = ApiSupportedBitmaps();
  if (which == ApiItemKind::Status) return ApiMaskHas(b.status, id) ? 1 : 0;
  if (ApiFindExtraCapabilityRow(id) != nullptr) return 1;
  return ApiMaskHas(b.capability, id) ? 1 : 0;
}

void ApiResetProcessState() {
  g_requestedLevel.store(kApiInitialRequestedLevel);
  g_view.store(Pack(kApiInitialCurrentLevel, kNoBitmaps));
  LoadShareValueRow* rows = ApiTablesInUse()->loadShare;
  for (int i = 0; i < ApiTablesInUse()->loadShareCount; ++i) rows[i].offered.store(0);
}
