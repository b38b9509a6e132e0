// Dialogs: made from templates (controls in template order, WM_INITDIALOG,
// focus to the first tab stop), the dialog class and its default procedure,
// modal dialog boxes on the shared modal loop, dialog keys and the dialog
// item helpers.
#include <algorithm>
#include <limits>

#include "platform/gdi/dc.h"
#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {

// Builds dialogs and answers their messages. The template-based calls meet in CreateFromTemplate,
// which parses the bytes, makes the window and its controls and sends WM_INITDIALOG; the DialogBox
// calls then pass the window to RunModalLoop. Each dialog's state, such as its font, base units,
// default id and saved focus, sits in a DialogInfo reached through the window. DefDlgProcW asks
// the dialog procedure first and acts itself only when that returns 0, while IsDialogMessageW
// turns keys into messages for it. Sent messages can destroy the dialog, so its handle is checked
// again after them.
HWND CreateWindowRow(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                     std::shared_ptr<DialogInfo> dialog);

namespace {

// The class of dialogs whose template names none.
constexpr char16_t kDialogClass[] = u"#32770";

// Both creation paths call this before they make a window. The extra bytes hold the DWLP_ slots,
// among them the procedure and the message result.
void EnsureDialogClass() { RegisterSystemClass(kDialogClass, DefDlgProcW, DLGWINDOWEXTRA); }

// Gives shared ownership, so a caller's DialogInfo stays alive even if the window is destroyed
// while it works. Null means the window is no dialog.
std::shared_ptr<DialogInfo> InfoOf(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  return w ? w->dialog : nullptr;
}

// Dialog base units of the template's font: the 8-point dialog font at
// 96 DPI averages 6 x 13 pixels and scales with its point size; without a
// font the system font's 8 x 16.
void BaseUnits(const DialogTemplate& t, DialogInfo& info) {
  if (!(t.style & DS_SETFONT)) {
    info.baseX = 8;
    info.baseY = 16;
    return;
  }
  int pt = t.pointSize >= 1 && t.pointSize <= 72 ? t.pointSize : 8;
  // Adding 4 before dividing by 8 rounds to the nearest pixel: 9 points give 7 x 15.
  info.baseX = std::max(1, (6 * pt + 4) / 8);
  info.baseY = std::max(1, (13 * pt + 4) / 8);
}

// The font a DS_SETFONT template names: its point size at the screen's 96
// dots per inch, weight, italic and character set (a classic template
// names only size and face).
HFONT TemplateFont(const DialogTemplate& t) {
  if (!(t.style & DS_SETFONT)) return nullptr;
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading. The 36 rounds to
  // nearest: 8 points give (768 + 36) / 72 = 11, so -11.
  lf.lfHeight = -((t.pointSize * 96 + 36) / 72);
  lf.lfWeight = t.extended ? t.weight : 0;
  lf.lfItalic = t.extended ? t.italic : 0;
  lf.lfCharSet = t.extended ? t.charset : 1 /*DEFAULT_CHARSET*/;
  // The name is cut to leave room for the terminator, which the zeroed LOGFONTW already holds.
  std::size_t n = std::min<std::size_t>(t.font.size(), LF_FACESIZE - 1);
  for (std::size_t i = 0; i < n; ++i) lf.lfFaceName[i] = t.font[i];
  return CreateFontIndirectW(&lf);
}

// A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY: with 6 x 13, a
// size of 50 x 14 becomes 75 x 22. The size is scaled apart from the position, so equal controls
// come out equal wherever they stand.
RECT DluToPixels(const DialogInfo& info, int x, int y, int cx, int cy) {
  int left = x * info.baseX / 4, top = y * info.baseY / 8;
  return RECT{left, top, left + cx * info.baseX / 4, top + cy * info.baseY / 8};
}

// The dialog's way of focusing a control: an edit shows its whole text
// selected, so typing replaces it.
void FocusControl(HWND target) {
  SetFocus(target);
  if (target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessageW(target, 0x00B1 /*EM_SETSEL*/, 0, -1);
}

// The first tab stop of the dialog, as WM_INITDIALOG's wParam names it.
HWND FirstTabStop(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

HWND CreateFromTemplate(HINSTANCE instance, const BYTE* data, std::size_t size, HWND parent, DLGPROC proc,
                        LPARAM param, int resourceId, bool asChild = false) {
  EnsureDialogClass();
  DialogTemplate t;
  if (!ReadDialogTemplate(data, size, t)) return FailWith(ERROR_INVALID_DATA, HWND{});
  auto info = std::make_shared<DialogInfo>();
  // Stored before the window exists, because DWLP_DLGPROC can be set only afterwards; ProcOf also
  // uses it for a class without the extra bytes.
  info->proc = proc;
  info->templateId = resourceId;
  BaseUnits(t, *info);

  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  // A property-sheet page is a control-parent child of its frame, whatever
  // its template says.
  if (asChild) style = (style & ~(WS_POPUP | WS_VISIBLE | WS_THICKFRAME | DS_MODALFRAME)) | DS_CONTROL;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // Pages reach this block too, since DS_CONTROL was just added for them. It must run before the
  // frame is measured, because dropping the caption changes the frame.
  if (style & DS_CONTROL) {
    style = (style & ~(WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT r = DluToPixels(*info, t.x, t.y, t.cx, t.cy);
  // The template gives the client area, and this grows it to the whole window. The left and top
  // edges move outwards as well, so it is the client area that lands on the template's position.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = r.left, y = r.top;
  if (!(style & WS_CHILD)) {
    // A top-level dialog sits relative to its owner's client area, or in
    // the middle of the screen with DS_CENTER.
    POINT origin{0, 0};
    if (parent) ClientToScreen(GetAncestor(parent, GA_ROOT), &origin);
    x += origin.x;
    y += origin.y;
    // Centring replaces the position worked out above, owner or not.
    if (style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    }
  }
  std::u16string clsName;
  LPCWSTR cls = kDialogClass;
  if (t.cls.isOrdinal)
    cls = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(t.cls.ordinal));
  else if (!t.cls.name.empty())
    cls = (clsName = t.cls.name).c_str();
  // WS_VISIBLE is held back so that the dialog is not seen half built; it is shown at the end,
  // after WM_INITDIALOG.
  HWND dlg = CreateWindowRow(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, w, h, parent, nullptr,
                             instance, reinterpret_cast<LPVOID>(param), info);
  if (!dlg) return nullptr;
  if (GetWindowLongPtrW(dlg, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(DefDlgProcW) || FindQuiet(dlg)->extraBytes >= DLGWINDOWEXTRA)
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The template's font goes to the dialog before its controls are made and
  // to each control as it is made; the dialog owns it.
  info->font = TemplateFont(t);
  if (info->font) {
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), 0);
    // The dialog procedure sees WM_SETFONT and may destroy the window. The font is not lost then,
    // as the DialogInfo deletes it with its last reference.
    if (!IsWindow(dlg)) return nullptr;
  }

  for (const DialogItem& item : t.items) {
    std::u16string name;
    if (item.cls.isOrdinal) {
      // An unknown ordinal leaves the name empty, so no control is made and the item fails just as
      // one with an unregistered class does.
      const char16_t* predefined = PredefinedClassName(item.cls.ordinal);
      if (predefined) name = predefined;
    } else {
      name = item.cls.name;
    }
    // An ordinal title (an icon or bitmap id) reaches the control as the
    // two units 0xFFFF, id.
    char16_t ordinalTitle[3] = {0xFFFF, item.title.ordinal, 0};
    LPCWSTR title = item.title.isOrdinal ? ordinalTitle : item.title.name.c_str();
    RECT cr = DluToPixels(*info, item.x, item.y, item.cx, item.cy);
    HWND ctl = name.empty() ? nullptr
                            : CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, name.c_str(), title,
                                              item.style | WS_CHILD, cr.left, cr.top, cr.right - cr.left,
                                              cr.bottom - cr.top, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)),
                                              instance, const_cast<BYTE*>(item.data));
    // Making a control can run dialog code that destroys the dialog. This test comes before the
    // failure path, which would otherwise destroy a dead handle.
    if (!IsWindow(dlg)) return nullptr;
    if (ctl && info->font) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), 0);
    if (!ctl && !(t.style & DS_NOFAILCREATE)) {
      // The error is saved first because DestroyWindow may change it.
      DWORD error = GetLastError();
      DestroyWindow(dlg);
      return FailWith(error ? error : ERROR_CANNOT_FIND_WND_CLASS, HWND{});
    }
  }
  HWND first = FirstTabStop(dlg);
  // Sent once all controls exist, so the procedure can reach each of them by id. The return value
  // tells whether the default focus is wanted.
  LRESULT setFocus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  // TRUE from WM_INITDIALOG: the first tab stop takes the focus when the
  // dialog becomes active.
  if (setFocus && first && IsWindow(first)) info->focusSaved = first;
  // A procedure may already have called EndDialog during WM_INITDIALOG; such a dialog is returned
  // without being shown.
  if ((t.style & WS_VISIBLE) && !ModalEnded(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

// The template bytes of an RT_DIALOG resource; the size bounds the reader.
bool FindTemplate(HINSTANCE instance, LPCWSTR name, const BYTE*& data, std::size_t& size) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(instance, res);
  data = static_cast<const BYTE*>(LockResource(loaded));
  size = SizeofResource(instance, res);
  return data != nullptr;
}

// A resource named by a string has no number and is reported as 0.
int ResourceIdOf(LPCWSTR name) { return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0; }

// Memory templates come without a size; the caller vouches for them as on
// Windows.
constexpr std::size_t kUnboundedTemplate = std::numeric_limits<std::size_t>::max() / 2;

INT_PTR RunDialogBox(HWND dlg, int resourceId) {
  // A dialog that could not be made gives -1, which keeps failure apart from a result of 0 passed
  // to EndDialog.
  if (!dlg) return -1;
  return RunModalLoop(dlg, ModalKind::Dialog, resourceId);
}

// For these messages the procedure's own return value is the answer, such as a brush or an item
// index; for the others it only says "handled" and the answer is in DWLP_MSGRESULT.
bool WantsResultAsIs(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG || msg == 0x0039 /*WM_COMPAREITEM*/ ||
         msg == 0x002E /*WM_VKEYTOITEM*/ || msg == 0x002F /*WM_CHARTOITEM*/ || msg == 0x0037 /*WM_QUERYDRAGICON*/;
}

// Read afresh for each message, so a procedure replaced through DWLP_DLGPROC is in force from the
// next one.
DLGPROC ProcOf(HWND dlg, const DialogInfo& info) {
  auto w = FindQuiet(dlg);
  if (w && w->extraBytes >= DLGWINDOWEXTRA)
    return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
  return info.proc;
}

// Tab stops in z-order, descending into child dialogs that hold controls.
void CollectTabStops(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    auto w = FindQuiet(c);
    // Tested before descending, so a hidden or disabled container takes all its controls out of
    // the tab order.
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
    if (w->exStyle & WS_EX_CONTROLPARENT)
      CollectTabStops(c, out);
    else if (w->style & WS_TABSTOP)
      out.push_back(c);
  }
}

}  // namespace

