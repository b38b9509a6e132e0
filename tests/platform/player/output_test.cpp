// The job's way out: the output library stand-in with its test settings and
// left-out exports, and the output filter chain, each checked against the
// job's bytes in the spool file.
#include <filesystem>

#include "platform/player/player_fixture.h"
#include "support/file_size_limit.h"

namespace {

using playertest::PlayerTest;
using Strings = std::vector<std::string>;

const char* kJob = "job \"J\"\npage\nfill 0 0 10 10\npassthrough \"@PJL\"\nfill 1 1 2 2\npage\nfill 3 3 4 4\n";

struct FaultCase {
  const char* knobs;
  const char* failure;  // the player's error
  DWORD code;
  const char* logged;   // a line the output library logged (JOB: the job id)
  std::uint64_t written;  // the bytes the output library wrote before the fault
};

class OutputFault : public PlayerTest, public ::testing::WithParamInterface<FaultCase> {};

// Writes of the job: 1 job text, 2 job name, 3 page text, 4 empty record,
// 5 and 6 the page block before the pass-through bytes, 7 those bytes.
TEST_P(OutputFault, IsReportedByTheCallThatMeetsIt) {
  const FaultCase& c = GetParam();
  SetOutputKnobs(std::string("Log=1\r\n") + c.knobs);
  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(Play(kJob, report, error));
  EXPECT_EQ(error.what, c.failure);
  EXPECT_EQ(error.code, c.code);
  Strings log = OutputLog();
  std::string logged = c.logged;
  if (std::size_t at = logged.find("JOB"); at != std::string::npos) logged.replace(at, 3, std::to_string(report.jobId));
  EXPECT_NE(std::find(log.begin(), log.end(), logged), log.end()) << ::testing::PrintToString(log);
  // The document was still ended: the driver's DrvEndDoc (aborting) closed
  // the output it had.
  Strings calls = Calls(1, 1);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "EndDoc"), calls.end());
  EXPECT_EQ(Calls(1)[calls.size() - 3], "EndDoc 1");
  // The failed play aborted its job: the spool file is gone.
  EXPECT_EQ(LoggedWrites(log), c.written);
  ASSERT_FALSE(report.spoolFile.empty());
  EXPECT_FALSE(std::filesystem::exists(report.spoolFile));
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, OutputFault,
    ::testing::Values(
        FaultCase{"FailWrite=3", "DrvStartPage of page 1 failed (line 2)", ERROR_WRITE_FAULT, "Write 1 23 -> FAIL", 50},
        FaultCase{"ShortWrite=4\r\nShortBy=3", "DrvStartPage of page 1 failed (line 2)", ERROR_WRITE_FAULT,
                  "Write 1 8 -> 5", 78},
        // A failed pass-through write fails the next drawing call.
        FaultCase{"FailWrite=7", "DrvFillPath on page 1 failed (line 5)", ERROR_WRITE_FAULT, "Write 1 4 -> FAIL",
                  133},
        // Without an output handle every write fails: the first page does.
        FaultCase{"FailStartDoc=1", "DrvStartPage of page 1 failed (line 2)", ERROR_INVALID_HANDLE,
                  "StartDocEx job=JOB -> FAIL", 0}));

// Every write of a small job is taken, and the spool file refuses the
// bytes only when the job ends: the play fails there, not silently.
TEST_F(PlayerTest, ASpoolFileThatRefusesTheJobsEndFailsThePlay) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  {
    kvdltest::FileSizeLimit limit(16);
    EXPECT_FALSE(Play(kJob, report, error));
  }
  EXPECT_EQ(error.what, "EndDocPrinter failed");
  EXPECT_EQ(error.code, DWORD{ERROR_WRITE_FAULT});
}

class LeftOutExports : public PlayerTest {
 protected:
  // QX36L790.DLL of the driver directory becomes an in-process module with
  // the stand-in's exports less the named ones.
  void Without(const Strings& names) {
    real_ = LoadLibraryW((plat::DriverDirectory() + u"\\QX36L790.DLL").c_str());
    ASSERT_NE(real_, nullptr);
    std::vector<plat::ModuleExport> exports;
    for (const char* e : {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplStartPage", "DrvSplWritePrinter",
                          "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"})
      if (std::find(names.begin(), names.end(), e) == names.end())
        exports.push_back({e, reinterpret_cast<void*>(GetProcAddress(real_, e))});
    plat::RegisterModule(u"QX36L790.DLL", exports, nullptr, nullptr, 0, plat::DriverDirectory());
  }
  void TearDown() override {
    plat::UnregisterModule(u"QX36L790.DLL");
    if (real_) FreeLibrary(real_);
    PlayerTest::TearDown();
  }
  HMODULE real_ = nullptr;
};

