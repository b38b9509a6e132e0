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

// Takes a string, or a list head with its count, from the general record
// when the general record has set it.
template <typename T>
void TakeSet(StsPrnInfoEx* working, const StsPrnInfoEx& general, T* StsPrnInfoEx::*field,
             DWORD StsPrnInfoEx::*count = nullptr) {
  if (!(general.*field)) return;
  working->*field = general.*field;
  if (count) working->*count = general.*count;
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
  // Strings and lists the general record has set replace the per-kind ones
  // (a list together with its count).
  TakeSet(working, *general, &StsPrnInfoEx::pModelName);
  TakeSet(working, *general, &StsPrnInfoEx::pMakerName);
  TakeSet(working, *general, &StsPrnInfoEx::pDescription);
  TakeSet(working, *general, &StsPrnInfoEx::pSYSVersion);
  TakeSet(working, *general, &StsPrnInfoEx::pMainProgVersion);
  TakeSet(working, *general, &StsPrnInfoEx::pKVSVersion);
  TakeSet(working, *general, &StsPrnInfoEx::pEngineStatus, &StsPrnInfoEx::dwEngineStatusCount);
  TakeSet(working, *general, &StsPrnInfoEx::pLoadedEmul, &StsPrnInfoEx::dwLoadedEmulCount);
  TakeSet(working, *general, &StsPrnInfoEx::pLoadedFont, &StsPrnInfoEx::dwLoadedFontCount);
  TakeSet(working, *general, &StsPrnInfoEx::pTrayInfo, &StsPrnInfoEx::dwTrayInfoCount);
  TakeSet(working, *general, &StsPrnInfoEx::pOutBinInfo, &StsPrnInfoEx::dwOutBinInfoCount);
  TakeSet(working, *general, &StsPrnInfoEx::pDeviceInfo, &StsPrnInfoEx::dwDeviceInfoCount);
  TakeSet(working, *general, &StsPrnInfoEx::pEmulUniqInfo, &StsPrnInfoEx::dwEmulUniqInfoCount);
  working->dwMemoryKB = general->dwMemoryKB;
  working->bModelIndex = general->bModelIndex;
  return kStsOk;
}

bool StsIsOperatorError(LONG code) { return code >= 40001 && code <= 49999 && code != 40342 && code != 40440; }

DWORD StsModelHook(DWORD, void*, DWORD) { return kStsOk; }
