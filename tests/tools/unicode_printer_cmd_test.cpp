// A printer named outside the ANSI code page: its settings-ini section is
// named by the printer, so the shared settings ini becomes UTF-16 and keeps
// that section (and every other printer's) whole. Nothing is reported as
// done that a later read does not find, and saving the same settings again
// does not grow the file.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

constexpr const char* kPrinter = "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA";  // 打印机 in UTF-8

class UnicodePrinterTest : public kvdltest::MachineTest {
 protected:
  void AddPrinter(const std::string& name) {
    std::string out;
    ASSERT_EQ(Host("--user admin printer add '" + name + "' --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out),
              0)
        << out;
  }
  // The settings ini a chapter listing names, as host bytes.
  std::string SettingsIni(const std::string& listing) {
    const std::size_t at = listing.find(" in ");
    const std::string path = listing.substr(at + 4, listing.find('\n') - at - 4);
    std::ifstream in(machine_.Host(plat::FromUtf8(path)), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

std::string Utf16Le(const std::string& utf8) {
  std::string out;
  for (char16_t c : plat::FromUtf8(utf8)) out += static_cast<char>(c & 0xFF), out += static_cast<char>(c >> 8);
  return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(UnicodePrinterTest, KeepsItsChaptersAndPresetsAndTheIniDoesNotGrow) {
  // Another printer wrote the shared settings ini first, in ANSI.
  AddPrinter("Office");
  AddPrinter(kPrinter);
  const std::string p = std::string("'") + kPrinter + "'";
  std::string out;
  ASSERT_EQ(Host("chapters Office insert 5", &out), 0) << out;
  for (const char* pages : {"3", "9-12"}) {
    ASSERT_EQ(Host("chapters " + p + " insert " + pages, &out), 0) << out;
    EXPECT_EQ(out, std::string("inserted ") + pages + "\n");
  }
  ASSERT_EQ(Host("preset " + p + " add 'C:\\_kvdl\\draft.qsr' Draft", &out), 0) << out;

  ASSERT_EQ(Host("chapters " + p + " list", &out), 0) << out;
  EXPECT_NE(out.find("2 of 100 chapters"), std::string::npos) << out;
  EXPECT_NE(out.find("\n1\tpage 9\tkind 3\ttray 1\tprint 0\trange 9-12\n"), std::string::npos) << out;
  const std::string ini = SettingsIni(out);
  ASSERT_EQ(ini.substr(0, 2), "\xFF\xFE") << kvdltest::HexDump(ini.data(), ini.size());
  EXPECT_EQ(Count(ini, Utf16Le(std::string("[") + kPrinter + "]")), 1u);
  EXPECT_EQ(Count(ini, Utf16Le("[?")), 0u);
  ASSERT_EQ(Host("preset " + p + " list", &out), 0) << out;
  EXPECT_NE(out.find("1 preset\n  0   Draft"), std::string::npos) << out;
  // The other printer's section came over whole.
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("1 of 100 chapters"), std::string::npos) << out;

  // The same settings saved again leave the file as it was.
  std::size_t size = 0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Host("chapters " + p + " delete 0", &out), 0) << out;
    ASSERT_EQ(Host("chapters " + p + " insert 3", &out), 0) << out;
    ASSERT_EQ(Host("chapters " + p + " list", &out), 0) << out;
    if (round == 0) size = SettingsIni(out).size();
    EXPECT_EQ(SettingsIni(out).size(), size) << round;
  }
  EXPECT_NE(out.find("2 of 100 chapters"), std::string::npos) << out;
}

}  // namespace
