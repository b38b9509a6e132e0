// The order in which windows see their messages: focus swaps, sends against
// posts, paint at idle, timers on the test clock, dialogs ended during their
// initialisation and nested dialogs.
#include <functional>

#include "template_builder.h"
#include "ui_fixture.h"

namespace kvdltest {
namespace {

using Strings = std::vector<std::string>;

// Only the title is set; style, size and items keep the builder's defaults. The returned template
// owns the bytes, so it has to outlive the dialog call that reads them.
AlignedTemplate PlainDialog(const std::u16string& title) {
  TemplateBuilder b;
  b.title = title;
  return AlignedTemplate(b.Bytes());
}

// Nested dialog boxes: the outer opens the inner from a posted message; the
// inner ends the outer first, then itself.
HWND g_outer = nullptr;
INT_PTR CALLBACK InnerProc(HWND h, UINT msg, WPARAM, LPARAM) {
  // Posted, not handled here, so that WM_USER is taken off the queue by the inner dialog's own
  // loop, while the outer's handler is still waiting beneath it.
  if (msg == WM_INITDIALOG) PostMessageW(h, WM_USER, 0, 0);
  if (msg == WM_USER) {
    // This stores 5 as the outer's result and marks it finished. Its dialog call cannot return
    // yet, because OuterProc is still inside the call that runs the inner dialog.
    EndDialog(g_outer, 5);
    UiTest::Log().push_back("inner ends outer");
    EndDialog(h, 7);
    return TRUE;
  }
  return FALSE;
}
INT_PTR CALLBACK OuterProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // InnerProc reaches the outer dialog only through this global, so it is set before the posted
    // WM_USER can open the inner one.
    g_outer = h;
    PostMessageW(h, WM_USER, 0, 0);
  }
  if (msg == WM_USER) {
    AlignedTemplate inner = PlainDialog(u"Inner");
    INT_PTR r = DialogBoxIndirectParamW(nullptr, inner.get(), h, InnerProc, 0);
    UiTest::Log().push_back("inner returned " + std::to_string(r));
    // The outer was already ended with 5, but it is destroyed only after this handler returns to
    // its loop. The handle is therefore still valid here and the log says "yes".
    UiTest::Log().push_back(std::string("outer still open ") + (IsWindow(h) ? "yes" : "no"));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EndInInitProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) EndDialog(h, 42);
  // A line here would break the case: its expected log holds nothing but "returned 42".
  if (msg == WM_SHOWWINDOW) UiTest::Log().push_back("shown");
  return FALSE;
}

// The whole log must equal expected, so a missing, extra or swapped line fails the case. The
// fixture is passed in because the lambdas capture nothing.
struct OrderCase {
  const char* name;
  std::function<void(UiTest&)> run;
  Strings expected;
};

class MessageOrder : public UiTest {};

