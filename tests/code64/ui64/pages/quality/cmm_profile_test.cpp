// The colour profiles as files: the header check over the profile fixtures
// (also under a name outside the ANSI code page) and the profile's file
// dialog run through the sub-dialog launcher on the headless window system.
#include "code64/ui64/pages/quality/cmm_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"
#include "support/cmm_profile_fixture.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr const char16_t* kFolder = u"C:\\profiles";

class CmmProfileTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    CreateDirectoryW(kFolder, nullptr);
  }
  void TearDown() override {
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  static std::u16string In(const std::u16string& name) { return std::u16string(kFolder) + u"\\" + name; }
  void Write(const std::u16string& name, const std::string& bytes) { machine_.WriteFile(In(name), bytes); }
};

TEST_F(CmmProfileTest, HeaderCheckOverTheFixtures) {
  struct Case {
    std::u16string name;
    std::string bytes;
    int accepted;
  };
  std::vector<Case> cases = {
      {u"good.qcm", CmmProfileFixture::Good(), 1},
      {u"short.qcm", CmmProfileFixture::Short(), 0},
      {u"empty.qcm", std::string(), 0},
  };
  for (std::size_t i = 0; i < CmmProfileFixture::kFieldCount; ++i) {
    cases.push_back({u"wrong" + plat::FromUtf8(std::to_string(kCmmHeaderFields[i].offset)) + u".qcm",
                     CmmProfileFixture::WrongAt(i), 0});
  }
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    EXPECT_EQ(CmmCheckProfileFile(In(c.name).c_str()), c.accepted) << plat::ToUtf8(c.name);
  }
  EXPECT_EQ(CmmCheckProfileFile(In(u"missing.qcm").c_str()), 0);
  EXPECT_EQ(CmmCheckProfileFile(u""), 0);
  EXPECT_EQ(CmmCheckProfileFile(nullptr), 0);
}

// The 40-byte file holds the first four fields whole: only the
// manufacturer at offset 48 lies past its end.
TEST_F(CmmProfileTest, AFortyByteFileFailsOnlyAtOffsetFortyEight) {
  std::string padded = CmmProfileFixture::Short();
  padded.resize(kCmmHeaderBytes, '\0');
  padded.replace(48, 4, kCmmHeaderFields[4].bytes, 4);
  Write(u"padded.qcm", padded);
  EXPECT_EQ(CmmCheckProfileFile(In(u"padded.qcm").c_str()), 1);
}

// A name outside the ANSI code page names its own file: a good profile
// passes and a bad one beside it, whose name differs only in those
// characters, fails.
TEST_F(CmmProfileTest, ANameOutsideTheAnsiCodePageIsCheckedAsItself) {
  const std::u16string good = u"\u041f\u0440\u043e\u0444\u0438\u043b\u044c.qcm";
  const std::u16string bad = u"\u0424\u0438\u043b\u044c\u0442\u0440\u044b.qcm";
  Write(good, CmmProfileFixture::Good());
  Write(bad, CmmProfileFixture::WrongAt(0));
  EXPECT_EQ(CmmCheckProfileFile(In(good).c_str()), 1);
  EXPECT_EQ(CmmCheckProfileFile(In(bad).c_str()), 0);
}

// ---- The profile's file dialog ----

class CmmDialogTest : public CmmProfileTest {
 protected:
  // Page 4003 as the profile dialogs' browse button opens it, in the test
  // folder.
  int Run(SettingsContext* ctx, const std::vector<ui::Step>& steps) {
    PageDescriptor* page = CtxFindPage(ctx, 4003);
    page->flags |= kProfilePage;
    IniWriteString(CtxGetPrinterName(ctx), DlgGetFolderKey(page), kFolder, CtxGetSettingsIniPath(ctx));
    DlgInitPage(ctx, nullptr);
    ui::ResetDriving();
    ui::SetScript(steps);
    const int result = DlgOpenSubDialog(ctx, 4, 4003, nullptr);
    page->flags &= ~static_cast<std::uint32_t>(kProfilePage);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    return result;
  }
  static ui::Expect Dialog() { return ui::ModalWindow(ui::ModalKind::FileDialog, 4003); }
  static ui::Expect Box() { return ui::ModalWindow(ui::ModalKind::MessageBox); }
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const ui::MessageBoxRecord& box : ui::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  static std::u16string Text(SettingsContext* ctx, std::uint16_t id) {
    WCHAR text[1025] = {};
    ResLoadString(ctx, id, text, 1025, 0);
    return text;
  }
  static std::u16string File(SettingsContext* ctx) {
    WCHAR text[1025] = {};
    return UiGetControlText(ctx, 2825, text, 1025) != nullptr ? text : u"<none>";
  }
};

TEST_F(CmmDialogTest, AGoodProfileIsChosen) {
  UiContext c(printer_);
  Write(u"good.qcm", CmmProfileFixture::Good());
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, u"good.qcm")}, {Dialog(), ui::PressOk()}}), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(File(c), In(u"good.qcm"));
  EXPECT_EQ(c->work->subDialogAccepted, 1);
}

TEST_F(CmmDialogTest, ARefusedFileKeepsTheDialogOpenWithItsMessage) {
  UiContext c(printer_);
  Write(u"short.qcm", CmmProfileFixture::Short());
  Write(u"good.qcm", CmmProfileFixture::Good());
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, u"short.qcm")},
                    {Dialog(), ui::PressOk()},
                    {Box(), ui::Press(IDOK)},
                    {Dialog(), ui::Type(1152, u"good.qcm")},
                    {Dialog(), ui::PressOk()}}),
            1);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{Text(c, 10077)});
  EXPECT_EQ(File(c), In(u"good.qcm"));
}

// A wildcard is the dialog's filter: no check, no message, the dialog open.
TEST_F(CmmDialogTest, AWildcardOnlyFiltersTheListing) {
  UiContext c(printer_);
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, u"*.icm")}, {Dialog(), ui::PressOk()}, {Dialog(), ui::PressCancel()}}),
            0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(c->work->subDialogAccepted, 0);
}

// A typed name from the root and a drive path are checked where they point;
// a name whose full path would not fit the dialog's buffer is refused.
TEST_F(CmmDialogTest, FullPathsOfTypedNames) {
  UiContext c(printer_);
  Write(u"good.qcm", CmmProfileFixture::Good());
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, u"\\profiles\\good.qcm")}, {Dialog(), ui::PressOk()}}), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, In(u"good.qcm"))}, {Dialog(), ui::PressOk()}}), 1);
  EXPECT_TRUE(Boxes().empty());
  const std::u16string longName(1015, u'a');
  EXPECT_EQ(Run(c, {{Dialog(), ui::Type(1152, longName)},
                    {Dialog(), ui::PressOk()},
                    {Box(), ui::Press(IDOK)},
                    {Dialog(), ui::PressCancel()}}),
            0);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{Text(c, 10077)});
}

}  // namespace
}  // namespace kvdltest
