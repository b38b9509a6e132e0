// The value-change flow of the property sheets: a control's item set, the
// model's alert for its node shown and answered, the change kept or undone,
// the node's consequences run, and the preset selection kept in step.
#include "code64/ui64/sheet/value_change.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/text/text.h"

namespace {

constexpr std::uint16_t kPresetFirstValue = 119;
constexpr std::uint16_t kPresetListId = 2001;
constexpr std::uint16_t kTypeNumericEdit = 63;
constexpr std::uint32_t kEventValueChanged = 42;
constexpr std::uint32_t kEventCommitted = 47;
constexpr std::uint32_t kChangeAllPages = 0x10000000;
constexpr std::uint32_t kSubDialogMode = 4;
// A caption string is at most 260 characters.
constexpr int kCaptionChars = 260;

// The print methods whose alerts of these texts only inform: the change
// stands whatever the answer.
struct InformingAlert {
  std::uint16_t prnMethod;
  std::uint16_t textId;
};
constexpr InformingAlert kInformingAlerts[] = {{56, 10011}, {56, 10012}, {13360, 12061}};

const AlertRow* AlertsOf(const void* node) {
  const RuleNode* rule = MdlNodeRule(static_cast<const ItemNode*>(node));
  return rule != nullptr ? reinterpret_cast<const AlertRow*>(ImgPtr(rule, offsetof(RuleNode, alerts))) : nullptr;
}

std::uint16_t RowField(const AlertRow* row, std::uint64_t offset) { return ImgRead<std::uint16_t>(row, offset); }

// The message id of the first alert holding now; while the sheet applies,
// the test runs on a copy of the item table that is put back afterwards.
std::uint16_t ActiveAlert(SettingsContext* ctx, const void* node) {
  const auto* item = static_cast<const ItemNode*>(node);
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->applyInProgress == 0) return RuleGetActiveAlert(item, ctx);
  PrsItemTableCopy* copy = PrsSnapshotItemTable(ctx);
  const std::uint16_t alert = RuleGetActiveAlert(item, ctx);
  PrsRestoreItemTable(ctx, copy);
  return alert;
}

// The selected preset as stored (0 without the item): the before and after
// of a change compare stored values, which map one to one to value ids;
// read inline, as every change reads it twice.
std::uint64_t SelectedPreset(SettingsContext* ctx, SettingsItem** item) {
  *item = CtxFindItem(ctx, item::kdmPresetNo);
  return *item != nullptr ? CtxReadItemValueInline(ctx, *item) : 0;
}

// The selection before a change, with its item: the item table's rows stay
// where they are for the change, so the row found before is read after.
struct PresetBefore {
  SettingsItem* item = nullptr;
  std::uint64_t value = 0;
};
PresetBefore PresetBeforeChange(SettingsContext* ctx) {
  PresetBefore before;
  before.value = SelectedPreset(ctx, &before.item);
  return before;
}

// The selected preset moved: the new one is applied and the page's preset
// list follows.
void FollowMovedPreset(SettingsContext* ctx, PageDescriptor* page, SettingsItem* item) {
  const std::uint64_t now = CtxReadItemValueId(ctx, item);
  const auto index = static_cast<std::uint16_t>(now - kPresetFirstValue);
  PrsApplyPresetIndex(ctx, index);
  CtxSetItemValueId(ctx, item::kdmPresetNo, static_cast<std::uint64_t>(index) + kPresetFirstValue);
  ControlEntry* list = page != nullptr ? CtxFindControlById(ctx, page, kPresetListId) : nullptr;
  if (list != nullptr) {
    if (list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, index, 0);
    DlgRefreshPage(ctx, page, 1);
  }
}

// When the selected preset moved, FollowMovedPreset; true when it moved.
// Asked after every change, where it seldom moved: the test stays inline.
inline bool PresetFollowUp(SettingsContext* ctx, PageDescriptor* page, const PresetBefore& before) {
  if (before.item == nullptr || CtxReadItemValueInline(ctx, before.item) == before.value) return false;
  FollowMovedPreset(ctx, page, before.item);
  return true;
}

