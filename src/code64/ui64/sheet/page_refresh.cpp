// The page refresh: each control's hidden and greyed state from the rules,
// its lock indicator, its visibility and its value; and the lock indicators'
// window procedure.
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"

namespace {

constexpr std::uint16_t kPresetFirstValue = 119, kPresetNone = 118;
constexpr std::int64_t kPresetSlots = 16;
constexpr std::uint16_t kPageMaintenance = 1007, kPageOption = 1011, kPageSavePreset = 1032;

// A page that is also a dialog (the options and post-print pages) carries
// OK, Cancel and Help for its dialog; shown in a sheet, whose own buttons
// end it, they are hidden.
bool IsDialogEndingButtonInSheet(const PageDescriptor* page, const ControlEntry* control) {
  constexpr std::uint32_t kSheetPage = kPageDocumentSheet | kPageDeviceSheet;
  constexpr std::uint16_t kHelpButton = 9;
  return page->modal == 0 && (page->flags & kSheetPage) != 0 &&
         (control->controlId == IDOK || control->controlId == IDCANCEL || control->controlId == kHelpButton);
}

constexpr std::uint16_t kPresetCommentControl = 2146;
// Items whose change keeps the preset selection.
constexpr std::uint16_t kPresetNeutralItems[] = {925, 36, 10003, 996};
constexpr std::uint32_t kReinitMask = 0x11F0000;
constexpr std::uint32_t kFlagDisplayUnits = 0x80000000u;
constexpr std::uint32_t kFlagFixedList = 0x4000000;
constexpr std::uint32_t kLockNoRebuild = 0x2;
constexpr std::uint32_t kLockAdmin = 0x1;
constexpr int kIndicatorSize = 20;
constexpr std::uint16_t kIndicatorBitmap = 7006;
// The Close button of a dialog (IDCLOSE).
constexpr WORD kIdClose = 8;

// The STATIC procedure the indicators replaced (the same for every
// indicator, so whichever thread stores it first stores the one value) and,
// per thread, the window of the indicator that last took the focus.
std::atomic<WNDPROC> g_staticProc{nullptr};
thread_local HWND t_focusedIndicator = nullptr;

bool Changed(const SettingsItem* item) { return item != nullptr && (item->flags & kItemFlagChangedMask) != 0; }

bool AnyChangedBut(SettingsContext* ctx, const SettingsItem* except) {
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    const SettingsItem& item = ctx->items->rows[i];
    if (!Changed(&item) || &item == except) continue;
    bool neutral = false;
    for (std::uint16_t id : kPresetNeutralItems) neutral = neutral || item.id == id;
    if (!neutral) return true;
  }
  return false;
}

bool OptionPageOutsideSheet(SettingsContext* ctx, const PageDescriptor* page) {
  if (page->pageId != kPageOption || page->hwnd == nullptr) return false;
  HWND parent = GetParent(page->hwnd);
  return parent == nullptr || UiFindPageByHwnd(ctx, parent) == nullptr;
}

// A change of any other setting while a preset is selected drops the preset.
void DropPresetOnChange(SettingsContext* ctx, PageDescriptor* page) {
  if (page->pageId == kPageMaintenance) return;
  SettingsItem* preset = nullptr;
  const auto n = static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmPresetNo, &preset)) - kPresetFirstValue;
  if (n < 0 || n >= kPresetSlots || CtxGetItemValue(ctx, item::kdmPresentUIMode) != 0 || Changed(preset)) return;
  if (OptionPageOutsideSheet(ctx, page) || page->pageId == kPageSavePreset) return;
  ControlEntry* comment = CtxFindControlById(ctx, nullptr, kPresetCommentControl);
  if (!AnyChangedBut(ctx, comment != nullptr ? comment->item : nullptr)) return;
  CtxWriteItemValueId(ctx, preset, kPresetNone);
  DlgRefreshPresetControls(ctx);
  PrsApplyPresetIndex(ctx, -1);
}

// The children of the page whose user data names one of its controls, in
// z-order, read in one walk when a refresh starts and kept true by the
// indicators the refresh makes and destroys (nothing else makes them), so
// finding a control's indicator asks the window system nothing for a
// control without one.
struct PageChildren {
  struct Child {
    HWND window;
    const ControlEntry* owner;
  };
  std::vector<Child> rows;
};

