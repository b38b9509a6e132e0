// kvdlhost device and bidi: a simulated device described, queried through
// the driver's device query against the sample model, and its flags shown.
#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

// Each test runs the host against a machine where SetUp has added printer Office with two-way
// communication on. The runs share that machine, so an ini value or a device description set by
// one run is what the next one finds, and the order of the steps matters. The checks look at the
// exit code and at part of the printed text: 1 goes with a request that failed, 2 with arguments
// the host cannot take.
class BidiCommandTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(Host("machine init", &out), 0) << out;
    ASSERT_EQ(
        kvdltest::SetUpHost(
            machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD' --bidi", &out),
        0)
        << out;
  }
};

TEST_F(BidiCommandTest, QueryShowsTheDeviceItemsAndFlags) {
  std::string out;
  // Without the driver's model entry (the sample's emptied) the query is
  // refused with the reason.
  ASSERT_EQ(Host("--user admin ini set 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini' Models KX5500AA "
                 "''",
                 &out),
            0)
      << out;
  EXPECT_EQ(Host("--user admin bidi Office query", &out), 1);
  EXPECT_NE(out.find("names no model for driver KX5500AA"), std::string::npos) << out;

  ASSERT_EQ(Host("--user admin ini set 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini' Models KX5500AA "
                 "KX-5500",
                 &out),
            0)
      << out;
  // The model entry is back, so this failure has another cause: the simulated device gets its
  // description only in the next step.
  EXPECT_EQ(Host("--user admin bidi Office query", &out), 1) << "no device described yet";
  ASSERT_EQ(Host("--user admin device Office set model=KX-5500 'trays=3:23:1:0x1 5:9:1:0x204' 'options=1 3' "
                 "memory=262144 system=V1.2",
                 &out),
            0)
      << out;
  ASSERT_EQ(Host("--user admin bidi Office query", &out), 0) << out;
  // The lines below follow from the description just set; memory=262144, for instance, comes back
  // as 262144 / 1024 = 256.
  EXPECT_NE(out.find("query succeeded, kdmBiDirect 1, kdmBidiFunc 0x41\n"), std::string::npos) << out;
  for (const char* line : {"kdmPrinterMemory = 256\n", "kdmSourceOptionTypeDuplex = 1\n", "kdmCoverDefTray = 2\n",
                           "kdmSystemVersion = \"V1.2\"\n", "kdmTrayLock0 = 1\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
  // This is a run of its own, so the 1 and 0x41 it shows must have outlived the query that printed
  // them.
  ASSERT_EQ(Host("bidi Office flags", &out), 0) << out;
  EXPECT_NE(out.find("kdmBiDirect: 1\nprinter data BidiFlag: 1\nprinter data BidiFunc: 0x41\n"), std::string::npos)
      << out;

  // A fault of the device: the query fails and says so.
  ASSERT_EQ(Host("--user admin device Office set fault-slot=0 fault-error=5", &out), 0) << out;
  EXPECT_EQ(Host("--user admin bidi Office query", &out), 1);
  EXPECT_NE(out.find("did not answer"), std::string::npos) << out;
}

TEST_F(BidiCommandTest, BadArgumentsAreUsageErrors) {
  std::string out;
  EXPECT_EQ(Host("--user admin device Office set bogus=1", &out), 2);
  EXPECT_NE(out.find("unknown device description 'bogus=1'"), std::string::npos) << out;
  EXPECT_EQ(Host("--user admin device Office set memory=lots", &out), 2);
  EXPECT_EQ(Host("bidi Office", &out), 2);
  // The arguments are well formed here and only the printer is missing, hence 1 and not 2.
  EXPECT_EQ(Host("--user admin device Nowhere set model=X", &out), 1);
  EXPECT_NE(out.find("cannot open printer Nowhere"), std::string::npos) << out;
}

}  // namespace
