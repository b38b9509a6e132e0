// The print-quality page's colour profiles through kvdlhost sheet on the
// installed Office printer, as a person reaches them: the sample script adds,
// renames and deletes profiles through the user quality sheet's buttons and
// the profile file dialog, and kvdlhost cmm lists what it kept; a profile
// added shows in the open selector at once; a file that is not an accepted
// profile is refused with its message and adds nothing. The quality sets an
// administrator's batch installation brings show their names in the page's
// list.
#include <fstream>
#include <string>

#include "png_read.h"
#include "support/cmm_profile_fixture.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"
#include "window_dump.h"

namespace {

using kvdltest::CmmProfileFixture;

class SheetQualityCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    PrepareQualitySet("Office", kOfficeSet);
    AddPrinter("Office");
    machine_.WriteFile(u"C:\\icc\\office.icm", CmmProfileFixture::Good());
  }
  void AddPrinter(const std::string& name) {
    std::string out;
    ASSERT_EQ(
        kvdltest::SetUpHost(
            machine_, "--user admin printer add " + name + " --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out),
        0)
        << out;
  }
  // What an administrator prepares before adding a printer that comes with
  // a quality set: the set's file shipped in the driver folder, under its
  // name in each language section; a settings file whose language sections
  // list it; the printer's section of the batch-install file naming that
  // settings file. Leaves are told apart by the printer's first letter.
  void PrepareQualitySet(const std::string& printer, const std::string& setName) {
    const std::string leaf = "KX55Q" + printer.substr(0, 1) + ".QSQ";
    const std::string settings = "C:\\Windows\\System32\\KX55B" + printer.substr(0, 1) + ".QSD";
    std::string quality, list;
    for (const char* lang : {"jp", "us"}) {
      quality += std::string("[") + lang + "]\r\nqualityname=" + setName + "\r\nkdmContrast=12\r\n";
      list += std::string("[") + lang + "]\r\nQstVersion=322\r\nNumDefqualityfiles=1\r\nDefqualityfiles1=%sysdir%" +
              leaf + "\r\n";
    }
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + std::u16string(leaf.begin(), leaf.end()),
                       quality);
    machine_.WriteFile(std::u16string(settings.begin(), settings.end()), list);
    batch_ += "[" + printer + "]\r\nDefaultQst=" + settings + "\r\n";
    machine_.WriteFile(u"C:\\Windows\\System32\\KVDL.ini", batch_);
  }
  std::string Script(const std::string& text) {
    const std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Profiles() {
    std::string out;
    EXPECT_EQ(Host("cmm Office list", out), 0) << out;
    return out;
  }
  static constexpr const char* kOfficeSet = "Office Standard";

 private:
  std::string batch_;
};

