// Capability queries on a handle of a printer with the sample model: the
// dispatch rules, the status bitmap, nested questions, the list helpers, the
// counts a handle remembers, and the flag, number, range and record handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_caps_dispatch.h"
#include "code64/exclude/api_caps_lists.h"
#include "code64/exclude/api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/exclude/api_rules.h"
#include "code64/settings/context/value_strings.h"
#include "platform/handles.h"

namespace kvdltest {
namespace {

constexpr std::uint32_t kSources = 2;
constexpr std::uint32_t kMarkSources = 23;
constexpr std::uint32_t kFill = 0xA5A5A5A5u;

// The allowed output trays the fake PJL list answers.
std::vector<std::int32_t> g_trays;
int (*g_realAllowed)(SettingsContext*, std::uint16_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
int FakeAllowed(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                std::int32_t* count) {
  if (item != item::kdmOutputTrayID) return g_realAllowed(ctx, item, capacity, values, count);
  *count = static_cast<std::int32_t>(g_trays.size());
  if (g_trays.empty()) return 0;
  if (values == nullptr || capacity < *count) return 1;
  std::copy(g_trays.begin(), g_trays.end(), values);
  return 0;
}

// Capability 2 replaced: the sources it answers (or its failure) and the
// printer handle the context held while it ran.
std::vector<std::uint32_t> g_sources;
std::int32_t g_sourcesFail = 0;
HANDLE g_seenPrinter = nullptr;
std::int32_t FakeSources(SettingsContext* ctx, std::uint32_t, void* buffer) {
  g_seenPrinter = ctx->printer;
  if (g_sourcesFail != 0) return -1;
  const auto n = static_cast<std::int32_t>(g_sources.size());
  if (buffer == nullptr) return n;
  const std::int32_t written = CapsFit(n, CapsRoom(ctx));
  std::copy_n(g_sources.begin(), written, static_cast<std::uint32_t*>(buffer));
  return written;
}

class ApiCapsTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    ApiSetTables(nullptr);
    if (g_realAllowed != nullptr) CtxSeams().pjlListAllowedValues = g_realAllowed;
    g_realAllowed = nullptr;
    ApiPrinterTest::TearDown();
  }
  // Every capability of the tables is supported; the current level is level.
  void AtLevel(std::int32_t level) {
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(level);
  }
  void Open16(const Edits& edits = {}) {
    Open("Office", edits);
    AtLevel(kApiMaxLevel);
  }
  std::int32_t Caps(std::uint32_t id, void* buffer = nullptr) { return KVDLDrvGetCaps(handle_, id, buffer); }
  std::int32_t Handler(std::uint32_t id, void* buffer = nullptr) {
    return CapsAsk(ctx_, id, buffer, kCapsRoomUnknown, CapsAskRules::HandlerOnly);
  }
  void SetLastError(std::int32_t code) { ApiGetState(handle_)->lastError = code; }
  std::int32_t LastError() { return KVDLDrvGetLastError(handle_); }
  // Shipped tables with capability 2's handler replaced.
  void FakeSourcesRow() {
    const ApiTables* shipped = ApiShippedTables();
    rows_.assign(shipped->capabilityLow, shipped->capabilityLow + shipped->capabilityLowCount);
    for (CapabilityItemRow& r : rows_)
      if (r.id == kSources) r.handler = FakeSources;
    tables_ = *shipped;
    tables_.capabilityLow = rows_.data();
    ApiSetTables(&tables_);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    g_sources.clear();
    g_sourcesFail = 0;
  }
  void FakeTrays(std::vector<std::int32_t> trays) {
    if (g_realAllowed == nullptr) g_realAllowed = CtxSeams().pjlListAllowedValues;
    CtxSeams().pjlListAllowedValues = FakeAllowed;
    g_trays = std::move(trays);
  }
  // The driver directory's ini with KVDLAPIFunc1.
  void SetFunc1(std::uint32_t flags) {
    HANDLE h = nullptr;
    std::u16string name = u"Office";
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    WCHAR path[kMaxPathChars] = {};
    ApiGetDriverIniPath(h, path, kMaxPathChars);
    ClosePrinter(h);
    machine_.WriteFile(path, "[KVDLAPI]\r\nKVDLAPIFunc1=" + std::to_string(flags) + "\r\n");
  }
  std::string AnsiString(std::uint32_t id, int width) {
    std::vector<WCHAR> text(static_cast<std::size_t>(width) + 1);
    ResLoadString(ctx_, id, text.data(), width, 0);
    return plat::ToUtf8(std::u16string(text.data()));
  }

