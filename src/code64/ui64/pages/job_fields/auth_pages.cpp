// Row 9 on the authentication pages: the advanced device page's network key
// (marked when entered, typed again at apply while the printer wants it) and
// its switches, and the login dialog's password confirmation and the login
// written to the job-control library.
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/item_reads.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_fields/job_field_kit.h"
#include "code64/ui64/pages/job_fields/job_field_pages.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "code64/ui64/sheet/button_controls.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/sheet_apply.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

constexpr std::uint16_t kPageAdvanced = 4019;
constexpr std::uint16_t kNetworkKeyEdit = 2988, kUserNameEdit = 3003, kPasswordEdit = 3006;
constexpr std::uint16_t kPageConfirmPassword = 4020, kPageConfirmKey = 4021;
constexpr std::uint16_t kTextPasswordsDiffer = 12013, kTextKeysDiffer = 12014, kTextUserNameAlert = 12015,
                        kTextPasswordAlert = 12016;

// The secrets' longest texts and a terminator: a password of 192 and a
// network key of 32 characters.
constexpr std::size_t kPasswordChars = 193, kNetworkKeyChars = 33;

// Fields of the login mask and their job-control attributes.
constexpr std::uint16_t kMaskUserName = 0x1, kMaskPassword = 0x2;
constexpr std::uint32_t kAttrUserName = 0x0800, kAttrPassword = 0x1000;
constexpr std::uint32_t kFieldUserName = 9;
constexpr std::uint32_t kCharSetUserName = 1, kCharSetPassword = 2;

bool IsSet(SettingsContext* ctx, std::uint16_t item) { return CtxGetItemValue(ctx, item) != 0; }

// ---- Page 4019 ----

// PSN_APPLY while the key was entered: the page's own alert may refuse, and
// a key the printer wants must be typed again the same. 1 when the apply is
// refused (the page's answer is in DWLP_MSGRESULT).
std::uint32_t ApplyNetworkKey(SettingsContext* ctx, PageDescriptor* page) {
  if (DlgTestPageAlert(ctx, page) == 1) {
    DlgRefuseApply(ctx, page, page->hwnd);
    return 1;
  }
  SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
  WCHAR key[kNetworkKeyChars] = {};
  JobItemText(ctx, item::wdmAuthenticationNetworkKey, key, std::size(key));
  if (!IsSet(ctx, item::kdmPrnFuncAuthenticationMode) || !IsSet(ctx, item::kdmPrnFuncAuthenticationSecureMode) ||
      key[0] == 0) {
    CtxClearChangeFlags(ctx, kChangeNetworkKey);
    return 0;
  }
  const JobConfirm confirmed = JobConfirmSecret(ctx, page, kPageConfirmKey, item::wdmChkAuthenticationNetworkKey, key);
  CtxWipeSecret(key, sizeof key);
  if (confirmed == JobConfirm::Same) {
    CtxClearChangeFlags(ctx, kChangeNetworkKey);
    return 0;
  }
  if (confirmed == JobConfirm::Differs) DlgWarn(ctx, page->hwnd, kTextKeysDiffer);
  JobSetItemText(ctx, item::wdmAuthenticationNetworkKey, u"");
  if (HWND edit = GetDlgItem(page->hwnd, kNetworkKeyEdit)) SetWindowTextW(edit, u"");
  if (UiRecordOf(ctx)->currentPage == kPageAdvanced) JobFocus(page, kNetworkKeyEdit);
  DlgRefuseApply(ctx, page, page->hwnd);
  return 1;
}

std::uint32_t AdvancedNotify(SettingsContext* ctx, PageDescriptor* page, std::int64_t lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return 0;
  DlgUpdateTooltip(ctx, nullptr, page->hwnd, 0, 0);
  if (header->code == static_cast<UINT>(PSN_RESET)) {
    CtxClearChangeFlags(ctx, kChangeNetworkKey);
    return 0;
  }
  if (header->code != static_cast<UINT>(PSN_APPLY) || (CtxGetChangeFlags(ctx) & kChangeNetworkKey) == 0) return 0;
  return ApplyNetworkKey(ctx, page);
}

