// The set handlers of single settings through the built kvdlexc.dll, loaded
// and reached by name as an application does, on printers of the sample
// model: every plain row with a value the model offers and one it does not,
// the job actions and their stored word, the per-object colour settings and
// the small groups. The levels are process-wide, so each test runs its calls
// in a fresh process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/facts.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/test_machine.h"

namespace {

constexpr const char16_t* kDriverIni = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini";
constexpr const char16_t* kSettingsIni = u"C:\\_kvdl\\QX36M754.ini";

using kvdltest::Check;
using kvdltest::ExcApi;
using kvdltest::ExcRecord;

class ApiSetSingleDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    AddPrinter("Office", {});
    // The settings directory that installation makes.
    machine_.WriteFile(kSettingsIni, "");
  }
  // Adds printer name with a copy of the sample whose texts are replaced;
  // adding a printer lays the driver's own ini anew.
  void AddPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
    kvdltest::AddSampleCopyPrinter(machine_, name, edits);
    WriteDriverIni(0);
  }
  // A copy of the sample without the user macro, so that the colour and
  // quality items are not refused for it.
  void AddNoMacroPrinter() {
    AddPrinter("Colour", {{"*OpenUI *KPD_UseUserMacro: Boolean\r\n*DefaultKPD_UseUserMacro: False\r\n*CloseUI\r\n", ""}});
  }
  void WriteDriverIni(std::uint32_t func1) {
    machine_.WriteFile(kDriverIni,
                       "[KVDLAPI]\r\nKVDLAPIVer=16\r\nKVDLAPIFunc1=" + std::to_string(func1) + "\r\n");
  }
  std::string SettingsIni() const {
    std::ifstream in(machine_.Host(kSettingsIni), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// ---- The plain rows ----

// Each plain row on the sample: an offered value is written with its
// dmFields bit; a value the model does not offer is refused with code 7 and
// leaves the setting and dmFields as they were. The colour and quality rows
// run on the copy without the user macro.
TEST_F(ApiSetSingleDllTest, PlainRowsWriteOfferedValuesOnly) {
  AddNoMacroPrinter();
  struct Case {
    const char* printer;
    std::uint32_t id;
    std::uint32_t offered;
    std::uint32_t refused;
    DWORD bit;
  };
  const Case cases[] = {
      {"Office", 2, 1, 999, DM_DEFAULTSOURCE}, {"Office", 3, 257, 999, 0},  {"Office", 4, 2, 999, 0},
      {"Office", 5, 1, 999, DM_COLOR},         {"Office", 6, 2, 999, DM_ORIENTATION},
      {"Office", 9, 3, 1000, DM_COPIES},       {"Office", 22, 1, 2, 0},    {"Office", 23, 1, 2, 0},
      {"Office", 24, 1, 2, 0},                 {"Office", 25, 4, 2, 0},    {"Office", 27, 2, 3, 0},
      {"Office", 48, 1, 0, 0},                 {"Colour", 38, 1, 2, 0},    {"Colour", 49, 1, 2, 0},
      {"Colour", 257, 2, 3, 0},                {"Colour", 265, 1, 2, 0},   {"Colour", 268, 1, 2, 0},
  };
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    bool ok = true;
    for (const char* printer : {"Office", "Colour"}) {
      ExcApi api;
      if (!Check(api.Open(printer), printer)) return false;
      for (const Case& c : cases) {
        if (std::strcmp(c.printer, printer) != 0) continue;
        const std::string what = std::string(printer) + " status " + std::to_string(c.id);
        // The refused value first: nothing changes, not even dmFields.
        const std::uint32_t was = U32(api.Get(c.id), 4);
        const DWORD fieldsBefore = api.DmFields();
        auto bad = ExcRecord::Of(1, {{4, c.refused}});
        ok &= Check(api.Set(c.id, bad) == -1, what + ": refused value");
        ok &= Check(api.lastError(api.h) == KvdlErrInvalidValue, what + ": code 7");
        ok &= Check(U32(api.Get(c.id), 4) == was, what + ": setting kept");
        ok &= Check(api.DmFields() == fieldsBefore, what + ": dmFields kept");
        auto good = ExcRecord::Of(1, {{4, c.offered}});
        ok &= Check(api.Set(c.id, good) == 0, what + ": offered value");
        ok &= Check(U32(api.Get(c.id), 4) == c.offered, what + ": written");
        if (c.bit != 0) ok &= Check((api.DmFields() & c.bit) != 0, what + ": dmFields bit");
      }
    }
    return ok;
  }));
}

// Settings that the sample's model does not describe offer no value at all:
// their rows refuse every value (status 263 is outside the exported ids and
// answers not supported).
TEST_F(ApiSetSingleDllTest, RowsWithoutAModelNodeRefuseEveryValue) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    for (std::uint32_t id : {45u, 72u, 74u, 77u, 78u}) {
      for (std::uint32_t v : {0u, 1u}) {
        auto r = ExcRecord::Of(1, {{4, v}});
        ok &= Check(api.Set(id, r) == -1 && api.lastError(api.h) == KvdlErrInvalidValue,
                    "status " + std::to_string(id) + " value " + std::to_string(v));
      }
    }
    auto r = ExcRecord::Of(1, {{4, 0}});
    ok &= Check(api.Set(263, r) == -1 && api.lastError(api.h) == KvdlErrNotSupported, "status 263");
    return ok;
  }));
}

