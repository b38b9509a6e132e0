// kvdlhost on bad input and bad state: every case runs the built program and
// checks its exit code (0 success, 1 failure, 2 usage) and that its message
// names the object and carries the error's text. A wrong state must never
// pass as success with empty output, and a FIFO or device must never stall it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::TestMachine;

std::string OnMachine(const TestMachine& m, const std::string& args) { return "--machine '" + m.root() + "' " + args; }

void Write(const std::string& hostPath, const std::string& bytes) {
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

// A model description file beside the machine's folders.
std::string Model(const TestMachine& m) {
  std::string path = m.root() + "/KX5500.kpd";
  Write(path, "*PPD-Adobe: \"4.3\"\n");
  return path;
}

struct BadInput {
  const char* what;
  // Prepares its own fresh machine and returns kvdlhost's arguments.
  std::function<std::string(const TestMachine& m)> args;
  int exitCode;
  const char* message;  // a part of the output
};

using HostErrorsTest = kvdltest::MachineTest;

TEST(HostErrors, BadInputIsRefusedWithItsReasonAndExitCode) {
  const BadInput cases[] = {
      {"missing machine",
       [](const TestMachine& m) { return "--machine '" + m.root() + "/nosuch' printer list"; }, 1,
       "/nosuch (kvdlhost machine init lays one out): The system cannot find the file specified. (error 2)"},
      {"folder that is no machine",
       [](const TestMachine& m) {
         std::filesystem::create_directory(m.root() + "/empty");
         return "--machine '" + m.root() + "/empty' ini list win.ini";
       },
       1, "/empty is not a machine folder: it has no facts.ini"},
      {"damaged facts file",
       [](const TestMachine& m) {
         Write(m.root() + "/facts.ini", "os.major=10\n\x7f\x45LF\x02\x01\n");
         return OnMachine(m, "printer list");
       },
       1, "facts.ini is damaged at line 2: The data is invalid. (error 13)"},
      {"damaged spooler state",
       [](const TestMachine& m) {
         std::filesystem::create_directories(m.root() + "/spooler");
         Write(m.root() + "/spooler/spool.dat", "KVSPOOL1 but cut short");
         return OnMachine(m, "printer list");
       },
       1, "cannot read the printers of the machine (" /* the spooler folder */},
      {"printer add on a missing machine",
       [](const TestMachine& m) {
         return "--machine '" + m.root() + "/nosuch' --user admin printer add Office --model '" + Model(m) + "'";
       },
       1, "no machine folder"},
      {"empty machine name",
       [](const TestMachine&) { return std::string("--machine '' printer list"); }, 2,
       "--machine needs a folder"},
      {"ini list of a missing file",
       [](const TestMachine& m) { return OnMachine(m, "ini list 'C:\\Windows\\none.ini'"); }, 1,
       "cannot open ini file C:\\Windows\\none.ini"},
      {"unwritable picture file",
       [](const TestMachine& m) {
         return OnMachine(m, "status-picture 40370 --out '" + m.root() + "/nodir/p.png'");
       },
       1, "cannot write "},
      {"unknown user",
       [](const TestMachine& m) { return OnMachine(m, "--user nosuch printer list"); }, 1,
       "no user 'nosuch' on the machine"},
      {"FIFO as ini file",
       [](const TestMachine& m) {
         EXPECT_EQ(mkfifo(m.Host(u"C:\\Windows\\pipe.ini").c_str(), 0644), 0);
         return OnMachine(m, "ini list 'C:\\Windows\\pipe.ini'");
       },
       1, "is not a regular file"},
      {"FIFO as model description",
       [](const TestMachine& m) {
         EXPECT_EQ(mkfifo((m.root() + "/pipe.kpd").c_str(), 0644), 0);
         return OnMachine(m, "--user admin printer add Office --model '" + m.root() + "/pipe.kpd'");
       },
       1, "pipe.kpd is not a regular file"},
      {"link to a device as ini file",
       [](const TestMachine& m) {
         EXPECT_EQ(symlink("/dev/zero", m.Host(u"C:\\Windows\\zero.ini").c_str()), 0);
         return OnMachine(m, "ini get 'C:\\Windows\\zero.ini' S K");
       },
       1, "cannot open ini file C:\\Windows\\zero.ini: Access is denied. (error 5)"},
      {"link to a device as model description",
       [](const TestMachine& m) {
         EXPECT_EQ(symlink("/dev/zero", (m.root() + "/zero.kpd").c_str()), 0);
         return OnMachine(m, "--user admin printer add Office --model '" + m.root() + "/zero.kpd'");
       },
       1, "zero.kpd is not a regular file"},
      {"unknown printer",
       [](const TestMachine& m) { return OnMachine(m, "printer show Nope"); }, 1,
       "cannot open printer Nope: The printer name is invalid. (error 1801)"},
      {"form size that is no number",
       [](const TestMachine& m) { return OnMachine(m, "--user admin forms add Card 1e5 2"); }, 2,
       "usage: kvdlhost [OPTIONS] forms add NAME WIDTH HEIGHT"},
      {"printer add by a user",
       [](const TestMachine& m) { return OnMachine(m, "printer add Office --model '" + Model(m) + "'"); },
       1, "cannot add driver KX5500 (as user, not an administrator: see --user): Access is denied. (error 5)"},
      {"status picture without codes",
       [](const TestMachine& m) { return OnMachine(m, "status-picture --out '" + m.root() + "/x.png'"); }, 2,
       "status-picture needs at least one status code"},
      {"ini set of an empty section name",
       [](const TestMachine& m) { return OnMachine(m, "ini set 'C:\\Windows\\test.ini' '' K V"); }, 2,
       "ini set needs a section name, not an empty one"},
      {"machine init on a plain file",
       [](const TestMachine& m) {
         Write(m.root() + "/plain", "text");
         return "machine init '" + m.root() + "/plain'";
       },
       1, "/plain: it exists and is not a folder"},
      {"template of a folder",
       [](const TestMachine& m) {
         std::filesystem::create_directory(m.root() + "/dlls");
         return OnMachine(m, "template '" + m.root() + "/dlls' 101 --out '" + m.root() + "/x.png'");
       },
       1, "/dlls is a folder, not a file"},
      {"template of a FIFO",
       [](const TestMachine& m) {
         EXPECT_EQ(mkfifo((m.root() + "/pipe.dll").c_str(), 0644), 0);
         return OnMachine(m, "template '" + m.root() + "/pipe.dll' 101 --out '" + m.root() + "/x.png'");
       },
       1, "pipe.dll is not a regular file (a FIFO, device or socket)"},
      {"unknown command of a group",
       [](const TestMachine& m) { return OnMachine(m, "printer frob"); }, 2,
       "unknown command 'printer frob'; there are: printer add, printer update-driver, printer list"},
  };
  for (const BadInput& c : cases) {
    TestMachine m;
    std::string out;
    std::string args = c.args(m);
    EXPECT_EQ(kvdltest::RunHost(args, &out), c.exitCode) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.rfind("kvdlhost: ", 0), 0u) << c.what << ": no message first\n" << out;
    // No machine is made up on the way.
    struct stat st;
    EXPECT_NE(stat((m.root() + "/nosuch").c_str(), &st), 0) << c.what;
  }
}

