// The print-quality page's colour profiles through kvdlhost sheet on the
// installed Office printer, as a person reaches them: the sample script adds,
// renames and deletes profiles through the user quality sheet's buttons and
// the profile file dialog, and kvdlhost cmm lists what it kept; a profile
// added shows in the open selector at once; a file that is not an accepted
// profile is refused with its message and adds nothing.
#include <fstream>
#include <string>

#include "support/cmm_profile_fixture.h"
#include "support/test_machine.h"

namespace {

using kvdltest::CmmProfileFixture;

class SheetQualityCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out), 0)
        << out;
    machine_.WriteFile(u"C:\\icc\\office.icm", CmmProfileFixture::Good());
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
};

// The steps that open the profile selector's tab in the user quality sheet
// and the add dialog's file dialog, ready for a typed path.
constexpr const char* kToFileDialog =
    "expect sheet\ntab 6\npress 2136\nexpect sheet\ntab 3\npress 3711\nexpect dialog 4011\n"
    "type 2823 \"Office proof\"\npress 2826\nexpect filedialog\n";

TEST_F(SheetQualityCommandTest, SampleScriptKeepsTheRenamedProfile) {
  ASSERT_NE(Profiles().find("0 of 16 profiles"), std::string::npos);
  const std::string dir = machine_.root() + "/pictures";
  std::string out;
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/quality-profiles.txt' --render '" + dir +
                     "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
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

}  // namespace