DialogInfo::~DialogInfo() {
  if (font) DeleteObject(font);
}

bool IsDialogWindow(HWND hwnd) { return InfoOf(hwnd) != nullptr; }

bool PageTemplateSize(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, POINT* pixels) {
  const BYTE* data = reinterpret_cast<const BYTE*>(indirect);
  std::size_t size = kUnboundedTemplate;
  // A template given in memory wins over the name, and no resource is looked up for it.
  if (!indirect && !FindTemplate(instance, templateName, data, size)) return false;
  DialogTemplate t;
  if (!ReadDialogTemplate(data, size, t)) return false;
  DialogInfo info;
  BaseUnits(t, info);
  // With the position at zero, right and bottom are the size itself. This is the client size,
  // without a frame.
  RECT r = DluToPixels(info, 0, 0, t.cx, t.cy);
  *pixels = POINT{r.right, r.bottom};
  return true;
}

// The caption is left untouched when the template cannot be found or read.
bool PageTemplateCaption(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, std::u16string& caption) {
  const BYTE* data = reinterpret_cast<const BYTE*>(indirect);
  std::size_t size = kUnboundedTemplate;
  if (!indirect && !FindTemplate(instance, templateName, data, size)) return false;
  DialogTemplate t;
  if (!ReadDialogTemplate(data, size, t)) return false;
  caption = t.title;
  return true;
}

