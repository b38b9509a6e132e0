// Row 9 of the UI's module table on the sample printer: the job-field edits'
// typed-character and paste filters (also on a machine whose ANSI code page
// is a double-byte one), the merge file's folder and name check, the print
// type dialog's password confirmation, character set and focus after an
// alert, and the row's commands.
#include "code64/ui64/pages/job_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/input_filters.h"
#include "code64/ui64/pages/merge_file.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "job_fields_fixture.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// A character-set value no code page gives.
constexpr std::uint64_t kUnset = 99;

// ---- Input filters ----

// Typed characters: the double quote is refused in the name edits only; the
// user ID and the passwords take it (their items' own rules judge it).
TEST_F(JobFieldsTest, TypedDoubleQuoteIsRefusedInTheNameEdits) {
  PageDescriptor* page = CtxFindPage(ctx(), 1019);
  struct Case {
    std::uint16_t control;
    bool refused;
  };
  for (const Case& c : {Case{2423, true}, Case{2532, true}, Case{2243, true}, Case{3058, true}, Case{3059, true},
                        Case{3107, true}, Case{2241, false}, Case{2245, false}}) {
    EXPECT_EQ(Offer(page, c.control, WM_CHAR, u'"'), c.refused ? 1 : 0) << c.control;
    EXPECT_EQ(Offer(page, c.control, WM_CHAR, u'a'), 0) << c.control;
  }
}

// Pastes judged by the clipboard's first bytes: letters and digits only for
// the user ID, no double quote within 16, 65 or 17 bytes for the names, and
// never into a password.
TEST_F(JobFieldsTest, PastesAreJudgedByTheClipboardsFirstBytes) {
  PageDescriptor* printType = CtxFindPage(ctx(), 1019);
  PageDescriptor* deviceOptions = CtxFindPage(ctx(), 1010);
  const std::string quoteAt15 = std::string(15, 'x') + "\"";
  const std::string quoteAt16 = std::string(16, 'x') + "\"";
  const std::string quoteAt64 = std::string(64, 'x') + "\"";
  const std::string quoteAt65 = std::string(65, 'x') + "\"";
  struct Case {
    PageDescriptor* page;
    std::uint16_t control;
    std::string clip;
    bool refused;
  };
  const Case cases[] = {
      {printType, 2241, "Abc123", false},
      {printType, 2241, "ab-1", true},
      {printType, 2241, "abcdefgh-", false},  // the hyphen is the ninth byte
      {printType, 2241, "abcdefg-", true},
      {deviceOptions, 2241, "a b", true},
      {printType, 2423, quoteAt15, true},
      {printType, 2423, quoteAt16, false},
      {printType, 2532, quoteAt16, true},
      {printType, 3058, quoteAt16, true},
      {printType, 3059, quoteAt16, true},
      {printType, 3107, quoteAt16, true},
      {printType, 3107, std::string(17, 'x') + "\"", false},
      {printType, 2243, quoteAt64, true},
      {printType, 2243, quoteAt65, false},
      {printType, 2245, "1234", true},
      {printType, 2533, "1234", true},
      {printType, 3060, "1234", true},
      {printType, 3108, "1234", true},
  };
  for (const Case& c : cases) {
    Clip(c.clip);
    EXPECT_EQ(Offer(c.page, c.control, WM_PASTE, 0), c.refused ? 1 : 0) << c.control << " " << c.clip;
  }
}

// A clipboard block shorter than the judged bytes is read to its end only,
// and a clipboard without text lets the paste through.
TEST_F(JobFieldsTest, ShortAndMissingClipboardTexts) {
  PageDescriptor* page = CtxFindPage(ctx(), 1019);
  Clip("ab", 2);  // no terminator inside the block
  EXPECT_EQ(Offer(page, 2241, WM_PASTE, 0), 0);
  const InputFilterRow* row = JobFindInputFilter(1019, 2241, WM_PASTE);
  ASSERT_NE(row, nullptr);
  const char unterminated[4] = {'a', 'b', '-', '-'};
  EXPECT_FALSE(JobClipTextRefused(*row, unterminated, 2));
  EXPECT_TRUE(JobClipTextRefused(*row, unterminated, 3));
  EmptyClip();
  EXPECT_EQ(Offer(page, 2241, WM_PASTE, 0), 0);
  EXPECT_EQ(Offer(page, 2245, WM_PASTE, 0), 1) << "a password paste is refused whatever the clipboard holds";
}

