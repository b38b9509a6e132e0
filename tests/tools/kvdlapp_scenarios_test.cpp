// kvdlapp's caps, status and exc scenarios against the sample printer
// (Office) at API levels 5, 12 and 16 and against the model with few items
// (Narrow): the answers an application decodes, the all-capabilities record
// given back once only, stale handles refused, and no guard byte after any
// buffer changed; two processes looping side by side.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvdlapp_fixture.h"

namespace {

class KvdlAppScenarioTest : public kvdltest::KvdlAppTest {
 protected:
  // Runs a scenario that must end well: exit 0, no guard byte changed.
  std::string Run(const std::string& args) {
    std::string out;
    EXPECT_EQ(App(args, out), 0) << out;
    EXPECT_EQ(out.find("wrote past"), std::string::npos) << out;
    EXPECT_NE(out.find("GetProcAddress: all 24 exports bound\n"), std::string::npos) << out;
    return out;
  }
  // Each line of out that begins with the first text ends with the second.
  void ExpectLines(const std::string& out, const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& [prefix, tail] : lines) {
      const std::string line = LineOf(out, prefix);
      EXPECT_FALSE(line.empty()) << "no line " << prefix << "\n" << out;
      EXPECT_TRUE(EndsWith(line, tail)) << line << "\nshould end with " << tail;
    }
  }
};

constexpr const char* kTrayNames = "\"Auto Select\" \"Tray 1\" \"Tray 2\"";
// The stored custom sizes follow the custom paper under the names and sizes
// of the driver directory's defaults.
constexpr const char* kPaperNames =
    "\"A4\" \"Letter\" \"Legal\" \"Executive\" \"A3\" \"A5\" \"B5 (JIS)\" \"Envelope #10\" \"Custom Paper\" "
    "\"Index Card(5.00 x 8.00inch)\" \"Photo 4x6(4.00 x 6.00inch)\" \"Half Letter(5.50 x 8.50inch)\" "
    "\"Square 210(8.27 x 8.27inch)\" \"Banner 297x900(11.70 x 35.44inch)\" \"Receipt(3.94 x 11.70inch)\" "
    "\"Tab Sheet(8.86 x 11.70inch)\" \"Wide A4(9.06 x 11.70inch)\" \"Ticket(3.94 x 7.88inch)\" "
    "\"Long 1200(8.27 x 47.25inch)\"";
constexpr const char* kPaperSizes =
    "2100x2970 2159x2794 2159x3556 1842x2667 2970x4200 1480x2100 1820x2570 1048x2413 2100x2970 1270x2032 1016x1524 1397x2159 2100x2100 "
    "2970x9000 1000x2970 2250x2970 2300x2970 1000x2000 2100x12000";
constexpr const char* kStaleApiHandle = "stale handle: KVDLDrvGetStatus(14, null, 1) = -1; KVDLDrvGetCaps(1, null) = -1\n";

