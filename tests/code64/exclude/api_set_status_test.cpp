// KVDLDrvSetStatus on a handle of the sample printer, through the linked
// objects, with status rows injected through the table pointer: fake set
// handlers write a DEVMODE, device-record or work-record setting, store a
// setting at once, or fail. The guards, the record versions, the change
// scan with its special rows, the roll-back of a failed call and the
// administrator's locks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_set_status.h"
#include "code64/exclude/api_tables.h"
#include "code64/exclude/api_verify.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/job_side.h"
#include "platform/gdi/fault_plan.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kAuthMode = 10354;
constexpr std::uint16_t kLockColor = 10426;

// The fake set handler runs what the test put here.
std::function<std::int32_t(SettingsContext*, const BYTE*)> g_set;
int g_setCalls = 0;
std::int32_t FakeSet(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  ++g_setCalls;
  return g_set ? g_set(ctx, static_cast<const BYTE*>(record)) : 1;
}
std::int32_t FakeVerifyFails(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return -1; }

struct Record {
  std::array<BYTE, 1024> bytes{};
  explicit Record(std::uint32_t version = 1) { Put(0, version); }
  Record& Put(std::uint32_t offset, std::uint32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return *this;
  }
  void* data() { return bytes.data(); }
};

std::string Hex(const BYTE* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
    s += (i % 32 == 31) ? '\n' : ' ';
  }
  return s;
}

bool Bit(const std::array<std::uint8_t, 64>& bits, std::uint32_t id) {
  return (bits[KvdlBitmapByte(id)] & KvdlBitmapMask(id)) != 0;
}

class ApiSetStatusTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    ApiSetTables(nullptr);
    g_set = nullptr;
    g_setCalls = 0;
    ApiPrinterTest::TearDown();
  }
  // Every status item is supported; the current level is level.
  void AtLevel(std::int32_t level) {
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(level);
  }
  void Open16(const Edits& edits = {}) {
    Open("Office", edits);
    AtLevel(kApiMaxLevel);
  }
  // The shipped status rows with these put in place of the rows of their ids.
  void Inject(const std::vector<StatusItemRow>& rows) {
    const ApiTables* shipped = ApiShippedTables();
    low_.assign(shipped->statusLow, shipped->statusLow + shipped->statusLowCount);
    high_.assign(shipped->statusHigh, shipped->statusHigh + shipped->statusHighCount);
    for (const StatusItemRow& r : rows) {
      for (auto* list : {&low_, &high_})
        for (StatusItemRow& have : *list)
          if (have.id == r.id) have = r;
    }
    tables_ = *shipped;
    tables_.statusLow = low_.data();
    tables_.statusHigh = high_.data();
    ApiSetTables(&tables_);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
  }
  // A row of id with the fake set handler, the given verify handler, main
  // setting and linked settings.
  static StatusItemRow Row(std::uint32_t id, ApiSetHandler verify = nullptr, std::uint32_t main = 0,
                           std::initializer_list<std::uint16_t> linked = {}, std::uint32_t version = 1) {
    StatusItemRow r{id, 1, version, main, FakeSet, verify, nullptr, {}};
    int j = 0;
    for (std::uint16_t s : linked) r.linked[j++] = s;
    return r;
  }
  std::int32_t Set(std::uint32_t id, void* record, std::array<std::uint8_t, 64>* bits = nullptr,
                   std::int32_t mode = 0) {
    return KVDLDrvSetStatus(handle_, id, record, bits != nullptr ? bits->data() : nullptr, mode);
  }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx_, id); }
  std::int32_t LastError() { return KVDLDrvGetLastError(handle_); }
  std::vector<BYTE> Block() { return std::vector<BYTE>(ctx_->block, ctx_->block + kSettingsBlockSize); }
  std::u16string IniValue(const WCHAR* key) {
    WCHAR value[300] = {};
    IniGetString(u"Office", key, u"<none>", value, 300, CtxGetSettingsIniPath(ctx_));
    return value;
  }

  std::vector<StatusItemRow> low_, high_;
  ApiTables tables_{};
};

// ---- Guards and versions ----