// A switch whose box and item disagree (one set, the other clear) runs its
// command step; otherwise the engine's own handling goes on.
std::uint32_t AdvancedSwitch(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                             std::int64_t lParam) {
  if (control->hwnd == nullptr || !CtlCheckDisagrees(ctx, page, control)) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  return 1;
}

// ---- Page 4022 ----

// The password typed again in 4020 while the printer authenticates users.
// False when the dialog stays open: the password is then emptied and
// focused.
bool PasswordConfirmed(SettingsContext* ctx, PageDescriptor* page) {
  WCHAR password[kPasswordChars] = {};
  JobItemText(ctx, item::wdmAuthenticationPassword, password, std::size(password));
  if (!IsSet(ctx, item::kdmPrnFuncAuthenticationMode) || password[0] == 0) return true;
  const JobConfirm confirmed =
      JobConfirmSecret(ctx, page, kPageConfirmPassword, item::wdmChkAuthenticationPassword, password);
  CtxWipeSecret(password, sizeof password);
  if (confirmed == JobConfirm::Same) return true;
  if (confirmed == JobConfirm::Differs) DlgWarn(ctx, page->hwnd, kTextPasswordsDiffer);
  JobEmptyAndFocus(ctx, page, kPasswordEdit);
  return false;
}

// The login written to the job-control library: a given user name and
// password with their character sets; a missing user name is announced and
// emptied, a missing password written empty.
void WriteLogin(SettingsContext* ctx) {
  const std::uint16_t filled = UiGetAuthFieldsMask(ctx, kMaskUserName | kMaskPassword);
  JobOwnerOpenSession(ctx);
  if ((filled & kMaskUserName) != 0) {
    JobOwnerWriteAttributes(ctx, kAttrUserName);
    CtxSetAuthCharSets(ctx, kCharSetUserName);
  } else {
    JobOwnerNotify(ctx, kFieldUserName);
    UiSetControlText(ctx, kUserNameEdit, u"");
  }
  if ((filled & kMaskPassword) != 0) {
    JobOwnerWriteAttributes(ctx, kAttrPassword);
    CtxSetAuthCharSets(ctx, kCharSetPassword);
  } else {
    UiSetControlText(ctx, kPasswordEdit, u"");
    JobOwnerWriteAttributes(ctx, kAttrPassword);
  }
  JobOwnerCloseSession(ctx);
}

std::uint32_t AuthenticationOk(SettingsContext* ctx, PageDescriptor* page) {
  ControlEntry* ok = CtxFindControlById(ctx, page, IDOK);
  if (ok != nullptr && DlgOnValueChanged(ctx, page, ok, 0, 0) == 1) return 1;
  if (!PasswordConfirmed(ctx, page)) return 1;
  WriteLogin(ctx);
  return 0;
}

}  // namespace

std::uint32_t JobAdvancedPage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) return message == WM_NOTIFY ? AdvancedNotify(ctx, page, lParam) : 0;
  if (control->controlId == kNetworkKeyEdit) {
    if (message == WM_SETFOCUS) {
      CtxAddChangeFlags(ctx, kChangeNetworkKey);
      return 0;
    }
    if (!JobIsCommandOf(control, message, wParam) || (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE)) {
      return 0;
    }
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return 1;
  }
  return JobIsCommandOf(control, message, wParam) ? AdvancedSwitch(ctx, page, control, wParam, lParam) : 0;
}

std::uint32_t JobAuthenticationDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                      std::uint32_t message, std::uint64_t wParam) {
  if (control != nullptr || message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  return AuthenticationOk(ctx, page);
}

void JobAuthenticationAfterAlert(SettingsContext* ctx, PageDescriptor* page, std::uint64_t messageId) {
  const MessageRow* message = CtxFindMessage(ctx, static_cast<std::uint16_t>(messageId));
  if (message == nullptr) return;
  if (message->stringId == kTextUserNameAlert) JobFocus(page, kUserNameEdit);
  if (message->stringId == kTextPasswordAlert) JobFocus(page, kPasswordEdit);
}
