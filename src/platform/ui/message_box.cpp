// Message boxes on the shared modal loop, the beep, help calls and the
// clipboard's text.
#include <array>
#include <atomic>
#include <cstring>

#include "platform/lasterror.h"
#include "platform/memory.h"
#include "platform/text/text.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/driving.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// The buttons of each box type, left to right, with their texts.
struct ButtonRow {
  int id;
  const char16_t* text;
};
struct BoxTypeRow {
  UINT type;
  int count;
  std::array<ButtonRow, 3> buttons;
};
constexpr std::array kBoxTypes{
    BoxTypeRow{MB_OK, 1, {ButtonRow{IDOK, u"OK"}, {}, {}}},
    BoxTypeRow{MB_OKCANCEL, 2, {ButtonRow{IDOK, u"OK"}, ButtonRow{IDCANCEL, u"Cancel"}, {}}},
    BoxTypeRow{MB_ABORTRETRYIGNORE, 3,
               {ButtonRow{IDABORT, u"&Abort"}, ButtonRow{IDRETRY, u"&Retry"}, ButtonRow{IDIGNORE, u"&Ignore"}}},
    BoxTypeRow{MB_YESNOCANCEL, 3, {ButtonRow{IDYES, u"&Yes"}, ButtonRow{IDNO, u"&No"}, ButtonRow{IDCANCEL, u"Cancel"}}},
    BoxTypeRow{MB_YESNO, 2, {ButtonRow{IDYES, u"&Yes"}, ButtonRow{IDNO, u"&No"}, {}}},
    BoxTypeRow{MB_RETRYCANCEL, 2, {ButtonRow{IDRETRY, u"&Retry"}, ButtonRow{IDCANCEL, u"Cancel"}, {}}},
};

// Layout in pixels: 75 x 23 buttons 6 apart, 10-pixel margins, a 32-pixel
// icon, 6 x 13 characters of text.
constexpr int kButtonW = 75, kButtonH = 23, kGap = 6, kMargin = 10, kIcon = 32, kCharW = 6, kLineH = 13;
constexpr int kMaxTextW = 400;

std::atomic<int> g_beeps{0};

struct BoxData {
  const BoxTypeRow* row;
};

bool HasButton(const BoxTypeRow& row, int id) {
  for (int i = 0; i < row.count; ++i)
    if (row.buttons[static_cast<std::size_t>(i)].id == id) return true;
  return false;
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      return TRUE;
    case WM_COMMAND: {
      auto* data = reinterpret_cast<const BoxData*>(GetWindowLongPtrW(dlg, DWLP_USER));
      int id = LOWORD(wp);
      // Escape and the close box answer Cancel, or OK in a box with only
      // OK; a box without either ignores them.
      if (id == IDCANCEL && data && !HasButton(*data->row, IDCANCEL)) {
        if (data->row->type != MB_OK) return TRUE;
        id = IDOK;
      }
      if (data && HasButton(*data->row, id)) EndDialog(dlg, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The clipboard owns the blocks handed to it. This clipboard lives in the
// process, so what is still on it when the process ends is freed with it.
struct Clipboard {
  HWND owner = nullptr;
  bool open = false;
  std::vector<std::pair<UINT, HANDLE>> data;
  ~Clipboard() {
    for (auto& entry : data) GlobalFree(entry.second);
  }
};
Clipboard& Board() {
  static Clipboard board;
  return board;
}

void FreeBoardData(Clipboard& b) {
  for (auto& [format, mem] : b.data) GlobalFree(mem);
  b.data.clear();
}

HANDLE FindFormat(const Clipboard& b, UINT format) {
  for (const auto& [f, mem] : b.data)
    if (f == format) return mem;
  return nullptr;
}

// The text formats stand in for each other as the system's do: CF_TEXT is
// made from Unicode text in the ANSI code page, and back. The made block is
// kept with the clipboard's data. Null when neither text is there.
HANDLE SynthesiseText(Clipboard& b, UINT format) {
  const bool wantAnsi = format == CF_TEXT;
  if (!wantAnsi && format != CF_UNICODETEXT) return nullptr;
  HANDLE source = FindFormat(b, wantAnsi ? CF_UNICODETEXT : CF_TEXT);
  if (!source) return nullptr;
  const void* p = GlobalLock(source);
  if (!p) return nullptr;
  const std::size_t size = GlobalSize(source);
  HGLOBAL made = nullptr;
  if (wantAnsi) {
    // The block bounds the text: a text without its terminator ends there.
    auto* text = static_cast<const char16_t*>(p);
    std::size_t n = 0;
    while (n < size / sizeof(char16_t) && text[n]) ++n;
    const int bytes = n == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    made = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(bytes) + 1);
    if (made && bytes > 0) {
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), static_cast<char*>(GlobalLock(made)), bytes, nullptr, nullptr);
      GlobalUnlock(made);
    }
  } else {
    auto* text = static_cast<const char*>(p);
    std::size_t n = 0;
    while (n < size && text[n]) ++n;
    const int units = n == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0);
    made = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (static_cast<std::size_t>(units) + 1) * sizeof(char16_t));
    if (made && units > 0) {
      MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), static_cast<char16_t*>(GlobalLock(made)), units);
      GlobalUnlock(made);
    }
  }
  GlobalUnlock(source);
  if (made) b.data.emplace_back(format, made);
  return made;
}

}  // namespace

