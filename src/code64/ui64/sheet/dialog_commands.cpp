// WM_COMMAND of a page or sub-dialog: the closing buttons that end a
// sub-dialog with its page's own steps, help, and every other command
// offered to the page's controls; and message 32769, a numeric edit's alert.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/sheet_dll_paths.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/list_entries.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

constexpr WORD kIdClose = 8;
constexpr std::uint32_t kFlagPresetButton = 0x2000000;
constexpr std::uint32_t kChangeFreeSizeEdited = 0x4000000;
constexpr std::uint32_t kEventSubDialogButton = 25;
constexpr std::uint16_t kTextFileUnusable = 10043;
// Pages with their own closing steps.
constexpr std::uint16_t kPageFreeSizeInput = 1041, kPageFreeSize = 1017, kPageOption = 1011,
                        kPageMaintenance = 1007, kPageStampImage = 1023, kPageOverlay = 1037, kPagePreset = 1001;
constexpr std::int16_t kStampFileEdit = 2341, kOverlayFileEdit = 2586;
constexpr std::int16_t kPresetList = 2001, kMaintenanceList = 2139, kPresetNameEdit = 2145;
constexpr std::uint16_t kPresetFirstValue = 119;
constexpr std::uint16_t kPresetSlots = 16;
// What a preset leaves as it was on page 1001: paper source, media type,
// output tray and colour.
constexpr std::uint16_t kPresetKeptItems[] = {13, 54, 53, 15};
// Paths of the file checks (characters, terminator included).
constexpr int kPathChars = 1025;

bool IsClosingId(WORD id) { return id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == kIdClose; }

void ResolveControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control != nullptr) DlgResolveConflict(ctx, page, control->node, control->eventCode);
}

// The file a closing OK needs on the stamp-image and overlay dialogs: a
// readable bitmap, or an existing file of the page's extension.
bool FileUsable(SettingsContext* ctx, PageDescriptor* page) {
  WCHAR path[kPathChars] = {};
  if (page->pageId == kPageStampImage) {
    if (UiGetControlText(ctx, kStampFileEdit, path, kPathChars) == nullptr) return false;
    HANDLE file = nullptr;
    if (ResOpenBitmapFile(path, &file) == 0) return false;
    CloseHandle(file);
    return true;
  }
  if (UiGetControlText(ctx, kOverlayFileEdit, path, kPathChars) == nullptr) return false;
  const std::size_t n = std::char_traits<WCHAR>::length(path);
  return DlgFileExists(path) != 0 && n >= 4 && DlgHasPageExtension(page, path + n - 4) != 0;
}

}  // namespace

