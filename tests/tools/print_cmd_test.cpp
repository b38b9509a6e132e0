// kvdlhost print: a page script played through a printer's graphics DLL (the
// recording test driver), the job's bytes handed over, and failures that
// name the object with the error's text.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/win32.h"
#include "support/print_machine.h"

namespace {

// Pages of the large job, and the least size it must reach to tell a copy
// through memory from one without. The sample printer is a black one: each
// page is an A4 picture of one bit a pixel at 600 dpi, some 4.2 MB.
constexpr int kLargePages = 16;
constexpr long long kLargeJobKb = 48 * 1024;

// A host file's bytes; empty when it cannot be read.
std::string ReadJobFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class PrintCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(kvdltest::AddRecordingPrinter(machine_, u"Office")); }
  static std::string Sample(const char* name) { return std::string(KVDL_SOURCE_DIR) + "/models/scripts/" + name; }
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
    std::string bytes = ReadJobFile(job);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(static_cast<BYTE>(bytes[0]), 0xF3);
    EXPECT_EQ(bytes, ReadJobFile(machine_.Host(plat::FromUtf8(spool))));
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
  EXPECT_EQ(ReadJobFile(job), "");
}

}  // namespace

namespace {

// A printer Office of the sample model added by an administrator on a
// machine of its own.
class PrintThroughGraphicsDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kvdltest::RunHost(machine.root(),
                                "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'",
                                out),
              0)
        << out;
  }
  kvdltest::TestMachine machine;
  kvdltest::PathGuard path;
  std::string out;
};

// A printer added with the sample model prints through the driver's own
// graphics DLL: a script without pages loads kvdlgr.dll from the driver
// directory, enables and disables its record, and makes no job.
TEST_F(PrintThroughGraphicsDll, AScriptWithoutPagesEnablesAndDisables) {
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
TEST_F(PrintThroughGraphicsDll, TheJobIsCopiedOutWithoutBeingHeldInMemory) {
  // Raster pages: each an A4 picture of one bit a pixel at 600 dpi in the job.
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
TEST_F(PrintThroughGraphicsDll, SettingsReachTheDevmodeOrStopTheJob) {
  const std::string script = KVDL_SOURCE_DIR "/models/scripts/enable-only.kps";
  const std::string withSetting = machine.root() + "/setting.kps";
  std::ofstream(withSetting) << "setting kdmImagePrint=1 dmOrientation=2\n";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"--script '" + script + "' --set kdmImagePrint=1", 0,
       "setting kdmImagePrint=1\njob commands the settings change: none\nprinted 0 pages"},
      {"--script '" + withSetting + "'", 0,
       "setting kdmImagePrint=1\nsetting dmOrientation=2\njob commands the settings change: dmOrientation 1 -> 2\n"
       "printed 0 pages"},
      // The script's lines come after --set: the last one holds.
      {"--script '" + withSetting + "' --set kdmImagePrint=0", 0, "setting kdmImagePrint=1\nsetting dmOrientation=2\n"},
      // A refused setting names the item, the reason and what it takes,
      // with no system error of its own.
      {"--script '" + script + "' --set kdmNoSuchItem=1", 1,
       "kvdlhost: printer Office: no item is named kdmNoSuchItem; kvdlhost print Office --set list shows the names\n"},
      {"--script '" + script + "' --set KPD_NUPType=2", 1,
       "kvdlhost: printer Office: no item is named KPD_NUPType (KPD_NUPType is the model's symbol of item "
       "kdmNUPType); kvdlhost print Office --set list shows the names\n"},
      {"--script '" + withSetting + "' --set kdmNoSuchItem=1", 1,
       "kvdlhost: printer Office: no item is named kdmNoSuchItem; kvdlhost print Office --set list shows the names "
       "(line 1)\n"},
      {"--script '" + script + "' --set dmOrientation=3", 1,
       "kvdlhost: printer Office: value 3 is outside the value map of item dmOrientation (its values: 1 2)\n"},
      {"--script '" + script + "' --set kdmHFPageForm=99", 1,
       "kvdlhost: printer Office: value 99 is outside the value map of item kdmHFPageForm (its values: 0 1 2 3 4)\n"},
      {"--script '" + script + "' --set kdmImagePrint=256", 1,
       "kvdlhost: printer Office: value 256 is outside the range of item kdmImagePrint (0 to 255)\n"},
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
    EXPECT_EQ(out.find("(error "), std::string::npos) << c.args << "\n" << out;
  }
}

