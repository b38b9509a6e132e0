// The DEVMODE and quality-data exports of the KVDLDrv family: each reopens
// the handle's printer for the call and closes it again.
#include <cstring>

#include "api_devmode.h"
#include "api_handles.h"
#include "api_quality.h"
#include "code64/settings/context/settings_block.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// Serves the DEVMODE requests of a handle and keeps one copy of its settings block for a later
// restore. Each export runs its body through ApiHandleCall, naming the value to answer on failure.
// The DEVMODE calls open the printer through a local ApiCallPrinter before any work on the
// context, while save and restore work between the context and the qualityCopy in the handle's
// ApiState.
std::int32_t GetDevmode(ApiHandleRecord* record, KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out) {
  ApiCallPrinter printer(record->context);
  if (!printer.Open(record)) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  return ApiBuildDevmode(record->context, flags, out);
}

}  // namespace

KVDL_EXPORT std::int32_t KVDLDrvGetDevmode(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out) {
  return ApiHandleCall(handle, std::int32_t{-1},
                       [&](ApiHandleRecord* record) { return GetDevmode(record, handle, flags, out); });
}

KVDL_EXPORT std::int32_t KVDLDrvGetDevmodeEx(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out,
                                             const DEVMODEW* in) {
  return ApiHandleCall(handle, std::int32_t{-1}, [&](ApiHandleRecord* record) -> std::int32_t {
    // These bits win over merge: flags 9 runs the current-settings request and ignores in.
    if ((flags & kApiDevmodeRequests) != 0) return GetDevmode(record, handle, flags, out);
    ApiCallPrinter printer(record->context);
    if (!printer.Open(record)) {
      SetApiLastError(handle, KvdlErrGeneral);
      return -1;
    }
    // Merge must stand alone, so 0x28 is refused. The printer is opened first, so a failed open
    // reports the general error even for bad flags.
    if (flags != ApiDevmodeMerge) {
      SetApiLastError(handle, KvdlErrDevmodeRequest);
      return -1;
    }
    return ApiMergeDevmodeRequest(record->context, in, out);
  });
}

KVDL_EXPORT std::int32_t KVDLDrvSaveQualityData(KvdlApiHandle handle) {
  return ApiHandleCall(handle, std::int32_t{0}, [&](ApiHandleRecord* record) -> std::int32_t {
    ApiState* state = ApiGetState(handle);
    if (state == nullptr || state->qualityCopy == nullptr || record->context->block == nullptr) return 0;
    // Each save overwrites the one before; there is no stack of copies.
    std::memcpy(state->qualityCopy, record->context->block, kSettingsBlockSize);
    return 1;
  });
}

KVDL_EXPORT std::int32_t KVDLDrvRestoreQualityData(KvdlApiHandle handle) {
  return ApiHandleCall(handle, std::int32_t{0}, [&](ApiHandleRecord* record) -> std::int32_t {
    ApiState* state = ApiGetState(handle);
    if (state == nullptr || state->qualityCopy == nullptr) return 0;
    // The block is not copied back whole as it was saved; ApiRestoreQualityItems works from the
    // copy, which stays available for another restore.
    ApiRestoreQualityItems(record->context, state->qualityCopy);
    return 1;
  });
}
