// The installation check end to end: printers and connections added,
// removed, renamed and updated through kvdlhost, and an application's
// DocumentPropertiesW (kvdlhost devmode ... properties) on them, each a
// process of its own as on a real machine. On a terminal server each user's
// first call sets up the user's own copy.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

class InstallCheckCommandTest : public kvdltest::MachineTest {
 protected:
  int Host(const std::string& args, std::string* out = nullptr) {
    std::string text;
    const int code = kvdltest::RunHost(machine_.root(), args, text);
    if (out != nullptr) *out = text;
    return code;
  }
  static std::string Model() { return std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD"; }
  void AddOffice(const std::string& extra = "") {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add Office --model '" + Model() + "'" + extra, &out),
              0)
        << out;
  }
  // An application's DocumentPropertiesW as the user: its exit code.
  int Properties(const std::string& user, const std::string& printer, std::string* out = nullptr) {
    return Host("--user " + user + " devmode '" + printer + "' properties", out);
  }
  std::string Read(const std::u16string& path) { return machine_.Read(path); }
  bool Exists(const std::u16string& path) { return machine_.Exists(path); }
  // The machine settings ini and a user's own.
  static std::u16string MachineIni() { return u"C:\\_kvdl\\QX36M754.ini"; }
  static std::u16string UserIni(const std::string& user) {
    return u"C:\\Users\\" + plat::FromUtf8(user) + u"\\_kvdl\\QX36M754.ini";
  }
  // A key of an ini's section; "<absent>" when it is not there.
  std::string Key(const std::u16string& ini, const std::string& section, const std::string& key) {
    return kvdltest::IniKey(Read(ini), section, key);
  }
  std::vector<std::string> Sections(const std::u16string& ini) {
    std::istringstream in(Read(ini));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line.front() == '[') names.push_back(line.substr(0, line.find(']') + 1));
    return names;
  }
  // A terminal server whose interactive user is alice and whose
  // administrators are admin and bob, each with a profile folder.
  void TerminalServer() {
    machine_.EditFacts({{"server=0", "server=1"}, {"terminal_server=0", "terminal_server=1"}, {"user=user", "user=alice"},
              {"admins=admin\n", "admins=admin,bob\n"}});
    for (const char16_t* user : {u"alice", u"bob"})
      machine_.WriteFile(u"C:\\Users\\" + std::u16string(user) + u"\\AppData\\LocalLow\\desktop.ini", "");
  }
};

// A connection added sets itself up through the spooler's event; the
// application's first call then finds it installed and changes nothing.
// Removed, its marks are reset, so that it is installed again when added
// again.
TEST_F(InstallCheckCommandTest, AnAddedConnectionPassesTheCheckAndIsInstalledAgainAfterItsRemoval) {
  AddOffice(" --server SRV");
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "BatchInstallDone"), "1");
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "DrvInstVersion"), "7.62");
  const std::string before = Read(MachineIni());
  std::string out;
  ASSERT_EQ(Properties("user", "\\\\SRV\\Office", &out), 0) << out;
  EXPECT_NE(out.find("answer: 1 (IDOK)"), std::string::npos) << out;
  EXPECT_EQ(Read(MachineIni()), before);

  ASSERT_EQ(Host("--user admin printer remove '\\\\SRV\\Office'", &out), 0) << out;
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "BatchInstallDone"), "0");
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "DrvInstVersion"), "");
  ASSERT_EQ(Host("--user admin printer remove Office", &out), 0) << out;
  AddOffice(" --server SRV");
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "BatchInstallDone"), "1");
  EXPECT_EQ(Key(MachineIni(), "\\\\SRV\\Office", "DrvInstVersion"), "7.62");
}

// A local printer renamed through the spooler: the first call under the new
// name carries its settings over and records the name; the next finds
// nothing to do.
TEST_F(InstallCheckCommandTest, ARenamedPrinterIsHandledOnce) {
  AddOffice();
  std::string out;
  ASSERT_EQ(Host("--user admin printer rename Office Front", &out), 0) << out;
  ASSERT_EQ(Host("printer-data Front get KVDLPrinterName", &out), 0) << out;
  EXPECT_EQ(out, "sz: Office\n");
  ASSERT_EQ(Properties("admin", "Front", &out), 0) << out;
  ASSERT_EQ(Host("printer-data Front get KVDLPrinterName", &out), 0) << out;
  EXPECT_EQ(out, "sz: Front\n");
  EXPECT_NE(Key(MachineIni(), "Front", "DrvDefJobMergePath"), "<absent>");
  const std::string after = Read(MachineIni());
  ASSERT_EQ(Properties("user", "Front", &out), 0) << out;
  EXPECT_EQ(Read(MachineIni()), after);
}

// On a terminal server each user's first call fills the user's own folder;
// the next changes nothing; after a driver update the next call upgrades
// the copy.
TEST_F(InstallCheckCommandTest, EachTerminalServerUserGetsACopyOnceAndAnUpgradeAfterADriverUpdate) {
  TerminalServer();
  AddOffice();
  EXPECT_FALSE(Exists(UserIni("alice")));
  std::string out;
  ASSERT_EQ(Properties("alice", "Office", &out), 0) << out;
  const std::string first = Read(UserIni("alice"));
  EXPECT_NE(Key(UserIni("alice"), "Office", "DrvInstTime"), "<absent>");
  EXPECT_EQ(Key(UserIni("alice"), "Office", "DrvDefJobMergePath"), "C:\\Users\\alice\\_kvdl\\QMP");
  EXPECT_NE(Key(UserIni("alice"), "Stamp0us", "wdmWmChar"), "<absent>");
  ASSERT_EQ(Properties("alice", "Office", &out), 0) << out;
  EXPECT_EQ(Read(UserIni("alice")), first);

  // Stamps count in seconds: the update comes a second later.
  sleep(1);
  ASSERT_EQ(Host("--user admin printer update-driver Office", &out), 0) << out;
  const std::string machineTime = Key(MachineIni(), "Office", "DrvInstTime");
  ASSERT_GT(machineTime, Key(UserIni("alice"), "Office", "DrvInstTime"));
  sleep(1);
  ASSERT_EQ(Properties("alice", "Office", &out), 0) << out;
  EXPECT_GT(Key(UserIni("alice"), "Office", "DrvInstTime"), machineTime);
}

// Two users' first calls at once: each gets a whole copy of its own, and
// the machine's settings stay as they were.
TEST_F(InstallCheckCommandTest, TwoUsersFirstCallsAtOnceKeepBothCopiesWhole) {
  TerminalServer();
  AddOffice();
  const std::string machine = Read(MachineIni());
  const char* users[] = {"alice", "bob"};
  ASSERT_TRUE(kvdltest::RunInChildren(2, [&](int i) { return Properties(users[i], "Office") == 0; }));
  EXPECT_EQ(Read(MachineIni()), machine);
  const std::vector<std::string> sections = Sections(UserIni("alice"));
  EXPECT_GE(sections.size(), 10u);
  EXPECT_EQ(Sections(UserIni("bob")), sections);
  for (const char* user : users) {
    SCOPED_TRACE(user);
    EXPECT_EQ(Key(UserIni(user), "Office", "DrvInstVersion"), "7.62");
    EXPECT_EQ(Key(UserIni(user), "Office", "TSIniCorrectDone"), "1");
    EXPECT_EQ(Key(UserIni(user), "Office", "DrvDefJobMergePath"),
              "C:\\Users\\" + std::string(user) + "\\_kvdl\\QMP");
  }
}

}  // namespace