// A refused character never reaches the edit or its item, typed or pasted;
// other characters do.
TEST_F(JobFieldsTest, RefusedInputNeverReachesTheItem) {
  PageDescriptor* page = Open(1019);
  ASSERT_NE(page->hwnd, nullptr);
  HWND owner = Control(page, 2423)->hwnd;
  ASSERT_NE(owner, nullptr);
  for (const WCHAR c : std::u16string(u"a\"b")) SendMessageW(owner, WM_CHAR, c, 0);
  CtlOnCommand(ctx(), page, Control(page, 2423), Command(2423, EN_CHANGE), 0);
  EXPECT_EQ(Text(item::kdmOwnerName), u"ab");
  HWND password = Control(page, 2245)->hwnd;
  Clip("1234");
  SendMessageW(password, WM_PASTE, 0, 0);
  CtlOnCommand(ctx(), page, Control(page, 2245), Command(2245, EN_CHANGE), 0);
  EXPECT_EQ(Text(item::kdmJOBPassword), u"");
}

// The authentication dialogs' rows share the table.
TEST_F(JobFieldsTest, AuthenticationRowsOfTheTable) {
  struct Case {
    std::uint16_t page, control;
    WCHAR character;
    bool refused;
  };
  for (const Case& c : {Case{4019, 2988, u'\x01', true}, Case{4019, 2988, 8, false}, Case{4019, 2988, u'~', false},
                        Case{4021, 2999, 0x7F, true}, Case{4022, 3003, u'"', true}, Case{4022, 3006, u'"', false}}) {
    const InputFilterRow* row = JobFindInputFilter(c.page, c.control, WM_CHAR);
    ASSERT_NE(row, nullptr) << c.page << "/" << c.control;
    EXPECT_EQ(JobInputRefused(*row, c.character), c.refused) << c.page << "/" << c.control;
  }
  EXPECT_EQ(JobFindInputFilter(1019, 2245, WM_CHAR), nullptr);
}

// On a machine whose ANSI code page is a double-byte one.
class DoubleByteJobFieldsTest : public JobFieldsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::SetProcessCodePage(932));
    JobFieldsTest::SetUp();
  }
  void TearDown() override {
    JobFieldsTest::TearDown();
    plat::SetProcessCodePage(1252);
  }
};

// A lead byte refuses a user-ID paste; in a name paste it takes its trail
// byte with it, so the bytes after a double-byte character are counted on.
TEST_F(DoubleByteJobFieldsTest, LeadBytesOfPastes) {
  PageDescriptor* page = CtxFindPage(ctx(), 1019);
  const std::string nihon = "\x93\xfa\x96\x7b";  // two double-byte characters
  struct Case {
    std::uint16_t control;
    std::string clip;
    bool refused;
  };
  for (const Case& c : {Case{2241, "ab" + nihon, true}, Case{2241, "abcdefgh" + nihon, false},
                        Case{2423, nihon + "\"", true}, Case{2423, nihon + std::string(11, 'x') + "\"", true},
                        Case{2423, nihon + std::string(12, 'x') + "\"", false}}) {
    Clip(c.clip);
    EXPECT_EQ(Offer(page, c.control, WM_PASTE, 0), c.refused ? 1 : 0) << c.control;
  }
}

// A lead byte that ends the text has no trail byte: the NUL after it ends
// the judgement, and a quote beyond the NUL or beyond the block's end is
// not the paste's.
TEST_F(DoubleByteJobFieldsTest, LeadByteAtTheEndOfAPaste) {
  const InputFilterRow* row = JobFindInputFilter(1019, 2532, WM_PASTE);
  ASSERT_NE(row, nullptr);
  struct Case {
    std::string block;
    bool refused;
  };
  for (const Case& c : {Case{std::string("\x9e\0\"", 3), false}, Case{std::string("a\x9e\0\"", 4), false},
                        Case{std::string("\x9e\"\"", 3), true}, Case{std::string("\"\x9e", 2), true}}) {
    EXPECT_EQ(JobClipTextRefused(*row, c.block.data(), c.block.size()), c.refused) << HexDump(c.block.data(), c.block.size());
  }
  // A lead byte last in the block: nothing after it is read.
  const char block[2] = {'a', '\x9e'};
  EXPECT_FALSE(JobClipTextRefused(*row, block, sizeof block));
  Clip(std::string("\x9e\0\"", 3), 3);
  EXPECT_EQ(Offer(CtxFindPage(ctx(), 1019), 2532, WM_PASTE, 0), 0);
}

