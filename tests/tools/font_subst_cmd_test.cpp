// The font page of the device sheet through the real kvdlui.dll on the
// installed Office printer: the sample script's Default and device-font
// choice reach the printer data after OK, and the page is pictured.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_machine.h"

namespace {

class FontSubstCommandTest : public kvdltest::MachineTest {
 protected:
  // A 64-byte half of a table row as the list shows it: the name in UTF-16,
  // NUL-padded.
  static std::string Half(const std::string& name) {
    static const char* const kHex = "0123456789abcdef";
    std::string out = "binary:";
    for (std::size_t i = 0; i < 64; ++i) {
      const unsigned char byte = i % 2 == 0 && i / 2 < name.size() ? static_cast<unsigned char>(name[i / 2]) : 0;
      out += ' ';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    return out;
  }
};

TEST_F(FontSubstCommandTest, SampleScriptStoresTheChosenSubstitution) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", out), 0) << out;
  const std::string dir = machine_.root() + "/pictures";
  ASSERT_EQ(Host("--user admin sheet Office --device --script '" KVDL_SOURCE_DIR
                 "/models/scripts/font-substitution.txt' --render '" + dir + "'",
                 out),
            0)
      << out;
  EXPECT_NE(out.find("result: ok"), std::string::npos) << out;
  ASSERT_EQ(Host("printer-data Office list", out), 0) << out;
  // The model's rows and the chosen one, in the list's face order; Courier
  // New prints with the default device font and has no row.
  EXPECT_NE(out.find("FontTableNum = binary: 03 00\n"), std::string::npos) << out;
  const std::pair<const char*, const char*> rows[] = {
      {"Arial", "Univers"}, {"Microsoft Sans Serif", "Letter Gothic"}, {"Times New Roman", "CG Times"}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string d = std::to_string(i + 1);
    EXPECT_NE(out.find("TTFontTable" + d + " = " + Half(rows[i].first) + "\n"), std::string::npos) << d << out;
    EXPECT_NE(out.find("DevFontTable" + d + " = " + Half(rows[i].second) + "\n"), std::string::npos) << d << out;
  }
  std::ifstream png(dir + "/font-page.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG") << out;
}

}  // namespace
