// kvdlhost api set on the paper, layout and finishing items: N-up switched
// on through the loaded kvdlexc.dll, the result, last error and changed
// items printed, and the item read back; a refusal with the handler's own
// code.
#include <string>

#include "api_host_fixture.h"

namespace {

class ApiSetLayoutCommandTest : public kvdltest::ApiHostTest {};

TEST_F(ApiSetLayoutCommandTest, NupSwitchedOnAndReadBack) {
  std::string out;
  ASSERT_EQ(Host("api Office --level 16 set 14.2 4=33 28=1 , get 14", &out), 0) << out;
  EXPECT_NE(out.find("result: 0\nlast error: 0\nchanged items: "), std::string::npos) << out;
  EXPECT_NE(out.find("status 14: 32 bytes, version 2\n  value (4): 33\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  switch (28): 1\n"), std::string::npos) << out;
}

// A header and footer in a face that is not installed: code 8, nothing changed.
TEST_F(ApiSetLayoutCommandTest, MissingFontIsCode8) {
  std::string out;
  ASSERT_EQ(Host("api Office --level 16 set 47.2 4=1 8=0x41414141 40=10 44=1", &out), 0) << out;
  EXPECT_NE(out.find("result: -1\nlast error: 8\nchanged items: none\n"), std::string::npos) << out;
}

}  // namespace
