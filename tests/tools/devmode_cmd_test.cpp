// kvdlhost devmode: a printer added with the sample model stores the
// driver's default DEVMODE; its fields, its bytes and the verdict on a
// DEVMODE file, and the errors of the commands.
#include <fstream>
#include <sstream>
#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

class DevmodeCommandTest : public kvdltest::MachineTest {
 protected:
  void AddSamplePrinter() {
    std::string out;
    ASSERT_EQ(
        kvdltest::SetUpHost(
            machine_,
            std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'", &out),
        0)
        << out;
    EXPECT_NE(out.find("default DEVMODE stored (1236 bytes)\n"), std::string::npos) << out;
  }
  std::string File(const std::string& name) { return machine_.root() + "/" + name; }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(DevmodeCommandTest, AddedPrinterStoresTheDefaultDevmode) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("printer show Office", &out), 0) << out;
  EXPECT_NE(out.find("devmode: 1236 bytes\n"), std::string::npos) << out;
  // The installation gives the stored DEVMODE the paper of the user's locale
  // (the test machine's is the United States: Letter).
  ASSERT_EQ(Host("devmode Office current", &out), 0) << out;
  for (const char* line : {"dmFields: 0x00007f03\n", "dmPaperSize: 1\n", "dmPrintQuality: 600\n",
                           "private version: 322\n", "machine id: 157\n", "verdict: current version\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  // The driver defaults written out are the model's (A4), beside what the
  // printer stores (asked by the administrator who added it: the DEVMODE
  // records whether its maker was one).
  ASSERT_EQ(Host("--user admin devmode Office defaults --out '" + File("defaults.bin") + "'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin devmode Office current --out '" + File("current.bin") + "'", &out), 0) << out;
  const std::string defaults = Bytes(File("defaults.bin"));
  EXPECT_EQ(defaults.size(), 1236u);
  EXPECT_EQ(Bytes(File("current.bin")).size(), 1236u);
  ASSERT_EQ(Host("devmode show '" + File("defaults.bin") + "'", &out), 0) << out;
  EXPECT_NE(out.find("dmPaperSize: 9\n"), std::string::npos) << out;
  EXPECT_NE(out.find("verdict: current version\n"), std::string::npos) << out;
  ASSERT_EQ(Host("devmode show '" + File("current.bin") + "'", &out), 0) << out;
  EXPECT_NE(out.find("dmPaperSize: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("verdict: current version\n"), std::string::npos) << out;
}

// The stored defaults tell one story about duplex: the sample prints
// one-sided by default (dmDuplex 1) and keeps type 3 (the long edge) for
// when two-sided printing is switched on.
TEST_F(DevmodeCommandTest, AddedPrintersDuplexFieldsAgree) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office current", &out), 0) << out;
  for (const char* line : {"dmOrientation: 1\n", "dmDuplex: 1\n", "kdmFuncSelectDuplex: 0\n", "kdmDuplexType: 3\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
}

TEST_F(DevmodeCommandTest, ShowGivesTheVersionVerdict) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office defaults --out '" + File("d.bin") + "'", &out), 0) << out;
  const std::string good = Bytes(File("d.bin"));
  auto withVersion = [&](std::uint32_t version) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[357 + static_cast<std::size_t>(i)] = static_cast<char>(version >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* verdict;
  } cases[] = {
      {"older", withVersion(321), "verdict: this model, an older version: converted when taken\n"},
      {"newer step", withVersion(323), "verdict: this model, taken unchanged\n"},
      {"older family", withVersion(222), "verdict: this model, a version that cannot be converted: replaced\n"},
      {"cut short", good.substr(0, 300), "verdict: another driver\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(File("v.bin"), std::ios::binary) << c.bytes;
    ASSERT_EQ(Host("devmode show '" + File("v.bin") + "'", &out), 0) << c.name << out;
    EXPECT_NE(out.find(c.verdict), std::string::npos) << c.name << out;
  }
}

TEST_F(DevmodeCommandTest, ErrorsNameTheObject) {
  std::string out;
  EXPECT_EQ(Host("devmode Nobody current", &out), 1);
  EXPECT_NE(out.find("cannot open printer Nobody"), std::string::npos) << out;
  EXPECT_EQ(Host("devmode Nobody sideways", &out), 2) << out;
  EXPECT_EQ(Host("devmode Nobody current --to x", &out), 2) << out;
  EXPECT_EQ(Host("devmode show '" + File("missing.bin") + "'", &out), 1) << out;
  std::ofstream(File("tiny.bin"), std::ios::binary) << "abc";
  EXPECT_EQ(Host("devmode show '" + File("tiny.bin") + "'", &out), 1) << out;
  EXPECT_NE(out.find("too few for a DEVMODE"), std::string::npos) << out;
}

TEST_F(DevmodeCommandTest, MergeTakesTheFilesFieldsUnderTheLocks) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  std::string bytes = Bytes(File("c.bin"));
  // dmCopies 4 (offset 86) and dmColor 1 (offset 92), both marked in
  // dmFields (0x100 and 0x800, the second byte at 73).
  bytes[86] = 4;
  bytes[92] = 1;
  bytes[73] = static_cast<char>(bytes[73] | 0x09);
  std::ofstream(File("m.bin"), std::ios::binary) << bytes;
  ASSERT_EQ(Host("devmode Office merge '" + File("m.bin") + "'", &out), 0) << out;
  EXPECT_NE(out.find("dmCopies: 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmColor: 1\n"), std::string::npos) << out;
  // The administrator locks the colour: the graphics DLL's flags keep it.
  ASSERT_EQ(Host("--user admin locks Office set color 2", &out), 0) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("color: on, LockColorData 2\n"), std::string::npos) << out;
  ASSERT_EQ(Host("devmode Office merge '" + File("m.bin") + "' --flags 10008 --out '" + File("o.bin") + "'", &out),
            0)
      << out;
  const std::string merged = Bytes(File("o.bin"));
  ASSERT_EQ(merged.size(), 1236u);
  EXPECT_EQ(merged[92], 2);
  EXPECT_EQ(merged[86], 4);
  ASSERT_EQ(Host("--user admin locks Office set color off", &out), 0) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("color: off"), std::string::npos) << out;
}

TEST_F(DevmodeCommandTest, ResolutionLockKeepsItsCode) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("--user admin locks Office set resolution 4", &out), 0) << out;
  EXPECT_NE(out.find("resolution lock on, code 4\n"), std::string::npos) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("resolution: on, code 4\n"), std::string::npos) << out;
  // An application's 600 dpi DEVMODE prints at the locked 1200 dpi.
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  ASSERT_EQ(Host("devmode Office merge '" + File("c.bin") + "' --flags 10008", &out), 0) << out;
  EXPECT_NE(out.find("dmPrintQuality: 1200\n"), std::string::npos) << out;
  // Off and on again: the code stays stored.
  ASSERT_EQ(Host("--user admin locks Office set resolution off", &out), 0) << out;
  ASSERT_EQ(Host("--user admin locks Office set resolution on", &out), 0) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("resolution: on, code 4\n"), std::string::npos) << out;
}

