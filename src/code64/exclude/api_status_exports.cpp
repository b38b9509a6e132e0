// The status exports of the KVDLDrv family: the read is ApiGetStatus
// (api_status_dispatch.cpp); a change is refused for a handle that is not
// live and an item the current level does not support, else run as one
// transaction (api_set_status.cpp). Neither lets an exception out.
#include "api_handles.h"
#include "api_levels.h"
#include "api_set_status.h"
#include "api_status_get.h"
#include "kvdlexc.h"

KVDL_EXPORT std::int32_t KVDLDrvGetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record,
                                          std::uint32_t version) {
  return ApiGetStatus(handle, statusId, record, version);
}

KVDL_EXPORT std::int32_t KVDLDrvSetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record,
                                          void* changedItems, std::int32_t mode) {
  return ApiHandleCall(handle, std::int32_t{-1}, [&](ApiHandleRecord*) -> std::int32_t {
    if (ApiIsItemSupported(ApiItemKind::Status, statusId) == 0) {
      SetApiLastError(handle, KvdlErrNotSupported);
      return -1;
    }
    return SetStatusTransaction(handle, statusId, record, changedItems, mode);
  });
}
