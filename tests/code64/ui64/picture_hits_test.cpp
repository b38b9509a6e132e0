// The printer picture's hit test against the tray and output tables, the
// value cycle of picture clicks and the step of the repeat buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/item_context.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"

namespace kvdltest {
namespace {

// The hit value id at a point of the tray table; 0 when nothing is hit.
std::uint16_t TrayHit(SettingsContext* ctx, int x, int y, HitRect* rect = nullptr) {
  HitRect r{};
  const PictureHitRow* row = PicHitTest(ctx, &r, POINT{x, y}, UiGetTrayHitTable(kPictureModelId));
  if (rect != nullptr) *rect = r;
  return row != nullptr ? row->valueId : 0;
}

TEST(PicHitTest, TrayRowsEdgesAndConditions) {
  ItemContext c;
  SettingsContext* ctx = c.get();
  // Right and bottom edges are outside the row.
  HitRect r{};
  EXPECT_EQ(TrayHit(ctx, 141, 75, &r), 2);
  EXPECT_EQ(r.left, 95);
  EXPECT_EQ(r.right, 142);
  EXPECT_EQ(TrayHit(ctx, 142, 75), 0);
  EXPECT_EQ(TrayHit(ctx, 95, 73), 2);
  EXPECT_EQ(TrayHit(ctx, 94, 73), 0);
  EXPECT_EQ(TrayHit(ctx, 100, 80), 0);
  EXPECT_EQ(TrayHit(ctx, 100, 81), 3);
  // Tray 5 only while one of its condition items has value id 1.
  struct Case {
    std::uint16_t item;
    std::uint16_t expected;
  };
  for (const Case& k : {Case{0, 0}, Case{10023, 5}, Case{10020, 5}, Case{10018, 169}}) {
    ItemContext fresh;
    if (k.item != 0) CtxSetItemValue(fresh.get(), k.item, 1);
    SCOPED_TRACE(testing::Message() << "item " << k.item);
    for (int x : {95, 141}) {
      for (int y : {89, 95}) EXPECT_EQ(TrayHit(fresh.get(), x, y), k.expected) << x << "," << y;
    }
    EXPECT_EQ(TrayHit(fresh.get(), 141, 96), k.item == 10018 ? 169 : 0);
  }
  // With the bank and the large tray both present the bank's row comes
  // first; the taller row of value 169 answers below it.
  CtxSetItemValue(ctx, item::kdmSourceOptionTypeBank, 1);
  CtxSetItemValue(ctx, item::kdmSourceOptionTypeLCT1, 1);
  EXPECT_EQ(TrayHit(ctx, 100, 90), 5);
  EXPECT_EQ(TrayHit(ctx, 100, 98), 6);
  CtxSetItemValue(ctx, item::kdmSourceOptionTypeBank, 0);
  EXPECT_EQ(TrayHit(ctx, 100, 98), 169);
}

// A point measured from a picture's right edge tests the mirrored
// rectangle, so no shipped row (all have left < right) is hit there.
TEST(PicHitTest, MirroredPointsMissEveryShippedRow) {
  ItemContext c;
  for (int x = -200; x < 0; x += 3) {
    for (int y = 0; y < 120; y += 3) {
      EXPECT_EQ(PicHitTest(c.get(), nullptr, POINT{x, y}, UiGetTrayHitTable(kPictureModelId)), nullptr);
      EXPECT_EQ(PicHitTest(c.get(), nullptr, POINT{x, y}, UiGetOutputHitTable(kPictureModelId)), nullptr);
    }
  }
  // A mirrored row of the caller's own is hit from the right edge.
  static constexpr HitOffsetRow kNone[] = {{0, 0, 0}};
  const PictureHitRow mirrored[] = {{kPictureModelId, {-10, 0, -20, 5}, 0, 7, 0, 0, kNone},
                                    {kPictureModelId, {0, 0, 0, 0}, 0, 0, 0, 0, kNone}};
  EXPECT_NE(PicHitTest(c.get(), nullptr, POINT{-20, 0}, mirrored), nullptr);
  EXPECT_NE(PicHitTest(c.get(), nullptr, POINT{-11, 4}, mirrored), nullptr);
  EXPECT_EQ(PicHitTest(c.get(), nullptr, POINT{-10, 0}, mirrored), nullptr);
  EXPECT_EQ(PicHitTest(c.get(), nullptr, POINT{-21, 0}, mirrored), nullptr);
}

// Without a rectangle to give, the hit test passes by the rows that no set
// of their offsets brings over the point; it answers the row the full test
// answers, at every point, whatever the offsets' items hold: the shipped
// tables (downward and upward offsets) and a table of the caller's own with
// offsets on both axes, several on one row and a mirrored row.
TEST(PicHitTest, RowsPassedByUnreadAnswerAsTheFullTest) {
  static constexpr HitOffsetRow kMoves[] = {{10018, 6, 0}, {10023, -7, 3}, {10020, 0, -5}, {0, 0, 0}};
  static constexpr HitOffsetRow kMirroredMoves[] = {{10014, -4, 2}, {10018, 3, 0}, {0, 0, 0}};
  static constexpr HitOffsetRow kNone[] = {{0, 0, 0}};
  const PictureHitRow own[] = {{kPictureModelId, {10, 10, 20, 20}, 0, 7, 0, 0, kMoves},
                               {kPictureModelId, {-10, 0, -20, 8}, 0, 8, 0, 0, kMirroredMoves},
                               {kPictureModelId, {12, 4, 14, 30}, 10023, 9, 0, 0, kNone},
                               {kPictureModelId, {0, 0, 0, 0}, 0, 0, 0, 0, kNone}};
  struct Table {
    const char* name;
    const PictureHitRow* rows;
    int left, top, right, bottom;  // the points tried
  };
  const Table tables[] = {{"trays", UiGetTrayHitTable(kPictureModelId), 30, 0, 170, 112},
                          {"bins", UiGetOutputHitTable(kPictureModelId), 30, 0, 170, 112},
                          {"own", own, -40, -10, 40, 40}};
  const std::uint16_t items[] = {10018, 10023, 10020, 10014, 10058, 10074, 10064};
  // Each item alone, none, and a few together.
  const std::vector<std::vector<std::uint16_t>> settings = {
      {}, {10018}, {10023}, {10020}, {10014}, {10018, 10023, 10020, 10014}, {10058, 10018}, {10074, 10023},
      {10064, 10014, 10020}};
  for (const auto& on : settings) {
    ItemContext c;
    for (std::uint16_t item : items) {
      const bool set = std::find(on.begin(), on.end(), item) != on.end();
      CtxSetItemValue(c.get(), item, set ? 1 : 0);
    }
    for (const Table& t : tables) {
      int differ = 0, hits = 0;
      for (int x = t.left; x < t.right; ++x) {
        for (int y = t.top; y < t.bottom; ++y) {
          HitRect r{};
          const PictureHitRow* full = PicHitTest(c.get(), &r, POINT{x, y}, t.rows);
          const PictureHitRow* quick = PicHitTest(c.get(), nullptr, POINT{x, y}, t.rows);
          if (quick != full) ++differ;
          if (full != nullptr) ++hits;
        }
      }
      EXPECT_EQ(differ, 0) << t.name << " with " << on.size() << " items on";
      EXPECT_GT(hits, 0) << t.name << " with " << on.size() << " items on";
    }
  }
}

// The hover test finds a shipped table's candidate rows by the point's place
// in the picture. Under settings that bring each row of both tables into
// play alone and that make rows overlap (a row moved onto the next, two
// rows of one rectangle whose conditions both hold), it answers the row the
// full walk answers at every point, the edges of every reach included;
// and every row of both tables is the answer somewhere, so a row the index
// left out or put after a later one would show.
TEST(PicHitTest, RowsFoundByPlaceAnswerAsTheFullWalkForEveryShippedRow) {
  const std::uint16_t items[] = {10014, 10018, 10020, 10023, 10057, 10058, 10064, 10074, 10075,
                                 10076, 10077, 10098, 10099, 10100, 10101, 10102, 10103};
  std::vector<std::vector<std::uint16_t>> settings = {
      {},
      {10058, 10018},
      {10058, 10020},
      {10058, 10074, 10023},
      {10023, 10020},
      {10020, 10018},
      {10064, 10014},
      {10057, 10058, 10074, 10102, 10098},
      {10014, 10018, 10020, 10023, 10057, 10058, 10064, 10074, 10075, 10076, 10077, 10098, 10099, 10100, 10101,
       10102, 10103},
  };
  for (std::uint16_t item : items) settings.push_back({item});
  struct Table {
    const char* name;
    const PictureHitRow* rows;
  };
  const Table tables[] = {{"trays", UiGetTrayHitTable(kPictureModelId)},
                          {"bins", UiGetOutputHitTable(kPictureModelId)}};
  for (const Table& t : tables) {
    std::vector<int> answered;
    for (const PictureHitRow* row = t.rows; row->valueId != 0; ++row) answered.push_back(0);
    for (const auto& on : settings) {
      ItemContext c;
      for (std::uint16_t item : items) {
        const bool set = std::find(on.begin(), on.end(), item) != on.end();
        CtxSetItemValue(c.get(), item, set ? 1 : 0);
      }
      int differ = 0;
      for (int x = 30; x < 170; ++x) {
        for (int y = 0; y < 112; ++y) {
          HitRect r{};
          const PictureHitRow* full = PicHitTest(c.get(), &r, POINT{x, y}, t.rows);
          const PictureHitRow* quick = PicHitTest(c.get(), nullptr, POINT{x, y}, t.rows);
          if (quick != full) ++differ;
          if (full != nullptr) ++answered[static_cast<std::size_t>(full - t.rows)];
        }
      }
      EXPECT_EQ(differ, 0) << t.name << " with " << on.size() << " items on, the first " << (on.empty() ? 0 : on[0]);
    }
    for (std::size_t i = 0; i < answered.size(); ++i) EXPECT_GT(answered[i], 0) << t.name << " row " << i;
  }
}

// Rows in a run that share a condition item take one answer, but a row that
// asks anything else of the context (another second item or second value
// id, another condition item) is asked afresh: the first row whose own
// conditions hold answers, with or without a rectangle to give.
TEST(PicHitTest, RowsOfARunAskTheirOwnConditions) {
  static constexpr HitOffsetRow kNone[] = {{0, 0, 0}};
  const PictureHitRow run[] = {{kPictureModelId, {0, 0, 10, 10}, 10058, 11, 10074, 1, kNone},
                               {kPictureModelId, {0, 0, 10, 10}, 10058, 12, 10075, 1, kNone},
                               {kPictureModelId, {0, 0, 10, 10}, 10058, 13, 10075, 0, kNone},
                               {kPictureModelId, {0, 0, 10, 10}, 10076, 14, 0, 0, kNone},
                               {kPictureModelId, {0, 0, 10, 10}, 0, 15, 0, 0, kNone},
                               {kPictureModelId, {0, 0, 0, 0}, 0, 0, 0, 0, kNone}};
  struct Case {
    std::uint32_t v10058, v10074, v10075, v10076;
    std::uint16_t want;
  } cases[] = {
      {0, 1, 0, 0, 15}, {0, 1, 0, 1, 14}, {1, 1, 0, 0, 11}, {1, 0, 1, 0, 12}, {1, 0, 0, 0, 13}, {1, 0, 0, 1, 13},
  };
  for (const Case& k : cases) {
    ItemContext c;
    CtxSetItemValue(c.get(), item::kdmOutputOptionTypeFin2000, k.v10058);
    CtxSetItemValue(c.get(), item::kdmOutputOptionTypeFin2000NA, k.v10074);
    CtxSetItemValue(c.get(), item::kdmOutputOptionTypeFin2000EU, k.v10075);
    CtxSetItemValue(c.get(), item::kdmOutputOptionTypeFin2000NE, k.v10076);
    SCOPED_TRACE(testing::Message() << k.v10058 << " " << k.v10074 << " " << k.v10075 << " " << k.v10076);
    HitRect r{};
    const PictureHitRow* full = PicHitTest(c.get(), &r, POINT{5, 5}, run);
    const PictureHitRow* quick = PicHitTest(c.get(), nullptr, POINT{5, 5}, run);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->valueId, k.want);
    EXPECT_EQ(quick, full);
  }
}

class ValueStepTest : public SheetTest {
 protected:
  // The first bound control of the pages with a list node of at least
  // three offered values.
  static ControlEntry* ListControl(SettingsContext* ctx, PageDescriptor* page) {
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      if (control->node == nullptr || control->item == nullptr) continue;
      const auto* node = static_cast<const ItemNode*>(control->node);
      int count = 0;
      for (const void* choice = MdlNodeData(node); choice != nullptr;
           choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
        if (UiResolveOptionValue(node, choice, nullptr) != 0) ++count;
      }
      if (count >= 3 && MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(MdlNodeData(node))) != nullptr) {
        (void)ctx;
        return control;
      }
    }
    return nullptr;
  }
  static std::vector<std::uint16_t> Offered(SettingsContext* ctx, const ControlEntry* control) {
    std::vector<std::uint16_t> values;
    const auto* node = static_cast<const ItemNode*>(control->node);
    for (const void* choice = MdlNodeData(node); choice != nullptr;
         choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
      const ValueRule* entry = nullptr;
      const std::uint16_t v = UiResolveOptionValue(node, choice, &entry);
      if (v != 0 && (entry == nullptr || RuleIsDisabled(node, v, ctx) == 0)) values.push_back(v);
    }
    return values;
  }
};

