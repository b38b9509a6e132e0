// The set handlers of the settings file, the working watermark, copy
// protection and the authentication texts through the built kvdlexc.dll, as
// an application reaches them; the passwords handed to the user's
// job-control store and found in the clear in no file of the machine. The
// levels are process-wide, so each test runs its calls in a fresh process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "package/qxojc64/job_tables.h"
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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The forms a secret could take in the clear: its bytes and UTF-16LE.
std::vector<std::string> ClearForms(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  return {text, wide};
}

class ApiSetWorkingDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    AddPrinter("Office", {});
    machine_.WriteFile(kSettingsIni, "");
  }
  void AddPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
    kvdltest::AddSampleCopyPrinter(machine_, name, edits);
    machine_.WriteFile(kDriverIni, "[KVDLAPI]\r\nKVDLAPIVer=16\r\nKVDLAPIFunc1=0\r\n");
  }
  // A status-16 record of a text watermark in the middle of the page.
  static ExcRecord TextWatermark(const char* text, const char* font) {
    auto r = ExcRecord::Of(1, {{4, 1}, {8, 0}, {12, 0}, {16, 0}, {20, 0}, {24, 0}, {28, 1}, {32, 50}, {36, 72},
                               {40, 0}});
    r.Text(44, text).Text(77, font);
    return r;
  }
};

// ---- Working watermark ----

// A stored working watermark changes watermark 256 in the settings ini and
// nothing of the handle's settings; the checks refuse a turned placed
// watermark (7), a face that is not installed (8), a missing bitmap file
// (10), a text with a control byte (11) and a text without its NUL (7).
TEST_F(ApiSetWorkingDllTest, WorkingWatermarkIsStoredAsWatermark256) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    struct Case {
      const char* what;
      ExcRecord r;
      std::int32_t error;
    };
    std::vector<Case> refused = {
        {"kind 1, angle 45, position 1", TextWatermark("DRAFT", "Arial").Put(40, 45).Put(8, 1), KvdlErrInvalidValue},
        {"angle 360", TextWatermark("DRAFT", "Arial").Put(40, 360), KvdlErrInvalidValue},
        {"size 5", TextWatermark("DRAFT", "Arial").Put(36, 5), KvdlErrInvalidValue},
        {"kind 5", TextWatermark("DRAFT", "Arial").Put(4, 5), KvdlErrInvalidValue},
        {"an empty text", TextWatermark("", "Arial"), KvdlErrInvalidValue},
        {"a face not installed", TextWatermark("DRAFT", "No Such Face"), KvdlErrFontMissing},
        {"CR LF in the text", TextWatermark("DR\r\nAFT", "Arial"), KvdlErrBadCharacters},
        {"a missing bitmap", TextWatermark("", "").Put(4, 2).Put(36, 100).Text(109, "C:\\_kvdl\\none.bmp"),
         KvdlErrBadFile},
        {"the security pattern below its switch", TextWatermark("DRAFT", "Arial").Put(0, 2).Put(4, 128),
         KvdlErrInvalidValue},
    };
    refused.push_back({"a text without its NUL", TextWatermark("", "Arial"), KvdlErrInvalidValue});
    std::memset(refused.back().r.data() + 44, 'A', 33);
    const std::vector<BYTE> before = api.Devmode();
    for (Case& k : refused) {
      api.ClearLastError();
      const std::int32_t answer = api.Set(16, k.r);
      ok &= Check(answer == -1 && api.lastError(api.h) == k.error,
                  std::string(k.what) + ": " + std::to_string(answer) + " code " + std::to_string(api.lastError(api.h)));
    }
    auto good = TextWatermark("WORKING-COPY", "Arial");
    const std::int32_t answer = api.Set(16, good);
    ok &= Check(answer == 0, "text watermark: " + std::to_string(answer) + " code " +
                                 std::to_string(api.lastError(api.h)));
    ok &= Check(api.Devmode() == before, "the handle's settings unchanged");
    const std::string ini = Slurp(machine_.Host(kSettingsIni));
    ok &= Check(ini.find("Stamp256") != std::string::npos && ini.find("WORKING-COPY") != std::string::npos,
                "watermark 256 in the settings ini:\n" + ini);
    return ok;
  }));
}