PageChildren ReadPageChildren(const PageDescriptor* page) {
  PageChildren children;
  const ControlEntry* first = page->controls;
  for (HWND child = GetWindow(page->hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto* owner = reinterpret_cast<const ControlEntry*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (owner != nullptr && first != nullptr && owner >= first && owner < first + page->controlCount) {
      children.rows.push_back({child, owner});
    }
  }
  return children;
}

// The first child with the control's entry as its user data that is neither
// the control's window nor of its id.
HWND FindIndicator(const PageChildren& children, const ControlEntry* control) {
  for (const PageChildren::Child& child : children.rows) {
    if (child.owner != control || child.window == control->hwnd || !IsWindow(child.window)) continue;
    if (GetWindowLongPtrW(child.window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) &&
        GetDlgCtrlID(child.window) != control->controlId) {
      return child.window;
    }
  }
  return nullptr;
}

void MakeIndicator(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, PageChildren& children) {
  if (FindIndicator(children, control) != nullptr) return;
  RECT r{};
  GetWindowRect(control->hwnd, &r);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
  int x = r.left - kIndicatorSize;
  int y = r.bottom - r.top <= kIndicatorSize ? r.bottom - kIndicatorSize : r.top;
  x = x < 0 ? 0 : x;
  y = y < 0 ? 0 : y;
  HWND indicator = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, x, y,
                                   kIndicatorSize, kIndicatorSize, page->hwnd, nullptr, ResLoadResourceDll(ctx), nullptr);
  if (indicator == nullptr) return;
  SetWindowPos(indicator, control->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(indicator, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DlgLockIndicatorProc)));
  WNDPROC none = nullptr;
  g_staticProc.compare_exchange_strong(none, previous);
  SetWindowLongPtrW(indicator, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  children.rows.push_back({indicator, control});
}

void DestroyIndicator(PageChildren& children, const ControlEntry* control) {
  HWND indicator = FindIndicator(children, control);
  if (indicator == nullptr) return;
  std::erase_if(children.rows, [&](const PageChildren::Child& child) { return child.window == indicator; });
  DestroyWindow(indicator);
}

bool NeedsIndicator(SettingsContext* ctx, ControlEntry* control, bool disabled) {
  return (disabled && (control->infoMessageId != 0 || (control->lockFlags & kLockAdmin) != 0)) ||
         UiHasLockIndicator(ctx, control) != 0;
}

bool ItemChanged(SettingsContext* ctx, std::uint16_t id) { return Changed(CtxFindItem(ctx, id)); }

template <std::size_t N>
bool AnyItemChanged(SettingsContext* ctx, const std::uint16_t (&ids)[N]) {
  for (std::uint16_t id : ids) {
    if (ItemChanged(ctx, id)) return true;
  }
  return false;
}

// Items a control shows besides its own: the slots of its sample picture or
// preview block, the stamp items and the stamp kind (text or image, which no
// slot holds) while a watermark is on, the header and footer items while
// they are on, the custom-size items of the custom-size pages and the
// density items of the density page.
constexpr std::uint16_t kHeaderFooterItems[] = {512, 513, 514, 515, 516, 517, 518, 519, 520,
                                                522, 523, 524, 525, 526, 527, 528, 529};
constexpr std::uint16_t kFreeSizeItems[] = {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166};
constexpr std::uint16_t kDensityItems[] = {604, 605, 606};
constexpr std::uint16_t kAlwaysLookedAt = 2406;

bool DependencyChanged(SettingsContext* ctx, const PageDescriptor* page, const ControlEntry* control) {
  if (const auto* sample =
          static_cast<const SamplePictureBlock*>(CtlGetExtraData(control, ExtraKind::SamplePicture))) {
    for (std::uint16_t id : sample->slots) {
      if (ItemChanged(ctx, id)) return true;
    }
  } else if (const auto* preview = static_cast<const PreviewBlock*>(CtlGetExtraData(control, ExtraKind::Preview))) {
    if (ItemChanged(ctx, item::kdmFuncSelectWaterMark)) return true;
    if (CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark) != 0) {
      if (ItemChanged(ctx, item::kdmWmKind)) return true;
      for (std::uint16_t id : preview->slots) {
        if (id != 0 && ItemChanged(ctx, id)) return true;
      }
    }
  }
  if (CtxGetItemValueId(ctx, item::kdmFuncSelectCopyProtect) != 0 && AnyItemChanged(ctx, kHeaderFooterItems))
    return true;
  if ((page->pageId == 1017 || page->pageId == 1041) && AnyItemChanged(ctx, kFreeSizeItems)) return true;
  if (page->pageId == 4024 && AnyItemChanged(ctx, kDensityItems)) return true;
  return page->pageId == 4031 && ItemChanged(ctx, item::kdmLock000InfoBitNupKindAll);
}