bool InformsOnly(SettingsContext* ctx, const AlertRow* row) {
  const MessageRow* message = CtxFindMessage(ctx, RowField(row, offsetof(AlertRow, messageId)));
  if (message == nullptr) return false;
  const std::uint64_t method = CtxGetItemValueId(ctx, item::kdmPrnMethod);
  for (const InformingAlert& a : kInformingAlerts) {
    if (method == a.prnMethod && message->stringId == a.textId) return true;
  }
  return false;
}

// What an answered alert does to the change: kept (0) or refused (1), the
// alert's action for the answer run either way.
int SettleAlert(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const AlertRow* row, int answer,
                bool setValue, std::uint64_t old, const PresetBefore& before) {
  const auto* node = static_cast<const ItemNode*>(control->node);
  const auto reply = static_cast<std::uint16_t>(answer);
  if (InformsOnly(ctx, row)) {
    UiApplyConflictChoice(node, row, reply, ctx);
    return 0;
  }
  const std::uint16_t buttons = RowField(row, offsetof(AlertRow, buttons));
  const std::uint16_t icon = RowField(row, offsetof(AlertRow, icon));
  if ((buttons == MB_OKCANCEL && answer == IDOK) || (buttons == MB_OK && icon == MB_ICONINFORMATION)) {
    UiApplyConflictChoice(node, row, reply, ctx);
    PresetFollowUp(ctx, page, before);
    return 0;
  }
  if (setValue) UiSetControlValue(ctx, control, old);
  UiApplyConflictChoice(node, row, reply, ctx);
  UcfSendEvent(ctx, kEventValueChanged, nullptr);
  ControlEntry* reported = control;
  if (PresetFollowUp(ctx, page, before)) {
    if (ControlEntry* list = CtxFindControlById(ctx, page, kPresetListId)) reported = list;
  }
  UiRunControlHooks(ctx, page, reported, kHookChangeRefused, RowField(row, offsetof(AlertRow, messageId)), 0);
  return 1;
}

// Opens a follow-up dialog for a node, guarded until the sheet or dialog
// ends; the page refreshes when the dialog was cancelled.
void OpenFollowUp(SettingsContext* ctx, PageDescriptor* page, const void* node, std::uint16_t dialog) {
  UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr) {
    record->followUpOpen = 1;
    record->followUpNode = node;
  }
  if (DlgOpenSubDialog(ctx, kSubDialogMode, dialog, page->hwnd) == IDCANCEL) DlgRefreshPage(ctx, page, 1);
}

// The packing of message 32769's wParam.
constexpr WPARAM kPendingHasOld = WPARAM{1} << 16;
WPARAM PackPending(const ControlEntry* control, bool setValue, std::uint64_t old) {
  return static_cast<WPARAM>(control->controlId) | (setValue ? kPendingHasOld : 0) |
         (static_cast<WPARAM>(static_cast<std::uint32_t>(old)) << 32);
}

}  // namespace

int DlgOnValueChanged(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t valueId,
                      int mode) {
  if (page == nullptr || control == nullptr) return 0;
  DlgUpdateTooltip(ctx, nullptr, page->hwnd, 0, 0);
  const bool setValue = mode == 1;
  // A node without alerts has none to hold: its change stands.
  const AlertRow* alerts = control->node != nullptr ? AlertsOf(control->node) : nullptr;
  std::uint64_t old = 0;
  if (setValue) {
    // Only an alert can put the value back: a node without alerts does not
    // need the old one.
    if (alerts != nullptr) old = UiGetControlValue(ctx, control);
    UiSetControlValue(ctx, control, valueId);
  }
  if (control->node == nullptr) return 0;
  const PresetBefore before = PresetBeforeChange(ctx);
  if (alerts == nullptr || ActiveAlert(ctx, control->node) == 0) {
    DlgResolveConflict(ctx, page, control->node, control->eventCode);
    PresetFollowUp(ctx, page, before);
    return 0;
  }
  const AlertRow* row = UiFirstActiveConflict(alerts, ctx);
  if (row == nullptr) return 0;
  // A numeric edit's box waits until the edit lost the focus: the answer,
  // and with it the value to put back, travel with message 32769.
  if (control->controlType == kTypeNumericEdit) {
    PostMessageW(page->hwnd, kMsgShowAlert, PackPending(control, setValue, old), reinterpret_cast<LPARAM>(row));
    return 0;
  }
  const int answer = DlgShowAlert(ctx, row, page->hwnd);
  return SettleAlert(ctx, page, control, row, answer, setValue, old, before);
}

