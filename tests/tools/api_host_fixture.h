// The fixture of the kvdlhost api command tests: printer Office of the
// sample model, with the driver ini's API section at level 16.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sample_office_fixture.h"

namespace kvdltest {

class ApiHostTest : public SampleOfficeTest {
 protected:
  void SetUp() override {
    SampleOfficeTest::SetUp();
    if (HasFatalFailure()) return;
    // The level the api command opens its handle at unless told otherwise.
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
  }
};

}  // namespace kvdltest
