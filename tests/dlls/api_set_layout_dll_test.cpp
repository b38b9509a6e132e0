// The paper, layout and finishing set handlers of the built kvdlexc.dll,
// reached by name as an application reaches them, on a printer of the
// sample model with two additions (poster N-up types, cover type 3 hidden).
// Each case's result and last error, and the settings read back through
// KVDLDrvGetStatus and KVDLDrvGetDevmode. The levels are process-wide, so
// the calls run in fresh processes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/test_machine.h"

namespace {

using kvdltest::Check;
using Record = kvdltest::ExcRecord;

// One open handle on Office at a level, in a child process; a set passes a
// buffer for the changed items.
struct Session : kvdltest::ExcApi {
  bool Open(std::int32_t level) { return ExcApi::Open("Office", level); }
  std::int32_t Set(std::uint32_t id, Record& r) {
    std::array<BYTE, 64> bits{};
    return set(h, id, r.data(), bits.data(), 0);
  }
};

class ApiSetLayoutDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    // The N-up kind and type as ranges, so that the poster type 130 and
    // its kind 11, which the sample's value lists do not name, are offered;
    // cover type 3 hidden by a rule.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"*OpenUI *KPD_NUPPOSTKind: PickOne\r\n*DefaultKPD_NUPPOSTKind: KDMNUPPOSTKIND_1\r\n"
         "*KPD_NUPPOSTKind: IDList { KDMNUPPOSTKIND_1 KDMNUPPOSTKIND_2 KDMNUPPOSTKIND_3 KDMNUPPOSTKIND_4\r\n"
         "  KDMNUPPOSTKIND_9 }",
         "*OpenUI *KPD_NUPPOSTKind: Numeric\r\n*NumericValue: \"0 1 1 11\""},
        {"*OpenUI *KPD_NUPType: PickOne\r\n*DefaultKPD_NUPType: KDMNUPTYPE_1\r\n"
         "*KPD_NUPType: IDList { KDMNUPTYPE_1 KDMNUPTYPE_2 KDMNUPTYPE_3 KDMNUPTYPE_33 KDMNUPTYPE_34\r\n"
         "  KDMNUPTYPE_37 KDMNUPTYPE_38 KDMNUPTYPE_65 KDMNUPTYPE_66 KDMNUPTYPE_69 KDMNUPTYPE_70 KDMNUPTYPE_97\r\n"
         "  KDMNUPTYPE_98 KDMNUPTYPE_101 KDMNUPTYPE_102 KDMNUPTYPE_32769 KDMNUPTYPE_32770 KDMNUPTYPE_32771 }",
         "*OpenUI *KPD_NUPType: Numeric\r\n*NumericValue: \"0 1 1 32772\""},
        {"*% The printer picture shows",
         "*Item 8=CoverValues: {\r\n  KDMCOVERTYPE_3 NULL Always NULL\r\n}\r\n*% The printer picture shows"},
        {"  KPD_LoadShare NULL NULL LoadShareValues",
         "  KPD_CoverType NULL NULL CoverValues NULL NULL NULL NULL\r\n  KPD_LoadShare NULL NULL LoadShareValues"},
    };
    ASSERT_NO_FATAL_FAILURE(kvdltest::AddSampleCopyPrinter(machine_, "Office", edits));
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
    // The settings ini, where the chapter list is kept between calls.
    machine_.WriteFile(u"C:\\_kvdl\\QX36M754.ini", "");
  }
};

TEST_F(ApiSetLayoutDllTest, SwitchedFunctionsAndTheirTrial) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Session s;
    if (!s.Open(16)) return false;
    bool ok = true;
    // Stapling off ignores the type; switched on, a type the model lacks is
    // refused and the trial leaves the settings as they were.
    Record off;
    off.Put(4, 999).Put(28, 0);
    ok &= Check(s.Set(20, off) == 0, "20 off with an invalid type");
    ok &= Check(s.Read(20, 1, 28) == 0, "20 reads off");
    const std::vector<BYTE> before = s.Devmode();
    Record bad;
    bad.Put(4, 999).Put(28, 1);
    ok &= Check(s.Set(20, bad) == -1 && s.lastError(s.h) == KvdlErrInvalidValue, "20 on with an invalid type");
    ok &= Check(!before.empty() && s.Devmode() == before, "the refused trial leaves the DEVMODE byte for byte");
    Record on;
    on.Put(4, 34).Put(28, 1);
    ok &= Check(s.Set(20, on) == 0, "20 on with type 34");
    ok &= Check(s.Read(20, 1, 4) == 34 && s.Read(20, 1, 28) == 1, "20 reads type 34, on");
    return ok;
  }));
}

