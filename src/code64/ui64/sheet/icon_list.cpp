// The preset icon list (type 50): one entry per preset, each drawn as a live
// preview of its preset's settings with the preset's name in a band below;
// choosing an entry applies its preset, undone when an alert refuses it.
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// A preset's key is its entry's text: "PresetList0" to "PresetList15".
constexpr int kKeyChars = 64;
// Items a preview keeps as they stand when it draws the chosen entry:
// dmDefaultSource, kdmMediaType, kdmOutputTrayID, dmColor.
constexpr std::uint16_t kKeptForSelected[] = {13, 54, 53, 15};
// With either on, the preset of entry 0 settles its forced values again.
// The name band: the name's height and this much room.
constexpr int kBandPadding = 4;
constexpr COLORREF kBlack = RGB(0, 0, 0);

bool EntryKey(const ControlEntry* control, int index, WCHAR* key) {
  return CtlReadEntryText(control->hwnd, false, index, key, kKeyChars) > 0;
}

// Applies the entry's preset to the settings; false when its file did not
// load (the settings may then hold another preset's).
bool ApplyEntry(SettingsContext* ctx, const ControlEntry* control, int index) {
  WCHAR key[kKeyChars] = {};
  if (!EntryKey(control, index, key)) return false;
  ctx->work->lastIniError = 0;
  PrsApplyPreset(ctx, key);
  return ctx->work->lastIniError == 0;
}

// The preset's name in the band at the entry's bottom; answers the band's
// top.
int DrawNameBand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item,
                 COLORREF bg) {
  WCHAR name[kPresetTextChars] = {};
  PresetReadEntryText(ctx, control->hwnd, static_cast<std::int32_t>(item->itemID), PresetTextKind::Name, name);
  HDC dc = item->hDC;
  HWND fontWindow = page != nullptr && page->hwnd != nullptr ? page->hwnd : control->hwnd;
  auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(fontWindow, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  CtlMeasureText(dc, nullptr, &size);
  RECT band = item->rcItem;
  band.top = band.bottom - size.cy - kBandPadding;
  CtlFillRect(dc, &band, bg);
  const COLORREF text = GetSysColor(COLOR_HIGHLIGHT) == bg   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                        : GetSysColor(COLOR_BTNFACE) == bg ? GetSysColor(COLOR_GRAYTEXT)
                                                           : kBlack;
  const COLORREF oldText = SetTextColor(dc, text);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, name, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  return band.top;
}

void DrawPreview(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  UiRecord* record = UiRecordOf(ctx);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const COLORREF bg = CtlIsGreyed(control) ? GetSysColor(COLOR_BTNFACE)
                      : selected            ? GetSysColor(COLOR_HIGHLIGHT)
                                            : RGB(255, 255, 255);
  const std::uint32_t face = record->buttonFaceColour;
  record->buttonFaceColour = bg;
  RECT picture = item->rcItem;
  picture.bottom = DrawNameBand(ctx, page, control, item, bg);
  ControlEntry* buddy = CtxFindControlById(ctx, nullptr, static_cast<std::int16_t>(control->buddyId));
  if (control->buddyId != 0 && buddy != nullptr) PicPaintControl(ctx, page, buddy, item->hDC, &picture);
  record->buttonFaceColour = face;
}

}  // namespace

int CtlIconListInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (control == nullptr || control->hwnd == nullptr || record == nullptr) return 0;
  SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
  const std::int32_t presets = PrsGetPresetCount(ctx);
  std::int32_t entries = 0;
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t value) {
    if (entries >= presets) return;
    ResLoadString(ctx, value, record->textBuffer, kUiTextChars, 0);
    const LRESULT i = SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record->textBuffer));
    if (i < 0) return;
    SendMessageW(control->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(i), value);
    ++entries;
  });
  CtlListSelectValue(ctx, page, control);
  return 0;
}

int CtlIconListCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (control == nullptr || control->hwnd == nullptr || HIWORD(wParam) != LBN_SELCHANGE) return 0;
  const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  if (selected < 0) return 0;
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  PrsPushUndo(ctx);
  ApplyEntry(ctx, control, static_cast<int>(selected));
  const auto value = static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  CtxWriteItemValueId(ctx, control->item, value);
  if (DlgOnValueChanged(ctx, page, control, 0, 0) != 0) {
    // An alert refused the preset: back to the settings before it, then the
    // first preset.
    PrsPopUndo(ctx, 1);
    MessageBeep(0xFFFFFFFF);
    ApplyEntry(ctx, control, 0);
    CtxWriteItemValueId(ctx, control->item, static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, 0, 0)));
    if (CtxGetItemValue(ctx, item::kdmHiddenFunc13) != 0 || CtxGetItemValue(ctx, item::kdmHiddenFunc14) != 0)
      DlgResolveConflict(ctx, page, control->node, control->eventCode);
    CtlListSelectValue(ctx, page, control);
  } else {
    PrsPopUndo(ctx, 0);
  }
  DlgRefreshPage(ctx, page, 1);
  return 1;
}

int CtlIconListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                       LPARAM lParam) {
  if (message != WM_DRAWITEM || control == nullptr || UiRecordOf(ctx) == nullptr) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr) return 0;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    // The entry's preset applied under one undo level that puts the
    // settings back whatever happens; a preset whose file does not load
    // draws the settings as they were.
    PrsPushUndo(ctx);
    std::uint64_t kept[std::size(kKeptForSelected)];
    for (std::size_t i = 0; i < std::size(kKeptForSelected); ++i) kept[i] = CtxGetItemValueId(ctx, kKeptForSelected[i]);
    if (!ApplyEntry(ctx, control, static_cast<int>(item->itemID))) {
      PrsPopUndo(ctx, 1);
      PrsPushUndo(ctx);
    }
    if ((item->itemAction & ODA_SELECT) == 0 && (item->itemState & ODS_SELECTED) != 0) {
      for (std::size_t i = 0; i < std::size(kKeptForSelected); ++i) CtxSetItemValueId(ctx, kKeptForSelected[i], kept[i]);
    }
    DlgResolveConflict(ctx, page, control->node, control->eventCode);
    if (item->itemData != 0) DrawPreview(ctx, page, control, item);
    PrsPopUndo(ctx, 1);
  }
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    RECT focus = item->rcItem;
    DrawFocusRect(item->hDC, &focus);
  }
  return 1;
}
