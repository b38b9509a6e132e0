// kvdlhost preset PRINTER install-shipped: the sample installer list and its
// shipped settings files copied into the driver folder become presets.
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_machine.h"

namespace {

class PresetShippedCommandTest : public kvdltest::MachineTest {
 protected:
  void Ship(const std::string& leaf) {
    std::ifstream in(KVDL_SOURCE_DIR "/models/" + leaf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + std::u16string(leaf.begin(), leaf.end()),
                       bytes.str());
  }
};

TEST_F(PresetShippedCommandTest, InstallsTheSampleList) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out), 0)
      << out;
  EXPECT_EQ(Host("preset Office install-shipped", &out), 1);
  EXPECT_NE(out.find("printer Office names no installer preset list"), std::string::npos) << out;

  for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) Ship(leaf);
  machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini",
                     "[Office]\r\nDefaultQst=C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX55PRST.INI\r\n");
  ASSERT_EQ(Host("preset Office install-shipped", &out), 0) << out;
  EXPECT_NE(out.find("2 presets\n"
                     "  0   Draft                    C:\\_kvdl\\KX55DRFT.qsr  (Fast pages that use less toner)\n"
                     "  1   Fine                     C:\\_kvdl\\KX55FINE.qsr  (Best quality for photos)\n"),
            std::string::npos)
      << out;
  // Run again: the listed copies stay and nothing is added twice.
  ASSERT_EQ(Host("preset Office install-shipped", &out), 0) << out;
  EXPECT_NE(out.find("(2 before)\n2 presets\n"), std::string::npos) << out;

  // A list outside the driver and settings folders is refused.
  ASSERT_EQ(Host("ini set 'C:\\_kvdl\\QX36M754.ini' Office DefaultQst 'C:\\Users\\x\\KX55PRST.INI'", &out), 0);
  EXPECT_EQ(Host("preset Office install-shipped", &out), 1);
}

}  // namespace
