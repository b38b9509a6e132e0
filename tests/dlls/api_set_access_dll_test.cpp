// The set handlers of the preset choice, the authentication mode and the
// user macros through the built kvdlexc.dll, loaded and reached by name as an
// application does. The levels are process-wide, so each test runs its calls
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

class ApiSetAccessDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    AddPrinter("Office", {});
    machine_.WriteFile(kSettingsIni, "");
  }
  // Adds printer name with a copy of the sample whose texts are replaced,
  // and lays the driver's own ini anew.
  void AddPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
    kvdltest::AddSampleCopyPrinter(machine_, name, edits);
    machine_.WriteFile(kDriverIni, "[KVDLAPI]\r\nKVDLAPIVer=16\r\nKVDLAPIFunc1=0\r\n");
  }
};

// ---- Printing method ----

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Status 10 on the sample, whose password form (capability 83) is 8, so
// that version-1 records are refused: the texts of each method checked before anything
// is written, a refusal for characters with 11, a field without its NUL
// with 7; the job password stored and never found in the clear in the
// settings ini.
TEST_F(ApiSetAccessDllTest, PrintMethodChecksItsTexts) {
  // The held jobs need the printer's hard disk.
  AddPrinter("Disk", {{"*DefaultKPD_OutputOptionTypeHDD: False", "*DefaultKPD_OutputOptionTypeHDD: True"}});
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Disk")) return false;
    bool ok = true;
    struct Text {
      std::size_t offset;
      const char* text;
    };
    const auto record = [](std::uint32_t version, std::uint32_t method, std::uint32_t flags,
                           std::initializer_list<Text> texts) {
      auto r = ExcRecord::Of(version, {{4, method}, {8, flags}});
      for (const Text& t : texts) std::memcpy(r.data() + t.offset, t.text, std::strlen(t.text) + 1);
      return r;
    };
    struct Case {
      const char* what;
      ExcRecord r;
      std::int32_t error;
    };
    std::vector<Case> refused = {
        {"version 1 with the 8-digit password form", record(1, 0, 0, {}), KvdlErrInvalidValue},
        {"method 1, a letter in the password", record(2, 1, 0x3, {{12, "user1"}, {21, "12a4"}}), KvdlErrInvalidValue},
        {"method 1, three digits", record(2, 1, 0x3, {{12, "user1"}, {21, "123"}}), KvdlErrInvalidValue},
        {"method 1, no user ID", record(2, 1, 0x3, {{12, ""}, {21, "1234"}}), KvdlErrInvalidValue},
        {"method 3, CR LF in the document name", record(2, 3, 0x10, {{48, "doc\r\n"}}), KvdlErrBadCharacters},
        {"method 3, a quote in the owner", record(2, 3, 0x8, {{31, "a\"b"}}), KvdlErrInvalidValue},
        {"method 4, not offered", record(2, 4, 0, {}), KvdlErrInvalidValue},
        {"method 9, not offered", record(2, 9, 0x800, {{399, "123456"}}), KvdlErrInvalidValue},
    };
    // A user ID that fills its field without a NUL.
    refused.push_back({"user ID without its NUL", record(2, 0, 0x1, {}), KvdlErrInvalidValue});
    std::memset(refused.back().r.data() + 12, 'a', 9);
    for (Case& k : refused) {
      api.ClearLastError();
      const std::int32_t answer = api.Set(10, k.r);
      ok &= Check(answer == -1 && api.lastError(api.h) == k.error,
                  std::string(k.what) + ": code " + std::to_string(api.lastError(api.h)));
      ok &= Check(U32(api.Get(10, 2), 4) == 0, std::string(k.what) + ": method kept");
    }
    auto secure = record(2, 1, 0x3, {{12, "user1"}, {21, "4821"}});
    const std::int32_t secureAnswer = api.Set(10, secure);
    ok &= Check(secureAnswer == 0, "method 1 with four digits: " + std::to_string(secureAnswer) + " code " +
                                       std::to_string(api.lastError(api.h)));
    ok &= Check(U32(api.Get(10, 2), 4) == 1, "method 1 stored");
    auto store = record(2, 3, 0x1C, {{12, "user1"}, {26, "7315"}, {31, "Owner"}, {48, "Report"}});
    ok &= Check(api.Set(10, store) == 0, "method 3 with its texts");
    const std::string ini = Slurp(machine_.Host(kSettingsIni));
    ok &= Check(ini.find("4821") == std::string::npos && ini.find("7315") == std::string::npos,
                "no password in the settings ini");
    return ok;
  }));
}

// ---- Preset choice ----

