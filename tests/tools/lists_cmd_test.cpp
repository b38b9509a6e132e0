// kvdlhost lists: a printer's four user lists as stored, and the UI DLL's
// operations on them run through the host.
#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"
#include "support/user_lists_fixture.h"

namespace {

using Lists = kvdltest::UserListsFixture;

// Each test calls AddPrinter first, then runs list commands through Host and compares the printed
// text and the exit code.
class ListsCommandTest : public kvdltest::MachineTest {
 protected:
  // Returns void because ASSERT_EQ leaves the function with a plain return; when the add fails,
  // the lists are not written.
  void AddPrinter() {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(
                  machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out),
              0)
        << out;
    // The ini path given here is the one that "lists Office show" must print as its settings ini.
    Lists::Write(machine_, u"C:\\_kvdl", u"Office", u"C:\\_kvdl\\QX36M754.ini");
  }
  // Builds the stamp block expected from show. Row numbers count from 0 whatever stamps are
  // passed, so {1, 2, 3, 4, 5} gives "stamps: 5" with the text of stamp 1 in row 0.
  static std::string StampLines(std::initializer_list<int> stamps) {
    std::string lines = "stamps: " + std::to_string(stamps.size()) + "\n";
    int i = 0;
    for (int s : stamps) lines += "  " + std::to_string(i++) + "   " + Lists::StampText(s) + "\n";
    return lines;
  }
};

TEST_F(ListsCommandTest, ShowThenDeleteAStamp) {
  AddPrinter();
  std::string out;
  ASSERT_EQ(Host("lists Office show", &out), 0) << out;
  EXPECT_NE(out.find("settings ini: C:\\_kvdl\\QX36M754.ini (language section us)\npresets: 6\n"
                     "  0   Standard                 C:\\_kvdl\\user0000.qst  (comment 0)\n"
                     "  1   Driver draft             C:\\_kvdl\\KX55DRFT.qsr  (comment 1)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  3   Locked                   C:\\_kvdl\\user0003.qst  [read-only]  (comment 3)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("quality sets: 3\n  0   Quality 0                C:\\_kvdl\\quality0.qsr\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(StampLines({0, 1, 2, 3, 4, 5})), std::string::npos) << out;
  // The heading counts slots, not stored sizes: it says 10 although slot 0 is empty.
  EXPECT_NE(out.find("custom sizes: 10\n  0   (not stored)\n"), std::string::npos) << out;

  ASSERT_EQ(Host("lists Office stamp-delete 0", &out), 0) << out;
  EXPECT_EQ(out, "deleted stamp 0 of Office (5 left)\n");
  ASSERT_EQ(Host("lists Office show", &out), 0) << out;
  // Deleting stamp 0 moves the others up one row, and the block is matched whole, so a gap or a
  // changed order fails.
  EXPECT_NE(out.find(StampLines({1, 2, 3, 4, 5})), std::string::npos) << out;
}

TEST_F(ListsCommandTest, DefaultSizesAreStored) {
  AddPrinter();
  std::string out;
  ASSERT_EQ(Host("lists Office free-size-defaults", &out), 0) << out;
  EXPECT_NE(out.find("stored the driver's default custom sizes for Office\ncustom sizes: 10\n"), std::string::npos)
      << out;
  // Named by the language resources, sized by the driver-directory ini.
  EXPECT_NE(out.find("  4   Custom Size 5            14030 x 42518  tray 4  orientation 1\n"), std::string::npos)
      << out;
  // The count of 10 also appears with empty slots, so only this check shows that every slot was
  // filled.
  EXPECT_EQ(out.find("(not stored)"), std::string::npos) << out;
  ASSERT_EQ(Host("lists Office refresh", &out), 0) << out;
  ASSERT_EQ(Host("lists Office show", &out), 0) << out;
  EXPECT_NE(out.find("presets: 6\n"), std::string::npos) << out;
}

TEST_F(ListsCommandTest, Errors) {
  AddPrinter();
  // Exit code 2 stands for a malformed command line, 1 for a well-formed command that cannot be
  // carried out. With six stamps stored the valid numbers are 0 to 5, so 6 is the first one
  // refused.
  const struct {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      {"lists Office", 2, "an action"},
      {"lists Office sort", 2, "unknown action"},
      {"lists Office stamp-delete", 2, "unknown action"},
      {"lists Office stamp-delete x", 2, "stamp number"},
      {"lists Office stamp-delete 6", 1, "printer Office has no stamp 6 (6 stored)"},
      {"lists Nobody show", 1, "cannot open printer Nobody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.code) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

}  // namespace
