// The dialog procedure of every page and sub-dialog: the message bound to
// its page, offered to the UI hooks, handled by the sheet logic or routed to
// the controls; and the rescale step that fits a page into its sheet.
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/sheet_dll_paths.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_apply.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// Runs the life of a page window from initialisation to destruction. DlgDialogProc finds the
// context in DWLP_USER and the page by its window, lets the hooks take the message first, then
// handles it in its switch or passes it to RouteToControls. Opening a page takes two messages:
// InitDialog disables the window, raises pageInitInProgress and posts kMsgRescalePage, and
// DlgRescalePage fits the children, enables the window, lowers the flag and refreshes. The UI
// record carries the state shared between these steps, such as the current page and the tooltip's
// owner.
constexpr std::uint32_t kFlagHiddenFunctions = 0x20000000;
constexpr std::uint32_t kEventHiddenClick = 14;

// Compares with the window handles InitDialog stored, so a child without an entry in the page's
// table answers false; DlgRescalePage shows such children itself.
bool IsControlOfPage(const PageDescriptor* page, HWND child) {
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].hwnd == child) return true;
  }
  return false;
}

// WM_INITDIALOG of a page found: initialisation, every control bound to its
// window and initialised, the rescale posted.
void InitDialog(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
  UiRecord* record = UiRecordOf(ctx);
  // Stays 1 after this function returns; DlgRescalePage clears it, and also enables the window
  // again, so that message must arrive for the page to become usable.
  record->pageInitInProgress = 1;
  EnableWindow(hwnd, FALSE);
  OSVERSIONINFOW os{};
  // Major version 5 is Windows 2000 and XP, which keep the title bar's question mark; from Vista
  // (6) on it is removed.
  if (EnvGetOsVersion(&os) != 0 && os.dwMajorVersion > 5) {
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  }
  // Emptied first, so that a failed read looks like an empty title and the printer's name is used
  // in both cases.
  record->textBuffer[0] = 0;
  GetWindowTextW(hwnd, record->textBuffer, kUiTextChars);
  if (record->textBuffer[0] == 0) SetWindowTextW(hwnd, CtxGetPrinterName(ctx));
  DlgInitPage(ctx, nullptr);
  DlgUndoForeignSubclass(ctx, hwnd);
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    // Null when the dialog has no such id; RouteToControls then passes the entry over, except for
    // WM_MEASUREITEM. The handle must be set before CtlInitControl runs.
    control->hwnd = GetDlgItem(hwnd, control->controlId);
    control->savedWndProc = nullptr;
    CtlInitControl(ctx, page, control);
  }
  // Posted, not sent: the rescale runs from the message loop, after this initialisation has
  // returned.
  PostMessageW(hwnd, kMsgRescalePage, 0, 0);
}

void HelpForPage(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
  WCHAR helpFile[kUiTextChars] = {};
  UiGetHelpFilePath(ctx, helpFile, kUiTextChars);
  WinHelpW(hwnd, helpFile, HELP_CONTEXT, page->helpId);
}

// Notification codes of the common controls (tabs, lists, trees, ...), as
// opposed to the property sheet's own (PSN_FIRST down to PSN_LAST).
bool IsControlNotification(UINT code) {
  // Codes are negative numbers held unsigned, so PSN_FIRST is -200 and this is -299. PSN_APPLY
  // (-202) lies between them and is the sheet's; NM_CLICK (-2) lies above and TCN_SELCHANGE (-551)
  // below, so both count as a control's.
  constexpr UINT kSheetLast = PSN_FIRST - 99u;
  return code > PSN_FIRST || code < kSheetLast;
}

// WM_NOTIFY's sheet notifications; TRUE when the apply was refused.
INT_PTR Notify(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, const NMHDR* header) {
  if (header == nullptr || ctx == nullptr || page == nullptr) return FALSE;
  // PSN_APPLY comes as a PSHNOTIFY whose lParam tells OK (TRUE) from Apply.
  if (header->code == PSN_APPLY) {
    return DlgApplySheet(ctx, page, hwnd, reinterpret_cast<const PSHNOTIFY*>(header)->lParam != FALSE);
  }
  if (header->code == PSN_SETACTIVE) {
    UiRecordOf(ctx)->currentPage = page->pageId;
    DlgRefreshPage(ctx, page, 1);
  } else if (header->code == PSN_RESET) {
    ctx->work->subDialogAccepted = 0;
  } else if (header->code == PSN_HELP) {
    HelpForPage(ctx, page, hwnd);
  }
  // For PSN_SETACTIVE, FALSE lets the page become active.
  return FALSE;
}