// ---- The merge file ----

// The folder's placeholders expand from the machine's Windows directory.
TEST_F(JobFieldsTest, MergeFolderPlaceholders) {
  WCHAR windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 2u);
  const std::u16string dir = windows;
  struct Case {
    const WCHAR* value;  // null: the key is missing
    std::u16string folder;
  };
  for (const Case& c : {Case{nullptr, dir + u"\\Temp\\Qmp"}, Case{u"<OSDRIVE>\\Qmp", dir.substr(0, 2) + u"\\Qmp"},
                        Case{u"<OS>\\Merge", dir + u"\\Merge"}, Case{u"D:\\Jobs\\<OS>", u"D:\\Jobs\\<OS>"}}) {
    if (c.value != nullptr) SetIni(u"DrvDefJobMergePath", c.value);
    WCHAR folder[kMergePathChars] = {};
    ASSERT_TRUE(JobMergeFolder(ctx(), folder, kMergePathChars));
    EXPECT_EQ(std::u16string(folder), c.folder);
  }
}

// The name check at OK: refused names before any file test, an empty name
// without one, an existing file, and a path that does not fit.
TEST_F(JobFieldsTest, MergeNameCheck) {
  SetIni(u"DrvDefJobMergePath", u"C:\\Merge");
  SetIni(u"DrvDefJobMergeFileExt", u"mrg");
  machine_.WriteFile(u"C:\\Merge\\taken.mrg", "x");
  struct Case {
    std::u16string name;
    std::uint16_t error;
  };
  const Case cases[] = {
      {u"", 0},
      {u"report", 0},
      {u"taken", kMergeFileExists},
      {u"a:b", kMergeNameRefused},
      {u"a\\b", kMergeNameRefused},
      {u"a/b", kMergeNameRefused},
      {u"a;b", kMergeNameRefused},
      {u"a,b", kMergeNameRefused},
      {u"a*", kMergeNameRefused},
      {u"a?", kMergeNameRefused},
      {u"a\"b", kMergeNameRefused},
      {u"<a>", kMergeNameRefused},
      {u"a|b", kMergeNameRefused},
      {u"a\tb", kMergeNameRefused},
      {u"a\x7f", kMergeNameRefused},
      {u"..", kMergeNameRefused},
      {u".x", 0},
      {std::u16string(250, u'n'), kMergeNameRefused},
  };
  for (const Case& c : cases) EXPECT_EQ(JobMergeCheckName(ctx(), c.name.c_str()), c.error) << plat::ToUtf8(c.name);
}

// OK with merge file chosen: a refused name keeps the dialog open with the
// warning captioned with the printer name and the focus on the name.
TEST_F(JobFieldsTest, OkRefusesABadMergeName) {
  PageDescriptor* page = Open(1019);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetItemValue(ctx(), item::kdmPrnMethod, 5);
  SetText(item::kdmMergeFileName, u"a:b");
  CtxSetItemValue(ctx(), item::kdmCharSet, kUnset);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(PressOk(page), 1);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(ui::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_NE(ui::MessageBoxes()[0].text.find(u"merge file name"), std::u16string::npos);
  EXPECT_EQ(GetFocus(), Control(page, 2243)->hwnd);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmCharSet), kUnset);
  ExpectNoFailures();
}

// ---- OK of the print type dialog ----

