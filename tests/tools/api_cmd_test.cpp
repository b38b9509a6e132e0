// kvdlhost api: the driver directory's kvdlexc.dll loaded by the host, one
// handle on a printer with the sample model, the API levels negotiated from
// the driver directory's ini, the last error and the errors of the command.
#include <string>

#include "support/test_machine.h"

namespace {

class ApiCommandTest : public kvdltest::MachineTest {
 protected:
  int Host(const std::string& args, std::string* out = nullptr) {
    return kvdltest::RunHost("--machine '" + machine_.root() + "' " + args, out);
  }
  void SetUp() override {
    std::string out;
    ASSERT_EQ(Host(std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'",
                   &out),
              0)
        << out;
  }
  void SetIniLevel(const char* level) {
    std::string text = "[KVDLAPI]\r\n";
    if (level != nullptr) text += std::string("KVDLAPIVer=") + level + "\r\n";
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini", text);
  }
};

TEST_F(ApiCommandTest, LevelsAndLastError) {
  struct Case {
    const char* ini;
    const char* args;
    const char* requested;
    const char* current;
    const char* lastError;
  };
  const Case cases[] = {
      {nullptr, "", "3", "3", "-1 (no last error is kept below API level 9)"},
      {"20", "", "16", "16", "0 (no error since the handle was enabled)"},
      {"2", "--level 9", "2", "2", "-1 (no last error is kept below API level 9)"},
      {"12", "--level 10", "12", "10", "0 (no error since the handle was enabled)"},
      {"12", "--level 40", "12", "12", "0 (no error since the handle was enabled)"},
      {"16", "--level 8", "16", "8", "-1 (no last error is kept below API level 9)"},
  };
  for (const Case& c : cases) {
    SetIniLevel(c.ini);
    std::string out;
    ASSERT_EQ(Host(std::string("api Office ") + c.args + " level , lasterror", &out), 0) << out;
    EXPECT_EQ(out, std::string("requested level: ") + c.requested + "\ncurrent level: " + c.current +
                       "\nlast error: " + c.lastError + "\n")
        << (c.ini ? c.ini : "none") << " " << c.args;
  }
}

TEST_F(ApiCommandTest, CapsPrintsEachAnswerByItsKind) {
  SetIniLevel("16");
  std::string out;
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

TEST_F(ApiCommandTest, ErrorsNameTheObjectAndReason) {
  struct Case {
    const char* args;
    int rc;
    const char* says;
  };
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
      {"api Nobody level", 1, "cannot open printer Nobody"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
