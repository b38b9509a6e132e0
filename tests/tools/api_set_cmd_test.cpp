// kvdlhost api set: a status item changed through the loaded kvdlexc.dll,
// the result, last error and changed items printed, and the step's usage
// errors.
#include <string>

#include "api_host_fixture.h"

namespace {

class ApiSetCommandTest : public kvdltest::ApiHostTest {};

// The refusals reach the host's output: a status without a set handler
// gives 100, an unsupported one 2; nothing is changed.
TEST_F(ApiSetCommandTest, ResultLastErrorAndChangedItems) {
  std::string out;
  ASSERT_EQ(Host("api Office set 36 4=1 , set 37.2 4=0x10 --mode 2 , lasterror", &out), 0) << out;
  EXPECT_NE(out.find("result: -1\nlast error: 100\nchanged items: none\n"), std::string::npos) << out;
  EXPECT_NE(out.find("result: -1\nlast error: 2\nchanged items: none\n"), std::string::npos) << out;
}

// Texts reach the record with their NUL; the working watermark is stored
// and its text, like a password given for status 59, is never printed back,
// not even when the word is a usage error.
TEST_F(ApiSetCommandTest, TextsAreSetAndNeverPrinted) {
  // Watermark 256 is stored in the settings ini, whose folder the printer's
  // installation makes.
  machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini", "");
  std::string out;
  ASSERT_EQ(Host("api Office set 16 4=1 8=0 28=1 32=50 36=72 40=0 44:SECRETMARK 77:Arial , "
                 "set 59 8:alice 265:Opensesame9",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("result: 0\nlast error: 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("SECRETMARK"), std::string::npos) << out;
  EXPECT_EQ(out.find("Opensesame9"), std::string::npos) << out;
  EXPECT_EQ(Host("api Office set 59 1020:Opensesame9", &out), 2) << out;
  EXPECT_NE(out.find("a text at '1020'"), std::string::npos) << out;
  EXPECT_EQ(out.find("Opensesame9"), std::string::npos) << out;
}

// The items a set changed are read again in their current versions, as an
// application asks for a record it knows nothing older of (a version-1 read
// is refused where an item has outgrown that layout), and each answer says
// what it read.
TEST_F(ApiSetCommandTest, TheChangedItemsAreReadAgainInTheirCurrentVersions) {
  std::string out;
  ASSERT_EQ(Host("api Office set 10.2 4=1 8=129 12:user1 390:12345678", &out), 0) << out;
  EXPECT_NE(out.find("result: 0\nlast error: 0\nchanged items: status 26\nstatus 26 read again: "), std::string::npos)
      << out;
  EXPECT_NE(out.find(" bytes, version "), std::string::npos) << out;
  EXPECT_EQ(out.find("read again: -1"), std::string::npos) << out;
}

TEST_F(ApiSetCommandTest, UsageErrors) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"api Office set", "set needs ID[.VERSION]"},
      {"api Office set 9", "at least one OFFSET=VALUE"},
      {"api Office set x 4=1", "'x' is not a status id"},
      {"api Office set 9.0 4=1", "the version in '9.0'"},
      {"api Office set 9 4", "'4' is not OFFSET=VALUE"},
      {"api Office set 9 1021=1", "'1021=1' is not OFFSET=VALUE"},
      {"api Office set 9 4=0x100000000", "is not OFFSET=VALUE"},
      {"api Office set 9 4=1 --mode", "--mode needs a whole number"},
      {"api Office set 9 --mode 2", "at least one OFFSET=VALUE"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), 2) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
