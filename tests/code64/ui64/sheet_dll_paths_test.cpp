// The help file and bitmap DLL paths of a context on a printer of the
// sample model.
#include "code64/ui64/entry/sheet_dll_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

const WCHAR* g_resDllName = u"";
const WCHAR* TestResDllName(SettingsContext*) { return g_resDllName; }

class SheetDllPathsTest : public SampleUiUserTest {
 protected:
  void SetUp() override {
    SampleUiUserTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_ = CtxOpenWithFlags(printer_, printer_, nullptr, 0, static_cast<std::int32_t>(CallerKindUi));
    ASSERT_NE(ctx_, nullptr);
    dir_ = CtxGetDriverDir(ctx_);
  }
  void TearDown() override {
    if (ctx_ != nullptr) CtxReleaseAs(ctx_, CtxReleaseDestroy);
    SampleUiUserTest::TearDown();
  }
  void UseResDllName(const WCHAR* name) {
    g_resDllName = name;
    CtxSeams().mdlGetUiResDllName = TestResDllName;
  }
  std::u16string Bitmap() {
    WCHAR path[kPathChars] = {u'#'};
    int ok = UiGetBitmapDllPath(ctx_, path, kPathChars);
    EXPECT_EQ(ok != 0, path[0] != 0);
    return path;
  }
  std::u16string Help() {
    WCHAR path[kPathChars] = {u'#'};
    int ok = UiGetHelpFilePath(ctx_, path, kPathChars);
    EXPECT_EQ(ok != 0, path[0] != 0);
    return path;
  }

  SettingsContext* ctx_ = nullptr;
  std::u16string dir_;
};

TEST_F(SheetDllPathsTest, BitmapDll) {
  UseResDllName(u"QX36L7us.dll");
  EXPECT_EQ(Bitmap(), dir_ + u"QX36C7XX.dll");
  // Leaves of 8 characters at least are changed; a shorter one would put the
  // letters before its start, so it names no bitmap DLL.
  UseResDllName(u"L7us.dll");
  EXPECT_EQ(Bitmap(), dir_ + u"C7XX.dll");
  UseResDllName(u"a.dll");
  EXPECT_EQ(Bitmap(), u"");
  // No resource DLL path at all.
  UseResDllName(u"");
  EXPECT_EQ(Bitmap(), u"");
}

TEST_F(SheetDllPathsTest, HelpFile) {
  UseResDllName(u"QX36L7us.dll");
  // Without printer data the resource DLL's extension becomes "hlp".
  EXPECT_EQ(Help(), dir_ + u"QX36L7us.hlp");
  UseResDllName(u"QX36L7usdll");
  EXPECT_EQ(Help(), u"") << "no extension to replace";
  // The printer data's leaf in the driver directory; a value that is no
  // plain leaf is taken as missing.
  UseResDllName(u"QX36L7us.dll");
  SetHelpFileName(u"QX36L7gm.hlp");
  EXPECT_EQ(Help(), dir_ + u"QX36L7gm.hlp");
  SetHelpFileName(u"..");
  EXPECT_EQ(Help(), dir_ + u"QX36L7us.hlp");
}

}  // namespace
}  // namespace kvdltest
