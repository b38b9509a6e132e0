// The preset maintenance dialog (1007): the list's entries moved, deleted,
// loaded from settings files and refreshed from the printer, their names and
// comments edited, and the buttons greyed by the selected entry.
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/file_dialog_path.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/preset_page.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/pages/settings_summary.h"
#include "code64/ui64/pages/user_lists.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {

enum : std::int16_t {
  kButtonDelete = 2140,
  kButtonRefresh = 2141,
  kButtonLoad = 2142,
  kButtonBack = 2143,
  kButtonNext = 2144,
  kNameEdit = 2145,
  kCommentEdit = 2146,
  kStatusPane = 2148,
  kButtonSave = 2705,
};
constexpr std::int32_t kMaxEntries = 16;
constexpr std::uint16_t kDisabledBits = 0xC, kDisabledState = 0x4;
// A page-level step's answer that the dialog should refresh: none; the
// answer of a done control step.
constexpr std::uint32_t kDone = 1;

LRESULT Selected(HWND list) { return list != nullptr ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR; }
LRESULT Listed(HWND list) { return list != nullptr ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0; }

void Select(HWND list, std::int32_t position) {
  if (list != nullptr) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// The entry's name and comment into the edits' items, cut to their sizes.
void ShowTexts(SettingsContext* ctx, HWND list, std::int32_t position) {
  WCHAR text[kPresetTextChars] = {};
  PresetReadEntryText(ctx, list, position, PresetTextKind::Name, text);
  UiSetControlText(ctx, kNameEdit, text);
  PresetReadEntryText(ctx, list, position, PresetTextKind::Comment, text);
  UiSetControlText(ctx, kCommentEdit, text);
}

// Position selected in the rebuilt list, its entry applied and announced
// on the list.
void PickPosition(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::int32_t position) {
  Select(list->hwnd, position);
  PresetPick(ctx, page, list, kItemMaintenanceEntry, position);
}

// ---- Move back, move next ----

std::uint32_t Move(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, bool back) {
  const auto e = static_cast<std::int32_t>(Selected(list->hwnd));
  const auto n = static_cast<std::int32_t>(Listed(list->hwnd));
  std::int32_t t = e;
  if (back && e > 0) t = e - 1;
  if (!back && e < n - 1) t = e + 1;
  // Entry 0 never moves and nothing moves onto it.
  if (t == e || e < 1 || t < 1) return kDone;
  PresetSwapEntries(ctx, list->hwnd, e, t);
  DlgRefreshPresetControls(ctx);
  Select(list->hwnd, t);
  CtxSetItemValueId(ctx, kItemMaintenanceEntry, kPresetFirstEntry + static_cast<std::uint64_t>(t));
  ShowTexts(ctx, list->hwnd, t);
  DlgRefreshPage(ctx, page, 0);
  return kDone;
}

// ---- Delete ----

// The entry moves to the end by swaps and the last entry is removed; its
// settings file stays on disk. Asked first through the button's alert.
std::uint32_t Delete(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, ControlEntry* button) {
  const auto s = static_cast<std::int32_t>(Selected(list->hwnd));
  if (s <= 0) return 0;
  if (DlgCheckNodeConflict(ctx, page, button->node) != IDOK) return kDone;
  const auto n = static_cast<std::int32_t>(Listed(list->hwnd));
  for (std::int32_t k = s; k + 1 < n; ++k) {
    if (PresetSwapEntries(ctx, list->hwnd, k, k + 1) == 0) return kDone;
  }
  PresetRemoveLastEntry(ctx, list->hwnd, n - 1);
  DlgRefreshPresetControls(ctx);
  const std::int32_t next = s < n - 1 ? s : n - 2;
  PickPosition(ctx, page, list, next);
  ShowTexts(ctx, list->hwnd, next);
  DlgRefreshPage(ctx, page, 1);
  return kDone;
}

// ---- Load ----

// The file's leaf without its extension.
std::u16string LeafName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'\\');
  std::u16string leaf = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = leaf.find_last_of(u'.');
  if (dot != std::u16string::npos) leaf.resize(dot);
  return leaf;
}

// One file appended as an entry under its stored name and comment (the
// leaf when it names none), applied and announced on the list.
void AddFile(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, const std::u16string& file) {
  WCHAR section[kPresetTextChars] = {};
  kvdl_text::PutText(section, kPresetTextChars, CtxGetPrinterName(ctx));
  IniSanitizeSectionName(section);
  WCHAR name[kPresetTextChars] = {}, comment[kPresetTextChars] = {};
  IniGetString(section, u"wdmPresetName", u"", name, kPresetTextChars, file.c_str());
  IniGetString(section, u"wdmPresetComment", u"", comment, kPresetTextChars, file.c_str());
  const std::u16string shown = name[0] != 0 ? std::u16string(name) : LeafName(file);
  if (PrsAppendPreset(ctx, file.c_str(), shown.c_str(), comment) == 0) return;
  const std::int32_t count = PrsGetPresetCount(ctx);
  PresetPick(ctx, page, list, kItemMaintenanceEntry, count - 1);
  DlgRefreshPresetControls(ctx);
}