// How many columns the text of the quality list's first row spans in the
// picture a render step wrote (DIR/NAME.png, placed by the dump's lines under
// "NAME:"): the columns right of the row's picture square holding a pixel
// other than the row's background (taken at its right end, above the text);
// -1 when the picture or the list is missing. The band keeps clear of the
// focus rectangle on the row's edges. Rows are twice a line's height, about
// 30 pixels; the square is as wide as the row is high.
int FirstRowTextSpan(const std::string& dump, const std::string& dir, const std::string& render) {
  const std::size_t section = dump.find("\n" + render + ":\n");
  kvdlhost::RgbImage image;
  if (section == std::string::npos || !kvdltest::DecodePng(kvdltest::ReadAll(dir + "/" + render + ".png"), &image))
    return -1;
  const kvdltest::DumpBox window = kvdltest::DumpedRect(dump, "#32770 ", section);
  const kvdltest::DumpBox list = kvdltest::DumpedRect(dump, "ListBox id=2134 ", section);
  // The list is one row high and holds more than one set, so its vertical
  // scroll bar (16 pixels, the system's width) stands at its right edge:
  // the row's text ends left of it.
  constexpr int kRowHeight = 30, kSquare = 40, kEdge = 4, kScrollBar = 16;
  const int left = list.left - window.left + kSquare, right = list.right - window.left - kEdge - kScrollBar;
  const int top = list.top - window.top + kEdge, bottom = list.top - window.top + kRowHeight - kEdge;
  if (left < 0 || top < 0 || right > image.width || bottom > image.height) return -1;
  const std::uint32_t background = image.pixels[static_cast<std::size_t>(top * image.width + right - 1)];
  int first = -1, last = -1;
  for (int x = left; x < right; ++x) {
    for (int y = top; y < bottom; ++y) {
      if (image.pixels[static_cast<std::size_t>(y * image.width + x)] == background) continue;
      if (first < 0) first = x;
      last = x;
      break;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// The steps that open the profile selector's tab in the user quality sheet
// and the add dialog's file dialog, ready for a typed path.
constexpr const char* kToFileDialog =
    "expect sheet\ntab 6\npress 2136\nexpect sheet\ntab 3\npress 3711\nexpect dialog 4011\n"
    "type 2823 \"Office proof\"\npress 2826\nexpect filedialog\n";

TEST_F(SheetQualityCommandTest, SampleScriptKeepsTheRenamedProfile) {
  ASSERT_NE(Profiles().find("0 of 16 profiles"), std::string::npos);
  const std::string dir = machine_.root() + "/pictures";
  std::string out;
  ASSERT_EQ(Host("sheet Office --dump --script '" KVDL_SOURCE_DIR "/models/scripts/quality-profiles.txt' --render '" +
                     dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  // The printer's quality set: its name drawn in the list's first row, and
  // the set Edit opens under it.
  EXPECT_GT(FirstRowTextSpan(out, dir, "quality-page"), 0) << out;
  const std::size_t edited = out.find("\nuser-quality:\n");
  ASSERT_NE(edited, std::string::npos) << out;
  EXPECT_NE(out.find(std::string("Edit id=2281 \"") + kOfficeSet + "\"", edited), std::string::npos)
      << out.substr(edited);
  const std::string list = Profiles();
  EXPECT_NE(list.find("1 of 16 profiles"), std::string::npos) << list;
  EXPECT_NE(list.find("\n0\tOffice proofing\tC:\\icc\\office.icm\n"), std::string::npos) << list;
  for (const char* picture : {"quality-page", "user-quality", "add-profile", "profiles"}) {
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/" + picture + ".png")) << picture << "\n" << out;
  }
}

// The selector of the open sheet offers and shows the profile just added,
// without a step choosing it.
TEST_F(SheetQualityCommandTest, AnAddedProfileIsSelectedInTheOpenSelector) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dump --script '" +
                     Script(std::string(kToFileDialog) +
                            "type 1152 \"C:\\\\icc\\\\office.icm\"\nok\nexpect dialog 4011\nok\n"
                            "expect sheet\nrender added\ncancel\nexpect sheet\ncancel\n") +
                     "'",
                 out),
            0)
      << out;
  const std::size_t added = out.find("added:\n");
  ASSERT_NE(added, std::string::npos) << out;
  EXPECT_NE(out.find("ComboBox id=2256 \"Office proof\"", added), std::string::npos) << out.substr(added);
  EXPECT_NE(Profiles().find("\n0\tOffice proof\tC:\\icc\\office.icm\n"), std::string::npos);
}

// A chosen file the check refuses shows message 10077 and leaves the file
// dialog open; cancelled, nothing is added.
TEST_F(SheetQualityCommandTest, AFileThatIsNoAcceptedProfileIsRefused) {
  machine_.WriteFile(u"C:\\icc\\short.icm", CmmProfileFixture::Short());
  machine_.WriteFile(u"C:\\icc\\other.icm", CmmProfileFixture::WrongAt(CmmProfileFixture::kFieldCount - 1));
  for (const char* typed : {"C:\\\\icc\\\\short.icm", "C:\\\\icc\\\\other.icm", "C:\\\\icc\\\\missing.icm"}) {
    std::string out;
    EXPECT_EQ(Host("sheet Office --script '" +
                       Script(std::string(kToFileDialog) + "type 1152 \"" + typed +
                              "\"\nok\nexpect msgbox 10077\nanswer ok\nexpect filedialog\ncancel\n"
                              "expect dialog 4011\ncancel\nexpect sheet\ncancel\nexpect sheet\ncancel\n") +
                       "'",
                   out),
              0)
        << typed << "\n" << out;
    EXPECT_NE(Profiles().find("0 of 16 profiles"), std::string::npos) << typed;
  }
}

// Printers added the way an administrator prepares them: the batch-install
// file names, per printer, a settings file whose list names a quality set
// shipped in the driver folder; printer add installs it under the name the
// set's file gives. On the print-quality page the list's first row shows
// that name beside its picture, and Edit opens the set under it; a printer
// added without a batch section has no set, so the row shows no text.
TEST_F(SheetQualityCommandTest, QualitySetsOfTheBatchInstallationShowTheirNames) {
  struct Case {
    const char* printer;
    const char* setName;  // empty: no batch section, no set
  };
  const Case cases[] = {{"Plain", ""}, {"Short", "Draft"}, {"Long", "Office Photo"}};
  for (const Case& c : cases) {
    if (c.setName[0] != 0) PrepareQualitySet(c.printer, c.setName);
  }

  int shorter = 0;
  for (const Case& c : cases) {
    AddPrinter(c.printer);
    std::string out;
    const std::string dir = machine_.root() + "/pictures-" + c.printer;
    ASSERT_EQ(Host(std::string("sheet ") + c.printer + " --dump --render '" + dir + "' --script '" +
                       Script("expect sheet\ntab 6\ncheck 2133 on\nselect 2134 value 0\nrender list\npress 2136\n"
                              "expect sheet\nrender edit\ncancel\nexpect sheet\ncancel\n") +
                       "'",
                   out),
              0)
        << c.printer << "\n" << out;
    const std::size_t edited = out.find("\nedit:\n");
    ASSERT_NE(edited, std::string::npos) << out;
    EXPECT_NE(out.find(std::string("Edit id=2281 \"") + c.setName + "\"", edited), std::string::npos)
        << c.printer << "\n" << out.substr(edited);
    const int span = FirstRowTextSpan(out, dir, "list");
    // No name draws nothing; a longer name spans more columns.
    if (c.setName[0] == 0) {
      EXPECT_EQ(span, 0) << c.printer;
    } else {
      EXPECT_GT(span, shorter) << c.printer << ": \"" << c.setName << "\"";
      shorter = span;
    }
  }
}

}  // namespace