HWND CreatePageDialog(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, HWND frame, DLGPROC proc,
                      LPARAM param) {
  const BYTE* data = reinterpret_cast<const BYTE*>(indirect);
  std::size_t size = kUnboundedTemplate;
  if (!indirect && !FindTemplate(instance, templateName, data, size)) return nullptr;
  // The final true makes this a page: a child of the frame without a caption, whatever the
  // template's style.
  return CreateFromTemplate(instance, data, size, frame, proc, param, indirect ? 0 : ResourceIdOf(templateName), true);
}

// The first half of making a dialog without a template. No WM_INITDIALOG is sent here, so the
// caller can add its controls and then call FinishDialogFrame. WS_VISIBLE is dropped and neither
// half shows the window.
HWND CreateDialogFrame(HWND owner, DWORD style, DWORD exStyle, const std::u16string& title, RECT client, DLGPROC proc,
                       LPARAM param) {
  EnsureDialogClass();
  auto info = std::make_shared<DialogInfo>();
  info->proc = proc;
  AdjustWindowRectEx(&client, style, FALSE, exStyle);
  HWND dlg = CreateWindowRow(exStyle, kDialogClass, title.c_str(), style & ~WS_VISIBLE, client.left, client.top,
                             client.right - client.left, client.bottom - client.top, owner, nullptr, nullptr,
                             reinterpret_cast<LPVOID>(param), info);
  if (dlg) SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  return dlg;
}