// The Load button: the settings-file dialog of the button's node, then the
// chosen files appended while there is room; the files left over are
// reported once.
std::uint32_t Load(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, ControlEntry* button,
                   std::uint64_t wParam, std::int64_t lParam) {
  if (Listed(list->hwnd) >= kMaxEntries) return kDone;
  WCHAR* chosen = PageGetFilePathBuffer(ctx);
  if (chosen == nullptr) return kDone;
  chosen[0] = 0;
  CtlOnCommand(ctx, page, button, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (chosen[0] != 0) {
    const std::u16string path(kvdl_text::Bounded(chosen, kUiTextChars));
    chosen[0] = 0;
    if (PresetAddSelectedFiles(ctx, page, list, path.c_str()) > 0) DlgWarn(ctx, page->hwnd, kTextPresetListFull);
  }
  DlgRefreshPage(ctx, page, 1);
  return kDone;
}

// ---- Refresh ----

// The printer asked again: the items that describe it are kept aside to be
// written back once the dialog closed (the dialog's own undo would put them
// back), the shipped presets installed again.
void RememberDeviceItems(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || ctx->items == nullptr) return;
  PresetFreePendingDeviceItems(ctx);
  const std::int16_t rows = ctx->items->count;
  // Every row at most once, and the ending pair.
  auto* list = static_cast<PresetDeviceValue*>(MemAllocZero((static_cast<std::size_t>(rows) + 1) * sizeof(PresetDeviceValue)));
  if (list == nullptr) return;
  std::size_t n = 0;
  for (std::int16_t i = 0; i < rows; ++i) {
    const SettingsItem* item = &ctx->items->rows[i];
    if (QstIsPrinterHeldItem(ctx, item) == 0) continue;
    const auto valueId = static_cast<std::uint32_t>(CtxReadItemValueId(ctx, item));
    if (i == 0 && valueId == 0) continue;  // would read as the ending pair
    list[n++] = PresetDeviceValue{static_cast<std::uint32_t>(i), valueId};
  }
  record->presetDeviceValues = list;
}

std::uint32_t Refresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list) {
  BidiQueryDeviceInto(ctx, nullptr);
  DlgUpdateTooltip(ctx, nullptr, page->hwnd, 0, 0);
  RememberDeviceItems(ctx);
  QstInstallShippedPresets(ctx, 1);
  std::int32_t i = PresetPostDuplicate(ctx, page->hwnd, -1);
  if (i < 0) i = 0;
  DlgRefreshPresetControls(ctx);
  Select(list->hwnd, i);
  if (page->hwnd != nullptr) {
    HWND name = GetDlgItem(page->hwnd, kNameEdit);
    SetFocus(name);
    SendMessageW(name, EM_SETSEL, 0, -1);
  }
  PresetPick(ctx, page, list, kItemMaintenanceEntry, i);
  DlgRefreshPage(ctx, page, 1);
  return kDone;
}

// ---- Name and comment ----

// A changed text of a user entry is stored: the whole preset when its file
// may be written, else only the name and comment.
std::uint32_t EditText(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, ControlEntry* edit,
                       std::uint64_t wParam, std::int64_t lParam) {
  const WORD code = HIWORD(wParam);
  if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
  CtlOnCommand(ctx, page, edit, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (code == EN_CHANGE) return kDone;
  const auto s = static_cast<std::int32_t>(Selected(list->hwnd));
  if (s <= 0 || PresetRefuseEmptyName(ctx, page, list, s) != 0) return kDone;
  const std::int32_t index = PresetEntryOfListPosition(list->hwnd, s);
  if (index <= 0) return kDone;
  if (PresetIsEntryWritable(ctx, index) != 0) {
    PresetSaveEntry(ctx, index);
  } else {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, index, 0);
    PresetWriteEntryTexts(ctx, key);
  }
  return kDone;
}

// Message 32772: a name is given twice; that entry is shown and its name
// edit focused.
std::uint32_t ShowDuplicate(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::uint64_t wParam) {
  const auto position = static_cast<std::int32_t>(wParam);
  if (position < 0 || position >= kMaxEntries) return 0;
  DlgWarn(ctx, page->hwnd, kTextPresetNameTwice);
  if (page->hwnd != nullptr) SetFocus(GetDlgItem(page->hwnd, kNameEdit));
  PickPosition(ctx, page, list, position);
  DlgRefreshPage(ctx, page, 1);
  return kDone;
}

bool IsMaintenanceButton(std::int16_t id) {
  return id == kButtonBack || id == kButtonNext || id == kButtonDelete || id == kButtonLoad || id == kButtonSave;
}

}  // namespace

