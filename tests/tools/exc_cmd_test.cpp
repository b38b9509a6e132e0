// kvdlhost exc: the Exc exports of the driver directory's kvdlexc.dll on a
// printer with the sample model: a base from a host file, updates, the
// change and base read back, value and option lists, the settings-ini name,
// the ANSI DEVMODE, and the command's errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class ExcCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // A host file of text; its path.
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = machine_.root() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The file's lines (LF or CR LF, the last without either) become the base;
// the engine's feed replaces the base's and is reported, a refused feed
// comes back, lists print one entry a line.
TEST_F(ExcCommandTest, StepsOnOneHandle) {
  const std::string base = File("base.txt",
                                "@PJL SET APLPAGESIZE = A4 \n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                                "@PJL SET PAPER = SAME \n@PJL SET TRAY = ALL \n@PJL SET STAPLE = OFF \n"
                                "@PJL SET FORCEFEED = SEF");
  std::string out;
  ASSERT_EQ(Host("exc Office base '" + base +
                     "' , change , showbase , values APLPAGELAYOUT , values FORCEFEED --offered , update FORCEFEED SEF "
                     ", change , update APLPAGELAYOUT LANDSCAPE , change , showbase , printer-option TRAY , "
                     "printer-value TRAYPAPER1 , watermarks text",
                 &out),
            0)
      << out;
  EXPECT_EQ(out,
            "base: 1 (consequent changes are pending), change text 28 bytes\n"
            "change: 0 (done), 28 bytes\n"
            "  @PJL SET FORCEFEED = ALL \n"
            "showbase: 0 (done), 162 bytes\n"
            "  @PJL SET APLPAGESIZE = A4 \n"
            "  @PJL SET APLPAGELAYOUT = PORTRAIT \n"
            "  @PJL SET PAPER = SAME \n"
            "  @PJL SET TRAY = ALL \n"
            "  @PJL SET STAPLE = OFF \n"
            "  @PJL SET FORCEFEED = ALL \n"
            "values APLPAGELAYOUT: 0 (done), 20 bytes\n"
            "  PORTRAIT\n"
            "  LANDSCAPE\n"
            "values FORCEFEED --offered: 0 (done), 5 bytes\n"
            "  ALL\n"
            "update: 1 (consequent changes are pending), change text 28 bytes\n"
            "change: 0 (done), 28 bytes\n"
            "  @PJL SET FORCEFEED = ALL \n"
            "update: 0 (done), change text 0 bytes\n"
            "change: 0 (done), 0 bytes\n"
            "showbase: 0 (done), 163 bytes\n"
            "  @PJL SET APLPAGESIZE = A4 \n"
            "  @PJL SET APLPAGELAYOUT = LANDSCAPE \n"
            "  @PJL SET PAPER = SAME \n"
            "  @PJL SET TRAY = ALL \n"
            "  @PJL SET STAPLE = OFF \n"
            "  @PJL SET FORCEFEED = ALL \n"
            "printer-option TRAY: 0 (done), 17 bytes\n"
            "  ALL\n"
            "  TRAY1\n"
            "  TRAY2\n"
            "printer-value TRAYPAPER1: 0 (done), 3 bytes\n"
            "  A4\n"
            // Installation brought the driver's watermark list into the settings ini.
            "watermarks text: 0 (done), 60 bytes\n"
            "  watermark block 1:\n"
            "    \"CONFIDENTIAL\"@PJL SET WMKORDER = PAPER \n"
            "    \"Arial\"128128128\n");
}

// Without a handle: the settings ini's path, and the ANSI DEVMODE shown or
// written to a host file.
TEST_F(ExcCommandTest, IniNameAndDevmode) {
  std::string out;
  ASSERT_EQ(Host("exc Office ini-name", &out), 0) << out;
  EXPECT_EQ(out.rfind("ini-name: 0 (done)\nC:\\", 0), 0u) << out;
  EXPECT_NE(out.find(".ini\n"), std::string::npos) << out;
  ASSERT_EQ(Host("exc Office devmode", &out), 0) << out;
  EXPECT_NE(out.find("devmode: 0 (done), needed 1172\ndmDeviceName: Office\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmSize: 156\ndmDriverExtra: 1016\n"), std::string::npos) << out;
  const std::string file = machine_.root() + "/dm.bin";
  ASSERT_EQ(Host("exc Office devmode --out '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("1172 bytes written to " + file), std::string::npos) << out;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string dm = s.str();
  ASSERT_EQ(dm.size(), 1172u);
  EXPECT_EQ(dm.substr(0, 7), std::string("Office\0", 7));
}

// Errors name the object and the reason: 1 for a failure, 2 for usage.
TEST_F(ExcCommandTest, Errors) {
  const std::string bad = File("bad.txt", "@PJL SET APLPAGESIZE = A4 \n@PJL SET APLPAGE");
  const std::string copies = File("copies.txt", "@PJL SET COPIES = 2 \n");
  struct Case {
    std::string args;
    int rc;
    const char* message;
  };
  const Case cases[] = {
      {"exc Office base '" + bad + "' , showbase", 1, "printer Office: base refused: a line is malformed"},
      {"exc Office base '" + copies + "'", 1,
       "printer Office: base refused: the base lacks one of APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY"},
      {"exc Office update APLPAGELAYOUT 'A\"B'", 1, "'A\"B' cannot stand in a PJL line"},
      {"exc Office base '" + machine_.root() + "/none.txt'", 1, "none.txt"},
      {"exc Nope change", 1, "cannot open printer Nope"},
      {"exc Office bogus", 2, "unknown step 'bogus'"},
      {"exc Office values", 2, "values takes OPTION [--offered]"},
      {"exc Office change ,", 2, "a step is needed"},
      {"exc Office devmode --out", 2, "devmode takes only --out FILE"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Host(c.args, &out), c.rc) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
