// The DEVMODE and quality-data exports of the built kvdlexc.dll, reached by
// name as an application reaches them, on a printer with the sample model:
// which flags make which request, the add-ons and their levels, the refused
// requests and the last error each leaves. The levels are process-wide, so
// each test runs its calls in a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

constexpr std::int32_t kDevmodeSize = 1236;
constexpr int kSupportFunc2 = 1020;  // the job-complete availability is bit 0

struct Api {
  HMODULE dll = nullptr;
  decltype(&KVDLDrvCheckAPIVer) check = nullptr;
  decltype(&KVDLDrvEnable) enable = nullptr;
  decltype(&KVDLDrvInit) init = nullptr;
  decltype(&KVDLDrvDisable) disable = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
  decltype(&KVDLDrvGetDevmode) get = nullptr;
  decltype(&KVDLDrvGetDevmodeEx) getEx = nullptr;
  decltype(&KVDLDrvSaveQualityData) save = nullptr;
  decltype(&KVDLDrvRestoreQualityData) restore = nullptr;
  template <typename F>
  void Find(F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(dll, name));
  }
  bool Load() {
    dll = LoadLibraryW(u"kvdlexc.dll");
    if (dll == nullptr) return false;
    Find(check, "KVDLDrvCheckAPIVer");
    Find(enable, "KVDLDrvEnable");
    Find(init, "KVDLDrvInit");
    Find(disable, "KVDLDrvDisable");
    Find(lastError, "KVDLDrvGetLastError");
    Find(get, "KVDLDrvGetDevmode");
    Find(getEx, "KVDLDrvGetDevmodeEx");
    Find(save, "KVDLDrvSaveQualityData");
    Find(restore, "KVDLDrvRestoreQualityData");
    return check && enable && init && disable && lastError && get && getEx && save && restore;
  }
  ~Api() {
    if (dll != nullptr) FreeLibrary(dll);
  }
};

// A DEVMODE buffer with room past the 1236 bytes, filled with a mark.
struct Buffer {
  std::vector<BYTE> bytes = std::vector<BYTE>(kDevmodeSize + 64, 0xAB);
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  bool Untouched() const {
    for (BYTE b : bytes)
      if (b != 0xAB) return false;
    return true;
  }
  bool TailUntouched() const {
    for (std::size_t i = kDevmodeSize; i < bytes.size(); ++i)
      if (bytes[i] != 0xAB) return false;
    return true;
  }
  bool SameDevmode(const Buffer& o) const { return std::memcmp(bytes.data(), o.bytes.data(), kDevmodeSize) == 0; }
};

class ApiDevmodeDllTest : public kvdltest::MachineTest {
 protected:
  static constexpr const char16_t* kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kvdltest::AddSampleOffice(machine_));
    WriteIniLevel();
  }
  // The driver-directory ini lets the API run up to level 16.
  void WriteIniLevel() {
    machine_.WriteFile(std::u16string(kDriverDir) + u"QX36M759.ini", "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
  }
  int Host(const std::string& args, std::string& out) { return kvdltest::RunHost(machine_.root(), args, out); }
  // One step of a table: what it did, and whether it gave what it should.
  static bool Check(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what.c_str());
    return ok;
  }
  static bool SetLevel(Api& api, KvdlApiHandle h, std::int32_t level) {
    const KvdlInitRecord r{0, level};
    return api.init(h, &r) == 1;
  }
};

// The request table: which flags make which request, refused flags and
// inputs, what reaches the buffer and the last error each call leaves.
TEST_F(ApiDevmodeDllTest, RequestsAsTheFlagsSay) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Api api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.enable("Office");
    if (h == 0 || !SetLevel(api, h, 16)) return false;
    Buffer current, three, defaults, six, refused, revalidated, merged, nine, nullInput;
    bool ok = true;
    ok &= Check(api.get(h, 1, current.dm()) == kDevmodeSize && current.TailUntouched(), "flags 1");
    ok &= Check(api.get(h, 3, three.dm()) == kDevmodeSize && three.SameDevmode(current), "flags 3 act as 1");
    ok &= Check(api.get(h, 2, defaults.dm()) == kDevmodeSize, "flags 2");
    ok &= Check(api.get(h, 6, six.dm()) == kDevmodeSize && six.SameDevmode(defaults), "flags 6 act as 2");
    ok &= Check(api.get(h, 0x10, refused.dm()) == -1 && api.lastError(h) == KvdlErrDevmodeRequest &&
                    refused.Untouched(),
                "0x10 alone is no request and leaves the buffer");
    ok &= Check(api.get(h, 4, revalidated.dm()) == kDevmodeSize && api.lastError(h) == KvdlErrDevmodeRequest,
                "flags 4 leave the last error");
    ok &= Check(api.getEx(h, 8, merged.dm(), current.dm()) == kDevmodeSize &&
                    api.lastError(h) == KvdlErrDevmodeRequest,
                "Ex 8 merges and leaves the last error");
    DEVMODEW junk{};
    ok &= Check(api.getEx(h, 9, nine.dm(), &junk) == kDevmodeSize && nine.SameDevmode(current) &&
                    api.lastError(h) == KvdlErrNone,
                "Ex 9 is a current-settings request, ignores the input and clears the last error");
    ok &= Check(api.getEx(h, 0x18, refused.dm(), current.dm()) == -1 && api.lastError(h) == KvdlErrDevmodeRequest &&
                    refused.Untouched(),
                "Ex 0x18 is no request");
    ok &= Check(api.getEx(h, 8, nullInput.dm(), nullptr) == -1 && api.lastError(h) == KvdlErrMissingPointer &&
                    nullInput.Untouched(),
                "Ex 8 without input");
    ok &= Check(api.get(h, 2, nullptr) == kDevmodeSize && api.lastError(h) == KvdlErrNone,
                "flags 2 with no buffer clear the last error");
    DEVMODEW small{};
    small.dmSize = 40;
    ok &= Check(api.getEx(h, 8, refused.dm(), &small) == -1 && api.lastError(h) == KvdlErrInvalidValue &&
                    refused.Untouched(),
                "Ex 8 with dmSize 40");
    ok &= Check(api.get(0, 1, refused.dm()) == -1 && api.getEx(0, 8, refused.dm(), current.dm()) == -1 &&
                    refused.Untouched(),
                "handle 0");
    ok &= Check(api.save(h) == 1 && api.restore(h) == 1 && api.save(0) == 0 && api.restore(0) == 0,
                "quality save and restore");
    api.disable(h);
    return ok;
  }));
}