// ---- Job actions ----

TEST_F(ApiSetSingleDllTest, JobActions) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    bool ok = true;
    {
      ExcApi api;
      if (!api.Open("Office")) return false;
      // 30 writes the packed action word in the printer's section at once.
      const auto word = [&] {
        const std::string ini = SettingsIni();
        const std::size_t section = ini.find("[Office]");
        const std::size_t at = ini.find("kdmAction=", section == std::string::npos ? 0 : section);
        return section == std::string::npos || at == std::string::npos
                   ? std::string("<none>")
                   : ini.substr(at, ini.find_first_of("\r\n", at) - at);
      };
      const std::string before = word();
      auto proof = ExcRecord::Of(1, {{4, 1}});
      ok &= Check(api.Set(30, proof) == 0, "30 with 1");
      ok &= Check(U32(api.Get(30), 4) == 1, "30 written");
      const std::string after = word();
      ok &= Check(after != "<none>" && after != before && after != "kdmAction=0",
                  "the packed word in the printer's section: " + before + " -> " + after);
      // 29 with a value the model offers, but without the job-binder tool.
      api.ClearLastError();
      auto marge = ExcRecord::Of(1, {{4, 1}});
      ok &= Check(api.Set(29, marge) == -1 && api.lastError(api.h) == KvdlErrInvalidValue, "29 without the tool");
      ok &= Check(U32(api.Get(29), 4) == 0, "29 unchanged");
    }
    return ok;
  }));
  // In terminal-server mode the transaction refuses before any handler.
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    // A system before the server-class versions answers from its suite.
    plat::MachineFacts facts = plat::Facts();
    facts.osMajor = 5;
    facts.osMinor = 1;
    facts.terminalServer = true;
    if (!plat::SetFacts(facts)) return false;
    ExcApi api;
    if (!api.Open("Office")) return false;
    auto pause = ExcRecord::Of(1, {{4, 0}});
    return Check(api.Set(76, pause) == -1 && api.lastError(api.h) == KvdlErrTerminalServer, "76 in terminal server");
  }));
}

// ---- Colour ----

TEST_F(ApiSetSingleDllTest, PerObjectColourSettings) {
  AddNoMacroPrinter();
  WriteDriverIni(0x2);  // capability 61 closes its colour modes with 255
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Colour")) return false;
    bool ok = true;
    auto set = [&](std::uint32_t id, std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
      auto r = ExcRecord::Of(1, fields);
      return api.Set(id, r);
    };
    // Adjust mode 1 with the image object: 40 writes the image brightness,
    // which the get handler reads back, and leaves kdmBrightness.
    ok &= Check(set(38, {{4, 1}}) == 0 && set(257, {{4, 2}}) == 0, "adjust mode 1, object image");
    ok &= Check(set(40, {{8, 80}}) == 0, "40 with 80");
    // The record gives the base setting at 8, then text, line and image.
    const auto brightness = api.Get(40);
    ok &= Check(S16(brightness, 14) == 80, "image brightness 80");
    ok &= Check(S16(brightness, 8) == 50, "kdmBrightness kept at 50");
    ok &= Check(set(38, {{4, 0}}) == 0, "adjust mode 0");
    // 43 with one bad balance writes none of the three.
    const auto balances = api.Get(43);
    api.ClearLastError();
    ok &= Check(set(43, {{8, (30u << 16) | 20u}, {12, 200}}) == -1, "43 with blue 200");
    ok &= Check(api.lastError(api.h) == KvdlErrInvalidValue, "43: code 7");
    const auto after = api.Get(43);
    ok &= Check(std::memcmp(balances.data() + 8, after.data() + 8, 6) == 0, "43: no balance written");
    ok &= Check(set(43, {{8, (30u << 16) | 20u}, {12, 40}}) == 0, "43 with three good balances");
    const auto good = api.Get(43);
    ok &= Check(S16(good, 8) == 20 && S16(good, 10) == 30 && S16(good, 12) == 40, "43: all three written");
    // 39 with 255 while the adjust object is text, although the list has 255.
    ok &= Check(set(38, {{4, 1}}) == 0 && set(257, {{4, 0}}) == 0, "adjust mode 1, object text");
    api.ClearLastError();
    ok &= Check(set(39, {{8, 255}}) == -1 && api.lastError(api.h) == KvdlErrInvalidValue, "39 with 255, text");
    // 266 only while colour matching is on.
    ok &= Check(set(266, {{4, 1}}) == -1, "266 with matching off");
    ok &= Check(set(265, {{4, 1}}) == 0 && set(266, {{4, 1}}) == 0, "266 with matching on");
    return ok;
  }));
}

// ---- The small groups ----