// With no password edit changed nothing is confirmed; the character set of
// the names is set for the print types that take names, when one is given.
TEST_F(JobFieldsTest, OkSetsTheCharacterSetOfGivenNames) {
  PageDescriptor* page = CtxFindPage(ctx(), 1019);
  SetText(item::kdmJOBPassword, u"1234");
  SetText(item::kdmStoredPassword, u"1234");
  struct Case {
    std::uint64_t printType;
    std::uint16_t nameItem;  // 0: no name given
    bool charSet;
  };
  for (const Case& c :
       {Case{0, item::kdmOwnerName, false}, Case{1, item::kdmOwnerName, false}, Case{3, item::kdmOwnerName, true},
        Case{3, 0, false}, Case{5, item::kdmMergeFileName, true}, Case{8, item::kdmPausePrintFileName, true},
        Case{9, item::kdmSavePrintFileName, true}, Case{10, item::kdmSavePrintFileName, true}, Case{10, 0, false},
        Case{7, item::kdmPausePrintFileName, false}}) {
    for (std::uint16_t item : {item::kdmOwnerName, item::kdmMergeFileName, item::kdmPausePrintFileName, item::kdmSavePrintFileName})
      SetText(item, u"");
    if (c.nameItem != 0) SetText(c.nameItem, u"Name");
    CtxSetItemValue(ctx(), item::kdmCharSet, kUnset);
    CtxSetItemValue(ctx(), item::kdmPrnMethod, c.printType);
    CtxClearChangeFlags(ctx(), kChangeJobPassword);
    EXPECT_EQ(PressOk(page), 0) << c.printType;
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmCharSet),
              c.charSet ? static_cast<std::uint64_t>(EnvGetAnsiCharsetCode()) : kUnset)
        << c.printType << " " << c.nameItem;
  }
  EXPECT_TRUE(ui::MessageBoxes().empty()) << "no confirmation or message without a changed password";
  EXPECT_EQ(Text(item::kdmJOBPassword), u"1234");
  ExpectNoFailures();
}

// A changed password is typed again in dialog 4005: the same text closes the
// print type dialog, another shows 10034, and Cancel keeps it open; the
// password is emptied and focused whenever it was not confirmed, and the
// confirmation never outlives the comparison.
TEST_F(JobFieldsTest, PasswordConfirmation) {
  struct Case {
    const char* name;
    std::uint64_t printType;
    std::uint16_t passwordItem, passwordEdit;
    std::u16string typed;  // empty: the dialog is cancelled
    std::int64_t answer;
    bool warned;
  };
  const Case cases[] = {
      {"same", 1, item::kdmJOBPassword, 2245, u"1234", 0, false},
      {"stored same", 3, item::kdmStoredPassword, 2533, u"1234", 0, false},
      {"different", 1, item::kdmJOBPassword, 2245, u"1243", 1, true},
      {"longer", 1, item::kdmJOBPassword, 2245, u"12345", 1, true},
      {"cancelled", 1, item::kdmJOBPassword, 2245, u"", 1, false},
  };
  PageDescriptor* page = Open(1019);
  ASSERT_NE(page->hwnd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ResetDriving();
    CtxSetItemValue(ctx(), item::kdmPrnMethod, c.printType);
    SetText(c.passwordItem, u"1234");
    CtxAddChangeFlags(ctx(), kChangeJobPassword);
    const ui::Expect confirm = ui::ModalWindow(ui::ModalKind::Dialog, 4005);
    std::vector<ui::Step> steps;
    std::u16string seenEmpty = u"?";
    steps.push_back({confirm, ui::Call([&]() { seenEmpty = Text(item::wdmChkAuthenticationPassword); })});
    if (c.typed.empty()) {
      steps.push_back({confirm, ui::PressCancel()});
    } else {
      steps.push_back({confirm, ui::Type(2527, c.typed)});
      steps.push_back({confirm, ui::PressOk()});
      if (c.warned) steps.push_back({ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)});
    }
    ui::SetScript(steps);
    UiRecordOf(ctx())->currentPage = 1019;
    EXPECT_EQ(PressOk(page), c.answer);
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    EXPECT_EQ(seenEmpty, u"") << "the confirmation field opens empty";
    EXPECT_EQ(Text(item::wdmChkAuthenticationPassword), u"") << "no copy of the password is left";
    EXPECT_EQ(ui::MessageBoxes().size(), c.warned ? 1u : 0u);
    if (c.warned && !ui::MessageBoxes().empty()) {
      EXPECT_NE(ui::MessageBoxes()[0].text.find(u"do not match"), std::u16string::npos);
    }
    EXPECT_EQ(Text(c.passwordItem), c.answer == 0 ? u"1234" : u"");
    EXPECT_EQ((CtxGetChangeFlags(ctx()) & kChangeJobPassword) != 0, c.answer != 0);
    if (c.answer != 0) {
      EXPECT_EQ(GetFocus(), Control(page, c.passwordEdit)->hwnd);
    }
  }
}