// Whether the control must be looked at: a full refresh, its item or an item
// it shows changed, or its window waits for a repaint.
bool NeedsRefresh(SettingsContext* ctx, const PageDescriptor* page, ControlEntry* control, int flag) {
  if (flag != 0 || Changed(control->item) || DependencyChanged(ctx, page, control)) return true;
  if (control->controlId == kAlwaysLookedAt) return true;
  RECT update{};
  return GetUpdateRect(control->hwnd, &update, FALSE) != 0;
}

// The page's first tab control, or null. A control's type is fixed by the
// page's table, so a refresh finds it once.
const ControlEntry* FirstTab(const PageDescriptor* page) {
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].controlType == kCtlTab) return &page->controls[i];
  }
  return nullptr;
}

// Where the page's first tab control (tab, or null for none) lists a
// control: under no tab, under the selected tab, or under another tab (which
// hides it).
enum class TabPlace { Unlisted, Selected, Other };
TabPlace PlaceOnTabs(const ControlEntry* tab, const ControlEntry* control) {
  if (tab == nullptr) return TabPlace::Unlisted;
  const auto* tabs = static_cast<const TabPages*>(CtlGetExtraData(tab, ExtraKind::Tabs));
  if (tabs == nullptr || tab->hwnd == nullptr) return TabPlace::Unlisted;
  const auto selected = static_cast<std::int16_t>(SendMessageW(tab->hwnd, TCM_GETCURSEL, 0, 0));
  for (std::int16_t t = 0; t < tabs->count; ++t) {
    for (std::int16_t k = 0; k < tabs->pages[t].controlCount; ++k) {
      if (tabs->pages[t].controlIds[k] == control->controlId) {
        return t == selected ? TabPlace::Selected : TabPlace::Other;
      }
    }
  }
  return TabPlace::Unlisted;
}

// Whether a control a tab lists shows otherwise than the tab says (shown
// under the selected tab, hidden under another): such a control is looked
// at whether or not anything else about it changed, so choosing a tab
// never depends on what is still waiting to be painted.
bool TabDisagrees(TabPlace place, bool hiddenBefore) {
  return place != TabPlace::Unlisted && (place == TabPlace::Other) != hiddenBefore;
}

// No indicators for a user without rights who opened the sheet from an
// application on the systems of kinds 1 and 2.
bool IndicatorsSuppressed(SettingsContext* ctx) {
  if (ctx->block == nullptr) return false;
  const BYTE os = ctx->block[static_cast<std::uint32_t>(DmFlagByte::OSKind)];
  return (os == 1 || os == 2) && ctx->block[static_cast<std::uint32_t>(DmFlagByte::NoPermission)] == 1 &&
         ctx->block[static_cast<std::uint32_t>(DmFlagByte::CallSrc)] == 1;
}

// A device sheet shown to a user without the right to change the printer
// is read-only: every control that takes input is greyed, so nothing the
// user does looks stored. Texts, frames and the page's own tabs stay as
// they are, and so do the buttons that end a dialog.
bool ReadOnlyForCaller(SettingsContext* ctx, const ControlEntry* control) {
  const UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || ctx->block == nullptr ||
      (static_cast<std::uint16_t>(record->sheetKind) & static_cast<std::uint16_t>(UiSheetKind::Device)) == 0 ||
      ctx->block[static_cast<std::uint32_t>(DmFlagByte::NoPermission)] != 1) {
    return false;
  }
  switch (control->controlId) {
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case kIdClose:
    case IDHELP:
      return false;
    default:
      break;
  }
  const ControlType* type = CtlFindType(control->controlType);
  const bool passive = type != nullptr && type->command == nullptr && type->message == nullptr &&
                       type->activate == nullptr && type->init == nullptr;
  return !passive && control->controlType != kCtlTab && control->controlType != kCtlTree;
}

void RefreshControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, int flag, int written,
                    const ControlEntry* tab, PageChildren& children, ControlWork work) {
  if (control->hwnd == nullptr) control->hwnd = GetDlgItem(page->hwnd, control->controlId);
  if (control->hwnd == nullptr) return;
  const bool windows = work == ControlWork::Windows;
  const bool hiddenBefore = (control->state & kControlStateHiddenMask) != 0;
  if (windows && (flag != 0 || written != 0) && control->controlType == kCtlIconList && !hiddenBefore) {
    InvalidateRect(control->hwnd, nullptr, FALSE);
  }
  // Where a tab lists the control, found once (after any re-initialisation).
  std::optional<TabPlace> place;
  const std::uint32_t shared = CtxGetChangeFlags(ctx) & control->flags & kReinitMask;
  const bool list = control->controlType >= kCtlFirstList && control->controlType <= kCtlLastList;
  const bool rebuilds = list && (control->flags & kFlagFixedList) == 0 && (control->lockFlags & kLockNoRebuild) == 0;
  if (shared != 0) {
    CtlInitControl(ctx, page, control, work);
    CtxClearChangeFlags(ctx, shared);
  } else if (flag != 0 && !rebuilds) {
    // A full refresh looks at a control that no state change rebuilds
    // whatever the tests say, so only their one effect stays: the lock
    // test's event, which the state test sends first for a control with a
    // node (the disable test and the rest of the lock test only read).
    if (control->node != nullptr) UiEvalLockState(ctx, page, control);
  } else if (UiLockStateChanged(ctx, page, control) != 0 || UiDisableStateChanged(ctx, control) != 0) {
    if (rebuilds) CtlInitControl(ctx, page, control, work);
  } else if (!NeedsRefresh(ctx, page, control, flag)) {
    place = PlaceOnTabs(tab, control);
    if (!TabDisagrees(*place, hiddenBefore)) return;
  }
  control->lockFlags &= ~kLockNoRebuild;
  if (windows) CtlInitOwedEntries(ctx, page, control);
  // Hidden, then greyed (a hidden control is greyed too). The rules decide
  // for a control with a node; one without keeps its state, except under a
  // tab: no rule hides it there, so the state it has is the tab's from the
  // last refresh and the tab decides again.
  if (!place) place = PlaceOnTabs(tab, control);
  std::uint16_t hidden = 0;
  if (control->node != nullptr) {
    hidden = static_cast<std::uint16_t>(
        UiIsValueDisabled(ctx, static_cast<const ItemNode*>(control->node), control->controlId) != 0);
  } else if (*place == TabPlace::Unlisted) {
    hidden = static_cast<std::uint16_t>(control->state & kControlStateHiddenMask);
  }
  if (hidden == 0 && *place == TabPlace::Other) hidden = 1;
  UiRecord* record = UiRecordOf(ctx);
  if (record->installOptionDialog == 1 && page->pageId == kPageOption && control->controlId == IDCANCEL) hidden = 1;
  if (IsDialogEndingButtonInSheet(page, control)) hidden = 1;
  const std::uint16_t grey = hidden != 0 ? 1
                                          : static_cast<std::uint16_t>(
                                                UiEvalLockState(ctx, page, control) != 0 || ReadOnlyForCaller(ctx, control)
                                                    ? 1
                                                    : 0);
  control->state = static_cast<std::uint16_t>(hidden | (grey << kControlStateGreyShift));
  const bool disabled = grey != 0;
  // Enabled state and lock indicator. A closing refresh touches no window
  // but forgets the notes of a setting that shows no indicators, as the
  // full refresh does: it asks the window's state only for a shown control
  // with notes.
  const bool notes = (control->infoMessageId != 0 || control->adminLockMessageId != 0) && hidden == 0;
  const bool enabled = (windows || notes) && IsWindowEnabled(control->hwnd) != 0;
  if (!windows && !notes) {
    // Nothing below acts.
  } else if (enabled == disabled) {
    if (windows && !(control->controlId == 2164 && disabled)) EnableWindow(control->hwnd, disabled ? FALSE : TRUE);
    if (windows && (control->controlType == kCtlIconList || control->controlType == kCtlPictureList)) {
      InvalidateRect(control->hwnd, nullptr, TRUE);
    }
    if (notes) {
      if (IndicatorsSuppressed(ctx)) {
        control->infoMessageId = 0;
        control->adminLockMessageId = 0;
        control->adminLockItem = 0;
      } else if (windows && NeedsIndicator(ctx, control, disabled)) {
        MakeIndicator(ctx, page, control, children);
      } else if (windows) {
        DestroyIndicator(children, control);
      }
    }
  } else if (windows && UiHasLockIndicator(ctx, control) != 0 && hidden == 0) {
    MakeIndicator(ctx, page, control, children);
  } else if (windows &&
             (!disabled || (control->infoMessageId == 0 && (control->lockFlags & kLockAdmin) == 0) || hidden != 0)) {
    DestroyIndicator(children, control);
  }
  if (windows) {
    const bool visible = IsWindowVisible(control->hwnd) != 0;
    if (visible == (hidden != 0)) ShowWindow(control->hwnd, hidden != 0 ? SW_HIDE : SW_SHOW);
  }
  if (hidden == 0 || (control->flags & kFlagDisplayUnits) != 0) {
    if (control->controlType != kCtlSpin || grey != 1) CtlRefreshControl(ctx, page, control, work);
  }
}