TEST_F(ApiSetLayoutDllTest, NupPosterKindsByLevel) {
  EXPECT_TRUE(kvdltest::RunInChildren(2, [&](int child) {
    Session s;
    const std::int32_t level = child == 0 ? 14 : 15;
    if (!s.Open(level)) return false;
    Record poster(2);
    poster.Put(4, 130).Put(28, 1);
    const std::int32_t result = s.Set(14, poster);
    if (level == 14) return Check(result == -1, "14 with 130 at level 14");
    return Check(result == 0, "14 with 130 at level 15") &&
           Check(s.Read(14, 2, 4) == 130 && s.Read(14, 2, 28) == 1, "14 reads type 130, on");
  }));
}

TEST_F(ApiSetLayoutDllTest, DuplexCoversAndHeaderFooter) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Session s;
    if (!s.Open(16)) return false;
    bool ok = true;
    Record duplex;
    duplex.Put(4, 2).Put(8, 50).Put(12, 20).Put(28, 1);
    ok &= Check(s.Set(15, duplex) == 0, "15 with type 2 and binding margins");
    ok &= Check(s.Read(15, 1, 4) == 2 && s.Read(15, 1, 28) == 1, "15 reads type 2, on");

    // Header and footer with a face that is not installed.
    Record hf(2);
    hf.Put(4, 0x1).Text(8, "No Such Face Here").Put(40, 10).Put(44, 1).Put(48, 0);
    ok &= Check(s.Set(47, hf) == -1 && s.lastError(s.h) == KvdlErrFontMissing, "47 with a missing font: 8");

    // Cover type 3 is hidden: refused.
    Record cover;
    cover.Put(4, 3).Put(8, 1).Put(28, 1);
    ok &= Check(s.Set(12, cover) == -1, "12 with hidden cover type 3");
    ok &= Check(s.Read(12, 1, 28) == 0, "12 reads off");

    // Back cover kind 3 needs duplex.
    Record duplexOff;
    duplexOff.Put(4, 2).Put(28, 0);
    ok &= Check(s.Set(15, duplexOff) == 0, "15 off");
    Record back;
    back.Put(4, 3).Put(8, 1);
    ok &= Check(s.Set(64, back) == -1 && s.lastError(s.h) == KvdlErrConflict, "64 kind 3 without duplex: 15");
    return ok;
  }));
}

TEST_F(ApiSetLayoutDllTest, Chapters) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Session s;
    if (!s.Open(16)) return false;
    bool ok = true;
    Record on(2);
    on.Put(4, 1).Put(8, 0);
    ok &= Check(s.Set(67, on) == 0, "67 on without chapters succeeds");
    ok &= Check(s.Read(67, 2, 4) == 0, "67 reads off");
    auto add = [&](std::uint32_t page) {
      Record r(2);
      r.Put(4, 0).Put(8, 1).Put(20, page).Put(24, 1);
      return s.Set(67, r);
    };
    ok &= Check(add(3) == 0 && add(8) == 0, "67 adds two chapters");
    Record remove(2);
    remove.Put(4, 0).Put(8, 2).Put(16, 3);
    ok &= Check(s.Set(67, remove) == -1, "67 deletes chapter 3 of 2: refused");
    remove.Put(16, 1);
    ok &= Check(s.Set(67, remove) == 0, "67 deletes chapter 1");
    remove.Put(16, 2);
    ok &= Check(s.Set(67, remove) == -1, "67 deletes chapter 2 of 1: refused");
    Record clear(2);
    clear.Put(4, 0).Put(8, 3);
    ok &= Check(s.Set(67, clear) == 0, "67 deletes all");
    remove.Put(16, 1);
    ok &= Check(s.Set(67, remove) == -1, "67 deletes chapter 1 of none: refused");
    return ok;
  }));
}

}  // namespace
