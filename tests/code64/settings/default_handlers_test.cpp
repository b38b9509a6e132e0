// The default-handler table (its rows, counts and families) and what each
// handler keeps or writes in the two modes of the validation walk.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "item_context.h"

namespace {

TEST(DefaultHandlerTable, RowsAndCounts) {
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  ASSERT_EQ(count, kDefaultHandlerRowCount);
  // Items 35 to 615, 647 and 679 to 696, in order.
  std::uint32_t expected = 35;
  for (std::int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].itemId, expected) << i;
    expected = expected == 615 ? 647 : expected == 647 ? 679 : expected + 1;
  }
  EXPECT_EQ(rows[count - 1].itemId, 696u);

  std::map<DefaultHandler, int> families;
  int handlers = 0;
  std::map<std::uint32_t, std::uint32_t> unusedDefaults;
  for (std::int32_t i = 0; i < count; ++i) {
    if (rows[i].handler != nullptr) {
      ++handlers;
      ++families[rows[i].handler];
    } else if (rows[i].defaultArg != 0) {
      unusedDefaults[rows[i].itemId] = rows[i].defaultArg;
    }
  }
  EXPECT_EQ(handlers, 163);
  EXPECT_EQ(families[DefAlwaysWrite], 72);
  EXPECT_EQ(families[DefKeepIfAllowed], 56);
  EXPECT_EQ(families[DefKeep], 4);
  EXPECT_EQ(families[DefNothing], 1);
  EXPECT_EQ((families[DefInRange<-50, 50>]), 6);
  EXPECT_EQ((families[DefInRange<1, 9>]), 4);
  EXPECT_EQ((families[DefInRange<20, 400>]), 2);
  EXPECT_EQ(families[DefInputTray], 3);
  EXPECT_EQ(unusedDefaults, (std::map<std::uint32_t, std::uint32_t>{{152, 17}, {444, 17}, {536, 1}, {568, 1}}));

  // Rows are found by item id.
  const struct {
    std::uint16_t item;
    DefaultHandler handler;
    std::uint32_t defaultArg;
  } spots[] = {
      {35, DefMachineId, 0},    {61, DefAlwaysWrite, 1},      {89, DefInRange<20, 400>, 100},
      {137, DefKeepIfAllowed, 257}, {147, DefAlwaysWrite, 8}, {217, DefAlwaysWrite, 64},
      {233, DefKvdlVersion, 16}, {611, DefAlwaysWrite, 1027}, {693, DefAlwaysWrite, 5},
      {647, nullptr, 0},        {40, nullptr, 0},
  };
  for (const auto& s : spots) {
    const DefaultHandlerRow* row = CtxFindDefaultHandlerRow(s.item);
    ASSERT_NE(row, nullptr) << s.item;
    EXPECT_EQ(row->handler, s.handler) << s.item;
    EXPECT_EQ(row->defaultArg, s.defaultArg) << s.item;
  }
  EXPECT_EQ(CtxFindDefaultHandlerRow(34), nullptr);
  EXPECT_EQ(CtxFindDefaultHandlerRow(616), nullptr);
  EXPECT_EQ(CtxFindDefaultHandlerRow(697), nullptr);
}

class DefaultHandlers : public ::testing::Test {
 protected:
  // Runs the item's row handler on a value put in the item; the value after.
  std::uint64_t Run(std::uint16_t id, std::uint32_t value, std::int32_t mode, std::int32_t* kept = nullptr) {
    SettingsItem* item = ctx_.item(id);
    CtxWriteItemValue(ctx_.get(), item, value);
    const DefaultHandlerRow* row = CtxFindDefaultHandlerRow(id);
    EXPECT_NE(row, nullptr);
    EXPECT_NE(row->handler, nullptr);
    const auto current = static_cast<std::int32_t>(CtxReadItemValue(ctx_.get(), item));
    const std::int32_t k = row->handler(id, current, item, row->defaultArg, mode, ctx_.get());
    if (kept != nullptr) *kept = k;
    return CtxReadItemValue(ctx_.get(), item);
  }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx_.get(), id, value); }

  kvdltest::ItemContext ctx_;
};