LRESULT CALLBACK SendsAndPosts(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    HWND other = reinterpret_cast<HWND>(GetWindowLongPtrW(h, GWLP_USERDATA));
    UiTest::Log().push_back("a:USER");
    // Posted first but seen last: the send below calls the other window's procedure at once,
    // inside this handler, while the post waits until Pump fetches it.
    PostMessageW(other, WM_USER + 1, 0, 0);
    SendMessageW(other, WM_USER + 2, 0, 0);
    UiTest::Log().push_back("a:USER done");
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(MessageOrder, CasesSeeTheirMessagesInWindowsOrder) {
  const std::vector<OrderCase> table = {
      {"focus swap: the old window loses focus before the new one gains it",
       [](UiTest& t) {
         UiTest& m = t;
         HWND top = m.MakeWindow("top");
         HWND a = m.MakeWindow("a", top), b = m.MakeWindow("b", top);
         // The focus is placed before Watch, so that only the swap from a to b is logged.
         SetFocus(a);
         m.Watch({WM_SETFOCUS, WM_KILLFOCUS});
         SetFocus(b);
         EXPECT_EQ(GetFocus(), b);
       },
       {"a:KILLFOCUS", "b:SETFOCUS"}},
      {"a send inside a handler runs at once, a post after the handler",
       [](UiTest& t) {
         UiTest& m = t;
         HWND a = m.MakeWindow("a"), b = m.MakeWindow("b");
         SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SendsAndPosts));
         SetWindowLongPtrW(a, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
         m.Pump();
         // Only b's two messages are watched; the "a:" lines are written by SendsAndPosts, which
         // has replaced a's procedure.
         m.Watch({WM_USER + 1, WM_USER + 2});
         PostMessageW(a, WM_USER, 0, 0);
         m.Pump();
       },
       {"a:USER", "b:USER+2", "a:USER done", "b:USER+1"}},
      {"paint waits until the queue is empty",
       [](UiTest& t) {
         UiTest& m = t;
         HWND a = m.MakeWindow("a");
         m.Pump();
         m.Watch({WM_PAINT, WM_USER, WM_USER + 1});
         // Invalidated before either post, yet WM_PAINT is produced only when no posted message is
         // left, so it comes third.
         InvalidateRect(a, nullptr, TRUE);
         PostMessageW(a, WM_USER, 0, 0);
         PostMessageW(a, WM_USER + 1, 0, 0);
         m.Pump();
       },
       {"a:USER", "a:USER+1", "a:PAINT"}},
      {"parents paint before their children",
       [](UiTest& t) {
         UiTest& m = t;
         HWND top = m.MakeWindow("top");
         m.MakeWindow("child", top);
         m.Pump();
         m.Watch({WM_PAINT});
         InvalidateRect(top, nullptr, TRUE);
         m.Pump();
       },
       {"top:PAINT", "child:PAINT"}},
      {"a timer of 1000 ms fires when the clock has moved 1000 ms",
       [](UiTest& t) {
         UiTest& m = t;
         HWND a = m.MakeWindow("a");
         m.Pump();
         ULONGLONG start = GetTickCount64();
         SetTimer(a, 7, 1000, nullptr);
         m.Watch({WM_TIMER});
         MSG msg{};
         m.Pump();  // polling lets no time pass
         EXPECT_TRUE(UiTest::Log().empty());
         // The queue is empty, so the wait advances the test clock to the timer's due time. That
         // is why the elapsed time below can be compared with exactly 1000.
         ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));  // waiting does
         EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
         EXPECT_EQ(msg.wParam, 7u);
         EXPECT_EQ(GetTickCount64() - start, 1000u);
         DispatchMessageW(&msg);
         KillTimer(a, 7);
       },
       {"a:TIMER"}},
      {"EndDialog in WM_INITDIALOG returns its value without showing the dialog",
       [](UiTest&) {
         AlignedTemplate tmpl = PlainDialog(u"Ends at once");
         INT_PTR r = DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, EndInInitProc, 0);
         UiTest::Log().push_back("returned " + std::to_string(r));
       },
       {"returned 42"}},
      {"nested dialogs return innermost first",
       [](UiTest&) {
         AlignedTemplate outer = PlainDialog(u"Outer");
         INT_PTR r = DialogBoxIndirectParamW(nullptr, outer.get(), nullptr, OuterProc, 0);
         UiTest::Log().push_back("outer returned " + std::to_string(r));
       },
       {"inner ends outer", "inner returned 7", "outer still open yes", "outer returned 5"}},
  };
  for (const OrderCase& c : table) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each case tears down first and then builds a
    // fresh fixture. The last case is left for the framework's own TearDown, which keeps the pairs
    // balanced.
    TearDown();
    SetUp();
    c.run(*this);
    EXPECT_EQ(Log(), c.expected);
    EXPECT_TRUE(plat::ui::Failures().empty());
  }
}

WNDPROC g_classProc = nullptr;
LRESULT CALLBACK Subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) UiTest::Log().push_back("subclass");
  // The previous procedure has to be called through CallWindowProcW, since the value
  // SetWindowLongPtrW returns may be a handle and not a plain function address.
  return CallWindowProcW(g_classProc, h, msg, wp, lp);
}

TEST_F(MessageOrder, SubclassedWindowSeesMessagesBeforeItsClassProcedure) {
  HWND a = MakeWindow("a");
  Watch({WM_USER});
  g_classProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  ASSERT_NE(g_classProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(a, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
  SendMessageW(a, WM_USER, 0, 0);
  PostMessageW(a, WM_USER, 0, 0);
  Pump();
  // One send and one post give four lines: each message passes Subclass first and then the class
  // procedure it forwards to.
  EXPECT_EQ(Log(), (Strings{"subclass", "a:USER", "subclass", "a:USER"}));
  // The class keeps its own procedure, as GetClassInfoExW shows.
  WNDCLASSEXW wc{};
  ASSERT_TRUE(GetClassInfoExW(nullptr, kRecordClass, &wc));
  EXPECT_EQ(wc.lpfnWndProc, g_classProc);
}

}  // namespace
}  // namespace kvdltest
