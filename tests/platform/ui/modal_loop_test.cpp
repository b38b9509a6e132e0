// Modal loops and the driving script: scripted steps act through the
// message path; loops with nothing to wait for fail fast instead of hanging.
#include "template_builder.h"
#include "ui_fixture.h"

namespace kvdltest {
namespace {

using plat::ui::ModalKind;
using plat::ui::Step;

// The buttons use the standard ids because the dialog keys Enter and Escape arrive as WM_COMMAND
// with IDOK and IDCANCEL, the two ids on which FormProc closes.
constexpr int kCheckId = 101, kTextId = 102, kOkId = IDOK, kCancelId = IDCANCEL;

// The items are in tab order, the check box first. Tests that look for the dialog by its caption
// or in a failure text pass their own title or rely on "Form".
AlignedTemplate FormDialog(const std::u16string& title = u"Form") {
  TemplateBuilder b;
  b.title = title;
  b.items = {
      {UiTest::kCheckClass, 0, u"Option", WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 80, 10, kCheckId, {}},
      {UiTest::kTextClass, 0, u"", WS_VISIBLE | WS_TABSTOP, 0, 10, 30, 80, 12, kTextId, {}},
      {UiTest::kButtonClass, 0, u"OK", WS_VISIBLE | WS_TABSTOP, 0, 90, 80, 50, 14, kOkId, {}},
      {UiTest::kButtonClass, 0, u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 145, 80, 50, 14, kCancelId, {}},
  };
  return AlignedTemplate(b.Bytes());
}

// What the form saw when it closed.
struct FormResult {
  UINT check = 0;
  std::u16string text;
  int ticks = 0;
};
// Kept outside the dialog because its controls are gone once the dialog call returns. FormProc
// only adds to ticks, so a test that reads the result resets it first.
FormResult g_form;

INT_PTR CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    // The timer gets no KillTimer; it ends with the window that owns it.
    case WM_INITDIALOG: SetTimer(h, 1, 100, nullptr); return TRUE;
    case WM_TIMER: ++g_form.ticks; return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        // The controls are read before EndDialog, while they certainly exist. The buffer takes 63
        // characters and the terminator; longer text would be cut.
        g_form.check = IsDlgButtonChecked(h, kCheckId);
        WCHAR text[64] = {};
        GetDlgItemTextW(h, kTextId, text, 64);
        g_form.text = text;
        // The button's id becomes the result of the dialog call, so callers can tell IDOK from
        // IDCANCEL.
        EndDialog(h, LOWORD(wp));
      }
      return TRUE;
    default: return FALSE;
  }
}

// A dialog that refuses to close: Escape does nothing.
INT_PTR CALLBACK StubbornProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class ModalLoop : public UiTest {};

TEST_F(ModalLoop, ScriptChecksTypesWaitsAndPressesOk) {
  g_form = FormResult{};
  auto form = plat::ui::ModalWindow(ModalKind::Dialog, 0, u"Form");
  plat::ui::SetScript({
      Step{form, plat::ui::Check(kCheckId, BST_INDETERMINATE)},
      Step{form, plat::ui::Type(kTextId, u"210.0")},
      Step{form, plat::ui::Wait(1000)},
      Step{form, plat::ui::PressOk()},
  });
  AlignedTemplate tmpl = FormDialog();
  ULONGLONG start = GetTickCount64();
  INT_PTR r = DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(g_form.check, BST_INDETERMINATE);  // two clicks of the three-state box
  EXPECT_EQ(g_form.text, u"210.0");
  EXPECT_EQ(g_form.ticks, 10);  // every 100 ms tick of the scripted second
  // Exactly the scripted wait: checking, typing and pressing OK take no time on the test clock.
  EXPECT_EQ(GetTickCount64() - start, 1000u);
  EXPECT_EQ(plat::ui::StepsLeft(), 0u);
  EXPECT_TRUE(plat::ui::Failures().empty()) << plat::ui::Failures().front();
  EXPECT_FALSE(GetTopWindow(nullptr));  // the loop destroyed its dialog
}

TEST_F(ModalLoop, DialogKeysReachTheDialog) {
  struct KeyCase {
    const char* name;
    int vk;
    INT_PTR result;
  };
  const KeyCase cases[] = {{"Enter presses the default OK", VK_RETURN, IDOK},
                           {"Escape presses Cancel", VK_ESCAPE, IDCANCEL}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::ResetDriving();
    // The key is not aimed at a control. The dialog's keyboard handling turns it into a
    // WM_COMMAND, and FormProc passes that id to EndDialog: VK_RETURN gives IDOK, VK_ESCAPE gives
    // IDCANCEL.
    plat::ui::AddStep(Step{plat::ui::AnyWindow(), plat::ui::Key(c.vk)});
    AlignedTemplate tmpl = FormDialog();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), c.result);
    EXPECT_TRUE(plat::ui::Failures().empty());
  }
}

