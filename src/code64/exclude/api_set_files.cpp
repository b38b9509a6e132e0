// Loading a settings file into the handle (status 1) and the authentication
// user name and password handed to the job-control library (status 59).
#include <cstring>

#include "api_caps_dispatch.h"
#include "api_levels.h"
#include "api_set_working.h"
#include "api_settings_ops.h"
#include "api_status_get.h"
#include "api_text.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// Printing methods under which no settings file is loaded: the stored job,
// the merged form and the overlay.
constexpr std::uint32_t kMethodStoredJob = 3, kMethodMerge = 5, kMethodOverlay = 7;

// Job-control attribute bits.
enum JobControl : std::uint32_t {
  kJcUserCode = 1,
  kJcOwner = 2,
  kJcJobPassword = 4,
  kJcUserId = 8,
  kJcDocument = 16,
  kJcStoredPassword = 128,
  kJcAuthUserName = 2048,
  kJcAuthPassword = 4096,
};
// What a loaded file's settings hand on to the library.
constexpr std::uint32_t kJcAfterLoad[] = {kJcOwner, kJcJobPassword, kJcUserId, kJcDocument, kJcStoredPassword,
                                          kJcAuthUserName};
// The settings-file layer's report that the file's settings were not read.
constexpr std::uint32_t kIniNotRead = 1;

// The path field of status 1: offset 4, 260 bytes.
constexpr std::size_t kFilePathOffset = 4, kFilePathField = 260;

// An absolute path: a drive letter, a colon and a backslash, or the two
// backslashes of a network path.
bool IsAbsolute(const WCHAR* p) {
  const bool drive = ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' && p[2] == '\\';
  return drive || (p[0] == '\\' && p[1] == '\\');
}

// The capability's answer as a count; 0 for -1 or 0.
std::int32_t Count(SettingsContext* ctx, std::uint32_t id) {
  const std::int32_t answer = CapsAsk(ctx, id, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  return answer == -1 ? 0 : answer;
}

// The status-59 record's fields.
constexpr std::uint32_t kCapsAuthentication = 89, kCapsUserNameChars = 90, kCapsPasswordChars = 91;
constexpr std::size_t kUserNameOffset = 8, kUserNameField = 257;
constexpr std::size_t kPasswordOffset = 265, kPasswordField = 259;
constexpr std::size_t kAuthRecordBytes = 524;
constexpr std::uint32_t kSecureMode = 2;
constexpr std::int32_t kLevelEmptyPassword = 12;
constexpr int kFilterName = 1, kFilterFreeText = 2;

// An authentication text: 1 when every byte before its NUL is a single-byte
// character that the filter of kind lets through and no control byte (the
// free-text filter lets a backspace through for edit controls), and the NUL
// lies within most characters; 0 when too long or without its NUL; -1 for
// a character that is not allowed (code 11).
int AuthTextKind(const void* record, std::size_t offset, std::size_t field, int kind, std::size_t most) {
  const auto* bytes = static_cast<const std::uint8_t*>(record) + offset;
  for (std::size_t i = 0; i < field; ++i) {
    const std::uint8_t c = bytes[i];
    if (c == 0) return 1;
    if (IsDBCSLeadByte(c) || c < 0x20 || c == 0x7F || StrIsAllowedChar(c, kind) == 0) return -1;
    if (i + 1 > most) return 0;
  }
  return 0;
}

}  // namespace

std::int32_t ApiSetSettingsFile(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const auto method = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmPrnMethod));
  if (method == kMethodStoredJob || method == kMethodMerge || method == kMethodOverlay) return -1;
  const char* ansi = ApiRecordText(record, kFilePathOffset, kFilePathField);
  if (ansi == nullptr) return ApiSetRefuse(ctx, KvdlErrBadFile);
  // 259 ANSI bytes make at most 259 UTF-16 characters and the NUL.
  WCHAR path[kFilePathField] = {};
  if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, path, static_cast<int>(kFilePathField)) == 0 || !IsAbsolute(path))
    return ApiSetRefuse(ctx, KvdlErrBadFile);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ApiSetRefuse(ctx, KvdlErrBadFile);
  // Locked options must match the printer's.
  if (CtxIsAnyLockOn(ctx) != 0 && QstCheckOptionsMatch(ctx, path, CtxGetPrinterName(ctx), 0) != 1) return -1;

  if (JobSide* side = JobSideOf(ctx)) side->chaptersLoaded = 1;
  QstLoadSettings(ctx->printer, path, 0, ctx);
  if (CtxGetItemValue(ctx, item::kdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
  // The settings files carry no secret items: the passwords handed on are
  // the ones the handle held.
  ApiReadJobControl(ctx, kJcUserCode);
  for (std::uint32_t attribute : kJcAfterLoad) ApiWriteJobControl(ctx, attribute);
  if (CtxGetLastIniError(ctx) == kIniNotRead) return ApiSetRefuse(ctx, KvdlErrSettingsFile);
  SyncSaveDevmodeAreas(ctx->printer, ctx);
  return 1;
}

std::int32_t ApiSetAuthentication(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  if (Count(ctx, kCapsAuthentication) == 0) return -1;
  const std::int32_t nameChars = Count(ctx, kCapsUserNameChars);
  const std::int32_t passwordChars = Count(ctx, kCapsPasswordChars);
  if (nameChars <= 0 || passwordChars <= 0) return -1;

  const int name = AuthTextKind(record, kUserNameOffset, kUserNameField, kFilterName,
                                static_cast<std::size_t>(nameChars));
  if (name < 0) return ApiSetRefuse(ctx, KvdlErrBadCharacters);
  if (name == 0 || static_cast<const char*>(record)[kUserNameOffset] == '\0') return -1;

  // The current mode, read through the item's own get handler on this context.
  BYTE current[kAuthRecordBytes] = {};
  if (StGetAuthentication(ctx, 59, current, 1) < 0) return -1;
  const bool secure = SetRecU32(current, 4) == kSecureMode;
  const int password = AuthTextKind(record, kPasswordOffset, kPasswordField, kFilterFreeText,
                                    static_cast<std::size_t>(passwordChars));
  if (password < 0) return ApiSetRefuse(ctx, KvdlErrBadCharacters);
  if (password == 0) return -1;
  const char* secret = static_cast<const char*>(record) + kPasswordOffset;
  if (secret[0] == '\0' && secure && ApiGetCurrentLevel() >= kLevelEmptyPassword) return -1;

  ApiSetPlan plan(ctx);
  plan.PutText(item::wdmAuthenticationUserName, static_cast<const char*>(record) + kUserNameOffset);
  plan.PutText(item::wdmAuthenticationPassword, secret);
  if (plan.Commit() != 1) return -1;
  // The library seals the password; the secret item is stored nowhere else.
  ApiWriteJobControl(ctx, kJcAuthUserName);
  ApiWriteJobControl(ctx, kJcAuthPassword);
  return 1;
}