// A name the preset maintenance dialog's closing found twice: entry n is
// selected, its name edit focused, the preset applied and the dialog stays.
void DlgReselectDuplicatePreset(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, std::int32_t n) {
  SendDlgItemMessageW(hwnd, kMaintenanceList, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
  HWND name = GetDlgItem(hwnd, kPresetNameEdit);
  SetFocus(name);
  SendMessageW(name, EM_SETSEL, 0, -1);
  PrsApplyPresetIndex(ctx, n);
  ControlEntry* list = CtxFindControlById(ctx, page, kMaintenanceList);
  if (list != nullptr) {
    UiSetControlValue(ctx, list, static_cast<std::uint64_t>(n) + kPresetFirstValue);
    DlgOnValueChanged(ctx, page, list, 0, 0);
  }
  DlgRefreshPage(ctx, page, 1);
  ctx->work->subDialogAccepted = 0;
}

namespace {

// The end of a sub-dialog by a closing button. FALSE keeps it open.
INT_PTR EndSubDialog(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WORD id) {
  ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
  if (page->pageId == kPageOption && CtxGetBiDirect(ctx) == 1) control = CtxFindControlById(ctx, page, IDOK);
  // A numeric edit that loses the focus to OK may post its alert: the alert
  // shows first and OK is not taken.
  if (id == IDOK) {
    SetFocus(GetDlgItem(hwnd, IDOK));
    MSG pending{};
    if (PeekMessageW(&pending, hwnd, kMsgShowAlert, kMsgShowAlert, PM_NOREMOVE | PM_NOYIELD) != 0) return 0;
  }
  if (control != nullptr && DlgOnValueChanged(ctx, page, control, 0, 0) == 1) {
    DlgRefreshPage(ctx, page, 0);
    return 0;
  }
  ctx->work->subDialogAccepted = id == IDCANCEL || id == IDNO ? 0 : 1;
  switch (page->pageId) {
    case kPageFreeSizeInput:
      if (id == IDOK) ResolveControl(ctx, page, control);
      break;
    case kPageFreeSize:
      if (id == IDOK) {
        ResolveControl(ctx, page, control);
        FreeSizeRefreshList(ctx);
        DlgRaiseItemEvent(ctx, 1);
        DlgRefreshPaperControls(ctx);
      } else {
        CtxClearChangeFlags(ctx, kChangeFreeSizeEdited);
        PrsLoadFreeSizeSlots(ctx);
        FreeSizeForgetEdits(ctx);
      }
      break;
    case kPageOption:
      if (id == IDOK || CtxGetBiDirect(ctx) == 1) {
        ctx->work->subDialogAccepted = 1;
        DlgRefreshTrayControls(ctx);
        DlgRefreshOutputControls(ctx);
      }
      break;
    case kPageMaintenance:
      if (id == kIdClose) {
        HWND close = GetDlgItem(hwnd, kIdClose);
        SetFocus(close);
        if (GetFocus() != close) return TRUE;
      }
      // A name given twice keeps the dialog open on the second entry.
      if (const std::int32_t n = PresetPostDuplicate(ctx, hwnd, -1); n >= 0) {
        DlgReselectDuplicatePreset(ctx, page, hwnd, n);
        return 0;
      }
      break;
    case kPageStampImage:
    case kPageOverlay:
      if (id == IDOK && !FileUsable(ctx, page)) {
        DlgWarn(ctx, hwnd, kTextFileUnusable);
        ctx->work->subDialogAccepted = 0;
        return 0;
      }
      break;
    default: {
      UcfSubDialogButtonEvent event{page, control, id};
      UcfSendEvent(ctx, kEventSubDialogButton, &event);
      break;
    }
  }
  page->hwnd = nullptr;
  for (std::int16_t i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
  if (DlgIsNotFilePage(page) == 0) return 0;
  EndDialog(hwnd, id);
  return TRUE;
}

// Runs step; an item that it wrote but left with the stored bytes it had
// gets back the change mark it had before (none, or the user's): writing a
// value again is no change, and the refresh must not take it for one.
template <typename Step>
void UnmarkWritesThatChangeNothing(SettingsContext* ctx, Step&& step) {
  const BYTE* block = CtxGetSettingsBlock(ctx);
  if (block == nullptr || ctx->items == nullptr) {
    step();
    return;
  }
  const std::size_t size = CtxGetSettingsBlockSize();
  const std::vector<BYTE> before(block, block + size);
  std::vector<bool> marked(static_cast<std::size_t>(ctx->items->count));
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    marked[static_cast<std::size_t>(i)] = (ctx->items->rows[i].flags & kItemFlagChangedMask) != 0;
  }
  step();
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    SettingsItem& item = ctx->items->rows[i];
    if (marked[static_cast<std::size_t>(i)] || (item.flags & kItemFlagChangedMask) == 0) continue;
    const BYTE* at = CtxGetItemAddress(ctx, &item);
    const std::size_t bytes = ItemTypeSize(item.type);
    if (at == nullptr || at < block || static_cast<std::size_t>(at - block) + bytes > size) continue;
    if (std::memcmp(at, before.data() + (at - block), bytes) == 0) item.flags &= ~kItemFlagChangedMask;
  }
}

// Page 1001 re-applies the selected preset after a control changed
// something, keeping source, media, output tray and colour as they are.
// What the re-apply writes again unchanged is the preset's own setting, not
// a change that leaves the preset (a preset just chosen there stays chosen
// in the standard mode).
void ReapplyPreset(SettingsContext* ctx, PageDescriptor* page) {
  ControlEntry* list = CtxFindControlById(ctx, page, kPresetList);
  if (list == nullptr) return;
  const auto index = static_cast<std::uint16_t>(CtxGetItemValueId(ctx, item::kdmPresetNo) - kPresetFirstValue);
  if (index >= kPresetSlots) return;
  UnmarkWritesThatChangeNothing(ctx, [&] {
    std::uint64_t kept[std::size(kPresetKeptItems)] = {};
    for (std::size_t i = 0; i < std::size(kPresetKeptItems); ++i) {
      kept[i] = CtxGetItemValueId(ctx, kPresetKeptItems[i]);
    }
    PrsApplyPresetIndex(ctx, index);
    for (std::size_t i = 0; i < std::size(kPresetKeptItems); ++i) {
      CtxSetItemValueId(ctx, kPresetKeptItems[i], kept[i]);
    }
    DlgResolveConflict(ctx, page, list->node, list->eventCode);
  });
}

// A notification the engine's own writes to a window caused (a refresh or
// the page's initialisation setting an edit's text): no change of the user.
bool OwnWriteNotification(SettingsContext* ctx) {
  const UiRecord* record = UiRecordOf(ctx);
  return record != nullptr && (record->refreshGuard != 0 || record->pageInitInProgress != 0);
}

// Any other command goes to the page's controls with a window, in array
// order; the first that handles it ends the walk. The sheet hears of a
// change only when the user made it: a refresh marks every item changed
// while it shows the settings, and the notifications of its own writes
// change nothing.
INT_PTR RouteCommand(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    if (control->hwnd == nullptr || CtlDispatchCommand(ctx, page, control, wParam, lParam) != 1) continue;
    if (page->pageId == kPagePreset) ReapplyPreset(ctx, page);
    if (DlgAnyItemChanged(ctx) != 0 && !OwnWriteNotification(ctx))
      SendMessageW(GetParent(hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
    DlgRefreshPage(ctx, page, 0);
    return TRUE;
  }
  return 0;
}

}  // namespace

INT_PTR DlgOnCommand(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  if (page == nullptr) return FALSE;
  DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
  // OK pressed by message once a preset was stored.
  if (id == kCommandPressOk) {
    PostMessageW(GetParent(hwnd), PSM_PRESSBUTTON, PSBTN_OK, 0);
    return 0;
  }
  // A button made a preset button registers as the preset button does.
  ControlEntry* own = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
  if ((own != nullptr && (own->flags & kFlagPresetButton) != 0) || id == kPresetRegisterId ||
      id == kPresetUpdateId) {
    return DlgOnPresetCommand(ctx, page, hwnd, id);
  }
  if (IsClosingId(id)) return EndSubDialog(ctx, page, hwnd, id);
  if (id == IDHELP) {
    WCHAR helpFile[kUiTextChars] = {};
    UiGetHelpFilePath(ctx, helpFile, kUiTextChars);
    WinHelpW(hwnd, helpFile, HELP_CONTEXT, page->helpId);
    return 0;
  }
  return RouteCommand(ctx, page, hwnd, wParam, lParam);
}
