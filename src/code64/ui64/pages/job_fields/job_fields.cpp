// Row 9's command handler and UI hook: the job fields' input filters, the
// main pages' controls that refresh what they touch, the print-post tray
// edits, and the print type dialog's checks at OK.
#include "code64/ui64/pages/job_fields/job_fields.h"

#include <iterator>
#include <string_view>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_fields/input_filters.h"
#include "code64/ui64/pages/job_fields/job_field_kit.h"
#include "code64/ui64/pages/job_fields/job_field_pages.h"
#include "code64/ui64/pages/job_fields/merge_file.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/device_query_flags.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {

// Commands of the row.
constexpr std::uint16_t kCmdDeviceQuery = 250;
constexpr std::uint16_t kCmdShowConflict = 324;
constexpr std::uint32_t kAttrUserCode = 0x0001;

// Pages and their controls.
constexpr std::uint16_t kPagePreset = 1001, kPageBasic = 1002, kPageFinish = 1004, kPagePrintPost = 1015,
                        kPagePrintType = 1019, kPageConfirm = 4005;
constexpr std::uint16_t kPageDeviceOptions = 1010, kPageAdvanced = 4019, kPageAuthentication = 4022,
                        kPageHiddenFunctions = 1065, kPageDiskLimit = 4029, kPageUserCodeInput = 1027,
                        kPageVersion = 1025, kPageVersion2 = 4027;
constexpr std::uint16_t kMainPageCombos[] = {2007, 2017, 2023, 2053, 2070};
constexpr std::uint16_t kFinishDefault = 2107, kStapleType = 2100, kPunchType = 2102;
constexpr std::uint16_t kTrayNameFirst = 2193, kTrayNameLast = 2209;
constexpr std::uint16_t kUserIdEdit = 2241, kMergeNameEdit = 2243;
// The re-typed password of dialog 4005 (its edit 2527).
constexpr std::uint16_t kPasswordEdits[] = {2245, 2533, 3060, 3108};
// Build features: 0 the authentication pages, 2 the finishing page's
// Default button.
constexpr int kFeatureAuthentication = 0, kFeatureFinishDefault = 2;
constexpr std::uint16_t kAuthPageFirst = 4019, kAuthPageLast = 4022;

// Items.

// Print types (stored values of kdmPrnMethod) and the name edits each asks for.
struct PrintTypeNames {
  std::uint64_t printType;
  std::uint16_t edits[2];
};
constexpr PrintTypeNames kNameEdits[] = {
    {3, {2423, 2532}}, {5, {2243, 0}}, {8, {3058, 0}}, {9, {3059, 0}}, {10, {3107, 0}},
};
constexpr std::uint64_t kTypeMerge = 5;

// The user-ID alerts: after one of them the user ID is what to fix.
constexpr std::uint16_t kUserIdAlertTexts[] = {10003, 10004, 12025, 12026, 12031};
constexpr std::uint16_t kTextPasswordsDiffer = 10034;

// A job password is at most 8 characters.
constexpr std::size_t kPasswordChars = 9;
// A merge-file name is at most 64 characters; one more shows an overlong one.
constexpr std::size_t kNameChars = 66;

constexpr std::uint32_t kDisabledBits = 0xC;
constexpr std::uint64_t kChangedMark = 0x3;

template <std::size_t N>
bool Holds(const std::uint16_t (&ids)[N], std::uint16_t id) {
  for (const std::uint16_t v : ids) {
    if (v == id) return true;
  }
  return false;
}

std::uint64_t PrintType(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmPrnMethod); }

bool TextIsEmpty(SettingsContext* ctx, std::uint16_t id) {
  WCHAR first[2] = {};
  return UiGetControlText(ctx, static_cast<std::int16_t>(id), first, std::size(first)) == nullptr || first[0] == 0;
}

// ---- Pages 1001, 1002, 1004, 1015 ----

