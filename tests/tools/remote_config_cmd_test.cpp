// The terminal-server configuration transfer end to end: a terminal server
// with the remote-configuration client installed (its HKLM flag set and the
// stand-in QMBIDISS.dll in the system directory) answering for a print
// server whose system drive is a folder of the machine. The printer's
// installation, a user's DocumentPropertiesW and the client's DEVMODE
// conversion each run in a kvdlhost process of their own, as on a real
// machine; the files, the printer data and the client's call log tell what
// happened.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

constexpr const char16_t* kServerSettings = u"C:\\server\\_kvdl\\";
constexpr const char16_t* kTransfer = u"C:\\_kvdl\\Front\\";
constexpr const char16_t* kClientDll = u"C:\\Windows\\System32\\QMBIDISS.dll";
constexpr const char16_t* kClientIni = u"C:\\Windows\\System32\\QMBIDISS.ini";
constexpr const char16_t* kClientLog = u"C:\\Windows\\System32\\QMBIDISS.log";
constexpr const char16_t* kAliceDir = u"C:\\Users\\alice\\_kvdl\\";

class RemoteConfigCommandTest : public kvdltest::MachineTest {
 protected:
  int Host(const std::string& args, std::string* out = nullptr) {
    std::string text;
    const int code = kvdltest::RunHost(machine_.root(), args, text);
    if (out != nullptr) *out = text;
    return code;
  }
  static std::string Model() { return std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD"; }
  void Add(const std::string& name) {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add " + name + " --model '" + Model() + "'", &out), 0)
        << out;
  }
  std::string Read(const std::u16string& path) { return machine_.Read(path); }
  bool Exists(const std::u16string& path) { return machine_.Exists(path); }
  // A key of an ini's section; "<absent>" when it is not there.
  std::string Key(const std::u16string& ini, const std::string& section, const std::string& key) {
    return kvdltest::IniKey(Read(ini), section, key);
  }
  // A printer data value as printer-data get shows it.
  std::string Data(const std::string& printer, const std::string& value) {
    std::string out;
    Host("printer-data " + printer + " get " + value, &out);
    return out;
  }

  // A terminal server whose interactive user is alice; the print server's
  // printer Office, its two presets saved from a printer of the same name
  // here (before the client is installed, so that its installation
  // transfers nothing); then the client installed and printer Front
  // described as the server's Office.
  void SetUp() override {
    machine_.EditFacts({{"server=0", "server=1"}, {"terminal_server=0", "terminal_server=1"}, {"user=user", "user=alice"}});
    machine_.WriteFile(u"C:\\Users\\alice\\AppData\\LocalLow\\desktop.ini", "");
    Add("Office");
    std::string out;
    // A preset file is a settings file whose section is the printer's name.
    for (const char16_t* leaf : {u"p0.qst", u"p1.qst"}) {
      const std::u16string file = std::u16string(kServerSettings) + leaf;
      machine_.WriteFile(file, "");
      ASSERT_EQ(Host("--user admin settings-file Office save '" + plat::ToUtf8(file) + "'", &out), 0) << out;
      const std::string saved = Read(file);
      ASSERT_EQ(saved.rfind("[KX5500AA]\r\n", 0), 0u) << saved.substr(0, 40);
      machine_.WriteFile(file, "[Office]" + saved.substr(10));
    }
    machine_.WriteFile(std::u16string(kServerSettings) + u"QX36M754.ini",
                       "[Office]\r\nCount=2\r\nPresetList0=C:\\_kvdl\\p0.qst\r\nPresetList0Name=Fast\r\n"
                       "PresetList0Comment=draft\r\nPresetList1=C:\\_kvdl\\p1.qst\r\nPresetList1Name=Slow\r\n");
    machine_.WriteFile(std::u16string(kServerSettings) + u"QX44L757.ini", "[Office]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");

    ASSERT_EQ(Host("--user admin reg set 'HKLM\\SOFTWARE\\TARVO\\QmPrinterDriver' QMBIDI_FLG REG_DWORD 1", &out), 0)
        << out;
    std::filesystem::copy_file(kvdltest::BinDir() + "/QMBIDISS.dll", machine_.Host(kClientDll));
    ASSERT_EQ(Host("rcfg Front set type=18 server-printer=Office 'system-drive=C:\\server' data.RAM=80000000", &out),
              0)
        << out;
  }
};

// The installation through kvdlui.dll transfers the server's files and
// printer data and gives the client the UI DLL's conversion; the client's
// conversion then reaches kvdlui.dll by that path; a user's first
// DocumentPropertiesW imports the transfer, the next imports nothing.
TEST_F(RemoteConfigCommandTest, InstallationTransfersAndAUsersDocumentPropertiesImportsOnce) {
  Add("Front");
  std::string out;
  const std::string log = Read(kClientLog);
  for (const char* call : {"QMGetServerType [Front]", "QMPrintConfigConnectEx [Front]", "QMClientOSType [Front]",
                           "QMGetDataFile [Front]", "QMPrintConfigDisConnect [Front]"}) {
    EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
  }
  for (const char16_t* leaf : {u"QX44L757.ini", u"p0.qst", u"p1.qst"}) {
    SCOPED_TRACE(plat::ToUtf8(leaf));
    ASSERT_TRUE(Exists(kTransfer + std::u16string(leaf)));
    EXPECT_EQ(Read(kTransfer + std::u16string(leaf)), Read(kServerSettings + std::u16string(leaf)));
  }
  const std::u16string transferredIni = std::u16string(kTransfer) + u"QX36M754.ini";
  EXPECT_EQ(Key(transferredIni, "qascom", "QascomFlg"), "1");
  EXPECT_EQ(Data("Front", "QascomConnection"), "binary: 01 00 00 00\n");
  EXPECT_EQ(Data("Front", "QascomIni"), "binary: 01 00 00 00\n");
  // The device record came from the server's printer data.
  EXPECT_EQ(Data("Front", "RAM"), "binary: 80 00 00 00\n");
  // The client was told which export converts the printer's DEVMODEs.
  const std::string uiDll = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kvdlui.dll";
  EXPECT_EQ(Key(kClientIni, "Front", "ConvertDll"), uiDll);
  EXPECT_EQ(Key(kClientIni, "Front", "ConvertExport"), "DrvConvertDevMode");
  EXPECT_NE(log.find("QMSetDevmode [Front] " + uiDll + " DrvConvertDevMode"), std::string::npos) << log;

  // The client converts through the path it was given (as an
  // administrator: the printer's default DEVMODE is installed on the way).
  ASSERT_EQ(Host("--user admin rcfg Front convert", &out), 0) << out << Read(kClientLog);
  EXPECT_NE(out.find("driver default DEVMODE of "), std::string::npos) << out;
  EXPECT_NE(Read(kClientLog).find("QMCallConvertDevMode [Front] " + uiDll), std::string::npos) << Read(kClientLog);

  // A user's DocumentPropertiesW imports the transfer into the user's own
  // settings: the presets loaded from the server printer's section and
  // saved under this printer's in the user's folder.
  ASSERT_EQ(Host("--user alice devmode Front properties", &out), 0) << out;
  const std::u16string userIni = std::u16string(kAliceDir) + u"QX36M754.ini";
  EXPECT_EQ(Key(transferredIni, "qascom", "QascomFlg"), "2");
  EXPECT_EQ(Key(userIni, "Front", "Count"), "2");
  EXPECT_EQ(Key(userIni, "Front", "PresetList0"), plat::ToUtf8(kAliceDir) + "p0.qst");
  EXPECT_EQ(Key(userIni, "Front", "PresetList0Name"), "Fast");
  EXPECT_EQ(Key(userIni, "Front", "PresetList1"), plat::ToUtf8(kAliceDir) + "p1.qst");
  for (const char16_t* leaf : {u"p0.qst", u"p1.qst"}) {
    SCOPED_TRACE(plat::ToUtf8(leaf));
    const std::u16string local = kAliceDir + std::u16string(leaf);
    EXPECT_NE(Read(local).find("[Front]"), std::string::npos) << Read(local).substr(0, 200);
  }

  // The second call imports nothing again.
  const std::string userBefore = Read(userIni);
  const std::string presetBefore = Read(std::u16string(kAliceDir) + u"p0.qst");
  ASSERT_EQ(Host("--user alice devmode Front properties", &out), 0) << out;
  EXPECT_EQ(Read(userIni), userBefore);
  EXPECT_EQ(Read(std::u16string(kAliceDir) + u"p0.qst"), presetBefore);
  EXPECT_EQ(Key(transferredIni, "qascom", "QascomFlg"), "2");
}

}  // namespace
