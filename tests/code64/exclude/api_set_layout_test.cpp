// The paper, layout and finishing set handlers through KVDLDrvSetStatus on
// a handle of the sample printer, with the linked objects: the switched
// functions and their trial, the custom paper size, N-up kinds, duplex
// with binding margins and its lock, the watermark choice, header and
// footer, covers, the margin functions and the chapters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_set_layout.h"
#include "code64/exclude/api_set_single.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "platform/spooler/devmode.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kHFDate = 100;
constexpr std::uint16_t kLockNupKind = 10421, kLockDuplex = 10423;

// A record of the given version with 32-bit fields and texts.
struct Record {
  std::array<BYTE, 512> bytes{};
  explicit Record(std::uint32_t version = 1) { Put(0, version); }
  Record& Put(std::size_t offset, std::uint32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return *this;
  }
  Record& Text(std::size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text) + 1);
    return *this;
  }
  std::uint32_t Get(std::size_t offset) const {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  void* data() { return bytes.data(); }
};

// The N-up kind and type as ranges, so that the poster types 129 and 130
// and their kind 11, which the sample's value lists do not name, are
// offered; cover type 3 hidden by a rule; the custom sizes' ranges (1200-dpi
// dots) moved a little, the paper length's up to a size beyond what a
// DEVMODE short carries.
const std::vector<std::pair<std::string, std::string>> kLayoutEdits = {
    {"*NumericValue: 1 \"0 9921 4252 14400\"", "*NumericValue: 1 \"0 9920 4250 14412\""},
    {"*NumericValue: 1 \"0 14031 6992 56693\"", "*NumericValue: 1 \"0 14032 6992 200000\""},
    {"*OpenUI *KPD_PrintFreeSizeWidth: Numeric\r\n*NumericValue: \"0 9921 4252 14400\"",
     "*OpenUI *KPD_PrintFreeSizeWidth: Numeric\r\n*NumericValue: \"0 9920 4250 14412\""},
    {"*OpenUI *KPD_PrintFreeSizeLength: Numeric\r\n*NumericValue: \"0 14031 6992 56693\"",
     "*OpenUI *KPD_PrintFreeSizeLength: Numeric\r\n*NumericValue: \"0 14032 6992 59526\""},
    {"*OpenUI *KPD_NUPPOSTKind: PickOne\r\n*DefaultKPD_NUPPOSTKind: KDMNUPPOSTKIND_1\r\n"
     "*KPD_NUPPOSTKind: IDList { KDMNUPPOSTKIND_1 KDMNUPPOSTKIND_2 KDMNUPPOSTKIND_3 KDMNUPPOSTKIND_4\r\n"
     "  KDMNUPPOSTKIND_9 }",
     "*OpenUI *KPD_NUPPOSTKind: Numeric\r\n*NumericValue: \"0 1 1 11\""},
    {"*OpenUI *KPD_NUPType: PickOne\r\n*DefaultKPD_NUPType: KDMNUPTYPE_1\r\n"
     "*KPD_NUPType: IDList { KDMNUPTYPE_1 KDMNUPTYPE_2 KDMNUPTYPE_3 KDMNUPTYPE_33 KDMNUPTYPE_34\r\n"
     "  KDMNUPTYPE_37 KDMNUPTYPE_38 KDMNUPTYPE_65 KDMNUPTYPE_66 KDMNUPTYPE_69 KDMNUPTYPE_70 KDMNUPTYPE_97\r\n"
     "  KDMNUPTYPE_98 KDMNUPTYPE_101 KDMNUPTYPE_102 KDMNUPTYPE_32769 KDMNUPTYPE_32770 KDMNUPTYPE_32771 }",
     "*OpenUI *KPD_NUPType: Numeric\r\n*NumericValue: \"0 1 1 32772\""},
    {"*% The printer picture shows", "*Item 8=CoverValues: {\r\n  KDMCOVERTYPE_3 NULL Always NULL\r\n}\r\n"
                                     "*% The printer picture shows"},
    {"  KPD_LoadShare NULL NULL LoadShareValues",
     "  KPD_CoverType NULL NULL CoverValues NULL NULL NULL NULL\r\n  KPD_LoadShare NULL NULL LoadShareValues"},
};

