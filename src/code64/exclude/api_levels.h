// The process-wide state of the settings API: the requested and current API
// level, the supported-item bitmaps and the load-share offered marks. Any
// thread's last KVDLDrvCheckAPIVer, KVDLDrvEnable or KVDLDrvInit sets them
// for every handle. The current level and the published bitmap pair are one
// value, published at once; a bitmap pair is built in full before it is
// published; and an item call takes the value once at its start
// (ApiCallView), so everything it asks sees one level and one pair whatever
// other threads publish meanwhile.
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

// The current level with the bitmap pair published with it.
struct ApiProcessView {
  std::int32_t level;
  const SupportedItemBitmaps* bitmaps;
};
// The view of the call running on this thread, else the published one.
ApiProcessView ApiReadProcessView();
// Takes the published view for the call running on this thread while it
// lives; a nested call keeps the outer call's.
class ApiCallView {
 public:
  ApiCallView();
  ~ApiCallView();
  ApiCallView(const ApiCallView&) = delete;
  ApiCallView& operator=(const ApiCallView&) = delete;

 private:
  ApiProcessView view_{};
  bool pinned_ = false;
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
