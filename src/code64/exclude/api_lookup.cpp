// Rows by id under an API level, and the side-table lookups.
#include <atomic>

#include "api_levels.h"
#include "api_tables.h"

namespace {

// Null stands for the shipped tables. The pointer is not owned here: a replacement must outlive
// the row pointers and bounds references handed out from it.
std::atomic<const ApiTables*> g_tables{nullptr};

// Makes any level usable as an index into bounds: -1 becomes 0, and anything above kApiMaxLevel
// becomes kApiMaxLevel.
std::int32_t Clamp(std::int32_t level) { return level < 0 ? 0 : (level > kApiMaxLevel ? kApiMaxLevel : level); }

// The row of id inside a low table (ids 1 on) or a high table (257 on),
// bounded by the level and by the table's own extent.
template <typename Row>
const Row* InTables(const Row* low, int lowCount, const Row* high, int highCount, ApiIdBounds b, std::uint32_t id) {
  // Widened so that a large unsigned id stays positive when compared with the signed bounds.
  const auto n = static_cast<std::int64_t>(id);
  // The id alone gives the position and the row's contents are not checked, so the tables must
  // stay dense and in id order: id 1 is low row 0, id 257 high row 0 and id 260 high row 3.
  if (n >= 1 && n <= b.low && n <= lowCount) return &low[n - 1];
  if (n >= kHighIdBase && n <= b.high && n - kHighIdBase < highCount) return &high[n - kHighIdBase];
  return nullptr;
}

}  // namespace

const ApiTables* ApiTablesInUse() {
  const ApiTables* t = g_tables.load(std::memory_order_acquire);
  return t != nullptr ? t : ApiShippedTables();
}

// Returns the set in use until now; passing null goes back to the shipped tables.
const ApiTables* ApiSetTables(const ApiTables* tables) {
  const ApiTables* old = g_tables.exchange(tables, std::memory_order_acq_rel);
  return old != nullptr ? old : ApiShippedTables();
}

const ApiLevelBounds& ApiBoundsOfLevel(std::int32_t level) { return ApiTablesInUse()->bounds[Clamp(level)]; }

std::int32_t ApiGetStatusBound(ApiBound which) {
  const ApiIdBounds b = ApiBoundsOfLevel(ApiGetCurrentLevel()).status;
  return which == ApiBound::Low ? b.low : b.high;
}

// Any other value of which gets the number of extra rows, a count that ignores the level, not an
// id bound.
std::int32_t ApiGetCapabilityBound(ApiBound which) {
  const ApiIdBounds b = ApiBoundsOfLevel(ApiGetCurrentLevel()).capability;
  if (which == ApiBound::Low) return b.low;
  if (which == ApiBound::High) return b.high;
  return ApiTablesInUse()->capabilityExtraCount;
}

const StatusItemRow* ApiFindStatusRowAt(std::int32_t level, std::uint32_t id) {
  const ApiTables* t = ApiTablesInUse();
  return InTables(t->statusLow, t->statusLowCount, t->statusHigh, t->statusHighCount, ApiBoundsOfLevel(level).status,
                  id);
}

// An id inside the level's range but past its table's end gets null without a try in the extra
// table: were b.low 40 with 30 low rows, id 35 would give null, while id 41 would go to the extra
// rows.
const CapabilityItemRow* ApiFindCapabilityRowAt(std::int32_t level, std::uint32_t id) {
  if (id == 0) return nullptr;
  const ApiTables* t = ApiTablesInUse();
  const ApiIdBounds b = ApiBoundsOfLevel(level).capability;
  const auto n = static_cast<std::int64_t>(id);
  // Ids inside the level's ranges are answered by the low and high tables
  // only; every other id by the extra table.
  if ((n >= 1 && n <= b.low) || (n >= kHighIdBase && n <= b.high))
    return InTables(t->capabilityLow, t->capabilityLowCount, t->capabilityHigh, t->capabilityHighCount, b, id);
  return ApiFindExtraCapabilityRow(id);
}

const StatusItemRow* ApiFindStatusRow(std::uint32_t id) { return ApiFindStatusRowAt(ApiGetCurrentLevel(), id); }

const CapabilityItemRow* ApiFindCapabilityRow(std::uint32_t id) {
  return ApiFindCapabilityRowAt(ApiGetCurrentLevel(), id);
}

// Matches the row's own id, so these rows may have gaps; the level plays no part, and the first
// match wins.
const CapabilityItemRow* ApiFindExtraCapabilityRow(std::uint32_t id) {
  if (id == 0) return nullptr;
  const ApiTables* t = ApiTablesInUse();
  for (int i = 0; i < t->capabilityExtraCount; ++i)
    if (t->capabilityExtra[i].id == id) return &t->capabilityExtra[i];
  return nullptr;
}

std::uint32_t ApiFindSwitchSetting(std::uint32_t statusId, const FunctionSwitchRow** row) {
  const ApiTables* t = ApiTablesInUse();
  for (int i = 0; i < t->switchCount; ++i) {
    if (t->switches[i].statusId != statusId) continue;
    if (row != nullptr) *row = &t->switches[i];
    return t->switches[i].switchSetting;
  }
  // Cleared on a miss, so a caller passing row can tell a missing id from a setting of 0.
  if (row != nullptr) *row = nullptr;
  return 0;
}

const WatermarkColourRow* ApiFindWatermarkColour(std::uint8_t index) {
  const ApiTables* t = ApiTablesInUse();
  for (int i = 0; i < t->colourCount; ++i)
    if (t->colours[i].index == index) return &t->colours[i];
  return nullptr;
}

const StatusVersionGroup* ApiFindStatusVersions(std::uint32_t statusId) {
  const ApiTables* t = ApiTablesInUse();
  for (int i = 0; i < t->versionCount; ++i)
    if (t->versions[i].statusId == statusId) return &t->versions[i];
  return nullptr;
}