TEST_F(LeftOutExports, AreSkippedAndTheOlderStartDocServes) {
  Without({"DrvSplStartDocEx", "DrvSplStartPage", "DrvSplEndPage", "DrvSplClose"});
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("page\nfill 0 0 1 1\n", report, error)) << error.what;
  Strings log = OutputLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "StartDoc job=" + std::to_string(report.jobId) + " -> 1");
  EXPECT_EQ(log.back(), "EndDoc 1");
  for (const auto& line : log) EXPECT_TRUE(line.rfind("StartDoc", 0) == 0 || line.rfind("Write", 0) == 0 || line == "EndDoc 1") << line;
  EXPECT_EQ(LoggedWrites(log), report.bytes);
  EXPECT_GT(report.bytes, 0u);
}

TEST_F(LeftOutExports, WithoutAWriteTheBytesAreDropped) {
  Without({"DrvSplWritePrinter"});
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("page\nfill 0 0 1 1\n", report, error)) << error.what;
  EXPECT_EQ(report.bytes, 0u);
  EXPECT_EQ(OutputLog(), (Strings{"StartDocEx job=" + std::to_string(report.jobId) + " -> 1", "StartPage 1",
                                  "EndPage 1", "EndDoc 1", "Close 1"}));
}

TEST_F(LeftOutExports, WithoutAStartDocNoWriteCanSucceed) {
  Without({"DrvSplStartDocEx", "DrvSplStartDoc"});
  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(Play("page\n", report, error));
  EXPECT_EQ(error.what, "DrvStartPage of page 1 failed (line 1)");
  EXPECT_EQ(error.code, DWORD{ERROR_INVALID_HANDLE});
}

TEST_F(LeftOutExports, AWriteWithoutItsBufferIsABadCallNotAWriteFault) {
  Without({});
  auto start = reinterpret_cast<HANDLE(WINAPI*)(HANDLE, DWORD)>(GetProcAddress(real_, "DrvSplStartDoc"));
  auto write = reinterpret_cast<BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD)>(GetProcAddress(real_, "DrvSplWritePrinter"));
  auto close = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(GetProcAddress(real_, "DrvSplClose"));
  ASSERT_TRUE(start && write && close);
  HANDLE out = start(reinterpret_cast<HANDLE>(1), 1);
  ASSERT_NE(out, nullptr);
  DWORD written = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(write(out, nullptr, 5, &written));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(close(out));
}

class FilterChain : public PlayerTest {
 protected:
  void Register(const std::string& second) {
    kvdltest::InstallDll(machine_, "KVDLFILT.DLL", u"KVDLFIL2.DLL");
    machine_.WriteFile(plat::DriverDirectory() + u"\\KVDLPLUG.ini",
                       "[iKVDLFilter]\r\nCount=2\r\nPluginID0=first\r\nPluginID1=second\r\n"
                       "[first]\r\nInstallPath=KVDLFILT.DLL\r\n[second]\r\nInstallPath=" + second + "\r\n");
    for (const char16_t* ini : {u"\\KVDLFILT.ini", u"\\KVDLFIL2.ini"})
      machine_.WriteFile(plat::DriverDirectory() + ini, "[Test]\r\nLog=1\r\n");
  }
  Strings FilterLog(const char16_t* name) {
    return playertest::Lines(playertest::ReadHostFile(machine_.Host(plat::DriverDirectory() + u"\\" + name)));
  }
  std::string Dir() { return plat::ToUtf8(plat::DriverDirectory()) + "\\"; }
};

TEST_F(FilterChain, PassesEveryByteThroughEachFilterToTheOutputLibrary) {
  Register("KVDLFIL2.DLL");
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(kJob, report, error)) << error.what;
  std::string n = std::to_string(report.bytes);
  EXPECT_GT(report.bytes, 0u);
  EXPECT_EQ(FilterLog(u"KVDLFILT.log"), (Strings{"Close 0 next=" + Dir() + "KVDLFIL2.DLL bytes=" + n + " writes=15 pages=2"}));
  EXPECT_EQ(FilterLog(u"KVDLFIL2.log"), (Strings{"Close 1 next=" + Dir() + "QX36L790.DLL bytes=" + n + " writes=15 pages=2"}));
  Strings log = OutputLog();
  EXPECT_EQ(LoggedWrites(log), report.bytes);
  EXPECT_EQ(log.front(), "StartDocEx job=" + std::to_string(report.jobId) + " -> 1");
  // The pass-through bytes sit between the records as the application sent them.
  std::string bytes = playertest::ReadHostFile(report.spoolFile);
  EXPECT_NE(bytes.find("FillPath 0 0 10 10 color=0\n@PJL"), std::string::npos);
}

TEST_F(FilterChain, AFilterNamedTwiceGoesOnPastItself) {
  Register("KVDLFILT.DLL");
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("page\nfill 0 0 1 1\n", report, error)) << error.what;
  std::string n = std::to_string(report.bytes);
  EXPECT_EQ(FilterLog(u"KVDLFILT.log"),
            (Strings{"Close 1 next=" + Dir() + "QX36L790.DLL bytes=" + n + " writes=7 pages=1",
                     "Close 0 next=" + Dir() + "KVDLFILT.DLL bytes=" + n + " writes=7 pages=1"}));
}

}  // namespace