void Paint(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
  if (page == nullptr || page->hwnd == nullptr) return;
  // Leaves without BeginPaint. The dialog procedure answers 0 for WM_PAINT, so the default
  // handling still runs and validates the region.
  if (DlgAnyItemChanged(ctx) != 0) {
    DlgRefreshPage(ctx, page, 0);
    return;
  }
  PAINTSTRUCT ps{};
  BeginPaint(hwnd, &ps);
  if (ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) DlgRefreshPage(ctx, page, 0);
  EndPaint(hwnd, &ps);
}

POINT ScreenPoint(HWND hwnd, LPARAM lParam) {
  // The casts keep the sign: with the mouse captured, a point left of the window comes as 0xFFFB
  // and must read as -5, not 65531.
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(hwnd, &p);
  return p;
}

// Mouse moves and releases go to the control that holds the capture, else to
// the one under the point.
bool RouteMouse(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlEntry* control = nullptr;
  // The capture may belong to a window that is no control of this page; the lookup then gives null
  // and the point decides.
  if (HWND capture = GetCapture()) control = UiFindControlByHwnd(ctx, page, capture);
  if (control == nullptr) {
    POINT p = ScreenPoint(hwnd, lParam);
    control = DlgControlAtPoint(page, p.x, p.y);
  }
  if (control == nullptr) return false;
  UiRecord* record = UiRecordOf(ctx);
  // True also when the visible tip belongs to this control, so that the caller doesn't take the
  // tip down while the mouse moves over its own control.
  return CtlDispatchMessage(ctx, page, control, message, wParam, lParam) != 0 ||
         (record->tipWindow != nullptr && record->tipControlId == control->controlId);
}

