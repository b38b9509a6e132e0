// kvdlhost api set reaches the set handlers of single settings: the copies
// written and read again, a copy count above the model's range refused with
// code 7.
#include <string>

#include "api_host_fixture.h"

namespace {

class ApiSetSingleCommandTest : public kvdltest::ApiHostTest {};

TEST_F(ApiSetSingleCommandTest, CopiesSetAndRefused) {
  std::string out;
  ASSERT_EQ(Host("api Office set 9 4=3 , get 9 , set 9 4=5000 , get 9", &out), 0) << out;
  const std::size_t written = out.find("result: 0\n");
  ASSERT_NE(written, std::string::npos) << out;
  const std::size_t first = out.find("value (4): 3\n", written);
  ASSERT_NE(first, std::string::npos) << out;
  const std::size_t refused = out.find("result: -1\nlast error: 7\n", first);
  ASSERT_NE(refused, std::string::npos) << out;
  EXPECT_NE(out.find("value (4): 3\n", refused), std::string::npos) << out;
}

}  // namespace