// A selection change of a paper, tray, print-size or scale combo marks the
// sheet and refreshes the whole page.
std::uint32_t MainPageCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                            std::int64_t lParam) {
  if (!Holds(kMainPageCombos, control->controlId) || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (page->hwnd != nullptr) {
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
  DlgRefreshPage(ctx, page, 1);
  return 1;
}

// The finishing page's Default button: while the default lock is on, the
// staple and punch types follow their rules again where the finisher offers
// them.
std::uint32_t FinishDefault(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                            std::int64_t lParam) {
  if (control->controlId != kFinishDefault || EnvIsFeatureOn(ctx, kFeatureFinishDefault) == 0) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (CtxIsDefaultLocked(ctx) != 0) {
    const struct {
      std::uint16_t available, control;
    } rules[] = {{item::kdmFuncSelectStaple, kStapleType}, {item::kdmFuncSelectPunch, kPunchType}};
    for (const auto& r : rules) {
      if (CtxGetItemValue(ctx, r.available) == 0) continue;
      const ControlEntry* type = CtxFindControlById(ctx, page, static_cast<std::int16_t>(r.control));
      if (type != nullptr && type->node != nullptr) RuleApply(static_cast<const ItemNode*>(type->node), ctx);
    }
  }
  return 1;
}

bool IsTrayNameEdit(const ControlEntry* control) {
  const std::uint16_t id = control->controlId;
  return id >= kTrayNameFirst && id <= kTrayNameLast && (id - kTrayNameFirst) % 2 == 0;
}

// The print-post tray names: the tray whose name has the focus is kept in
// an item the page's rules read; a typed name refreshes the output controls.
std::uint32_t PrintPostTray(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                            std::uint64_t wParam, std::int64_t lParam) {
  if (!IsTrayNameEdit(control)) return 0;
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    const std::uint64_t tray = message == WM_SETFOCUS ? (control->controlId - kTrayNameFirst) / 2 + 1 : 0;
    CtxSetItemValueId(ctx, item::wdmPrintPostTrayNo, tray);
    DlgRefreshPage(ctx, page, 0);
    return 0;
  }
  if (!JobIsCommandOf(control, message, wParam) || HIWORD(wParam) != EN_CHANGE) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  DlgRefreshOutputControls(ctx);
  return 1;
}

// ---- Page 1019, the print type dialog ----

// The password typed again in dialog 4005 must equal the print type's
// password. False when the dialog stays open: the confirmation was
// cancelled or differed, and the password is emptied and focused. The
// confirmation copy never outlives the comparison.
bool PasswordConfirmed(SettingsContext* ctx, PageDescriptor* page) {
  const std::uint16_t passwordId = JobPasswordControl(PrintType(ctx));
  WCHAR password[kPasswordChars] = {};
  if (UiGetControlText(ctx, static_cast<std::int16_t>(passwordId), password, kPasswordChars) == nullptr ||
      password[0] == 0) {
    return true;
  }
  const JobConfirm confirmed = JobConfirmSecret(ctx, page, kPageConfirm, item::wdmChkAuthenticationPassword, password);
  CtxWipeSecret(password, sizeof password);
  if (confirmed == JobConfirm::Same) return true;
  if (confirmed == JobConfirm::Differs) DlgWarn(ctx, page->hwnd, kTextPasswordsDiffer);
  JobEmptyAndFocus(ctx, page, passwordId);
  return false;
}

// OK of the print type dialog; 1 keeps the dialog open.
std::uint32_t PrintTypeOk(SettingsContext* ctx, PageDescriptor* page) {
  if ((CtxGetChangeFlags(ctx) & kChangeJobPassword) != 0) {
    ControlEntry* ok = CtxFindControlById(ctx, page, IDOK);
    if (ok != nullptr && DlgOnValueChanged(ctx, page, ok, 0, 0) == 1) return 1;
    if (!PasswordConfirmed(ctx, page)) return 1;
    CtxClearChangeFlags(ctx, kChangeJobPassword);
  }
  const std::uint64_t type = PrintType(ctx);
  if (type == kTypeMerge) {
    WCHAR name[kNameChars] = {};
    UiGetControlText(ctx, kMergeNameEdit, name, kNameChars);
    if (const std::uint16_t error = JobMergeCheckName(ctx, name); error != 0) {
      DlgMessageBox(ctx, page->hwnd, error, MB_ICONWARNING, MB_OK);
      JobFocus(page, kMergeNameEdit);
      return 1;
    }
  }
  for (const PrintTypeNames& row : kNameEdits) {
    if (row.printType != type) continue;
    for (const std::uint16_t id : row.edits) {
      if (id != 0 && !TextIsEmpty(ctx, id)) {
        CtxSetItemToAnsiCharSet(ctx, item::kdmCharSet);
        break;
      }
    }
  }
  return 0;
}

// After an alert refused a change: a user-ID alert sends the user to the
// user ID, any other empties the print type's password.
void FocusAfterAlert(SettingsContext* ctx, PageDescriptor* page, std::uint64_t messageId) {
  const MessageRow* message = CtxFindMessage(ctx, static_cast<std::uint16_t>(messageId));
  if (message != nullptr && Holds(kUserIdAlertTexts, message->stringId)) {
    JobFocus(page, kUserIdEdit);
    return;
  }
  JobEmptyAndFocus(ctx, page, JobPasswordControl(PrintType(ctx)));
}

std::uint32_t PrintTypePage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                            std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) {
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDOK) return PrintTypeOk(ctx, page);
    if (LOWORD(wParam) == IDCANCEL) CtxClearChangeFlags(ctx, kChangeJobPassword);
    return 0;
  }
  if (!JobIsCommandOf(control, message, wParam) || !Holds(kPasswordEdits, control->controlId)) return 0;
  if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (control->item != nullptr && (control->item->flags & kChangedMark) != 0 && (control->state & kDisabledBits) == 0) {
    CtxAddChangeFlags(ctx, kChangeJobPassword);
  }
  return 1;
}