// Each guard refuses with its code and changes nothing; the versions decide
// the result; a null bitmap is allowed.
TEST_F(ApiSetStatusTest, GuardsAndVersions) {
  Open16({{"*OpenUI *KPD_FuncSelectScale: Boolean",
           "*OpenUI *KPD_UseUserMacro: Boolean\n*DefaultKPD_UseUserMacro: False\n*CloseUI\n"
           "*OpenUI *KPD_FuncSelectScale: Boolean"}});
  Inject({Row(9), Row(29), Row(40), Row(70), Row(79, nullptr, 543), Row(22, nullptr, item::kdmStapleType)});
  g_set = [](SettingsContext* ctx, const BYTE* r) {
    std::uint32_t v = 0;
    std::memcpy(&v, r + 4, 4);
    CtxSetItemValue(ctx, item::dmCopies, v);
    return 1;
  };
  CtxSetItemValue(ctx_, item::kdmFuncSelectStaple, 0);  // the staple type is disabled
  struct Case {
    const char* what;
    std::uint32_t id;
    std::uint32_t version;
    std::int32_t mode;
    bool nullRecord;
    std::int32_t level;
    int tse;
    std::int32_t result;
    std::int32_t code;  // -2: the earlier code stays
    bool changes;
  };
  const Case cases[] = {
      {"newer record, mode 2", 9, 2, 2, false, 16, 0, 1, -2, false},
      {"newer record, mode 0", 9, 2, 0, false, 16, 0, 1, -2, true},
      {"same version", 9, 1, 0, false, 16, 0, 0, -2, true},
      {"record null", 9, 1, 0, true, 16, 0, -1, KvdlErrMissingPointer, false},
      {"status 36 has no set handler", 36, 1, 0, false, 16, 0, -1, KvdlErrGeneral, false},
      {"status 37 is not supported", 37, 1, 0, false, 16, 0, -1, KvdlErrNotSupported, false},
      {"status 70 below level 15", 70, 1, 0, false, 14, 0, -1, KvdlErrNotSupported, false},
      {"status 70 at level 15", 70, 1, 0, false, 15, 0, 0, -2, true},
      {"job action in terminal-server mode", 29, 1, 0, false, 16, 1, -1, KvdlErrTerminalServer, false},
      {"colour item, user macro not at 160", 40, 1, 0, false, 16, 0, -1, KvdlErrUserMacro, false},
      {"guarded main setting not shown", 79, 1, 0, false, 16, 0, -1, KvdlErrNotSupported, false},
      {"main setting disabled", 22, 1, 0, false, 16, 0, -1, KvdlErrInvalidValue, false},
  };
  std::uint32_t copies = 2;
  for (const Case& c : cases) {
    ApiSetCurrentLevel(c.level);
    ApiGetState(handle_)->lastError = 55;
    CtxSetTSE(ctx_, c.tse);
    CtxSetItemValue(ctx_, item::dmCopies, 1);
    const int callsBefore = g_setCalls;
    Record r(c.version);
    r.Put(4, ++copies);
    EXPECT_EQ(Set(c.id, c.nullRecord ? nullptr : r.data(), nullptr, c.mode), c.result) << c.what;
    EXPECT_EQ(LastError(), c.code == -2 ? 55 : c.code) << c.what;
    EXPECT_EQ(g_setCalls != callsBefore, c.changes) << c.what;
    EXPECT_EQ(Value(item::dmCopies), c.changes ? copies : 1u) << c.what;
  }
  CtxSetTSE(ctx_, 0);
  // With the user macro at 160 the colour item goes on.
  ApiSetCurrentLevel(16);
  CtxSetItemValue(ctx_, item::kdmUseUserMacro, 1);
  CtxSetItemValue(ctx_, item::kdmUserPrintMacro, 160);
  if (Value(item::kdmUserPrintMacro) == 160) {
    Record r;
    EXPECT_EQ(Set(40, r.data()), 0);
  }
}

