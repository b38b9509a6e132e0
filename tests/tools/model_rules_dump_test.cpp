// kvdlhost model dump prints the rules and command groups a description
// compiles to, for a person checking a description.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_machine.h"

namespace {

using ModelDumpTest = kvdltest::MachineTest;

// Compiles a small description with judges, an action, a transaction, an exclusive row and a
// command group that refer to one another, then looks for the compiled form of each in the dump.
TEST_F(ModelDumpTest, RulesAndCommandGroups) {
  const std::string path = machine_.root() + "/RULES.KPD";
  // Rules are referred to both by the name after the equals sign (DuplexOn, Off, Apply) and by
  // kind and number (Judge2), and both ways must resolve. In the command string <1B> stands for
  // the escape byte and %% for a single percent sign.
  std::ofstream(path, std::ios::binary)
      << "*Judge 1=DuplexOn: KPD_FuncSelectDuplex == 1\r\n"
         "*Judge 2: DuplexOn && (KPD_Copies > 1)\r\n"
         "*Action 1=Off: { KPD_FuncSelectDuplex 0 KPD_IDD_FINISH 0 }\r\n"
         "*Transact 1=Apply: { DuplexOn Off }\r\n"
         "*Exclusive: { KPD_Copies Judge2 NULL NULL NULL Apply NULL NULL }\r\n"
         "*CommandString 1: \"<1B>%%-12345X\"\r\n"
         "*CommandGroup: JobStart { Type : StringType 1 Command : DuplexOn { Type : FontType } Else { Type : "
         "GroupType *KPD_Copies } }\r\n";
  std::string out;
  ASSERT_EQ(Host("model dump '" + path + "'", out), 0) << out;
  // Conditions print in postfix order, and Judge 2 holds the tokens of Judge 1 rather than a
  // reference to it. The sizes fit four bytes a token and four more: 3 tokens give 16, 7 give 32.
  // In the Exclusive row NULL prints as a dash. The names are gone from the output: DuplexOn is
  // Judge1, Off is Action1 and Apply is Transact1.
  const char* lines[] = {
      "Judge 1: KPD_FuncSelectDuplex 1 == (16 bytes)\n",
      "Judge 2: KPD_FuncSelectDuplex 1 == KPD_Copies 1 > && (32 bytes)\n",
      "Action 1\n    KPD_FuncSelectDuplex = 0\n    show KPD_IDD_FINISH\n",
      "Transact 1\n    if Judge1 do Action1\n",
      "Exclusive KPD_Copies disabled Judge2 hidden - values - alerts - consequences Transact1 - locked -\n",
      ("CommandGroup JobStart\n    string 1 \"\\x1B%-12345X\"\n    if Judge1:\n        fonts\n    else:\n"
       "        item KPD_Copies\n"),
  };
  // A needle of several lines also requires those lines to follow each other directly, with the
  // same indentation.
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
}

// Dumps a stored cache file in place of a description, then damages a copy of it to see the
// records checked.
TEST_F(ModelDumpTest, CacheFileIsReadFromItsImage) {
  const std::string path = std::string(KVDL_SOURCE_DIR) + "/tests/code64/settings/models/KX5500AA.BCS";
  std::string out;
  ASSERT_EQ(Host("model dump '" + path + "'", out), 0) << out;
  // The paper line ends after its command, without the size that a dump of the description adds,
  // and group conditions appear as (condition) instead of a judge's number.
  const char* lines[] = {
      "Cache file of 76260 bytes\nFileVersion: 7.62\n",
      "KPD_PaperSize item 8 PickPage (0x101) default 0\n    * KDMPAPERSIZE_9 \"@PJL SET PAPER=A4\\x0D\\x0A\"\n",
      "KPD_OutPaperSize item 46 PickPage|Identity (0x1101) identity of KPD_PaperSize default 0\n",
      "67 Exclusive rows",
      // Each page: its PJL lines, then the printer language's reset; the
      // form feed ends the page after its PJL lines.
      ("CommandGroup PageStart\n    string \"@PJL SET JOBATTR=\\x22@PGST\\x22\\x0D\\x0A\"\n    if (condition):\n"
       "        item KPD_StapleType\n    item KPD_DstResolutionBoth\n    string \"\\x1BE\"\n"),
      "CommandGroup PageEnd\n    if (condition):\n        item KPD_PunchType\n    string \"\\x0C\"\n",
  };
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;

  // A cache file whose records do not hold together is refused.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as the
  // declaration of a function named bytes.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::uint64_t inHeader = 100;  // the first node inside the header
  // Overwrites the eight bytes at offset 40 with 100, so the string must hold at least 48 bytes;
  // the sample has 76260. The size stays the same, which leaves the bad offset as the only thing
  // to refuse.
  std::memcpy(&bytes[40], &inHeader, sizeof inHeader);
  const std::string broken = machine_.root() + "/BROKEN.BCS";
  // The damaged bytes go to a new file under the machine's root, so the sample in the source tree
  // stays as it is for other tests.
  std::ofstream(broken, std::ios::binary) << bytes;
  ASSERT_EQ(Host("model dump '" + broken + "'", out), 1) << out;
  EXPECT_NE(out.find("cannot read model cache file " + broken + ": its records do not hold together"),
            std::string::npos)
      << out;
}

// model eval shows what the rules answer on a fresh context of the model.
TEST_F(ModelDumpTest, EvalShowsRuleResultsOnAFreshContext) {
  const std::string path = machine_.root() + "/EVAL.KPD";
  // Copies defaults to 3 in a range of 1 to 999, so Many (copies above 2) holds without any --set.
  // Item V ties the disabling of the second media type to Many, and the Exclusive row attaches V
  // to the media type's values.
  std::ofstream(path, std::ios::binary)
      << "*OpenUI *KPD_Copies: Numeric\r\n*NumericValue: \"0 3 1 999\"\r\n*CloseUI\r\n"
         "*OpenUI *KPD_kdmMediaType: PickOne\r\n*DefaultKPD_kdmMediaType: KDMKDMMEDIATYPE_1\r\n"
         "*KPD_kdmMediaType KDMKDMMEDIATYPE_1: \"a\"\r\n*KPD_kdmMediaType KDMKDMMEDIATYPE_2: \"b\"\r\n*CloseUI\r\n"
         "*Judge 1=Many: KPD_Copies > 2\r\n"
         "*Item 1=V: { KDMKDMMEDIATYPE_2 Many NULL NULL }\r\n"
         "*Exclusive: { KPD_kdmMediaType NULL NULL V NULL NULL NULL NULL }\r\n";
  struct Case {
    std::string args;
    // The exit code tells whether the question could be answered, not what the answer was: a false
    // condition still exits 0. A request the model cannot meet gives 1, and a command line without
    // a question gives 2.
    int code;
    const char* text;
  };
  // The first three cases ask on the defaults: 3 copies make Many true, so KDMKDMMEDIATYPE_2 shows
  // disabled 1 while the first media type stays available. The --set cases probe the range: 2 and
  // 999 are taken, 0 and 5000 are refused. A name must belong to the item being set, so a paper
  // size name is no value for the copies, although it is a known name.
  const Case cases[] = {
      {"'KPD_Copies == 3'", 0, "KPD_Copies == 3 = 1\n"},
      {"'KPD_kdmMediaType == KDMKDMMEDIATYPE_2'", 0, "= 0\n"},
      {"--item KPD_kdmMediaType", 0,
       "KPD_kdmMediaType (item 54): disabled 0, hidden 0, alert 0, value KDMKDMMEDIATYPE_1\n"
       "  KDMKDMMEDIATYPE_1: disabled 0, hidden 0\n  KDMKDMMEDIATYPE_2: disabled 1, hidden 0\n"},
      {"'NoSuchName == 1'", 1, "cannot compile condition"},
      {"--item KPD_PaperSize", 1, "cannot evaluate item KPD_PaperSize: the model has no node for it"},
      {"", 2, "model eval takes FILE [--set SYMBOL=VALUE]... EXPR, --item SYMBOL or --apply SYMBOL"},
      {"--set KPD_Copies=x 'KPD_Copies == 1'", 1, "cannot set KPD_Copies=x: the value is neither a value name nor a number"},
      {"--set KPD_Copies=KDMPAPERSIZE_9 'KPD_Copies == 1'", 1, "KDMPAPERSIZE_9 is not a value of KPD_Copies"},
      {"--set NoSuch=1 'KPD_Copies == 1'", 1, "cannot set NoSuch=1: no such item symbol"},
      {"--set KPD_Copies=2 'KPD_Copies == 2'", 0, "KPD_Copies == 2 = 1\n"},
      {"--set KPD_Copies=999 'KPD_Copies == 999'", 0, "KPD_Copies == 999 = 1\n"},
      {"--set KPD_Copies=5000 'KPD_Copies == 5000'", 1,
       "cannot set KPD_Copies=5000: 5000 is not a value the model offers for KPD_Copies"},
      {"--set KPD_Copies=0 'KPD_Copies == 0'", 1, "0 is not a value the model offers for KPD_Copies"},
      {"--apply KPD_PaperSize", 1, "cannot apply item KPD_PaperSize: the model has no node for it"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The arguments carry their own quotes, which keep an expression with spaces in one piece; the
    // empty case leaves only the file on the command line.
    EXPECT_EQ(Host("model eval '" + path + "' " + c.args, out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.text), std::string::npos) << c.args << "\n" << out;
  }
}

// Each rule road of the sample model as a person sees it with model eval:
// the settings that open the road and what the rules answer.
TEST_F(ModelDumpTest, EvalShowsEachRoadOfTheSample) {
  const std::string path = std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD";
  struct Road {
    const char* args;
    // Searched for as a fragment: a text that stops at a comma leaves the rest of that line open,
    // and other consequences may stand beside the one named.
    const char* text;
  };
  // With --item the rules report on an item; with --apply they change settings, shown as old ->
  // new. Two-up type 3 goes back to type 1 when the paper is KDMPAPERSIZE_256, but has no
  // consequence on the default paper. Likewise KDMPRNMETHOD_3 gives alert 381 with that paper and
  // 384 without it. Applying an item can change another one: the media type row turns the staple
  // setting from 1 to 0.
  const Road roads[] = {
      {"--set KPD_NUPType=KDMNUPTYPE_3 --set KPD_PaperSize=KDMPAPERSIZE_256 --apply KPD_NUPType",
       "consequences of KPD_NUPType:\n  KPD_NUPType: KDMNUPTYPE_3 -> KDMNUPTYPE_1\n"},
      {"--set KPD_NUPType=KDMNUPTYPE_3 --apply KPD_NUPType", "consequences of KPD_NUPType:\n  (none)\n"},
      {"--set KPD_FuncSelectDuplex=0 --item KPD_DuplexType", "KPD_DuplexType (item 94): disabled 0, hidden 1,"},
      // One-sided by default: the binding edge is hidden until duplex is on.
      {"--item KPD_DuplexType", "KPD_DuplexType (item 94): disabled 0, hidden 1,"},
      {"--set KPD_FuncSelectDuplex=1 --item KPD_DuplexType", "KPD_DuplexType (item 94): disabled 0, hidden 0,"},
      {"--set KPD_FuncSelectDuplex=0 --set KPD_FuncSelectStaple=1 --set KPD_kdmMediaType=KDMKDMMEDIATYPE_2 --apply "
       "KPD_kdmMediaType",
       "  KPD_FuncSelectStaple: 1 -> 0\n"},
      {"--item KPD_DefaultSource", "  KDMDEFAULTSOURCE_11: disabled 0, hidden 0\n"},
      {"--set KPD_PaperSize=KDMPAPERSIZE_8 --item KPD_DefaultSource", "  KDMDEFAULTSOURCE_11: disabled 0, hidden 1\n"},
      // Without the extra tray the front cover's list stays and leaves out that tray's trays.
      {"--item KPD_CoverInputTray",
       "KPD_CoverInputTray (item 125): disabled 0, hidden 0, alert 0, value KDMCOVERINPUTTRAY_1\n"
       "  KDMCOVERINPUTTRAY_1: disabled 0, hidden 0\n  KDMCOVERINPUTTRAY_2: disabled 1, hidden 0\n"},
      {"--item KPD_CoverInputTray", "  KDMCOVERINPUTTRAY_256: disabled 1, hidden 0\n"},
      {"--set KPD_SourceOptionTypeBank=1 --item KPD_CoverInputTray", "  KDMCOVERINPUTTRAY_2: disabled 0, hidden 0\n"},
      {"--item KPD_StapleType", "KPD_StapleType (item 121): disabled 1, hidden 0,"},
      {"--set KPD_FuncSelectStaple=1 --item KPD_StapleType", "KPD_StapleType (item 121): disabled 0,"},
      {"--set KPD_OutputOptionTypeMailbox2=1 --item KPD_SortType", "KPD_SortType (item 119): disabled 0, hidden 1,"},
      {"--item KPD_LoadShare",
       "  KDMLOADSHARE_2: disabled 0, hidden 0\n  KDMLOADSHARE_16: disabled 1, hidden 0\n"
       "  KDMLOADSHARE_17: disabled 1, hidden 0\n  KDMLOADSHARE_18: disabled 1, hidden 0\n"},
      {"--set KPD_OutputOptionTypeHDD=1 --item KPD_LoadShare", "  KDMLOADSHARE_18: disabled 0, hidden 0\n"},
      {"--set KPD_TrayLock0=1 --set KPD_PaperSize=KDMPAPERSIZE_8 --item KPD_PaperSize", "alert 380 (string 10205)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_3 --set KPD_PaperSize=KDMPAPERSIZE_256 --item KPD_PrnMethod",
       "alert 381 (string 10075)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_1 --item KPD_PrnMethod", "alert 382 (string 10003)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_2 --item KPD_PrnMethod", "alert 383 (string 10004)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_3 --item KPD_PrnMethod", "alert 384 (string 12025)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_5 --item KPD_PrnMethod", "alert 385 (string 12026)"},
      {"--set KPD_PrnMethod=KDMPRNMETHOD_7 --item KPD_PrnMethod", "alert 386 (string 12031)"},
      {"--item KPD_PrnMethod", "alert 0, value KDMPRNMETHOD_0"},
      {"--item KPD_IDC_BASIC_STATIC_PREVIEW", "  IDB_PREVIEW_PORTRAIT: disabled 0, hidden 0\n  IDB_PREVIEW_LANDSCAPE: disabled 0, hidden 1\n"},
      {"--set KPD_Orientation=KDMORIENTATION_2 --item KPD_IDC_BASIC_STATIC_PREVIEW",
       "  IDB_PREVIEW_PORTRAIT: disabled 0, hidden 1\n  IDB_PREVIEW_LANDSCAPE: disabled 0, hidden 0\n"},
      {"--item KPD_IDC_BASIC_BMP_PRINTER",
       "  IDB_PRINTER: disabled 0, hidden 0\n  IDB_PRINTER_BANK: disabled 0, hidden 1\n"
       "  IDB_PRINTER_CFUNIT: disabled 0, hidden 1\n  IDB_PRINTER_FINISHER: disabled 0, hidden 1\n"
       "  IDB_PRINTER_MAILBOX: disabled 0, hidden 1\n"},
      {"--set KPD_SourceOptionTypeBank=1 --set KPD_OutputOptionTypeCFUnit=1 --set KPD_OutputOptionTypeFin2000EU=1 "
       "--set KPD_OutputOptionTypeMailbox2=1 --item KPD_IDC_BASIC_BMP_PRINTER",
       "  IDB_PRINTER_BANK: disabled 0, hidden 0\n  IDB_PRINTER_CFUNIT: disabled 0, hidden 0\n"
       "  IDB_PRINTER_FINISHER: disabled 0, hidden 0\n  IDB_PRINTER_MAILBOX: disabled 0, hidden 0\n"},
      {"--item KPD_IDC_MAINTENANCE_BUTTON_PRESET_DELETE", "alert 389 (string 17017)"},
      {"--set KPD_TrayLock0=1 --set KPD_DefaultSource=KDMDEFAULTSOURCE_1 --item KPD_PresetNo",
       "alert 390 (string 17018)"},
      {"--set KPD_DefaultSource=KDMDEFAULTSOURCE_1 --item KPD_PresetNo", "alert 0, value KDMPRESETNO_0"},
      {"--set KPD_FuncSelectStaple=1 --set KPD_FuncSelectSort=1 --apply KPD_IDC_FINISH_BUTTON_DEFAULT",
       "  KPD_FuncSelectSort: 1 -> 0\n  KPD_FuncSelectStaple: 1 -> 0\n"},
      {"--set KPD_SourceOptionTypeBank=1 --apply KPD_IDC_OPTION_BUTTON_DEFAULT", "  KPD_SourceOptionTypeBank: 1 -> 0\n"},
      {"--set KPD_MarginOdd=50 --apply KPD_IDC_MARGIN_BUTTON_DEFAULT", "  KPD_MarginOdd: 50 -> 0\n"},
      {"--set KPD_FreeSizeWidth=5000 --apply KPD_IDC_FREE_BUTTON_DEFAULT", "  KPD_FreeSizeWidth: 5000 -> 9921\n"},
      {"--set KPD_FuncSelectWaterMark=1 --apply KPD_IDC_EDIT_BUTTON_DEFAULT", "  KPD_FuncSelectWaterMark: 1 -> 0\n"},
      {"--apply KPD_IDC_TTF_BUTTON_DEFAULT", "consequences of KPD_IDC_TTF_BUTTON_DEFAULT:\n  (none)\n"},
  };
  for (const Road& r : roads) {
    std::string out;
    // Each row is a new run of the program on the description, so settings made by one row cannot
    // reach the next and the rows may stand in any order.
    EXPECT_EQ(Host("model eval '" + path + "' " + r.args, out), 0) << r.args << "\n" << out;
    EXPECT_NE(out.find(r.text), std::string::npos) << r.args << "\n" << out;
  }
}

// model caps prints the lists of the sample model on its defaults, named by
// the English language resource DLL: one-sided by default, so A5 and COM10
// (refused for two-sided jobs) are listed; the stored custom sizes follow the
// custom paper without sizes or names (no slot is loaded for the description
// alone).
TEST_F(ModelDumpTest, CapsListsTheSampleModel) {
  const std::string path = std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD";
  std::string out;
  ASSERT_EQ(Host("model caps '" + path + "'", out), 0) << out;
  // Lengths are in 0.1 mm, so 2100 x 2970 is 210 by 297 mm. Sources keep the model's order, not
  // that of their codes: code 3 is "Tray 2" and comes before code 2, "Tray 3". Needles that run
  // from the last paper into "Paper sources" show that the list ends there. Four resolution codes
  // stand beside three resolutions, so the two lists do not pair off one to one.
  const char* lines[] = {
      "Paper sizes: 19\n  9     KDMPAPERSIZE_9          2100 x 2970 \"A4\"\n",
      "  11    KDMPAPERSIZE_11         1480 x 2100 \"A5\"\n",
      ("  13    KDMPAPERSIZE_13         1820 x 2570 \"B5 (JIS)\"\n  20    KDMPAPERSIZE_20         1048 x 2413 \"Envelope #10\"\n"
       "  256   KDMPAPERSIZE_256        0 x 0 \"Custom Paper\"\n"
       "  384   KDMPAPERSIZE_384        0 x 0\n"),
      "  393   KDMPAPERSIZE_393        0 x 0\nPaper sources: 6\n",
      "Paper sources: 6\n  7     KDMDEFAULTSOURCE_7 \"Auto Select\"\n  1     KDMDEFAULTSOURCE_1 \"Tray 1\"\n",
      "  3     KDMDEFAULTSOURCE_3 \"Tray 2\"\n  2     KDMDEFAULTSOURCE_2 \"Tray 3\"\n",
      "Resolutions (dpi): 300x300 600x600 1200x1200; codes: 1 3 17 4\n",
      "Custom paper (0.1 mm): width 900 to 3050, length 1480 to 12600\n",
      "Copies: at most 999\n",
      "Scale (%): horizontal 25 to 400, vertical 25 to 400\n",
  };
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;

  const std::string missing = machine_.root() + "/NONE.KPD";
  // A named file that does not exist gives exit 1 and a message with its path, while leaving the
  // file out altogether is a usage error with exit 2.
  EXPECT_EQ(Host("model caps '" + missing + "'", out), 1) << out;
  EXPECT_NE(out.find("model description " + missing), std::string::npos) << out;
  EXPECT_EQ(Host("model caps", out), 2) << out;
}

}  // namespace
