// Capability queries through the built kvdlexc.dll, reached by name as an
// application reaches it: handle 0, unsupported and disabled ids, the status
// bitmap of each level, capability 0x30000 at level 1, a guarded capability,
// a printer that cannot be reopened, and the all-capabilities record. Each case runs in a fresh process,
// since the levels are process-wide.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

using CapsApi = kvdltest::ExcExports;

class ApiCapsDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    AddPrinter("Office", "");
    // The same model on a colour machine.
    AddPrinter("Colour", "*DefaultKPD_MachineTypeColor: True");
  }
  void AddPrinter(const std::string& name, const std::string& colourLine) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (!colourLine.empty()) {
      const std::string from = "*DefaultKPD_MachineTypeColor: False";
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, from.size(), colourLine);
    }
    const std::string file = machine_.root() + "/" + name + ".kpd";
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add " + name + " --model '" + file + "'", out), 0)
        << out;
  }
  void SetIniLevel(const char* level) {
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       std::string("[KVDLAPI]\r\nKVDLAPIVer=") + level + "\r\n");
  }
};

TEST_F(ApiCapsDllTest, HandlesIdsAndTheLastError) {
  SetIniLevel("16");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    CapsApi api;
    if (!api.Load()) return false;
    // Handle 0 answers -1 for every id, and a live handle's refusals are 0.
    for (std::uint32_t id : {0u, 1u, 2u, 13u, 58u, 300u, 0x30000u, 0x80000001u, 0x80000002u})
      if (api.caps(0, id, nullptr) != -1) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    if (h == 0) return false;
    if (api.caps(h, 300, nullptr) != 0 || api.caps(h, 58, nullptr) != 0 || api.caps(h, 1, nullptr) != 1) return false;
    // 55's setting is shown on the basic page: its guard lets it through. A
    // disabled row answers 0 with the last error untouched, before and after
    // a failure (the sample has no creep margin).
    if (api.caps(h, 55, nullptr) != 1 || api.lastError(h) != KvdlErrNone) return false;
    if (api.caps(h, 113, nullptr) != -1 || api.lastError(h) != KvdlErrGeneral) return false;
    if (api.caps(h, 58, nullptr) != 0 || api.lastError(h) != KvdlErrGeneral) return false;
    // The sources: count, then fill a buffer of that size.
    std::uint32_t sources[4] = {0, 0, 0, 0xFFu};
    if (api.caps(h, 2, nullptr) != 3 || api.caps(h, 2, sources) != 3) return false;
    if (sources[0] != 7 || sources[1] != 1 || sources[2] != 3 || sources[3] != 0xFFu) return false;
    return api.disable(h) == 1 && api.caps(h, 1, nullptr) == -1;
  }));
}

TEST_F(ApiCapsDllTest, StatusBitmapOfEachLevel) {
  SetIniLevel("16");
  struct Case {
    std::int32_t level;
    std::int32_t size;
  };
  for (const Case c : {Case{5, 32}, Case{6, 64}}) {
    EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      CapsApi api;
      if (!api.Load()) return false;
      const KvdlApiHandle h = api.Enable("Office", c.level);
      if (h == 0 || api.caps(h, 0, nullptr) != c.size) return false;
      std::uint8_t bits[80];
      std::memset(bits, 0xEE, sizeof bits);
      if (api.caps(h, 0, bits) != c.size) return false;
      for (int i = c.size; i < 80; ++i)
        if (bits[i] != 0xEE) return false;
      // Level 5: status ids 1 to 36 only, all of them supported; level 6:
      // status 257 is the top bit of byte 32.
      if (c.level == 5) {
        for (int i = 0; i < 4; ++i)
          if (bits[i] != 0xFF) return false;
        if (bits[4] != 0xF0) return false;
        for (int i = 5; i < 32; ++i)
          if (bits[i] != 0) return false;
        return true;
      }
      return (bits[32] & 0x80) != 0;
    })) << "level " << c.level;
  }
}

TEST_F(ApiCapsDllTest, MachineColourAtLevelOne) {
  SetIniLevel("1");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    CapsApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle colour = api.Enable("Colour", 1);
    const KvdlApiHandle mono = api.Enable("Office", 1);
    return colour != 0 && mono != 0 && api.caps(colour, 0x30000, nullptr) == 1 && api.caps(mono, 0x30000, nullptr) == 0 &&
           api.caps(colour, 1, nullptr) == 1;
  }));
}

TEST_F(ApiCapsDllTest, APrinterThatCannotBeReopened) {
  SetIniLevel("16");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    CapsApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    if (h == 0 || api.caps(h, 1, nullptr) != 1) return false;
    // The printer goes away while the handle lives.
    std::string out;
    if (kvdltest::RunHost(machine_.root(), "--user admin printer remove Office", out) != 0) return false;
    return api.caps(h, 1, nullptr) == -1 && api.lastError(h) == KvdlErrGeneral;
  }));
}

TEST_F(ApiCapsDllTest, AllCapabilitiesRecord) {
  SetIniLevel("16");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    CapsApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    const KvdlApiHandle other = api.Enable("Office", 16);
    if (h == 0 || other == 0) return false;
    // The address comes back whole in the positive 32-bit result.
    const std::int32_t address = api.caps(h, kKvdlCapsCollectAll, nullptr);
    if (address <= 0) return false;
    auto* rec = reinterpret_cast<AllCapsRecord*>(static_cast<std::uintptr_t>(address));
    std::uint32_t sources[8] = {};
    const std::int32_t n = api.caps(h, 2, sources);
    if (rec->cap1 != 1 || rec->cap2Count != n || std::memcmp(rec->cap2, sources, sizeof(std::uint32_t) * n) != 0)
      return false;
    // Null answers 1, a block never handed out -1; the record outlives its
    // handle and is freed once.
    AllCapsRecord fake{};
    if (api.caps(h, kKvdlCapsFreeAll, nullptr) != 1 || api.caps(h, kKvdlCapsFreeAll, &fake) != -1) return false;
    if (api.disable(h) != 1 || rec->cap1 != 1) return false;
    return api.caps(other, kKvdlCapsFreeAll, rec) == 1 && api.caps(other, kKvdlCapsFreeAll, rec) == -1;
  }));
}

}  // namespace
