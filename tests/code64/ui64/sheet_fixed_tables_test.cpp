// The fixed tables of the picture and list controls: their sizes, the rows
// the pages key on, and the hit rows' conditions and offsets.
#include <gtest/gtest.h>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/item_context.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

// Pins the contents of the read-only tables behind the sheet's picture and list controls. Each
// table is walked up to its end row, whose key is zero, and the count is compared with a literal;
// single rows are then checked by index or through the lookup functions. A count catches a row
// added or lost, while the chosen rows catch changed values or order. Only the hit-table test
// needs a settings context, because conditions and offsets there depend on item values.
TEST(SheetFixedTables, MeasureItemRowsFirstMatchWins) {
  int rows = 0;
  for (const MeasureItemRow* r = UiGetMeasureItemTable(); r->controlId != 0; ++r) ++rows;
  EXPECT_EQ(rows, 131);
  struct Case {
    std::uint16_t id, width, height;
  };
  // 1121 and 1137 are rows with a size of 0 by 0, which is a different answer from the null of an
  // id that has no row.
  const Case cases[] = {{1121, 0, 0},   {1137, 0, 0},   {2001, 108, 107}, {2139, 108, 107}, {2085, 77, 78},
                        {2467, 91, 51}, {2477, 49, 42}, {2457, 42, 42},   {2817, 16, 16},   {2007, 16, 14}};
  for (const Case& c : cases) {
    const MeasureItemRow* r = UiFindMeasureItem(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(r->width, c.width) << c.id;
    EXPECT_EQ(r->height, c.height) << c.id;
  }
  // Id 0 marks the end of the table, so looking it up must give null and not the end row.
  EXPECT_EQ(UiFindMeasureItem(2002), nullptr);
  EXPECT_EQ(UiFindMeasureItem(0), nullptr);
}

int Count(const PictureHitRow* t) {
  int n = 0;
  while (t[n].valueId != 0) ++n;
  return n;
}

TEST(SheetFixedTables, HitTablesAndTheirOffsets) {
  const PictureHitRow* tray = UiGetTrayHitTable(kPictureModelId);
  const PictureHitRow* out = UiGetOutputHitTable(kPictureModelId);
  EXPECT_EQ(UiGetTrayHitTable(1), tray);  // the model id does not choose the table
  EXPECT_EQ(Count(tray), 7);
  EXPECT_EQ(Count(out), 32);
  kvdltest::ItemContext c;
  SettingsContext* ctx = c.get();
  // Tray row 0: value 2, no condition, no offsets.
  EXPECT_EQ(tray[0].valueId, 2);
  EXPECT_TRUE(UiHitRowApplies(ctx, tray[0]));
  // Without offsets the result is the row's own rectangle, here 47 wide (142 - 95) and 7 high (80
  // - 73).
  HitRect r = UiHitRowRect(ctx, tray[0]);
  EXPECT_EQ(r.left, 95);
  EXPECT_EQ(r.top, 73);
  EXPECT_EQ(r.right, 142);
  EXPECT_EQ(r.bottom, 80);
  // Output row 6 applies with the finisher and moves down 8 with the large
  // capacity tray.
  const PictureHitRow& bin = out[6];
  EXPECT_EQ(bin.valueId, 266);
  // Has to be checked before the item is set below: only the change from false to true shows that
  // this item is the row's condition.
  EXPECT_FALSE(UiHitRowApplies(ctx, bin));
  CtxSetItemValue(ctx, item::kdmOutputOptionTypeFin2000, 1);
  EXPECT_TRUE(UiHitRowApplies(ctx, bin));
  EXPECT_EQ(UiHitRowRect(ctx, bin).top, 20);
  CtxSetItemValue(ctx, item::kdmSourceOptionTypeLCT1, 1);
  // The rectangle is worked out anew from the current item values: the top was 20 a moment ago and
  // is now 20 + 8 = 28.
  r = UiHitRowRect(ctx, bin);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 28);
  EXPECT_EQ(r.right, 55);
  EXPECT_EQ(r.bottom, 47);
  for (int i = 0; out[i].valueId != 0; ++i) {
    EXPECT_NE(out[i].offsets, nullptr) << i;
    EXPECT_EQ(out[i].modelId, kPictureModelId) << i;
  }
}

}  // namespace

namespace {

TEST(SheetFixedTables, PictureRangesAndPlacement) {
  int ranges = 0;
  for (const PictureRangeRow* r = UiGetPictureRangeTable(); r->first != 0; ++r) ++ranges;
  EXPECT_EQ(ranges, 12);
  struct Case {
    std::int32_t id;
    PictureSource source;
  };
  // The cases sit on the edges of ranges: 6001 and 10000 are found while 6000 and 10001 are not,
  // and the neighbours 8212 and 8213 come from different DLLs.
  const Case cases[] = {{8213, PictureSource::BitmapDll}, {8212, PictureSource::LanguageDll},
                        {6229, PictureSource::BitmapDll}, {6228, PictureSource::LanguageDll},
                        {10001, PictureSource::None},     {6000, PictureSource::None},
                        {10000, PictureSource::BitmapDll}, {6001, PictureSource::LanguageDll}};
  for (const Case& c : cases) EXPECT_EQ(UiFindPictureSource(c.id), c.source) << c.id;

  const PlacementRow* preview = UiFindPlacement(6003);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->flags, 0x50u);
  EXPECT_EQ(preview->hitWidth, 108);
  EXPECT_EQ(preview->hitHeight, 91);
  const PlacementRow* mark = UiFindPlacement(6801);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->x, 118);
  EXPECT_EQ(mark->y, 22);
  EXPECT_EQ(UiFindPlacement(6208)->flags, 0x2u);
  EXPECT_EQ(UiFindPlacement(6204)->flags, 0x4u);
  // An id without a placement row gives null, so a caller has to test the result.
  EXPECT_EQ(UiFindPlacement(6100), nullptr);
}

}  // namespace

namespace {

TEST(SheetFixedTables, TrayLabelsValueBitmapsAndCaptions) {
  int labels = 0, tray29 = 0;
  for (const TrayLabelRow* r = UiGetTrayLabelTable(); r->controlId != 0; ++r, ++labels) {
    if (r->tray == 29) ++tray29;
  }
  EXPECT_EQ(labels, 58);
  EXPECT_EQ(tray29, 4);
  EXPECT_EQ(UiGetTrayLabelTable()[0].controlId, 2410);
  // With 58 rows counted, index 57 is the last one before the end row, and one of the four for
  // tray 29.
  EXPECT_EQ(UiGetTrayLabelTable()[57].controlId, 2811);
  EXPECT_EQ(UiGetTrayLabelTable()[57].tray, 29);

  int bitmaps = 0;
  // The walk ends on valueId, since controlId is the same 2937 in every row.
  for (const ValueBitmapRow* r = UiGetValueBitmapTable(); r->valueId != 0; ++r, ++bitmaps) {
    EXPECT_EQ(r->controlId, 2937);
  }
  EXPECT_EQ(bitmaps, 4);
  EXPECT_EQ(UiGetValueBitmapTable()[3].bitmapId, 7448);

  int captions = 0;
  for (const CaptionOverrideRow* r = UiGetCaptionOverrideTable(); r->controlId != 0; ++r) ++captions;
  EXPECT_EQ(captions, 24);
  EXPECT_EQ(UiGetCaptionOverrideTable()[0].controlId, 2037);
  EXPECT_EQ(UiGetCaptionOverrideTable()[0].captionStringId, -1);
}

}  // namespace
