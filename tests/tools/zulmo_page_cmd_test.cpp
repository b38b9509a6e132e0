// The UI plug-in's page through the real kvdlui.dll, as shipped: a printer
// of a model-list driver that lists the ZulmoUI plug-in, with the plug-in
// registered and installed, still shows only the driver's own device pages,
// never loads the plug-in, and is installed without "QCapability" (model
// feature bit 8 is off in this build).
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_machine.h"

namespace {

constexpr const char* kPluginKey = "HKLM\\Software\\TARVO\\KvdlPlugins\\ZulmoUI\\com.tarvo.kvdl.zulmoui";
constexpr const char16_t* kPluginDir = u"C:\\Program Files\\TARVO\\ZulmoUI";

class ZulmoPageCommandTest : public kvdltest::MachineTest {};

TEST_F(ZulmoPageCommandTest, TheShippedDeviceSheetHasNoPluginPage) {
  std::string out;
  ASSERT_EQ(Host(std::string("--user admin printer add Office --driver 'TARVO KVDL P5200' --model '") +
                     KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'",
                 out),
            0)
      << out;
  std::filesystem::create_directories(machine_.Host(kPluginDir));
  std::filesystem::copy_file(kvdltest::BinDir() + "/ZULMOUI.DLL",
                             machine_.Host(std::u16string(kPluginDir) + u"\\ZULMOUI.DLL"));
  for (const std::string& step :
       {std::string("--user admin reg set '") + kPluginKey +
            "' InstallPath REG_SZ 'C:\\Program Files\\TARVO\\ZulmoUI\\ZULMOUI.DLL'",
        std::string("--user admin reg set 'HKLM\\Software\\TARVO\\ZulmoUI\\Test' Journal REG_DWORD 1"),
        std::string("--user admin printer-data Office set PluginIDCount dword 1"),
        std::string("--user admin printer-data Office set PluginID0 sz com.tarvo.kvdl.zulmoui")}) {
    ASSERT_EQ(Host(step, out), 0) << step << "\n" << out;
  }
  const std::string dir = machine_.root() + "/pages";
  ASSERT_EQ(Host("sheet Office --device --all-pages --render '" + dir + "'", out), 0) << out;
  for (int page = 1; page <= 4; ++page) {
    std::ifstream png(dir + "/page-" + std::to_string(page) + ".png", std::ios::binary);
    char signature[4] = {};
    png.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << page;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/page-5.png"));
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(std::u16string(kPluginDir) + u"\\ZULMOUI.log")));
  EXPECT_NE(Host("printer-data Office get QCapability", out), 0) << out;
}

}  // namespace