TEST_F(ModalLoop, OwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
  HWND owner = MakeWindow("owner");
  struct Seen {
    // Starts as TRUE so that the test also fails if no WM_COMMAND arrives to overwrite it.
    BOOL ownerEnabled = TRUE;
  };
  // A dialog procedure is a plain function pointer, so the lambda below cannot capture; it can
  // only reach a static. The static keeps its value between runs, hence the reset that follows.
  static Seen seen;
  seen = Seen{};
  plat::ui::SetScript({Step{plat::ui::AnyWindow(), plat::ui::PressCancel()}});
  AlignedTemplate tmpl = FormDialog();
  auto proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
    // Sampled before FormProc runs, because its EndDialog enables the owner again and the disabled
    // state would be missed.
    if (msg == WM_COMMAND) seen.ownerEnabled = IsWindowEnabled(GetWindow(h, GW_OWNER));
    return FormProc(h, msg, wp, lp);
  };
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), owner, proc, 0), IDCANCEL);
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalLoop, UnscriptedDialogFailsFastWithTheWindowTree) {
  AlignedTemplate tmpl = FormDialog(u"Nobody answers");
  // With no script the loop cancels the dialog itself: FormProc receives IDCANCEL and closes in
  // the ordinary way, and one failure is left to explain why.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), IDCANCEL);
  auto failures = plat::ui::Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("\"Nobody answers\""), std::string::npos);
  EXPECT_NE(failures[0].find("no step"), std::string::npos);
  // The leading spaces are part of the check: the control has to appear indented, as a child in
  // the window tree.
  EXPECT_NE(failures[0].find("  TestCheck id=101 \"Option\""), std::string::npos) << failures[0];
}

TEST_F(ModalLoop, DialogRefusingCancelIsEndedAfterThreeTries) {
  AlignedTemplate tmpl = FormDialog(u"Stubborn");
  // StubbornProc ignores the cancel command, so this IDCANCEL comes from the loop ending the
  // dialog by force. The repeated tries still add up to one failure, not one per try.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, StubbornProc, 0), IDCANCEL);
  EXPECT_EQ(plat::ui::Failures().size(), 1u);
}

TEST_F(ModalLoop, LenientModeCancelsWithoutFailure) {
  plat::ui::SetStrict(false);
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), IDCANCEL);
  EXPECT_TRUE(plat::ui::Failures().empty());
}

TEST_F(ModalLoop, StepForAnotherWindowDoesNotRunAndIsReported) {
  // The step asks for a message box and the form is a dialog, so it does not match. It stays in
  // the script, which is why one step is left after the dialog has been cancelled.
  plat::ui::SetScript({Step{plat::ui::ModalWindow(ModalKind::MessageBox), plat::ui::Press(IDYES)}});
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), IDCANCEL);
  EXPECT_EQ(plat::ui::StepsLeft(), 1u);
  EXPECT_EQ(plat::ui::Failures().size(), 1u);
}

TEST_F(ModalLoop, ActionOnDisabledControlIsAFailure) {
  INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
    // Disabled during initialisation, so the check box is already unusable when the first step
    // looks for it.
    if (msg == WM_INITDIALOG) EnableWindow(GetDlgItem(h, kCheckId), FALSE);
    return FormProc(h, msg, wp, lp);
  };
  // The second step gives the dialog an ordinary way to close, so the single failure expected
  // below is the click's own.
  plat::ui::SetScript({Step{plat::ui::AnyWindow(), plat::ui::Click(kCheckId)},
                       Step{plat::ui::AnyWindow(), plat::ui::PressCancel()}});
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, proc, 0), IDCANCEL);
  auto failures = plat::ui::Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("hidden or disabled"), std::string::npos);
}

TEST_F(ModalLoop, StepWaitsForItsControlAndTheStuckReportNamesIt) {
  // The form has no control 999. The step is held back, not dropped, so it still counts in
  // StepsLeft when the dialog is cancelled.
  plat::ui::SetScript({Step{plat::ui::AnyWindow(), plat::ui::Click(999)}});
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), IDCANCEL);
  EXPECT_EQ(plat::ui::StepsLeft(), 1u);
  auto failures = plat::ui::Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("on control 999) waits for its control"), std::string::npos) << failures[0];
}

TEST_F(ModalLoop, PollingLoopWithNoInputIsReportedNotHung) {
  HWND a = MakeWindow("a");
  Pump();
  // A loop that waits for a message nobody will post.
  auto poll = [&] {
    MSG m{};
    for (;;) {
      if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_USER) return;
        DispatchMessageW(&m);
      }
    }
  };
  // PeekMessageW does not block and no WM_USER is ever posted, so the exception is the loop's only
  // way out.
  EXPECT_THROW(poll(), plat::ui::LoopFailure);
  ASSERT_EQ(plat::ui::Failures().size(), 1u);
  EXPECT_NE(plat::ui::Failures()[0].find("PeekMessageW"), std::string::npos);
  // A script step ends the same loop.
  plat::ui::ResetDriving();
  // Keyboard input goes to the focus window, so a needs the focus before the key step runs.
  SetFocus(a);
  plat::ui::AddStep(Step{plat::ui::AnyWindow(), plat::ui::Key(VK_SPACE)});
  MSG m{};
  bool sawKey = false;
  while (!sawKey) {
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) sawKey = m.message == WM_KEYDOWN && m.wParam == VK_SPACE;
  }
  EXPECT_TRUE(plat::ui::Failures().empty());
}

