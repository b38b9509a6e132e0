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

// The handle's printer reopened for one call, closed when the call returns;
// the context keeps no printer open between calls.
class ReopenedPrinter {
 public:
  explicit ReopenedPrinter(ApiHandleRecord* record) : record_(record) {
    ok_ = ApiReopenPrinter(record, &printer_, nullptr) != 0;
  }
  ~ReopenedPrinter() {
    if (printer_ == nullptr) return;
    ClosePrinter(printer_);
    record_->context->printer = nullptr;
    record_->context->printer2 = nullptr;
  }
  ReopenedPrinter(const ReopenedPrinter&) = delete;
  ReopenedPrinter& operator=(const ReopenedPrinter&) = delete;
  bool ok() const { return ok_; }

 private:
  ApiHandleRecord* record_;
  HANDLE printer_ = nullptr;
  bool ok_ = false;
};

std::int32_t GetDevmode(ApiHandleRecord* record, KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out) {
  ReopenedPrinter printer(record);
  if (!printer.ok()) {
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
    if ((flags & kApiDevmodeRequests) != 0) return GetDevmode(record, handle, flags, out);
    ReopenedPrinter printer(record);
    if (!printer.ok()) {
      SetApiLastError(handle, KvdlErrGeneral);
      return -1;
    }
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
    std::memcpy(state->qualityCopy, record->context->block, kSettingsBlockSize);
    return 1;
  });
}

KVDL_EXPORT std::int32_t KVDLDrvRestoreQualityData(KvdlApiHandle handle) {
  return ApiHandleCall(handle, std::int32_t{0}, [&](ApiHandleRecord* record) -> std::int32_t {
    ApiState* state = ApiGetState(handle);
    if (state == nullptr || state->qualityCopy == nullptr) return 0;
    ApiRestoreQualityItems(record->context, state->qualityCopy);
    return 1;
  });
}
