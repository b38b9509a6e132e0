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

// The live handle's record and context; null for handle 0 and unknown handles.
SettingsContext* ContextOf(KvdlApiHandle handle, ApiHandleRecord*& record) {
  record = ApiFindHandle(handle);
  return record != nullptr ? record->context : nullptr;
}

}  // namespace

KVDL_EXPORT std::int32_t KVDLDrvGetDevmode(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out) {
  ApiHandleRecord* record = nullptr;
  SettingsContext* ctx = ContextOf(handle, record);
  if (ctx == nullptr) return -1;
  ApiCallPrinter printer(ctx);
  if (!printer.Open(record)) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  return ApiBuildDevmode(ctx, flags, out);
}

KVDL_EXPORT std::int32_t KVDLDrvGetDevmodeEx(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out,
                                             const DEVMODEW* in) {
  if ((flags & kApiDevmodeRequests) != 0) return KVDLDrvGetDevmode(handle, flags, out);
  ApiHandleRecord* record = nullptr;
  SettingsContext* ctx = ContextOf(handle, record);
  if (ctx == nullptr) return -1;
  ApiCallPrinter printer(ctx);
  if (!printer.Open(record)) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  if (flags != ApiDevmodeMerge) {
    SetApiLastError(handle, KvdlErrDevmodeRequest);
    return -1;
  }
  return ApiMergeDevmodeRequest(ctx, in, out);
}

KVDL_EXPORT std::int32_t KVDLDrvSaveQualityData(KvdlApiHandle handle) {
  ApiHandleRecord* record = ApiFindHandle(handle);
  ApiState* state = ApiGetState(handle);
  if (record == nullptr || state == nullptr || state->qualityCopy == nullptr || record->context->block == nullptr)
    return 0;
  std::memcpy(state->qualityCopy, record->context->block, kSettingsBlockSize);
  return 1;
}

KVDL_EXPORT std::int32_t KVDLDrvRestoreQualityData(KvdlApiHandle handle) {
  ApiHandleRecord* record = ApiFindHandle(handle);
  ApiState* state = ApiGetState(handle);
  if (record == nullptr || state == nullptr || state->qualityCopy == nullptr) return 0;
  ApiRestoreQualityItems(record->context, state->qualityCopy);
  return 1;
}
