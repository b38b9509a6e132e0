// kvdlhost api's caps step, on a handle of the loaded kvdlexc.dll.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"

namespace kvdlhost {

// The exports the step calls, found by name in the loaded DLL.
struct ApiCapsCalls {
  decltype(&KVDLDrvGetCaps) caps = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
};

// A capability id in decimal or 0x hexadecimal, 0 to 0xFFFFFFFF.
bool ParseCapabilityId(const std::string& s, std::uint32_t& id);
// Asks each id and prints its answer by kind: a flag, a number, a range end,
// the packed record unpacked, a list with its values; id 0 prints the
// supported status ids.
void ApiCapsStep(const ApiCapsCalls& x, KvdlApiHandle h, const std::vector<std::uint32_t>& ids);
// Collects the all-capabilities record, prints every slot (offset,
// capability, answer or list) and gives the record back.
enum ApiCapsAllResult : int { ApiCapsAllDone = 0, ApiCapsAllNotCollected = 1, ApiCapsAllNotFreed = 2 };
ApiCapsAllResult ApiCapsAllStep(const ApiCapsCalls& x, KvdlApiHandle h);

}  // namespace kvdlhost
