// The text exports: a status tree's status text, localized tray, bin and
// option names, and the status help-file name.
#include <cstring>

#include "code64/export_guard.h"
#include "status/sts_text.h"

namespace {

// Checks the callers' arguments and hands out status texts, device names and the help-file name by
// the two-call size pattern. Each export runs its body inside KvdlGuardExport and ends through
// StsFinish with a status code. A status text passes from the tree to a working record, then to
// text entries, to a local buffer and last to StsReturnText, so its full length is known before
// the caller's buffer is touched.
constexpr DWORD kHelpFileNameOrdinal = 15;

bool IsStatusKind(DWORD kind) {
  // Only the low word is tested, so the alternate bit in the high word does not matter here.
  WORD low = LOWORD(kind);
  return low == kStsKindGeneral || low == kStsKindCustom;
}

DWORD StatusString(DWORD kind, const StsNode* root, int variant, LPSTR buffer, LPDWORD size) {
  StsPrnInfoEx working{};
  DWORD rc = StsSelectPrnInfo(kind, root, &working);
  if (rc != kStsOk) return rc;
  if (working.dwVersion < kStsMinVersion) return kStsInvalidArg;
  // The request points at the local record, whose strings and lists still belong to the tree, so
  // the tree must stay unchanged during the call.
  StsStatusRequest request{kind, &working};
  std::vector<StsTextEntry> entries;
  if (StsCollectStatusEntries(request, &entries) != kStsOk) return kStsNoMemory;
  char text[kStsTextCapacity];
  // A tree without any status gives no entries, which ends here as kStsNotFound.
  rc = StsGetStatusText(kind, entries, variant, text, sizeof text);
  if (rc != kStsOk) return rc;
  return StsReturnText(text, buffer, size);
}

}  // namespace

KVDL_EXPORT BOOL WINAPI PatGetStatusString(DWORD kind, const StsNode* root, DWORD callTag, DWORD variant,
                                           LPSTR buffer, LPDWORD size) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    // A null buffer is accepted, since that is how a caller asks for the size.
    if (!root || !size || LOBYTE(callTag) != kStsCallStatus || !IsStatusKind(kind))
      return StsFinish(kStsInvalidArg);
    // Joining the location names allocates outside the handlers of the called functions, so
    // running out of memory is caught here too.
    try {
      // Only the low byte counts: 1 picks the short title and 2 the long message, and
      // StsFindTextTable refuses other values.
      return StsFinish(StatusString(kind, root, LOBYTE(variant), buffer, size));
    } catch (const std::bad_alloc&) {
      return StsFinish(kStsNoMemory);
    }
  });
}

KVDL_EXPORT BOOL WINAPI PatGetDeviceName(DWORD kind, const void* key, DWORD callTag, LPSTR buffer, LPDWORD size) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!size || !key) return StsFinish(kStsInvalidArg);
    // Names are at most 255 characters.
    char name[kStsNameCapacity];
    DWORD rc;
    // The kind decides how key is read: for 1 and 2 as a NUL-terminated English name, for 3 as the
    // bytes of an option number.
    if ((kind == 1 || kind == 2) && LOBYTE(callTag) == kStsCallTrayName) {
      StsNameKind nameKind = kind == 1 ? StsNameKind::kInputTray : StsNameKind::kOutputBin;
      rc = StsTrayOrBinName(nameKind, static_cast<const char*>(key), name, sizeof name);
    } else if (kind == 3 && LOBYTE(callTag) == kStsCallOptionName) {
      DWORD option;
      // Copied bytewise because key need not be aligned for a DWORD.
      std::memcpy(&option, key, sizeof option);
      rc = StsOptionName(option, name, sizeof name);
    } else {
      rc = kStsInvalidArg;
    }
    if (rc != kStsOk) return StsFinish(rc);
    return StsFinish(StsReturnText(name, buffer, size));
  });
}

KVDL_EXPORT BOOL WINAPI PatGetStatusHelpFileName(DWORD kind, StsPrnInfoEx* record, LPVOID, LPSTR buffer,
                                                 LPDWORD size) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!size || !record || !IsStatusKind(kind)) return StsFinish(kStsInvalidArg);
    try {
      std::vector<LONG> codes;
      DWORD rc = StsSelectTopStatuses(StsStatusRequest{kind, record}, &codes);
      if (rc != kStsOk) return StsFinish(rc);
      // The model hook may name a help file for these statuses; the standard
      // one names none.
      char fileName[kStsTextCapacity] = {};
      rc = StsModelHook(kHelpFileNameOrdinal, fileName, sizeof fileName);
      if (rc != kStsOk) return StsFinish(rc);
      // StsReturnText measures with strlen, so the end is forced in case a hook fills the whole
      // buffer. When the hook writes nothing, the name is empty and the reported size is 1.
      fileName[sizeof fileName - 1] = '\0';
      return StsFinish(StsReturnText(fileName, buffer, size));
    } catch (const std::bad_alloc&) {
      return StsFinish(kStsNoMemory);
    }
  });
}
