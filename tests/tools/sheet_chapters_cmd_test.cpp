// The chapter dialog and the covers page through kvdlhost sheet --dialog on
// the installed Office printer: chapters added with kvdlhost chapters are
// shown and pictured, and opening the pages changes nothing; the document
// sheet's road to the chapter dialog keeps what its script did.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetChaptersCommandTest : public kvdltest::SampleOfficeTest {};

// Kind-0 and kind-3 entries: both pages are pictured and leave the list.
TEST_F(SheetChaptersCommandTest, DialogsPictureTheList) {
  std::string out;
  ASSERT_EQ(Host("chapters Office add 3,1-2", out), 0) << out;
  ASSERT_EQ(Host("chapters Office add 10-20 --kind 3", out), 0) << out;
  const std::string dir = machine_.root() + "/pictures";
  for (int id : {1044, 1042}) {
    ASSERT_EQ(Host("sheet Office --dialog " + std::to_string(id) + " --render '" + dir + "'", out), 0)
        << id << ": " << out;
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/dialog-" + std::to_string(id) + ".png")) << id << ": " << out;
    EXPECT_NE(out.find("0 settings changed"), std::string::npos) << id << ": " << out;
  }
  ASSERT_EQ(Host("chapters Office list", out), 0) << out;
  EXPECT_NE(out.find("4 of 100 chapters"), std::string::npos) << out;
}

// The sample script: "Chapter pages" opens the chapter dialog, "3,1-2" is
// added as three chapters, the second is deleted after message 10064, and
// both dialogs are pictured before their OK; the covers page keeps the two
// chapters and the typed page text.
TEST_F(SheetChaptersCommandTest, SampleScriptAddsAndDeletesChapters) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --dialog 1042 --script '" KVDL_SOURCE_DIR "/models/scripts/chapters.txt' --render '" +
                     dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: 1 (kept)"), std::string::npos) << out;
  for (const char* changed : {"wdmChapterNum: 0 -> 2", "wdmChapterPage: \"\" -> \"3,1-2\""})
    EXPECT_NE(out.find(changed), std::string::npos) << changed << "\n" << out;
  for (const char* picture : {"chapters", "covers"})
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/" + picture + ".png")) << picture << ": " << out;
}

// The document sheet's road (models/scripts/chapters-sheet.txt): the basic
// page's Mark paper check opens the covers page, its chapter switch the
// chapter dialog; "3,1-2" gives three chapters and the second is deleted.
// After the sheet's OK the printer's chapter list holds pages 1 and 3, both
// kind 0, and nothing else.
TEST_F(SheetChaptersCommandTest, DocumentSheetScriptKeepsTheChapters) {
  std::string out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("sheet Office --script '" KVDL_SOURCE_DIR "/models/scripts/chapters-sheet.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  for (const char* picture : {"chapters", "covers"})
    EXPECT_TRUE(kvdltest::IsPngFile(dir + "/" + picture + ".png")) << picture << ": " << out;
  ASSERT_EQ(Host("chapters Office list", out), 0) << out;
  EXPECT_NE(out.find("2 of 100 chapters"), std::string::npos) << out;
  EXPECT_NE(out.find("\n0\tpage 1\tkind 0\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\n1\tpage 3\tkind 0\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("page 2"), std::string::npos) << out;
}

}  // namespace
