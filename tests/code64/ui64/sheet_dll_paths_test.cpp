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
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

const WCHAR* g_resDllName = u"";
const WCHAR* TestResDllName(SettingsContext*) { return g_resDllName; }

class SheetDllPathsTest : public MachineTest {
 protected:
  void SetUp() override {
    CtxProcessAttach(CtxLibraryHost::Ui);
    JobOwnerInstallSeams();
    UiInstallSeams();
    printer_ = AddSamplePrinter(machine_, u"Sample");
    ASSERT_NE(printer_, nullptr);
    ctx_ = CtxOpenWithFlags(printer_, printer_, nullptr, 0, static_cast<std::int32_t>(CallerKindUi));
    ASSERT_NE(ctx_, nullptr);
    dir_ = CtxGetDriverDir(ctx_);
  }
  void TearDown() override {
    if (ctx_ != nullptr) CtxReleaseAs(ctx_, CtxReleaseDestroy);
    if (printer_ != nullptr) ClosePrinter(printer_);
    CtxProcessDetach();
    CtxSeams() = savedSeams_;
    CtxLibraryBuildSteps() = savedSteps_;
    CtxSetLibraryHost(CtxLibraryHost::Api);
  }
  void UseResDllName(const WCHAR* name) {
    g_resDllName = name;
    CtxSeams().mdlGetUiResDllName = TestResDllName;
  }
  void SetHelpFileName(const std::u16string& text) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = u"Sample", value = u"HelpFileName";
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &d));
    SetPrinterDataW(admin, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                    static_cast<DWORD>((text.size() + 1) * 2));
    ClosePrinter(admin);
    plat::SetThreadIdentity(saved);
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

  SettingsSeams savedSeams_ = CtxSeams();
  CtxBuildSeams savedSteps_ = CtxLibraryBuildSteps();
  HANDLE printer_ = nullptr;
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