TEST_F(DefaultHandlers, KeepOrWriteByMode) {
  Set(14, 300);  // dmPrintQuality
  Set(38, 600);  // job resolution for the margin limit
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    std::int32_t mode;
    std::uint64_t after;
  };
  const Case cases[] = {
      {"margin within 50 mm at 600 dpi", 98, 1181, DefModeMerge, 1181},
      {"margin past 50 mm at 600 dpi", 99, 1300, DefModeMerge, 0},
      {"scale 19 takes the default", 89, 19, DefModeMerge, 100},
      {"scale 20 stays", 89, 20, DefModeMerge, 20},
      {"scale 400 stays", 89, 400, DefModeMerge, 400},
      {"scale after defaults", 89, 20, DefModeDriverDefaults, 100},
      {"brightness -50 stays", 138, static_cast<std::uint32_t>(-50), DefModeMerge, 0xFFFFFFCE},
      {"brightness -51", 138, static_cast<std::uint32_t>(-51), DefModeMerge, 0},
      {"preset none stays", 37, 0xFF, DefModeMerge, 0xFFFFFFFF},
      {"preset 127 stays", 37, 127, DefModeMerge, 127},
      {"preset 200", 37, 200, DefModeMerge, 0},
      {"output tray kept", 53, 49, DefModeMerge, 49},
      {"output tray after defaults", 53, 49, DefModeDriverDefaults, 0},
      {"watermark id untouched", 118, 9, DefModeMerge, 9},
      {"watermark id untouched after defaults", 118, 9, DefModeDriverDefaults, 9},
      {"listed resolution stays", 38, 1200, DefModeMerge, 1200},
      {"resolution off the list takes the quality", 39, 500, DefModeMerge, 300},
      {"output on the paper's size", 46, 1024, DefModeMerge, 1024},
      {"output paper 118", 46, 118, DefModeMerge, 118},
      {"output paper 119", 46, 119, DefModeMerge, 1024},
      {"insert tray 15", 123, 15, DefModeMerge, 15},
      {"insert tray 16", 125, 16, DefModeMerge, 7},
      {"known language", 169, 1, DefModeMerge, 1},
      {"unknown language", 170, 0xFFF0, DefModeMerge, CtxGetConstNumber(nullptr, DrvConstDefDspLanguageId)},
      {"KVDL version always", 233, 3, DefModeMerge, CtxGetConstNumber(nullptr, DrvConstDefKvdlVer)},
      {"machine id kept", 35, static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstMachineId)),
       DefModeMerge, CtxGetConstNumber(nullptr, DrvConstMachineId)},
      {"foreign machine id", 35, 3, DefModeMerge, CtxGetConstNumber(nullptr, DrvConstMachineId)},
      {"display unit off the list", 171, 5, DefModeMerge, CtxGetConstNumber(nullptr, DrvConstDefDspUnit)},
      {"locale kept", 172, 77, DefModeDriverDefaults, 77},
      {"always written", 612, 0, DefModeMerge, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.item, c.value, c.mode), c.after) << c.what;
  }
  // Without an accepted quality the resolution falls back to its constant.
  Set(14, 301);
  EXPECT_EQ(Run(38, 500, DefModeMerge), CtxGetConstNumber(nullptr, DrvConstDstResolutionW));
}

