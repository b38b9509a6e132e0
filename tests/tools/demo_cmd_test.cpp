// kvdlhost demo: the main job lays out a machine where there was none, adds
// the printer with the model description once, and says where the files are.
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/test_machine.h"

namespace {

using DemoCommandTest = kvdltest::MachineTest;

TEST_F(DemoCommandTest, LaysOutTheMachineAddsThePrinterOnceAndNamesTheFiles) {
  const std::string model = machine_.root() + "/KX5500AA.KPD";
  std::ofstream(model) << "*PPD-Adobe: \"4.3\"\n";
  const std::string fresh = machine_.root() + "/demo";
  const std::string args = "--machine '" + fresh + "' demo --model '" + model + "'";

  std::string out;
  ASSERT_EQ(kvdltest::RunHost(args, &out), 0) << out;
  const std::string parts[] = {"stsdat64.dll: attached", "printer KX5500AA added (driver KX5500AA)\n",
                               "data file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX5500AA.KPD\n",
                               "KVDLPrinterName: KX5500AA\n",
                               "\n== installation\nsettings ini: C:\\_kvdl\\QX36M754.ini\n",
                               "  [KX5500AA] DrvInstVersion = 7.62\n",
                               "compiled C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX5500AA.KPD: image of ",
                               "  0 item nodes with 0 choices",
                               "default DEVMODE of KX5500AA (1236 bytes):\ndmDeviceName:", "dmSize: 220\ndmDriverExtra: 1016\n",
                               "verdict: current version\n", "\n== device capabilities\n 2 DC_PAPERS",
                               "machine folder:   " + fresh + "\n"};
  for (const std::string& part : parts)
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  EXPECT_EQ(out.find("not built yet"), std::string::npos) << out;

  // Run again on the same machine: the printer is kept, not added twice.
  ASSERT_EQ(kvdltest::RunHost(args, &out), 0) << out;
  EXPECT_NE(out.find("printer KX5500AA is already there\n"), std::string::npos) << out;
  ASSERT_EQ(kvdltest::RunHost("--machine '" + fresh + "' printer list", &out), 0) << out;
  EXPECT_EQ(out, "KX5500AA\n");
}

// With the sample model the demo prints the sample letter beside it through
// the graphics DLL and says where the job is; the job decodes clean. A stub
// model without scripts beside it prints nothing and says so.
TEST_F(DemoCommandTest, PrintsTheSampleLetterAndSaysWhereTheJobIs) {
  const std::string fresh = machine_.root() + "/demo";
  std::string out;
  ASSERT_EQ(kvdltest::RunHost("--machine '" + fresh + "' demo --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", &out),
            0)
      << out;
  const std::string job = fresh + "/two-pages.bin";
  for (const std::string& part :
       {std::string("\n== printing\nprinted 2 pages of " KVDL_SOURCE_DIR "/models/scripts/two-pages.kps on KX5500AA"),
        "job written to " + job + "\n", "decode it:   kvdldump '" + job + "' --listing --strict\n",
        "picture it:  kvdldump '" + job + "' --png '" + fresh + "/two-pages'\n"})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  const std::string decode = std::string(KVDLDUMP_PATH) + " '" + job + "' --strict >/dev/null 2>&1";
  EXPECT_EQ(std::system(decode.c_str()), 0) << decode;

  const std::string stub = machine_.root() + "/KX5500AA.KPD";
  std::ofstream(stub) << "*PPD-Adobe: \"4.3\"\n";
  ASSERT_EQ(kvdltest::RunHost("--machine '" + machine_.root() + "/stub' demo --model '" + stub + "'", &out), 0) << out;
  EXPECT_NE(out.find("no sample script at " + machine_.root() + "/scripts/two-pages.kps: nothing printed\n"),
            std::string::npos)
      << out;
}

TEST_F(DemoCommandTest, SaysSoWhenTheModelIsMissing) {
  std::string out;
  ASSERT_EQ(kvdltest::RunHost("--machine '" + machine_.root() + "' demo --model /nonexistent/KX.KPD", &out), 0)
      << out;
  EXPECT_NE(out.find("no sample model description at /nonexistent/KX.KPD"), std::string::npos) << out;
  EXPECT_EQ(kvdltest::RunHost("--machine '" + machine_.root() + "' demo --bogus", &out), 2) << out;
}

}  // namespace