// The second half: call it once the controls exist, since the first tab stop is looked up here.
// False means that the window is no dialog or was destroyed during WM_INITDIALOG. The focus is
// only noted, to be set on activation.
bool FinishDialogFrame(HWND dlg, LPARAM param) {
  auto info = InfoOf(dlg);
  if (!info) return false;
  HWND first = FirstTabStop(dlg);
  LRESULT setFocus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return false;
  if (setFocus && first && IsWindow(first)) info->focusSaved = first;
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC fn,
                                           LPARAM param) {
  if (!tmpl) return plat::FailWith(ERROR_INVALID_PARAMETER, HWND{});
  return CreateFromTemplate(instance, reinterpret_cast<const BYTE*>(tmpl), kUnboundedTemplate, parent, fn, param, 0);
}

extern "C" HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC fn, LPARAM param) {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!FindTemplate(instance, templateName, data, size)) return nullptr;
  return CreateFromTemplate(instance, data, size, parent, fn, param, ResourceIdOf(templateName));
}

extern "C" INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC fn,
                                           LPARAM param) {
  if (!tmpl) return plat::FailWith(ERROR_INVALID_PARAMETER, INT_PTR{-1});
  HWND dlg = CreateFromTemplate(instance, reinterpret_cast<const BYTE*>(tmpl), kUnboundedTemplate, parent, fn, param, 0);
  return RunDialogBox(dlg, 0);
}

extern "C" INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC fn, LPARAM param) {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!FindTemplate(instance, templateName, data, size)) return -1;
  int id = ResourceIdOf(templateName);
  return RunDialogBox(CreateFromTemplate(instance, data, size, parent, fn, param, id), id);
}