// A refresh without windows marks every control of the page as left behind,
// so the page's first control tells whether the last refresh was one.
bool LeftBehind(const PageDescriptor* page) {
  return page->controlCount > 0 && (page->controls[0].lockFlags & kLockWindowBehind) != 0;
}

// The refresh of the page with its controls' windows (Windows) or, for a
// page whose sheet closes, without them (Settings): the same steps in the
// same order, every settings, module, flag and mark effect kept.
void RefreshPage(SettingsContext* ctx, PageDescriptor* page, int flag, ControlWork work) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || page == nullptr || ctx->items == nullptr) return;
  if (record->pageInitInProgress != 0 || record->refreshGuard != 0) return;
  const bool windows = work == ControlWork::Windows;
  // The next refresh with windows after one without is the full one it left
  // out.
  if (windows && LeftBehind(page)) flag = 1;
  HWND focus = GetFocus();
  record->refreshGuard = 1;
  DropPresetOnChange(ctx, page);
  // The written mark counts only while an item (table position 11 aside)
  // carries a change mark; a full refresh (flag 1) looks at every control
  // whatever it says, so only a refresh of what changed looks for one.
  int written = ctx->work->modified;
  ctx->work->modified = 0;
  if (written != 0 && flag == 0) {
    bool anyMarked = false;
    for (std::int16_t i = 0; i < ctx->items->count && !anyMarked; ++i) {
      anyMarked = i != 11 && (ctx->items->rows[i].flags & kItemFlagChanged) != 0;
    }
    if (!anyMarked) written = 0;
  }
  if (Changed(CtxFindItem(ctx, item::dmOrientation))) DlgRefreshNupDuplexControls(ctx);
  if (flag == 1) DlgMarkEveryItemChanged(ctx);
  PageChildren children = windows ? ReadPageChildren(page) : PageChildren{};
  const ControlEntry* tab = FirstTab(page);
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    control->lockFlags = windows ? control->lockFlags & ~kLockWindowBehind : control->lockFlags | kLockWindowBehind;
    RefreshControl(ctx, page, control, flag, written, tab, children, work);
  }
  DlgClearItemChanges(ctx);
  // The lock indicators repaint.
  for (HWND child = windows ? GetWindow(page->hwnd, GW_CHILD) : nullptr; child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    auto* owner = reinterpret_cast<ControlEntry*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (owner != nullptr && owner >= page->controls && owner < page->controls + page->controlCount &&
        owner->hwnd != child) {
      InvalidateRect(child, nullptr, FALSE);
    }
  }
  // The focus moves on from a control the refresh disabled (a closing
  // refresh runs only while the focus is outside the page, where it
  // disables nothing, so the same walk serves).
  if (focus != nullptr && IsWindowEnabled(focus) == 0) {
    HWND at = focus;
    for (int wraps = 0; wraps < 2;) {
      HWND next = GetWindow(at, GW_HWNDNEXT);
      if (next == nullptr) {
        next = GetWindow(at, GW_HWNDFIRST);
        ++wraps;
      }
      if (next == nullptr || next == focus) break;
      if (IsWindowEnabled(next) != 0) {
        SetFocus(next);
        break;
      }
      at = next;
    }
  }
  record->refreshGuard = 0;
}

}  // namespace