// The sample's trays, papers and sizes at every level; the bitmap is 32
// bytes below level 6; the high capability ids (257 on) answer 0 at level
// 5; a capability the model lacks answers -1; the record is collected at a
// positive address and a second give-back is refused.
TEST_F(KvdlAppScenarioTest, CapsOnTheSampleAtEachLevel) {
  struct Case {
    int level;
    const char* bitmapBytes;
    const char* cap258;
  };
  const Case cases[] = {{5, "32", "0"}, {12, "64", "100"}, {16, "64", "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string out = Run("Office caps --level " + std::to_string(c.level));
    const std::string level = std::to_string(c.level);
    ExpectLines(out, {
                         {"KVDLDrvInit(level " + level + ") = 1;", ""},
                         {"KVDLDrvGetCaps(0, null) = " + std::string(c.bitmapBytes) + ";", ""},
                         {"KVDLDrvGetCaps(3, 72 bytes) = 3;", kTrayNames},
                         {"KVDLDrvGetCaps(11, 1216 bytes) = 19;", kPaperNames},
                         {"KVDLDrvGetCaps(12, 152 bytes) = 19;", kPaperSizes},
                         {"KVDLDrvGetCaps(45, null) = -1;", ""},
                         {"KVDLDrvGetCaps(258, null) = " + std::string(c.cap258) + ";", ""},
                         {"KVDLDrvGetCaps(collect all) = an address;", ""},
                         {"record: capability 3 names", kTrayNames},
                     });
    EXPECT_NE(out.find("KVDLDrvGetCaps(free all) = 1\nKVDLDrvGetCaps(free all again) = -1\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(kStaleApiHandle), std::string::npos) << out;
  }
}

// The model with few items: two papers; what it lacks answers 0 or -1 as
// the capability's kind says; the record is still collected and freed once.
TEST_F(KvdlAppScenarioTest, CapsOnTheNarrowModel) {
  AddNarrow();
  // As on the sample, the bitmap is 32 bytes below level 6 and the high
  // capability ids answer 0 at level 5.
  struct Case {
    int level;
    const char* bitmapBytes;
  };
  for (const Case& c : {Case{5, "32"}, Case{12, "64"}, Case{16, "64"}}) {
    SCOPED_TRACE(c.level);
    const std::string out = Run("Narrow caps --level " + std::to_string(c.level));
    ExpectLines(out, {
                         {"KVDLDrvGetCaps(0, null) = " + std::string(c.bitmapBytes) + ";", ""},
                         {"KVDLDrvGetCaps(11, 128 bytes) = 2;", "\"A4\" \"Letter\""},
                         {"KVDLDrvGetCaps(12, 16 bytes) = 2;", "2100x2970 2159x2794"},
                         {"KVDLDrvGetCaps(18, null) = -1;", ""},
                         {"KVDLDrvGetCaps(45, null) = -1;", ""},
                         {"KVDLDrvGetCaps(282, null) = 0;", ""},
                         {"KVDLDrvGetCaps(collect all) = an address;", ""},
                     });
    if (c.level == 5) ExpectLines(out, {{"KVDLDrvGetCaps(258, null) = 0;", ""}});
    EXPECT_NE(out.find("KVDLDrvGetCaps(free all) = 1\nKVDLDrvGetCaps(free all again) = -1\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(kStaleApiHandle), std::string::npos) << out;
  }
}

// Every supported item read in versions 1 to 3: N-up's second version is
// admitted from level 12 on and refused below; a version newer than the
// item's is refused with code 6 where the level keeps last errors (9 on).
TEST_F(KvdlAppScenarioTest, StatusOnTheSampleAtEachLevel) {
  {
    const std::string out = Run("Office status --level 5");
    std::string ids;
    for (int id = 1; id <= 36; ++id) ids += " " + std::to_string(id);
    EXPECT_NE(out.find("KVDLDrvGetCaps(0, 32 bytes) = 32; status ids" + ids + "\n"), std::string::npos) << out;
    ExpectLines(out, {
                         {"KVDLDrvGetStatus(14, null, 2) = -1;", ""},
                         {"KVDLDrvGetStatus(15, 32 bytes, 1) = 32;", "0=1 4=3 8=0 28=0"},
                     });
    EXPECT_EQ(out.find("KVDLDrvGetStatus(37,"), std::string::npos) << out;
    EXPECT_NE(out.find(kStaleApiHandle), std::string::npos) << out;
  }
  for (int level : {12, 16}) {
    SCOPED_TRACE(level);
    const std::string out = Run("Office status --level " + std::to_string(level));
    ExpectLines(out, {
                         {"KVDLDrvGetCaps(0, 64 bytes) = 64; status ids 1 2 3", ""},
                         {"KVDLDrvGetStatus(14, 32 bytes, 2) = 32;", "0=2 4=1 8=0 28=0"},
                         {"KVDLDrvGetStatus(14, null, 3) = -1;", "last error 6"},
                         {"KVDLDrvGetStatus(15, null, 2) = -1;", "last error 6"},
                         {"KVDLDrvGetStatus(15, 32 bytes, 1) = 32;", "0=1 4=3 8=0 28=0"},
                         {"KVDLDrvGetStatus(257, null, 1) = ", ""},
                     });
    EXPECT_NE(out.find(kStaleApiHandle), std::string::npos) << out;
  }
  AddNarrow();
  const std::string narrow = Run("Narrow status --level 16");
  EXPECT_NE(narrow.find(kStaleApiHandle), std::string::npos) << narrow;
}

// The Exc family on one handle: the base's feed is replaced and reported,
// an update that brings nothing more answers 0, lists end in a double NUL,
// the ANSI DEVMODE is 1172 bytes, and the freed handle is refused.
TEST_F(KvdlAppScenarioTest, ExcOnTheSampleAndTheNarrowModel) {
  AddNarrow();
  // Beside the machine folder, named after it: tests running side by side
  // each have their own.
  const std::string base = machine_.root() + "-exc-base.txt";
  std::ofstream(base, std::ios::binary) << (
                         "@PJL SET APLPAGESIZE = A4 \n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \n"
                         "@PJL SET TRAY = ALL \n@PJL SET STAPLE = OFF \n@PJL SET FORCEFEED = SEF");
  for (const char* printer : {"Office", "Narrow"}) {
    SCOPED_TRACE(printer);
    const std::string out = Run(std::string(printer) + " exc --base '" + base + "'");
    const char* lines[] = {
        "ExcSetCommandBase = 1; needed 28\n",
        "ExcGetCommandChange(28 bytes) = 0; needed 28; \"@PJL SET FORCEFEED = ALL \\r\\n\\0\"\n",
        "ExcUpdateCommand(APLPAGELAYOUT = LANDSCAPE) = 0; needed 0\n",
        "ExcGetCommandChange(0, null) = 0; needed 0\n",
        "ExcGetCommandBase(163 bytes) = 0; needed 163; \"@PJL SET APLPAGESIZE = A4 \\r\\n@PJL SET APLPAGELAYOUT = "
        "LANDSCAPE \\r\\n@PJL SET PAPER = SAME \\r\\n@PJL SET TRAY = ALL \\r\\n@PJL SET STAPLE = OFF \\r\\n@PJL SET "
        "FORCEFEED = ALL \\r\\n\\0\"\n",
        "ExcGetCommandValue(APLPAGELAYOUT, 0)(20 bytes) = 0; needed 20; \"PORTRAIT\\0LANDSCAPE\\0\\0\"\n",
        "ExcGetCommandValue(FORCEFEED, 1)(5 bytes) = 0; needed 5; \"ALL\\0\\0\"\n",
        "ExcGetPrinterOption(TRAY)(17 bytes) = 0; needed 17; \"ALL\\0TRAY1\\0TRAY2\\0\\0\"\n",
        "ExcGetDriverDevmode(1, 0, null) = 1; needed 1172\n",
        "stale handle: ExcGetCommandBase(0, null) = -1; ExcUpdateCommand = -1\n",
    };
    for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The sample's tray 1 holds A4; the narrow model leaves its trays'
    // paper unknown.
    const std::string trayPaper = std::string(printer) == "Office"
                                      ? "ExcGetPrinterValue(TRAYPAPER1)(3 bytes) = 0; needed 3; \"A4\\0\"\n"
                                      : "ExcGetPrinterValue(TRAYPAPER1)(5 bytes) = 0; needed 5; \"NONE\\0\"\n";
    EXPECT_NE(out.find(trayPaper), std::string::npos) << trayPaper << "\n" << out;
    // The installation stores the sample's own watermark and stamp; the
    // narrow printer has none, so its lists hold only the order line.
    const std::string watermarks =
        std::string(printer) == "Office"
            ? "ExcGetWaterMarkList(0)(60 bytes) = 0; needed 60; \"\"CONFIDENTIAL\"@PJL SET WMKORDER = PAPER "
              "\\r\\n\"Arial\"128128128\\0\\0\"\n"
            : "ExcGetWaterMarkList(0)(30 bytes) = 0; needed 30; \"@PJL SET WMKORDER = PAPER \\r\\n\\0\\0\"\n";
    EXPECT_NE(out.find(watermarks), std::string::npos) << watermarks << "\n" << out;
    EXPECT_NE(out.find(std::string("ExcGetDriverDevmode(1, 1172 bytes) = 0; needed 1172; dmDeviceName ") + printer +
                       ", dmSize 156, dmDriverExtra 1016\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(EndsWith(LineOf(out, "ExcGetIniFileName("), "QX36M754.ini\\0\"")) << out;
  }
  std::remove(base.c_str());
}

}  // namespace

namespace {

// The files of a machine folder and their bytes, without the folder of
// named mutexes (its files stand for kernel objects).
std::map<std::string, std::string> MachineFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (!e.is_regular_file() || rel.rfind("mutex/", 0) == 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[rel] = bytes.str();
  }
  return files;
}

// Two processes, each with handles on its own printer, set and read 200
// times side by side. Every round stores what opening a handle stores; after
// one round of each the machine is in that state, and 200 rounds of both at
// once leave every file (settings ini, printer data, registry) as it was.
TEST_F(KvdlAppScenarioTest, TwoProcessesLeaveBothPrintersWhole) {
  AddNarrow();
  std::string out;
  ASSERT_EQ(App("Office loop --rounds 1", out), 0) << out;
  ASSERT_EQ(App("Narrow loop --rounds 1 --nup 0", out), 0) << out;
  const auto before = MachineFiles(machine_.root());

  std::FILE* runs[2] = {};
  // The narrow model has no N-up: its rounds switch it off.
  const char* printers[2] = {"Office", "Narrow"};
  const char* kinds[2] = {"2", "0"};
  // The limit only guards against a hang: the two sanitized processes on two
  // busy cores took 340 s; the suite's own limit in that build is 600 s.
  for (int i = 0; i < 2; ++i) {
    const std::string command = "KVDL_MACHINE='" + machine_.root() + "' timeout 450 '" + kvdltest::BinDir() +
                                "/kvdlapp' " + printers[i] + " loop --rounds 200 --nup " + kinds[i] + " 2>&1";
    runs[i] = popen(command.c_str(), "r");
    ASSERT_NE(runs[i], nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, runs[i])) > 0) text.append(buf, n);
    const int status = pclose(runs[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printers[i] << "\n" << text;
    EXPECT_NE(text.find("loop: 200 rounds, 0 went wrong\n"), std::string::npos) << printers[i] << "\n" << text;
  }

  const auto after = MachineFiles(machine_.root());
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    ASSERT_NE(it, after.end()) << path;
    EXPECT_TRUE(it->second == bytes) << path << " changed:\n" << kvdltest::HexDump(it->second.data(), it->second.size());
  }
  for (const char* printer : printers) {
    ASSERT_EQ(Host(std::string("printer show ") + printer, &out), 0) << out;
    ASSERT_EQ(Host(std::string("api ") + printer + " devmode current", &out), 0) << out;
  }
}

}  // namespace

namespace {

// A terminal server of an earlier system (one that answers the suite
// question itself): the job-action capabilities answer 0 where the same
// machine without the suite answers 1, and the job-action sets are refused
// with 1002.
TEST_F(KvdlAppScenarioTest, JobActionsRefusedOnATerminalServer) {
  std::string out = Run("Office caps --level 16");
  ExpectLines(out, {{"KVDLDrvGetCaps(52, null) = 1;", ""}, {"KVDLDrvGetCaps(53, null) = 1;", ""}});
  // The job actions the sample offers are taken from the application.
  for (const char* id : {"30", "31", "32", "33"})
    ExpectLines(Run(std::string("Office set ") + id + " 28=1"),
                {{std::string("KVDLDrvSetStatus(") + id + ", 28=1) = ", "= 0; last error 0; changed none"}});
  machine_.EditFacts({{"os.major=10", "os.major=5"}, {"terminal_server=0", "terminal_server=1"}});
  out = Run("Office caps --level 16");
  ExpectLines(out, {{"KVDLDrvGetCaps(52, null) = 0;", ""}, {"KVDLDrvGetCaps(53, null) = 0;", ""}});
  // Every job-action set is refused with 1002 before its record is looked
  // at; other items are still set.
  for (const char* id : {"29", "30", "31", "32", "33", "76", "77", "78"})
    ExpectLines(Run(std::string("Office set ") + id + " 28=1"),
                {{std::string("KVDLDrvSetStatus(") + id + ", 28=1) = ", "= -1; last error 1002; changed none"}});
  ExpectLines(Run("Office set 14 4=2 28=1"), {{"KVDLDrvSetStatus(14, 4=2 28=1) = 0; last error 0;", ""}});
}

}  // namespace
