// The sample printer's nodes behind the stamp and overlay dialogs through
// kvdlhost sheet --dialog on the installed Office printer: the Browse
// buttons open their file dialogs, and a text stamp set back to its
// defaults (as a new one starts) is one a user would see printed.
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class SheetSampleNodesCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  std::string Script(const std::string& text) {
    const std::string path = machine_.root() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Browse... of the image stamp opens the bitmap file dialog, that of the
// overlay the overlay file dialog; cancelled, each leaves its dialog open.
TEST_F(SheetSampleNodesCommandTest, BrowseOpensTheFileDialog) {
  struct Case {
    const char* dialog;
    const char* button;
  };
  for (const Case& c : {Case{"1023", "3903"}, Case{"1037", "3944"}}) {
    SCOPED_TRACE(c.dialog);
    std::string out;
    const std::string script = std::string("expect dialog ") + c.dialog + "\npress " + c.button +
                               "\nexpect filedialog\ncancel\nexpect dialog " + c.dialog + "\ncancel\n";
    EXPECT_EQ(Host(std::string("sheet Office --dialog ") + c.dialog + " --script '" + Script(script) + "'", out), 0)
        << out;
  }
}

// The text stamp's Default button, which a new text stamp starts from: a
// 72-point regular black text at 45 degrees, half dense, in the middle.
TEST_F(SheetSampleNodesCommandTest, ATextStampStartsVisible) {
  std::string out;
  ASSERT_EQ(Host("sheet Office --dialog 1022 --dump --script '" +
                     Script("expect dialog 1022\npress 2330\nrender reset\ncancel\n") + "' --render '" +
                     machine_.root() + "/pictures'",
                 out),
            0)
      << out;
  const std::size_t at = out.find("reset:\n");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string reset = out.substr(at);
  for (const char* shown : {"Edit id=2325 \"72\"", "Edit id=2328 \"45\"", "Edit id=2322 \"50\"",
                            "ComboBox id=2316 \"Regular\"", "ComboBox id=2318 \"Transparent\"",
                            "ComboBox id=2320 \"Black\"", "ComboBox id=2334 \"Center\""}) {
    EXPECT_NE(reset.find(shown), std::string::npos) << shown << "\n" << reset;
  }
}

}  // namespace