int PresetRefuseEmptyName(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::int32_t position) {
  WCHAR name[kPresetTextChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), name, kPresetTextChars);
  if (name[0] != 0) return 0;
  DlgWarn(ctx, page->hwnd, kTextPresetNameMissing);
  if (page->hwnd != nullptr) SetFocus(GetDlgItem(page->hwnd, kNameEdit));
  Select(list->hwnd, position);
  return 1;
}

int PresetAddSelectedFiles(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, const WCHAR* path) {
  if (ctx == nullptr || list == nullptr || path == nullptr || path[0] == 0) return 0;
  std::vector<std::u16string> files;
  const std::u16string text(kvdl_text::Bounded(path, kUiTextChars));
  if (DlgFileExists(text.c_str()) != 0) {
    files.push_back(text);
  } else {
    // A folder, then the chosen names: the old-style dialog gives short
    // names, which hold no blank.
    std::size_t at = text.find(u' ');
    std::u16string folder = text.substr(0, at);
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    while (at != std::u16string::npos) {
      const std::size_t begin = at + 1;
      at = text.find(u' ', begin);
      const std::u16string leaf = text.substr(begin, at == std::u16string::npos ? std::u16string::npos : at - begin);
      if (!leaf.empty()) files.push_back(folder + leaf);
    }
  }
  int left = 0;
  for (const std::u16string& file : files) {
    if (PrsGetPresetCount(ctx) >= kMaxEntries) {
      ++left;
      continue;
    }
    AddFile(ctx, page, list, file);
  }
  return left;
}

std::uint32_t PresetMaintenanceHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                    std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  ControlEntry* list = PresetControlOf(ctx, page, kMaintenanceList);
  if (control == nullptr) {
    if (message == kHookInitControl) PresetFreePendingDeviceItems(ctx);
    if (message == kPresetDuplicateMessage && list != nullptr) return ShowDuplicate(ctx, page, list, wParam);
    return 0;
  }
  if (list == nullptr || control == list) return 0;
  const std::int16_t id = control->controlId;
  if (id == kStatusPane) {
    // The pane lists the settings of the selected entry; its control type
    // still runs.
    if (message == kHookRefreshControl) BuildSettingsSummary(ctx, page, control);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != static_cast<WORD>(id)) return 0;
  switch (id) {
    case kButtonBack: return Move(ctx, page, list, true);
    case kButtonNext: return Move(ctx, page, list, false);
    case kButtonDelete: return Delete(ctx, page, list, control);
    case kButtonLoad: return Load(ctx, page, list, control, wParam, lParam);
    case kButtonRefresh: return Refresh(ctx, page, list);
    case kNameEdit:
    case kCommentEdit: return EditText(ctx, page, list, control, wParam, lParam);
    default: return 0;
  }
}

std::uint32_t PresetStateHook(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  if (code != UcfEvControlLock || payload == nullptr) return 0;
  auto* query = static_cast<UcfControlStateQuery*>(payload);
  ControlEntry* control = query->control;
  if (control == nullptr || query->page == nullptr || query->page->pageId != kPresetMaintenancePageId ||
      !IsMaintenanceButton(control->controlId)) {
    return 0;
  }
  ControlEntry* list = PresetControlOf(ctx, query->page, kMaintenanceList);
  if (list == nullptr || list->item == nullptr) return 0;
  // The stored entry index, negative when none is selected.
  const auto e = static_cast<std::int64_t>(static_cast<std::int32_t>(UiReadItemValue(ctx, list->item)));
  const std::int64_t count = PrsGetPresetCount(ctx);
  bool enabled = false;
  switch (control->controlId) {
    case kButtonBack: enabled = e > 1 && e < count; break;
    case kButtonNext: enabled = e > 0 && e < count - 1; break;
    case kButtonDelete: enabled = e > 0 && e < count; break;
    case kButtonLoad: enabled = Listed(list->hwnd) <= kMaxEntries - 1; break;
    default: enabled = e >= 0; break;
  }
  control->state = static_cast<std::uint16_t>((control->state & ~kDisabledBits) | (enabled ? 0 : kDisabledState));
  query->handled = 1;
  return 1;
}

int PresetApplyPendingDeviceItems(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->presetDeviceValues == nullptr) return 0;
  const std::int16_t rows = ctx->items != nullptr ? ctx->items->count : 0;
  for (const PresetDeviceValue* p = record->presetDeviceValues; p->itemIndex != 0 || p->valueId != 0; ++p) {
    // An index the table does not hold is passed over.
    if (p->itemIndex >= static_cast<std::uint32_t>(rows)) continue;
    CtxWriteItemValueId(ctx, &ctx->items->rows[p->itemIndex], p->valueId);
  }
  PresetFreePendingDeviceItems(ctx);
  DlgRefreshTrayControls(ctx);
  DlgRefreshOutputControls(ctx);
  DlgRefreshPaperControls(ctx);
  return 1;
}

void PresetFreePendingDeviceItems(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  MemFree(record->presetDeviceValues);
  record->presetDeviceValues = nullptr;
}
