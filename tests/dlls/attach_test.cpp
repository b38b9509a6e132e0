// The three driver DLLs that link the settings library set up their cache
// locks at process attach and tear them down at detach; loading and freeing
// them repeatedly, also from several threads, stays clean.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class DllAttach : public kvdltest::MachineTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(DllAttach, LoadsAndFreesRepeatedly) {
  for (int round = 0; round < 3; ++round) {
    HMODULE dll = LoadLibraryW(GetParam());
    ASSERT_NE(dll, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(dll));
  }
}

TEST_P(DllAttach, LoadedByTwoThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        HMODULE dll = LoadLibraryW(GetParam());
        EXPECT_NE(dll, nullptr);
        if (dll != nullptr) FreeLibrary(dll);
      }
    });
  }
  for (auto& t : threads) t.join();
}

INSTANTIATE_TEST_SUITE_P(SettingsDlls, DllAttach, ::testing::Values(u"kvdlui.dll", u"kvdlgr.dll", u"kvdlexc.dll"));

}  // namespace