std::u16string ClipboardText() {
  Guard g(Lock());
  if (!FindFormat(Board(), CF_UNICODETEXT)) SynthesiseText(Board(), CF_UNICODETEXT);
  for (auto& [format, mem] : Board().data) {
    if (format != CF_UNICODETEXT) continue;
    auto* p = static_cast<const char16_t*>(GlobalLock(mem));
    if (!p) return {};
    // The block bounds the text: a text without its terminator ends there.
    std::size_t cap = GlobalSize(mem) / sizeof(char16_t);
    std::size_t n = 0;
    while (n < cap && p[n]) ++n;
    std::u16string text(p, n);
    GlobalUnlock(mem);
    return text;
  }
  return {};
}

int Beeps() { return g_beeps.load(); }

}  // namespace plat::ui

using namespace plat::ui;

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const BoxTypeRow* row = nullptr;
  for (const BoxTypeRow& r : kBoxTypes)
    if (r.type == (type & MB_TYPEMASK)) row = &r;
  if (!row) return plat::FailWith(ERROR_INVALID_PARAMETER, 0);
  // The texts are copied now: the caller may reuse its buffers while the box
  // is up.
  MessageBoxRecord record{caption ? caption : u"Error", text ? text : u"", type, 0};
  std::size_t longest = 0, lines = 1, run = 0;
  for (char16_t c : record.text) {
    if (c == u'\n') ++lines, run = 0;
    else longest = std::max(longest, ++run);
  }
  bool icon = (type & MB_ICONMASK) != 0;
  int textW = std::min(kMaxTextW, static_cast<int>(longest) * kCharW);
  int textX = kMargin + (icon ? kIcon + kMargin : 0);
  int buttonsW = row->count * kButtonW + (row->count - 1) * kGap;
  int w = std::max(textX + textW, buttonsW) + kMargin;
  int textH = std::max(static_cast<int>(lines) * kLineH, icon ? kIcon : 0);
  int h = kMargin + textH + kMargin + kButtonH + kMargin;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  BoxData data{row};
  if (owner && !IsWindow(owner)) owner = nullptr;
  HWND dlg = CreateDialogFrame(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME,
                               record.caption, RECT{x, y, x + w, y + h}, BoxProc, reinterpret_cast<LPARAM>(&data));
  if (!dlg) return 0;
  if (icon) {
    // The standard icon the type names: MB_ICONHAND, MB_ICONQUESTION,
    // MB_ICONEXCLAMATION or MB_ICONASTERISK (0x10 to 0x40).
    static constexpr WORD kIconOfType[] = {32513, 32514, 32515, 32516};
    const UINT kind = ((type & MB_ICONMASK) >> 4) - 1;
    HWND sign = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIcon,
                                kIcon, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kMessageBoxIconId)),
                                nullptr, nullptr);
    if (sign && kind < std::size(kIconOfType))
      SendMessageW(sign, STM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(kIconOfType[kind]))));
  }
  CreateWindowExW(0, WC_STATICW, record.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, textX, kMargin, textW, textH,
                  dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kMessageBoxTextId)), nullptr, nullptr);
  // The default button: the first, or the one MB_DEFBUTTONn names.
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (def >= row->count) def = 0;
  int bx = (w - buttonsW) / 2;
  for (int i = 0; i < row->count; ++i) {
    const ButtonRow& b = row->buttons[static_cast<std::size_t>(i)];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? DWORD{BS_DEFPUSHBUTTON} : DWORD{BS_PUSHBUTTON}) |
                  (i == 0 ? DWORD{WS_GROUP} : DWORD{0});
    CreateWindowExW(0, WC_BUTTONW, b.text, style, bx + i * (kButtonW + kGap), h - kMargin - kButtonH, kButtonW,
                    kButtonH, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(b.id)), nullptr, nullptr);
  }
  SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(row->buttons[static_cast<std::size_t>(def)].id), 0);
  if (!FinishDialogFrame(dlg, reinterpret_cast<LPARAM>(&data))) return 0;
  if (HWND b = GetDlgItem(dlg, row->buttons[static_cast<std::size_t>(def)].id)) SetFocus(b);
  auto answer = static_cast<int>(RunModalLoop(dlg, ModalKind::MessageBox, 0));
  record.answer = answer;
  RecordMessageBox(record);
  return answer;
}

