// The settings API as an outside application meets it: kvdlapp runs the
// road of a settings change (level, handle, N-up and duplex read, changed
// with a bitmap, the changed items read again, the DEVMODE of the handle
// written to a host file) against a machine laid out with kvdlhost.
#include <cstdio>
#include <string>

#include "kvdlapp_fixture.h"

namespace {

using KvdlAppRoadTest = kvdltest::KvdlAppTest;

// The sample's model prints one-sided by default (dmDuplex 1). The road
// switches two-sided printing on along the long edge (type 3): the DEVMODE
// the application asked for says so (dmDuplex 2), a later handle's current
// settings do not, as the API stores only what its handlers store at once. No guard byte after any buffer changed.
TEST_F(KvdlAppRoadTest, DuplexOnReachesTheHandlesDevmodeOnly) {
  const std::string file = machine_.root() + "/../road-devmode.bin";
  std::string out;
  ASSERT_EQ(App("Office road --level 16 --nup 2 --duplex 3 --out '" + file + "'", out), 0) << out;
  const char* lines[] = {
      "LoadLibraryW(kvdlexc.dll of the driver directory) = loaded\n",
      "GetProcAddress: all 24 exports bound\n",
      "KVDLDrvCheckAPIVer(Office) = 16\n",
      "KVDLDrvEnable(Office) = a handle\n",
      "KVDLDrvInit(level 16) = 1; last error 0\n",
      // Status records of N-up and duplex are 32 bytes in version 1.
      "KVDLDrvGetStatus(14, null, 1) = 32; last error 0\n",
      "KVDLDrvSetStatus(14, 4=2 28=1) = 0; last error 0; changed:",
      "KVDLDrvSetStatus(15, 4=3 28=1) = 0; last error 0; changed:",
      "KVDLDrvGetDevmode(4, null) = 1236; last error 0\n",
      "KVDLDrvGetDevmode(4, 1236 bytes) = 1236; last error 0; dmDuplex 2\n",
      "KVDLDrvDisable = 1\n",
  };
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("wrote past"), std::string::npos) << out;

  std::string shown;
  ASSERT_EQ(Host("devmode show '" + file + "'", &shown), 0) << shown;
  EXPECT_NE(shown.find("dmDuplex: 2\n"), std::string::npos) << shown;
  std::string later;
  ASSERT_EQ(Host("api Office devmode current", &later), 0) << later;
  EXPECT_NE(later.find("dmDuplex: 1\n"), std::string::npos) << later;
  std::remove(file.c_str());
}

// The administrator's duplex lock holds against the application: the type
// it sets is answered as stored (the switch verification looks at the
// switch only) but the item read again shows the locked type.
TEST_F(KvdlAppRoadTest, AdministratorLockHoldsAgainstTheSet) {
  std::string out;
  ASSERT_EQ(Host("--user admin locks Office set duplex 3", &out), 0) << out;
  ASSERT_EQ(App("Office road --level 16 --nup 2 --duplex 2", out), 0) << out;
  const std::string set = "KVDLDrvSetStatus(15, 4=2 28=1) = 0; last error 0; changed:";
  const std::size_t at = out.find(set);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("KVDLDrvGetStatus(15, 32 bytes, 1) = 32; last error 0; 0=1 4=3 8=0 28=1\n", at), std::string::npos)
      << out;
}

TEST_F(KvdlAppRoadTest, UsageAndAPrinterWithoutADriver) {
  std::string out;
  EXPECT_EQ(App("Office", out), 2) << out;
  EXPECT_EQ(App("Office walk", out), 2) << out;
  EXPECT_EQ(App("Office road --level x", out), 2) << out;
  EXPECT_EQ(App("Office set", out), 2) << out;
  EXPECT_EQ(App("Office set 60 5=1", out), 2) << out;
  EXPECT_EQ(App("Office set 10.0 4=1", out), 2) << out;
  EXPECT_EQ(App("Office set 10 12", out), 2) << out;
  EXPECT_EQ(App("Office set 10 x:text", out), 2) << out;
  // A text that does not fit its record is not set and fails the run.
  EXPECT_EQ(App("Office set 60 40:12345678", out), 1) << out;
  EXPECT_NE(out.find("a text at 40 does not fit the 44-byte record"), std::string::npos) << out;
  EXPECT_EQ(App("Office exc", out), 2) << out;
  EXPECT_EQ(App("Nowhere road", out), 1) << out;
  EXPECT_NE(out.find("found no driver directory"), std::string::npos) << out;
}

}  // namespace

namespace {

// The model with few items has no N-up and no duplex: the application's sets
// are refused with code 7 and the items read again keep their values.
TEST_F(KvdlAppRoadTest, TheNarrowModelRefusesWhatItLacks) {
  AddNarrow();
  std::string out;
  ASSERT_EQ(App("Narrow road --level 16 --nup 2 --duplex 3", out), 0) << out;
  const char* lines[] = {
      "KVDLDrvSetStatus(14, 4=2 28=1) = -1; last error 7; changed: none\n",
      "KVDLDrvSetStatus(15, 4=3 28=1) = -1; last error 7; changed: none\n",
      "KVDLDrvGetStatus(15, 32 bytes, 1) = 32; last error 7; 0=1 4=3 8=0 28=0\n",
  };
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("wrote past"), std::string::npos) << out;
}

}  // namespace