// The authentication pages are built in.
bool AuthenticationOn(SettingsContext* ctx) { return EnvIsFeatureOn(ctx, kFeatureAuthentication) != 0; }

// A typed character or paste the page's filter table refuses; the
// authentication pages only with their build feature.
bool InputRefused(SettingsContext* ctx, const PageDescriptor* page, const ControlEntry* control,
                  std::uint32_t message, std::uint64_t wParam) {
  const InputFilterRow* row = JobFindInputFilter(page->pageId, control->controlId, message);
  if (row == nullptr) return false;
  if (page->pageId >= kAuthPageFirst && page->pageId <= kAuthPageLast && !AuthenticationOn(ctx)) return false;
  return JobInputRefused(*row, static_cast<WCHAR>(wParam));
}

}  // namespace

void JobQueryDevice(SettingsContext* ctx, HWND window) {
  UiQueryDevice(ctx, window);
  JcReadAttributesIfEnabled(ctx, kAttrUserCode);
}

std::uint16_t JobPasswordControl(std::uint64_t printType) {
  switch (printType) {
    case 1:
      return 2245;
    case 3:
      return 2533;
    case 9:
      return 3060;
    default:
      return 3108;
  }
}

std::uint32_t JobFieldCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  if (ctx == nullptr) return 0;
  switch (code) {
    case kCmdDeviceQuery: {
      UiRecord* record = UiRecordOf(ctx);
      PageDescriptor* page =
          record != nullptr ? CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)) : nullptr;
      JobQueryDevice(ctx, page != nullptr ? page->hwnd : nullptr);
      return 1;
    }
    case kCmdShowConflict: {
      UiRecord* record = UiRecordOf(ctx);
      PageDescriptor* page =
          record != nullptr ? CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)) : nullptr;
      const ControlEntry* control =
          page != nullptr ? CtxFindControlById(ctx, page, static_cast<std::int16_t>(record->lastCommandId)) : nullptr;
      if (control != nullptr && control->node != nullptr) DlgCheckNodeConflict(ctx, page, control->node);
      return 1;
    }
    case UcfCmdCopySeparationCycle:
      return UcfJobOnCommand(ctx, code, buffer);
    default:
      return 0;
  }
}

std::uint32_t JobFieldControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (message == kHookChangeRefused) {
    if (ctx != nullptr && page != nullptr && page->pageId == kPagePrintType) FocusAfterAlert(ctx, page, wParam);
    if (ctx != nullptr && page != nullptr && page->pageId == kPageAuthentication && AuthenticationOn(ctx)) {
      JobAuthenticationAfterAlert(ctx, page, wParam);
    }
    return 1;
  }
  if (ctx == nullptr || page == nullptr) return 0;
  if (control != nullptr && (message == WM_CHAR || message == WM_PASTE)) {
    return InputRefused(ctx, page, control, message, wParam) ? 1 : 0;
  }
  switch (page->pageId) {
    case kPagePreset:
    case kPageBasic:
      return JobIsCommandOf(control, message, wParam) ? MainPageCombo(ctx, page, control, wParam, lParam) : 0;
    case kPageFinish:
      return JobIsCommandOf(control, message, wParam) ? FinishDefault(ctx, page, control, wParam, lParam) : 0;
    case kPagePrintPost:
      return control != nullptr ? PrintPostTray(ctx, page, control, message, wParam, lParam) : 0;
    case kPagePrintType:
      return PrintTypePage(ctx, page, control, message, wParam, lParam);
    case kPageDeviceOptions:
      return JobDeviceOptionsPage(ctx, page, control, message, wParam, lParam);
    case kPageAdvanced:
      return AuthenticationOn(ctx) ? JobAdvancedPage(ctx, page, control, message, wParam, lParam) : 0;
    case kPageAuthentication:
      return AuthenticationOn(ctx) ? JobAuthenticationDialog(ctx, page, control, message, wParam) : 0;
    case kPageHiddenFunctions:
      return JobHiddenFunctionsDialog(ctx, page, control, message, wParam);
    case kPageDiskLimit:
      return JobDiskLimitDialog(ctx, page, control, message, wParam);
    case kPageUserCodeInput:
      return JobUserCodeInputDialog(ctx, page, control, message, wParam);
    case kPageVersion:
    case kPageVersion2:
      return JobVersionDialog(ctx, page, control, message, wParam);
    default:
      return 0;
  }
}
