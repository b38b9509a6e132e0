// The preset commands of a sheet page and the page's own alert test.
#include "code64/ui64/sheet/preset_command.h"

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/user_lists.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/ui/cursors.h"

namespace {

constexpr std::uint32_t kChangePresetCommand = 0x10000000;
constexpr std::uint64_t kPresetNone = 118;         // value id of "no preset"
constexpr std::uint64_t kPresetFirstValue = 119;   // value id of entry 0
constexpr std::int32_t kPresetSlots = 16;
constexpr std::int16_t kPresetNameEdit = 2145;
constexpr std::uint16_t kPageSavePreset = 1032;
constexpr std::uint32_t kSubDialogModal = 4;

// The page's model node: its symbol's node, else that of the item its
// symbol row names; null for symbol 0.
const void* PageNode(SettingsContext* ctx, const PageDescriptor* page) {
  if (page->symbol == 0) return nullptr;
  if (const ItemNode* node = MdlFindNodeBySymbol(page->symbol, ctx)) return node;
  const SymbolRow* row = CtxFindSymbol(page->symbol);
  return row != nullptr && row->itemId != 0 ? CtxGetItemNode(ctx, row->itemId) : nullptr;
}

std::int32_t SelectedPreset(SettingsContext* ctx) {
  return static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmPresetNo)) -
         static_cast<std::int32_t>(kPresetFirstValue);
}

void SelectPreset(SettingsContext* ctx, std::int32_t index) {
  CtxSetItemValueId(ctx, item::kdmPresetNo, static_cast<std::uint64_t>(index) + kPresetFirstValue);
}

// The update's name checks: a name is needed, the built-in and read-only
// entries cannot be written, and another entry's name is taken over only
// when the user agrees (that entry then becomes the selected one).
bool UpdateNameAccepted(SettingsContext* ctx, HWND hwnd) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return false;
  WCHAR* name = record->textBuffer;
  name[0] = 0;
  if (UiGetControlText(ctx, kPresetNameEdit, name, kUiTextChars) == nullptr || name[0] == 0) {
    DlgWarn(ctx, hwnd, kTextPresetNameMissing);
    return false;
  }
  const std::int32_t selected = SelectedPreset(ctx);
  const std::int32_t found = PresetFindByName(ctx, name, selected);
  if (found < 0) return true;
  if (found == 0 || PresetIsEntryWritable(ctx, found) == 0) {
    DlgWarn(ctx, hwnd, kTextPresetNameRefused);
    return false;
  }
  if (found != selected) {
    if (DlgWarnBox(ctx, hwnd, kTextPresetNameOther, MB_YESNO) == IDNO) return false;
    SelectPreset(ctx, found);
  }
  return true;
}

// A new entry for the current settings under the name and comment of the
// name items, in a free user file; false when no file name is free or the
// entry cannot be written, so that no other preset's file is reused.
bool AppendNewEntry(SettingsContext* ctx) {
  WCHAR path[kPresetTextChars] = {};
  if (PresetMakeUserFileName(ctx, path) == 0 || path[0] == 0) return false;
  WCHAR name[kUiTextChars] = {}, comment[kUiTextChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), name, kUiTextChars);
  CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmPresetComment), comment, kUiTextChars);
  if (PrsAppendPreset(ctx, path, name, comment) == 0) return false;
  CtxSetItemValueId(ctx, item::kdmPresetNo, static_cast<std::uint64_t>(PrsGetPresetCount(ctx)) + kPresetNone);
  return true;
}

// The preset stored: the selected user entry keeps its own file, anything
// else (no preset, the built-in entry) becomes a new entry; only entries 1
// to 15 are saved.
bool StorePreset(SettingsContext* ctx) {
  const std::int32_t selected = SelectedPreset(ctx);
  if (selected > 0) {
    PresetEnsureFileName(ctx, selected);
  } else if (!AppendNewEntry(ctx)) {
    return false;
  }
  const std::int32_t index = SelectedPreset(ctx);
  if (index > 0 && index < kPresetSlots) PresetSaveEntry(ctx, index);
  DlgRefreshPresetControls(ctx);
  SelectPreset(ctx, index);
  return true;
}

void Refuse(SettingsContext* ctx, PageDescriptor* page, WORD id) {
  ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
  UiRunControlHooks(ctx, page, control, kHookChangeRefused, 0, 0);
}

}  // namespace

int DlgTestPageAlert(SettingsContext* ctx, PageDescriptor* page) {
  const void* node = PageNode(ctx, page);
  auto& accept = ctx->work->subDialogAccepted;
  const auto saved = accept;
  accept = 1;
  int refused = 0;
  if (node != nullptr) {
    ControlEntry record{};
    record.node = node;
    refused = DlgOnValueChanged(ctx, page, &record, 0, 0);
  }
  if (accept == 0) refused = 1;
  accept = saved;
  return refused;
}

INT_PTR DlgOnPresetCommand(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WORD id) {
  const bool ownCommand = id == kPresetRegisterId || id == kPresetUpdateId;
  const bool update = id == kPresetUpdateId;
  if (!update) CtxAddChangeFlags(ctx, kChangePresetCommand);
  if (DlgTestPageAlert(ctx, page) == 1) {
    CtxClearChangeFlags(ctx, kChangePresetCommand);
    DlgRefreshPage(ctx, page, 0);
    return 0;
  }
  if (update && !UpdateNameAccepted(ctx, hwnd)) {
    Refuse(ctx, page, id);
    return 0;
  }
  // The save-preset dialog names the preset; an answer other than OK (or
  // a dialog that could not open) stores nothing.
  if (!update && DlgOpenSubDialog(ctx, kSubDialogModal, kPageSavePreset, hwnd) != IDOK) return 0;
  HCURSOR saved = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (!StorePreset(ctx)) {
    Refuse(ctx, page, id);
  } else if (ownCommand) {
    CtxClearChangeFlags(ctx, kChangePresetBeforeOk);
    PostMessageW(hwnd, WM_COMMAND, kCommandPressOk, 0);
  }
  SetCursor(saved);
  DlgRefreshPage(ctx, page, 0);
  return 0;
}
