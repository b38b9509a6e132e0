// The UI script parser: what each statement becomes, the errors it reports
// with their line numbers, and a script driving a dialog and its message box.
#include "platform/ui/ui_script.h"

#include <gtest/gtest.h>

#include "platform/ui/template_builder.h"
#include "platform/ui/ui_fixture.h"

namespace {

using namespace plat::ui;

// The string lookup handed to the parser. It knows one id, 7004, so a script naming 7005 must
// fail. Its text is exactly what WidthProc builds from an edit holding 210.0, which lets the last
// test wait for that message box by id.
bool Strings(int id, std::u16string& text) {
  if (id != 7004) return false;
  text = u"Width 210.0";
  return true;
}

// The one step a single script line must become. A field that the statement does not use is
// expected at its resting value: control 0, value 0, count 1 and an empty text.
struct StepCase {
  const char* line;
  ActionKind kind;
  int control;
  LONG_PTR value;
  int count;
  std::u16string text;
};

TEST(UiScript, EachStatementBecomesItsStep) {
  // Several rows pin down conversions. Hex ids are accepted, so 0x7D1 is 2001. Page numbers in a
  // script start at 1 but the step counts from 0, so "tab 2" selects value 1 on the sheet's tab
  // control. A click at a point keeps X in value and Y in count, so "at 141 75" gives 141 and 75.
  // Quoted text arrives as UTF-8 and is kept as UTF-16, and ctrl and shift give the same flags in
  // either order.
  const StepCase cases[] = {
      {"click 2001", ActionKind::Click, 2001, 0, 1, u""},
      {"hover 0x7D1", ActionKind::Hover, 2001, 0, 1, u""},
      {"press 1012", ActionKind::Press, 1012, 0, 1, u""},
      {"check 2010 on", ActionKind::Check, 2010, BST_CHECKED, 1, u""},
      {"check 2010 mixed", ActionKind::Check, 2010, BST_INDETERMINATE, 1, u""},
      {"select 2007 value 3", ActionKind::Select, 2007, 3, 1, u""},
      {"type 2220 \"210.0\"", ActionKind::Type, 2220, 0, 1, u"210.0"},
      {"type 2220 \"a \\\"b\\\" \\\\ \xE2\x82\xAC\"", ActionKind::Type, 2220, 0, 1, u"a \"b\" \\ \u20AC"},
      {"tab 2", ActionKind::Select, kPropSheetTabId, 1, 1, u""},
      {"key enter", ActionKind::Key, 0, VK_RETURN, 1, u""},
      {"scroll 2300 pagedown 4", ActionKind::Scroll, 2300, SB_PAGEDOWN, 4, u""},
      {"scroll 2300 top", ActionKind::Scroll, 2300, SB_TOP, 1, u""},
      {"wait 1500", ActionKind::AdvanceTime, 0, 1500, 1, u""},
      {"ok", ActionKind::Ok, 0, 0, 1, u""},
      {"cancel", ActionKind::Cancel, 0, 0, 1, u""},
      {"apply", ActionKind::Apply, 0, 0, 1, u""},
      {"render page-2_a", ActionKind::Render, 0, 0, 1, u"page-2_a"},
      {"click 2067 at 141 75", ActionKind::ClickAt, 2067, 141, 75, u""},
      {"click 2067 at 0 0x10", ActionKind::ClickAt, 2067, 0, 16, u""},
      {"rclick 2001", ActionKind::RightClick, 2001, 0, 1, u""},
      {"dblclick 2001", ActionKind::DoubleClick, 2001, 0, 1, u""},
      {"dblclick 2001 ctrl", ActionKind::DoubleClick, 2001, MK_CONTROL, 1, u""},
      {"dblclick 2001 shift ctrl", ActionKind::DoubleClick, 2001, MK_CONTROL | MK_SHIFT, 1, u""},
      {"rdblclick 2361", ActionKind::RightDoubleClick, 2361, 0, 1, u""},
      {"rdblclick 2361 ctrl shift", ActionKind::RightDoubleClick, 2361, MK_CONTROL | MK_SHIFT, 1, u""},
      {"paste 2388 \"a\xC3\xA9\"", ActionKind::Paste, 2388, 0, 1, u"a\u00E9"},
  };
  for (const StepCase& c : cases) {
    std::vector<Step> steps;
    ScriptError error;
    ASSERT_TRUE(ParseUiScript(c.line, Strings, steps, error)) << c.line << ": " << error.message;
    // This has to stop the test on failure, since the checks below index the first step.
    ASSERT_EQ(steps.size(), 1u) << c.line;
    const Action& a = steps[0].action;
    EXPECT_EQ(a.kind, c.kind) << c.line;
    EXPECT_EQ(a.control, c.control) << c.line;
    EXPECT_EQ(a.value, c.value) << c.line;
    EXPECT_EQ(a.count, c.count) << c.line;
    EXPECT_EQ(a.text, c.text) << c.line;
    // Without an expect line before it, a step accepts whatever window is up.
    EXPECT_TRUE(steps[0].expect.any) << c.line;
  }
}

TEST(UiScript, ExpectLinesSetWhatTheFollowingStepsWaitFor) {
  std::vector<Step> steps;
  ScriptError error;
  // The script opens with a UTF-8 byte order mark and mixes CRLF with LF, and its last line has no
  // line break. The comment and the blank line must yield nothing.
  ASSERT_TRUE(ParseUiScript("\xEF\xBB\xBF# a comment\r\n"
                            "\n"
                            "expect sheet\n"
                            "tab 2\n"
                            "expect msgbox 7004\n"
                            "answer yes\n"
                            "ok\n"
                            "expect dialog 1012\n"
                            "cancel\n"
                            "expect msgbox\n"
                            "answer ok\n"
                            "press 3\n"
                            "expect any\n"
                            "key escape",
                            Strings, steps, error))
      << error.line << ": " << error.message;
  // The expect lines only set what later steps wait for and make no step of their own. That leaves
  // tab, answer yes, ok, cancel, answer ok, press 3 and key escape, at indexes 0 to 6.
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].expect.kind, ModalKind::PropertySheet);
  EXPECT_EQ(steps[1].expect.kind, ModalKind::MessageBox);
  EXPECT_EQ(steps[1].expect.text, u"Width 210.0");
  // An answer has no action kind of its own: it is a press of the message box button with that id.
  EXPECT_EQ(steps[1].action.kind, ActionKind::Press);
  EXPECT_EQ(steps[1].action.control, IDYES);
  // After the answer, back to the sheet.
  EXPECT_EQ(steps[2].expect.kind, ModalKind::PropertySheet);
  EXPECT_FALSE(steps[2].expect.any);
  EXPECT_EQ(steps[3].expect.kind, ModalKind::Dialog);
  EXPECT_EQ(steps[3].expect.resourceId, 1012);
  EXPECT_EQ(steps[4].expect.kind, ModalKind::MessageBox);
  // A msgbox expectation without an id leaves the text empty, unlike step 1, where id 7004 was
  // looked up.
  EXPECT_TRUE(steps[4].expect.text.empty());
  EXPECT_EQ(steps[5].expect.resourceId, 1012);  // back to the dialog
  EXPECT_TRUE(steps[6].expect.any);
}

