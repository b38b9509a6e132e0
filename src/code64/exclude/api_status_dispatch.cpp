// The status read behind KVDLDrvGetStatus (api_status_exports.cpp): the
// supported test, the row, the printer reopened for the call, the
// record-version negotiation and the last-error discipline around the item's
// get handler; and the helpers its handlers share.
#include <string>

#include "api_caps_dispatch.h"
#include "api_handles.h"
#include "api_levels.h"
#include "api_status_get.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

}  // namespace

std::int32_t ApiStatusVersionSize(SettingsContext* ctx, std::uint32_t statusId, std::uint32_t version) {
  const StatusVersionGroup* group = ApiFindStatusVersions(statusId);
  if (group == nullptr || version < 1 || version > static_cast<std::uint32_t>(group->count)) {
    ApiStatusFail(ctx, KvdlErrVersion);
    return -1;
  }
  const StatusVersionRow& row = group->rows[version - 1];
  if (ApiGetCurrentLevel() < row.level) {
    ApiStatusFail(ctx, KvdlErrVersion);
    return -1;
  }
  return static_cast<std::int32_t>(row.size);
}

void ApiStatusFail(SettingsContext* ctx, std::int32_t code) { SetApiLastError(ApiHandleOfContext(ctx), code); }

int StCopyText(SettingsContext* ctx, std::uint16_t setting, void* record, std::size_t offset, std::size_t fieldSize,
               std::size_t maxChars) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  if (item == nullptr || fieldSize == 0) return 0;
  // Text settings hold at most a path's length; one more character tells a
  // text that is too long from one that fits.
  WCHAR wide[kMaxPathChars + 2] = {};
  if (CtxGetItemText(ctx, item, wide, kMaxPathChars + 2) == nullptr || wide[0] == 0) return 0;
  // Worst case two ANSI bytes a character.
  char narrow[2 * (kMaxPathChars + 2)] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  if (n <= 1) return 0;
  const std::size_t length = static_cast<std::size_t>(n - 1);
  const std::size_t limit = maxChars < fieldSize - 1 ? maxChars : fieldSize - 1;
  if (length > limit) return 0;
  std::memcpy(static_cast<std::uint8_t*>(record) + offset, narrow, length + 1);
  return 1;
}

std::int32_t StAskCount(SettingsContext* ctx, std::uint32_t capabilityId) {
  return CapsAsk(ctx, capabilityId, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
}

namespace {

std::int32_t GetStatus(ApiHandleRecord* handleRecord, KvdlApiHandle handle, std::uint32_t statusId, void* record,
                       std::uint32_t version) {
  if (ApiIsItemSupported(ApiItemKind::Status, statusId) == 0) {
    SetApiLastError(handle, KvdlErrNotSupported);
    return -1;
  }
  const std::int32_t level = ApiGetCurrentLevel();
  const StatusItemRow* row = ApiFindStatusRowAt(level, statusId);
  if (row == nullptr) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  if (row->enabled == 0) {
    SetApiLastError(handle, KvdlErrNotSupported);
    return -1;
  }
  if (row->get == nullptr) return -1;
  ApiCallPrinter printer(handleRecord->context);
  if (!printer.Open(handleRecord)) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  ApiLastErrorScope lastError(handle);
  if (version > row->version) {
    lastError.Failed();
    SetApiLastError(handle, KvdlErrVersion);
    return -1;
  }
  // An older request is answered in its own layout; 0 and the row's version
  // in the row's.
  const bool older = version != 0 && version < row->version;
  const std::uint32_t effective = version == 0 ? row->version : version;
  const std::int32_t result = row->get(handleRecord->context, statusId, record, effective);
  if (record != nullptr) RecPut32(record, 0, older ? version : row->version);
  if (result == -1) lastError.Failed();
  return result;
}

}  // namespace

std::int32_t ApiGetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record, std::uint32_t version) {
  return ApiHandleCall(handle, std::int32_t{-1}, [&](ApiHandleRecord* handleRecord) {
    return GetStatus(handleRecord, handle, statusId, record, version);
  });
}
