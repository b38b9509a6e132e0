// The user code, user id, owner name and authentication keys of a printer's
// section of the batch-install file.
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/install_defaults.h"
#include "code64/ui64/entry/install_files.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "platform/win32.h"

namespace {

// The attribute bits of the owner fields.
constexpr std::uint32_t kAttrOwnerName = 0x0002;
constexpr std::uint32_t kAttrUserID = 0x0008;

// Each read holds one character more than the longest valid value, so that
// a longer value is seen as too long rather than cut to a valid one.
constexpr DWORD kUserCodeRead = 10;  // 8
constexpr DWORD kUserIDRead = 10;    // 8
constexpr DWORD kOwnerRead = 18;     // 16
constexpr DWORD kNetworkKeyRead = 34;  // 32
constexpr DWORD kUserNameRead = 130;   // 128
constexpr DWORD kModeRead = 3;         // "0" or "1"

// The default comes back when the key is missing, so a caller that passes "*" can tell a missing
// key from an empty one. The buffer is cut to the returned length; with kUserCodeRead, a
// nine-digit code arrives with size 9 and fails the limit of 8.
std::u16string Read(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* def, DWORD chars) {
  std::u16string buf(chars, u'\0');
  DWORD n = IniGetString(section, key, def, buf.data(), chars, file);
  buf.resize(n);
  return buf;
}

// A null value removes the key itself, where an empty string would leave it in the section with no
// value.
void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  IniWriteKeepTime(section, key, nullptr, file);
}

// Empty text is not a number here, so callers that accept an empty value must test for it
// separately.
bool AllDigits(std::u16string_view s) {
  if (s.empty()) return false;
  for (WCHAR c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool LettersAndDigits(std::u16string_view s, std::size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (WCHAR c : s)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  return true;
}

// The owner name reaches the job header's PJL lines: no control character
// and no double quote, and at most 16 bytes in the ANSI code page.
bool IsValidOwner(const std::u16string& s) {
  if (s.empty()) return false;
  for (WCHAR c : s)
    if (c < 0x20 || c == 0x7F || c == u'"') return false;
  // With no output buffer the call only measures. The limit counts bytes, not characters: nine
  // characters of two bytes each make 18 and are refused. A failed conversion gives 0 and is
  // refused too.
  int bytes = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  return bytes > 0 && bytes <= 16;
}

void SetText(SettingsContext* ctx, std::uint16_t id, const std::u16string& text) {
  CtxSetItemText(ctx, CtxFindItem(ctx, id), text.c_str());
}

// "", "0" or "1": the value id (0 or 1); anything else -1.
int ModeValue(const std::u16string& s) {
  if (s.empty() || s == u"0") return 0;
  if (s == u"1") return 1;
  return -1;
}

// An item without a stored key is written under its name, as the
// job-owner items are.
void WriteItemData(SettingsContext* ctx, std::uint16_t id) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return;
  const WCHAR* key = item->iniKey;
  // The name stands in as the key only for the write below.
  if (key == nullptr) item->iniKey = CtxGetItemName(ctx, id);
  SyncWritePrinterItem(ctx->printer, ctx, item);
  // Puts the item's own key back, null included, so the borrowed name does not stay in the
  // context.
  item->iniKey = key;
}

}  // namespace

