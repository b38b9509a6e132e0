// A fixture for window-system tests: the test clock, a clean driver, a
// message log, and small window classes of its own (a recording window, a
// push button, a three-state check box and a text field) standing in for
// controls.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace kvdltest {

class UiTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // The log: "name:message" for the messages a test watches.
  static std::vector<std::string>& Log();
  static void Watch(std::vector<UINT> messages);
  static std::string Name(HWND h);
  static void SetName(HWND h, const std::string& name);
  static std::string MessageName(UINT msg);

  // A top-level or child window of the recording class.
  HWND MakeWindow(const std::string& name, HWND parent = nullptr, DWORD style = WS_VISIBLE, int id = 0);
  // Dispatches until the queue is empty.
  static void Pump();

  static constexpr const char16_t* kRecordClass = u"TestRecord";
  static constexpr const char16_t* kButtonClass = u"TestButton";
  static constexpr const char16_t* kCheckClass = u"TestCheck";
  static constexpr const char16_t* kTextClass = u"TestText";
};


namespace uidetail {

inline std::vector<std::string> g_log;
inline std::set<UINT> g_watched;
inline std::map<HWND, std::string> g_names;

struct MessageNameRow {
  UINT msg;
  const char* name;
};
inline const MessageNameRow kMessageNames[] = {
    {WM_CREATE, "CREATE"},       {WM_DESTROY, "DESTROY"},       {WM_NCDESTROY, "NCDESTROY"},
    {WM_SETFOCUS, "SETFOCUS"},   {WM_KILLFOCUS, "KILLFOCUS"},   {WM_PAINT, "PAINT"},
    {WM_TIMER, "TIMER"},         {WM_COMMAND, "COMMAND"},       {WM_INITDIALOG, "INITDIALOG"},
    {WM_SHOWWINDOW, "SHOWWINDOW"}, {WM_ACTIVATE, "ACTIVATE"},   {WM_ENABLE, "ENABLE"},
    {WM_LBUTTONDOWN, "LBUTTONDOWN"}, {WM_LBUTTONUP, "LBUTTONUP"}, {WM_MOUSEMOVE, "MOUSEMOVE"},
    {WM_KEYDOWN, "KEYDOWN"},     {WM_KEYUP, "KEYUP"},           {WM_CHAR, "CHAR"},
    {WM_SETCURSOR, "SETCURSOR"}, {WM_NCHITTEST, "NCHITTEST"},   {WM_USER, "USER"},
    {WM_USER + 1, "USER+1"},     {WM_USER + 2, "USER+2"},       {WM_ERASEBKGND, "ERASEBKGND"},
};

inline void Record(HWND h, UINT msg) {
  if (g_watched.count(msg)) g_log.push_back(UiTest::Name(h) + ":" + UiTest::MessageName(msg));
}

inline LRESULT CALLBACK RecordProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Record(h, msg);
  return DefWindowProcW(h, msg, wp, lp);
}

inline void Notify(HWND h, WORD code) {
  SendMessageW(GetParent(h), WM_COMMAND, MAKELONG(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// A push button: a click (press and release inside) notifies the parent.
inline LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Record(h, msg);
  switch (msg) {
    case WM_LBUTTONDOWN: SetFocus(h); SetCapture(h); return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) {
        ReleaseCapture();
        Notify(h, BN_CLICKED);
      }
      return 0;
    case WM_GETDLGCODE: return DLGC_UNDEFPUSHBUTTON;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// A three-state check box: each click steps 0 -> 1 -> 2 -> 0; setting the
// state from code notifies no one.
inline LRESULT CALLBACK CheckProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Record(h, msg);
  switch (msg) {
    case BM_GETCHECK: return GetWindowLongPtrW(h, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(wp)); return 0;
    case WM_LBUTTONUP:
      SetWindowLongPtrW(h, GWLP_USERDATA, (GetWindowLongPtrW(h, GWLP_USERDATA) + 1) % 3);
      Notify(h, BN_CLICKED);
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// A text field: characters append to its text, backspace removes one.
inline LRESULT CALLBACK TextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Record(h, msg);
  switch (msg) {
    case WM_CHAR: {
      WCHAR buffer[256] = {};
      GetWindowTextW(h, buffer, 256);
      std::u16string text = buffer;
      if (wp == VK_BACK) {
        if (!text.empty()) text.pop_back();
      } else if (wp >= 0x20) {
        text.push_back(static_cast<char16_t>(wp));
      }
      SetWindowTextW(h, text.c_str());
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

inline void Register(const char16_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);  // once per process; later calls find it registered
}

}  // namespace uidetail

using namespace uidetail;

inline void UiTest::SetUp() {
  plat::SetTestClock(plat::kFileTimeUnixEpoch, 100000);
  plat::ui::ResetDriving();
  Register(kRecordClass, RecordProc);
  Register(kButtonClass, ButtonProc);
  Register(kCheckClass, CheckProc);
  Register(kTextClass, TextProc);
  g_log.clear();
  g_watched.clear();
  g_names.clear();
}

inline void UiTest::TearDown() {
  for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  plat::ui::ResetDriving();
  plat::UseRealClock();
}

inline std::vector<std::string>& UiTest::Log() { return g_log; }
inline void UiTest::Watch(std::vector<UINT> messages) { g_watched = std::set<UINT>(messages.begin(), messages.end()); }

inline std::string UiTest::Name(HWND h) {
  auto it = g_names.find(h);
  return it == g_names.end() ? "?" : it->second;
}
inline void UiTest::SetName(HWND h, const std::string& name) { g_names[h] = name; }

inline std::string UiTest::MessageName(UINT msg) {
  for (const auto& row : kMessageNames)
    if (row.msg == msg) return row.name;
  return std::to_string(msg);
}

inline HWND UiTest::MakeWindow(const std::string& name, HWND parent, DWORD style, int id) {
  if (parent) style |= WS_CHILD;
  HWND h = CreateWindowExW(0, kRecordClass, nullptr, style, 10, 10, 100, 50, parent,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  SetName(h, name);
  return h;
}

inline void UiTest::Pump() {
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace kvdltest