// Selector 247 stores a listed watermark as the working one; 256 itself and
// numbers capability 32 does not list are refused.
TEST_F(ApiSetWorkingDllTest, StoredWatermarkBecomesTheWorkingOne) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    for (std::uint32_t number : {0u, 256u, 9999u}) {
      auto r = ExcRecord::Of(1, {{4, 247}, {24, number}});
      api.ClearLastError();
      ok &= Check(api.Set(50, r) == -1 && api.lastError(api.h) == KvdlErrInvalidValue,
                  "247 with " + std::to_string(number));
    }
    const std::int32_t count = api.caps(api.h, 32, nullptr);
    if (count >= 2) {
      std::vector<std::uint32_t> list(static_cast<std::size_t>(count));
      api.caps(api.h, 32, list.data());
      auto r = ExcRecord::Of(1, {{4, 247}, {24, list[1]}});
      ok &= Check(api.Set(50, r) == 0, "247 with the listed " + std::to_string(list[1]));
      ok &= Check(Slurp(machine_.Host(kSettingsIni)).find("Stamp256") != std::string::npos, "watermark 256 stored");
    }
    return ok;
  }));
}

// ---- Settings file ----

// A settings file is named by an existing absolute path (else 10); a file
// whose settings cannot be read gives 1001; a saved one loads.
TEST_F(ApiSetWorkingDllTest, SettingsFileMustBeAnExistingFullPath) {
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine_.root(), "settings-file Office save 'C:\\_kvdl\\office.qst'", out), 0) << out;
  machine_.WriteFile(u"C:\\_kvdl\\empty.qst", "");
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    struct Case {
      const char* path;
      std::int32_t answer;
      std::int32_t error;
    };
    const Case cases[] = {
        {"office.qst", -1, KvdlErrBadFile},
        {"C:\\_kvdl\\none.qst", -1, KvdlErrBadFile},
        {"C:\\_kvdl", -1, KvdlErrBadFile},
        {"C:\\_kvdl\\empty.qst", -1, KvdlErrSettingsFile},
        {"C:\\_kvdl\\office.qst", 0, KvdlErrNone},
    };
    for (const Case& c : cases) {
      auto r = ExcRecord(1).Text(4, c.path);
      api.ClearLastError();
      const std::int32_t answer = api.Set(1, r);
      ok &= Check(answer == c.answer && (c.answer == 0 || api.lastError(api.h) == c.error),
                  std::string(c.path) + ": " + std::to_string(answer) + " code " + std::to_string(api.lastError(api.h)));
    }
    auto unended = ExcRecord(1);
    std::memset(unended.data() + 4, 'a', 260);
    api.ClearLastError();
    ok &= Check(api.Set(1, unended) == -1 && api.lastError(api.h) == KvdlErrBadFile, "a path without its NUL");
    return ok;
  }));
}

// ---- Copy protection and authentication texts ----

// The sample's model offers no copy protection: switching it off is
// accepted, every mode that switches it on is refused; the texts and the
// face are checked before the model's ranges (11 and 8).
TEST_F(ApiSetWorkingDllTest, CopyProtectionChecksTextsBeforeRanges) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = true;
    const auto record = [](std::uint32_t mode, const char* text, const char* font) {
      return ExcRecord::Of(1, {{4, mode}, {124, 12}, {136, 64}, {140, 10}}).Text(24, text).Text(89, font);
    };
    struct Case {
      const char* what;
      ExcRecord r;
      std::int32_t answer;
      std::int32_t error;
    };
    Case cases[] = {
        {"off", record(0, "", ""), 0, KvdlErrNone},
        {"copy guard only", record(1, "", ""), -1, KvdlErrInvalidValue},
        {"a pattern the model lacks", record(2, "COPY", "Arial"), -1, KvdlErrInvalidValue},
        {"mode 4", record(4, "COPY", "Arial"), -1, KvdlErrInvalidValue},
        {"guard with a face not installed", record(3, "COPY", "No Such Face"), -1, KvdlErrFontMissing},
        {"guard with CR LF in the text", record(3, "CO\r\nPY", "Arial"), -1, KvdlErrBadCharacters},
        {"guard with a size the model lacks", record(3, "COPY", "Arial"), -1, KvdlErrInvalidValue},
    };
    for (Case& c : cases) {
      api.ClearLastError();
      const std::int32_t answer = api.Set(55, c.r);
      ok &= Check(answer == c.answer && (c.answer == 0 || api.lastError(api.h) == c.error),
                  std::string(c.what) + ": " + std::to_string(answer) + " code " + std::to_string(api.lastError(api.h)));
    }
    return ok;
  }));
}

