// The working record of a status tree, the operator-error test and the
// extension hook.
#include <cstring>

#include "status/sts_records.h"

namespace {

// The record whose address a child with this tag holds; a missing child or
// one whose data is not exactly an address counts as absent.
const StsPrnInfoEx* RecordOfChild(const StsNode* root, DWORD tag) {
  const StsNode* child = StsNodeFindSibling(StsNodeFirstChild(root), tag);
  StsPrnInfoEx* record = nullptr;
  if (!StsNodeCopyData(child, &record, sizeof record, kStsCopyExact)) return nullptr;
  return record;
}

}  // namespace

DWORD StsSelectPrnInfo(DWORD kind, const StsNode* root, StsPrnInfoEx* working) {
  WORD low = LOWORD(kind);
  if (!root || !working || (low != kStsKindGeneral && low != kStsKindCustom) || root->tag != kStsTagStatusRoot)
    return kStsInvalidArg;
  const StsPrnInfoEx* general = RecordOfChild(root, kStsTagGeneralRecord);
  DWORD kindTag = low == kStsKindGeneral ? DWORD{kStsTagKindRecord} : root->dataLength;
  const StsPrnInfoEx* perKind = RecordOfChild(root, kindTag);
  if (!general || !perKind || general->dwVersion < kStsMinVersion || perKind->dwVersion < kStsMinVersion)
    return kStsInvalidArg;

  std::memcpy(working, perKind, sizeof *working);
  // Strings and lists the general record has set replace the per-kind ones.
  if (general->pEngineStatus) {
    working->pEngineStatus = general->pEngineStatus;
    working->dwEngineStatusCount = general->dwEngineStatusCount;
  }
  if (general->pModelName) working->pModelName = general->pModelName;
  if (general->pMakerName) working->pMakerName = general->pMakerName;
  if (general->pDescription) working->pDescription = general->pDescription;
  if (general->pSYSVersion) working->pSYSVersion = general->pSYSVersion;
  if (general->pMainProgVersion) working->pMainProgVersion = general->pMainProgVersion;
  if (general->pKVSVersion) working->pKVSVersion = general->pKVSVersion;
  if (general->pLoadedEmul) {
    working->pLoadedEmul = general->pLoadedEmul;
    working->dwLoadedEmulCount = general->dwLoadedEmulCount;
  }
  if (general->pLoadedFont) {
    working->pLoadedFont = general->pLoadedFont;
    working->dwLoadedFontCount = general->dwLoadedFontCount;
  }
  if (general->pTrayInfo) {
    working->pTrayInfo = general->pTrayInfo;
    working->dwTrayInfoCount = general->dwTrayInfoCount;
  }
  if (general->pOutBinInfo) {
    working->pOutBinInfo = general->pOutBinInfo;
    working->dwOutBinInfoCount = general->dwOutBinInfoCount;
  }
  if (general->pDeviceInfo) {
    working->pDeviceInfo = general->pDeviceInfo;
    working->dwDeviceInfoCount = general->dwDeviceInfoCount;
  }
  if (general->pEmulUniqInfo) {
    working->pEmulUniqInfo = general->pEmulUniqInfo;
    working->dwEmulUniqInfoCount = general->dwEmulUniqInfoCount;
  }
  working->dwMemoryKB = general->dwMemoryKB;
  working->bModelIndex = general->bModelIndex;
  return kStsOk;
}

bool StsIsOperatorError(LONG code) { return code >= 40001 && code <= 49999 && code != 40342 && code != 40440; }

DWORD StsModelHook(DWORD, void*, DWORD) { return kStsOk; }
