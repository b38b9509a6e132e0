// Row 9 on its later pages, on the sample printer: the authentication
// dialog's OK against the job-control stand-in's journal, the network key's
// confirmation at apply, the authentication pages' input filters, the
// hidden functions and the disk limit in printer data (a user without the
// right to change the printer included), the user-code confirmation, the
// version dialog's dummy version, and the device options page's buttons and
// captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/pages/job_field_pages.h"
#include "code64/ui64/pages/job_fields.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "job_fields_fixture.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

class JobFieldPagesTest : public JobFieldsTest {
 protected:
  void TearDown() override {
    EnvSwitchFeature0(1);
    JobFieldsTest::TearDown();
  }
  // The job-control stand-in in the driver directory, journalling its calls.
  void InstallLibrary() {
    std::filesystem::create_directories(machine_.Host(plat::DriverDirectory()));
    std::filesystem::copy_file(BinDir() + "/QXOJC64.DLL", machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", "[Test]\nLog=1\n");
  }
  std::string Journal() {
    std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::u16string String(std::uint16_t id) {
    WCHAR text[300] = {};
    ResLoadString(ctx(), id, text, 300, 0);
    return text;
  }
  bool HasData(const char16_t* name, DWORD* value = nullptr) {
    DWORD type = 0, needed = 0, v = 0;
    const DWORD error = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v),
                                        sizeof v, &needed);
    if (value != nullptr) *value = v;
    return error == ERROR_SUCCESS;
  }
  // A WM_NOTIFY of the sheet to the page, as the dialog procedure offers it.
  std::int64_t Notify(PageDescriptor* page, int code) {
    NMHDR header{GetParent(page->hwnd), 0, static_cast<UINT>(code)};
    return OfferToRow(ctx(), kJobRow, page, nullptr, WM_NOTIFY, 0, reinterpret_cast<std::int64_t>(&header));
  }
  // The steps of a confirmation dialog: typed and OK, or cancelled; a
  // mismatch's message box answered.
  static std::vector<ui::Step> ConfirmSteps(int dialog, int edit, const std::u16string& typed, bool warned) {
    const ui::Expect confirm = ui::ModalWindow(ui::ModalKind::Dialog, dialog);
    if (typed.empty()) return {{confirm, ui::PressCancel()}};
    std::vector<ui::Step> steps{{confirm, ui::Type(edit, typed)}, {confirm, ui::PressOk()}};
    if (warned) steps.push_back({ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)});
    return steps;
  }
};

// ---- Page 4022, the authentication dialog ----