class ApiSetLayoutTest : public ApiPrinterTest {
 protected:
  // Sizes in the records are in tenths of a millimetre. The settings ini's
  // folder is there, as an installed driver has it: the chapter list is
  // stored and read back there between calls.
  void Open16(const Edits& edits = kLayoutEdits) {
    Open("Office", edits);
    AtLevel(kApiMaxLevel);
    CtxSetItemValue(ctx_, item::kdmDspUnit, 0);
    const std::filesystem::path ini(machine_.Host(std::u16string(CtxGetSettingsIniPath(ctx_))));
    std::filesystem::create_directories(ini.parent_path());
  }
  void AtLevel(std::int32_t level) {
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(level);
  }
  // With a changed-items bitmap, as applications call it: the scan behind
  // it also stores the chapter list.
  std::int32_t Set(std::uint32_t id, Record& r) {
    std::array<std::uint8_t, 64> bits{};
    return KVDLDrvSetStatus(handle_, id, r.data(), bits.data(), 0);
  }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx_, id); }
  std::int32_t LastError() { return KVDLDrvGetLastError(handle_); }
  DEVMODEW* Dm() { return reinterpret_cast<DEVMODEW*>(ctx_->block); }
  std::vector<BYTE> Block() { return std::vector<BYTE>(ctx_->block, ctx_->block + kSettingsBlockSize); }
};

std::string Hex(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  std::string s;
  for (std::size_t i = 0; i < a.size() && s.size() < 2000; ++i) {
    if (a[i] == b[i]) continue;
    char line[48];
    std::snprintf(line, sizeof line, "offset %zu: %02x -> %02x\n", i, a[i], b[i]);
    s += line;
  }
  return s;
}

// ---- Switched functions ----

TEST_F(ApiSetLayoutTest, StapleSwitchedOffIgnoresTheType) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmFuncSelectStaple, 1);
  Record off;
  off.Put(4, 999).Put(28, 0);
  EXPECT_EQ(Set(20, off), 0);
  EXPECT_EQ(Value(item::kdmFuncSelectStaple), 0u);
  // Switched on, the type must be one the model offers.
  Record bad;
  bad.Put(4, 999).Put(28, 1);
  EXPECT_EQ(Set(20, bad), -1);
  EXPECT_EQ(LastError(), KvdlErrInvalidValue);
  EXPECT_EQ(Value(item::kdmFuncSelectStaple), 0u);
  Record on;
  on.Put(4, 34).Put(28, 1);
  EXPECT_EQ(Set(20, on), 0);
  EXPECT_EQ(Value(item::kdmFuncSelectStaple), 1u);
  EXPECT_EQ(Value(item::kdmStapleType), 34u);
}

// A trial that is refused, and one that is accepted, leave the settings
// block as they found it.
TEST_F(ApiSetLayoutTest, TrialLeavesTheBlockAlone) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmFuncSelectStaple, 0);
  const std::vector<BYTE> before = Block();
  EXPECT_EQ(ApiTrySwitchOn(ctx_, 20, item::kdmFuncSelectStaple, item::kdmStapleType, 999), 0);
  std::vector<BYTE> after = Block();
  EXPECT_TRUE(after == before) << Hex(before, after);
  EXPECT_EQ(ApiTrySwitchOn(ctx_, 20, item::kdmFuncSelectStaple, item::kdmStapleType, 34), 1);
  after = Block();
  EXPECT_TRUE(after == before) << Hex(before, after);
  // Already on: yes at once.
  CtxSetItemValue(ctx_, item::kdmFuncSelectStaple, 1);
  EXPECT_EQ(ApiTrySwitchOn(ctx_, 20, item::kdmFuncSelectStaple, item::kdmStapleType, 999), 1);
}

// ---- N-up ----