  std::vector<CapabilityItemRow> rows_;
  ApiTables tables_{};
};

TEST_F(ApiCapsTest, DispatchRules) {
  Open16();
  EXPECT_EQ(KVDLDrvGetCaps(0, 1, nullptr), -1);
  EXPECT_EQ(KVDLDrvGetCaps(handle_ + 1000, 1, nullptr), -1);
  // Unknown ids and disabled rows answer 0.
  for (std::uint32_t id : {300u, 58u, 59u, 68u, 0x30001u}) EXPECT_EQ(Caps(id), 0) << id;
  std::uint32_t any[4] = {};
  EXPECT_EQ(Caps(1), 1);
  EXPECT_EQ(Caps(24, any), 1);
  // Freeing a null record answers 1, a block never handed out -1.
  EXPECT_EQ(Caps(0x80000002u, nullptr), 1);
  EXPECT_EQ(Caps(0x80000002u, any), -1);

  // With the controls showing 144 unbound, no page shows it: capability 55
  // is refused by its guard although its handler answers 1; the last error
  // stays. The controls are bound again afterwards.
  const std::int16_t symbol = MdlNodeSymbol(MdlFindItemNode(144, ctx_));
  std::vector<ControlEntry*> unbound;
  while (ControlEntry* c = CtxFindControlBySymbol(ctx_, nullptr, symbol)) {
    if (unbound.size() == 16) break;
    unbound.push_back(c);
    c->symbol = 0;
  }
  ASSERT_EQ(ApiIsItemShown(ctx_, item::kdmPlaneUseCMYKCyan), 0);
  ASSERT_EQ(Handler(55), 1);
  SetLastError(7);
  EXPECT_EQ(Caps(55), 0);
  EXPECT_EQ(LastError(), 7);
  for (ControlEntry* c : unbound) c->symbol = static_cast<std::uint16_t>(symbol);
  EXPECT_EQ(ApiIsItemShown(ctx_, item::kdmPlaneUseCMYKCyan), 1);
  // A success puts the code back, a failure leaves 100.
  EXPECT_EQ(Caps(1), 1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(Caps(113), -1);  // the sample has no creep margin range
  EXPECT_EQ(LastError(), KvdlErrGeneral);

  // Terminal-server mode refuses 49 to 53 and 121 to 123 only.
  ASSERT_EQ(Caps(52), 1);
  CtxSetTSE(ctx_, 1);
  EXPECT_EQ(Caps(52), 0);
  EXPECT_EQ(Handler(52), 1);
  EXPECT_EQ(Caps(31), 1);
  CtxSetTSE(ctx_, 0);

  // A printer that cannot be reopened: -1 and last error 100.
  SetLastError(0);
  WCHAR saved[kPrinterNameChars];
  std::memcpy(saved, ctx_->work->printerName, sizeof saved);
  std::u16string gone = u"Gone";
  std::memcpy(ctx_->work->printerName, gone.c_str(), (gone.size() + 1) * sizeof(WCHAR));
  EXPECT_EQ(Caps(1), -1);
  EXPECT_EQ(LastError(), KvdlErrGeneral);
  std::memcpy(ctx_->work->printerName, saved, sizeof saved);
  // No printer stays open and the context holds none after a call.
  const std::size_t open = plat::OpenHandleCount();
  EXPECT_EQ(Caps(31), 1);
  EXPECT_EQ(plat::OpenHandleCount(), open);
  EXPECT_EQ(ctx_->printer, nullptr);
  EXPECT_EQ(ctx_->printer2, nullptr);
}

TEST_F(ApiCapsTest, StatusBitmapFollowsTheLevel) {
  Open16();
  struct Case {
    std::int32_t level;
    std::int32_t size;
    std::uint32_t highest;  // highest status id with a bit
  };
  for (const Case c : {Case{5, 32, 36}, Case{6, 64, 264}, Case{16, 64, 269}}) {
    AtLevel(c.level);
    std::uint8_t bits[96];
    std::memset(bits, 0xEE, sizeof bits);
    EXPECT_EQ(Caps(0), c.size) << c.level;
    ASSERT_EQ(Caps(0, bits), c.size) << c.level;
    for (int i = c.size; i < 96; ++i) ASSERT_EQ(bits[i], 0xEE) << c.level << " byte " << i;
    std::uint32_t highest = 0;
    for (std::uint32_t id = 1; id <= 8u * static_cast<std::uint32_t>(c.size); ++id) {
      const bool set = (bits[KvdlBitmapByte(id)] & KvdlBitmapMask(id)) != 0;
      if (set) highest = id;
      const ApiIdBounds b = ApiBoundsOfLevel(c.level).status;
      const bool walked = static_cast<std::int32_t>(id) <= b.low || (id >= 257 && static_cast<std::int32_t>(id) <= b.high);
      EXPECT_EQ(set, walked && ApiIsItemSupported(ApiItemKind::Status, id) != 0) << c.level << " status " << id;
    }
    EXPECT_EQ(highest, c.highest) << c.level;
  }
  AtLevel(6);
  std::uint8_t bits[64] = {};
  Caps(0, bits);
  EXPECT_EQ(bits[32] & 0x80, 0x80);  // status 257
}

TEST_F(ApiCapsTest, NestedQuestionsKeepThePrinterHandles) {
  Open16();
  FakeSourcesRow();
  g_sources = {1, 3};
  // Under the dispatch rules the outer call's printer is reused.
  std::u16string name = u"Office";
  HANDLE outer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &outer, nullptr));
  ctx_->printer = outer;
  ctx_->printer2 = outer;
  const std::size_t open = plat::OpenHandleCount();
  EXPECT_EQ(CapsAsk(ctx_, kSources, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch), 2);
  EXPECT_EQ(g_seenPrinter, outer);
  EXPECT_EQ(ctx_->printer, outer);
  EXPECT_EQ(plat::OpenHandleCount(), open);
  // Without one a printer is opened for the question and closed after it.
  ctx_->printer = nullptr;
  ctx_->printer2 = nullptr;
  EXPECT_EQ(CapsAsk(ctx_, kSources, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch), 2);
  EXPECT_NE(g_seenPrinter, nullptr);
  EXPECT_NE(g_seenPrinter, outer);
  EXPECT_EQ(ctx_->printer, nullptr);
  EXPECT_EQ(plat::OpenHandleCount(), open);
  ClosePrinter(outer);
  // The room of a nested question is the caller's.
  std::uint32_t two[3] = {kFill, kFill, kFill};
  g_sources = {1, 2, 3};
  EXPECT_EQ(CapsAsk(ctx_, kSources, two, 2, CapsAskRules::HandlerOnly), 2);
  EXPECT_EQ(two[2], kFill);
}