TEST_F(DefaultHandlers, DriverDefaultsModeWritesEveryKeepIfAllowedDefault) {
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  int visited = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (rows[i].handler != DefKeepIfAllowed) continue;
    const auto id = static_cast<std::uint16_t>(rows[i].itemId);
    // The default as the item's field holds it.
    CtxWriteItemValue(ctx_.get(), ctx_.item(id), rows[i].defaultArg);
    const std::uint64_t stored = CtxReadItemValue(ctx_.get(), ctx_.item(id));
    const std::uint32_t other = rows[i].defaultArg == 1 ? 0 : 1;
    std::int32_t kept = -1;
    EXPECT_EQ(Run(id, other, DefModeDriverDefaults, &kept), stored) << id;
    EXPECT_EQ(kept, 0) << id;
    // After a merge a listed value stays.
    const bool listed = TblIsValueAllowed(static_cast<std::int16_t>(id), static_cast<std::int32_t>(other)) != 0;
    EXPECT_EQ(Run(id, other, DefModeMerge, &kept), listed ? other : stored) << id;
    EXPECT_EQ(kept, listed ? 1 : 0) << id;
    ++visited;
  }
  EXPECT_EQ(visited, 56);
}

// What a write may change: the block, every item's flags, the modified flag
// and the change flags.
struct WriteMarks {
  std::vector<BYTE> block;
  std::vector<std::uint64_t> flags;
  std::int32_t modified;
  std::uint32_t changeFlags;
  bool operator==(const WriteMarks&) const = default;
};
// Takes the context's marks into m, reusing its buffers. The test below
// takes them over 100,000 times over a table of about 2,000 items; at -O0
// under the sanitizers fresh vectors filled element by element (and their
// trip through the allocator's quarantine) were most of its time.
void TakeMarks(kvdltest::ItemContext& c, WriteMarks& m) {
  const SettingsContext* ctx = c.get();
  const SettingsItem* rows = ctx->items->rows;
  const std::int16_t count = ctx->items->count;
  m.block.assign(c.block(), c.block() + kSettingsBlockSize);
  m.flags.resize(static_cast<std::size_t>(count));
  std::uint64_t* flags = m.flags.data();
  for (std::int16_t i = 0; i < count; ++i) flags[i] = rows[i].flags;
  m.modified = ctx->work->modified;
  m.changeFlags = ctx->work->changeFlags;
}
void Restore(kvdltest::ItemContext& c, const WriteMarks& m) {
  SettingsContext* ctx = c.get();
  SettingsItem* rows = ctx->items->rows;
  const std::int16_t count = ctx->items->count;
  const std::uint64_t* flags = m.flags.data();
  std::memcpy(c.block(), m.block.data(), kSettingsBlockSize);
  for (std::int16_t i = 0; i < count; ++i) rows[i].flags = flags[i];
  ctx->work->modified = m.modified;
  ctx->work->changeFlags = m.changeFlags;
}