extern "C" BOOL MessageBeep(UINT) {
  ++g_beeps;
  return TRUE;
}

extern "C" BOOL WinHelpW(HWND, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  RecordHelpCall(HelpRecord{helpFile ? helpFile : u"", command, data});
  return TRUE;
}

extern "C" BOOL OpenClipboard(HWND owner) {
  Guard g(Lock());
  Clipboard& b = Board();
  if (b.open) return plat::Fail(ERROR_ACCESS_DENIED);
  b.open = true;
  b.owner = owner;
  return TRUE;
}

extern "C" BOOL CloseClipboard() {
  Guard g(Lock());
  if (!Board().open) return plat::Fail(ERROR_INVALID_PARAMETER);
  Board().open = false;
  return TRUE;
}

extern "C" BOOL EmptyClipboard() {
  Guard g(Lock());
  if (!Board().open) return plat::Fail(ERROR_INVALID_PARAMETER);
  FreeBoardData(Board());
  return TRUE;
}

extern "C" HANDLE SetClipboardData(UINT format, HANDLE data) {
  Guard g(Lock());
  Clipboard& b = Board();
  if (!b.open || !data) return plat::FailWith(ERROR_INVALID_PARAMETER, HANDLE{});
  for (auto& [f, mem] : b.data)
    if (f == format) {
      GlobalFree(mem);
      mem = data;
      return data;
    }
  b.data.emplace_back(format, data);
  return data;
}

extern "C" HANDLE GetClipboardData(UINT format) {
  Guard g(Lock());
  if (!Board().open) return plat::FailWith(ERROR_INVALID_PARAMETER, HANDLE{});
  if (HANDLE mem = FindFormat(Board(), format)) return mem;
  return SynthesiseText(Board(), format);
}

extern "C" BOOL IsClipboardFormatAvailable(UINT format) {
  Guard g(Lock());
  const Clipboard& b = Board();
  if (FindFormat(b, format)) return TRUE;
  if (format == CF_TEXT) return FindFormat(b, CF_UNICODETEXT) ? TRUE : FALSE;
  if (format == CF_UNICODETEXT) return FindFormat(b, CF_TEXT) ? TRUE : FALSE;
  return FALSE;
}
