// kvdlhost pages, run as a separate program on a test machine.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/facts.h"
#include "support/test_machine.h"

namespace {

class PagesCommandTest : public kvdltest::MachineTest {};

TEST_F(PagesCommandTest, TableAndOnePageWithTheSampleRules) {
  std::string out;
  ASSERT_EQ(Host("pages", out), 0) << out;
  EXPECT_NE(out.find("1002  KPD_IDD_BASIC"), std::string::npos) << out;
  EXPECT_NE(out.find("4009  KPD_FILESAVE"), std::string::npos) << out;
  ASSERT_EQ(Host(std::string("pages KPD_IDD_BASIC --model '") + KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out), 0)
      << out;
  EXPECT_NE(out.find("page 1002 KPD_IDD_BASIC: 54 rows\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  2039 type 2 KPD_IDC_BASIC_STATIC_PREVIEW ("), std::string::npos) << out;
  EXPECT_NE(out.find("  2017 type 48 KPD_IDC_PRESET_CHOICE_PAPERSIZE ("), std::string::npos) << out;
  EXPECT_NE(out.find("item 8 KPD_PaperSize"), std::string::npos) << out;
  EXPECT_NE(out.find("    node kind 0x101: hidden 0, greyed 0\n"), std::string::npos) << out;
}

// On a printer's settings: each control's greyed verdict and the text its
// value shows, list values by their strings and lengths in the display unit.
// Installation takes the default paper and unit from the user's locale: a
// printer added on a British machine shows A4 and millimetres, one added on
// an American machine Letter and inches.
TEST_F(PagesCommandTest, ControlStatesAndTextsOfAPrinter) {
  struct Case {
    const char* printer;
    LCID locale;
    const char* paper;
    const char* unit;
  };
  std::string out;
  for (const Case& c : {Case{"Office", 0x0809, "A4", "mm"}, Case{"Home", 0x0409, "Letter", "inch"}}) {
    SCOPED_TRACE(c.printer);
    plat::MachineFacts facts = plat::Facts();
    facts.userLcid = c.locale;
    ASSERT_TRUE(plat::SetFacts(facts));
    const std::string printer = c.printer;
    ASSERT_EQ(Host("--user admin printer add " + printer + " --model '" + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'", out),
              0)
        << out;
    ASSERT_EQ(Host("pages KPD_IDD_BASIC --printer " + printer, out), 0) << out;
    EXPECT_NE(out.find("page 1002 KPD_IDD_BASIC: 54 rows\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("  2017 KPD_IDC_PRESET_CHOICE_PAPERSIZE: greyed 0, shows \"") + c.paper + "\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  2064 KPD_IDC_BASIC_CHOICE_MEDIATYPE: greyed 0, shows \"Plain\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  2039 KPD_IDC_BASIC_STATIC_PREVIEW: greyed 0\n"), std::string::npos) << out;
    ASSERT_EQ(Host("pages 1041 --printer " + printer, out), 0) << out;
    EXPECT_NE(out.find("  2689 KPD_IDC_FREE_EDIT_WIDTH1: greyed 0, shows \""), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(c.unit) + "\"\n"), std::string::npos) << out;
  }

  EXPECT_EQ(Host("pages 9999 --printer Office", out), 1);
  EXPECT_EQ(Host("pages 1002 --printer Nope", out), 1);
  EXPECT_NE(out.find("cannot open printer Nope"), std::string::npos) << out;
  EXPECT_EQ(Host("pages --printer Office", out), 2);
  EXPECT_EQ(Host("pages 1002 --printer Office --model x", out), 2);
}

TEST_F(PagesCommandTest, Errors) {
  std::string out;
  EXPECT_EQ(Host("pages 9999", out), 1);
  EXPECT_EQ(out, "kvdlhost: cannot show page 9999: no page has that id or symbol name\n");
  EXPECT_EQ(Host("pages 1002 1003", out), 2);
  EXPECT_EQ(Host("pages --frob", out), 2);
}

}  // namespace