TEST_F(ModalLoop, QuitLeavesTheModalLoopAndReachesTheOuterLoop) {
  INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) PostQuitMessage(3);
    return msg == WM_INITDIALOG;
  };
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, proc, 0), IDCANCEL);
  MSG m{};
  // GetMessageW returns FALSE for WM_QUIT. The dialog's loop took the message first and had to
  // post it again, with the exit code 3 intact, for this outer call to see it.
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(plat::ui::Failures().empty());
}

TEST_F(ModalLoop, WaitingWithNothingToWaitForThrows) {
  MSG m{};
  // There is no window, timer, posted message or script step, so nothing could ever end this wait.
  EXPECT_THROW(GetMessageW(&m, nullptr, 0, 0), plat::ui::LoopFailure);
  EXPECT_EQ(plat::ui::Failures().size(), 1u);
}

// A window that posts itself a message for every message it gets.
LRESULT CALLBACK Flooder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Only WM_USER is answered with another one, so the flood starts with the first post a test
  // makes; from then on the queue is refilled each time it is emptied.
  if (msg == WM_USER) PostMessageW(h, WM_USER, 0, 0);
  return DefWindowProcW(h, msg, wp, lp);
}

// A class adapter as a list control would give: selecting sets the text.
bool SelectByText(HWND control, LONG_PTR index) {
  // Decimal digits are plain ASCII, so widening them one by one gives correct UTF-16: index 3
  // becomes u"3".
  std::string digits = std::to_string(index);
  return SetWindowTextW(control, std::u16string(digits.begin(), digits.end()).c_str());
}

TEST_F(ModalLoop, SelectGoesThroughTheClassAdapterAndHoverMovesThePointer) {
  g_form = FormResult{};
  plat::ui::SetScript({Step{plat::ui::AnyWindow(), plat::ui::Select(kTextId, 3)},
                       Step{plat::ui::AnyWindow(), plat::ui::Scroll(kTextId, 1)},
                       Step{plat::ui::AnyWindow(), plat::ui::Hover(kCheckId)},
                       Step{plat::ui::AnyWindow(), plat::ui::PressOk()}});
  // The adapter has a select function but a null second member, so the Select step works while the
  // Scroll step after it is reported and the script goes on.
  plat::ui::SetInputAdapter(u"testtext", plat::ui::InputAdapter{SelectByText, nullptr});
  Watch({WM_SETCURSOR, WM_MOUSEMOVE});
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, FormProc, 0), IDOK);
  EXPECT_EQ(g_form.text, u"3");
  auto failures = plat::ui::Failures();
  ASSERT_EQ(failures.size(), 1u);  // the adapter cannot scroll
  EXPECT_NE(failures[0].find("cannot scroll"), std::string::npos);
  // The pointer reached the check box: cursor, then the move.
  std::vector<std::string> expected{"?:SETCURSOR", "?:MOUSEMOVE"};
  ASSERT_GE(Log().size(), 2u);
  // Only the first two entries are compared, as the steps after the hover may move the pointer
  // again and log more.
  EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 2), expected);
  // An empty adapter replaces SelectByText, so the class does not keep this test's behaviour.
  plat::ui::SetInputAdapter(u"TestText", plat::ui::InputAdapter{});
}

// The dialog procedure in the test below is a lambda without captures, so it finds the flooding
// window through this global.
HWND g_flooder = nullptr;

TEST_F(ModalLoop, RunawayLoopsFail) {
  HWND a = MakeWindow("a");
  g_flooder = a;
  SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Flooder));
  Pump();
  // A program's own loop: reported by a throw.
  PostMessageW(a, WM_USER, 0, 0);
  EXPECT_THROW(Pump(), plat::ui::LoopFailure);
  EXPECT_EQ(plat::ui::Failures().size(), 1u);
  // A modal loop: the dialog is ended.
  plat::ui::ResetDriving();
  INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    // Starts the flood from inside the dialog, so that its modal loop, not the test's Pump, is the
    // one that finds no idle moment.
    if (msg == WM_INITDIALOG) PostMessageW(g_flooder, WM_USER, 0, 0);
    (void)h;
    return msg == WM_INITDIALOG;
  };
  AlignedTemplate tmpl = FormDialog();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, proc, 0), IDCANCEL);
  ASSERT_EQ(plat::ui::Failures().size(), 1u);
  EXPECT_NE(plat::ui::Failures()[0].find("without going idle"), std::string::npos);
  DestroyWindow(a);
  MSG m{};
  // Messages are removed but not dispatched, so a leftover WM_USER cannot make Flooder post
  // another and the loop comes to an end.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace kvdltest