TEST_F(ApiCapsTest, MarkPaperCountsSourcesOtherThanAll) {
  Open16();
  FakeSourcesRow();
  struct Case {
    std::vector<std::uint32_t> sources;
    std::int32_t fail;
    std::int32_t answer;
  };
  const Case cases[] = {
      {{7, 1}, 0, 0}, {{1, 7, 7}, 0, 0}, {{1, 2, 7}, 0, 1}, {{}, 0, 0}, {{}, 1, 1}, {{3, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    g_sources = c.sources;
    g_sourcesFail = c.fail;
    EXPECT_EQ(Caps(kMarkSources), c.answer) << c.sources.size() << " fail " << c.fail;
    // The nested question ran on the printer this call opened.
    EXPECT_NE(g_seenPrinter, nullptr);
  }
}

TEST_F(ApiCapsTest, AGrownListNeverOverrunsTheCountedBuffer) {
  Open16();
  // The sample's sources: all trays, tray 1, tray 2.
  ASSERT_EQ(Caps(kSources), 3);
  // The large-capacity tray is switched on between the two calls.
  CtxSetItemValue(ctx_, item::kdmSourceOptionTypeLCT1, 1);
  std::uint32_t buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), kFill);
  EXPECT_EQ(Caps(kSources, buffer), 3);
  EXPECT_EQ(std::vector<std::uint32_t>(buffer, buffer + 4), (std::vector<std::uint32_t>{7, 1, 3, kFill}));
  // A new count call lets the fill write the whole list.
  EXPECT_EQ(Caps(kSources), 4);
  EXPECT_EQ(Caps(kSources, buffer), 4);
  EXPECT_EQ(std::vector<std::uint32_t>(buffer, buffer + 5), (std::vector<std::uint32_t>{7, 1, 3, 11, kFill}));
  // A shrunk list writes what there is.
  CtxSetItemValue(ctx_, item::kdmSourceOptionTypeLCT1, 0);
  std::fill(std::begin(buffer), std::end(buffer), kFill);
  EXPECT_EQ(Caps(kSources, buffer), 3);
  EXPECT_EQ(buffer[3], kFill);
  // Without an earlier count the current count is written.
  CapsForgetHandle(handle_);
  CtxSetItemValue(ctx_, item::kdmSourceOptionTypeLCT1, 1);
  EXPECT_EQ(Caps(kSources, buffer), 4);
}