int DlgSetControlValue(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t valueId) {
  return DlgOnValueChanged(ctx, page, control, valueId, 1);
}

void DlgShowPendingAlert(SettingsContext* ctx, PageDescriptor* page, WPARAM wParam, LPARAM lParam) {
  const auto* row = reinterpret_cast<const AlertRow*>(lParam);
  ControlEntry* control =
      page != nullptr ? CtxFindControlById(ctx, page, static_cast<std::int16_t>(LOWORD(wParam))) : nullptr;
  if (control == nullptr || row == nullptr) return;
  const PresetBefore before = PresetBeforeChange(ctx);
  const int answer = DlgShowAlert(ctx, row, page->hwnd);
  if (control->node != nullptr) {
    SettleAlert(ctx, page, control, row, answer, (wParam & kPendingHasOld) != 0,
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(wParam) >> 32), before);
  }
  if (control->hwnd != nullptr) SetFocus(control->hwnd);
}

int DlgShowAlert(SettingsContext* ctx, const AlertRow* row, HWND window) {
  UiRecord* record = UiRecordOf(ctx);
  if (row == nullptr || record == nullptr) return 0;
  const MessageRow* message = CtxFindMessage(ctx, RowField(row, offsetof(AlertRow, messageId)));
  if (message == nullptr) return 0;
  WCHAR caption[kCaptionChars] = {};
  if (message->captionId != 0)
    ResLoadString(ctx, message->captionId, caption, kCaptionChars, 0);
  else
    plat::WCopy(caption, kCaptionChars, CtxGetPrinterName(ctx));
  record->textBuffer[0] = 0;
  ResLoadString(ctx, message->stringId, record->textBuffer, kUiTextChars, 0);
  if (window != nullptr) PostMessageW(window, WM_PAINT, 0, 0);
  const UINT style = RowField(row, offsetof(AlertRow, buttons)) | RowField(row, offsetof(AlertRow, icon));
  return MessageBoxW(window, record->textBuffer, caption, style);
}

int DlgCheckNodeConflict(SettingsContext* ctx, PageDescriptor* page, const void* node) {
  if (node == nullptr || RuleGetActiveAlert(static_cast<const ItemNode*>(node), ctx) == 0) return 0;
  const AlertRow* row = UiFirstActiveConflict(AlertsOf(node), ctx);
  if (row == nullptr) return 0;
  const int answer = DlgShowAlert(ctx, row, page != nullptr ? page->hwnd : nullptr);
  const std::uint16_t dialog =
      UiApplyConflictChoice(static_cast<const ItemNode*>(node), row, static_cast<std::uint16_t>(answer), ctx);
  if (dialog != 0 && page != nullptr) OpenFollowUp(ctx, page, node, dialog);
  return answer;
}

int DlgResolveConflict(SettingsContext* ctx, PageDescriptor* page, const void* node, std::uint16_t eventCode) {
  UiRecord* record = UiRecordOf(ctx);
  if (ctx == nullptr || node == nullptr) return 0;
  if (record != nullptr && record->followUpOpen != 0 && record->followUpNode == node) return 0;
  UcfControlCommittedEvent committed{page, node};
  UcfSendEvent(ctx, kEventCommitted, &committed);
  const std::uint16_t dialog = RuleApply(static_cast<const ItemNode*>(node), ctx);
  DlgRaiseItemEvent(ctx, eventCode);
  if (dialog == 0 || page == nullptr) return 0;
  OpenFollowUp(ctx, page, node, dialog);
  return 1;
}

void DlgRaiseItemEvent(SettingsContext* ctx, std::int32_t code) {
  if (ctx == nullptr) return;
  const auto event = static_cast<std::int16_t>(code);
  if (event == 1 || event == 3 || event == 4) {
    CtxApplyPaperChange(ctx, event);
  } else if (event == 2) {
    CtxAddChangeFlags(ctx, kChangeAllPages);
  } else if (event != 0) {
    // 0 is the event code of the controls that raise none; no module
    // answers it.
    UcfSendCommand(ctx, static_cast<std::uint16_t>(event));
  }
}

void DlgInstallItemEvents() { RuleGetSources().builtInFunc = &DlgRaiseItemEvent; }