TEST_F(ApiSetSingleDllTest, SmallGroups) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    auto set = [&](std::uint32_t id, ExcRecord r) { return api.Set(id, r); };
    auto code = [&] { return api.lastError(api.h); };
    // 62 while the media is not index sheets.
    ok &= Check(set(62, ExcRecord::Of(1, {{4, 1}})) == -1 && code() == KvdlErrConflict, "62 with 1: code 15");
    ok &= Check(set(62, ExcRecord::Of(1, {{4, 3}})) == -1 && code() == KvdlErrInvalidValue, "62 with 3: code 7");
    // 26: an empty user ID under print method 0; nine characters without a NUL.
    auto user = ExcRecord::Of(1, {});
    std::memcpy(user.data() + 12, "Abc123", 7);
    ok &= Check(set(26, user) == 0, "26 with Abc123");
    ok &= Check(std::strcmp(reinterpret_cast<const char*>(api.Get(26).data() + 12), "Abc123") == 0, "26 read back");
    ok &= Check(set(26, ExcRecord::Of(1, {})) == 0, "26 empty under print method 0");
    auto nine = ExcRecord::Of(1, {});
    std::memcpy(nine.data() + 12, "ABCDEFGHIJK", 11);
    api.ClearLastError();
    ok &= Check(set(26, nine) == -1 && code() == KvdlErrInvalidValue, "26 with nine characters and no NUL");
    auto sign = ExcRecord::Of(1, {});
    std::memcpy(sign.data() + 12, "ab-c", 5);
    ok &= Check(set(26, sign) == -1, "26 with a sign");
    // 66: one media type into the inserted sheets.
    ok &= Check(set(66, ExcRecord::Of(1, {{4, 2}})) == 0, "66 with 2");
    ok &= Check(set(66, ExcRecord::Of(1, {{4, 999}})) == -1, "66 with 999");
    // 61: an offered load-share row, then an API value with no offered row.
    ok &= Check(set(61, ExcRecord::Of(1, {{4, 2}})) == 0 && U32(api.Get(61), 4) == 2, "61 with 2");
    ok &= Check(set(61, ExcRecord::Of(1, {{4, 3}})) == -1 && U32(api.Get(61), 4) == 2, "61 with 3, not offered");
    // 73 without bit 0x200 of KVDLAPIFunc1.
    ok &= Check(set(73, ExcRecord::Of(1, {{4, 1}})) == -1, "73 without the switch");
    WriteDriverIni(0x200);
    ok &= Check(set(73, ExcRecord::Of(1, {{4, 2}})) == -1, "73 with 2");
    ok &= Check(set(73, ExcRecord::Of(1, {{4, 1}})) == 0, "73 with the switch");
    return ok;
  }));
}

// The colour planes and the combined resolution form, on the copy without
// the user macro (both items are refused for it otherwise).
TEST_F(ApiSetSingleDllTest, PlanesAndCombinedResolution) {
  AddNoMacroPrinter();
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Colour")) return false;
    bool ok = true;
    auto set = [&](std::uint32_t id, ExcRecord r) { return api.Set(id, r); };
    auto code = [&] { return api.lastError(api.h); };
    // 35: all four planes 0 is refused though each value alone is offered.
    api.ClearLastError();
    ok &= Check(set(35, ExcRecord::Of(1, {{4, 0}, {8, 0}, {12, 0}, {16, 0}})) == -1 && code() == KvdlErrInvalidValue,
                "35 all planes 0");
    ok &= Check(set(35, ExcRecord::Of(1, {{4, 1}, {8, 0}, {12, 1}, {16, 0}})) == 0, "35 cyan and yellow");
    const auto planes = api.Get(35);
    ok &= Check(U32(planes, 4) == 1 && U32(planes, 8) == 0 && U32(planes, 12) == 1 && U32(planes, 16) == 0,
                "35 read back");
    // 34 in the combined form: code 1 (300 dpi) is offered, 2 is not.
    ok &= Check(set(34, ExcRecord::Of(1, {{4, 1}})) == 0, "34 with code 1");
    ok &= Check(U32(api.Get(34), 4) == 1, "34 read back");
    ok &= Check(set(34, ExcRecord::Of(1, {{4, 2}})) == -1, "34 with code 2, not offered");
    return ok;
  }));
}

// The resolution in the list form of the second sample model: a code the
// resolution table lacks fails with 100; a known code is tested on the
// width setting with its dots per inch, which that model's list (value ids
// named after the codes) does not hold, so the value test refuses it.
TEST_F(ApiSetSingleDllTest, ResolutionInTheListForm) {
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine_.root(),
                              std::string("--user admin printer add Lists --model '") + KVDL_SOURCE_DIR +
                                  "/models/KX5500AB.KPD'",
                              out),
            0)
      << out;
  WriteDriverIni(0);
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Lists")) return false;
    bool ok = true;
    auto unknown = ExcRecord::Of(1, {{4, 0x7777}});
    ok &= Check(api.Set(34, unknown) == -1 && api.lastError(api.h) == KvdlErrGeneral, "34 unknown code: 100");
    auto known = ExcRecord::Of(1, {{4, 4}});
    ok &= Check(api.Set(34, known) == -1 && api.lastError(api.h) == KvdlErrInvalidValue, "34 with code 4: 7");
    return ok;
  }));
}

}  // namespace
