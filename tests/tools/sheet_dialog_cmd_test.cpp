// kvdlhost sheet PRINTER --dialog ID on the installed Office printer: pages
// of the table opened through the sub-dialog launcher and pictured, a script
// with render statements, and failures that name the object.
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetDialogCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // Office, installed with the sample model description.
  std::string Dir() { return machine_.root() + "/pictures"; }
  std::string Script(const std::string& text, const std::string& name = "script") {
    std::string path = machine_.root() + "/" + name + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The sheets' pages, the option and maintenance dialogs, the groups opened
// as sheets, and the layout, size, stamp, cover, chapter and job-function
// dialogs: each opens, is pictured and is cancelled, leaving the settings as
// they were.
TEST_F(SheetDialogCommandTest, PagesOpenAndArePictured) {
  for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011, 1009, 1008, 1015, 1007, 1012, 1017, 1041, 1020,
                 1025, 1021, 1013, 1014, 1016, 1018, 1019, 4013, 1022, 1023, 1024, 1030, 1031, 1034, 1035, 1037,
                 1039, 1040, 1043, 1044, 4014, 4016, 4030, 4017, 4018, 4024, 4025, 4026, 4028, 4034}) {
    std::string out;
    ASSERT_EQ(Host("sheet Office --dialog " + std::to_string(id) + " --render '" + Dir() + "'", &out), 0)
        << id << ": " << out;
    const std::string picture = Dir() + "/dialog-" + std::to_string(id) + ".png";
    EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << id << ": " << out;
    EXPECT_NE(out.find(" (undone)"), std::string::npos) << id << ": " << out;
    EXPECT_NE(out.find("0 settings changed"), std::string::npos) << id << ": " << out;
  }
}

TEST_F(SheetDialogCommandTest, AScriptPicturesAndConfirms) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1012 --render '" + Dir() + "' --script '" +
                     Script("expect dialog 1012\nrender before\nok\n") + "'",
                 &out),
            0)
      << out;
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() + "/before.png")) << out;
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
}

// The sample printer has no extra paper bank: the covers page still shows
// the front cover's tray list, which leaves out the bank's trays (2 and 256),
// so its third entry is tray value 4.
TEST_F(SheetDialogCommandTest, TheFrontCoverTrayListShowsTheFittedTrays) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1042 --script '" +
                     Script("expect dialog 1042\nselect 3323 value 2\nok\n") + "'",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("kdmCoverInputTray: 1 -> 4\n"), std::string::npos) << out;
}

// The settings-file dialogs: a file saved through page 4009 loads back
// with settings-file; Delete on page 4002 removes the file and its
// scenario folder.
TEST_F(SheetDialogCommandTest, SettingsFileDialogsSaveAndDelete) {
  std::string out;
  ASSERT_EQ(Host("--user admin sheet Office --dialog 4009 --script '" +
                     Script("expect filedialog\ntype 1152 \"office\"\nok\n") + "'",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("result: 1"), std::string::npos) << out;
  // The dialog opened in the user's documents folder: find the file there.
  std::filesystem::path saved, list;
  for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.root() + "/drives/c")) {
    if (e.path().filename() == "office.qst") saved = e.path();
    if (e.path().filename() == "office.lst") list = e.path();
  }
  ASSERT_FALSE(saved.empty()) << out;
  const std::string rel = std::filesystem::relative(saved, machine_.root() + "/drives/c").string();
  std::string win = "C:\\" + rel;
  for (char& ch : win) {
    if (ch == '/') ch = '\\';
  }
  ASSERT_EQ(Host("--user admin settings-file Office load '" + win + "'", &out), 0) << out;

  // The scenario folders of the settings directory before the delete.
  auto scenarios = [this]() {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.root() + "/drives/c")) {
      if (e.is_directory() && e.path().parent_path().filename() == "kvdl" &&
          e.path().filename().string().find("office") != std::string::npos)
        ++n;
    }
    return n;
  };
  ASSERT_EQ(scenarios(), 1);
  ASSERT_FALSE(list.empty());
  ASSERT_EQ(Host("--user admin sheet Office --dialog 4002 --script '" +
                     Script("expect filedialog\ntype 1152 \"office.qst\"\nclick 5003\nexpect msgbox\nok\n",
                            "delete") +
                     "'",
                 &out),
            0)
      << out;
  EXPECT_FALSE(std::filesystem::exists(saved)) << out;
  EXPECT_EQ(scenarios(), 0) << out;
}

// The margin dialog's tab control shows one group at a time: the margins
// first, the header and footer once their tab is chosen, the margins again
// (their Unit... button too) when their tab is chosen back; a click on a
// control of the shown group reaches it through the tab control's page.
TEST_F(SheetDialogCommandTest, MarginTabsShowOneGroupAtATime) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1024 --dump --script '" +
                     Script("expect dialog 1024\nrender margins\nselect 3912 value 1\nrender header-footer\n"
                            "select 3912 value 0\nrender margins-again\nclick 3913\nok\n") +
                     "'",
                 &out),
            0)
      << out;
  auto shown = [](const std::string& dump, int id) {
    const std::string line = kvdltest::DumpedControl(dump, id);
    if (line.empty()) return std::string("missing");
    return std::string(line.find(" hidden") == std::string::npos ? "shown" : "hidden");
  };
  // Binding margin, odd-page margin, Unit...; font, date, Text....
  const int margins[] = {3913, 2352, 2505}, headerFooter[] = {2647, 3927, 3938};
  const struct {
    const char* picture;
    const char* marginsState;
    const char* headerFooterState;
  } cases[] = {{"margins", "shown", "hidden"},
               {"header-footer", "hidden", "shown"},
               {"margins-again", "shown", "hidden"}};
  for (const auto& c : cases) {
    const std::string dump = kvdltest::DumpedTree(out, c.picture);
    ASSERT_FALSE(dump.empty()) << c.picture << "\n" << out;
    EXPECT_EQ(shown(dump, 3912), "shown") << c.picture;
    for (int id : margins) EXPECT_EQ(shown(dump, id), c.marginsState) << c.picture << " " << id << "\n" << dump;
    for (int id : headerFooter) EXPECT_EQ(shown(dump, id), c.headerFooterState) << c.picture << " " << id << "\n" << dump;
  }
  EXPECT_NE(out.find("kdmFuncSelectMargin: 0 -> 1\n"), std::string::npos) << out;
}

TEST_F(SheetDialogCommandTest, FailuresNameTheObject) {
  struct Case {
    std::string args;
    int rc;
    const char* text;
  };
  const Case cases[] = {
      {"sheet Office --dialog 9999", 1, "dialog 9999 of Office: no page of the page table has this id"},
      {"sheet Office --dialog x12", 2, "sheet: bad argument"},
      {"sheet Nobody --dialog 1012", 1, "printer Nobody: cannot open the printer"},
      {"sheet Office --dialog 1012 --script '" + Script("render ../up\n", "render") + "'", 1, "render takes a name"},
      {"sheet Office --dialog 1012 --script '" + Script("expect dialog 1012\nclick 4242\n") + "'", 1,
       "dialog 1012 of Office:"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << ": " << out;
    EXPECT_NE(out.find(c.text), std::string::npos) << c.args << ": " << out;
  }
}

}  // namespace