TEST_F(ApiSetLayoutTest, NupKindsByLevelAndTheKindLock) {
  Open16();
  Record poster(2);
  poster.Put(4, 130).Put(28, 1);
  AtLevel(14);
  EXPECT_EQ(Set(14, poster), -1);
  AtLevel(15);
  EXPECT_EQ(Set(14, poster), 0) << LastError();
  EXPECT_EQ(Value(item::kdmNUPPOSTKind), 11u);
  EXPECT_EQ(Value(item::kdmNUPType), 130u);
  EXPECT_EQ(Value(item::kdmFuncSelectNup), 1u);

  AtLevel(kApiMaxLevel);
  Record two(2);
  two.Put(4, 33).Put(28, 1);
  EXPECT_EQ(Set(14, two), 0) << LastError();
  EXPECT_EQ(Value(item::kdmNUPPOSTKind), 2u);
  EXPECT_EQ(Value(item::kdmNUPType), 33u);
  // Under the kind lock type 0 is refused, even with the switch off.
  CtxSetItemValue(ctx_, kLockNupKind, 1);
  Record none(2);
  none.Put(4, 0).Put(28, 0);
  EXPECT_EQ(Set(14, none), -1);
  EXPECT_EQ(Value(item::kdmFuncSelectNup), 1u);
  CtxSetItemValue(ctx_, kLockNupKind, 0);
  EXPECT_EQ(Set(14, none), 0);
  EXPECT_EQ(Value(item::kdmFuncSelectNup), 0u);
}

// ---- Paper size ----

TEST_F(ApiSetLayoutTest, CustomSizeIsStoredWidthFirst) {
  Open16();
  Record r(2);
  r.Put(4, 256).Put(8, 3000).Put(12, 2000).Put(16, 1);
  EXPECT_EQ(Set(7, r), 0) << LastError();
  EXPECT_EQ(r.Get(8), 2000u);
  EXPECT_EQ(r.Get(12), 3000u);
  EXPECT_EQ(Value(item::dmPaperSize), 256u);
  EXPECT_EQ(Value(item::kdmFuncSelectFreeShortOver), 0u);
  EXPECT_EQ(Dm()->dmPaperWidth, 2000);
  EXPECT_EQ(Dm()->dmPaperLength, 3000);
  EXPECT_EQ(Dm()->dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
            static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH));
  EXPECT_EQ(Value(item::kdmPaperFreeSizeWidth), static_cast<std::uint64_t>(CtxDisplayUnitsToItem(ctx_, 0, 2000)));
  EXPECT_EQ(Value(item::kdmPaperFreeSizeLength), static_cast<std::uint64_t>(CtxDisplayUnitsToItem(ctx_, 0, 3000)));
}

TEST_F(ApiSetLayoutTest, CustomSizeRangeAndLimits) {
  Open16();
  struct Case {
    const char* what;
    std::uint32_t width, length;
    std::int32_t code;  // 0: accepted
  };
  const Case cases[] = {
      {"zero width", 0, 2000, KvdlErrInvalidValue},
      {"below the smallest width", 10, 2000, KvdlErrInvalidValue},
      {"beyond the largest length", 2000, 999999, KvdlErrInvalidValue},
      {"a width that wraps 32 bits", 0x80000834u, 2000, KvdlErrInvalidValue},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> before = Block();
    Record r(1);
    r.Put(4, 256).Put(8, c.width).Put(12, c.length);
    EXPECT_EQ(Set(7, r), -1) << c.what;
    EXPECT_EQ(LastError(), c.code) << c.what;
    EXPECT_TRUE(Block() == before) << c.what;
  }
}