// A roll-back copy that cannot be had refuses the call: code 100, nothing
// changed, the caller's bitmap untouched.
TEST_F(ApiSetStatusTest, NoRollBackCopyRefusesTheCall) {
  Open16();
  Inject({Row(9)});
  g_set = [](SettingsContext* ctx, const BYTE*) {
    CtxSetItemValue(ctx, item::dmCopies, 7);
    return 1;
  };
  std::array<std::uint8_t, 64> bits;
  bits.fill(0xA5);
  const std::vector<BYTE> before = Block();
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, kSettingsBlockSize - 1, 0});
    Record r;
    EXPECT_EQ(Set(9, r.data(), &bits), -1);
  }
  EXPECT_EQ(LastError(), KvdlErrGeneral);
  EXPECT_EQ(g_setCalls, 0);
  EXPECT_EQ(Block(), before);
  for (std::uint8_t b : bits) EXPECT_EQ(b, 0xA5);
}

// ---- The change scan ----

// The N-up type the model forces back to its sibling (type 3 on a custom
// paper becomes 1) sets status 14's own bit; the duplex pairs set 15's.
TEST_F(ApiSetStatusTest, ForcedSiblingsSetTheirOwnBit) {
  Open16();
  Inject({Row(14, nullptr, 0, {56, 91, 92}, 2), Row(15, nullptr, 0, {58, 94})});
  CtxSetItemValue(ctx_, item::dmPaperSize, 256);
  g_set = [](SettingsContext* ctx, const BYTE* r) {
    std::uint32_t v = 0;
    std::memcpy(&v, r + 4, 4);
    CtxSetItemValue(ctx, item::kdmNUPType, v);
    return 1;
  };
  std::array<std::uint8_t, 64> bits{};
  Record nup;
  nup.Put(4, 3);
  ASSERT_EQ(Set(14, nup.data(), &bits), 0);
  EXPECT_EQ(Value(item::kdmNUPType), 1u);
  EXPECT_TRUE(Bit(bits, 14));

  // The pairs of (duplex type now, type asked): the handler writes the type
  // now, as a forced sibling would leave it.
  struct Pair {
    std::uint32_t now, asked;
    bool bit;
  };
  const Pair pairs[] = {{18, 17, true}, {17, 18, true}, {17, 19, true}, {21, 20, true},
                        {20, 21, true}, {20, 22, true}, {17, 17, false}, {18, 19, false}};
  for (const Pair& p : pairs) {
    g_set = [&](SettingsContext* ctx, const BYTE*) {
      CtxSetItemValue(ctx, item::kdmFuncSelectDuplex, 1);
      CtxSetItemValue(ctx, item::kdmDuplexType, p.now);
      return 1;
    };
    Record r;
    r.Put(4, p.asked);
    ASSERT_EQ(Set(15, r.data(), &bits), 0);
    EXPECT_EQ(Value(item::kdmDuplexType), p.now);
    EXPECT_EQ(Bit(bits, 15), p.bit) << p.now << " " << p.asked;
  }
}

