// The three driver DLLs that link the settings library set up their cache
// locks at process attach and tear them down at detach: loading and freeing
// them stays clean.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class DllAttach : public kvdltest::MachineTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(DllAttach, LoadsAndFrees) {
  HMODULE dll = LoadLibraryW(GetParam());
  ASSERT_NE(dll, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(dll));
}

INSTANTIATE_TEST_SUITE_P(SettingsDlls, DllAttach, ::testing::Values(u"kvdlui.dll", u"kvdlgr.dll", u"kvdlexc.dll"));

}  // namespace