TEST_F(ApiCapsTest, OutputTraysStartWithZero) {
  Open16();
  struct Case {
    std::vector<std::int32_t> allowed;
    std::vector<std::uint32_t> listed;
  };
  const Case cases[] = {
      {{0, 1}, {0}}, {{1, 2, 3}, {0, 1, 2, 3}}, {{}, {0}}, {{5}, {0}}, {{2, 0, 5}, {0, 2, 5}},
  };
  for (const Case& c : cases) {
    FakeTrays(c.allowed);
    const auto n = static_cast<std::int32_t>(c.listed.size());
    EXPECT_EQ(ListAllowedValues(ctx_, 6, nullptr, item::kdmOutputTrayID, kCapsRoomUnknown), n);
    std::vector<std::uint32_t> out(c.listed.size() + 1, kFill);
    EXPECT_EQ(ListAllowedValues(ctx_, 6, out.data(), item::kdmOutputTrayID, kCapsRoomUnknown), n);
    std::vector<std::uint32_t> want = c.listed;
    want.push_back(kFill);
    EXPECT_EQ(out, want) << c.allowed.size();
    // A room smaller than the list cuts it.
    std::vector<std::uint32_t> two(3, kFill);
    EXPECT_EQ(ListAllowedValues(ctx_, 6, two.data(), item::kdmOutputTrayID, 2), std::min(n, 2));
    EXPECT_EQ(two[2], kFill);
  }
}

// Model lists for the name tests: codes {1, 3} named "One" and "Three", or
// a name list one longer than the codes.
std::int32_t TwoCodes(SettingsContext*, std::uint16_t* out, std::int32_t capacity, std::uint16_t) {
  const std::uint16_t codes[] = {1, 3};
  if (out != nullptr) std::copy_n(codes, std::min(capacity, 2), out);
  return out != nullptr ? std::min(capacity, 2) : 2;
}
std::int32_t NamesOf(WCHAR* out, std::int32_t capacity, std::int32_t width, std::vector<std::u16string> names) {
  const auto n = static_cast<std::int32_t>(names.size());
  if (out == nullptr) return n;
  const std::int32_t written = std::min(capacity, n);
  for (std::int32_t i = 0; i < written; ++i) {
    std::u16string s = names[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(width - 1));
    std::copy(s.begin(), s.end(), out + i * width);
    out[i * width + static_cast<std::int32_t>(s.size())] = 0;
  }
  return written;
}
std::int32_t TwoNames(SettingsContext*, WCHAR* out, std::int32_t capacity, std::int32_t width, std::uint16_t) {
  return NamesOf(out, capacity, width, {u"One", u"Three"});
}
std::int32_t ThreeNames(SettingsContext*, WCHAR* out, std::int32_t capacity, std::int32_t width, std::uint16_t) {
  return NamesOf(out, capacity, width, {u"One", u"Three", u"Extra"});
}