extern "C" BOOL EndDialog(HWND dlg, INT_PTR result) {
  auto info = InfoOf(dlg);
  if (!info) return plat::Fail(ERROR_INVALID_WINDOW_HANDLE);
  EndModal(dlg, result);
  return TRUE;
}

extern "C" LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto info = InfoOf(dlg);
  if (!info) return DefWindowProcW(dlg, msg, wParam, lParam);
  // Cleared so that an earlier message's result is not returned for this one. A message sent to
  // the dialog from inside its procedure clears it too, so a procedure should set its result just
  // before it returns.
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
  DLGPROC proc = ProcOf(dlg, *info);
  INT_PTR handled = proc ? proc(dlg, msg, wParam, lParam) : 0;
  // The procedure may have destroyed the dialog, and then there is no DWLP_MSGRESULT left to read.
  if (!IsWindow(dlg)) return handled;
  if (handled) return WantsResultAsIs(msg) ? handled : GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
  switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_CLOSE: {
      // Closing is Cancel, unless the Cancel button is disabled.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      // Posted rather than sent, so WM_CLOSE is finished before the command can end the dialog.
      // Without a Cancel button the command still goes out, with a null handle.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageW(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // The high word DC_HASDEFID marks the id in the low word as valid.
    case DM_GETDEFID: {
      // The id DM_SETDEFID set, else the push button drawn as the default;
      // a dialog with neither has no default (0).
      if (info->defId) return MAKELONG(info->defId, DC_HASDEFID);
      for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    // Setting 0 clears the id, and DM_GETDEFID goes back to looking for a button drawn as the
    // default.
    case DM_SETDEFID: info->defId = static_cast<WORD>(wParam); return TRUE;
    case WM_NEXTDLGCTL: {
      // The low word of lParam decides what wParam is: a control handle when nonzero, otherwise a
      // direction where nonzero means the previous stop.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : GetNextDlgTabItem(dlg, GetFocus(), wParam ? TRUE : FALSE);
      if (target) FocusControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a control inside this dialog is remembered, so a later activation cannot send the
        // focus to another window.
        if (focus && IsChild(dlg, focus)) info->focusSaved = focus;
      } else {
        // The remembered control may have been destroyed meanwhile, hence the check. With no tab
        // stop either, the dialog itself takes the focus.
        HWND target = IsWindow(info->focusSaved) ? info->focusSaved : FirstTabStop(dlg);
        FocusControl(target ? target : dlg);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND target = IsWindow(info->focusSaved) ? info->focusSaved : FirstTabStop(dlg);
      if (target) FocusControl(target);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(dlg, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    // The procedure gave no brush, and 0 passes that on instead of asking DefWindowProcW.
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: return 0;
    default: return DefWindowProcW(dlg, msg, wParam, lParam);
  }
}

extern "C" BOOL IsDialogMessageW(HWND dlg, LPMSG msg) {
  // FALSE leaves the message to the caller's loop. TRUE means it was handled or dispatched here,
  // so the caller must not dispatch it again.
  if (!msg || !dlg || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control is asked about this very key first; if it wants the key, the break below leads
    // to the ordinary dispatch.
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool all = (code & DLGC_WANTALLKEYS) != 0;
    switch (msg->wParam & 0xFFFF) {
      case VK_TAB:
        if (all || (code & DLGC_WANTTAB)) break;
        // lParam 0 makes wParam a direction: 1 goes back with Shift held, 0 goes forward.
        SendMessageW(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return TRUE;
      case VK_RETURN: {
        if (all) break;
        // The focused push button, else the default id, else IDOK.
        int id = IDOK;
        // Enter on a focused push button presses that button, even when another one is the
        // default.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          id = GetDlgCtrlID(msg->hwnd);
        } else {
          LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
          if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
        }
        HWND ctl = GetDlgItem(dlg, id);
        // A disabled button swallows the key without a command. An id with no control still sends
        // the command, so a dialog without an OK button hears of Enter.
        if (!ctl || IsWindowEnabled(ctl))
          SendMessageW(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
        return TRUE;
      }
      case VK_ESCAPE: {
        if (all) break;
        HWND ctl = GetDlgItem(dlg, IDCANCEL);
        if (!ctl || IsWindowEnabled(ctl))
          SendMessageW(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
        return TRUE;
      }
      default: break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

extern "C" HWND GetDlgItem(HWND dlg, int id) {
  if (FindOwn(dlg) == nullptr && !Find(dlg)) return nullptr;
  // Only direct children are searched, and with duplicate ids the first in z-order is returned.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  return plat::FailWith(ERROR_CONTROL_ID_NOT_FOUND, HWND{});
}

extern "C" LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND ctl = GetDlgItem(dlg, id);
  return ctl ? SendMessageW(ctl, msg, wParam, lParam) : 0;
}

extern "C" UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int capacity) {
  // Emptied first, so the caller reads an empty string when the control does not exist.
  if (text && capacity > 0) text[0] = 0;
  HWND ctl = GetDlgItem(dlg, id);
  return ctl ? static_cast<UINT>(GetWindowTextW(ctl, text, capacity)) : 0;
}

extern "C" BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND ctl = GetDlgItem(dlg, id);
  return ctl ? SetWindowTextW(ctl, text) : FALSE;
}

extern "C" UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  // Set to FALSE up front, so each early return reports failure; the returned 0 alone could also
  // be a real value.
  if (translated) *translated = FALSE;
  WCHAR text[32] = {};
  if (!GetDlgItemTextW(dlg, id, text, 32)) return 0;
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  bool negative = isSigned && *p == u'-';
  if (negative) ++p;
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + static_cast<unsigned>(*p - u'0');
    // Tested after each digit, so v cannot overflow however long the number is. Signed input may
    // reach 0x80000000 here because -2147483648 is valid.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  // Refuses text left after the number, as in "12a", and a positive 2147483648, which the test in
  // the loop let through.
  if (*p || (isSigned && !negative && v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  // Negated in 64 bits, since 2147483648 has no int form. An input of -5 returns 0xFFFFFFFB.
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

extern "C" BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  // The same bits 0xFFFFFFFF are written as -1 when signed and as 4294967295 when not.
  std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dlg, id, text.c_str());
}

extern "C" BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND ctl = GetDlgItem(dlg, id);
  if (!ctl) return FALSE;
  SendMessageW(ctl, BM_SETCHECK, check, 0);
  // TRUE says only that the control exists; its answer to BM_SETCHECK is not looked at.
  return TRUE;
}

extern "C" UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND ctl = GetDlgItem(dlg, id);
  // A missing control gives 0, the same as an unchecked button.
  return ctl ? static_cast<UINT>(SendMessageW(ctl, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!Find(dlg)) return nullptr;
  std::vector<HWND> stops;
  // Collected again on each call, so controls shown, hidden or disabled since the last one are
  // taken into account.
  CollectTabStops(dlg, stops);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), ctl);
  // A null control, or one that is no tab stop, starts from an end of the list; FirstTabStop
  // relies on this.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  std::ptrdiff_t i = it - stops.begin();
  auto n = static_cast<std::ptrdiff_t>(stops.size());
  // Going back adds n - 1 rather than subtracting 1, so the index never turns negative: with 4
  // stops, back from 0 is 3 % 4 = 3, the last.
  return stops[static_cast<std::size_t>((i + (previous ? n - 1 : 1)) % n)];
}

extern "C" BOOL MapDialogRect(HWND dlg, RECT* rect) {
  auto info = InfoOf(dlg);
  // A null rectangle is reported with the same error as a window that is no dialog.
  if (!info || !rect) return plat::Fail(ERROR_INVALID_WINDOW_HANDLE);
  *rect = RECT{rect->left * info->baseX / 4, rect->top * info->baseY / 8, rect->right * info->baseX / 4,
               rect->bottom * info->baseY / 8};
  return TRUE;
}

// Always the system font's units, low word horizontal. They do not fit a dialog with a font of its
// own, whose units MapDialogRect applies.
extern "C" LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }
