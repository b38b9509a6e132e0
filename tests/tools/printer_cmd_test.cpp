// kvdlhost printer, printer-data and forms: each command is its own process,
// so the printers must survive from one run of the host to the next.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class PrinterCommandTest : public kvdltest::MachineTest {
 protected:
  std::string Model() {
    std::string path = machine_.root() + "/KX5500.kpd";
    std::ofstream(path) << "*PPD-Adobe: \"4.3\"\n";
    return path;
  }
};

// A printer carries the driver package's files; the build's test drivers
// only when --test-driver names them.
TEST_F(PrinterCommandTest, TestDriversAreInstalledOnlyWhenNamed) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "'", &out), 0) << out;
  ASSERT_EQ(Host("printer show Office", &out), 0) << out;
  EXPECT_NE(out.find("dependent file: "), std::string::npos) << out;
  for (const char* dll : {"kvdlsheet.dll", "kvdlprops.dll", "kvdlrec.dll"}) EXPECT_EQ(out.find(dll), std::string::npos) << out;
  struct stat st;
  EXPECT_NE(stat(machine_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kvdlsheet.dll").c_str(), &st), 0);

  ASSERT_EQ(Host("--user admin printer add Sheets --driver KX5500S --model '" + Model() + "' --test-driver kvdlsheet.dll", &out), 0)
      << out;
  ASSERT_EQ(Host("printer show Sheets", &out), 0) << out;
  EXPECT_NE(out.find("kvdlsheet.dll\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("kvdlrec.dll"), std::string::npos) << out;
  EXPECT_EQ(Host("--user admin printer add Other --model '" + Model() + "' --test-driver kvdlui.dll", &out), 2) << out;
  EXPECT_NE(out.find("--test-driver takes one of kvdlsheet.dll, kvdlprops.dll, kvdlrec.dll, not 'kvdlui.dll'"), std::string::npos)
      << out;
}

TEST_F(PrinterCommandTest, PrintersSurviveARestartOfTheHost) {
  std::string out;
  EXPECT_EQ(Host("printer add Office --model '" + Model() + "'", &out), 1) << out;  // needs an administrator
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "' --bidi --server SRV1", &out), 0) << out;

  // The driver's files landed in the driver directory.
  struct stat st;
  for (const char* f : {"kvdlui.dll", "kvdlgr.dll", "KX5500.kpd"})
    EXPECT_EQ(stat(machine_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + plat::FromUtf8(f)).c_str(), &st),
              0)
        << f;

  ASSERT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out, "Office\n\\\\SRV1\\Office\n");
  ASSERT_EQ(Host("printer show office", &out), 0) << out;
  EXPECT_NE(out.find("driver: KX5500\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attributes: 0x00000849\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX5500.kpd\n"), std::string::npos)
      << out;

  EXPECT_EQ(Host("printer-data Office set Duplex dword 1", &out), 1) << out;  // needs an administrator
  ASSERT_EQ(Host("--user admin printer-data Office set Duplex dword 0x102", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office set Tray1 binary '00ff10'", &out), 0) << out;
  ASSERT_EQ(Host("printer-data '\\\\SRV1\\Office' list", &out), 0) << out;
  // Beside the values installation wrote.
  EXPECT_NE(out.find("Duplex = dword: 258 (0x00000102)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Tray1 = binary: 00 ff 10\n"), std::string::npos) << out;
  ASSERT_EQ(Host("--user admin printer-data Office delete Duplex", &out), 0) << out;
  EXPECT_EQ(Host("printer-data Office get Duplex", &out), 1);

  ASSERT_EQ(Host("--user admin printer remove '\\\\SRV1\\Office'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer remove Office", &out), 0) << out;
  ASSERT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(PrinterCommandTest, RefusesAModelNameThatIsNotAPlainFileName) {
  std::string out;
  EXPECT_EQ(Host("--user admin printer add Office --model /tmp/", &out), 1) << out;
  EXPECT_EQ(Host("printer add Office", &out), 2) << out;
}

TEST_F(PrinterCommandTest, FormsListsAndAdds) {
  std::string out;
  ASSERT_EQ(Host("forms", &out), 0);
  EXPECT_NE(out.find("A4                         210000 x   297000  area 0,0-210000,297000\n"), std::string::npos)
      << out;
  ASSERT_EQ(Host("--user admin forms add Card 100000 150000", &out), 0) << out;
  ASSERT_EQ(Host("forms", &out), 0);
  EXPECT_NE(out.find("Card                       100000 x   150000  area 0,0-100000,150000  (added)\n"),
            std::string::npos)
      << out;
}

// The sample model's package inis go into the driver directory with it: the
// driver-directory ini with its language sections (jp and us alike but for
// the names), ten custom sizes, three stamps of 27 fields each and the
// driver-wide sections, and the installer ini with the model key.
TEST_F(PrinterCommandTest, SampleModelBringsItsPackageInis) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out), 0) << out;
  const std::string dir = "'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  std::string sections = "";
  for (const char* lang : {"jp", "us"}) {
    sections += std::string(lang) + "\n";
    for (int i = 0; i < 10; ++i) sections += "FreeSize" + std::to_string(i) + lang + "\n";
    for (int i = 0; i < 3; ++i) sections += "Stamp" + std::to_string(i) + lang + "\n";
  }
  sections += "Models\nKX5500AA\nPrinterInformation\nDriversFileName\nKVDLAPI\nExpand File\n";
  // Installing the printer marks the driver-directory ini once its default
  // custom sizes were taken.
  sections += "BatchInstallDone\n";
  ASSERT_EQ(Host("ini list " + dir + "QX36M759.ini'", &out), 0) << out;
  EXPECT_EQ(out, sections);
  ASSERT_EQ(Host("ini list " + dir + "QXINST.INI'", &out), 0) << out;
  EXPECT_EQ(out, "KX-5500\n");

  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"us", "FreeSizeCount", "10"},       {"us", "StampCount", "3"},          {"us", "DefaultQst", "KX55PRST.INI"},
      {"us", "QstVersion", "322"},         {"jp", "bIsBIDISupportForKVDL", "1"}, {"Stamp0us", "kdmWmKind", "1"},
      {"Stamp1us", "kdmWmKind", "2"},      {"Stamp2us", "kdmWmKind", "3"},     {"Models", "KX5500AA", "KX-5500"},
      {"KX5500AA", "PPM", "35"},           {"KVDLAPI", "KVDLAPIFunc1", "0"},   {"PrinterInformation", "TARVOINFO", "KX-5500 KVDL 7.62"},
      {"DriversFileName", "DriverEDFileName", "KX55ED.DAT"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Host("ini get " + dir + "QX36M759.ini' '" + c.section + "' " + c.key, &out), 0) << out;
    EXPECT_EQ(out, std::string(c.value) + "\n") << c.section << " " << c.key;
  }
  ASSERT_EQ(Host("ini get " + dir + "QXINST.INI' KX-5500", &out), 0) << out;
  EXPECT_EQ(out, "LoadDll32=stsdat64.dll\nVersion32=7.62.0.0\n");
  // The model key is the driver's entry of section Models, the one the
  // device query and the status-data registration read: the status data of
  // model KX-5500 is registered.
  ASSERT_EQ(Host("ini get 'C:\\Windows\\System32\\qxodb.ini' KX-5500", &out), 0) << out;
  EXPECT_NE(out.find("LoadDll=stsdat64.dll\n"), std::string::npos) << out;

  // Each us section reads as its jp twin; a stamp has its 27 fields and the
  // version.
  for (std::string name : {"", "FreeSize0", "FreeSize9", "Stamp0", "Stamp1", "Stamp2"}) {
    std::string us, jp;
    ASSERT_EQ(Host("ini get " + dir + "QX36M759.ini' " + name + "us", &us), 0) << us;
    ASSERT_EQ(Host("ini get " + dir + "QX36M759.ini' " + name + "jp", &jp), 0) << jp;
    EXPECT_EQ(us, jp) << name;
    if (name.rfind("Stamp", 0) == 0) {
      EXPECT_EQ(std::count(us.begin(), us.end(), '\n'), 28) << us;
    }
  }
}

}  // namespace