TEST_F(HostErrorsTest, ReadOnlyMachineIsNotReadAsEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(OnMachine(machine_, "--user admin printer add Office --model '" + Model(machine_) + "'"), &out), 0) << out;
  std::filesystem::remove(machine_.root() + "/spooler/spool.lock");
  chmod((machine_.root() + "/spooler").c_str(), 0555);
  int rc = kvdltest::RunHost(OnMachine(machine_, "printer list"), &out);
  chmod((machine_.root() + "/spooler").c_str(), 0755);
  EXPECT_TRUE(rc == 0 ? out == "Office\n" : rc == 1 && out.find("cannot read the printers") != std::string::npos)
      << rc << "\n" << out;
}

TEST_F(HostErrorsTest, LongIniValueIsShownWhole) {
  const std::string value(100000, 'v');
  machine_.WriteFile(u"C:\\Windows\\long.ini", "[S]\nK=" + value + "\n");
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(OnMachine(machine_, "ini get 'C:\\Windows\\long.ini' S K"), &out), 0) << out.substr(0, 200);
  EXPECT_EQ(out, value + "\n");
}

TEST_F(HostErrorsTest, HelpPerCommandAndAlignedColumns) {
  std::string out;
  ASSERT_EQ(kvdltest::RunHost("help printer show", &out), 0);
  EXPECT_EQ(out.rfind("usage: kvdlhost [OPTIONS] printer show NAME\n", 0), 0u) << out;
  std::string same;
  ASSERT_EQ(kvdltest::RunHost(OnMachine(machine_, "printer show Office --help"), &same), 0);
  EXPECT_EQ(same, out);
  EXPECT_EQ(kvdltest::RunHost("help nosuch", &out), 2);

  // Every command row's summary starts in the same column; the text ends
  // with a line end.
  ASSERT_EQ(kvdltest::RunHost("help", &out), 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  std::size_t commands = out.find("Commands");
  ASSERT_NE(commands, std::string::npos);
  std::size_t column = std::string::npos, rows = 0;
  for (std::size_t pos = out.find('\n', commands) + 1; pos < out.size(); pos = out.find('\n', pos) + 1) {
    std::string line = out.substr(pos, out.find('\n', pos) - pos);
    std::size_t gap = line.find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << line;
    std::size_t start = line.find_first_not_of(' ', gap);
    if (column == std::string::npos) column = start;
    EXPECT_EQ(start, column) << line;
    ++rows;
  }
  EXPECT_GE(rows, 10u);
}

}  // namespace
