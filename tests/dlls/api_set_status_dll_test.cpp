// KVDLDrvSetStatus of the built kvdlexc.dll, reached by name as an
// application reaches it, on a printer with the sample model: the refusals
// that come before any set handler, with the last error each leaves, the
// settings and the caller's bitmap untouched. The levels are process-wide,
// so the calls run in a fresh process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

constexpr std::int32_t kDevmodeSize = 1236;

class ApiSetStatusDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kvdltest::AddSampleOffice(machine_));
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
  }
  static bool Check(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what.c_str());
    return ok;
  }
};

TEST_F(ApiSetStatusDllTest, RefusalsBeforeTheSetHandler) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    kvdltest::ExcApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.enable("Office");
    const KvdlInitRecord level{0, 16};
    if (h == 0 || api.init(h, &level) != 1) return false;
    std::vector<BYTE> before(kDevmodeSize), after(kDevmodeSize);
    if (api.devmode(h, 1, reinterpret_cast<DEVMODEW*>(before.data())) != kDevmodeSize) return false;
    std::array<BYTE, 64> bits;
    bits.fill(0x5A);
    std::array<BYTE, 64> record{};
    record[0] = 1;
    record[4] = 3;  // three copies
    struct Case {
      const char* what;
      KvdlApiHandle handle;
      std::uint32_t id;
      void* record;
      std::int32_t code;  // -1: none stored
    };
    const Case cases[] = {
        {"handle 0", 0, 9, record.data(), -1},
        {"status 37 is not supported", h, 37, record.data(), KvdlErrNotSupported},
        {"status 600 is not supported", h, 600, record.data(), KvdlErrNotSupported},
        {"record null", h, 9, nullptr, KvdlErrMissingPointer},
        {"status 36 has no set handler", h, 36, record.data(), KvdlErrGeneral},
    };
    bool ok = true;
    for (const Case& c : cases) {
      const std::int32_t earlier = api.lastError(h);
      ok &= Check(api.set(c.handle, c.id, c.record, bits.data(), 0) == -1, c.what);
      ok &= Check(api.lastError(h) == (c.code == -1 ? earlier : c.code), std::string(c.what) + ": last error");
    }
    for (BYTE b : bits) ok &= Check(b == 0x5A, "the bitmap is untouched");
    ok &= Check(api.devmode(h, 1, reinterpret_cast<DEVMODEW*>(after.data())) == kDevmodeSize && before == after,
                "the settings are unchanged");
    api.disable(h);
    return ok;
  }));
}

}  // namespace