// A custom size that takes the paper out of the model's limits is put back
// and fails with code 15: the handler itself restores the paper, the
// DEVMODE's size fields and the custom size, and the set leaves the block
// byte-identical. This driver's paper-limit item never judges out of
// limits, so the judgement is replaced here.
TEST_F(ApiSetLayoutTest, CustomSizeOutOfLimitsIsPutBack) {
  Open16();
  struct OutOfLimits {
    OutOfLimits() { ApiSetPaperLimitsCheck([](SettingsContext*) { return 1; }); }
    ~OutOfLimits() { ApiSetPaperLimitsCheck(nullptr); }
  };
  struct Case {
    const char* what;
    std::uint32_t width, length;
  };
  // Sizes in the model's custom range: the judgement alone refuses them.
  const Case cases[] = {
      {"width above length", 3000, 2000},
      {"width below length", 1500, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> before = Block();
    const DEVMODEW dm = *Dm();
    const std::uint64_t paper = Value(item::dmPaperSize), width = Value(item::kdmPaperFreeSizeWidth),
                        length = Value(item::kdmPaperFreeSizeLength);
    {
      OutOfLimits judged;
      Record r(2);
      r.Put(4, 256).Put(8, c.width).Put(12, c.length).Put(16, 1);
      EXPECT_EQ(ApiSetPaperSize(ctx_, 7, r.data(), nullptr, 0), -1);
      EXPECT_EQ(LastError(), KvdlErrConflict);
      EXPECT_EQ(Value(item::dmPaperSize), paper);
      EXPECT_EQ(Value(item::kdmPaperFreeSizeWidth), width);
      EXPECT_EQ(Value(item::kdmPaperFreeSizeLength), length);
      EXPECT_EQ(Dm()->dmPaperWidth, dm.dmPaperWidth);
      EXPECT_EQ(Dm()->dmPaperLength, dm.dmPaperLength);
      EXPECT_EQ(Dm()->dmFields, dm.dmFields);
      std::memcpy(ctx_->block, before.data(), before.size());

      Record again(2);
      again.Put(4, 256).Put(8, c.width).Put(12, c.length).Put(16, 1);
      EXPECT_EQ(Set(7, again), -1);
      EXPECT_EQ(LastError(), KvdlErrConflict);
      EXPECT_TRUE(Block() == before) << Hex(before, Block());
    }
    // Judged within limits, the same size is taken.
    Record taken(2);
    taken.Put(4, 256).Put(8, c.width).Put(12, c.length).Put(16, 1);
    EXPECT_EQ(ApiSetPaperSize(ctx_, 7, taken.data(), nullptr, 0), 1);
    EXPECT_EQ(Value(item::dmPaperSize), 256u);
    std::memcpy(ctx_->block, before.data(), before.size());
  }
}

// The other handlers on the sample: what each stores, and a refusal.
TEST_F(ApiSetLayoutTest, HandlersStoreWhatTheRecordSays) {
  Open16();
  struct Field {
    std::size_t offset;
    std::uint32_t value;
  };
  struct Expect {
    std::uint16_t setting;
    std::uint64_t value;
  };
  struct Case {
    const char* what;
    std::uint32_t status, version;
    std::vector<Field> fields;
    std::int32_t result;
    std::vector<Expect> after;
  };
  const Case cases[] = {
      {"punch on", 21, 1, {{4, 17}, {28, 1}}, 0, {{62, 1}, {120, 17}}},
      {"punch type unknown", 21, 1, {{4, 5}, {28, 1}}, -1, {{62, 0}}},
      {"sort", 19, 2, {{4, 4}, {28, 1}}, 0, {{61, 1}, {119, 4}}},
      {"sort off", 19, 2, {{4, 99}, {28, 0}}, 0, {{61, 0}}},
      {"marks", 13, 1, {{4, 2}, {8, 3}, {28, 1}}, 0, {{64, 1}, {122, 2}, {123, 3}}},
      {"marks paper type unknown", 13, 1, {{4, 7}, {8, 3}, {28, 1}}, -1, {{64, 0}}},
      {"scale by factors", 11, 2, {{4, 3}, {8, 50}, {12, 60}, {16, 1}, {28, 1}}, 0,
       {{55, 1}, {87, 3}, {89, 50}, {90, 60}, {88, 1}}},
      {"scale type unknown", 11, 2, {{4, 9}, {28, 1}}, -1, {{55, 0}}},
      {"shift margin", 18, 1, {{4, 1}, {8, 20}, {12, 10}}, 0, {{95, 1}, {67, 1}}},
      {"shift margin beyond 32 bits of dots", 18, 1, {{4, 1}, {8, 0xFFFFFFF0u}, {12, 10}}, -1, {{67, 0}}},
      {"manual-tray orientation", 58, 1, {{4, 1}, {8, 1}}, 0, {{386, 1}, {403, 1}}},
      {"paper rotation", 28, 1, {{4, 1}}, 0, {{194, 1}}},
      {"output size A3", 8, 1, {{4, 8}}, 0, {{46, 8}}},
      {"output size custom at version 1", 8, 1, {{4, 448}, {8, 2000}, {12, 2000}}, -1, {{46, 9}}},
      {"toner save", 264, 1, {{4, 2}, {28, 1}}, 0, {{68, 1}, {200, 2}}},
      {"back cover kind 1", 64, 1, {{4, 1}, {8, 2}}, 0, {{66, 1}, {126, 0}, {127, 2}}},
      {"back cover kind 4", 64, 1, {{4, 4}, {8, 2}}, -1, {{66, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> before = Block();
    Record r(c.version);
    for (const Field& f : c.fields) r.Put(f.offset, f.value);
    EXPECT_EQ(Set(c.status, r), c.result) << c.what << ": last error " << LastError();
    for (const Expect& e : c.after) EXPECT_EQ(Value(e.setting), e.value) << c.what << ": setting " << e.setting;
    if (c.result == -1) {
      EXPECT_TRUE(Block() == before) << c.what;
    }
    // Each case starts from the same settings.
    std::memcpy(ctx_->block, before.data(), before.size());
  }
}

// ---- Duplex ----

TEST_F(ApiSetLayoutTest, DuplexWithBindingMargins) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmFuncSelectMargin, 0);
  Record r;
  r.Put(4, 2).Put(8, 50).Put(12, 20).Put(28, 1);
  EXPECT_EQ(Set(15, r), 0) << LastError();
  EXPECT_EQ(Value(item::kdmDuplexType), 2u);
  EXPECT_EQ(Value(item::kdmFuncSelectDuplex), 1u);
  EXPECT_EQ(Value(item::kdmFuncSelectMargin), 1u);
  EXPECT_EQ(Value(item::kdmMarginOdd), UnitDisplayToDots(1, 50, 1200));
  EXPECT_EQ(Value(item::kdmMarginEven), UnitDisplayToDots(1, 20, 1200));
  // Off: the public field follows.
  Record off;
  off.Put(4, 2).Put(28, 0);
  EXPECT_EQ(Set(15, off), 0);
  EXPECT_EQ(Value(item::kdmFuncSelectDuplex), 0u);
  EXPECT_EQ(Dm()->dmDuplex, 1);  // simplex
}

TEST_F(ApiSetLayoutTest, DuplexLockTakesTheListedTypesOnly) {
  Open16();
  CtxSetItemValue(ctx_, kLockDuplex, 1);
  std::vector<std::uint32_t> listed(64);
  const std::int32_t n = KVDLDrvGetCaps(handle_, 104, nullptr);
  ASSERT_GT(n, 0);
  ASSERT_EQ(KVDLDrvGetCaps(handle_, 104, listed.data()), n);
  listed.resize(static_cast<std::size_t>(n));
  for (std::uint32_t type : {1u, 2u, 3u, 17u, 22u, 99u}) {
    Record r;
    r.Put(4, type).Put(28, 1);
    const bool inList = std::find(listed.begin(), listed.end(), type) != listed.end();
    if (inList) {
      EXPECT_EQ(Set(15, r), 0) << type;
    } else {
      EXPECT_EQ(Set(15, r), -1) << type;
    }
  }
}

// ---- Watermark choice ----

// Number 1 is the first stored watermark (kdmWmID 0); 256 is the working
// watermark, taken only when the settings ini holds one.
TEST_F(ApiSetLayoutTest, WatermarkNumbers) {
  Open16();
  machine_.WriteFile(CtxGetSettingsIniPath(ctx_), "");
  Record working;
  working.Put(4, 256).Put(28, 1);
  EXPECT_EQ(Set(17, working), -1);
  Record first;
  first.Put(4, 1).Put(28, 1);
  EXPECT_EQ(Set(17, first), -1);  // nothing stored yet

  CtxSetItemValue(ctx_, item::kdmWmKind, 1);
  CtxSetItemValue(ctx_, item::kdmWmID, 0);
  PrsSaveStamp(ctx_, 0);
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, 256, ctx_);
  CtxSetItemValue(ctx_, item::kdmWmID, 7);
  EXPECT_EQ(Set(17, first), 0) << LastError();
  EXPECT_EQ(Value(item::kdmWmID), 0u);
  EXPECT_EQ(Value(item::kdmFuncSelectWaterMark), 1u);
  Record second;
  second.Put(4, 2).Put(28, 1);
  EXPECT_EQ(Set(17, second), -1);
  IniWriteString(section, CtxGetItemName(ctx_, item::kdmWmKind), u"1", CtxGetSettingsIniPath(ctx_));
  EXPECT_EQ(Set(17, working), 0) << LastError();
  // The sample's stamp numbers take 256, the working watermark: the set,
  // re-merged and verified, keeps it.
  EXPECT_EQ(Value(item::kdmWmID), 256u);
  EXPECT_EQ(Value(item::kdmFuncSelectWaterMark), 1u);
}

// ---- Header and footer ----

int CALLBACK FirstTrueType(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  *reinterpret_cast<std::u16string*>(param) = font->lfFaceName;
  return 0;
}
// The first TrueType face the desktop's screen DC enumerates.
std::string FirstTrueTypeFace() {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  std::u16string face;
  if (dc != nullptr) EnumFontFamiliesW(dc, nullptr, FirstTrueType, reinterpret_cast<LPARAM>(&face));
  ReleaseDC(desktop, dc);
  return plat::Narrow(face);
}

TEST_F(ApiSetLayoutTest, HeaderFooterFontAndTexts) {
  Open16();
  struct Case {
    const char* what;
    const char* font;
    const char* text;
    std::int32_t code;  // 0: accepted
  };
  const Case cases[] = {
      {"font not installed", "No Such Face Here", "x", KvdlErrFontMissing},
      {"font with a control byte", "Ari\x1b" "al", "x", KvdlErrBadCharacters},
      {"text with a control byte", "Arial", "a\nb", KvdlErrBadCharacters},
      {"empty font", "", "x", KvdlErrInvalidValue},
      {"empty text", "Arial", "", KvdlErrInvalidValue},
  };
  for (const Case& c : cases) {
    Record r(2);
    r.Put(4, 0x0C).Text(8, c.font).Put(40, 10).Put(60, 1).Put(64, 2).Text(68, c.text);
    EXPECT_EQ(Set(47, r), -1) << c.what;
    EXPECT_EQ(LastError(), c.code) << c.what;
    EXPECT_EQ(r.Get(4), 0x4u) << c.what;
  }
  // An installed face: the three elements, the margin function on, the
  // face and the text stored.
  const std::string face = FirstTrueTypeFace();
  ASSERT_FALSE(face.empty());
  Record ok(2);
  ok.Put(4, 0xFF).Text(8, face.c_str()).Put(40, 12).Put(44, 2).Put(48, 1).Put(52, 3).Put(56, 1).Put(60, 4)
      .Put(64, 2).Text(68, "Draft");
  EXPECT_EQ(Set(47, ok), 0) << LastError();
  EXPECT_EQ(ok.Get(4), 0x7u);
  for (std::uint16_t on : {kHFDate, std::uint16_t{101}, std::uint16_t{102}}) EXPECT_EQ(Value(on), 1u) << on;
  EXPECT_EQ(Value(item::kdmFuncSelectMargin), 1u);
  EXPECT_EQ(Value(item::kdmHFFontPoint), 12u);
  WCHAR stored[64] = {};
  CtxGetItemText(ctx_, CtxFindItem(ctx_, item::kdmHFFontName), stored, 64);
  EXPECT_EQ(plat::Narrow(stored), face);
  CtxGetItemText(ctx_, CtxFindItem(ctx_, item::kdmHFString), stored, 64);
  EXPECT_EQ(plat::Narrow(stored), "Draft");

  // An unterminated text field is refused.
  Record open(2);
  open.Put(4, 0x4).Text(8, "Arial").Put(40, 10).Put(60, 1).Put(64, 2);
  std::memset(open.bytes.data() + 68, 'a', 36);
  EXPECT_EQ(Set(47, open), -1);
}

// ---- Covers ----

TEST_F(ApiSetLayoutTest, CoversRefuseHiddenAndSingleSided) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmFuncSelectDuplex, 0);
  Record back;
  back.Put(4, 3).Put(8, 1);
  EXPECT_EQ(Set(64, back), -1);
  EXPECT_EQ(LastError(), KvdlErrConflict);
  EXPECT_EQ(Value(item::kdmFuncSelectBack), 0u);
  Record backOne;
  backOne.Put(4, 2).Put(8, 1);
  EXPECT_EQ(Set(64, backOne), 0) << LastError();
  EXPECT_EQ(Value(item::kdmFuncSelectBack), 1u);

  Record hidden;
  hidden.Put(4, 3).Put(8, 1).Put(28, 1);
  EXPECT_EQ(Set(12, hidden), -1);
  EXPECT_EQ(Value(item::kdmFuncSelectCover), 0u);
  Record shown;
  shown.Put(4, 2).Put(8, 1).Put(28, 1);
  EXPECT_EQ(Set(12, shown), 0) << LastError();
  EXPECT_EQ(Value(item::kdmCoverType), 2u);
  EXPECT_EQ(Value(item::kdmFuncSelectCover), 1u);
}

