// kvdlhost api: the driver directory's kvdlexc.dll loaded by the host, one
// handle on a printer with the sample model, the API levels negotiated from
// the driver directory's ini, the last error and the errors of the command.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

// Tests that need a certain API level call SetIniLevel before running the host. Each Host call is
// a new process with a new handle, so the ini as it stands at that moment counts, and no last
// error carries over from one run to the next.
class ApiCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // Null writes the section without the level key, which is how the tests cover a driver that
  // states no level. Each call replaces the whole file, so nothing of an earlier level remains.
  void SetIniLevel(const char* level) {
    std::string text = "[KVDLAPI]\r\n";
    if (level != nullptr) text += std::string("KVDLAPIVer=") + level + "\r\n";
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini", text);
  }
};

// The requested level comes from the ini: 3 when the key is absent, and 20 is cut to 16. The
// current level is the lower of that and --level, so ini 12 with --level 10 runs at 10, while
// --level 40 runs at 12 and prints the note. A last error is kept from level 9 on, hence 0 at
// level 10 and -1 at level 8.
TEST_F(ApiCommandTest, LevelsAndLastError) {
  struct Case {
    const char* ini;
    const char* args;
    const char* requested;
    const char* current;
    const char* lastError;
    const char* note;  // said before the steps when --level is lowered
  };
  const Case cases[] = {
      {nullptr, "", "3", "3", "-1 (no last error is kept below API level 9)", ""},
      {"20", "", "16", "16", "0 (no error since the handle was enabled)", ""},
      {"2", "--level 9", "2", "2", "-1 (no last error is kept below API level 9)",
       "api level: 9 asked, the driver of Office offers up to 2: the handle runs at 2\n"},
      {"12", "--level 10", "12", "10", "0 (no error since the handle was enabled)", ""},
      {"12", "--level 40", "12", "12", "0 (no error since the handle was enabled)",
       "api level: 40 asked, the driver of Office offers up to 12: the handle runs at 12\n"},
      {"16", "--level 8", "16", "8", "-1 (no last error is kept below API level 9)", ""},
      {nullptr, "--level 12", "3", "3", "-1 (no last error is kept below API level 9)",
       "api level: 12 asked, the driver of Office offers up to 3: the handle runs at 3\n"},
  };
  for (const Case& c : cases) {
    SetIniLevel(c.ini);
    std::string out;
    ASSERT_EQ(Host(std::string("api Office ") + c.args + " level , lasterror", &out), 0) << out;
    // The whole output is compared, so a note that appears where the case expects none fails too.
    EXPECT_EQ(out, std::string(c.note) + "requested level: " + c.requested + "\ncurrent level: " + c.current +
                       "\nlast error: " + c.lastError + "\n")
        << (c.ini ? c.ini : "none") << " " << c.args;
  }
}

// A capability that fails does not fail the command: 113 prints its failure, the later ids are
// still answered and the exit code stays 0. The packed value holds the length in its high half and
// the width in its low half: 0x3138 is 12600 and 0x0BEA is 3050.
TEST_F(ApiCommandTest, CapsPrintsEachAnswerByItsKind) {
  // At level 16 a last error is kept; below 9 the lasterror step could not show the 100 that
  // capability 113 leaves.
  SetIniLevel("16");
  std::string out;
  // The three steps share one handle and run in order, so lasterror reports what the first caps
  // step left behind.
  ASSERT_EQ(Host("api Office caps 1 2 13 17 20 26 36 113 124 , lasterror , caps 0", &out), 0) << out;
  EXPECT_EQ(out,
            "capability 1: flag 1\n"
            "capability 2: 3 values: 7 1 3\n"
            "capability 13: width 3050, length 12600 (0.1 mm; packed 0x31380BEA)\n"
            "capability 17: number 999\n"
            "capability 20: horizontal 400, vertical 400 (%)\n"
            "capability 26: range end 64 (0.1 mm)\n"
            "capability 36: range end -64 (0.1 mm)\n"
            "capability 113: failed (-1), last error 100\n"
            "capability 124: width 3050, length 12600 (0.1 mm)\n"
            "last error: 100 (general failure (the printer cannot be reopened, or a handler failed))\n"
            "capability 0: 64 bytes, supported status ids: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 "
            "23 24 25 26 27 28 29 30 31 32 33 34 35 36 38 39 40 41 42 43 45 46 47 48 49 50 51 52 53 54 55 56 57 58 "
            "59 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 257 258 259 260 261 262 264 265 266 267 "
            "268 269\n");
}

