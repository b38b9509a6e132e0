// The fixture the kvdlhost command tests share: a machine with printer
// Office of the sample model (models/KX5500AA.KPD) added by an
// administrator. The add runs through SetUpHost, so a test program's tests
// share one run of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {

class SampleOfficeTest : public MachineTest {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(SetUpHost(machine_, "--user admin printer add Office --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD'",
                        &out),
              0)
        << out;
  }
};

}  // namespace kvdltest
