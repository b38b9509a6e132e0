// The follow-up dialog guard's reset and the context help of a control.
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/sheet_dll_paths.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"

// Works out when a page's follow-up dialog state is dropped and opens the help of one control. The
// reset acts on the UI record kept with the context; the help call finds its own way from the
// dialog's DWLP_USER pointer to the context, then to page and control.
constexpr WORD kIdClose = 8;

void DlgResetFollowUp(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  bool reset = force != 0;
  if (message == WM_NOTIFY && lParam != 0) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    reset = reset || code == PSN_APPLY || code == PSN_RESET;
  } else if (message == WM_COMMAND) {
    // Only the low word, the control id, is tested, so a notification code in the high word makes
    // no difference.
    const WORD id = LOWORD(wParam);
    reset = reset || id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == kIdClose;
  }
  if (!reset) return;
  record->followUpOpen = 0;
  record->followUpNode = nullptr;
}

void DlgShowControlHelp(HWND dialog, HWND controlWindow, UINT message) {
  if (dialog == nullptr || controlWindow == nullptr) return;
  auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (ctx == nullptr) return;
  PageDescriptor* page = UiFindPageByHwnd(ctx, dialog);
  ControlEntry* control = page != nullptr ? UiFindControlByHwnd(ctx, page, controlWindow) : nullptr;
  // Hidden or greyed controls give no help.
  if (control == nullptr || (control->state & 0x3) != 0 || (control->state & 0xC) != 0) return;
  WCHAR helpFile[kUiTextChars] = {};
  UiGetHelpFilePath(ctx, helpFile, kUiTextChars);
  // WinHelp reads pairs of control id and help id up to a pair of zeros.
  DWORD ids[4] = {control->controlId, control->helpId, 0, 0};
  const auto data = reinterpret_cast<ULONG_PTR>(ids);
  if (message == WM_HELP) {
    WinHelpW(controlWindow, helpFile, HELP_WM_HELP, data);
  } else {
    // A group box passes the dialog's window instead of its own.
    WinHelpW(control->controlType == kCtlGroupBox ? dialog : controlWindow, helpFile, HELP_CONTEXTMENU, data);
  }
}