TEST_F(DevmodeCommandTest, WrittenDevmodesCarryNoPassword) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  // The job password kdmJOBPassword: 9 bytes of text at offset 714.
  std::string bytes = Bytes(File("c.bin"));
  bytes.replace(714, 5, std::string("4711\0", 5));
  std::ofstream(File("p.bin"), std::ios::binary) << bytes;
  ASSERT_EQ(Host("devmode Office merge '" + File("p.bin") + "' --out '" + File("o.bin") + "'", &out), 0) << out;
  const std::string merged = Bytes(File("o.bin"));
  ASSERT_EQ(merged.size(), 1236u);
  EXPECT_EQ(merged.substr(714, 9), std::string(9, '\0'));
  EXPECT_EQ(merged.find("4711"), std::string::npos);
}

TEST_F(DevmodeCommandTest, ResolutionLockOnWithoutAStoredCodeIsRefused) {
  AddSamplePrinter();
  std::string out;
  // No code stored yet: switching the lock on would lock no resolution.
  EXPECT_EQ(Host("--user admin locks Office set resolution on", &out), 1) << out;
  EXPECT_NE(out.find("Office"), std::string::npos) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("resolution: off, code 0\n"), std::string::npos) << out;
}

// Handing out the current DEVMODE while the administrator locks the defaults
// rebuilds the lock-default copy in printer data; the DEVMODE handed out is
// the printer's current one all the same.
TEST_F(DevmodeCommandTest, CurrentUnderTheDefaultLockRebuildsTheLockDefaults) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("--user admin devmode Office current --out '" + File("before.bin") + "'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office get LockDefaultData", &out), 1) << out;
  // The default lock: bit 0 of the first lock byte.
  ASSERT_EQ(Host("--user admin printer-data Office set kdmLock000InfoBit binary 01", &out), 0) << out;
  ASSERT_EQ(Host("--user admin devmode Office current --out '" + File("after.bin") + "'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office get LockDefaultData", &out), 0) << out;
  EXPECT_EQ(Bytes(File("after.bin")), Bytes(File("before.bin")));
}