TEST_F(ApiCapsTest, AllowedValueNames) {
  Open16();
  InstallBesideDriver("QX36L7us.dll");
  constexpr int kWidth = 24;
  constexpr std::uint16_t kNoRow = 999;  // no PJL option row: nothing allowed
  EXPECT_EQ(ListAllowedValues(ctx_, 3, nullptr, kNoRow, kCapsRoomUnknown), 0);
  EXPECT_EQ(ListAllowedValueNames(ctx_, 3, nullptr, kNoRow, kWidth, TwoCodes, TwoNames, kCapsRoomUnknown), -1);
  char slots[4 * kWidth];
  EXPECT_EQ(ListAllowedValueNames(ctx_, 3, slots, kNoRow, kWidth, TwoCodes, TwoNames, kCapsRoomUnknown), -1);

  // Sources {7, 1, 3}: 7 is not among the codes and gets string 204.
  std::memset(slots, 'x', sizeof slots);
  ASSERT_EQ(
      ListAllowedValueNames(ctx_, 3, nullptr, item::dmDefaultSource, kWidth, TwoCodes, TwoNames, kCapsRoomUnknown), 3);
  ASSERT_EQ(ListAllowedValueNames(ctx_, 3, slots, item::dmDefaultSource, kWidth, TwoCodes, TwoNames, kCapsRoomUnknown),
            3);
  const std::string unnamed = AnsiString(kCapsUnnamedValueString, kScratchTextChars);
  ASSERT_FALSE(unnamed.empty());
  EXPECT_EQ(std::string(slots), unnamed.substr(0, kWidth - 1));
  EXPECT_EQ(std::string(slots + kWidth), "One");
  EXPECT_EQ(std::string(slots + 2 * kWidth), "Three");
  EXPECT_EQ(slots[3 * kWidth], 'x');
  // Codes and names that differ in number fail.
  EXPECT_EQ(
      ListAllowedValueNames(ctx_, 3, slots, item::dmDefaultSource, kWidth, TwoCodes, ThreeNames, kCapsRoomUnknown), -1);
  // The room cuts the names too.
  std::memset(slots, 'x', sizeof slots);
  EXPECT_EQ(ListAllowedValueNames(ctx_, 3, slots, item::dmDefaultSource, kWidth, TwoCodes, TwoNames, 1), 1);
  EXPECT_EQ(slots[kWidth], 'x');
}

// A code list that finds one more code each time it is run.
int g_growing = 0;
std::int32_t GrowingCodes(SettingsContext*, std::uint16_t* out, std::int32_t capacity, std::uint16_t) {
  const std::int32_t n = 2 + g_growing++;
  if (out == nullptr) return n;
  const std::int32_t written = std::min(capacity, n);
  for (std::int32_t i = 0; i < written; ++i) out[i] = static_cast<std::uint16_t>(10 + i);
  return written;
}