// A linked setting that became disabled is never reported; one that became
// hidden is; one hidden before and after is not.
TEST_F(ApiSetStatusTest, DisabledAndHiddenLinkedSettings) {
  Open16();
  // Row 22 watches the staple type (disabled while stapling is off), row 23
  // the duplex type (hidden while duplex is off).
  Inject({Row(9), Row(22, nullptr, 0, {item::kdmStapleType}), Row(23, nullptr, 0, {item::kdmDuplexType})});
  struct Case {
    const char* what;
    std::uint64_t stapleBefore, stapleAfter, duplexBefore, duplexAfter;
    bool bit22, bit23;
  };
  const Case cases[] = {
      {"both on before and after", 1, 1, 1, 1, true, true},
      {"became disabled / hidden", 1, 0, 1, 0, false, true},
      {"hidden before and after", 1, 1, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    CtxSetItemValue(ctx_, item::kdmFuncSelectStaple, c.stapleBefore);
    CtxSetItemValue(ctx_, item::kdmFuncSelectDuplex, c.duplexBefore);
    const std::uint64_t staple = Value(item::kdmStapleType), duplex = Value(item::kdmDuplexType);
    g_set = [&](SettingsContext* ctx, const BYTE*) {
      CtxSetItemValue(ctx, item::kdmFuncSelectStaple, c.stapleAfter);
      CtxSetItemValue(ctx, item::kdmFuncSelectDuplex, c.duplexAfter);
      CtxSetItemValue(ctx, item::kdmStapleType, staple == 33 ? 34 : 33);
      CtxSetItemValue(ctx, item::kdmDuplexType, duplex == 1 ? 2 : 1);
      return 1;
    };
    std::array<std::uint8_t, 64> bits{};
    Record r;
    ASSERT_EQ(Set(9, r.data(), &bits), 0) << c.what;
    ASSERT_NE(Value(item::kdmDuplexType), duplex) << c.what;
    EXPECT_EQ(Bit(bits, 22), c.bit22) << c.what;
    EXPECT_EQ(Bit(bits, 23), c.bit23) << c.what;
  }
}

// Status 18 is reported only while the model gives a shift-margin range.
TEST_F(ApiSetStatusTest, Status18NeedsAShiftMarginRange) {
  for (bool range : {true, false}) {
    SCOPED_TRACE(range ? "with a range" : "without a range");
    if (range) {
      Open16();
    } else {
      Open("NoShift", {{"*OpenUI *KPD_ShiftMarginY: Numeric\r\n*NumericValue: \"0 0 -300 300\"\r\n*CloseUI\r\n", ""}});
      AtLevel(kApiMaxLevel);
    }
    Inject({Row(9)});
    g_set = [](SettingsContext* ctx, const BYTE*) {
      CtxSetItemValue(ctx, item::kdmFuncSelectMargin, 1);
      CtxSetItemValue(ctx, item::kdmShiftDir, CtxGetItemValue(ctx, item::kdmShiftDir) == 1 ? 2 : 1);
      return 1;
    };
    std::array<std::uint8_t, 64> bits{};
    Record r;
    ASSERT_EQ(Set(9, r.data(), &bits), 0);
    EXPECT_EQ(Bit(bits, 18), range);
    // The next printer's handle starts as the fixture's does; the last one
    // is closed by the fixture.
    if (range) {
      KVDLDrvDisable(handle_);
      handle_ = 0;
      ApiSetTables(nullptr);
      ApiResetProcessState();
      DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    }
  }
}

// At level 5 the bitmap is 32 bytes (the rest of the caller's buffer stays
// as it was) and status 35 sets kdmUseUserMacro.
TEST_F(ApiSetStatusTest, Level5BitmapAndUserMacro) {
  Open16();
  Inject({Row(35, nullptr, 144, {144, 145, 146, 147}), Row(9)});
  ApiSetCurrentLevel(5);
  CtxSetItemValue(ctx_, item::kdmUseUserMacro, 0);
  std::array<std::uint8_t, 64> bits;
  bits.fill(0xEE);
  Record r;
  ASSERT_EQ(Set(35, r.data(), &bits), 0);
  EXPECT_EQ(Value(item::kdmUseUserMacro), 1u);
  for (int i = 32; i < 64; ++i) EXPECT_EQ(bits[i], 0xEE) << i;
  for (int i = 0; i < 32; ++i) EXPECT_NE(bits[i], 0xEE) << i;
}

// Every set but 50 and 56 leaves kdmPresetNo at value id 255.
TEST_F(ApiSetStatusTest, PresetNumberAfterASet) {
  Open16();
  Inject({Row(9), Row(50), Row(56, nullptr, 0, {}, 2)});
  for (std::uint32_t id : {9u, 50u, 56u}) {
    CtxSetItemValue(ctx_, item::kdmPresetNo, 3);
    Record r;
    ASSERT_EQ(Set(id, r.data()), 0) << id;
    // Value id 255 has no stored value of its own: the byte holds 255, read
    // back as -1 (no preset).
    EXPECT_EQ(Value(item::kdmPresetNo), id == 9 ? 0xFFFFFFFFu : 3u) << id;
  }
}

// ---- Failures and roll-back ----

// A verify failure: -1 with code 7, the settings block and chapter list
// byte-identical to before the call (the device record too), the bitmap
// cleared, "PrnMethod" in the settings ini back to its value.
TEST_F(ApiSetStatusTest, VerifyFailureRollsEverythingBack) {
  Open16();
  Inject({Row(10, FakeVerifyFails, 0, {209})});
  ApiGetState(handle_)->lastError = 55;
  const std::u16string method = IniValue(u"PrnMethod");
  const std::vector<BYTE> before = Block();
  JobSide* side = JobSideOf(ctx_);
  const bool chapters = side != nullptr && side->chapters != nullptr && Value(item::wdmChapterMax) > 0;
  ASSERT_TRUE(chapters) << "the sample printer keeps a chapter list";
  std::vector<BYTE> listBefore;
  if (chapters) {
    const auto* p = reinterpret_cast<const BYTE*>(side->chapters);
    listBefore.assign(p, p + (UcfChapterCapacity(ctx_) + 1) * sizeof(ChapterEntry));
  }
  g_set = [](SettingsContext* ctx, const BYTE*) {
    CtxSetItemValue(ctx, item::kdmPrnMethod, CtxGetItemValue(ctx, item::kdmPrnMethod) == 1 ? 3 : 1);
    CtxSetItemValue(ctx, kAuthMode, 1);
    CtxSetItemValue(ctx, item::wdmFreeSizeWidth, CtxGetItemValue(ctx, item::wdmFreeSizeWidth) + 100);
    const std::uint32_t pages[] = {5, 0};
    UcfMergeChapters(ctx, pages, nullptr);
    return 1;
  };
  std::array<std::uint8_t, 64> bits;
  bits.fill(0xFF);
  Record r;
  EXPECT_EQ(Set(10, r.data(), &bits), -1);
  EXPECT_EQ(LastError(), KvdlErrInvalidValue);
  const std::vector<BYTE> after = Block();
  EXPECT_TRUE(after == before) << "before:\n" << Hex(before.data(), before.size()) << "after:\n"
                               << Hex(after.data(), after.size());
  for (std::uint8_t b : bits) EXPECT_EQ(b, 0);
  EXPECT_EQ(IniValue(u"PrnMethod"), method);
  if (chapters) {
    const auto* p = reinterpret_cast<const BYTE*>(side->chapters);
    EXPECT_TRUE(std::equal(listBefore.begin(), listBefore.end(), p));
  }
}

// A set handler that fails without a code of its own leaves 7; a
// successful call keeps the earlier code.
TEST_F(ApiSetStatusTest, LastErrorOfTheSet) {
  Open16();
  Inject({Row(9)});
  ApiGetState(handle_)->lastError = 55;
  g_set = [](SettingsContext*, const BYTE*) { return 0; };
  Record r;
  EXPECT_EQ(Set(9, r.data()), -1);
  EXPECT_EQ(LastError(), KvdlErrInvalidValue);
  ApiGetState(handle_)->lastError = 55;
  g_set = nullptr;
  EXPECT_EQ(Set(9, r.data()), 0);
  EXPECT_EQ(LastError(), 55);
}

// The administrator's colour lock holds against a set: the re-merge puts
// the locked colour back, the verify notices, the call fails with 7 and
// rolls back.
TEST_F(ApiSetStatusTest, LockedColourRefusesStatus5) {
  Open16();
  Inject({{5, 1, 1, 15, FakeSet, ApiVerifyPlain, nullptr, {15}}});
  {
    // The locked colour (gray) as the administrator stores it.
    const std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE h = nullptr;
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    DWORD gray = 1;
    std::u16string key = u"LockColorData";
    EXPECT_EQ(SetPrinterDataW(h, key.data(), REG_BINARY, reinterpret_cast<BYTE*>(&gray), sizeof gray),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    plat::SetThreadIdentity(saved);
  }
  CtxSetItemValue(ctx_, kLockColor, 1);
  CtxSetItemValue(ctx_, item::dmColor, 1);
  g_set = [](SettingsContext* ctx, const BYTE* r) {
    std::uint32_t v = 0;
    std::memcpy(&v, r + 4, 4);
    CtxSetItemValue(ctx, item::dmColor, v);
    return 1;
  };
  const std::vector<BYTE> before = Block();
  Record r;
  r.Put(4, 2);
  EXPECT_EQ(Set(5, r.data()), -1);
  EXPECT_EQ(LastError(), KvdlErrInvalidValue);
  EXPECT_EQ(Value(item::dmColor), 1u);
  EXPECT_TRUE(Block() == before);
  // Without the lock the same set goes through.
  CtxSetItemValue(ctx_, kLockColor, 0);
  EXPECT_EQ(Set(5, r.data()), 0);
  EXPECT_EQ(Value(item::dmColor), 2u);
}

}  // namespace
}  // namespace kvdltest