TEST_F(DevmodeCommandTest, MergeAndLocksRefuseBadInput) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  // Each size fault named as it is.
  std::string zero = Bytes(File("c.bin"));
  zero[68] = zero[69] = 0;  // dmSize
  std::ofstream(File("zero.bin"), std::ios::binary) << zero;
  std::ofstream(File("short.bin"), std::ios::binary) << Bytes(File("c.bin")).substr(0, 300);
  std::ofstream(File("tiny.bin"), std::ios::binary) << Bytes(File("c.bin")).substr(0, 40);
  struct Case {
    const char* file;
    std::string reason;
  };
  for (const Case& c : {Case{"zero.bin", "(1236 bytes): its dmSize 0 is below a DEVMODE's header and fields (76 bytes)\n"},
                        Case{"short.bin", "(300 bytes): its dmSize 220 and dmDriverExtra 1016 run past the file\n"},
                        Case{"tiny.bin", "(40 bytes): it is shorter than a DEVMODE's header and fields (76 bytes)\n"}}) {
    EXPECT_EQ(Host("devmode Office merge '" + File(c.file) + "'", &out), 1) << out;
    EXPECT_EQ(out, "kvdlhost: cannot merge DEVMODE file " + File(c.file) + " " + c.reason);
  }
  EXPECT_EQ(Host("devmode Office merge '" + File("missing.bin") + "'", &out), 1) << out;
  EXPECT_EQ(Host("devmode Office merge '" + File("c.bin") + "' --flags zz", &out), 2) << out;
  EXPECT_EQ(Host("devmode Office merge '" + File("c.bin") + "' --flags", &out), 2) << out;
  // Only an administrator sets a lock; values must be numbers.
  EXPECT_EQ(Host("locks Office set color 2", &out), 1) << out;
  EXPECT_NE(out.find("cannot open printer Office"), std::string::npos) << out;
  EXPECT_EQ(Host("--user admin locks Office set colour 2", &out), 2) << out;
  EXPECT_EQ(Host("--user admin locks Office set color two", &out), 2) << out;
  EXPECT_EQ(Host("--user admin locks Office set nupkind 3", &out), 2) << out;
  EXPECT_EQ(Host("--user admin locks Office set resolution 999", &out), 2) << out;
  EXPECT_EQ(Host("--user admin locks Office set resolution 70000", &out), 2) << out;
  EXPECT_EQ(Host("--user admin locks Office set nupkind 3,1", &out), 0) << out;
  // A value the model does not have for the locked setting is refused.
  for (const char* value : {"4294967295", "0x10"}) {
    EXPECT_EQ(Host(std::string("--user admin locks Office set color ") + value, &out), 1) << value << "\n" << out;
    EXPECT_NE(out.find("kvdlhost: printer Office: the color lock cannot hold "), std::string::npos) << out;
  }
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("color: off"), std::string::npos) << out;
  EXPECT_EQ(Host("locks Nobody show", &out), 1) << out;
}

