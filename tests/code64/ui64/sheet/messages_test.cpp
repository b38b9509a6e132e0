// The UI's bounded formatter, its message boxes, the progress box and the
// system error box, on a printer of the sample model with the English
// language DLL; boxes are answered by UI scripts of the headless window
// system.
#include "code64/ui64/sheet/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/res_strings.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"
#include "platform/ui/ui_script.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// Runs DlgFormatText into a buffer one cell longer than the capacity it is told about. The result
// is read back up to its terminator, so the formatter must have terminated it; the length it
// returns must equal the stored text, not the length an uncut expansion would have had.
std::u16string Format(const WCHAR* format, FormatArgKind kind, const WCHAR* text = nullptr,
                      std::vector<std::int32_t> numbers = {}, std::size_t capacity = 256) {
  // The '#' fill puts a guard in the extra last cell. With capacity 5 the formatter owns cells 0
  // to 4, and cell 5 must still be '#' afterwards.
  std::vector<WCHAR> out(capacity + 1, u'#');
  FormatArgs args;
  args.kind = kind;
  args.text = text;
  // An empty list is passed as a null pointer with count 0, so cases without numbers also exercise
  // the null argument array.
  args.numbers = numbers.empty() ? nullptr : numbers.data();
  args.count = numbers.size();
  const std::size_t n = DlgFormatText(out.data(), capacity, format, args);
  EXPECT_EQ(out[capacity], u'#') << "wrote past the buffer";
  EXPECT_EQ(n, plat::WLen(out.data()));
  return out.data();
}

// Each row pairs a format with arguments that may not fit it. The rule under test is that a
// conversion without a matching argument prints nothing and never reads beyond the count.
TEST(MessageFormat, ConversionsTakeOnlyWhatWasPassed) {
  struct Case {
    const char16_t* format;
    FormatArgKind kind;
    const char16_t* text;
    std::vector<std::int32_t> numbers;
    const char16_t* expected;
  };
  // %u prints the same 32 bits unsigned, so -1 becomes 4294967295. There is one text argument, so
  // the second %s finds nothing left. Unsupported or unfinished conversions such as %n, %x, a
  // final % or a final %l are copied as they stand, while %% gives one percent sign and leaves the
  // following d as plain text.
  const Case cases[] = {
      {u"%d of %d", FormatArgKind::Numbers, nullptr, {3, 4}, u"3 of 4"},
      {u"%ld/%u", FormatArgKind::Numbers, nullptr, {-7, -1}, u"-7/4294967295"},
      {u"%s%s", FormatArgKind::Text, u"tray", {}, u"tray"},
      {u"100%", FormatArgKind::Numbers, nullptr, {5}, u"100%"},
      {u"%n%x", FormatArgKind::Numbers, nullptr, {5}, u"%n%x"},
      {u"%%d %d%l", FormatArgKind::Numbers, nullptr, {65535}, u"%d 65535%l"},
      // A missing argument gives an empty field, whatever the kind.
      {u"[%d][%d]", FormatArgKind::Numbers, nullptr, {1}, u"[1][]"},
      {u"[%d]", FormatArgKind::Text, u"x", {}, u"[]"},
      {u"[%s]", FormatArgKind::Numbers, nullptr, {1}, u"[]"},
      {u"[%s]", FormatArgKind::Text, nullptr, {}, u"[]"},
      {u"[%s][%d]", FormatArgKind::None, nullptr, {}, u"[][]"},
      {u"", FormatArgKind::Text, u"x", {}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.format, c.kind, c.text, c.numbers), c.expected) << plat::ToUtf8(c.format);
  }
}

// The capacity counts the terminator: 5 cells hold "abcd", and 4 cells cut -123456 to "-12" in the
// middle of the number. One cell leaves room for the terminator alone, giving an empty text.
TEST(MessageFormat, AnExpansionBeyondTheBufferIsCutAndTerminated) {
  EXPECT_EQ(Format(u"abcdefgh", FormatArgKind::None, nullptr, {}, 5), u"abcd");
  EXPECT_EQ(Format(u"%d", FormatArgKind::Numbers, nullptr, {-123456}, 4), u"-12");
  EXPECT_EQ(Format(u"<%s>", FormatArgKind::Text, u"long text", {}, 6), u"<long");
  EXPECT_EQ(Format(u"abc", FormatArgKind::None, nullptr, {}, 1), u"");
  // With capacity 0 there is no room even for a terminator, so the call must return 0 and leave
  // the cell alone. Format cannot test this, because it needs a terminated result to read back.
  WCHAR untouched = u'#';
  EXPECT_EQ(DlgFormatText(&untouched, 0, u"abc", FormatArgs{}), 0u);
  EXPECT_EQ(untouched, u'#');
}

// Shares the script and result helpers of the box tests. The driving state is reset on both sides
// of a test, since the tests index and count the recorded boxes from zero.
class MessagesTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ui::ResetDriving();
  }
  void TearDown() override {
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  // Every message box is answered OK.
  static void AnswerBoxes(int count) {
    // One step is queued for each box, so the count must match the number of boxes the test will
    // raise.
    std::vector<ui::Step> steps;
    for (int i = 0; i < count; ++i) steps.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::PressOk()});
    ui::SetScript(steps);
  }
  static std::u16string String(SettingsContext* ctx, std::uint16_t id) {
    // The expected text is loaded through the same context as the box's, so the comparisons follow
    // the language DLL in use. The zeroed buffer reads as an empty text if nothing is loaded.
    WCHAR text[kMessageFormatChars] = {};
    ResLoadString(ctx, id, text, kMessageFormatChars, 0);
    return text;
  }
  static void ExpectNoFailures() {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
};

// These ids also stand as plain numbers in the script of ScriptsAnswerTheWarnings; change both
// places together.
constexpr std::uint16_t kDeletePreset = 17017;  // "Do you want to delete the selected preset?"
constexpr std::uint16_t kCheckFinishing = 17002;

TEST_F(MessagesTest, PrefixAndSuffixFrameTheTextWithBlankLines) {
  UiContext c(printer_);
  AnswerBoxes(1);
  // The record starts zeroed, and captionId stays 0 here, which makes the box fall back to the
  // printer's name as its caption.
  MessageRecord record{};
  record.textId = kDeletePreset;
  record.icon = MB_ICONQUESTION;
  record.buttons = MB_OK;
  record.prefix = u"Before";
  record.suffix = u"After";
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  ExpectNoFailures();
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  // The suffix is followed by a blank line too, so a box with a suffix ends in two line breaks.
  EXPECT_EQ(ui::MessageBoxes()[0].text,
            u"Before\r\n\r\n" + String(c, kDeletePreset) + u"\r\n\r\nAfter\r\n\r\n");
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_EQ(ui::MessageBoxes()[0].type, MB_ICONQUESTION | MB_OK);
}

TEST_F(MessagesTest, CaptionIsThePrinterNameOrTheGivenString) {
  UiContext c(printer_);
  AnswerBoxes(2);
  MessageRecord record{};
  record.textId = kCheckFinishing;
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  // The same record is shown again with just the caption changed, which shows that captionId does
  // not touch the text.
  record.captionId = kDeletePreset;
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  ExpectNoFailures();
  ASSERT_EQ(ui::MessageBoxes().size(), 2u);
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_EQ(ui::MessageBoxes()[0].text, String(c, kCheckFinishing));
  EXPECT_EQ(ui::MessageBoxes()[1].caption, String(c, kDeletePreset));
}

// Covers a null record, arguments without a kind, and a number kind with a count of 0. The result
// 0 is no button id, so a caller can tell it from an answer.
TEST_F(MessagesTest, MalformedRecordsShowNoBox) {
  UiContext c(printer_);
  const std::uint16_t numbers[] = {1, 2};
  MessageRecord withArgsNoKind{};
  withArgsNoKind.textId = kCheckFinishing;
  withArgsNoKind.args = numbers;
  withArgsNoKind.argCount = 2;
  MessageRecord numbersNoCount{};
  numbersNoCount.textId = kCheckFinishing;
  numbersNoCount.argKind = FormatArgKind::Numbers;
  numbersNoCount.args = numbers;
  EXPECT_EQ(DlgShowMessage(c, nullptr, nullptr), 0);
  EXPECT_EQ(DlgShowMessage(c, &withArgsNoKind, nullptr), 0);
  EXPECT_EQ(DlgShowMessage(c, &numbersNoCount, nullptr), 0);
  EXPECT_EQ(DlgShowMessage(nullptr, &numbersNoCount, nullptr), 0);
  EXPECT_TRUE(ui::MessageBoxes().empty());
}

// Formats of the property-sheet test driver's strings: "Sheet %d of %d" and
// "Cannot open %s.".
TEST_F(MessagesTest, ArgumentsFormatTheText) {
  UiContext c(printer_);
  // The context's own language module is put aside while the strings 7020 and 7021 come from
  // another DLL. It has to be restored before the context is torn down.
  HMODULE language = c->resDll;
  c->resDll = LoadLibraryW(u"kvdlsheet.dll");
  ASSERT_NE(c->resDll, nullptr);
  AnswerBoxes(4);
  const std::uint16_t numbers[] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
  MessageRecord record{};
  record.textId = 7020;
  record.argKind = FormatArgKind::Numbers;
  record.args = numbers;
  record.argCount = 2;
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  // Eight numbers are accepted although the format takes two; the surplus is ignored and the text
  // stays "Sheet 3 of 4".
  record.argCount = 8;
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  // Nine numbers: the first only.
  record.argCount = 9;
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  // The inserted text contains %d itself. It must come out unchanged, which shows that an argument
  // is not scanned for conversions.
  EXPECT_EQ(DlgWarnWithText(c, nullptr, 7021, u"C:\\a %d.txt"), IDOK);
  ExpectNoFailures();
  ASSERT_EQ(ui::MessageBoxes().size(), 4u);
  EXPECT_EQ(ui::MessageBoxes()[0].text, u"Sheet 3 of 4");
  EXPECT_EQ(ui::MessageBoxes()[1].text, u"Sheet 3 of 4");
  // With one number taken from the nine, the second %d has no argument and leaves an empty field
  // after "of ".
  EXPECT_EQ(ui::MessageBoxes()[2].text, u"Sheet 3 of ");
  EXPECT_EQ(ui::MessageBoxes()[3].text, u"Cannot open C:\\a %d.txt.");
  EXPECT_EQ(ui::MessageBoxes()[3].type, MB_ICONEXCLAMATION | MB_OK);
  // The borrowed module is freed while resDll still holds its handle; only then is the saved
  // handle put back.
  FreeLibrary(c->resDll);
  c->resDll = language;
}

// A missing string loads as an empty text; the box still shows the rest.
TEST_F(MessagesTest, AMissingStringLeavesTheRest) {
  UiContext c(printer_);
  AnswerBoxes(1);
  MessageRecord record{};
  record.textId = 9;
  record.captionId = 9;
  record.suffix = u"More";
  EXPECT_EQ(DlgShowMessage(c, &record, nullptr), IDOK);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  // The separator before the suffix is written even though the main text is empty.
  EXPECT_EQ(ui::MessageBoxes()[0].text, u"\r\n\r\nMore\r\n\r\n");
  // A caption id that is set but missing gives an empty caption; the printer's name is used for id
  // 0, not for a failed load.
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"");
}

// The scripts a person writes answer the wrappers' boxes by their text.
TEST_F(MessagesTest, ScriptsAnswerTheWarnings) {
  UiContext c(printer_);
  // Lets the script parser turn a string id into the text it should expect. An empty text is
  // reported as not found, since a missing string loads that way.
  ui::ScriptStrings strings = [&c](int id, std::u16string& text) {
    text = String(c, static_cast<std::uint16_t>(id));
    return !text.empty();
  };
  std::vector<ui::Step> steps;
  ui::ScriptError error;
  ASSERT_TRUE(ui::ParseUiScript("expect msgbox 17017\nanswer ok\nexpect msgbox 17002\nanswer cancel\n", strings,
                                steps, error))
      << error.message;
  ui::SetScript(steps);
  EXPECT_EQ(DlgWarn(c, nullptr, kDeletePreset), IDOK);
  // Cancel must come back through the wrapper as IDCANCEL, so the caller can tell it from OK.
  EXPECT_EQ(DlgWarnOkCancel(c, nullptr, kCheckFinishing), IDCANCEL);
  ExpectNoFailures();
  // No step may remain: both boxes were matched by their text, in the script's order.
  EXPECT_EQ(ui::StepsLeft(), 0u);
  ASSERT_EQ(ui::MessageBoxes().size(), 2u);
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_EQ(ui::MessageBoxes()[0].type, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(ui::MessageBoxes()[1].type, MB_ICONEXCLAMATION | MB_OKCANCEL);
  EXPECT_EQ(ui::MessageBoxes()[1].answer, IDCANCEL);
}

// This box is not modal: the call returns at once with the window open, so no script step is
// needed and the caller must close it with DlgCloseProgress.
TEST_F(MessagesTest, ProgressBoxShowsTheStringUntilClosed) {
  UiContext c(printer_);
  HWND box = DlgShowProgress(c, kDeletePreset);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsWindowVisible(box));
  WCHAR text[kUiTextChars] = {};
  GetWindowTextW(box, text, kUiTextChars);
  // The title carries the printer's name, while the string itself goes into the child control
  // kProgressTextId.
  EXPECT_EQ(std::u16string(text), u"Sample");
  GetDlgItemTextW(box, kProgressTextId, text, kUiTextChars);
  EXPECT_EQ(std::u16string(text), String(c, kDeletePreset));
  DlgCloseProgress(c, box);
  // Closing destroys the window rather than hiding it, so the handle is dead afterwards.
  EXPECT_FALSE(IsWindow(box));
  ExpectNoFailures();
}

TEST_F(MessagesTest, SystemErrorsShowTheSystemText) {
  UiContext c(printer_);
  AnswerBoxes(1);
  // Bit 29 is set in this code, which Windows keeps for application-defined errors, so there is no
  // system text to show. The result is 1 with or without a box, hence the check of the box list
  // between the two calls.
  EXPECT_EQ(DlgShowSystemError(c, 0x20001234, nullptr), 1);
  EXPECT_TRUE(ui::MessageBoxes().empty());
  EXPECT_EQ(DlgShowSystemError(c, ERROR_ACCESS_DENIED, nullptr), 1);
  ExpectNoFailures();
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  // The expected text ends at the full stop, without the line break that Windows puts at the end
  // of its system messages.
  EXPECT_EQ(ui::MessageBoxes()[0].text, u"Access is denied.");
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_EQ(ui::MessageBoxes()[0].type, MB_ICONWARNING);
}

}  // namespace
}  // namespace kvdltest