TEST_F(ApiCapsTest, ModelListsAndNamesByStringId) {
  Open16();
  // A second run that finds more codes writes no more than the first count.
  g_growing = 0;
  std::uint32_t codes[4] = {kFill, kFill, kFill, kFill};
  EXPECT_EQ(ListModelCodes32(ctx_, 10, codes, 8, GrowingCodes, kCapsRoomUnknown), 2);
  EXPECT_EQ(std::vector<std::uint32_t>(codes, codes + 3), (std::vector<std::uint32_t>{10, 11, kFill}));
  // Names converted to ANSI slots.
  char names[3 * kCapsName64];
  std::memset(names, 'x', sizeof names);
  EXPECT_EQ(ListModelNamesAnsi(ctx_, 11, nullptr, kCapsName64, 8, TwoNames, kCapsRoomUnknown), 2);
  EXPECT_EQ(ListModelNamesAnsi(ctx_, 11, names, kCapsName64, 8, TwoNames, kCapsRoomUnknown), 2);
  EXPECT_EQ(std::string(names + kCapsName64), "Three");
  EXPECT_EQ(names[2 * kCapsName64], 'x');

  // The load-share setting's value ids are in the value-string table: mode
  // 0 names each allowed code by its mapped string.
  InstallBesideDriver("QX36L7us.dll");
  const std::int32_t n = MdlListAllowedCodes32(ctx_, nullptr, 0, item::kdmLoadShare);
  ASSERT_GT(n, 0);
  std::vector<std::uint32_t> allowed(static_cast<std::size_t>(n));
  MdlListAllowedCodes32(ctx_, allowed.data(), n, item::kdmLoadShare);
  std::vector<char> slots(static_cast<std::size_t>(n + 1) * kCapsName64, 'x');
  EXPECT_EQ(ListChoiceNamesByStringId(ctx_, 267, nullptr, item::kdmLoadShare, kCapsName64, 0, kCapsRoomUnknown), n);
  ASSERT_EQ(ListChoiceNamesByStringId(ctx_, 267, slots.data(), item::kdmLoadShare, kCapsName64, 0, kCapsRoomUnknown),
            n);
  const SettingsItem* item = CtxFindItem(ctx_, item::kdmLoadShare);
  ASSERT_NE(item, nullptr);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint16_t last = 0;
    for (const ValueMapPair* p = item->side->valueMap; p->id != 0; ++p)
      if (p->value == allowed[static_cast<std::size_t>(i)] && CapFindValueString(p->id) != 0)
        last = CapFindValueString(p->id);
    ASSERT_NE(last, 0) << i;
    ASSERT_FALSE(AnsiString(last, kCapsName64).empty()) << last;
    EXPECT_EQ(std::string(&slots[static_cast<std::size_t>(i) * kCapsName64]), AnsiString(last, kCapsName64)) << i;
  }
  EXPECT_EQ(slots[static_cast<std::size_t>(n) * kCapsName64], 'x');
  EXPECT_EQ(ListChoiceNamesByStringId(ctx_, 267, slots.data(), item::kdmLoadShare, kCapsName64, 2, kCapsRoomUnknown),
            -1);
  // The value-string table: 57 rows, then zeros.
  EXPECT_EQ(TblGetValueStringPairs()[kValueStringPairCount].valueId, 0);
  EXPECT_EQ(CapFindValueString(2284), 261);
  EXPECT_EQ(CapFindValueString(3228), 13652);
  EXPECT_EQ(CapFindValueString(1), 0);
}

TEST_F(ApiCapsTest, ColourPrintingUnderTheColourLock) {
  Open16();
  constexpr std::uint16_t kMachineColour = 234;
  constexpr std::uint16_t kLockColour = 10426;
  constexpr std::uint16_t kLockInfo = 1209;
  struct Case {
    std::uint64_t colour;
    std::uint64_t lock;
    std::uint64_t info;
    std::int32_t answer;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 1, 0}, {1, 1, 2, 1}, {0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    CtxSetItemValue(ctx_, kMachineColour, c.colour);
    CtxSetItemValue(ctx_, kLockColour, c.lock);
    CtxSetItemValue(ctx_, kLockInfo, c.info);
    EXPECT_EQ(Handler(8), c.answer) << c.colour << c.lock << c.info;
    EXPECT_EQ(Handler(0x30000), static_cast<std::int32_t>(c.colour));
  }
}

