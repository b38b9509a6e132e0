// The print type dialog through kvdlhost sheet --dialog 1019 on the installed
// Office printer: the sample script's pasted user ID, password typed again
// (wrongly, then rightly) and picture, and a double quote typed into a name;
// the dialog as the document sheet's print type combo opens it; and the
// sheet's OK refused while that type's user ID is empty.
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetPrintTypeCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string Script(const std::string& text) {
    const std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The sample: the hyphenated paste is refused, the second taken; the wrong
// confirmation's message 10034 keeps the dialog open; the matching one closes
// it with the settings kept. Secret items are never listed.
TEST_F(SheetPrintTypeCommandTest, SampleScriptConfirmsThePassword) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1019 --script '" KVDL_SOURCE_DIR
                 "/models/scripts/print-type-dialog.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
  EXPECT_NE(out.find("kdmUserID: \"\" -> \"ab12\"\n1 setting changed"), std::string::npos) << out;
  EXPECT_EQ(out.find("1234"), std::string::npos) << out;
  std::ifstream png(dir + "/print-type.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG") << out;
}

// A double quote typed into the owner's name never reaches it.
TEST_F(SheetPrintTypeCommandTest, TypedDoubleQuoteIsDropped) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1019 --script '" +
                     Script("expect dialog 1019\ntype 2423 \"Ann \\\"B\\\"\"\nok\n") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("kdmOwnerName: \"\" -> \"Ann B\""), std::string::npos) << out;
}

// The document sheet's road: the print type combo of page 2 opens the dialog
// for the merge-file type (a refused name, message 10051, then a good one)
// and for locked print (its password confirmed). The DEVMODE the sheet
// returns holds locked print and the merge name; the password is never in it
// in the clear.
TEST_F(SheetPrintTypeCommandTest, DocumentSheetScriptReachesTheDialog) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures", dm = machine_.root() + "/dm.bin";
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/print-type-sheet.txt' --render '" + dir +
                     "' --out '" + dm + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  std::ifstream png(dir + "/print-type-sheet.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG") << out;
  ASSERT_EQ(Host("devmode show '" + dm + "' --item kdmPrnMethod kdmMergeFileName kdmJOBPassword", out), 0)
      << out;
  EXPECT_NE(out.find("kdmPrnMethod: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kdmMergeFileName: \"jobs\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kdmJOBPassword: secret, not shown"), std::string::npos) << out;
  std::ifstream in(dm, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.find("1234"), std::string::npos);
}

// The device settings page's own check when the sheet is applied: a merge
// job whose user ID was emptied after the type was chosen is refused with
// the user-ID message, and the sheet stays open on that page (the only page
// shown in the dump holds the user-ID edit); with the ID given again, OK
// takes the settings.
TEST_F(SheetPrintTypeCommandTest, EmptiedUserIdKeepsTheSheetOnItsPage) {
  std::string out;
  const std::string dm = machine_.root() + "/dm.bin";
  ASSERT_EQ(Host("sheet Office --dump --out '" + dm + "' --script '" +
                     Script("expect sheet\ntab 7\npaste 2241 \"ab12\"\ntab 2\nselect 2041 value 4\n"
                            "expect dialog 1019\ntype 2243 \"jobs\"\nok\n"
                            "expect sheet\ntab 7\ntype 2241 \"\"\nkey delete\nok\n"
                            "expect msgbox 12026\nanswer ok\n"
                            "expect sheet\nrender refused\npaste 2241 \"ab12\"\nok\n") +
                     "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  // The pages made so far after the refusal: every one but the shown one is
  // hidden.
  const std::size_t tree = out.find("refused:\n");
  ASSERT_NE(tree, std::string::npos) << out;
  const std::string refused = out.substr(tree, out.find("result: ok") - tree);
  std::size_t shown = std::string::npos;
  for (std::size_t at = refused.find("\n  #32770"); at != std::string::npos; at = refused.find("\n  #32770", at + 1)) {
    const std::size_t end = refused.find('\n', at + 1);
    if (refused.substr(at, end - at).find("hidden") == std::string::npos) {
      EXPECT_EQ(shown, std::string::npos) << refused;
      shown = end;
    }
  }
  ASSERT_NE(shown, std::string::npos) << refused;
  const std::size_t next = refused.find("\n  #32770", shown);
  EXPECT_NE(refused.substr(shown, next - shown).find("Edit id=2241 \"\""), std::string::npos) << refused;
  ASSERT_EQ(Host("devmode show '" + dm + "' --item kdmPrnMethod kdmMergeFileName", out), 0) << out;
  EXPECT_NE(out.find("kdmPrnMethod: 5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kdmMergeFileName: \"jobs\"\n"), std::string::npos) << out;
}

}  // namespace
