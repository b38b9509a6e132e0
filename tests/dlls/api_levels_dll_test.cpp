// The settings API's frame through the built kvdlexc.dll, reached by name as
// an application reaches it: the API level negotiated from the driver
// directory's ini, handles enabled and disabled, and the last error that
// only levels 9 and above keep. Each case runs in a fresh process, since the
// levels are process-wide.
#include <gtest/gtest.h>

#include <string>

#include "code64/exclude/kvdlexc.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

using Api = kvdltest::ExcExports;

class ApiLevelsDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kvdltest::AddSampleOffice(machine_));
  }
  // The driver-directory ini beside the printer's driver file.
  void SetIniLevel(const char* level) {
    std::u16string n = u"Office";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), need, &need));
    ClosePrinter(h);
    std::u16string path = reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pDriverPath;
    path = path.substr(0, path.rfind(u'\\') + 1) + u"QX36M759.ini";
    std::string text = "[KVDLAPI]\r\n";
    if (level != nullptr) text += std::string("KVDLAPIVer=") + level + "\r\n";
    machine_.WriteFile(path, text);
  }
};

// What the last error of a live handle shows: -1 below level 9, else 0.
constexpr std::int32_t kBelowNine = -1;
constexpr std::int32_t kNineOrAbove = 0;

TEST_F(ApiLevelsDllTest, LevelsAsTheExportsShowThem) {
  struct Case {
    const char* ini;  // null: no KVDLAPIVer key
    std::int32_t answer;
    std::int32_t initLevel;  // 0: no KVDLDrvInit
    std::int32_t lastErrorAfterEnable;
    std::int32_t lastErrorAfterInit;
  };
  const Case cases[] = {
      {nullptr, 3, 10, kBelowNine, kBelowNine},  // requested 3 caps the init
      {"20", 16, 0, kBelowNine, kBelowNine},     // 16, the current level left at 3
      {"20", 16, 9, kBelowNine, kNineOrAbove},
      {"2", 2, 16, kBelowNine, kBelowNine},
      {"12", 12, 10, kBelowNine, kNineOrAbove},  // 3 until the init, then 10
      {"12", 12, 40, kBelowNine, kNineOrAbove},  // 12
      {"12", 12, 8, kBelowNine, kBelowNine},     // level 8 keeps no last error
  };
  for (const Case& c : cases) {
    SetIniLevel(c.ini);
    EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      const std::size_t open = plat::OpenHandleCount();
      Api api;
      if (!api.Load()) return false;
      if (api.check("Office") != c.answer || plat::OpenHandleCount() != open) return false;
      const KvdlApiHandle h = api.enable("Office");
      // The library keeps one process-wide mutex from the first context on.
      if (h == 0 || plat::OpenHandleCount() > open + 1) return false;
      if (api.lastError(h) != c.lastErrorAfterEnable) return false;
      if (c.initLevel != 0) {
        KvdlInitRecord r{0, c.initLevel};
        if (api.init(h, &r) != 1) return false;
      }
      if (api.lastError(h) != c.lastErrorAfterInit) return false;
      if (api.disable(h) != 1 || api.disable(h) != 1) return false;
      if (api.lastError(h) != -1) return false;
      FreeLibrary(api.dll);
      api.dll = nullptr;
      return plat::OpenHandleCount() == open;
    })) << (c.ini ? c.ini : "no level") << " init " << c.initLevel;
  }
}

TEST_F(ApiLevelsDllTest, RefusedNamesAndPrinters) {
  SetIniLevel("16");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Api api;
    if (!api.Load()) return false;
    const std::size_t open = plat::OpenHandleCount();
    KvdlInitRecord r{0, 16};
    return api.check(nullptr) == 0 && api.check("") == 0 && api.enable(nullptr) == 0 && api.enable("") == 0 &&
           api.enable("Nobody") == 0 && api.enable(std::string(300, 'O').c_str()) == 0 && api.init(0, &r) == 0 &&
           api.disable(0) == 1 && api.lastError(0) == -1 && plat::OpenHandleCount() == open;
  }));
}

}  // namespace
