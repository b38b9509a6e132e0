// Fuzzes the IEEE 1284 device-ID parser through a whole reply tree, so the
// node-length checks are exercised as well.
#include <cstddef>
#include <cstdint>

#include "status/sts_centro.h"

namespace {

const char* const kListKeys[] = {"pEngineStatus", "pLoadedEmul",  "pLoadedFont",  "pTrayInfo",
                                 "pOutBinInfo",   "pDeviceInfo",  "pEmulUniqInfo", "pCounterInfo",
                                 "pSupplyInfo",   "pColorCorrection", "pCustomMediaInfo"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFF) return 0;
  StsNode* root = StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0);
  if (!root) return 0;
  // The device ID node holds the input as it is, NUL or not.
  StsNodeCreate(root, kStsTagDeviceId, size ? data : nullptr, static_cast<DWORD>(size));
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  PatSetCentroDataTo(root, 0, &record, kStsCallQuery);
  for (const char* key : kListKeys) StsPrnInfoClearList(&record, key);
  for (char* s : {record.pModelName, record.pMakerName, record.pDescription, record.pSYSVersion,
                  record.pMainProgVersion, record.pKVSVersion})
    if (s) GlobalFree(s);
  for (StsNode* n = root->firstChild; n;) {
    StsNode* next = n->nextSibling;
    GlobalFree(n);
    n = next;
  }
  GlobalFree(root);
  return 0;
}