// A comment is free text: quotes in it, closed or not, are no statement's.
TEST(UiScript, CommentsMayHoldAnyQuotes) {
  std::vector<Step> steps;
  ScriptError error;
  ASSERT_TRUE(ParseUiScript("# then \"kvdlhost cmm PRINTER list\" shows \"Office\".\n"
                            "  # an \"open quote\n"
                            "ok\n",
                            Strings, steps, error))
      << error.line << ": " << error.message;
  // Neither comment line may leave a step or an error behind, though an unclosed quote in a
  // statement is reported as a missing closing quote.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].action.kind, ActionKind::Ok);
}

TEST(UiScript, AMenuItemWaitsForThePopupMenuAndTheNextStepForTheWindowBefore) {
  std::vector<Step> steps;
  ScriptError error;
  ASSERT_TRUE(ParseUiScript("expect sheet\nrclick 2001\nmenu 20003\nclick 2002\n", Strings, steps, error))
      << error.line << ": " << error.message;
  ASSERT_EQ(steps.size(), 3u);
  // The menu statement brings its own expectation, without an expect line. It lasts for that one
  // step: the click after it waits for the sheet again, as an answer also returns to the window
  // before.
  EXPECT_EQ(steps[1].expect.kind, ModalKind::PopupMenu);
  EXPECT_FALSE(steps[1].expect.any);
  EXPECT_EQ(steps[1].action.kind, ActionKind::Choose);
  // The menu item id travels in value, not in control, as it names no control.
  EXPECT_EQ(steps[1].action.value, 20003);
  EXPECT_EQ(steps[2].expect.kind, ModalKind::PropertySheet);
}

TEST(UiScript, ABadLineIsReportedWithItsNumber) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"ok\nclik 2001\n", 2, "unknown statement 'clik'"},
      // A picture name never leaves the host's folder.
      {"render ../x\n", 1, "render takes a name of letters, digits, - and _"},
      {"render \"a\"\n", 1, "render takes a name of letters, digits, - and _"},
      {"render a/b\n", 1, "render takes a name of letters, digits, - and _"},
      {"render\n", 1, "render takes 1 argument(s)"},
      {"ok\n\nanswer ok\n", 3, "answer needs an 'expect msgbox' before it"},
      {"expect msgbox 7005\n", 1, "no string 7005 in the driver's modules"},
      {"expect window\n", 1, "expect takes any, sheet, dialog ID, filedialog or msgbox [ID]"},
      {"expect dialog\n", 1, "expect dialog takes a template id"},
      {"select 2007 3\n", 1, "select takes ID value N"},
      {"select 2007 value -1\n", 1, "bad value '-1'"},
      {"type 2220 210.0\n", 1, "type takes a quoted text"},
      {"type 2220 \"open\n", 1, "missing closing quote"},
      {"type 2220 \"a\\n\"\n", 1, "only \\\" and \\\\ may follow a backslash"},
      {"type 2220 \"a\"b\n", 1, "a blank must follow a closing quote"},
      {"click 70000\n", 1, "bad control id '70000'"},
      {"click\n", 1, "click takes 1 argument(s)"},
      {"ok now\n", 1, "ok takes no arguments"},
      {"check 2010 yes\n", 1, "check takes on, off or mixed"},
      {"tab 0\n", 1, "tab takes a page number from 1"},
      {"key f13\n", 1, "unknown key 'f13'"},
      {"scroll 2300 sideways\n", 1, "unknown scroll code 'sideways'"},
      {"scroll 2300 top 5000\n", 1, "a scroll count runs from 1 to 1000"},
      {"wait 99999999\n", 1, "wait takes 0 to 3600000 ms"},
      {"expect msgbox\nanswer maybe\n", 2, "answer takes ok, cancel, yes, no, abort, retry or ignore"},
      {"\"ok\"\n", 1, "a statement starts with a keyword"},
      {"click 2067 at 5\n", 1, "click takes ID [at X Y]"},
      {"click 2067 by 5 6\n", 1, "click takes ID [at X Y]"},
      {"click 2067 at -1 6\n", 1, "a click point runs from 0 to 32767 in the control's client coordinates"},
      {"click 2067 at 5 40000\n", 1, "a click point runs from 0 to 32767 in the control's client coordinates"},
      {"rclick\n", 1, "rclick takes 1 argument(s)"},
      {"rclick 2001 2\n", 1, "rclick takes 1 argument(s)"},
      {"dblclick\n", 1, "dblclick takes ID [ctrl] [shift]"},
      {"dblclick 2001 alt\n", 1, "dblclick takes ID [ctrl] [shift]"},
      {"dblclick 2001 ctrl ctrl\n", 1, "dblclick takes ID [ctrl] [shift]"},
      {"dblclick 2001 ctrl shift x\n", 1, "dblclick takes ID [ctrl] [shift]"},
      {"rdblclick\n", 1, "rdblclick takes ID [ctrl] [shift]"},
      {"rdblclick 2361 shift shift\n", 1, "rdblclick takes ID [ctrl] [shift]"},
      {"paste 2388 text\n", 1, "paste takes a quoted text"},
      {"paste 2388\n", 1, "paste takes 2 argument(s)"},
      {"menu\n", 1, "menu takes 1 argument(s)"},
      {"menu 0\n", 1, "menu takes a menu item id from 1 to 65535"},
      {"menu 70000\n", 1, "menu takes a menu item id from 1 to 65535"},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps;
    ScriptError error;
    EXPECT_FALSE(ParseUiScript(c.script, Strings, steps, error)) << c.script;
    EXPECT_EQ(error.line, c.line) << c.script;
    EXPECT_EQ(error.message, c.message) << c.script;
    EXPECT_TRUE(steps.empty()) << c.script;
  }
  // A NUL byte inside a line.
  std::vector<Step> steps;
  ScriptError error;
  // The length is passed because a plain C string would end at the NUL. It counts 3 bytes for the
  // first line, 7 for "click 1", then the NUL and the line break: 12.
  EXPECT_FALSE(ParseUiScript(std::string_view("ok\nclick 1\0\n", 12), Strings, steps, error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.message, "a line may not hold a NUL byte");
}