// An enabled password edit's change marks the dialog for the confirmation;
// Cancel clears the mark.
TEST_F(JobFieldsTest, PasswordChangeMarksAndCancelClears) {
  PageDescriptor* page = Open(1019);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* edit = Control(page, 2245);
  SetWindowTextW(edit->hwnd, u"42");
  CtxClearChangeFlags(ctx(), kChangeJobPassword);
  EXPECT_EQ(Offer(page, 2245, WM_COMMAND, Command(2245, EN_CHANGE)), 1);
  EXPECT_EQ(Text(item::kdmJOBPassword), u"42");
  EXPECT_NE(CtxGetChangeFlags(ctx()) & kChangeJobPassword, 0u);
  EXPECT_EQ(OfferToRow(ctx(), kJobRow, page, nullptr, WM_COMMAND, IDCANCEL, 0), 0);
  EXPECT_EQ(CtxGetChangeFlags(ctx()) & kChangeJobPassword, 0u);
  edit->state = 0x4;  // greyed
  SetWindowTextW(edit->hwnd, u"43");
  Offer(page, 2245, WM_COMMAND, Command(2245, EN_CHANGE));
  EXPECT_EQ(CtxGetChangeFlags(ctx()) & kChangeJobPassword, 0u);
}

// After an alert refused a print type: a user-ID alert focuses the user ID,
// any other empties and focuses the password of the print type kept.
TEST_F(JobFieldsTest, FocusAfterAnAnsweredAlert) {
  PageDescriptor* page = Open(1019);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* method = Control(page, 3850);
  ASSERT_NE(method, nullptr);
  ASSERT_NE(method->node, nullptr);
  SetText(item::kdmUserID, u"");
  SetText(item::kdmJOBPassword, u"1234");
  CtxSetItemValue(ctx(), item::kdmPrnMethod, 0);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(DlgSetControlValue(ctx(), page, method, CtxFindValueSymbolByName("KDMPRNMETHOD_1")->valueId), 1);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_NE(ui::MessageBoxes()[0].text.find(u"user ID"), std::u16string::npos);
  EXPECT_EQ(GetFocus(), Control(page, 2241)->hwnd);
  EXPECT_EQ(Text(item::kdmJOBPassword), u"1234");

  // A stored job on a custom paper (string 10075), refused while locked
  // print is chosen: the locked print password goes.
  SetText(item::kdmUserID, u"u1");
  CtxSetItemValue(ctx(), item::kdmPrnMethod, 1);
  CtxSetItemValueId(ctx(), item::dmPaperSize, CtxFindValueSymbolByName("KDMPAPERSIZE_256")->valueId);
  ui::ResetDriving();
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(DlgSetControlValue(ctx(), page, method, CtxFindValueSymbolByName("KDMPRNMETHOD_3")->valueId), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmPrnMethod), 1u);
  EXPECT_EQ(Text(item::kdmJOBPassword), u"");
  EXPECT_EQ(GetFocus(), Control(page, 2245)->hwnd);
  ExpectNoFailures();
}

// ---- Other pages and the commands ----

// Every kHookChangeRefused is the row's, whatever the page.
TEST_F(JobFieldsTest, AnswersEveryAlertRefusal) {
  for (std::uint16_t id : {1001, 1002, 1010, 4022}) {
    EXPECT_EQ(OfferToRow(ctx(), kJobRow, CtxFindPage(ctx(), static_cast<std::int16_t>(id)), nullptr, kHookChangeRefused,
                         382, 0),
              1);
  }
  EXPECT_EQ(OfferToRow(ctx(), kJobRow, nullptr, nullptr, kHookChangeRefused, 382, 0), 1);
}