// OK: the password is typed again only while the printer authenticates users
// and a password is given; a mismatch shows 12013 and keeps the dialog with
// the password emptied and focused; what passes is written to the library,
// a missing user name announced and a missing password written empty.
TEST_F(JobFieldPagesTest, AuthenticationOk) {
  InstallLibrary();
  struct Case {
    const char* name;
    std::uint64_t mode;
    std::u16string user, password, typed;  // typed empty: no confirmation, or cancelled when asked
    bool asked, warned;
    std::int64_t answer;
    std::u16string userAfter, passwordAfter;
    std::vector<std::string> journal;  // lines the stand-in holds
  };
  const Case cases[] = {
      {"mode off", 0, u"carol", u"pw", u"", false, false, 0, u"", u"",
       {"notify \"Sample\" 9", "set \"Sample\" 10 "}},
      {"mode on, no password", 1, u"carol", u"", u"", false, false, 0, u"carol", u"",
       {"set \"Sample\" 9 ", "set \"Sample\" 10 "}},
      {"confirmed", 1, u"carol", u"pw1", u"pw1", true, false, 0, u"carol", u"pw1",
       {"set \"Sample\" 9 ", "set \"Sample\" 10 "}},
      {"differs", 1, u"carol", u"pw1", u"pw2", true, true, 1, u"carol", u"", {}},
      {"cancelled", 1, u"carol", u"pw1", u"", true, false, 1, u"carol", u"", {}},
      {"no user name", 1, u"", u"pw1", u"pw1", true, false, 0, u"", u"pw1", {"notify \"Sample\" 9"}},
  };
  PageDescriptor* page = Open(4022);
  ASSERT_NE(page->hwnd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ResetDriving();
    std::filesystem::remove(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationMode, c.mode);
    SetText(item::wdmAuthenticationUserName, c.user);
    SetText(item::wdmAuthenticationPassword, c.password);
    std::u16string seenEmpty = u"?";
    std::vector<ui::Step> steps;
    if (c.asked) {
      steps.push_back({ui::ModalWindow(ui::ModalKind::Dialog, 4020),
                       ui::Call([&]() { seenEmpty = Text(item::wdmChkAuthenticationPassword); })});
      for (const ui::Step& s : ConfirmSteps(4020, 2996, c.typed, c.warned)) steps.push_back(s);
    }
    ui::SetScript(steps);
    EXPECT_EQ(PressOk(page), c.answer);
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    if (c.asked) { EXPECT_EQ(seenEmpty, u"") << "the confirmation opens empty"; }
    EXPECT_EQ(Text(item::wdmChkAuthenticationPassword), u"") << "no copy of the password is left";
    EXPECT_EQ(ui::MessageBoxes().size(), c.warned ? 1u : 0u);
    if (c.warned && !ui::MessageBoxes().empty()) { EXPECT_EQ(ui::MessageBoxes()[0].text, String(12013)); }
    if (c.answer == 1) { EXPECT_EQ(GetFocus(), Control(page, 3006)->hwnd); }
    EXPECT_EQ(Text(item::wdmAuthenticationUserName), c.userAfter);
    EXPECT_EQ(Text(item::wdmAuthenticationPassword), c.passwordAfter);
    const std::string journal = Journal();
    for (const std::string& line : c.journal) EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    if (c.journal.empty()) { EXPECT_EQ(journal, "") << "a refused OK writes nothing"; }
    EXPECT_EQ(journal.find("pw1"), std::string::npos) << "the journal never shows a password";
  }
}

// After an answered alert the field it names takes the focus.
TEST_F(JobFieldPagesTest, AuthenticationAlertFocus) {
  PageDescriptor* page = Open(4022);
  ASSERT_NE(page->hwnd, nullptr);
  struct Case {
    std::uint16_t messageId, focused;
  };
  // Messages 387 and 388 of the sample carry strings 12015 and 12016.
  for (const Case& c : {Case{387, 3003}, Case{388, 3006}}) {
    SetFocus(Control(page, 1)->hwnd);
    EXPECT_EQ(OfferToRow(ctx(), kJobRow, page, nullptr, kHookChangeRefused, c.messageId, 0), 1);
    EXPECT_EQ(GetFocus(), Control(page, c.focused)->hwnd) << c.messageId;
  }
}

// ---- Page 4019, the network key ----

// PSN_APPLY asks for the key again only while the edit was entered since
// the last apply and the printer wants the key; a mismatch shows 12014,
// empties the key and refuses the apply; a reset clears the mark.
TEST_F(JobFieldPagesTest, NetworkKeyAtApply) {
  struct Case {
    const char* name;
    bool entered, secure, reset;
    std::u16string typed;
    bool asked, warned;
    std::int64_t answer;
    LONG_PTR result;
    std::u16string keyAfter;
  };
  const Case cases[] = {
      {"not entered", false, true, false, u"", false, false, 0, PSNRET_NOERROR, u"Key42"},
      {"reset", true, true, true, u"", false, false, 0, PSNRET_NOERROR, u"Key42"},
      {"secure mode off", true, false, false, u"", false, false, 0, PSNRET_NOERROR, u"Key42"},
      {"confirmed", true, true, false, u"Key42", true, false, 0, PSNRET_NOERROR, u"Key42"},
      {"differs", true, true, false, u"Key24", true, true, 1, PSNRET_INVALID_NOCHANGEPAGE, u""},
      {"cancelled", true, true, false, u"", true, false, 1, PSNRET_INVALID_NOCHANGEPAGE, u""},
  };
  PageDescriptor* page = Open(4019);
  ASSERT_NE(page->hwnd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ResetDriving();
    CtxClearChangeFlags(ctx(), kChangeNetworkKey);
    CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationMode, 1);
    CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationSecureMode, c.secure ? 1 : 0);
    SetText(item::wdmAuthenticationNetworkKey, u"Key42");
    if (c.entered) { EXPECT_EQ(Offer(page, 2988, WM_SETFOCUS, 0), 0); }
    if (c.reset) { EXPECT_EQ(Notify(page, PSN_RESET), 0); }
    ui::SetScript(c.asked ? ConfirmSteps(4021, 2999, c.typed, c.warned) : std::vector<ui::Step>{});
    SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, -5);
    EXPECT_EQ(Notify(page, PSN_APPLY), c.answer);
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    if (c.entered && !c.reset) { EXPECT_EQ(GetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT), c.result); }
    EXPECT_EQ(ui::MessageBoxes().size(), c.warned ? 1u : 0u);
    if (c.warned && !ui::MessageBoxes().empty()) { EXPECT_EQ(ui::MessageBoxes()[0].text, String(12014)); }
    EXPECT_EQ(Text(item::wdmAuthenticationNetworkKey), c.keyAfter);
    EXPECT_EQ(Text(item::wdmChkAuthenticationNetworkKey), u"") << "no copy of the key is left";
    EXPECT_EQ((CtxGetChangeFlags(ctx()) & kChangeNetworkKey) != 0, c.answer == 1) << "the mark outlives a refusal only";
    if (c.answer == 1) { EXPECT_EQ(GetFocus(), Control(page, 2988)->hwnd); }
  }
}