// The sample describes no authentication: capability 89 gives no count and
// any authentication record is refused, and nothing is stored.
TEST_F(ApiSetWorkingDllTest, AuthenticationNeedsItsCapabilities) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    ExcApi api;
    if (!api.Open("Office")) return false;
    bool ok = Check(api.caps(api.h, 89, nullptr) <= 0, "capability 89 answers no count");
    auto auth = ExcRecord(1).Text(8, "alice").Text(265, "Opensesame9");
    api.ClearLastError();
    ok &= Check(api.Set(59, auth) == -1, "59 refused");
    const std::string ini = Slurp(machine_.Host(kSettingsIni));
    ok &= Check(ini.find("Opensesame9") == std::string::npos, "no password in the settings ini");
    return ok;
  }));
}

// ---- Passwords ----

// The job and stored-job passwords set through status 10 reach the user's
// job-control store, where the library reads them back; no file of the
// machine holds them in the clear.
TEST_F(ApiSetWorkingDllTest, PasswordsReachTheJobControlStoreOnly) {
  AddPrinter("Disk", {{"*DefaultKPD_OutputOptionTypeHDD: False", "*DefaultKPD_OutputOptionTypeHDD: True"}});
  std::filesystem::copy_file(kvdltest::BinDir() + "/QXOJC64.DLL",
                             machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"),
                             std::filesystem::copy_options::overwrite_existing);
  const std::string jobPassword = "48213957", storedPassword = "73150264";
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    bool ok = true;
    {
      ExcApi api;
      if (!api.Open("Disk")) return false;
      auto job = ExcRecord::Of(2, {{4, 1}, {8, 0x81}}).Text(12, "user1").Text(390, jobPassword.c_str());
      ok &= Check(api.Set(10, job) == 0, "method 1 with an 8-digit password: code " +
                                             std::to_string(api.lastError(api.h)));
      auto held = ExcRecord::Of(2, {{4, 3}, {8, 0x101}}).Text(12, "user1").Text(399, storedPassword.c_str());
      ok &= Check(api.Set(10, held) == 0, "method 3 with an 8-digit stored password: code " +
                                              std::to_string(api.lastError(api.h)));
    }
    // The library's own answer for the user.
    HMODULE lib = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
    if (!Check(lib != nullptr, "the job-control library loads")) return false;
    auto get = reinterpret_cast<DWORD (*)(DWORD, void**)>(GetProcAddress(lib, "JCGetInterface"));
    const JcJobTable* jobs = nullptr;
    std::uint64_t session = 0;
    ok &= Check(get != nullptr && get(kJcJobVersion, reinterpret_cast<void**>(const_cast<JcJobTable**>(&jobs))) == 0 &&
                    jobs->open(u"Disk", &session) == 0,
                "a session on Disk");
    const auto read = [&](DWORD attribute) {
      WCHAR text[64] = {};
      DWORD needed = 0;
      if (jobs == nullptr || jobs->get(session, attribute, 1, text, sizeof text, &needed) != 0) return std::string();
      return plat::ToUtf8(text);
    };
    ok &= Check(read(3) == jobPassword, "the job password in the store: '" + read(3) + "'");
    ok &= Check(read(8) == storedPassword, "the stored-job password in the store: '" + read(8) + "'");
    if (jobs != nullptr && session != 0) jobs->close(session);
    FreeLibrary(lib);
    return ok;
  }));
  // A settings file saved afterwards, then every file of the machine:
  // settings ini, printer data, hives, DEVMODEs and settings files.
  std::string out;
  ASSERT_EQ(kvdltest::RunHost(machine_.root(), "settings-file Disk save 'C:\\_kvdl\\after.qst'", out), 0) << out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine_.root())) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = Slurp(entry.path().string());
    for (const std::string& secret : {jobPassword, storedPassword})
      for (const std::string& form : ClearForms(secret))
        EXPECT_EQ(bytes.find(form), std::string::npos) << entry.path().string() << " holds a password";
  }
}

}  // namespace
