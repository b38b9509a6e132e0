// kvdlhost and the administrator's locks: once an administrator has locked
// the tray, media, duplex, resolution and colour, every command that hands
// out or takes settings ends with the locked values, and a settings file is
// taken only when it holds exactly them.
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_machine.h"

namespace {

class LockRoadsCommandTest : public kvdltest::MachineTest {
 protected:
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sets keys of a settings file's section.
  void SetKeys(const std::string& file, const std::string& section,
               std::initializer_list<std::pair<const char*, std::string>> keys) {
    std::string out;
    for (const auto& [key, value] : keys) {
      ASSERT_EQ(Host("ini set '" + file + "' " + section + " " + key + " " + value, &out), 0) << key << out;
    }
  }
  std::string Key(const std::string& file, const std::string& section, const char* key) {
    std::string out;
    EXPECT_EQ(Host("ini get '" + file + "' " + section + " " + key, &out), 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

// Another value than the locked one for every locked setting, as a settings
// file holds it.
const std::initializer_list<std::pair<const char*, std::string>> kAskedKeys = {
    {"dmDefaultSource", "3"},     {"kdmMediaType", "2"},        {"dmColor", "2"},
    {"kdmFuncSelectDuplex", "0"}, {"kdmDstResolutionBoth", "4"}, {"kdmDstResolutionW", "1200"},
    {"kdmDstResolutionH", "1200"},
};
// Exactly the locked values.
const std::initializer_list<std::pair<const char*, std::string>> kLockedKeys = {
    {"dmDefaultSource", "1"},     {"kdmMediaType", "257"},      {"dmColor", "1"},
    {"kdmFuncSelectDuplex", "1"}, {"kdmDstResolutionBoth", "1"}, {"kdmDstResolutionW", "300"},
    {"kdmDstResolutionH", "300"},
};

TEST_F(LockRoadsCommandTest, EveryCommandEndsWithTheLockedValues) {
  std::string out;
  ASSERT_EQ(Host(std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR +
                     "/models/KX5500AA.KPD'",
                 &out),
            0)
      << out;

  // Before the locks: an application's DEVMODE asking for tray 3,
  // transparencies, duplex off, 1200 dpi and colour; a settings file and a
  // preset asking the same.
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  std::string dm = Bytes(File("c.bin"));
  ASSERT_EQ(dm.size(), 1236u);
  auto put16 = [&](std::size_t at, int v) {
    dm[at] = static_cast<char>(v & 0xFF);
    dm[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(88, 3);     // dmDefaultSource
  put16(90, 1200);  // dmPrintQuality
  put16(92, 2);     // dmColor
  put16(94, 1);     // dmDuplex
  put16(196, 2);    // dmMediaType
  // dmFields: default source, print quality, colour, duplex, media type.
  dm[73] = static_cast<char>(dm[73] | 0x1E);
  dm[75] = static_cast<char>(dm[75] | 0x02);
  std::ofstream(File("asked.bin"), std::ios::binary) << dm;

  const std::string asked = "C:\\Users\\asked.qst", locked = "C:\\Users\\locked.qst", preset = "C:\\Users\\asked.qsr";
  ASSERT_EQ(Host("settings-file Office save '" + asked + "'", &out), 0) << out;
  ASSERT_EQ(Host("settings-file Office save '" + locked + "'", &out), 0) << out;
  SetKeys(asked, "KX5500AA", kAskedKeys);
  SetKeys(locked, "KX5500AA", kLockedKeys);
  // A preset is read from the printer's section.
  SetKeys(preset, "Office",
          {{"QstVersion", Key(asked, "KX5500AA", "QstVersion")},
           {"QstMachine", Key(asked, "KX5500AA", "QstMachine")},
           {"QstLanguage", Key(asked, "KX5500AA", "QstLanguage")},
           {"QstOSKind", Key(asked, "KX5500AA", "QstOSKind")}});
  SetKeys(preset, "Office", kAskedKeys);
  ASSERT_EQ(Host("preset Office add '" + preset + "' Asked", &out), 0) << out;

  for (const char* lock : {"tray 1", "media 257", "duplex 19", "resolution 1", "color 1"}) {
    ASSERT_EQ(Host(std::string("--user admin locks Office set ") + lock, &out), 0) << lock << out;
  }

  // The DEVMODE each road hands out: the public fields of every lock.
  const char* const lockedFields[] = {"dmDefaultSource: 1\n", "dmMediaType: 257\n", "dmDuplex: 2\n",
                                      "dmPrintQuality: 300\n", "dmColor: 1\n"};
  const std::string roads[] = {
      "devmode Office current",
      "--user admin devmode Office current",
      "devmode Office defaults",
      "devmode Office merge '" + File("asked.bin") + "' --flags c",
      "devmode Office merge '" + File("asked.bin") + "' --flags 10008",
      "devmode Office merge '" + File("asked.bin") + "' --flags 10000008",
      "devmode Office merge '" + File("asked.bin") + "' --flags 8",
  };
  for (const std::string& road : roads) {
    ASSERT_EQ(Host(road, &out), 0) << road << "\n" << out;
    for (const char* field : lockedFields) EXPECT_NE(out.find(field), std::string::npos) << road << ": " << field << out;
  }

  // Settings a file or a preset asks for: none of the locked ones changes.
  const char* const lockedItems[] = {"dmDefaultSource:", "kdmMediaType:", "dmMediaType:", "dmColor:",
                                     "kdmFuncSelectDuplex:", "kdmDuplexType:", "kdmDstResolutionW:",
                                     "kdmDstResolutionBoth:", "dmPrintQuality:"};
  ASSERT_EQ(Host("preset Office apply 0", &out), 0) << out;
  EXPECT_NE(out.find("applied preset 0 (Asked)"), std::string::npos) << out;
  for (const char* item : lockedItems) EXPECT_EQ(out.find(item), std::string::npos) << "preset: " << item << out;
  ASSERT_EQ(Host("settings-file Office load '" + locked + "'", &out), 0) << out;
  for (const char* item : lockedItems) EXPECT_EQ(out.find(item), std::string::npos) << "file: " << item << out;
  // A file asking for other values than the locked ones is refused, and says
  // why.
  EXPECT_EQ(Host("settings-file Office load '" + asked + "'", &out), 1) << out;
  EXPECT_NE(out.find("its settings differ from the options the administrator locked"), std::string::npos) << out;
}

// The settings API reads the locked print type: a stored method of 1 made
// before the administrator locked the print type to 0 reads as 0 through
// status 10 (which reads the method from the settings ini again), as the
// job prints it.
TEST_F(LockRoadsCommandTest, TheApiReadsTheLockedPrintType) {
  std::string out;
  ASSERT_EQ(Host(std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR +
                     "/models/KX5500AA.KPD'",
                 &out),
            0)
      << out;
  ASSERT_EQ(Host("ini set 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini' KVDLAPI KVDLAPIVer 16", &out),
            0)
      << out;
  ASSERT_EQ(Host("api Office --level 16 set 10.2 4=1 8=129 12:user1 390:12345678", &out), 0) << out;
  ASSERT_EQ(Host("api Office --level 16 get 10", &out), 0) << out;
  ASSERT_NE(out.find("  method (4): 1\n"), std::string::npos) << "the method is stored\n" << out;
  ASSERT_EQ(Host("--user admin locks Office set printtype 0", &out), 0) << out;
  ASSERT_EQ(Host("api Office --level 16 get 10", &out), 0) << out;
  EXPECT_NE(out.find("  method (4): 0\n"), std::string::npos) << out;
}

// The document sheet under the tray, colour and duplex locks: their
// controls on the basic page are greyed, so another tray, colour or duplex
// cannot be chosen, and the sheet's OK hands back the locked values, as the
// road without a window does.
TEST_F(LockRoadsCommandTest, TheDocumentSheetGreysLockedSettingsAndReturnsThem) {
  std::string out;
  ASSERT_EQ(Host(std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR +
                     "/models/KX5500AA.KPD'",
                 &out),
            0)
      << out;
  // Before the locks: another tray than tray 1, monochrome and one-sided
  // are stored.
  auto script = [&](const std::string& name, const std::string& steps) {
    std::ofstream(File(name)) << "expect sheet\ntab 2\n" << steps << "ok\n";
    return "'" + File(name) + "'";
  };
  ASSERT_EQ(Host("sheet Office --script " + script("before.txt", "select 2007 value 2\nselect 3427 value 1\n"), &out), 0)
      << out;
  ASSERT_EQ(Host("devmode Office current", &out), 0) << out;
  ASSERT_EQ(out.find("dmDefaultSource: 1\n"), std::string::npos) << out;
  ASSERT_NE(out.find("dmColor: 1\n"), std::string::npos) << out;
  for (const char* lock : {"tray 1", "color 2", "duplex 19"}) {
    ASSERT_EQ(Host(std::string("--user admin locks Office set ") + lock, &out), 0) << lock << out;
  }
  const struct {
    const char* steps;
    const char* control;
  } refused[] = {
      {"select 2007 value 2\n", "control 2007 is hidden or disabled"},  // the tray
      {"select 3427 value 1\n", "control 3427 is hidden or disabled"},  // the colour
      {"check 3436 off\n", "control 3436 is hidden or disabled"},       // two-sided
  };
  for (const auto& c : refused) {
    EXPECT_NE(Host("sheet Office --script " + script("locked.txt", c.steps), &out), 0) << c.steps << out;
    EXPECT_NE(out.find(c.control), std::string::npos) << out;
  }
  // A setting no lock holds is still chosen; the OK's DEVMODE carries it
  // with the locked ones.
  ASSERT_EQ(Host("sheet Office --script " + script("copies.txt", "type 3431 \"3\"\n") + " --out '" + File("d.bin") + "'",
                 &out),
            0)
      << out;
  ASSERT_EQ(Host("devmode show '" + File("d.bin") + "'", &out), 0) << out;
  for (const char* field : {"dmDefaultSource: 1\n", "dmColor: 2\n", "dmDuplex: 2\n", "dmCopies: 3\n"}) {
    EXPECT_NE(out.find(field), std::string::npos) << field << out;
  }
}

}  // namespace