// A switch whose box and item disagree runs its command step; one that
// agrees is left to the engine. Typing into the key passes its command on.
TEST_F(JobFieldPagesTest, AdvancedPageCommands) {
  PageDescriptor* page = Open(4019);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* mode = Control(page, 3422);
  CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationMode, 0);
  SendMessageW(mode->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Offer(page, 3422, WM_COMMAND, Command(3422, BN_CLICKED)), 0);
  SendMessageW(mode->hwnd, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Offer(page, 3422, WM_COMMAND, Command(3422, BN_CLICKED)), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmPrnFuncAuthenticationMode), 1u) << "the command step took the box's state";
  SetWindowTextW(Control(page, 2988)->hwnd, u"abc");
  EXPECT_EQ(Offer(page, 2988, WM_COMMAND, Command(2988, EN_CHANGE)), 1);
  EXPECT_EQ(Text(item::wdmAuthenticationNetworkKey), u"abc");
}

// The filter rows of the authentication pages, through the hook: backspace
// passes, 0x7F and control characters do not, pastes into the password and
// the key never do; without build feature 0 nothing is filtered.
TEST_F(JobFieldPagesTest, AuthenticationFilters) {
  struct Case {
    std::uint16_t page, control;
    std::uint32_t message;
    std::uint64_t character;
    std::int64_t refused;
  };
  const Case cases[] = {
      {4019, 2988, WM_CHAR, 8, 0},     {4019, 2988, WM_CHAR, 0x7F, 1}, {4019, 2988, WM_CHAR, u'a', 0},
      {4019, 2988, WM_PASTE, 0, 1},    {4020, 2996, WM_CHAR, 8, 0},    {4020, 2996, WM_CHAR, 0x7F, 1},
      {4021, 2999, WM_CHAR, 8, 0},     {4021, 2999, WM_CHAR, 0x7F, 1}, {4021, 2999, WM_CHAR, u'~', 0},
      {4022, 3003, WM_CHAR, 8, 0},     {4022, 3003, WM_CHAR, 0x7F, 1}, {4022, 3006, WM_CHAR, 8, 0},
      {4022, 3006, WM_CHAR, 0x7F, 1},  {4022, 3006, WM_PASTE, 0, 1},
  };
  Clip("abc");
  for (const Case& c : cases) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(c.page));
    EXPECT_EQ(Offer(page, c.control, c.message, c.character), c.refused) << c.page << "/" << c.control << " " << c.character;
  }
  EnvSwitchFeature0(0);
  EXPECT_EQ(Offer(CtxFindPage(ctx(), 4019), 2988, WM_PASTE, 0), 0);
  EXPECT_EQ(Offer(CtxFindPage(ctx(), 4022), 3006, WM_CHAR, 0x7F), 0);
}