// The tray whose name edit has the focus (1 to 9), 0 once it left.
TEST_F(JobFieldsTest, PrintPostTrayNameFocus) {
  PageDescriptor* page = CtxFindPage(ctx(), 1015);
  EXPECT_EQ(Offer(page, 2197, WM_SETFOCUS, 0), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), item::wdmPrintPostTrayNo), 3u);
  EXPECT_EQ(Offer(page, 2209, WM_SETFOCUS, 0), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), item::wdmPrintPostTrayNo), 9u);
  EXPECT_EQ(Offer(page, 2209, WM_KILLFOCUS, 0), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), item::wdmPrintPostTrayNo), 0u);
}

// 901 copies the copies into the separation cycle; 324 shows the conflict
// of the control of the page's last command.
TEST_F(JobFieldsTest, Commands) {
  CtxSetItemValue(ctx(), item::dmCopies, 4);
  UcfSendCommand(ctx(), 901);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmSeparationSheetCycle), 4u);

  PageDescriptor* page = Open(1002);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetItemValueId(ctx(), item::dmDefaultSource, CtxFindValueSymbolByName("KDMDEFAULTSOURCE_1")->valueId);
  // Tray 1 loaded with Legal, which neither default paper (A4, Letter) is.
  CtxSetItemValueId(ctx(), item::kdmTray1Paper, CtxFindValueSymbolByName("KDMTRAY1PAPER_5")->valueId);
  ControlEntry* paper = Control(page, 2017);
  ASSERT_NE(paper, nullptr);
  UiRecordOf(ctx())->lastCommandId = 2017;
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  // Tray 1 with a paper it does not hold: the information alert.
  bool shown = false;
  for (const char* name : {"KDMPAPERSIZE_8", "KDMPAPERSIZE_11", "KDMPAPERSIZE_1", "KDMPAPERSIZE_5"}) {
    CtxSetItemValueId(ctx(), item::dmPaperSize, CtxFindValueSymbolByName(name)->valueId);
    if (RuleGetActiveAlert(static_cast<const ItemNode*>(paper->node), ctx()) != 0) {
      shown = true;
      break;
    }
  }
  ASSERT_TRUE(shown) << "no paper of the list raises an alert with tray 1";
  EXPECT_EQ(JobFieldCommand(ctx(), 324, nullptr), 1u);
  EXPECT_EQ(ui::MessageBoxes().size(), 1u);
  UiRecordOf(ctx())->lastCommandId = 0xFFF0;
  EXPECT_EQ(JobFieldCommand(ctx(), 324, nullptr), 1u);
  EXPECT_EQ(ui::MessageBoxes().size(), 1u) << "no control, no conflict";
  EXPECT_EQ(JobFieldCommand(ctx(), 325, nullptr), 0u);
  ExpectNoFailures();
}

// The finishing page's Default button (build feature 2 is on in this build):
// the row runs the button's own step, the sample's finishing defaults, and
// answers for it; a click that is not the button's is left alone.
TEST_F(JobFieldsTest, FinishingDefaultButtonRunsItsStep) {
  constexpr std::uint16_t kFinishDefault = 2107;
  PageDescriptor* page = Open(1004);
  ASSERT_NE(Control(page, kFinishDefault), nullptr);
  ASSERT_EQ(EnvIsFeatureOn(ctx(), 2), 1);
  const std::uint64_t stapleDefault = CtxGetItemValue(ctx(), item::kdmFuncSelectStaple);
  const std::uint64_t changed = stapleDefault == 0 ? 1 : 0;
  CtxSetItemValue(ctx(), item::kdmFuncSelectStaple, changed);
  EXPECT_EQ(Offer(page, kFinishDefault, kHookCommand, Command(2100, BN_CLICKED)), 0);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmFuncSelectStaple), changed);
  EXPECT_EQ(Offer(page, kFinishDefault, kHookCommand, Command(kFinishDefault, BN_CLICKED)), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmFuncSelectStaple), stapleDefault);
  ExpectNoFailures();
}

// The row's hook leaves other controls' commands alone on every page it
// handles.
TEST_F(JobFieldsTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {1001, 1002, 1004, 1010, 1015, 1019, 4005}) {
    ExpectForeignCommandsIgnored(ctx(), kJobRow, CtxFindPage(ctx(), static_cast<std::int16_t>(id)));
  }
}

}  // namespace
}  // namespace kvdltest
