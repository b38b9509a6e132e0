// kvdlhost print: a page script played through a printer's graphics DLL (the
// recording test driver), the job's bytes handed over, and failures that
// name the object with the error's text.
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/win32.h"
#include "support/print_machine.h"

namespace {

// Pages of the large job, and the least size it must reach to tell a copy
// through memory from one without.
constexpr int kLargePages = 3;
constexpr long long kLargeJobKb = 48 * 1024;

class PrintCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(kvdltest::AddRecordingPrinter(machine_, u"Office")); }
  static std::string Sample(const char* name) { return std::string(KVDL_SOURCE_DIR) + "/models/scripts/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

TEST_F(PrintCommandTest, PlaysTheSampleScriptsAndWritesTheJob) {
  const std::pair<const char*, const char*> samples[] = {{"two-pages.kps", "2"}, {"banded.kps", "1"}, {"roads.kps", "7"}};
  for (const auto& [sample, pages] : samples) {
    std::string out, job = machine_.root() + "/job.bin";
    ASSERT_EQ(Host("print Office --script '" + Sample(sample) + "' --out '" + job + "'", out), 0) << out;
    EXPECT_NE(out.find(std::string("printed ") + pages + " pages of"), std::string::npos) << out;
    std::size_t at = out.find("spool file: ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string spool = out.substr(at + 12, out.find('\n', at) - at - 12);
    std::string bytes = Read(job);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(static_cast<BYTE>(bytes[0]), 0xF3);
    EXPECT_EQ(bytes, Read(machine_.Host(plat::FromUtf8(spool))));
    EXPECT_NE(out.find(std::to_string(bytes.size()) + " bytes"), std::string::npos) << out;
  }
}

// The device, the escapes' answers and the document events with the
// escape-122 rows the interface DLL sent; a printer whose interface DLL has
// no DrvDocumentEvent has none.
TEST_F(PrintCommandTest, ShowsTheDeviceTheEscapesAndTheDocumentEvents) {
  kvdltest::InstallDll(machine_, "kvdlprops.dll", u"kvdlprops.dll");
  ASSERT_TRUE(kvdltest::AddDriverAndPrinter(u"Events", u"KVDL Recording Events",
                                            kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlprops.dll"}));
  std::string out;
  ASSERT_EQ(Host("print Events --script '" + Sample("two-pages.kps") + "' --device --escapes --events", out), 0) << out;
  for (const char* line :
       {"device: 4961x7016 dots at 600x600 dpi, 1 bits x 1 planes, 2 colours, technology 2\n",
        "device: graphics caps 0x1F, caps2 0x0, dither format 1, halftone pattern 0, a default palette\n",
        "escape 122: 1, 0 bytes out\n", "event 1 CREATEDCPRE: 1\nevent 2 CREATEDCPOST: 1\n",
        "event 5 STARTDOCPRE: 1\n  row 731 string 15000 \"Secret\"\n  row 733 string 15001 \"Proof\"\n"
        "  row 735 string 15002 \"Original\"\nevent 13 STARTDOCPOST: 1\n",
        "event 12 ENDDOCPOST: 1\nevent 10 DELETEDC: 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  ASSERT_EQ(Host("print Office --script '" + Sample("passthrough.kps") + "' --escapes --events", out), 0) << out;
  EXPECT_NE(out.find("escape 8: 1, 0 bytes out\nescape 19: 29, 0 bytes out\nescape 19: 2, 0 bytes out\n"
                     "escape 19: 2, 0 bytes out\nno document events\n"),
            std::string::npos)
      << out;
}

TEST_F(PrintCommandTest, FailuresNameTheObjectAndCarryTheErrorText) {
  std::string bad = machine_.root() + "/bad.kps";
  std::ofstream(bad) << "page\nfill 0 0 1\n";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"print Office", 2, "kvdlhost: print needs --script FILE"},
      {"print --script x", 2, "kvdlhost: print needs a printer name"},
      {"print Office --script '" + bad + "' --out", 2, "kvdlhost: print: bad argument --out"},
      {"print Nobody --script '" + Sample("banded.kps") + "'", 1,
       "kvdlhost: printer Nobody: cannot open the printer: The printer name is invalid. (error 1801)"},
      {"print Office --script '" + bad + "'", 1, "kvdlhost: script " + bad + ": line 2: fill takes L T R B"},
      {"print Office --script '" + machine_.root() + "/none.kps'", 1,
       "kvdlhost: cannot open script " + machine_.root() + "/none.kps: The system cannot find the file specified. (error 2)"},
      {"print Office --script /dev/null", 1, "kvdlhost: script /dev/null is not a regular file (a FIFO, device or socket)"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
  // Without the output library the document cannot start; no job file is
  // written and the failure is not reported as a success.
  std::remove(machine_.Host(plat::DriverDirectory() + u"\\QX36L790.DLL").c_str());
  std::string out, job = machine_.root() + "/job.bin";
  EXPECT_EQ(Host("print Office --script '" + Sample("two-pages.kps") + "' --out '" + job + "'", out), 1);
  EXPECT_NE(out.find("kvdlhost: printer Office: DrvStartDoc failed (line 6): The specified module could not be found."),
            std::string::npos)
      << out;
  EXPECT_EQ(Read(job), "");
}

}  // namespace

namespace {

// A printer added with the sample model prints through the driver's own
// graphics DLL: a script without pages loads kvdlgr.dll from the driver
// directory, enables and disables its record, and makes no job.
TEST(PrintThroughGraphicsDll, AScriptWithoutPagesEnablesAndDisables) {
  kvdltest::TestMachine machine;
  kvdltest::PathGuard path;
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine.root(),
                              "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out),
            0)
      << out;
  const std::string script = KVDL_SOURCE_DIR "/models/scripts/enable-only.kps";
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --script '" + script + "'", out), 0) << out;
  EXPECT_NE(out.find("printed 0 pages of " + script + " on Office: job 0, 0 bytes"), std::string::npos) << out;
  EXPECT_EQ(out.find("spool file"), std::string::npos) << out;
  // Asked for the job's bytes, it says that there are none.
  const std::string job = machine.root() + "/job.bin";
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --script '" + script + "' --out '" + job + "'", out), 1)
      << out;
  EXPECT_NE(out.find("kvdlhost: script " + script + " has no pages and made no job: nothing written to " + job),
            std::string::npos)
      << out;
  EXPECT_FALSE(std::ifstream(job).good());
}

// The job's bytes go to --out file to file: however large the job, the
// command's memory does not grow by it. Measured as the largest resident
// size of this test's finished child processes, which the second print (with
// --out) must not raise by anything near the job's size.
TEST(PrintThroughGraphicsDll, TheJobIsCopiedOutWithoutBeingHeldInMemory) {
  kvdltest::TestMachine machine;
  kvdltest::PathGuard path;
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine.root(),
                              "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out),
            0)
      << out;
  // Raster pages: each an A4 picture at 600 dpi in the job.
  const std::string script = machine.root() + "/large.kps";
  {
    std::ofstream f(script);
    f << "job \"Large\"\ndevmode dmDitherType=1 dmPelsWidth=4961 dmPelsHeight=7016\nsetting kdmImagePrint=1\n";
    for (int page = 0; page < kLargePages; ++page) f << "page\nfill 100 1000 4861 6000\n";
  }
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --script '" + script + "'", out), 0) << out;
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const std::string job = machine.root() + "/job.bin";
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --script '" + script + "' --out '" + job + "'", out), 0)
      << out;
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  std::ifstream copied(job, std::ios::binary | std::ios::ate);
  const long long jobKb = static_cast<long long>(copied.tellg()) / 1024;
  ASSERT_GT(jobKb, kLargeJobKb) << "the job is too small to tell";
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, jobKb / 2)
      << "the largest resident size grew from " << before.ru_maxrss << " to " << after.ru_maxrss << " KB for a job of "
      << jobKb << " KB";
}

}  // namespace

namespace {

// --set and a script's setting lines put driver items on the printer's
// current DEVMODE through the settings library: the library reads the value
// back from the DEVMODE the graphics DLL gets; an unknown item or a value
// outside the item's map stops the job before it plays.
TEST(PrintThroughGraphicsDll, SettingsReachTheDevmodeOrStopTheJob) {
  kvdltest::TestMachine machine;
  kvdltest::PathGuard path;
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine.root(),
                              "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out),
            0)
      << out;
  const std::string script = KVDL_SOURCE_DIR "/models/scripts/enable-only.kps";
  const std::string withSetting = machine.root() + "/setting.kps";
  std::ofstream(withSetting) << "setting kdmImagePrint=1 dmOrientation=2\n";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"--script '" + script + "' --set kdmImagePrint=1", 0, "setting kdmImagePrint=1\nprinted 0 pages"},
      {"--script '" + withSetting + "'", 0, "setting kdmImagePrint=1\nsetting dmOrientation=2\nprinted 0 pages"},
      // The script's lines come after --set: the last one holds.
      {"--script '" + withSetting + "' --set kdmImagePrint=0", 0, "setting kdmImagePrint=1\nsetting dmOrientation=2\n"},
      {"--script '" + script + "' --set kdmNoSuchItem=1", 1, "kvdlhost: printer Office: no item is named kdmNoSuchItem"},
      {"--script '" + script + "' --set dmOrientation=3", 1,
       "kvdlhost: printer Office: value 3 is outside the value map of item dmOrientation"},
      {"--script '" + script + "' --set kdmImagePrint=256", 1,
       "kvdlhost: printer Office: value 256 is outside the range of item kdmImagePrint"},
      {"--script '" + script + "' --set kdmImagePrint=on", 1,
       "kvdlhost: printer Office: value 'on' of item kdmImagePrint is not a number"},
      {"--script '" + script + "' --set kdmImagePrint", 2,
       "kvdlhost: print: --set takes NAME=VALUE, not 'kdmImagePrint'"},
      {"--script '" + script + "' --set =1", 2, "kvdlhost: print: --set takes NAME=VALUE, not '=1'"},
      {"--script '" + script + "' --set", 2, "kvdlhost: print: --set needs NAME=VALUE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kvdltest::RunHost(machine.root(), "print Office " + c.args, out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