// An application's DocumentPropertiesW through the spooler and the
// interface DLL: its copies and duplex come back, the administrator's
// duplex lock holds, and the job password never comes back.
TEST_F(DevmodeCommandTest, PropertiesMergesAnApplicationsDevmode) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office current --out '" + File("c.bin") + "'", &out), 0) << out;
  std::string bytes = Bytes(File("c.bin"));
  // dmCopies 3 (offset 86), dmDuplex 1 (offset 94), both marked in dmFields
  // (0x100 and 0x1000, the second byte at 73); kdmJOBPassword at 714.
  bytes[86] = 3;
  bytes[94] = 1;
  bytes[73] = static_cast<char>(bytes[73] | 0x11);
  bytes.replace(714, 5, std::string("4711\0", 5));
  std::ofstream(File("app.bin"), std::ios::binary) << bytes;
  ASSERT_EQ(Host("devmode Office properties --in '" + File("app.bin") + "'", &out), 0) << out;
  for (const char* line : {"answer: 1 (IDOK)\n", "dmCopies: 3\n", "dmDuplex: 1\n", "kdmFuncSelectDuplex: 0\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  ASSERT_EQ(Host("--user admin locks Office set duplex 3", &out), 0) << out;
  ASSERT_EQ(Host("devmode Office properties --in '" + File("app.bin") + "' --mode modify,copy --out '" +
                     File("o.bin") + "'",
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("answer: 1 (IDOK)\n1236 bytes written"), std::string::npos) << out;
  EXPECT_EQ(Bytes(File("o.bin")).find("4711"), std::string::npos);
  ASSERT_EQ(Host("devmode show '" + File("o.bin") + "' --item kdmFuncSelectDuplex kdmJOBPassword", &out), 0) << out;
  for (const char* line : {"dmCopies: 3\n", "dmDuplex: 2\n", "kdmFuncSelectDuplex: 1\n",
                           "kdmJOBPassword: secret, not shown\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  EXPECT_EQ(Host("devmode Office properties --mode copy,prompt", &out), 2) << out;
  EXPECT_EQ(Host("devmode show '" + File("o.bin") + "' kdmCopies", &out), 2) << out;
}

// An application's exchange request through DocumentPropertiesW: duplex
// type 1 and staple 33 come back, the answer is filled and the request is
// consumed; show prints both blocks.
TEST_F(DevmodeCommandTest, PropertiesAppliesAnExchangeRequest) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("devmode Office properties --request 2=2,5=3 --out '" + File("x.bin") + "'", &out), 0) << out;
  ASSERT_EQ(Host("devmode show '" + File("x.bin") + "' --item kdmDuplexType kdmStapleType", &out), 0) << out;
  for (const char* line : {"kdmDuplexType: 1\n", "kdmStapleType: 33\n", "exchange request: kind 0, not present\n",
                           "exchange request bytes: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                           "00 00 00 00 00 00 00 00 00 00\n",
                           "exchange answer bytes: 00 "}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  EXPECT_NE(out.find(" 01 3f "), std::string::npos) << out;  // answer bytes 11 and 12
  EXPECT_EQ(Host("devmode Office properties --request 2=300", &out), 2) << out;
  EXPECT_EQ(Host("devmode Office properties --request 40=1", &out), 2) << out;
}

}  // namespace

namespace {

// The sample printer goes through the interface DLL at installation; a
// driver update and DrvConvertDevMode's modes reach it by name.
TEST_F(DevmodeCommandTest, TheInterfaceDllInstallsUpgradesAndConverts) {
  AddSamplePrinter();
  std::string out;
  ASSERT_EQ(Host("ini get 'C:\\_kvdl\\QX36M754.ini' Office DrvInstVersion", &out), 0) << out;
  EXPECT_NE(out.find("7.62"), std::string::npos) << out;
  EXPECT_EQ(Host("printer update-driver Office", &out), 1) << out;  // needs an administrator
  ASSERT_EQ(Host("--user admin printer update-driver Office", &out), 0) << out;
  EXPECT_EQ(out, "driver KX5500AA updated; printer Office upgraded, DEVMODE 1236 bytes\n");

  const std::string def = File("default.dm");
  ASSERT_EQ(Host("--user admin devmode convert Office - --mode default --out '" + def + "'", &out), 0) << out;
  EXPECT_EQ(Bytes(def).size(), 1236u);
  ASSERT_EQ(Host("--user admin devmode convert Office '" + def + "' --mode 351", &out), 0) << out;
  EXPECT_NE(out.find("DrvConvertDevMode (351): 1204 bytes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dmSize: 188\n"), std::string::npos) << out;
  ASSERT_EQ(Host("--user admin devmode convert Office '" + def + "' --mode convert", &out), 0) << out;
  EXPECT_NE(out.find("DrvConvertDevMode (convert): 1236 bytes\n"), std::string::npos) << out;

  EXPECT_EQ(Host("devmode convert Office '" + def + "' --mode other", &out), 2) << out;
  std::ofstream(File("short.dm")) << "too short";
  EXPECT_EQ(Host("devmode convert Office '" + File("short.dm") + "' --mode convert", &out), 1) << out;
  EXPECT_NE(out.find("shorter than its header's sizes"), std::string::npos) << out;
}

}  // namespace