namespace {

// A section an administrator prepared in the batch-install file is applied
// when the printer is added: the default settings file it names brings its
// custom sizes, the printer's keys are deleted and the markers written;
// another printer's section stays as it was.
TEST_F(PrinterCommandTest, AddingAPrinterAppliesItsBatchSection) {
  std::ifstream in(KVDL_SOURCE_DIR "/tests/code64/ui64/install/batch/KX55BAT.QSD", std::ios::binary);
  ASSERT_TRUE(in);
  machine_.WriteFile(u"C:\\Windows\\System32\\KX55BAT.QSD",
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const std::string batch = "'C:\\Windows\\System32\\KVDL.ini'";
  machine_.WriteFile(u"C:\\Windows\\System32\\KVDL.ini",
                     "[Office]\r\nDefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\nSetUserCode=1234\r\n"
                     "SetOwnerID=Office Owner\r\n[Other]\r\nSetUserCode=5678\r\n");
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out), 0) << out;
  ASSERT_EQ(Host("ini get " + batch + " Office", &out), 0) << out;
  // The full context the installation ends with finishes the batch
  // installation at once: DrvInstSet is back to 0.
  for (const char* line : {"DefaultQstName=C:\\Windows\\System32\\KX55BAT.QSD\n", "BatchInstallDone=1\n", "DrvInstSet=0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  for (const char* key : {"DefaultQst=", "SetUserCode=", "SetOwnerID="}) EXPECT_EQ(out.find(key), std::string::npos) << key << out;
  ASSERT_EQ(Host("ini get " + batch + " Other", &out), 0) << out;
  EXPECT_EQ(out, "SetUserCode=5678\n");
  ASSERT_EQ(Host("--user admin printer-data Office get BatchInstallDone", &out), 0) << out;
  EXPECT_NE(machine_.Read(u"C:\\_kvdl\\QX36M754.ini").find("Batch Card"), std::string::npos);
}

// printer add names the driver's help file; printer show gives the values
// installation writes and the installation verdicts.
TEST_F(PrinterCommandTest, ShowGivesTheInstallationValuesAndVerdicts) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "'", &out), 0) << out;
  ASSERT_EQ(Host("printer show Office", &out), 0) << out;
  for (const char* part : {"help file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36L7us.hlp\n",
                           "HelpFileName: QX36L7us.hlp\n", "KVDLPrinterName: Office\n", "local: yes\n",
                           "renamed: no\n", "client name: no\n"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  // The name stored at installation compares without case; another one
  // means the printer was renamed since.
  struct Case {
    const char* stored;
    const char* renamed;
  };
  for (const Case& k : {Case{"OFFICE", "no"}, Case{"Old Office", "yes"}}) {
    ASSERT_EQ(Host(std::string("--user admin printer-data Office set KVDLPrinterName sz '") + k.stored + "'", &out), 0)
        << out;
    ASSERT_EQ(Host("printer show Office", &out), 0) << out;
    EXPECT_NE(out.find(std::string("KVDLPrinterName: ") + k.stored + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("renamed: ") + k.renamed + "\n"), std::string::npos) << k.stored << "\n" << out;
  }
}

TEST_F(PrinterCommandTest, RenameKeepsThePrintersDataAndShowsItRenamed) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer add Office --model '" + Model() + "'", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office set Tray1 binary '00ff10'", &out), 0) << out;
  EXPECT_EQ(Host("printer rename Office", &out), 2) << out;
  EXPECT_EQ(Host("--user admin printer rename Nowhere Front", &out), 1) << out;
  ASSERT_EQ(Host("--user admin printer rename Office Front", &out), 0) << out;
  ASSERT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out, "Front\n");
  ASSERT_EQ(Host("printer-data Front list", &out), 0) << out;
  EXPECT_NE(out.find("Tray1 = binary: 00 ff 10\n"), std::string::npos) << out;
  ASSERT_EQ(Host("printer show Front", &out), 0) << out;
  EXPECT_NE(out.find("renamed: yes\n"), std::string::npos) << out;
}

}  // namespace