// ---- Chapters ----

// The sample model has no node of the chapter function's switch: the
// re-merge after each set puts it back to off, so the chapters are added
// with the function off (offset 4 = 0) and the list alone is followed.
TEST_F(ApiSetLayoutTest, ChaptersAddDeleteAndClear) {
  Open16();
  Record on(2);
  on.Put(4, 1).Put(8, 0);
  EXPECT_EQ(Set(67, on), 0) << LastError();
  EXPECT_EQ(Value(item::kdmFuncSelectChapter), 0u);
  EXPECT_EQ(Value(item::wdmChapterNum), 0u);

  auto add = [&](std::uint32_t page, std::uint32_t kind = 1, std::uint32_t last = 0) {
    Record r(2);
    r.Put(4, 0).Put(8, 1).Put(20, page).Put(24, kind).Put(28, 1).Put(36, last);
    return Set(67, r);
  };
  EXPECT_EQ(add(5), 0) << LastError();
  EXPECT_EQ(add(9), 0) << LastError();
  EXPECT_EQ(Value(item::wdmChapterNum), 2u);
  struct Case {
    const char* what;
    std::uint32_t page, kind, last;
  };
  const Case refused[] = {
      {"first page 0", 0, 1, 0},          {"first page beyond 30000", 30001, 1, 0},
      {"kind 2", 7, 2, 0},                {"range ending before it starts", 20, 3, 19},
      {"range ending beyond 30000", 20, 3, 30001},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(add(c.page, c.kind, c.last), -1) << c.what;
    EXPECT_EQ(Value(item::wdmChapterNum), 2u) << c.what;
  }

  Record remove(2);
  remove.Put(4, 0).Put(8, 2).Put(16, 1);
  EXPECT_EQ(Set(67, remove), 0) << LastError();
  EXPECT_EQ(Value(item::wdmChapterNum), 1u);
  remove.Put(16, 2);
  EXPECT_EQ(Set(67, remove), -1);
  EXPECT_EQ(Value(item::wdmChapterNum), 1u);

  EXPECT_EQ(add(7), 0);
  Record clear(2);
  clear.Put(4, 0).Put(8, 3);
  EXPECT_EQ(Set(67, clear), 0) << LastError();
  EXPECT_EQ(Value(item::wdmChapterNum), 0u);
  EXPECT_EQ(Value(item::kdmFuncSelectChapter), 0u);
}

}  // namespace
}  // namespace kvdltest
