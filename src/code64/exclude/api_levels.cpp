// The process-wide API levels and supported-item bitmaps.
#include "api_levels.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::int32_t> g_requestedLevel{kApiInitialRequestedLevel};
std::atomic<std::int32_t> g_currentLevel{kApiInitialCurrentLevel};

// The bitmaps depend only on the level and the tables, so each level's pair
// is built once, in full, and publishing is storing a pointer to it: a
// reader keeps a whole pair whatever other threads publish meanwhile. The
// pairs are rebuilt only when a test replaces the tables.
struct BitmapCache {
  std::mutex lock;
  const ApiTables* tables = nullptr;
  SupportedItemBitmaps perLevel[kApiLevelCount] = {};
};
BitmapCache g_cache;
const SupportedItemBitmaps kNoneSupported = {};
std::atomic<const SupportedItemBitmaps*> g_published{&kNoneSupported};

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

std::int32_t ApiGetCurrentLevel() { return g_currentLevel.load(std::memory_order_acquire); }
std::int32_t ApiGetRequestedLevel() { return g_requestedLevel.load(std::memory_order_acquire); }
void ApiSetCurrentLevel(std::int32_t level) { g_currentLevel.store(level, std::memory_order_release); }
void ApiSetRequestedLevel(std::int32_t level) { g_requestedLevel.store(level, std::memory_order_release); }

void ApiBuildSupportedBitmaps(std::int32_t level) {
  const std::int32_t clamped = level < 0 ? 0 : (level > kApiMaxLevel ? kApiMaxLevel : level);
  std::lock_guard<std::mutex> hold(g_cache.lock);
  const ApiTables* t = ApiTablesInUse();
  if (g_cache.tables != t) {
    for (std::int32_t l = 0; l < kApiLevelCount; ++l) Build(g_cache.perLevel[l], t, l);
    g_cache.tables = t;
  }
  g_published.store(&g_cache.perLevel[clamped], std::memory_order_release);
}

const SupportedItemBitmaps& ApiSupportedBitmaps() { return *g_published.load(std::memory_order_acquire); }

int ApiIsItemSupported(ApiItemKind which, std::uint32_t id) {
  const SupportedItemBitmaps& b = ApiSupportedBitmaps();
  if (which == ApiItemKind::Status) return ApiMaskHas(b.status, id) ? 1 : 0;
  if (ApiFindExtraCapabilityRow(id) != nullptr) return 1;
  return ApiMaskHas(b.capability, id) ? 1 : 0;
}

void ApiResetProcessState() {
  g_requestedLevel.store(kApiInitialRequestedLevel);
  g_currentLevel.store(kApiInitialCurrentLevel);
  g_published.store(&kNoneSupported);
  LoadShareValueRow* rows = ApiTablesInUse()->loadShare;
  for (int i = 0; i < ApiTablesInUse()->loadShareCount; ++i) rows[i].offered.store(0);
}