// The return value is 1 on every path; only *changed tells whether the section held a code. It is
// also 1 for a code that is refused, since the print log is still switched off and the key
// removed.
int InstApplyBatchUserCode(const WCHAR* file, const WCHAR* section, int* changed, SettingsContext* ctx) {
  int dummy = 0;
  if (changed == nullptr) changed = &dummy;
  *changed = 0;
  UiRecord* rec = UiRecordOf(ctx);
  if (file == nullptr || section == nullptr || rec == nullptr) return 1;
  const std::u16string code = Read(file, section, u"SetUserCode", u"*", kUserCodeRead);
  // Cleared before the test for a missing key, so the record keeps no flag from an earlier run.
  rec->batchCodeFlag = 0;
  if (code == u"*") return 1;
  *changed = 1;
  if (code.empty() || (AllDigits(code) && code.size() <= 8)) {
    if (code.empty()) {
      InstWriteUserCodeIni(ctx->printer, 2, ctx);
      CtxSetUserCodeFIX(ctx, 0);
    }
    // An empty code is a valid request to turn the code off: it stores 0 here and empties both
    // text items below.
    CtxSetItemValue(ctx, item::kdmLogCodeUse, code.empty() ? 0 : 1);
    SetText(ctx, item::kdmLogCode, code);
    SetText(ctx, item::kdmUserCode, code);
    // The items must be set before this, as the two job-owner calls get only the context and a
    // mask, not the text.
    JobOwnerWriteAttributes(ctx, kJobOwnerMaskUserCode);
    JobOwnerSaveItems(ctx, kJobOwnerMaskUserCode);
    WriteItemData(ctx, item::kdmLogCodeUse);
    WriteItemData(ctx, item::kdmLogCode);
    rec->batchCodeFlag = 1;
  }
  // Tested again because an empty code was accepted above but is not all digits: "1234" turns the
  // log on, while "", "12a4" and nine digits turn it off.
  if (AllDigits(code) && code.size() <= 8)
    CtxSetPrintLogOn(ctx);
  else
    CtxSetPrintLogOff(ctx);
  // Removed for refused codes too, so the next run finds no code and reports no change.
  DeleteKey(file, section, u"SetUserCode");
  return 1;
}