// The print-notification flags come with 0x20 from level 10 on; the shipped
// presets with 0x40 from level 11 on.
TEST_F(ApiDevmodeDllTest, AddOnsFollowTheLevel) {
  std::string out;
  const std::filesystem::path notify(machine_.Host(u"C:\\Windows\\System32\\QMPNInf.dll"));
  std::filesystem::create_directories(notify.parent_path());
  std::filesystem::copy_file(kvdltest::BinDir() + "/QMPNInf.dll", notify,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Host("--user admin reg set 'HKLM\\Software\\TARVO\\PrintNotification' Office REG_DWORD 1", out), 0)
      << out;
  for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/" + leaf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    machine_.WriteFile(std::u16string(kDriverDir) + std::u16string(leaf, leaf + std::strlen(leaf)), bytes.str());
  }
  machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini",
                     "[Office]\r\nDefaultQst=C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KX55PRST.INI\r\n");
  auto presets = [&] {
    std::string o;
    Host("preset Office list", o);
    return o;
  };
  struct Case {
    std::int32_t level;
    std::uint32_t flags;
    bool notified;
    bool installed;
  };
  // The presets once installed stay: the cases that install come last.
  const Case cases[] = {
      {9, 0x21, false, false}, {10, 0x21, true, false}, {10, 0x42, false, false},
      {11, 0x42, false, true}, {11, 0x64, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      Api api;
      if (!api.Load()) return false;
      const KvdlApiHandle h = api.enable("Office");
      if (h == 0 || !SetLevel(api, h, c.level)) return false;
      Buffer b;
      const bool ok = api.get(h, c.flags, b.dm()) == kDevmodeSize &&
                      Check(((b.bytes[kSupportFunc2] & 1) != 0) == c.notified, "print-notification flags");
      api.disable(h);
      return ok;
    })) << "level " << c.level << " flags 0x" << std::hex << c.flags;
    EXPECT_EQ(presets().find("KX55DRFT") != std::string::npos, c.installed)
        << "level " << c.level << " flags 0x" << std::hex << c.flags << "\n"
        << presets();
  }
}

// A printer that cannot be reopened fails every request with -1; from level
// 9 on the last error says 100.
TEST_F(ApiDevmodeDllTest, APrinterThatCannotBeReopened) {
  for (std::int32_t level : {8, 9, 16}) {
    std::string out;
    ASSERT_EQ(Host(std::string("--user admin printer add Gone --model '") + KVDL_SOURCE_DIR + "/models/KX5500AA.KPD'",
                   out),
              0)
        << out;
    // Adding a printer puts the driver's own ini back beside the driver.
    WriteIniLevel();
    EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      Api api;
      if (!api.Load()) return false;
      const KvdlApiHandle h = api.enable("Gone");
      if (h == 0 || !SetLevel(api, h, level)) return false;
      std::string o;
      if (kvdltest::RunHost(machine_.root(), "--user admin printer remove Gone", o) != 0) return false;
      const std::int32_t lastError = level >= 9 ? KvdlErrGeneral : -1;
      Buffer b;
      DEVMODEW in{};
      in.dmSize = 220;
      bool ok = true;
      for (std::uint32_t flags : {1u, 2u, 4u})
        ok &= Check(api.get(h, flags, b.dm()) == -1 && api.lastError(h) == lastError && b.Untouched(),
                    "request " + std::to_string(flags));
      ok &= Check(api.getEx(h, 8, b.dm(), &in) == -1 && api.lastError(h) == lastError && b.Untouched(), "merge");
      api.disable(h);
      return ok;
    })) << "level " << level;
  }
}

}  // namespace
