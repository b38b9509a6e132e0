// Sixteen kvdlhost processes editing the stored lists of one printer at the
// same time, as two users or two applications may: chapters inserted,
// presets added, stamps made on the edit page and custom sizes stored in
// the custom-size dialog. Every edit that answers success is kept; one that
// could not be kept fails with a non-zero exit.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace list_races {

constexpr const char* kSettingsIni = "'C:\\_kvdl\\QX36M754.ini'";
constexpr int kEditors = 16;

class ListRacesCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = machine_.root() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Ini(const std::string& section, const std::string& key) {
    std::string out;
    Host(std::string("ini get ") + kSettingsIni + " " + section + " " + key, out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

// Editor i's kind is i % 4 and its number i / 4 (0 to 3).
enum Kind { kChapter, kPreset, kStamp, kCustomSize };

TEST_F(ListRacesCommandTest, ConcurrentEditsAreKeptOrRefused) {
  std::vector<std::string> commands(kEditors);
  for (int i = 0; i < kEditors; ++i) {
    const std::string n = std::to_string(i / 4);
    switch (i % 4) {
      case kChapter:
        commands[i] = "chapters Office insert " + std::to_string(10 * (i / 4 + 1));
        break;
      case kPreset:
        commands[i] = "preset Office add 'C:\\preset" + n + ".qsd' Preset" + n;
        break;
      case kStamp:
        commands[i] = "sheet Office --script '" +
                      File("stamp" + n + ".txt", "expect sheet\ntab 3\ncheck 2088 on\npress 2091\nexpect dialog 1022\n"
                                                 "type 2310 \"Mark" + n + "\"\ntype 2312 \"MARK" + n +
                                                 "\"\nok\nexpect sheet\nok\n") +
                      "'";
        break;
      default:
        commands[i] = "sheet Office --dialog 1017 --script '" +
                      File("size" + n + ".txt",
                           "expect dialog 1017\nselect 2364 value " + n + "\ntype 2365 \"Size" + n + "\"\nok\n") +
                      "'";
        break;
    }
  }
  // Each editor leaves its exit code in a file of its own.
  ASSERT_TRUE(kvdltest::RunInChildren(kEditors, [&](int i) {
    std::string out;
    const int rc = Host(commands[i], out);
    std::ofstream(machine_.root() + "/rc" + std::to_string(i)) << rc << "\n" << out;
    return true;
  }));
  std::vector<int> rc(kEditors, -1);
  std::vector<std::string> said(kEditors);
  for (int i = 0; i < kEditors; ++i) {
    std::ifstream in(machine_.root() + "/rc" + std::to_string(i));
    in >> rc[i];
    said[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A loser is told: a failure names why; nothing dies of a signal.
    EXPECT_GE(rc[i], 0) << commands[i] << said[i];
  }

  std::string chapters, presets;
  ASSERT_EQ(Host("chapters Office list", chapters), 0) << chapters;
  ASSERT_EQ(Host("preset Office list", presets), 0) << presets;
  for (int i = 0; i < kEditors; ++i) {
    if (rc[i] != 0) continue;
    const std::string n = std::to_string(i / 4);
    SCOPED_TRACE(commands[i] + said[i]);
    switch (i % 4) {
      case kChapter:
        EXPECT_NE(chapters.find("\tpage " + std::to_string(10 * (i / 4 + 1)) + "\t"), std::string::npos) << chapters;
        break;
      case kPreset:
        EXPECT_NE(presets.find("Preset" + n + " "), std::string::npos) << presets;
        break;
      case kStamp: {
        bool found = false;
        const int count = std::atoi(Ini("us", "StampCount").c_str());
        for (int s = 0; s < count && !found; ++s) found = Ini("Stamp" + std::to_string(s) + "us", "wdmWmCharName") == "Mark" + n;
        EXPECT_TRUE(found) << count << " stamps";
        break;
      }
      default:
        EXPECT_EQ(Ini("FreeSize" + n + "us", "wdmFreeSizeName"), "Size" + n);
        break;
    }
  }
}

}  // namespace list_races