// Messages not handled by the sheet logic go to the controls, the first
// that handles it ending the walk.
INT_PTR RouteToControls(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  if (page == nullptr) return FALSE;
  // For these two messages wParam is the id of the control concerned, so the others are skipped.
  const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    // WM_MEASUREITEM can come before InitDialog has bound the windows, so a null handle doesn't
    // rule a control out there.
    if (message != WM_MEASUREITEM && control->hwnd == nullptr) continue;
    if (byId && control->controlId != wParam) continue;
    if (CtlDispatchMessage(ctx, page, control, message, wParam, lParam) != 1) continue;
    if (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSCROLLBAR) {
      // Windows takes the answer to a colour message from the return value itself, as a brush, and
      // not from DWLP_MSGRESULT; a plain TRUE would be taken for a brush handle.
      return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR DlgDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Item sizes are asked before the page is known: the hooks without a
  // context, then the measure table.
  if (message == WM_MEASUREITEM) {
    if (UiRunControlHooks(nullptr, nullptr, nullptr, message, wParam, lParam) != 0) return TRUE;
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    const MeasureItemRow* row = measure != nullptr ? UiFindMeasureItem(static_cast<std::uint16_t>(wParam)) : nullptr;
    if (row != nullptr) {
      // A zero in the row leaves the size already in the structure. Without a row the message goes
      // on along the normal path.
      if (row->width > 0) measure->itemWidth = row->width;
      if (row->height > 0) measure->itemHeight = row->height;
      return TRUE;
    }
  }
  SettingsContext* ctx = nullptr;
  PageDescriptor* page = nullptr;
  if (message == WM_INITDIALOG) {
    ctx = reinterpret_cast<SettingsContext*>(lParam);
    // Stored before anything else, since later messages get their context from here. Messages that
    // come earlier read 0 and end at the null check before the switch.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    UiRecord* record = UiRecordOf(ctx);
    // The window isn't bound to a page yet, so the page is found by the record's current id; later
    // messages look it up by window.
    page = record != nullptr ? CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)) : nullptr;
    if (page != nullptr) {
      page->hwnd = hwnd;
      if (record->firstPageId == 0) record->firstPageId = page->pageId;
      DlgInitPage(ctx, nullptr);
    }
  } else {
    ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    page = UiRecordOf(ctx) != nullptr ? UiFindPageByHwnd(ctx, hwnd) : nullptr;
  }
  UiRecord* record = UiRecordOf(ctx);
  // A context without a UI record counts as none, so the code after the null check can use the
  // record freely.
  if (record == nullptr) ctx = nullptr;
  if (message == WM_COMMAND && record != nullptr) record->lastCommandId = LOWORD(wParam);
  DlgResetFollowUp(ctx, message, wParam, lParam, 0);
  if (ctx != nullptr && UiRunControlHooks(ctx, page, nullptr, message, wParam, static_cast<std::int64_t>(lParam)) == 1) {
    DlgRefreshPage(ctx, page, 0);
    // WM_PAINT answers FALSE even when a hook took it, so that the default handling validates the
    // region; otherwise Windows would keep sending it.
    return message == WM_PAINT ? FALSE : TRUE;
  }
  if (ctx == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      if (page != nullptr) InitDialog(ctx, page, hwnd);
      return TRUE;
    case WM_COMMAND:
      return DlgOnCommand(ctx, page, hwnd, wParam, lParam);
    case kMsgShowAlert:
      DlgShowPendingAlert(ctx, page, wParam, lParam);
      return 0;
    case kMsgRescalePage:
      DlgRescalePage(ctx, hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kTipTimerId) DlgOnTooltipTimer(ctx, hwnd);
      if (wParam == kRefreshBehindTimerId) {
        // Windows timers repeat, so it is stopped before the refresh to fire just once.
        KillTimer(hwnd, kRefreshBehindTimerId);
        DlgRefreshPageLeftBehind(ctx, page);
      }
      return 0;
    case WM_DESTROY:
      // The tip goes with its page; the controls still see the message.
      DlgForgetPageTooltip(ctx, hwnd);
      break;
    case WM_NOTIFY: {
      DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
      // The sheet's notifications are the page's; a control's own (a tab
      // changed) goes on to the controls.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || !IsControlNotification(header->code)) return Notify(ctx, page, hwnd, header);
      break;
    }
    case WM_PAINT:
      Paint(ctx, page, hwnd);
      return 0;
    case WM_ERASEBKGND:
      DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
      if (page != nullptr && page->hwnd != nullptr) DlgRefreshPage(ctx, page, 0);
      return 0;
    case WM_NCPAINT:
      return 0;
    case WM_CONTEXTMENU: {
      DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
      const auto target = reinterpret_cast<HWND>(wParam);
      // The target is the dialog itself when no child took the click, as over a disabled control;
      // the point then finds the control. It is already in screen coordinates, unlike those of the
      // mouse messages.
      if (target != hwnd) {
        DlgShowControlHelp(hwnd, target, message);
      } else if (page != nullptr) {
        ControlEntry* control =
            DlgControlAtPoint(page, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (control != nullptr && (control->flags & kFlagHiddenFunctions) == 0) {
          DlgShowControlHelp(hwnd, control->hwnd, message);
        }
      }
      return TRUE;
    }
    case WM_HELP: {
      DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info != nullptr) DlgShowControlHelp(hwnd, reinterpret_cast<HWND>(info->hItemHandle), message);
      return TRUE;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (page != nullptr && !RouteMouse(ctx, page, hwnd, message, wParam, lParam) && message == WM_MOUSEMOVE) {
        DlgUpdateTooltip(ctx, nullptr, hwnd, 0, 0);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONDBLCLK:
      if (page != nullptr && (wParam & MK_CONTROL) != 0 && (wParam & MK_SHIFT) != 0) {
        POINT p = ScreenPoint(hwnd, lParam);
        ControlEntry* control = DlgControlAtPoint(page, p.x, p.y);
        if (control != nullptr && (control->flags & kFlagHiddenFunctions) != 0) {
          // Lives on the stack, so a receiver may use it only during the call.
          UcfPageControlEvent event{page, control};
          UcfSendEvent(ctx, kEventHiddenClick, &event);
        }
      }
      return 0;
    default:
      break;
  }
  return RouteToControls(ctx, page, hwnd, message, wParam, lParam);
}

void DlgRescalePage(SettingsContext* ctx, HWND hwnd) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || hwnd == nullptr) return;
  PageDescriptor* page = UiFindPageByHwnd(ctx, hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  const int targetW = client.right - 3, targetH = client.bottom - 3;
  // Starting from the target keeps the used size from falling below it: a page is shrunk when
  // needed, never enlarged.
  int usedW = targetW, usedH = targetH;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    usedW = r.right > usedW ? r.right : usedW;
    usedH = r.bottom > usedH ? r.bottom : usedH;
  }
  const bool scale = usedW > targetW || usedH > targetH;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (scale) {
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      // With a client width of 403 the target is 400; if the widest child ends at 500, a child
      // from 250 to 500 moves to 200 to 400. Edges are scaled rather than sizes, so children that
      // touch still touch after rounding. An axis that fits has used equal to target and stays
      // unchanged.
      const int left = MulDiv(r.left, targetW, usedW), top = MulDiv(r.top, targetH, usedH);
      const int right = MulDiv(r.right, targetW, usedW), bottom = MulDiv(r.bottom, targetH, usedH);
      MoveWindow(child, left, top, right - left, bottom - top, TRUE);
    }
    // Labels and frames show now; the controls with the refresh.
    if (page == nullptr || !IsControlOfPage(page, child)) ShowWindow(child, SW_SHOW);
  }
  EnableWindow(hwnd, TRUE);
  record->pageInitInProgress = 0;
  // Changes noted up to here are dropped before the page's refresh, after the flag is down.
  DlgClearItemChanges(ctx);
  DlgRefreshPage(ctx, page, 1);
}