// A value the driver does not print with is reported with what it printed
// with and why: the administrator's lock, a public DEVMODE field the merge
// applies over the item, a value the printer's model does not offer, a rule
// that disables the value or sets another; then the job's commands the
// settings changed, "none" when the job's commands are as without them.
TEST_F(PrintThroughGraphicsDll, ReplacedSettingsSayWhatWasUsedAndWhy) {
  const std::string script = KVDL_SOURCE_DIR "/models/scripts/two-pages.kps";
  const std::string job = machine.root() + "/job.bin";
  struct Case {
    std::string sets;
    std::string lines;  // what the tool says
    std::string pjl;    // what the job then carries ("" when not checked)
  };
  const Case cases[] = {
      {"--set dmDuplex=2 --set kdmFuncSelectDuplex=0",
       "setting dmDuplex=2\nsetting kdmFuncSelectDuplex=0 replaced by 1: the DEVMODE's dmDuplex 2 sets it (the merge "
       "applies the public field over it)\n",
       "DUPLEX=ON"},
      {"--set dmDuplex=1 --set kdmFuncSelectDuplex=0",
       "setting dmDuplex=1\nsetting kdmFuncSelectDuplex=0\n", "DUPLEX=OFF"},
      {"--set kdmMediaType=515",
       "setting kdmMediaType=515 replaced by 1: the printer's model does not offer 515 for it\n"
       "job commands the settings change: none\n",
       "MEDIATYPE=PLAIN"},
      // Transparencies are refused for two-sided jobs (one-sided is the
      // sample's default).
      {"--set dmDuplex=2 --set kdmFuncSelectStaple=1 --set kdmMediaType=2",
       "setting kdmMediaType=2 replaced by 1: a rule of the printer's model disables 2 with these settings\n", ""},
      {"--set dmPaperSize=256 --set kdmFuncSelectNup=1 --set kdmNUPType=3",
       "setting kdmNUPType=3 replaced by 1: a rule of the printer's model sets it (the consequences of KPD_NUPType)\n",
       ""},
      // N-up reaches the DEVMODE, and no command of the model sends it.
      {"--set kdmFuncSelectNup=1 --set kdmNUPType=3",
       "setting kdmFuncSelectNup=1\nsetting kdmNUPType=3\njob commands the settings change: none\n", ""},
      {"--set dmOrientation=2", "setting dmOrientation=2\njob commands the settings change: dmOrientation 1 -> 2\n",
       "ORIENTATION=LANDSCAPE"},
  };
  for (const auto& c : cases) {
    std::remove(job.c_str());
    const std::string args = "print Office --script '" + script + "' --out '" + job + "' " + c.sets;
    EXPECT_EQ(kvdltest::RunHost(machine.root(), args, out), 0) << c.sets << "\n" << out;
    EXPECT_NE(out.find(c.lines), std::string::npos) << c.sets << "\n" << out;
    if (!c.pjl.empty()) {
      EXPECT_NE(ReadJobFile(job).find(c.pjl), std::string::npos) << c.sets;
    }
  }
  // The administrator's colour lock holds dmColor whatever a setting asks.
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "--user admin locks Office set color 1", out), 0) << out;
  const std::string colour = "print Office --script '" + script + "' --out '" + job + "' --set dmColor=2";
  EXPECT_EQ(kvdltest::RunHost(machine.root(), colour, out), 0) << out;
  EXPECT_NE(out.find("setting dmColor=2 replaced by 1: the administrator's color lock holds it\n"), std::string::npos)
      << out;
  EXPECT_NE(ReadJobFile(job).find("RENDERMODE=GRAYSCALE"), std::string::npos);
}

// --set list names every item a setting takes with the model item it
// belongs to; it needs the printer but no script.
TEST_F(PrintThroughGraphicsDll, SetListNamesTheItemsWithTheirModelItems) {
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --set list", out), 0) << out;
  for (const char* line : {"\nkdmNUPType                       KPD_NUPType\n",
                           "\ndmDuplex                         (no model item)\n",
                           "\nkdmFuncSelectDuplex              KPD_FuncSelectDuplex\n",
                           " items a setting takes, by field name, with the model item each belongs to\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // Secret items cannot be set, so they are not listed.
  for (const char* secret : {"kdmJOBPassword", "wdmAuthenticationPassword"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
  EXPECT_EQ(kvdltest::RunHost(machine.root(), "print --set list", out), 2);
  EXPECT_NE(out.find("kvdlhost: print needs a printer name"), std::string::npos) << out;
}

// --device shows the sizes GDIINFO gives in micrometres (negative) as
// millimetres: the printable area's dots at the device's resolution.
TEST_F(PrintThroughGraphicsDll, DeviceSizesAreSignedMillimetres) {
  const std::string script = KVDL_SOURCE_DIR "/models/scripts/enable-only.kps";
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "print Office --script '" + script + "' --device", out), 0) << out;
  unsigned dotsX = 0, dotsY = 0, dpiX = 0, dpiY = 0;
  double mmX = 0, mmY = 0;
  const std::size_t dots = out.find("device: "), size = out.find("size ");
  ASSERT_NE(dots, std::string::npos) << out;
  ASSERT_NE(size, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + dots, "device: %ux%u dots at %ux%u dpi", &dotsX, &dotsY, &dpiX, &dpiY), 4) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + size, "size %lfx%lf mm", &mmX, &mmY), 2) << out;
  EXPECT_NEAR(mmX, dotsX * 25.4 / dpiX, 0.1) << out;
  EXPECT_NEAR(mmY, dotsY * 25.4 / dpiY, 0.1) << out;
}

}  // namespace