// Picks out single lines of the record's listing, each with its byte offset, instead of comparing
// the full text. Printing the whole record leaves the last error at 0, whereas asking for
// capability 113 by itself sets it to 100.
TEST_F(ApiCommandTest, CapsAllPrintsEverySlotOfTheRecord) {
  SetIniLevel("16");
  std::string out;
  ASSERT_EQ(Host("api Office caps all , lasterror", &out), 0) << out;
  // The leading newline pins a fragment to the start of a line, so the offset is matched in full.
  // Fragments without a closing newline check only how the line begins.
  for (const char* line : {"record of 1144 bytes\n@0 capability 0: supported status ids: 1 2 3 ",
                           "\n@8 capability 1: 1\n@12 capability 2: 3: 7 1 3\n@24 capability 3: 3: \"",
                           "\n@160 capability 13: 3050, 12600\n", "\n@1112 capability 124: 3050, 12600\n",
                           "\n@88 capability 7: empty\n", "\n@1128 capability 126: ",
                           "\nlast error: 0 (no error since the handle was enabled)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// Exit code 2 marks a command line the host cannot accept, and 1 a well-formed command that fails
// when carried out, here for a printer that does not exist.
TEST_F(ApiCommandTest, ErrorsNameTheObjectAndReason) {
  struct Case {
    const char* args;
    int rc;
    const char* says;
  };
  // The rows cover missing steps, a trailing or missing comma, a comma where an id belongs,
  // malformed numbers and wrong words after devmode and quality. Only a fragment of each message
  // is checked, enough to show that it names the offending word or the missing part.
  const Case cases[] = {
      {"api", 2, "PRINTER and at least one step"},
      {"api Office", 2, "a step is needed"},
      {"api Office level ,", 2, "a step is needed"},
      {"api Office level lasterror", 2, "separated by ' , '"},
      {"api Office caps", 2, "caps needs at least one capability id"},
      {"api Office caps , level", 2, "caps needs at least one capability id"},
      {"api Office caps 1 x", 2, "'x' is not a capability id"},
      {"api Office caps -1", 2, "'-1' is not a capability id"},
      {"api Office sleep", 2, "unknown step 'sleep'"},
      {"api Office --level x level", 2, "--level needs a whole number"},
      {"api Office devmode", 2, "devmode needs current"},
      {"api Office devmode latest", 2, "not 'latest'"},
      {"api Office devmode current --flags 0xZ", 2, "hexadecimal number, not '0xZ'"},
      {"api Office devmode current --out", 2, "--out needs a value"},
      {"api Office devmode merge", 2, "one DEVMODE file"},
      {"api Office quality keep", 2, "'quality save' or 'quality restore'"},
      {"api Nobody level", 1, "cannot open printer Nobody"},
  };
  for (const Case& c : cases) {
    std::string out;
    // EXPECT rather than ASSERT lets the remaining rows run after one fails.
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

// The handle's settings as DEVMODEs and the quality copy through the host:
// a DEVMODE written to a file has its secret items blanked, a merge of a
// DEVMODE whose dmSize is 40 is refused by the DLL with last error 7, and a
// file shorter than its sizes claim never reaches the DLL.
TEST_F(ApiCommandTest, DevmodeAndQualitySteps) {
  SetIniLevel("16");
  const std::string dir = machine_.root() + "/";
  // Both helpers take host paths, unlike the machine's own file methods, and open in binary so
  // that DEVMODE bytes pass unchanged.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  std::string out;
  ASSERT_EQ(Host("api Office devmode current , quality save , quality restore , lasterror", &out), 0) << out;
  // The two sizes add up to 220 + 1016 = 1236 bytes, the file size expected below.
  EXPECT_NE(out.find("dmSize: 220\ndmDriverExtra: 1016\n"), std::string::npos) << out;
  EXPECT_NE(out.find("verdict: current version\nquality data saved\nquality data restored\nlast error: 0"),
            std::string::npos)
      << out;
  ASSERT_EQ(Host("api Office devmode defaults --flags 20 --out '" + dir + "d.bin'", &out), 0) << out;
  EXPECT_EQ(out, "1236 bytes written to " + dir + "d.bin\n");
  const std::string defaults = read(dir + "d.bin");
  // An ASSERT, because the code below writes at offset 714 and cuts pieces out of this buffer,
  // which must be long enough. The later files are all derived from it.
  ASSERT_EQ(defaults.size(), 1236u);

  // kdmJOBPassword (9 bytes at 714) merged from a file stays in the
  // handle's settings but never reaches a file the host writes.
  constexpr std::size_t kJobPassword = 714;
  std::string withPassword = defaults;
  // Four characters are copied without a terminator; the other five bytes of the item keep their
  // default values.
  std::memcpy(withPassword.data() + kJobPassword, "1234", 4);
  write(dir + "p.bin", withPassword);
  // Both steps must be in one command: the merged settings live in the handle, which ends with the
  // host process.
  ASSERT_EQ(Host("api Office devmode merge '" + dir + "p.bin' , devmode revalidate --out '" + dir + "r.bin'", &out), 0)
      << out;
  const std::string revalidated = read(dir + "r.bin");
  ASSERT_EQ(revalidated.size(), 1236u);
  // The length is given explicitly because a literal of null characters would be taken as an empty
  // string.
  EXPECT_EQ(revalidated.substr(kJobPassword, 9), std::string(9, '\0'));

  // dmSize 40 (at 68) with no private part: refused by the DLL.
  std::string small = defaults.substr(0, 72);
  small[68] = 40;
  small[69] = 0;
  small[70] = 0;
  small[71] = 0;
  write(dir + "small.bin", small);
  EXPECT_EQ(Host("api Office devmode merge '" + dir + "small.bin'", &out), 1) << out;
  EXPECT_NE(out.find("KVDLDrvGetDevmodeEx merging " + dir + "small.bin failed (last error 7)"), std::string::npos)
      << out;
  // Cut short, or too short for the sizes: the host refuses it itself.
  write(dir + "cut.bin", defaults.substr(0, 600));
  EXPECT_EQ(Host("api Office devmode merge '" + dir + "cut.bin'", &out), 1) << out;
  EXPECT_NE(out.find("holds 600 bytes, fewer than its dmSize 220 and dmDriverExtra 1016 claim"), std::string::npos)
      << out;
  // 60 bytes end before dmSize at 68, so there are no sizes to read and the message differs from
  // the one for the cut file.
  write(dir + "tiny.bin", defaults.substr(0, 60));
  EXPECT_EQ(Host("api Office devmode merge '" + dir + "tiny.bin'", &out), 1) << out;
  EXPECT_NE(out.find("holds 60 bytes, too few for the sizes of a DEVMODE"), std::string::npos) << out;
}

}  // namespace