// Applies the keys from strongest to weakest: network key, secure mode, user name, plain mode.
// Each accepted step deletes the mode keys it overrules, so the later reads find them missing. The
// result is 1 when a value was given, even if it was refused.
int InstApplyBatchOwnerKeys(const WCHAR* file, const WCHAR* section, SettingsContext* ctx) {
  UiRecord* rec = UiRecordOf(ctx);
  if (file == nullptr || section == nullptr || rec == nullptr) return 0;
  rec->batchAuthKeys = 0;
  // A reference, so each bit set below lands in the record at once.
  BYTE& bits = rec->batchAuthKeys;
  // Collects the masks of the text items that were set. The mode items have no mask here, so
  // modeSet tracks them separately.
  std::uint32_t attributes = 0;
  bool given = false, modeSet = false;

  // User id and owner name.
  const std::u16string userId = Read(file, section, u"SetUserID", u"", kUserIDRead);
  // The default is empty here, so a missing and an empty user id look the same and neither clears
  // the stored one. A refused id leaves the item alone, but its key is still deleted.
  if (!userId.empty()) {
    given = true;
    if (LettersAndDigits(userId, 8)) {
      SetText(ctx, item::kdmUserID, userId);
      attributes |= kAttrUserID;
    }
    DeleteKey(file, section, u"SetUserID");
  }
  const std::u16string owner = Read(file, section, u"SetOwnerID", u"", kOwnerRead);
  if (!owner.empty()) {
    given = true;
    if (IsValidOwner(owner)) {
      SetText(ctx, item::kdmOwnerName, owner);
      attributes |= kAttrOwnerName;
    }
    DeleteKey(file, section, u"SetOwnerID");
  }

  // The network key: any given value turns both modes on.
  std::u16string key = Read(file, section, u"SetAuthenticationNetworkKey", u"*", kNetworkKeyRead);
  if (key != u"*") {
    given = true;
    if (key.empty()) {
      SetText(ctx, item::wdmAuthenticationNetworkKey, u"");
      bits |= kBatchAuthMode | kBatchAuthSecureMode | kBatchAuthKeySet | kBatchAuthKeyCleared;
      attributes |= kJobOwnerMaskAuthNetworkKey;
    } else if (LettersAndDigits(key, 32)) {
      SetText(ctx, item::wdmAuthenticationNetworkKey, key);
      bits |= kBatchAuthMode | kBatchAuthSecureMode | kBatchAuthKeySet;
      attributes |= kJobOwnerMaskAuthNetworkKey;
    } else {
      // A refused key still turns both modes on, but sets neither kBatchAuthKeySet nor an
      // attribute, so the stored network key stays as it was.
      bits |= kBatchAuthMode | kBatchAuthSecureMode;
    }
    CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationSecureMode, 1);
    CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode, 1);
    modeSet = true;
    // Both mode keys go before they are read below. A section with a network key and
    // SetAuthenticationMode=0 therefore ends with the mode at 1.
    DeleteKey(file, section, u"SetAuthenticationSecureMode");
    DeleteKey(file, section, u"SetAuthenticationMode");
    // The secret leaves no trace in the file.
    IniWriteKeepTime(section, u"SetAuthenticationNetworkKey", u" ", file);
    DeleteKey(file, section, u"SetAuthenticationNetworkKey");
    key.assign(key.size(), u'\0');
  }

  const std::u16string secure = Read(file, section, u"SetAuthenticationSecureMode", u"*", kModeRead);
  if (secure != u"*") {
    given = true;
    const int value = ModeValue(secure);
    if (value >= 0) {
      // The value decides only the secure mode; the authentication mode goes to 1 even for "0" or
      // an empty value. A refused value such as "2" changes neither and leaves
      // SetAuthenticationMode to be read below.
      CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationSecureMode, static_cast<std::uint64_t>(value));
      CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode, 1);
      bits |= kBatchAuthMode | kBatchAuthSecureMode;
      modeSet = true;
      DeleteKey(file, section, u"SetAuthenticationMode");
    }
    DeleteKey(file, section, u"SetAuthenticationSecureMode");
  }

  const std::u16string user = Read(file, section, u"SetAuthenticationUserName", u"*", kUserNameRead);
  if (user != u"*") {
    given = true;
    // An empty name is accepted and clears the stored one; the extra bit set below makes the
    // provider step treat it separately.
    if (user.empty() || LettersAndDigits(user, 128)) {
      SetText(ctx, item::wdmAuthenticationUserName, user);
      bits |= kBatchAuthMode | kBatchAuthUserSet | (user.empty() ? kBatchAuthUserCleared : 0);
      attributes |= kJobOwnerMaskAuthUserName;
      CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode, 1);
      modeSet = true;
      DeleteKey(file, section, u"SetAuthenticationMode");
    }
    DeleteKey(file, section, u"SetAuthenticationUserName");
  }

  // Still present only when no network key was given and neither a secure mode nor a user name was
  // accepted. An empty value counts as "0" and turns the mode off.
  const std::u16string mode = Read(file, section, u"SetAuthenticationMode", u"*", kModeRead);
  if (mode != u"*") {
    given = true;
    const int value = ModeValue(mode);
    if (value >= 0) {
      CtxSetItemValueId(ctx, item::kdmPrnFuncAuthenticationMode, static_cast<std::uint64_t>(value));
      bits |= kBatchAuthMode;
      modeSet = true;
    }
    DeleteKey(file, section, u"SetAuthenticationMode");
  }

  if (attributes != 0) {
    // Cleared fields reach the provider at once; the rest together, and
    // every changed item goes to printer data.
    std::uint32_t rest = attributes;
    // The mask is taken out of rest so the key is not written twice. With a cleared key and a new
    // user id, the key goes first and rest keeps only 0x0008.
    if (bits & kBatchAuthKeyCleared) {
      JobOwnerWriteAttributes(ctx, kJobOwnerMaskAuthNetworkKey);
      rest &= ~kJobOwnerMaskAuthNetworkKey;
    }
    if (bits & kBatchAuthUserCleared) {
      JobOwnerNotify(ctx, 9);
      rest &= ~kJobOwnerMaskAuthUserName;
    }
    JobOwnerWriteAttributes(ctx, rest);
    // Takes the full mask, not rest, because the cleared items must be saved as well.
    JobOwnerSaveItems(ctx, attributes);
  }
  // Refused values alone do not mark the section, although the function still returns 1 for them.
  if (attributes != 0 || modeSet) {
    EnvClearReadOnly(file);
    IniWriteKeepTime(section, u"DrvInstSet", u"1", file);
  }
  return given ? 1 : 0;
}