// The cycle moves to the next offered value and wraps to the first; a value
// that is not among the options stays.
TEST_F(ValueStepTest, CycleWrapsAndLeavesAStrangerAlone) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  ControlEntry* control = ListControl(c, c.page(1002));
  ASSERT_NE(control, nullptr);
  const std::vector<std::uint16_t> offered = Offered(c, control);
  ASSERT_GE(offered.size(), 2u);
  CtxWriteItemValueId(c, control->item, offered[0]);
  EXPECT_EQ(CtlCycleValue(c, nullptr, control, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(CtxReadItemValueId(c, control->item), offered[1]);
  CtxWriteItemValueId(c, control->item, offered.back());
  EXPECT_EQ(CtlCycleValue(c, nullptr, control, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(CtxReadItemValueId(c, control->item), offered[0]);
  CtxWriteItemValueId(c, control->item, 0x7FF0);
  const std::uint64_t stranger = CtxReadItemValueId(c, control->item);
  EXPECT_EQ(CtlCycleValue(c, nullptr, control, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_EQ(CtxReadItemValueId(c, control->item), stranger);
  ControlEntry bare = *control;
  bare.node = nullptr;
  EXPECT_EQ(CtlCycleValue(c, nullptr, &bare, WM_LBUTTONUP, 0, 0), 0);
}

// The colour-balance buttons step their three sliders, clamped to each
// slider's range; an entry whose control is missing is skipped.
TEST_F(ValueStepTest, RepeatStepMovesEverySliderWithinItsRange) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  PageDescriptor* page = c.page(1038);
  ASSERT_NE(page, nullptr);
  ControlEntry* down = CtxFindControlById(c, page, 2502);
  ControlEntry* up = CtxFindControlById(c, page, 2503);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  ControlEntry* sliders[3] = {CtxFindControlById(c, page, 2273), CtxFindControlById(c, page, 2275),
                              CtxFindControlById(c, page, 2277)};
  std::int32_t minimum[3]{}, maximum[3]{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(sliders[i], nullptr) << i;
    ASSERT_EQ(MdlGetControlNodeRange(c, sliders[i], &minimum[i], &maximum[i]), 1) << i;
    ASSERT_LT(minimum[i] + 2, maximum[i]) << i;
  }
  UiSetControlValue(c, sliders[0], static_cast<std::uint64_t>(minimum[0] + 1));
  UiSetControlValue(c, sliders[1], static_cast<std::uint64_t>(maximum[1]));
  UiSetControlValue(c, sliders[2], static_cast<std::uint64_t>(minimum[2]));
  EXPECT_EQ(CtlRepeatStep(c, page, up), 1);
  EXPECT_EQ(UiGetControlValue(c, sliders[0]), static_cast<std::uint64_t>(minimum[0] + 2));
  EXPECT_EQ(UiGetControlValue(c, sliders[1]), static_cast<std::uint64_t>(maximum[1])) << "stays at its maximum";
  EXPECT_EQ(UiGetControlValue(c, sliders[2]), static_cast<std::uint64_t>(minimum[2] + 1));
  EXPECT_EQ(CtlRepeatStep(c, page, down), 1);
  EXPECT_EQ(CtlRepeatStep(c, page, down), 1);
  EXPECT_EQ(UiGetControlValue(c, sliders[0]), static_cast<std::uint64_t>(minimum[0]));
  EXPECT_EQ(UiGetControlValue(c, sliders[2]), static_cast<std::uint64_t>(minimum[2])) << "stays at its minimum";
  // A list naming a control the page lacks steps the others.
  static constexpr RepeatEntry kEntries[] = {{0xFFF0, 1}, {2273, 1}};
  static constexpr RepeatList kList{ExtraKind::Repeat, 2, kEntries};
  ControlEntry custom = *up;
  custom.extra = &kList;
  EXPECT_EQ(CtlRepeatStep(c, page, &custom), 1);
  EXPECT_EQ(UiGetControlValue(c, sliders[0]), static_cast<std::uint64_t>(minimum[0] + 1));
}

}  // namespace
}  // namespace kvdltest
