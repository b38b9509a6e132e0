// The sample printer most tests start from, added as a person adds it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {

// Printer "Office" of the sample model, added by an administrator through
// SetUpHost; a failure fails the test with kvdlhost's output (call it under
// ASSERT_NO_FATAL_FAILURE where the test must stop).
inline void AddSampleOffice(const TestMachine& machine) {
  std::string out;
  ASSERT_EQ(SetUpHost(machine, std::string("--user admin printer add Office --model '") + KVDL_SOURCE_DIR +
                                   "/models/KX5500AA.KPD'",
                      out),
            0)
      << out;
}

}  // namespace kvdltest
