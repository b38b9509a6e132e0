// Releasing what the status-data parsers stored in a printer-information
// record, and a node tree. The DLL frees neither (its caller does); the
// tests, benchmarks and fuzz targets share these as that caller.
#pragma once

#include "status/sts_records.h"

namespace ststest {

// Frees every list and string of the record and leaves them empty.
inline void ReleaseRecord(StsPrnInfoEx* record) {
  for (const char* key : {"pEngineStatus", "pLoadedEmul", "pLoadedFont", "pTrayInfo", "pOutBinInfo", "pDeviceInfo",
                          "pEmulUniqInfo", "pCounterInfo", "pSupplyInfo", "pColorCorrection", "pCustomMediaInfo"})
    StsPrnInfoClearList(record, key);
  for (const char* key :
       {"pModelName", "pMakerName", "pDescription", "pSYSVersion", "pMainProgVersion", "pKVSVersion"})
    StsPrnInfoSetString(record, key, nullptr);
}

inline void FreeTree(StsNode* node) {
  while (node) {
    StsNode* next = node->nextSibling;
    FreeTree(node->firstChild);
    GlobalFree(node);
    node = next;
  }
}

}  // namespace ststest