// The preset number counts from 1 and must name a registered preset; a
// version-1 record carries none.
TEST_F(ApiSetAccessDllTest, PresetChoice) {
  machine_.WriteFile(u"C:\\_kvdl\\draft.ini", "");
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine_.root(), "--user admin preset Office add 'C:\\_kvdl\\draft.ini' Draft", out), 0)
      << out;
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    struct Case {
      std::uint32_t version;
      std::uint32_t number;
    };
    for (const Case& c : {Case{2, 0}, Case{2, 2}, Case{1, 1}, Case{2, 0xFFFFFFFF}}) {
      auto r = ExcRecord::Of(c.version, {{816, c.number}});
      api.ClearLastError();
      ok &= Check(api.Set(56, r) == -1 && api.lastError(api.h) == KvdlErrInvalidValue,
                  "56 version " + std::to_string(c.version) + " number " + std::to_string(c.number));
    }
    auto r = ExcRecord::Of(2, {{816, 1}});
    // The transaction's verification compares kdmPresetNo with the number.
    ok &= Check(api.Set(56, r) == 0, "56 with the first preset");
    return ok;
  }));
}

// ---- Authentication mode ----

// Capability 82 gates the item before the rights are asked: the sample's
// model cannot describe the authentication mode, so every mode is refused
// with 7 for an administrator and for a user alike, and nothing changes.
TEST_F(ApiSetAccessDllTest, AuthenticationModeFollowsCapability82) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = Check(api.caps(api.h, 82, nullptr) == 0, "capability 82 answers 0");
    for (const char16_t* who : {u"admin", u"user"}) {
      plat::SetThreadIdentity(who);
      for (std::uint32_t mode : {0u, 1u, 2u}) {
        auto r = ExcRecord::Of(1, {{4, mode}});
        std::memcpy(r.data() + 8, "key", 4);
        api.ClearLastError();
        ok &= Check(api.Set(60, r) == -1 && api.lastError(api.h) == KvdlErrInvalidValue,
                    "mode " + std::to_string(mode));
      }
    }
    plat::SetThreadIdentity(u"");
    return ok;
  }));
}

// ---- Driver-information selectors ----

// The user code of selector 246 needs its sheet control, which the
// sample's pages do not hold: every code is refused with 7, before the
// rights or the characters are looked at. Selectors 248 to 253 cannot be set
// (12); 255 and ids outside the selectors do nothing; the job trace of 256
// holds at most 20 characters and no control byte (11).
TEST_F(ApiSetAccessDllTest, DriverInfoSelectors) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    const auto text = [](std::uint32_t selector, const char* t) {
      auto r = ExcRecord::Of(1, {{4, selector}});
      std::memcpy(r.data() + 40, t, std::strlen(t) + 1);
      return r;
    };
    for (const char16_t* who : {u"admin", u"user"}) {
      plat::SetThreadIdentity(who);
      for (const char* code : {"1234", "123456789", "1234a678", ""}) {
        auto r = text(246, code);
        api.ClearLastError();
        ok &= Check(api.Set(50, r) == -1 && api.lastError(api.h) == KvdlErrInvalidValue,
                    std::string("246 '") + code + "'");
      }
    }
    plat::SetThreadIdentity(u"");
    for (std::uint32_t selector = 248; selector <= 253; ++selector) {
      auto r = ExcRecord::Of(1, {{4, selector}});
      ok &= Check(api.Set(50, r) == -1 && api.lastError(api.h) == KvdlErrCannotSetAtLevel,
                  "selector " + std::to_string(selector));
    }
    for (std::uint32_t selector : {245u, 255u, 300u}) {
      auto r = ExcRecord::Of(1, {{4, selector}});
      ok &= Check(api.Set(50, r) == 0, "selector " + std::to_string(selector));
    }
    auto trace = text(256, "trace-1");
    ok &= Check(api.Set(50, trace) == 0, "256 job trace");
    auto longTrace = text(256, "123456789012345678901");
    ok &= Check(api.Set(50, longTrace) == -1, "256 with 21 characters");
    auto crlf = text(256, "a\r\nb");
    api.ClearLastError();
    ok &= Check(api.Set(50, crlf) == -1 && api.lastError(api.h) == KvdlErrBadCharacters, "256 with CR LF");
    return ok;
  }));
}

// ---- User macros ----

// Switching the user macro on takes a macro the model offers; off, the
// print and balance macros are tested against their lists.
TEST_F(ApiSetAccessDllTest, UserMacroOnAndOff) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    auto bad = ExcRecord::Of(1, {{12, 99}, {28, 1}});
    api.ClearLastError();
    ok &= Check(api.Set(262, bad) == -1 && api.lastError(api.h) == KvdlErrInvalidValue, "on with macro 99");
    auto on = ExcRecord::Of(1, {{12, 33}, {28, 1}});
    ok &= Check(api.Set(262, on) == 0, "on with macro 33");
    ExcRecord now = api.Get(262);
    ok &= Check(U32(now, 28) == 1 && U32(now, 12) == 33, "on: read back");
    auto badOff = ExcRecord::Of(1, {{4, 7}, {8, 17}, {28, 0}});
    ok &= Check(api.Set(262, badOff) == -1, "off with print macro 7");
    auto off = ExcRecord::Of(1, {{4, 1}, {8, 18}, {28, 0}});
    ok &= Check(api.Set(262, off) == 0, "off with print macro 1, balance 18");
    now = api.Get(262);
    ok &= Check(U32(now, 28) == 0 && U32(now, 4) == 1 && U32(now, 8) == 18, "off: read back");
    return ok;
  }));
}

}  // namespace