// The user-name paste is judged by the clipboard's first 128 bytes.
TEST_F(JobFieldPagesTest, UserNamePaste) {
  PageDescriptor* page = CtxFindPage(ctx(), 4022);
  for (const auto& [clip, refused] : std::vector<std::pair<std::string, std::int64_t>>{
           {"carol.smith", 0}, {"a\"b", 1}, {std::string(128, 'a') + "\"", 0}, {std::string(127, 'a') + "\"", 1}}) {
    Clip(clip);
    EXPECT_EQ(Offer(page, 3003, WM_PASTE, 0), refused) << clip;
  }
}

// ---- Pages 1065 and 4029, the hidden functions and the disk limit ----

// OK keeps each switch as printer data while it is on and deletes it when
// off; with the disk-limit switch on 4029 opens, and its Cancel keeps 1065.
TEST_F(JobFieldPagesTest, HiddenFunctionsOk) {
  struct Case {
    const char* name;
    std::uint64_t func3, func4, func5;
    bool limitCancelled;
    std::int64_t answer;
  };
  const Case cases[] = {
      {"both on", 1, 1, 0, false, 0},
      {"both off", 0, 0, 0, false, 0},
      {"one on", 0, 1, 0, false, 0},
      {"limit set", 1, 0, 1, false, 0},
      {"limit cancelled", 1, 0, 1, true, 1},
  };
  PageDescriptor* page = Open(1065);
  ASSERT_NE(page->hwnd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ResetDriving();
    CtxSetItemValue(ctx(), item::kdmHidden2Func3, c.func3);
    CtxSetItemValue(ctx(), item::kdmHidden2Func4, c.func4);
    CtxSetItemValue(ctx(), item::kdmHidden2Func5, c.func5);
    CtxSetItemValue(ctx(), item::kdmDiskSpace, 500);
    const ui::Expect limit = ui::ModalWindow(ui::ModalKind::Dialog, 4029);
    if (c.func5 != 0) ui::SetScript({{limit, c.limitCancelled ? ui::PressCancel() : ui::PressOk()}});
    EXPECT_EQ(PressOk(page), c.answer);
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    DWORD value = 0;
    EXPECT_EQ(HasData(u"QMFSave", &value), c.func3 != 0);
    if (c.func3 != 0) { EXPECT_EQ(value, c.func3); }
    EXPECT_EQ(HasData(u"QDFSave", &value), c.func4 != 0);
    EXPECT_EQ(HasData(u"DiskLimit", &value), c.func5 != 0 && !c.limitCancelled);
    if (c.func5 != 0 && !c.limitCancelled) { EXPECT_EQ(value, 500u); }
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DiskLimit"));
  }
}

// A disk limit without a valid value keeps 4029 open on its edit.
TEST_F(JobFieldPagesTest, DiskLimitWithoutAValue) {
  PageDescriptor* page = Open(4029);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetItemValue(ctx(), item::kdmDiskSpace, static_cast<std::uint64_t>(-1));
  SetFocus(Control(page, 1)->hwnd);
  EXPECT_EQ(PressOk(page), 1);
  EXPECT_EQ(GetFocus(), Control(page, 3110)->hwnd);
  EXPECT_FALSE(HasData(u"DiskLimit"));
}

// A user without the right to change the printer: the spooler refuses the
// writes, the dialogs stay open and the system's reason is shown captioned
// with the printer name.
TEST_F(JobFieldPagesTest, RefusedPrinterDataKeepsTheDialogs) {
  HANDLE user = nullptr;
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kName), &user, &rights));
  HANDLE own = ctx()->printer;
  ctx()->printer = user;
  CtxSetItemValue(ctx(), item::kdmHidden2Func3, 1);
  CtxSetItemValue(ctx(), item::kdmHidden2Func5, 0);
  CtxSetItemValue(ctx(), item::kdmDiskSpace, 500);
  for (std::uint16_t id : {1065, 4029}) {
    ui::ResetDriving();
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    EXPECT_EQ(PressOk(Open(id)), 1) << id;
    ExpectNoFailures();
    ASSERT_EQ(ui::MessageBoxes().size(), 1u) << id;
    EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
    EXPECT_FALSE(ui::MessageBoxes()[0].text.empty());
  }
  ctx()->printer = own;
  ClosePrinter(user);
  EXPECT_FALSE(HasData(u"QMFSave"));
  EXPECT_FALSE(HasData(u"DiskLimit"));
}

