// The fixed tables of the picture and list controls: their sizes, the
// properties every row keeps (items of the item table, page controls where
// a row names one of the page tables' controls, no duplicates, lookups that
// find each row), and the hit rows' conditions and offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/item_context.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "code64/ui64/sheet/tray_labels.h"

namespace {

// Walks the fixed sheet tables row by row up to the row whose key is 0, and checks that each
// lookup function agrees with a plain scan of the same table. The row counts are pinned as exact
// numbers, so adding or removing a row means changing the count here too. Item and control ids
// found in the rows are resolved through the fixture's settings context. Each test gets its own
// fixture and so its own context object, which the hit row test changes to switch conditions and
// offsets on.
class SheetFixedTables : public ::testing::Test {
 protected:
  // A control of that id on some page of the page tables.
  bool IsControl(std::uint16_t id) {
    // The id is passed as a signed 16-bit number, so one above 32767 would arrive negative.
    return CtxFindControlById(c_.get(), nullptr, static_cast<std::int16_t>(id)) != nullptr;
  }
  bool IsItem(std::uint16_t id) { return c_.item(id) != nullptr; }

  kvdltest::ItemContext c_;
};

TEST_F(SheetFixedTables, MeasureItemRowsAreFoundFirstMatchFirst) {
  int rows = 0;
  std::uint16_t highest = 0;
  for (const MeasureItemRow* r = UiGetMeasureItemTable(); r->controlId != 0; ++r, ++rows) {
    // A control listed twice is measured by its first row.
    const MeasureItemRow* first = UiGetMeasureItemTable();
    while (first->controlId != r->controlId) ++first;
    // Compares row addresses, not ids: if rows 3 and 9 shared an id, both passes would expect the
    // address of row 3.
    EXPECT_EQ(UiFindMeasureItem(r->controlId), first) << r->controlId;
    highest = std::max(highest, r->controlId);
  }
  EXPECT_EQ(rows, 131);
  EXPECT_EQ(UiFindMeasureItem(0), nullptr);
  // One past the highest id matches no row. If the highest were 65535 the cast would wrap to 0,
  // which must find nothing either.
  EXPECT_EQ(UiFindMeasureItem(static_cast<std::uint16_t>(highest + 1)), nullptr);
}

// The index of the closing row, whose valueId is 0, equals the number of rows before it. A table
// without that row would be read past its end.
int Count(const PictureHitRow* t) {
  int n = 0;
  while (t[n].valueId != 0) ++n;
  return n;
}

TEST_F(SheetFixedTables, HitRowsNameItemsOfTheTable) {
  const PictureHitRow* tray = UiGetTrayHitTable(kPictureModelId);
  const PictureHitRow* out = UiGetOutputHitTable(kPictureModelId);
  EXPECT_EQ(Count(tray), 7);
  EXPECT_EQ(Count(out), 32);
  for (const PictureHitRow* table : {tray, out}) {
    for (const PictureHitRow* r = table; r->valueId != 0; ++r) {
      EXPECT_EQ(r->modelId, kPictureModelId) << r->valueId;
      // Equal edges pass, so only an inverted rectangle fails.
      EXPECT_LE(r->rect.left, r->rect.right) << r->valueId;
      EXPECT_LE(r->rect.top, r->rect.bottom) << r->valueId;
      // A zero item id stands for no condition and is not looked up.
      if (r->conditionItem != 0) {
        EXPECT_TRUE(IsItem(r->conditionItem)) << r->valueId;
      }
      if (r->secondItem != 0) {
        EXPECT_TRUE(IsItem(r->secondItem)) << r->valueId;
      }
      // A row may have no offset list at all; a list that exists ends at item 0.
      for (const HitOffsetRow* o = r->offsets; o != nullptr && o->item != 0; ++o) {
        EXPECT_TRUE(IsItem(o->item)) << r->valueId << " offset item " << o->item;
      }
    }
  }
  // Output rows need a list pointer even when that list is empty, unlike tray rows.
  for (int i = 0; out[i].valueId != 0; ++i) EXPECT_NE(out[i].offsets, nullptr) << i;
}

TEST_F(SheetFixedTables, HitRowsApplyByTheirConditionsAndMoveByTheirOffsets) {
  const PictureHitRow* tray = UiGetTrayHitTable(kPictureModelId);
  const PictureHitRow* out = UiGetOutputHitTable(kPictureModelId);
  EXPECT_EQ(UiGetTrayHitTable(1), tray);  // the model id does not choose the table
  SettingsContext* ctx = c_.get();
  // Tray row 0: value 2, no condition, no offsets.
  EXPECT_EQ(tray[0].valueId, 2);
  EXPECT_TRUE(UiHitRowApplies(ctx, tray[0]));
  HitRect r = UiHitRowRect(ctx, tray[0]);
  EXPECT_EQ(r.left, 95);
  EXPECT_EQ(r.top, 73);
  EXPECT_EQ(r.right, 142);
  EXPECT_EQ(r.bottom, 80);
  // Output row 6 applies with the finisher and moves down 8 with the large
  // capacity tray.
  const PictureHitRow& bin = out[6];
  EXPECT_EQ(bin.valueId, 266);
  EXPECT_FALSE(UiHitRowApplies(ctx, bin));
  CtxSetItemValue(ctx, item::kdmOutputOptionTypeFin2000, 1);
  EXPECT_TRUE(UiHitRowApplies(ctx, bin));
  // Read before the tray item is set, as the rectangle follows the current item values: top is 20
  // here and 28 after the next change.
  EXPECT_EQ(UiHitRowRect(ctx, bin).top, 20);
  CtxSetItemValue(ctx, item::kdmSourceOptionTypeLCT1, 1);
  r = UiHitRowRect(ctx, bin);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 28);
  EXPECT_EQ(r.right, 55);
  EXPECT_EQ(r.bottom, 47);
}

