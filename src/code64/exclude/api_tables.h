// The settings API's item tables: one row per status item and capability
// item, the id bounds of each API level, the record versions of the
// versioned status items and the small side tables the handlers share. The
// tables are read through one pointer that tests can replace.
#pragma once
#include <atomic>
#include <cstdint>

struct SettingsContext;

using ApiGetHandler = std::int32_t (*)(SettingsContext* ctx, std::uint32_t statusId, void* record,
                                       std::uint32_t version);
using ApiSetHandler = std::int32_t (*)(SettingsContext* ctx, std::uint32_t statusId, void* record,
                                       void* changedItems, std::int32_t mode);
using ApiCapsHandler = std::int32_t (*)(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer);

inline constexpr int kApiLinkedSettings = 8;

struct StatusItemRow {
  std::uint32_t id;
  std::int32_t enabled;  // 0: never supported
  std::uint32_t version;  // current record version, 1 to 3
  std::uint32_t mainSetting;  // settings item id, 0 for none
  ApiSetHandler set;
  ApiSetHandler verify;
  ApiGetHandler get;
  std::uint16_t linked[kApiLinkedSettings];  // used up to the first 0
};

struct CapabilityItemRow {
  std::uint32_t id;
  std::int32_t enabled;
  std::uint32_t version;
  std::uint32_t guardedSetting;  // 0 for none
  ApiCapsHandler handler;
};

// Highest low id (1 to 256) and highest high id (257 and above) of a level.
struct ApiIdBounds {
  std::int32_t low;
  std::int32_t high;
};
struct ApiLevelBounds {
  ApiIdBounds status;
  ApiIdBounds capability;
};

struct StatusVersionRow {
  std::uint32_t size;  // record bytes
  std::int32_t level;  // lowest API level of the version
};
inline constexpr int kApiMaxRecordVersions = 3;
struct StatusVersionGroup {
  std::uint32_t statusId;
  std::int32_t count;
  StatusVersionRow rows[kApiMaxRecordVersions];  // version 1 first
};

struct FunctionSwitchRow {
  std::uint32_t statusId;
  std::uint32_t switchSetting;
  std::uint32_t flags;
};

struct WatermarkColourRow {
  std::uint8_t index;
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// Offered marks are process-wide and only ever set: one atomic word each, so
// enables on several threads lose no mark and no reader sees a torn row.
struct LoadShareValueRow {
  std::int32_t apiValue;
  std::int32_t storedValue;  // of setting 227 kdmLoadShare
  std::uint16_t valueId;     // the stored value's model value id
  std::atomic<std::int32_t> offered;
};

inline constexpr int kApiMaxLevel = 16;
inline constexpr int kApiLevelCount = kApiMaxLevel + 1;
inline constexpr int kStatusLowRows = 79;
inline constexpr int kStatusHighRows = 13;  // 257 to 269
inline constexpr int kCapabilityLowRows = 127;
inline constexpr int kCapabilityHighRows = 26;  // 257 to 282
inline constexpr int kCapabilityExtraRows = 1;
inline constexpr std::uint32_t kHighIdBase = 257;
inline constexpr int kStatusVersionGroups = 11;
inline constexpr int kFunctionSwitchRows = 16;
inline constexpr int kWatermarkColourRows = 7;
inline constexpr int kLoadShareRows = 6;
inline constexpr int kCapability30Values = 4;
inline constexpr int kModelMaskBytes = 64;

struct ApiTables {
  const StatusItemRow* statusLow;  // ids 1 to statusLowCount
  int statusLowCount;
  const StatusItemRow* statusHigh;  // ids 257 on
  int statusHighCount;
  const CapabilityItemRow* capabilityLow;
  int capabilityLowCount;
  const CapabilityItemRow* capabilityHigh;
  int capabilityHighCount;
  const CapabilityItemRow* capabilityExtra;
  int capabilityExtraCount;
  const ApiLevelBounds* bounds;  // kApiLevelCount rows, by level
  const StatusVersionGroup* versions;
  int versionCount;
  const FunctionSwitchRow* switches;
  int switchCount;
  const WatermarkColourRow* colours;
  int colourCount;
  LoadShareValueRow* loadShare;
  int loadShareCount;
  const std::uint32_t* capability30Values;
  int capability30Count;
  const std::uint8_t* capabilityMask;  // kModelMaskBytes, the ids this driver supports
  const std::uint8_t* statusMask;
};

// The shipped tables.
const ApiTables* ApiShippedTables();
// The tables in use (the shipped ones unless a test replaced them); set
// returns the previous pointer, null restores the shipped tables.
const ApiTables* ApiTablesInUse();
const ApiTables* ApiSetTables(const ApiTables* tables);

// ---- Lookups under the current API level ----
enum class ApiBound : int { Low = 0, High = 1, Extra = 2 };
// Level bounds; a level above 16 reads level 16's row, below 0 level 0's.
const ApiLevelBounds& ApiBoundsOfLevel(std::int32_t level);
std::int32_t ApiGetStatusBound(ApiBound which);
std::int32_t ApiGetCapabilityBound(ApiBound which);  // Extra: the extra table's row count

// The Of-level forms take the level the caller read once at its start.
const StatusItemRow* ApiFindStatusRowAt(std::int32_t level, std::uint32_t id);
const CapabilityItemRow* ApiFindCapabilityRowAt(std::int32_t level, std::uint32_t id);
const StatusItemRow* ApiFindStatusRow(std::uint32_t id);
const CapabilityItemRow* ApiFindCapabilityRow(std::uint32_t id);
const CapabilityItemRow* ApiFindExtraCapabilityRow(std::uint32_t id);
std::uint32_t ApiFindSwitchSetting(std::uint32_t statusId, const FunctionSwitchRow** row = nullptr);
const WatermarkColourRow* ApiFindWatermarkColour(std::uint8_t index);
const StatusVersionGroup* ApiFindStatusVersions(std::uint32_t statusId);

// Visits the status ids of a level: 1 to its low bound, then 257 to its high
// bound; visit returns false to stop. Returns the number of ids visited.
template <typename Visit>
int ApiWalkStatusIds(std::int32_t level, Visit visit) {
  const ApiIdBounds b = ApiBoundsOfLevel(level).status;
  int n = 0;
  for (std::int32_t id = 1; id <= b.low && id < static_cast<std::int32_t>(kHighIdBase); ++id, ++n)
    if (!visit(static_cast<std::uint32_t>(id))) return n + 1;
  for (std::int32_t id = kHighIdBase; id <= b.high; ++id, ++n)
    if (!visit(static_cast<std::uint32_t>(id))) return n + 1;
  return n;
}

inline bool ApiMaskHas(const std::uint8_t* mask, std::uint32_t id) {
  return id >= 1 && id <= 8u * kModelMaskBytes && (mask[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}