// Event 14 opens 1065 only for a sheet the driver opened for a user who may
// change the printer; an OK marks the sheet changed. The event is row 9's
// whatever it does.
TEST_F(JobFieldPagesTest, HiddenFunctionsEvent) {
  PageDescriptor* version = Open(1025);
  ASSERT_NE(version->hwnd, nullptr);
  UiRecord* record = UiRecordOf(ctx());
  struct Case {
    const char* name;
    BYTE callSrc, noPermission;
    UiSheetKind sheet;
    bool opens;
  };
  for (const Case& c : {Case{"device sheet", 1, 0, UiSheetKind::Device, true},
                        Case{"no permission", 1, 1, UiSheetKind::Device, false},
                        Case{"application", 0, 0, UiSheetKind::Device, false},
                        Case{"no sheet", 1, 0, UiSheetKind::None, false}}) {
    SCOPED_TRACE(c.name);
    ui::ResetDriving();
    CtxSetCallSrc(ctx(), c.callSrc);
    CtxSetNoPermission(ctx(), c.noPermission);
    record->sheetKind = c.sheet;
    record->currentPage = 1025;
    bool opened = false;
    const ui::Expect hidden = ui::ModalWindow(ui::ModalKind::Dialog, 1065);
    if (c.opens) ui::SetScript({{hidden, ui::Call([&]() { opened = true; })}, {hidden, ui::PressCancel()}});
    UcfHiddenClickEvent event{version, Control(version, 2361)};
    EXPECT_EQ(JobHiddenFunctionsEvent(ctx(), &event), 1u);
    EXPECT_EQ(opened, c.opens);
    ExpectNoFailures();
  }
  record->sheetKind = UiSheetKind::None;
}

// ---- Pages 1027, 1025 ----

// No in the confirmation keeps the user-code input open; Yes closes it.
TEST_F(JobFieldPagesTest, UserCodeConfirmation) {
  PageDescriptor* page = Open(1027);
  ASSERT_NE(page->hwnd, nullptr);
  const ui::Expect confirm = ui::ModalWindow(ui::ModalKind::Dialog, 1028);
  for (const auto& [button, answer] : std::vector<std::pair<int, std::int64_t>>{{IDNO, 1}, {IDYES, 0}}) {
    ui::ResetDriving();
    ui::SetScript({{confirm, ui::Press(button)}});
    EXPECT_EQ(PressOk(page), answer) << button;
    ExpectNoFailures();
  }
}

