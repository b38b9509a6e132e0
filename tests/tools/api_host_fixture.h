// The fixture of the kvdlhost api command tests: printer Office of the
// sample model, with the driver ini's API section at level 16.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {

class ApiHostTest : public MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(
        kvdltest::SetUpHost(
            machine_,
            std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'", &out),
        0)
        << out;
    // The level the api command opens its handle at unless told otherwise.
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
  }
};

}  // namespace kvdltest
