// The UI DLL as the spooler loads it, and contexts made through its
// wrappers: the language code each one carries, its UI record, and the
// installation scope of the calling thread.
#include "code64/ui64/entry/context_wrappers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

TEST(UiDll, AttachesAndDetachesTwiceInOneProcess) {
  TestMachine machine;
  std::filesystem::path dst(machine.Host(plat::DriverDirectory() + u"\\kvdlui.dll"));
  std::filesystem::create_directories(dst.parent_path());
  std::filesystem::copy_file(BinDir() + "/kvdlui.dll", dst, std::filesystem::copy_options::overwrite_existing);
  std::u16string path = plat::DriverDirectory() + u"\\kvdlui.dll";
  for (int round = 0; round < 2; ++round) {
    HMODULE dll = LoadLibraryW(path.c_str());
    ASSERT_NE(dll, nullptr) << round;
    EXPECT_NE(GetProcAddress(dll, "DllMain"), nullptr);
    EXPECT_TRUE(FreeLibrary(dll));
    EXPECT_EQ(GetModuleHandleW(u"kvdlui.dll"), nullptr) << round;
  }
}

// The settings library attached as the UI DLL attaches it, on a printer of
// the sample model.
class UiContextTest : public SampleUiUserTest {};

TEST_F(UiContextTest, ContextsCarryThePrinterHelpLanguage) {
  SettingsContext* ctx = CtxOpenWithFlags(printer_, printer_, nullptr, 0, static_cast<std::int32_t>(CallerKindUi));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(std::u16string(ctx->work->languageCode), u"us");
  EXPECT_NE(UiRecordOf(ctx), nullptr);
  CtxReleaseAs(ctx, CtxReleaseDestroy);

  SetHelpFileName(u"QX36L7GM.hlp");
  ctx = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(std::u16string(ctx->work->languageCode), u"gm");
  EXPECT_NE(UiRecordOf(ctx), nullptr);
  CtxReleaseAs(ctx, CtxReleaseDestroy);
}

TEST_F(UiContextTest, InstallationScopeBelongsToItsThread) {
  // The installing thread holds its scope while the other thread makes its
  // context, and makes its own context only after that.
  std::atomic<int> step{0};
  std::uint32_t insideKind = 0, outsideKind = 0;
  bool insideRecord = false, outsideRecord = false;
  auto make = [&](std::uint32_t& kind, bool& record) {
    SettingsContext* ctx =
        CtxOpenWithFlags(printer_, printer_, nullptr, kBuildTypeLight, static_cast<std::int32_t>(CallerKindUi));
    if (ctx == nullptr) return;
    kind = ctx->work->callerKind;
    record = UiRecordOf(ctx) != nullptr;
    CtxReleaseAs(ctx, CtxReleaseDestroy);
  };
  std::thread installer([&] {
    InstallScope scope;
    {
      InstallScope nested;
    }
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    make(insideKind, insideRecord);
  });
  std::thread user([&] {
    while (step.load() != 1) std::this_thread::yield();
    make(outsideKind, outsideRecord);
    step = 2;
  });
  installer.join();
  user.join();
  EXPECT_EQ(insideKind, CallerKindUi | CallerFlagInstalling);
  EXPECT_EQ(outsideKind, CallerKindUi);
  EXPECT_TRUE(insideRecord);
  EXPECT_TRUE(outsideRecord);
  EXPECT_EQ(CtxGetInstallFlag(), 0);
}

}  // namespace
}  // namespace kvdltest