TEST_F(SheetFixedTables, PictureRangesAreDisjointAndEachPlacementFoundByItsPicture) {
  int ranges = 0;
  std::int32_t highest = 0;
  for (const PictureRangeRow* r = UiGetPictureRangeTable(); r->first != 0; ++r, ++ranges) {
    EXPECT_LE(r->first, r->last) << r->first;
    EXPECT_NE(r->source, PictureSource::None) << r->first;
    // Comparing with earlier rows only still covers each pair once. Both ends belong to a range,
    // so 10 to 20 and 20 to 30 would count as overlapping.
    for (const PictureRangeRow* o = UiGetPictureRangeTable(); o != r; ++o)
      EXPECT_TRUE(o->last < r->first || r->last < o->first) << r->first << " overlaps " << o->first;
    // Both ends of a range take its source.
    EXPECT_EQ(UiFindPictureSource(r->first), r->source) << r->first;
    EXPECT_EQ(UiFindPictureSource(r->last), r->source) << r->last;
    highest = std::max(highest, r->last);
  }
  EXPECT_EQ(ranges, 12);
  EXPECT_EQ(UiFindPictureSource(0), PictureSource::None);
  EXPECT_EQ(UiFindPictureSource(highest + 1), PictureSource::None);

  std::set<std::uint16_t> pictures;
  for (const PlacementRow* p = UiGetPicturePlacementTable(); p->pictureId != 0; ++p) {
    EXPECT_TRUE(pictures.insert(p->pictureId).second) << "picture " << p->pictureId << " placed twice";
    EXPECT_EQ(UiFindPlacement(p->pictureId), p) << p->pictureId;
  }
  EXPECT_EQ(UiFindPlacement(0), nullptr);
  // The set is ordered, so its last element is the highest picture id; this needs at least one
  // placement row.
  EXPECT_EQ(UiFindPlacement(static_cast<std::uint16_t>(*pictures.rbegin() + 1)), nullptr);
}

TEST_F(SheetFixedTables, TrayLabelsValueBitmapsAndCaptionsNameControlsOnce) {
  int labels = 0;
  std::set<std::pair<std::uint16_t, std::uint16_t>> labelled;
  for (const TrayLabelRow* r = UiGetTrayLabelTable(); r->controlId != 0; ++r, ++labels) {
    // The key is the pair, so one control may have several rows as long as their trays differ.
    EXPECT_TRUE(labelled.insert({r->controlId, r->tray}).second) << r->controlId << " tray " << r->tray << " twice";
    EXPECT_LE(r->tray, kTrayNoPaperLine) << r->controlId;
  }
  EXPECT_EQ(labels, 58);

  int bitmaps = 0;
  std::set<std::pair<std::uint16_t, std::uint16_t>> values;
  for (const ValueBitmapRow* r = UiGetValueBitmapTable(); r->valueId != 0; ++r, ++bitmaps) {
    EXPECT_TRUE(values.insert({r->controlId, r->valueId}).second) << r->controlId << " value " << r->valueId;
    EXPECT_TRUE(IsControl(r->controlId)) << r->controlId;
    EXPECT_NE(r->bitmapId, 0) << r->valueId;
  }
  EXPECT_EQ(bitmaps, 4);

  int captions = 0;
  std::set<std::uint16_t> captioned;
  for (const CaptionOverrideRow* r = UiGetCaptionOverrideTable(); r->controlId != 0; ++r, ++captions) {
    EXPECT_TRUE(captioned.insert(r->controlId).second) << r->controlId << " captioned twice";
    EXPECT_TRUE(IsControl(r->controlId)) << r->controlId;
    // Here -1 is the lowest string id a row may hold, so the zero test used for bitmaps does not
    // fit.
    EXPECT_GE(r->captionStringId, -1) << r->controlId;
  }
  EXPECT_EQ(captions, 24);
}

}  // namespace
