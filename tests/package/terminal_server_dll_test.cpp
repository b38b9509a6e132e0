// The terminal-server test DLL stand-in answers from the machine's facts:
// 1 only for a server edition with the terminal-server suite.
#include <gtest/gtest.h>

#include <filesystem>

#include "code64/settings/context/env_locks.h"
#include "platform/text/facts.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Each Ask puts the chosen facts in place first and only then loads the DLL from the driver
// directory, so its answer is formed under those facts. The DLL is copied there on the first Ask
// of a test and found there by later ones. SetFacts outlasts the Ask, so TearDown reloads the
// facts.
class TerminalServerDllTest : public kvdltest::MachineTest {
 protected:
  void TearDown() override { plat::ReloadFacts(); }
  int Ask(bool server, bool terminalServer) {
    plat::MachineFacts f = plat::Facts();
    f.server = server;
    f.terminalServer = terminalServer;
    EXPECT_TRUE(plat::SetFacts(f));
    const std::u16string path = plat::DriverDirectory() + u"\\" + kTerminalServerDll;
    std::filesystem::path dst(machine_.Host(path));
    if (!std::filesystem::exists(dst)) std::filesystem::copy_file(kvdltest::BinDir() + "/QX44L784.dll", dst);
    HMODULE module = LoadLibraryW(path.c_str());
    EXPECT_NE(module, nullptr);
    // The value -1 is neither of the two expected answers, so a missing module or export fails
    // whatever case asked.
    if (module == nullptr) return -1;
    auto proc = reinterpret_cast<TerminalServerProc>(GetProcAddress(module, kTerminalServerExport));
    const int answer = proc != nullptr ? proc() : -1;
    FreeLibrary(module);
    return answer;
  }
};

TEST_F(TerminalServerDllTest, OnlyAServerWithTheTerminalServerSuiteIsATerminalServer) {
  EXPECT_EQ(Ask(true, true), 1);
  EXPECT_EQ(Ask(true, false), 0);
  EXPECT_EQ(Ask(false, true), 0);
  EXPECT_EQ(Ask(false, false), 0);
}

}  // namespace