// A dialog whose OK shows a message box with the edit's text, then ends.
INT_PTR CALLBACK WidthProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  // TRUE lets the dialog manager give the focus to the first control that can take it.
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    WCHAR text[32] = {};
    // The buffer size includes the terminator, so at most 31 characters of the edit's text are
    // taken.
    GetDlgItemTextW(dlg, 2220, text, 32);
    std::u16string message = u"Width " + std::u16string(text);
    // The call returns only once the box is answered, so the script's answer step must run inside
    // it, before the dialog ends. Its result is not looked at: the dialog ends with IDOK even if
    // the box is cancelled.
    MessageBoxW(dlg, message.c_str(), u"Check", MB_OKCANCEL);
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

using UiScriptRun = kvdltest::UiTest;

TEST_F(UiScriptRun, AScriptDrivesADialogAndItsMessageBox) {
  kvdltest::TemplateBuilder b;
  // The empty class name makes the builder write the ordinal: 0x81 is the predefined edit class
  // and 0x80 below is the button. The ids 2220 and IDOK are the ones WidthProc handles.
  b.items.push_back({{}, 0x81, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 60, 12, 2220, {}});
  b.items.push_back({{}, 0x80, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 40, 40, 14, IDOK, {}});
  // The builder's bytes are copied, so the temporary vector may go, but this object must outlive
  // the dialog call that reads its pointer.
  kvdltest::AlignedTemplate t(b.Bytes());
  std::vector<Step> steps;
  ScriptError error;
  ASSERT_TRUE(ParseUiScript("type 2220 \"210.0\"\nok\nexpect msgbox 7004\nanswer ok\n", Strings, steps, error))
      << error.message;
  // The steps must be in place before the dialog opens, because the modal call below does not
  // return until EndDialog is called, and here only the script gets it there.
  SetScript(steps);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, WidthProc, 0), IDOK);
  EXPECT_TRUE(Failures().empty()) << (Failures().empty() ? "" : Failures()[0]);
  // Four script lines made three steps: type, ok and the answer. None left over shows that the run
  // did not end early.
  EXPECT_EQ(StepsLeft(), 0u);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, u"Width 210.0");
  EXPECT_EQ(MessageBoxes()[0].answer, IDOK);
}

}  // namespace
