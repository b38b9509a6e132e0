// The process-wide state of the settings API: the requested and current API
// level, the supported-item bitmaps and the load-share offered marks. Any
// thread's last KVDLDrvCheckAPIVer, KVDLDrvEnable or KVDLDrvInit sets them
// for every handle; each is held so that a reader sees a whole value: a call
// reads the level once at its start, and a bitmap pair is built in full
// before it is published.
#pragma once
#include <cstdint>

#include "api_tables.h"

inline constexpr std::int32_t kApiInitialRequestedLevel = 16;
inline constexpr std::int32_t kApiInitialCurrentLevel = 3;
inline constexpr std::int32_t kApiLastErrorLevel = 9;

struct SupportedItemBitmaps {
  std::uint8_t capability[kModelMaskBytes];
  std::uint8_t status[kModelMaskBytes];
};

std::int32_t ApiGetCurrentLevel();
std::int32_t ApiGetRequestedLevel();
void ApiSetCurrentLevel(std::int32_t level);
void ApiSetRequestedLevel(std::int32_t level);

// Rebuilds the bitmaps under level: an id's bit is set when its row is found
// at that level, is enabled and the model mask has the id.
void ApiBuildSupportedBitmaps(std::int32_t level);
// The published pair (never half-built).
const SupportedItemBitmaps& ApiSupportedBitmaps();
enum class ApiItemKind : int { Capability = 0, Status = 1 };
int ApiIsItemSupported(ApiItemKind which, std::uint32_t id);

// Back to the values of a fresh process (tests).
void ApiResetProcessState();
