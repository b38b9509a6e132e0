// The save-preset dialog (1032): the name it offers and the checks of its
// OK before the engine stores the preset.
#include <string>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/preset_page.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/win32.h"

namespace {

constexpr std::int16_t kNameEdit = 2452;
// Set by the engine when the user asks to store a new preset.
constexpr std::uint32_t kChangeStoreNew = 0x10000000;
constexpr std::int32_t kMaxEntries = 16;

std::u16string ItemText(SettingsContext* ctx, std::uint16_t id) {
  WCHAR text[kUiTextChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, id), text, kUiTextChars);
  return text;
}

void FocusName(const PageDescriptor* page) {
  if (page->hwnd != nullptr) SetFocus(GetDlgItem(page->hwnd, kNameEdit));
}

std::uint32_t Refuse(SettingsContext* ctx, const PageDescriptor* page, std::uint16_t textId) {
  DlgWarn(ctx, page->hwnd, textId);
  FocusName(page);
  return 1;
}

// OK: the name the field shows (what the user typed over what it offered)
// becomes the preset name; without a window, the dialog's own name item.
// Then the name must not be empty nor another entry's while one is
// selected, must fit in the list, must not be a read-only entry's or entry
// 0's, and replaces another entry only when the user agrees. Accepted: the entry to
// store into is selected (no entry for a new one) and the engine saves.
std::uint32_t CheckName(SettingsContext* ctx, const PageDescriptor* page) {
  std::u16string typed;
  if (page->hwnd != nullptr) {
    WCHAR shown[kUiTextChars] = {};
    GetDlgItemTextW(page->hwnd, kNameEdit, shown, kUiTextChars);
    typed = shown;
  }
  if (typed.empty()) typed = ItemText(ctx, kItemSaveName);
  if (!typed.empty()) CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmPresetName), typed.c_str());
  const std::u16string name = ItemText(ctx, item::wdmPresetName);
  // A preset without a name could neither be told apart nor found again.
  if (name.empty()) return Refuse(ctx, page, kTextPresetNameMissing);
  const std::uint64_t current = CtxGetItemValueId(ctx, item::kdmPresetNo);
  const auto selected = static_cast<std::int32_t>(current) - static_cast<std::int32_t>(kPresetFirstEntry);
  std::int32_t j = PresetFindByName(ctx, name.c_str(), selected);
  if (current > kPresetNoEntry) {
    if (j < 0) {
      j = selected;
    } else if (j != selected) {
      return Refuse(ctx, page, kTextPresetNameTwice);
    }
  }
  if (PrsGetPresetCount(ctx) >= kMaxEntries && j < 0) return Refuse(ctx, page, kTextPresetListFull);
  // Entry 0 is the driver's own and is never written.
  if (j == 0 || (j > 0 && PresetIsEntryWritable(ctx, j) == 0)) return Refuse(ctx, page, kTextPresetNameRefused);
  if (j > 0 && current == kPresetNoEntry && DlgWarnBox(ctx, page->hwnd, kTextPresetNameOther, MB_YESNO) != IDYES) {
    FocusName(page);
    return 1;
  }
  CtxSetItemValueId(ctx, item::kdmPresetNo, j < 0 ? kPresetNoEntry : kPresetFirstEntry + static_cast<std::uint64_t>(j));
  return 0;
}

}  // namespace

void PresetInitSaveDialog(SettingsContext* ctx, PageDescriptor* page) {
  const std::u16string name = ItemText(ctx, item::wdmPresetName);
  if (PresetFindByName(ctx, name.c_str(), PresetIndexOf(ctx, item::kdmPresetNo)) < 0) return;
  WCHAR prefix[kUiTextChars] = {};
  ResLoadString(ctx, kTextPresetSavePrefix, prefix, kUiTextChars, 0);
  const std::u16string text = std::u16string(prefix) + name;
  CtxSetItemText(ctx, CtxFindItem(ctx, kItemSaveName), text.c_str());
  if (page != nullptr && page->hwnd != nullptr) {
    WCHAR stored[kUiTextChars] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, kItemSaveName), stored, kUiTextChars);
    SetDlgItemTextW(page->hwnd, kNameEdit, stored);
  }
}

std::uint32_t PresetSaveDialogHook(SettingsContext* ctx, PageDescriptor* page, std::uint32_t message,
                                   std::uint64_t wParam) {
  if ((ctx->work->changeFlags & kChangeStoreNew) != 0) {
    CtxSetItemValueId(ctx, item::kdmPresetNo, kPresetNoEntry);
    CtxClearChangeFlags(ctx, kChangeStoreNew);
  }
  if (message == kHookInitControl) {
    PresetInitSaveDialog(ctx, page);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return CheckName(ctx, page);
  return 0;
}
