// The capability export of the KVDLDrv family; the question itself is
// ApiGetCaps (api_caps_dispatch.cpp).
#include "api_caps_dispatch.h"
#include "kvdlexc.h"

KVDL_EXPORT std::int32_t KVDLDrvGetCaps(KvdlApiHandle handle, std::uint32_t capabilityId, void* buffer) {
  return ApiGetCaps(handle, capabilityId, buffer);
}
