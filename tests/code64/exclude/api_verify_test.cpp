// The verify handlers of the status items on a handle of the sample printer:
// what each compares, what it leaves alone, and the special rules.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "api_printer_fixture.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_settings_ops.h"
#include "code64/exclude/api_verify.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_caps.h"

namespace kvdltest {
namespace {

struct Record {
  std::array<BYTE, 1024> bytes{};
  explicit Record(std::uint32_t version = 1) { Put(0, version); }
  Record& Put(std::uint32_t offset, std::uint32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return *this;
  }
  Record& Put16(std::uint32_t offset, std::int16_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return *this;
  }
  void* data() { return bytes.data(); }
};

class ApiVerifyTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    Open("Office");
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(kApiMaxLevel);
  }
  void V(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx_, id, value); }
  std::uint64_t Value152() { return CtxGetItemValue(ctx_, item::kdmDstResolutionBoth); }
  std::int32_t Run(ApiVerifyFn* fn, std::uint32_t id, Record& r) { return fn(ctx_, id, r.data(), nullptr, 0); }
};

// Scale (11): switched off by the application verifies whatever the type;
// type 2 ignores the factors; version 1 ignores the centring.
TEST_F(ApiVerifyTest, ScaleFollowsTheSwitchedFunctionPattern) {
  struct Case {
    const char* what;
    std::uint32_t version, sw, type, h, v, centre;  // the record
    std::uint64_t on, nowType, nowH, nowV, nowCentre;  // the settings
    std::int32_t result;
  };
  const Case cases[] = {
      {"switch 0, a consequence changed the type", 2, 0, 3, 50, 60, 1, 1, 1, 0, 0, 0, 1},
      {"switched off by a consequence", 2, 1, 1, 50, 0, 0, 0, 1, 50, 0, 0, -1},
      {"type 2 ignores 89 and 90", 2, 1, 2, 50, 60, 0, 1, 2, 99, 98, 0, 1},
      {"version 1 ignores 88", 1, 1, 1, 50, 0, 1, 1, 1, 50, 0, 0, 1},
      {"version 2 compares 88", 2, 1, 1, 50, 0, 1, 1, 1, 50, 0, 0, -1},
      {"type 3 compares 90", 2, 1, 3, 50, 60, 0, 1, 3, 50, 61, 0, -1},
      {"type differs", 2, 1, 1, 50, 0, 0, 1, 3, 50, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Record r(c.version);
    r.Put(28, c.sw).Put(4, c.type).Put(8, c.h).Put(12, c.v).Put(16, c.centre);
    V(55, c.on);
    V(87, c.nowType);
    V(89, c.nowH);
    V(90, c.nowV);
    V(88, c.nowCentre);
    EXPECT_EQ(Run(ApiVerifyScale, 11, r), c.result) << c.what;
  }
}

// Paper (7): a custom size with kdmFuncSelectFreeShortOver on compares only
// the converted sizes, not the raw public width and length.
TEST_F(ApiVerifyTest, CustomPaperComparesTheConvertedSizes) {
  Record r(2);
  r.Put(4, 256).Put(8, 2100).Put(12, 2970).Put(16, 1);
  V(8, 256);
  V(340, static_cast<std::uint32_t>(CtxDisplayUnitsToItem(ctx_, 0, 2100)));
  V(341, static_cast<std::uint32_t>(CtxDisplayUnitsToItem(ctx_, 0, 2970)));
  V(343, 1);
  V(10, 1234);
  V(9, 4321);
  V(85, 1);
  EXPECT_EQ(Run(ApiVerifyPaper, 7, r), 1);
  V(85, 0);
  EXPECT_EQ(Run(ApiVerifyPaper, 7, r), -1);
  V(10, 2100);
  V(9, 2970);
  EXPECT_EQ(Run(ApiVerifyPaper, 7, r), 1);
  V(341, 5);
  EXPECT_EQ(Run(ApiVerifyPaper, 7, r), -1);
  // Another paper is compared by its code alone.
  V(8, 9);
  r.Put(4, 9);
  EXPECT_EQ(Run(ApiVerifyPaper, 7, r), 1);
}

// The special rules of presets (56), load sharing (61), the user code (50)
// and folding (79).
TEST_F(ApiVerifyTest, SpecialRules) {
  Record preset(2);
  preset.Put(816, 0);
  V(37, 3);
  EXPECT_EQ(Run(ApiVerifyPreset, 56, preset), -1);
  V(37, 0xFF);  // no preset: -1 in the signed byte
  EXPECT_EQ(Run(ApiVerifyPreset, 56, preset), 1);
  preset.Put(816, 4);
  V(37, 3);
  EXPECT_EQ(Run(ApiVerifyPreset, 56, preset), 1);

  ApiMarkLoadShareValues(ctx_);
  Record share;
  share.Put(4, 7);  // no row carries API value 7
  V(227, 1);
  EXPECT_EQ(Run(ApiVerifyLoadShare, 61, share), 1);
  share.Put(4, 0);  // API value 0: stored 0 (always offered) or 16
  EXPECT_EQ(Run(ApiVerifyLoadShare, 61, share), -1);
  V(227, 0);
  EXPECT_EQ(Run(ApiVerifyLoadShare, 61, share), 1);

  Record code;
  code.Put(4, 254).Put(24, 77);
  V(704, 5);
  ApiSetCurrentLevel(11);
  EXPECT_EQ(Run(ApiVerifyUserCode, 50, code), 1);
  ApiSetCurrentLevel(12);
  EXPECT_EQ(Run(ApiVerifyUserCode, 50, code), -1);
  V(704, 77);
  EXPECT_EQ(Run(ApiVerifyUserCode, 50, code), 1);

  Record fold;
  fold.Put(4, 255);
  V(543, 0);
  EXPECT_EQ(Run(ApiVerifyFolding, 79, fold), 1);
  fold.Put(4, 1);
  EXPECT_EQ(Run(ApiVerifyFolding, 79, fold), -1);
  V(543, 1);
  EXPECT_EQ(Run(ApiVerifyFolding, 79, fold), 1);
}

// The plain comparisons, the per-object 16-bit fields, the switch verify
// and the mode pairs.
TEST_F(ApiVerifyTest, PlainSwitchAndPairs) {
  Record colour;
  colour.Put(4, 2);
  V(15, 2);
  EXPECT_EQ(Run(ApiVerifyPlain, 5, colour), 1);
  V(15, 1);
  EXPECT_EQ(Run(ApiVerifyPlain, 5, colour), -1);

  Record planes;
  planes.Put(4, 1).Put(8, 0).Put(12, 1).Put(16, 1);
  V(144, 1), V(145, 0), V(146, 1), V(147, 1);
  EXPECT_EQ(Run(ApiVerifyPlain, 35, planes), 1);
  V(147, 0);
  EXPECT_EQ(Run(ApiVerifyPlain, 35, planes), -1);

  // Brightness as a signed 16-bit field: -5 equals the stored -5.
  Record bright;
  bright.Put16(8, -5);
  V(128, 0);
  V(138, static_cast<std::uint32_t>(-5));
  EXPECT_EQ(Run(ApiVerifyPlain, 40, bright), 1);
  V(138, 5);
  EXPECT_EQ(Run(ApiVerifyPlain, 40, bright), -1);

  Record duplex;
  duplex.Put(28, 1);
  V(58, 0);
  EXPECT_EQ(Run(ApiVerifySwitch, 15, duplex), -1);
  V(58, 1);
  EXPECT_EQ(Run(ApiVerifySwitch, 15, duplex), 1);
  duplex.Put(28, 0);
  V(58, 0);
  EXPECT_EQ(Run(ApiVerifySwitch, 15, duplex), 1);
  EXPECT_EQ(Run(ApiVerifySwitch, 16, duplex), -1);  // no switch row

  struct Pair {
    std::uint32_t mode;
    std::uint64_t a, b;
    std::int32_t result;
  };
  const Pair pairs[] = {{0, 0, 0, 1}, {0, 1, 0, -1}, {1, 1, 0, 1}, {1, 1, 1, -1},
                        {2, 1, 1, 1}, {2, 0, 1, -1}, {9, 0, 1, 1}};
  for (const Pair& p : pairs) {
    Record r;
    r.Put(4, p.mode);
    V(197, p.a);
    V(195, p.b);
    EXPECT_EQ(Run(ApiVerifyModePair, 62, r), p.result) << p.mode << p.a << p.b;
  }
}

// Resolution (34) accepts always, but while the administrator's resolution
// lock is on it compares the setting the set handler wrote with the value
// asked for, so a resolution the lock put back is not reported as set.
TEST_F(ApiVerifyTest, ResolutionUnderTheResolutionLock) {
  const int form = ApiGetResolutionForm(ctx_);
  ASSERT_NE(form, -1) << "the sample offers a resolution";
  Record r;
  std::uint32_t asked = 0, other = 0;
  if (form == 1) {
    asked = static_cast<std::uint32_t>(Value152());
    other = asked + 1;
  } else {
    const ResolutionRow* row = MdlFindResolutionByCode(MdlFindResolutionByWidth(
        static_cast<std::uint32_t>(CtxGetItemValue(ctx_, item::kdmDstResolutionW))));
    ASSERT_NE(row, nullptr);
    asked = row->code;
    for (const ResolutionRow* t = TblGetResolutions(); t->code != 0; ++t)
      if (t->xDpi != row->xDpi) other = t->code;
    ASSERT_NE(other, 0u);
  }
  r.Put(4, other);
  V(10425, 0);
  EXPECT_EQ(Run(ApiVerifyResolution, 34, r), 1);
  V(10425, 1);
  EXPECT_EQ(Run(ApiVerifyResolution, 34, r), -1);
  r.Put(4, asked);
  EXPECT_EQ(Run(ApiVerifyResolution, 34, r), 1);
}

// Chapters (67) by mode, with and without chapters in the list.
TEST_F(ApiVerifyTest, ChapterModes) {
  struct Case {
    std::uint32_t mode, on;
    std::uint64_t count, nowOn;
    std::int32_t result;
  };
  const Case cases[] = {{0, 1, 0, 0, 1}, {0, 1, 0, 1, -1}, {0, 1, 2, 1, 1}, {0, 0, 2, 1, -1},
                        {2, 1, 0, 1, -1}, {2, 1, 3, 1, 1}, {3, 0, 0, 0, 1}, {3, 0, 1, 0, -1}, {7, 0, 5, 1, 1}};
  for (const Case& c : cases) {
    Record r;
    r.Put(8, c.mode).Put(4, c.on);
    V(996, c.count);
    V(69, c.nowOn);
    EXPECT_EQ(Run(ApiVerifyChapters, 67, r), c.result) << c.mode << " " << c.count << " " << c.nowOn;
  }
}

}  // namespace
}  // namespace kvdltest
