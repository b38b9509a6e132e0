// Fuzzes the IEEE 1284 device-ID parser through a whole reply tree, so the
// node-length checks are exercised as well.
#include <cstddef>
#include <cstdint>

#include "status/sts_centro.h"
#include "../tests/code64/status/sts_record_release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFF) return 0;
  StsNode* root = StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0);
  if (!root) return 0;
  // The device ID node holds the input as it is, NUL or not.
  StsNodeCreate(root, kStsTagDeviceId, size ? data : nullptr, static_cast<DWORD>(size));
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  PatSetCentroDataTo(root, 0, &record, kStsCallQuery);
  ststest::ReleaseRecord(&record);
  ststest::FreeTree(root);
  return 0;
}