void DlgRefreshPage(SettingsContext* ctx, PageDescriptor* page, int flag) {
  RefreshPage(ctx, page, flag, ControlWork::Windows);
}

void DlgRefreshClosingPage(SettingsContext* ctx, PageDescriptor* page) {
  // With the focus inside the page, disabling its control moves the focus
  // (which a control may answer): the full refresh runs.
  HWND focus = GetFocus();
  const bool focusInPage = page != nullptr && page->hwnd != nullptr && focus != nullptr &&
                           (focus == page->hwnd || IsChild(page->hwnd, focus) != 0);
  if (focusInPage) {
    RefreshPage(ctx, page, 1, ControlWork::Windows);
    return;
  }
  RefreshPage(ctx, page, 1, ControlWork::Settings);
  // Should the sheet stay open after all (a later page refused the apply),
  // the timer runs the refresh with windows.
  if (page != nullptr && page->hwnd != nullptr) SetTimer(page->hwnd, kRefreshBehindTimerId, 0, nullptr);
}

void DlgRefreshPageLeftBehind(SettingsContext* ctx, PageDescriptor* page) {
  if (page != nullptr && LeftBehind(page)) RefreshPage(ctx, page, 1, ControlWork::Windows);
}

LRESULT DlgLockIndicatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(hwnd);
  auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER));
  auto* control = reinterpret_cast<ControlEntry*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  UiRecord* record = UiRecordOf(ctx);
  switch (message) {
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
      t_focusedIndicator = hwnd;
      [[fallthrough]];
    case WM_KILLFOCUS: {
      RECT r{};
      GetWindowRect(hwnd, &r);
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      InvalidateRect(parent, &r, TRUE);
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      // The lock picture over the indicator's background, drawn on the
      // paint DC so that it lands with the rest of the paint.
      if (record != nullptr) {
        HDC saved = std::exchange(record->paintDC, dc);
        PicPlaceBitmap(ctx, CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)), control, hwnd,
                       nullptr, kIndicatorBitmap, kPicTransparent, 0);
        record->paintDC = saved;
      }
      if (t_focusedIndicator == hwnd && GetFocus() == hwnd) {
        RECT r{};
        GetClientRect(hwnd, &r);
        DrawFocusRect(dc, &r);
        t_focusedIndicator = nullptr;
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      RECT r{};
      GetWindowRect(hwnd, &r);
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (record == nullptr || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) break;
      if (GetCursor() != record->cursorOver && record->cursorOver != nullptr) {
        record->cursorSaved = SetCursor(record->cursorOver);
        SetCapture(hwnd);
      }
      return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
      RECT r{};
      GetClientRect(hwnd, &r);
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (x >= 0 && y >= 0 && x < r.right && y < r.bottom) return 1;
      ReleaseCapture();
      break;
    }
    case WM_LBUTTONDOWN:
      if (record != nullptr && record->cursorPressed != nullptr && GetCursor() == record->cursorOver) {
        SetCursor(record->cursorPressed);
      }
      break;
    case WM_LBUTTONUP:
    case WM_KEYUP: {
      if (message == WM_KEYUP && wParam != VK_SPACE) break;
      if (record == nullptr || control == nullptr) break;
      if (record->cursorOver != nullptr && GetCursor() == record->cursorPressed) SetCursor(record->cursorOver);
      // The administrator's note for a control the administrator locked.
      const bool adminLock = (control->lockFlags & kLockAdmin) != 0 || UiHasLockIndicator(ctx, control) != 0;
      const std::uint16_t note = adminLock ? control->adminLockMessageId : control->infoMessageId;
      if (note != 0) {
        ResLoadString(ctx, note, record->textBuffer, kUiTextChars, 0);
        MessageBoxW(control->hwnd, record->textBuffer, CtxGetPrinterName(ctx), MB_ICONINFORMATION);
      }
      break;
    }
    default:
      break;
  }
  WNDPROC saved = g_staticProc.load();
  return saved != nullptr ? CallWindowProcW(saved, hwnd, message, wParam, lParam)
                          : DefWindowProcW(hwnd, message, wParam, lParam);
}
