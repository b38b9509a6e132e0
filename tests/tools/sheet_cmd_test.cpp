// kvdlhost sheet and template on the property-sheet test driver: pages
// pictured, scripts run against the document and device sheets, the DEVMODE
// and printer data the sheets leave, and failures that name the object.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "support/print_machine.h"

namespace {

// The narrow form goes into the command lines, and plat::FromUtf8 makes the UTF-16 form for the
// spooler calls. Some expected messages spell out "sheet of Sheets", so a new name has to be
// carried into them too.
constexpr const char* kPrinter = "Sheets";

// Each test gets one printer on the test sheet DLL; the tests differ only in the command line and
// the script they hand to Host.
class SheetCommandTest : public kvdltest::MachineTest {
 protected:
  // The DLL goes in before the printer whose driver names it. The fatal assertion keeps a test
  // body from running without its printer.
  void SetUp() override {
    kvdltest::InstallDll(machine_, "kvdlsheet.dll", u"kvdlsheet.dll");
    ASSERT_TRUE(kvdltest::AddDriverPrinter(plat::FromUtf8(kPrinter), u"KVDL Sheets", u"kvdlsheet.dll"));
  }
  // Writes the script under the machine's root and returns its path for --script. The file name is
  // fixed, so a second call overwrites the first script: finish the run that uses one before
  // writing the next. Binary mode keeps the line ends as given.
  std::string Script(const std::string& text) {
    std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Edits controls on both pages before a single ok, so the printed DEVMODE must gather the values
// of the page left by "tab 2" as well as those of the page in front.
TEST_F(SheetCommandTest, ADocumentScriptChangesTheDevmode) {
  std::string out;
  ASSERT_EQ(Host(std::string("sheet ") + kPrinter + " --script '" +
                     Script("expect sheet\n"
                            "select 2007 value 1\n"
                            "type 2220 \"215.9\"\n"
                            "tab 2\n"
                            "check 2010 on\n"
                            "type 2230 \"3\"\n"
                            "ok\n") +
                     "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("dmPaperSize: 1\n"), std::string::npos) << out;
  // The edit takes millimetres and the DEVMODE field holds tenths of one: 215.9 becomes 2159.
  EXPECT_NE(out.find("dmPaperWidth: 2159\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmCopies: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmCollate: 1\n"), std::string::npos) << out;
}

TEST_F(SheetCommandTest, AMessageBoxIsAnsweredAndTheSheetStays) {
  std::string out;
  // A width out of range: the page refuses with message 7004 and stays; the
  // script answers, corrects the width and confirms again.
  ASSERT_EQ(Host(std::string("sheet ") + kPrinter + " --script '" +
                     Script("expect sheet\n"
                            "type 2220 \"9.0\"\n"
                            "ok\n"
                            "expect msgbox 7004\n"
                            "answer ok\n"
                            "type 2220 \"148.5\"\n"
                            "ok\n") +
                     "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  // Only the corrected width arrives: 148.5 mm is 1485 tenths, while the refused 9.0 would have
  // shown as 90.
  EXPECT_NE(out.find("dmPaperWidth: 1485\n"), std::string::npos) << out;
}

// With no script the run still succeeds with exit code 0, and the cancelled sheet leaves the paper
// at 9. --all-pages is what brings the second page's controls, such as 2010, into the dump.
TEST_F(SheetCommandTest, WithoutAScriptTheSheetIsCancelledAndDumped) {
  std::string out;
  ASSERT_EQ(Host(std::string("sheet ") + kPrinter + " --dump --all-pages", out), 0) << out;
  EXPECT_NE(out.find("page 1 \"Paper\":"), std::string::npos) << out;
  EXPECT_NE(out.find("page 2 \"Finishing\":"), std::string::npos) << out;
  EXPECT_NE(out.find("id=2007"), std::string::npos) << out;
  EXPECT_NE(out.find("id=2010"), std::string::npos) << out;
  EXPECT_NE(out.find("result: cancelled"), std::string::npos) << out;
  EXPECT_NE(out.find("dmPaperSize: 9\n"), std::string::npos) << out;
}

// Apply stores the values before cancel closes the sheet, so the result is still ok. The run needs
// the admin user, because without those rights the sheet's controls are disabled.
TEST_F(SheetCommandTest, TheDeviceSheetKeepsItsValuesInPrinterData) {
  std::string out;
  ASSERT_EQ(Host(std::string("--user admin sheet ") + kPrinter + " --device --script '" +
                     Script("expect sheet\ncheck 2010 on\ntype 2230 \"7\"\napply\ncancel\n") + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  // Held in strings because the spooler calls take pointers to writable text.
  std::u16string name = plat::FromUtf8(kPrinter), value = u"TestCopies";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0, copies = 0, need = 0;
  // A non-fatal check, so that a failed read still goes on to ClosePrinter. As copies starts at 0,
  // a value that was never stored cannot pass for the 7 typed.
  EXPECT_EQ(GetPrinterDataW(h, value.data(), &type, reinterpret_cast<LPBYTE>(&copies), sizeof copies, &need),
            ERROR_SUCCESS);
  EXPECT_EQ(copies, 7u);
  ClosePrinter(h);
}

TEST_F(SheetCommandTest, AUserWhoMayNotChangeThePrinterSeesTheDeviceSheetDisabled) {
  std::string out;
  ASSERT_EQ(Host(std::string("sheet ") + kPrinter + " --device --dump", out), 0) << out;
  // The expected text includes the control's rectangle, so moving the check box in the page
  // template breaks this line as well as a change of its state would.
  EXPECT_NE(out.find("Button id=2010 \"&Collate\" (333,213,453,229) disabled"), std::string::npos) << out;
  // The same control is then driven by a script: the step on the disabled check box ends the run
  // with code 1 instead of being skipped.
  EXPECT_EQ(Host(std::string("sheet ") + kPrinter + " --device --script '" + Script("check 2010 on\nok\n") + "'", out),
            1);
  EXPECT_NE(out.find("kvdlhost: sheet of Sheets: script: control 2010 is hidden or disabled"), std::string::npos)
      << out;
}

TEST_F(SheetCommandTest, EveryPageIsPicturedAsAPng) {
  // The render folder is made when missing, with its parents.
  std::string dir = machine_.root() + "/pictures/pages", out;
  ASSERT_EQ(Host(std::string("sheet ") + kPrinter + " --render '" + dir + "' --all-pages --script '" +
                     Script("expect sheet\nok\n") + "'",
                 out),
            0)
      << out;
  for (const char* page : {"/page-1.png", "/page-2.png"}) {
    std::ifstream png(dir + page, std::ios::binary);
    // Zeroed first, so a missing or short file fails the comparison instead of leaving stray
    // bytes. A PNG starts with a non-text byte followed by the letters "PNG", hence the offset of
    // 1.
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << page;
  }
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
}

// Both pages have the same size but other controls: a page template that
// stayed hidden would picture both as the same empty face.
TEST_F(SheetCommandTest, OneTemplateIsPicturedByItself) {
  // The template command loads the DLL straight from the build's output folder by its host path;
  // the printer set up for the fixture plays no part.
  std::string dll = kvdltest::BinDir() + "/kvdlsheet.dll", out;
  std::string pictures[2];
  for (int page : {101, 102}) {
    std::string file = machine_.root() + "/page" + std::to_string(page) + ".png";
    ASSERT_EQ(Host("template '" + dll + "' " + std::to_string(page) + " --out '" + file + "'", out), 0) << out;
    std::ifstream in(file, std::ios::binary);
    // Ids 101 and 102 fill slots 0 and 1. The whole file is kept, since the final check compares
    // the two pictures byte for byte.
    pictures[page - 101].assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(pictures[page - 101].substr(1, 3), "PNG") << page;
  }
  EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(SheetCommandTest, FailuresNameTheObjectAndCarryTheErrorText) {
  // A printer of the driver itself, added without its model description.
  kvdltest::InstallDll(machine_, "kvdlui.dll", u"kvdlui.dll");
  ASSERT_TRUE(kvdltest::AddDriverPrinter(u"Office", u"KVDL UI", u"kvdlui.dll"));
  std::string bad = Script("expect sheet\ntab 2\nclik 2010\n");
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  // Code 2 stands for a command line that cannot be used, code 1 for a run that failed on a
  // printer, script, folder or template. Messages are matched as substrings, so an entry may stop
  // before the system's own error text. The two Office entries give no script yet report one step
  // not run: a run without --script counts a step of its own.
  const Case cases[] = {
      {"sheet", 2, "kvdlhost: sheet needs a printer name"},
      {std::string("sheet ") + kPrinter + " --all-pages", 2, "kvdlhost: sheet: --all-pages needs --render DIR or --dump"},
      {std::string("sheet ") + kPrinter + " --script", 2, "kvdlhost: sheet: bad argument --script"},
      {"sheet Nobody", 1, "kvdlhost: printer Nobody: cannot open the printer: The printer name is invalid. (error 1801)"},
      {std::string("sheet ") + kPrinter + " --script '" + bad + "'", 1,
       "kvdlhost: script " + bad + ": line 3: unknown statement 'clik'"},
      {std::string("sheet ") + kPrinter + " --render '" + machine_.root() + "/facts.ini/pages'", 1,
       "kvdlhost: cannot make the render folder " + machine_.root() + "/facts.ini/pages: "},
      // A printer of kvdlui.dll without its model description: neither
      // sheet can start, so neither opens.
      {"sheet Office", 1, "kvdlhost: sheet of Office: the sheet closed with 1 script step(s) not run"},
      {"sheet Office --device", 1, "kvdlhost: sheet of Office: the sheet closed with 1 script step(s) not run"},
      {"template", 2, "kvdlhost: template needs a DLL and a template id"},
      {"template x.dll 101", 2, "kvdlhost: template needs --out FILE.png"},
      {"template x.dll 0 --out a.png", 2, "kvdlhost: template: bad template id 0"},
      {"template '" + kvdltest::BinDir() + "/kvdlsheet.dll' 999 --out '" + machine_.root() + "/x.png'", 1,
       "kvdlhost: template 999 of " + kvdltest::BinDir() + "/kvdlsheet.dll: The specified resource name cannot be found"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, out), c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

// These scripts parse, unlike the misspelt one above, and fail only while the sheet is running.
TEST_F(SheetCommandTest, AScriptThatCannotFinishIsAFailure) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      // The control is not on the sheet: the step waits until the sheet goes idle.
      {"expect sheet\nclick 4444\nok\n", "kvdlhost: sheet of Sheets: "},
      // The sheet closes with steps left.
      {"expect sheet\ncancel\nclick 2010\n", "script step(s) not run"},
      // A message box that never comes.
      {"expect sheet\nok\nexpect msgbox 7004\nanswer ok\n", "script step(s) not run"},
  };
  for (const Case& c : cases) {
    std::string out;
    // Script rewrites the shared file before Host starts, so each round runs its own steps.
    EXPECT_EQ(Host(std::string("sheet ") + kPrinter + " --script '" + Script(c.script) + "'", out), 1)
        << c.script << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.script << "\n" << out;
    // A failed run prints no result line at all, so output holding "result: " means that the
    // script ran to its end.
    EXPECT_EQ(out.find("result: "), std::string::npos) << c.script << "\n" << out;
  }
}

}  // namespace