// A handler that writes its default leaves the context exactly as the
// write of the default would, for fields of every kind and size, whether
// the item already holds the default or another value, with or without
// the marks an earlier write left (changed mark, modified flag, the change
// flags the item posts), and for the horizontal scale with the scales tied
// or not: a write that would change nothing may be left out, and only that.
TEST(DefaultHandlerWrites, LeaveTheContextAsTheWriteWould) {
  struct Shape {
    const char* what;
    ValueKind kind;  // Signed8 with size 0: the item's own type
    std::uint32_t size;
  };
  const Shape shapes[] = {
      {"own type", ValueKind::Signed8, 0},
      {"signed byte", ValueKind::Signed8, 1},
      {"signed word", ValueKind::Signed16, 2},
      {"unsigned byte", ValueKind::Unsigned8, 1},
      {"unsigned word", ValueKind::Unsigned16, 2},
      {"unsigned word in one byte", ValueKind::Unsigned16, 1},
      {"32-bit", ValueKind::Word32, 4},
      {"unsigned 32-bit", ValueKind::Unsigned32, 4},
      {"unsigned 32-bit in two bytes", ValueKind::Unsigned32, 2},
      {"bit 0", ValueKind::FirstBit, 1},
      {"bit 13 of two bytes", static_cast<ValueKind>(static_cast<std::uint32_t>(ValueKind::FirstBit) + 13), 2},
      {"bit 9 past one byte", static_cast<ValueKind>(static_cast<std::uint32_t>(ValueKind::FirstBit) + 9), 1},
      {"narrow text", ValueKind::NarrowText, 8},
      {"buffer", ValueKind::Buffer, 4},
  };
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  int cases = 0, unchanged = 0;
  WriteMarks start, written, after;  // taken anew for each case
  for (std::int32_t i = 0; i < count; ++i) {
    const DefaultHandlerRow& row = rows[i];
    const bool writesDefault = row.handler == DefAlwaysWrite || row.handler == DefKeepIfAllowed ||
                               row.handler == DefInRange<20, 400> || row.handler == DefInRange<-50, 50>;
    if (!writesDefault) continue;
    const auto id = static_cast<std::uint16_t>(row.itemId);
    for (const Shape& shape : shapes) {
      kvdltest::ItemContext c;
      SettingsItem* item = c.item(id);
      ASSERT_NE(item, nullptr) << id;
      if (shape.size != 0) {
        item->type = MakeItemType(ItemTypePart(item->type), shape.kind, shape.size);
      } else if (shape.kind != ValueKind::Signed8) {
        continue;
      }
      // A text or buffer field takes a number as a source address: only 0
      // (a cleared field) is written to one.
      const bool text = IsTextKind(ItemTypeKind(item->type)) || IsBufferKind(ItemTypeKind(item->type));
      if (text && row.defaultArg != 0) continue;
      WriteMarks pristine;
      TakeMarks(c, pristine);
      // The marks an earlier write left: none, all but the item's changed
      // mark (another item written since the marks were cleared), all but
      // the change flags, or all.
      enum class Marks { None, OthersOnly, NoChangeFlags, All };
      for (int state = 0; state < 32; ++state) {
        const bool sameValue = (state & 1) != 0, posts = (state & 2) != 0, tiedScales = (state & 4) != 0;
        const auto marks = static_cast<Marks>(state >> 3);
        Restore(c, pristine);
        item->changeBits = posts ? 0x10000 : 0;
        CtxSetItemValue(c.get(), item::kdmScaleType, tiedScales ? 1 : 0);
        const std::uint64_t before = sameValue ? row.defaultArg : row.defaultArg ^ 1;
        if (!text) CtxWriteItemValue(c.get(), item, before);
        // The vertical scale apart from the horizontal one, tied or not.
        if (id != item::kdmScaleV) CtxSetItemValue(c.get(), item::kdmScaleV, 77);
        if (marks == Marks::None) {
          SettingsItem* itemRows = c.get()->items->rows;
          const std::int16_t itemCount = c.get()->items->count;
          for (std::int16_t r = 0; r < itemCount; ++r) itemRows[r].flags &= ~kItemFlagChangedMask;
          c.get()->work->modified = 0;
        }
        if (marks == Marks::OthersOnly) item->flags &= ~kItemFlagChangedMask;
        if (marks == Marks::None || marks == Marks::NoChangeFlags) c.get()->work->changeFlags = 0;
        TakeMarks(c, start);
        CtxWriteItemValue(c.get(), item, row.defaultArg);
        TakeMarks(c, written);
        Restore(c, start);
        // A value off the handler's list, in the mode where every handler
        // that may write writes.
        row.handler(id, static_cast<std::int32_t>(CtxReadItemValue(c.get(), item)), item, row.defaultArg,
                    DefModeDriverDefaults, c.get());
        TakeMarks(c, after);
        EXPECT_TRUE(after == written) << id << " " << shape.what << " state " << state;
        ++cases;
        unchanged += written == start ? 1 : 0;
      }
    }
  }
  EXPECT_GT(cases, 10000);
  EXPECT_GT(unchanged, 1000);
}

}  // namespace
