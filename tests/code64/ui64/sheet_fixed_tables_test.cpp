// The fixed tables of the picture and list controls: their sizes, the rows
// the pages key on, and the hit rows' conditions and offsets.
#include <gtest/gtest.h>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/item_context.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

TEST(SheetFixedTables, MeasureItemRowsFirstMatchWins) {
  int rows = 0;
  for (const MeasureItemRow* r = UiGetMeasureItemTable(); r->controlId != 0; ++r) ++rows;
  EXPECT_EQ(rows, 131);
  struct Case {
    std::uint16_t id, width, height;
  };
  const Case cases[] = {{1121, 0, 0},   {1137, 0, 0},   {2001, 108, 107}, {2139, 108, 107}, {2085, 77, 78},
                        {2467, 91, 51}, {2477, 49, 42}, {2457, 42, 42},   {2817, 16, 16},   {2007, 16, 14}};
  for (const Case& c : cases) {
    const MeasureItemRow* r = UiFindMeasureItem(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(r->width, c.width) << c.id;
    EXPECT_EQ(r->height, c.height) << c.id;
  }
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
  CtxSetItemValue(ctx, 10058, 1);
  EXPECT_TRUE(UiHitRowApplies(ctx, bin));
  EXPECT_EQ(UiHitRowRect(ctx, bin).top, 20);
  CtxSetItemValue(ctx, 10018, 1);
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