// The version dialog shows the driver directory's dummy version and puts
// the real one back however it closes; without a dummy nothing changes.
TEST_F(JobFieldPagesTest, DummyDriverVersion) {
  SetText(item::wdmDriverVersion, u"7.62");
  PageDescriptor* page = CtxFindPage(ctx(), 1025);
  for (const std::uint64_t close : {IDOK, IDCANCEL}) {
    machine_.WriteFile(CtxGetDriverIniPath(ctx()), "[common]\nDummyVersion=9.99\n");
    EXPECT_EQ(OfferToRow(ctx(), kJobRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(Text(item::wdmDriverVersion), u"9.99");
    EXPECT_EQ(OfferToRow(ctx(), kJobRow, page, nullptr, WM_COMMAND, close, 0), 0);
    EXPECT_EQ(Text(item::wdmDriverVersion), u"7.62") << close;
  }
  machine_.WriteFile(CtxGetDriverIniPath(ctx()), "[common]\n");
  OfferToRow(ctx(), kJobRow, page, nullptr, WM_INITDIALOG, 0, 0);
  EXPECT_EQ(Text(item::wdmDriverVersion), u"7.62");
  OfferToRow(ctx(), kJobRow, page, nullptr, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(Text(item::wdmDriverVersion), u"7.62");
}

// The status pane of both version dialogs is written by the settings
// summary when it is refreshed: without a line list its own text, each
// backslash-n a line break.
TEST_F(JobFieldPagesTest, VersionStatusPane) {
  for (const std::uint16_t id : {1025, 4027}) {
    PageDescriptor* page = Open(id);
    ASSERT_NE(page->hwnd, nullptr) << id;
    ControlEntry* pane = Control(page, 3086);
    SetWindowTextW(pane->hwnd, u"Driver 7.62\\nModel KX-5500");
    CtlRefreshControl(ctx(), page, pane);
    WCHAR text[64] = {};
    GetWindowTextW(pane->hwnd, text, 64);
    EXPECT_EQ(std::u16string(text), u"Driver 7.62\r\nModel KX-5500") << id;
  }
}

// ---- Page 1010 ----

// The option button: a device that does not answer sets kdmBiDirect and
// shows 7002; one the ini does not query passes.
TEST_F(JobFieldPagesTest, OptionButtonQuery) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page->hwnd, nullptr);
  CtxSetBiDirect(ctx(), 0);
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
  EXPECT_EQ(Offer(page, 2160, WM_COMMAND, Command(2160, BN_CLICKED)), 1);
  EXPECT_EQ(CtxGetBiDirect(ctx()), 1);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(ui::MessageBoxes()[0].text, String(7002));
  ui::ResetDriving();
  ASSERT_TRUE(IniWriteString(CtxGetLanguageSection(ctx()), u"bIsBIDISupportForKVDL", u"0", CtxGetSettingsIniPath(ctx())));
  EXPECT_EQ(Offer(page, 2160, WM_COMMAND, Command(2160, BN_CLICKED)), 0);
  EXPECT_TRUE(ui::MessageBoxes().empty());
}

// The A4-fit check box names the paper family in use.
TEST_F(JobFieldPagesTest, FitCaptionFollowsThePaperFamily) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page->hwnd, nullptr);
  ShowWindow(frame_, SW_SHOW);
  ShowWindow(page->hwnd, SW_SHOW);
  ControlEntry* fit = Control(page, 2877);
  for (const std::uint64_t flip : {0, 1}) {
    CtxSetItemValue(ctx(), item::kdmHiddenFunc16, flip);  // the hidden switch that swaps the paper family
    const bool letter = CtxUsesLetterPapers(ctx()) != 0;
    CtlRefreshControl(ctx(), page, fit);
    WCHAR text[128] = {};
    GetWindowTextW(fit->hwnd, text, 128);
    EXPECT_EQ(std::u16string(text), String(letter ? 10101 : 10100)) << flip;
  }
}

// A print area other than the one in use shows 10056 and goes on.
TEST_F(JobFieldPagesTest, PrintAreaNotice) {
  PageDescriptor* page = Open(1010);
  ASSERT_NE(page->hwnd, nullptr);
  ControlEntry* area = Control(page, 2152);
  const LRESULT count = SendMessageW(area->hwnd, CB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  const std::uint64_t current = UiGetControlValue(ctx(), area);
  for (LRESULT i = 0; i < count; ++i) {
    ui::ResetDriving();
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    SendMessageW(area->hwnd, CB_SETCURSEL, i, 0);
    const auto value = static_cast<std::uint64_t>(SendMessageW(area->hwnd, CB_GETITEMDATA, i, 0));
    EXPECT_EQ(Offer(page, 2152, WM_COMMAND, Command(2152, CBN_SELCHANGE)), 0);
    EXPECT_EQ(ui::MessageBoxes().size(), value != current ? 1u : 0u) << i;
    if (!ui::MessageBoxes().empty()) { EXPECT_EQ(ui::MessageBoxes()[0].text, String(10056)); }
  }
}

// The row leaves other controls' commands alone on its pages.
TEST_F(JobFieldPagesTest, ForeignCommandsIgnored) {
  for (std::uint16_t id : {1010, 4019, 4020, 4021, 4022, 1065, 4029, 1027, 1025, 4027}) {
    ExpectForeignCommandsIgnored(ctx(), kJobRow, CtxFindPage(ctx(), static_cast<std::int16_t>(id)));
  }
}

}  // namespace
}  // namespace kvdltest
