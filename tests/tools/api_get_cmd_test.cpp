// kvdlhost api get: a status item read through the driver directory's
// kvdlexc.dll and printed field by field, its input fields given by offset;
// passwords shown as not returned; usage errors and failed reads.
#include <string>

#include "api_host_fixture.h"

namespace {

class ApiGetCommandTest : public kvdltest::ApiHostTest {};

// Selector 248 of item 50: the needed size in mode 0, the list into the
// record in mode 1.
TEST_F(ApiGetCommandTest, PunchNamesInBothModes) {
  std::string out;
  ASSERT_EQ(Host("api Office get 50 4=248 24=0", &out), 0) << out;
  EXPECT_NE(out.find("status 50: 300 bytes, version 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  selector (4): 248\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  mode (24): 0\n"), std::string::npos) << out;
  ASSERT_EQ(Host("api Office get 50 4=248 24=1 28=1", &out), 0) << out;
  EXPECT_NE(out.find("  mode (24): 1\n"), std::string::npos) << out;
  // Mode 1 without the request field is refused, and the command says so.
  EXPECT_EQ(Host("api Office get 50 4=248 24=1 28=0", &out), 1);
  EXPECT_NE(out.find("status item 50 cannot be read (last error 7)"), std::string::npos) << out;
}

TEST_F(ApiGetCommandTest, PasswordsAreShownAsNotReturned) {
  std::string out;
  ASSERT_EQ(Host("api Office get 10.2", &out), 0) << out;
  EXPECT_NE(out.find("status 10: 408 bytes, version 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  jobPassword (21): not returned\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  storedPassword8 (399): not returned\n"), std::string::npos) << out;
}

// Item 63 names its fields; a source the printer does not list is refused.
TEST_F(ApiGetCommandTest, TrayInformationByField) {
  std::string out;
  ASSERT_EQ(Host("api Office get 63 4=1", &out), 0) << out;
  EXPECT_NE(out.find("status 63: 56 bytes, version 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  source (4): 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  maxWidth2 (52): 0\n"), std::string::npos) << out;
  EXPECT_EQ(Host("api Office get 63 4=9999", &out), 1);
  EXPECT_NE(out.find("status item 63 cannot be read (last error 7)"), std::string::npos) << out;
}

TEST_F(ApiGetCommandTest, UsageErrors) {
  std::string out;
  EXPECT_EQ(Host("api Office get", &out), 2);
  EXPECT_EQ(Host("api Office get 7.4", &out), 2);
  EXPECT_EQ(Host("api Office get 7 x=1", &out), 2);
  EXPECT_EQ(Host("api Office get 7 2=1", &out), 2);
  EXPECT_EQ(Host("api Office get 50 40=" + std::string(300, 'a'), &out), 2);
}

}  // namespace
