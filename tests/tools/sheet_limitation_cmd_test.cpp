// The limitation dialog through kvdlhost sheet --dialog on the installed
// Office printer, as the administrator: the sample script locks colour and
// every N-up kind, opens and pictures the status dialog, and confirms.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetLimitationCommandTest : public kvdltest::SampleOfficeTest {};

TEST_F(SheetLimitationCommandTest, SampleScriptLocksAndConfirms) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --dialog 4031 --script '" KVDL_SOURCE_DIR
                 "/models/scripts/limitation.txt' --render '" + dir + "' --dump",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
  // The status pane's own text, its backslash-n turned into line breaks.
  EXPECT_NE(out.find("Locked settings keep the values the limitation dialog shows."), std::string::npos) << out;
  EXPECT_EQ(out.find("shows.\\n"), std::string::npos) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/limitation.png")) << out;
  EXPECT_TRUE(kvdltest::IsPngFile(dir + "/limitation-status.png")) << out;
}

}  // namespace