TEST_F(ApiCapsTest, LevelsFunctionFlagsAndOperatingSystem) {
  Open16();
  struct Case {
    std::uint32_t id;
    std::int32_t level;
    std::uint32_t func1;
    std::int32_t answer;
  };
  const Case cases[] = {
      {118, 14, 0x200, 0}, {118, 15, 0x200, 1}, {118, 16, 0x1FF, 0}, {57, 16, 0x4, 1}, {57, 16, 0x3, 0},
      {74, 9, 0, 0},       {74, 10, 0, 1},      {95, 12, 0, 0},      {95, 13, 0, 1},
  };
  for (const Case& c : cases) {
    SetFunc1(c.func1);
    AtLevel(c.level);
    EXPECT_EQ(Caps(c.id), c.answer) << c.id << " at level " << c.level;
  }
  AtLevel(16);
  CtxSetOSKind(ctx_, static_cast<int>(DmOSKind::NT4));
  EXPECT_EQ(Caps(276), 0);
  CtxSetOSKind(ctx_, static_cast<int>(DmOSKind::NT5));
  EXPECT_EQ(Caps(276), 1);
}

TEST_F(ApiCapsTest, RecordsAndRanges) {
  Open16();
  // 13 packs the largest custom size with or without a buffer.
  std::int16_t size16[2] = {};
  const std::uint32_t packed = MdlGetFreeSizeLimit16(ctx_, size16, 5);
  EXPECT_EQ(static_cast<std::uint32_t>(Caps(13)), packed);
  std::uint16_t got16[2] = {};
  EXPECT_EQ(static_cast<std::uint32_t>(Caps(13, got16)), packed);
  EXPECT_EQ(packed, (static_cast<std::uint32_t>(got16[1]) << 16) | got16[0]);
  std::int32_t got32[2] = {};
  EXPECT_EQ(Caps(125, got32), 1);
  MdlGetFreeSizeLimit16(ctx_, size16, 4);
  EXPECT_EQ(got32[0], size16[0]);
  EXPECT_EQ(got32[1], size16[1]);
  // Scale limits: {400, 400} and {25, 25} in the sample.
  std::int16_t scale[2] = {};
  EXPECT_EQ(Caps(20, scale), (400 << 16) | 400);
  EXPECT_EQ(Caps(21, nullptr), (25 << 16) | 25);
  // Margins: 1200-dpi dots of the model in 0.1 mm, shifts below 0 keep
  // their sign; the sample has no creep margins.
  const auto mm10 = [](std::int32_t dots) { return static_cast<std::int32_t>(UnitDotsToDisplay(1, dots, 1200)); };
  struct Range {
    std::uint32_t id;
    std::int32_t answer;
  };
  for (const Range r : {Range{26, mm10(300)}, Range{27, 0}, Range{28, mm10(300)}, Range{29, 0},
                        Range{35, mm10(300)}, Range{36, -mm10(300)}, Range{37, mm10(300)}, Range{38, -mm10(300)},
                        Range{113, -1}, Range{114, -1}, Range{115, -1}, Range{116, -1}})
    EXPECT_EQ(Caps(r.id), r.answer) << r.id;
  // Colour ranges as unsigned 16-bit numbers; copies; the password length.
  EXPECT_EQ(Caps(262), 100);
  EXPECT_EQ(Caps(263), 0);
  EXPECT_EQ(Caps(17), 999);
  EXPECT_EQ(Caps(83), 8);
  EXPECT_EQ(Caps(1, nullptr), 1);
}

TEST_F(ApiCapsTest, ScaleLimitNeedsBothRanges) {
  Open16({{"*OpenUI *KPD_ScaleV: Numeric\r\n*NumericValue: 1 \"0 100 25 400 1 0 0 0\"\r\n*CloseUI\r\n", ""}});
  std::int16_t scale[2] = {7, 7};
  EXPECT_EQ(Caps(20, scale), -1);
  EXPECT_EQ(Caps(21), -1);
  EXPECT_EQ(scale[0], 7);
  EXPECT_EQ(LastError(), KvdlErrGeneral);
}

}  // namespace
}  // namespace kvdltest
