// Font lists and substitution tables of a sample printer: the current table
// written over a longer one, the default table restored, the lists saved
// only when changed, and halves of the wrong size.
#include "code64/ui64/entry/font_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/ui64/sample_ui_fixture.h"

namespace kvdltest {
namespace {

// Formats one number into the pattern and widens the result one char to one char16_t, which is
// right for the ASCII names used here. The buffer takes at most 31 characters; snprintf would cut
// a longer name.
std::u16string Name(const char* format, int d) {
  char text[32];
  std::snprintf(text, sizeof text, format, d);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// n rows of 128 bytes: "Face<d>" and "Dev<d>".
std::vector<BYTE> Rows(int n) {
  // The zero fill ends each name and pads its half, so whole 64-byte halves can be compared later
  // without copying a terminator.
  std::vector<BYTE> rows(static_cast<std::size_t>(n) * kFontSubstEntrySize, 0);
  for (int i = 0; i < n; ++i) {
    std::u16string face = Name("Face%d", i + 1), dev = Name("Dev%d", i + 1);
    // Lengths are doubled because memcpy counts bytes and a char16_t has two. For the second row
    // (i = 1) the face name starts at byte 128 and the device name at byte 192.
    std::memcpy(&rows[i * kFontSubstEntrySize], face.data(), face.size() * 2);
    std::memcpy(&rows[i * kFontSubstEntrySize + 64], dev.data(), dev.size() * 2);
  }
  return rows;
}

class FontTablesTest : public SampleUiTest {
 protected:
  // Items 10004 and 10005 := a table of n rows.
  static void SetTable(SettingsContext* ctx, int n) {
    // With n = 0 the reference stays 0, the form in which the items say that there is no table.
    std::uint32_t ref = 0;
    if (n > 0) {
      ref = FontBufAlloc(static_cast<std::size_t>(n) * kFontSubstEntrySize);
      std::vector<BYTE> rows = Rows(n);
      std::memcpy(FontBufGet(ref, nullptr), rows.data(), rows.size());
    }
    // The old reference is read and its buffer released before the item is overwritten, as the
    // item is where this helper finds it. Count and reference are then set together, so that the
    // count matches the rows in the buffer.
    FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmFontTable)));
    CtxSetItemValue(ctx, item::kdmFontTableNum, static_cast<std::uint32_t>(n));
    CtxSetItemValue(ctx, item::kdmFontTable, ref);
  }
};

TEST_F(FontTablesTest, CurrentTableReplacesTheRowsOfTheLastOne) {
  // Shrinking from 5 to 3 must remove rows 4 and 5, shrinking to 0 must remove the whole table,
  // and growing from 2 to 4 must add rows.
  struct Case {
    int before, after;
  } cases[] = {{5, 3}, {5, 0}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    SetTable(ctx, c.before);
    ASSERT_EQ(FontSaveSubstTable(printer_, ctx, 0), 1);
    // Shows that the first save really stored its last row; without this, the absence of that row
    // after the second save would prove nothing.
    ASSERT_TRUE(Has(Name("TTFontTable%d", c.before)));
    SetTable(ctx, c.after);
    EXPECT_EQ(FontSaveSubstTable(printer_, ctx, 0), 1);
    EXPECT_EQ(Number(u"FontTableNum"), static_cast<std::uint32_t>(c.after));
    EXPECT_EQ(Number(u"LastFontTableNum"), static_cast<std::uint32_t>(c.after));
    // Runs to 5, the longest earlier table, so leftovers show up. After 5 -> 3, rows 1 to 3 must
    // exist and rows 4 and 5 must not, in both halves.
    for (int d = 1; d <= 5; ++d) {
      EXPECT_EQ(Has(Name("TTFontTable%d", d)), d <= c.after) << d;
      EXPECT_EQ(Has(Name("DevFontTable%d", d)), d <= c.after) << d;
    }
    if (c.after > 0) {
      std::vector<BYTE> rows = Rows(c.after);
      // The last 64 bytes are the device half of the last row: with three rows, bytes 320 to 383
      // of 384.
      EXPECT_EQ(Data(Name("DevFontTable%d", c.after)), std::vector<BYTE>(rows.end() - 64, rows.end()));
    }
  }
}

TEST_F(FontTablesTest, DeleteWithoutACountDoesNothing) {
  // A lone row half is planted as a witness. Neither a missing count nor a stored count of 0 may
  // lead to its deletion, and both calls still answer 1.
  BYTE half[64] = {'x'};
  SetData(u"TTFontTable1", half, sizeof half);
  Delete(u"LastFontTableNum");
  EXPECT_EQ(InstDeleteFontTables(printer_), 1);
  EXPECT_TRUE(Has(u"TTFontTable1"));
  std::uint16_t zero = 0;
  SetData(u"LastFontTableNum", &zero, sizeof zero);
  EXPECT_EQ(InstDeleteFontTables(printer_), 1);
  EXPECT_TRUE(Has(u"TTFontTable1"));
}

TEST_F(FontTablesTest, DefaultTableWrittenOnceFromTheModelAndRestored) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // The count decides whether the default table is written, so it is removed first to make the
  // save take the model's rows.
  Delete(u"DefFontTableNum");
  EXPECT_EQ(FontSaveDefaultSubstTable(printer_, ctx), 1);
  // The sample model's table: Arial, Times New Roman, Courier New.
  ASSERT_EQ(Number(u"DefFontTableNum"), 3u);
  std::vector<BYTE> face = Data(u"TTFontDefTable2");
  ASSERT_EQ(face.size(), 64u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(face.data())), u"Times New Roman");
  // A stored count is never overwritten.
  std::uint16_t one = 1;
  // A count of 1 differs from the model's 3, so a rewrite would be noticed. It also limits the
  // restore below to the first row, though three rows were stored.
  SetData(u"DefFontTableNum", &one, sizeof one);
  EXPECT_EQ(FontSaveDefaultSubstTable(printer_, ctx), 1);
  EXPECT_EQ(Number(u"DefFontTableNum"), 1u);
  // Restoring takes the stored default table into the items.
  SetTable(ctx, 5);
  // The items held five rows just before, so a count of 1 afterwards must come from the stored
  // default table.
  EXPECT_EQ(InstLoadFontTables(printer_, ctx), 1);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmFontTableNum), 1u);
  std::size_t size = 0;
  auto* rows = static_cast<const char16_t*>(FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmFontTable)),
                                                       &size));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(std::u16string(rows), u"Arial");
  // 32 char16_t are 64 bytes, which leads to the device half of the first row.
  EXPECT_EQ(std::u16string(rows + 32), u"Univers");
}

TEST_F(FontTablesTest, RestoringWithoutADefaultTableOrWithAMissingRowLeavesNoTable) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // A missing count is no error and answers 1, while an unusable row answers 0. In both situations
  // the items must end up with count 0 and reference 0, not with the table they held before.
  struct Case {
    const char* name;
    bool withCount;
    const char16_t* missing;
    int answer;
  } cases[] = {
      {"no count", false, nullptr, 1},
      {"row 2 missing", true, u"TTFontDefTable2", 0},
      {"row 1 of 63 bytes", true, u"DevFontDefTable1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the count lets the save below write the default rows afresh, which also restores
    // the row that the previous case deleted.
    Delete(u"DefFontTableNum");
    if (c.withCount) {
      ASSERT_EQ(FontSaveDefaultSubstTable(printer_, ctx), 1);
    }
    if (c.missing != nullptr && std::u16string(c.missing) == u"DevFontDefTable1") {
      // One byte short of the 64 a half must have.
      BYTE shorter[63] = {'A'};
      SetData(c.missing, shorter, sizeof shorter);
    } else if (c.missing != nullptr) {
      Delete(c.missing);
    }
    // Gives the items a table, so that the zeros checked below are the work of the load.
    SetTable(ctx, 2);
    EXPECT_EQ(InstLoadFontTables(printer_, ctx), c.answer);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmFontTableNum), 0u);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmFontTable), 0u);
  }
}

TEST_F(FontTablesTest, HalfOfAnotherSizeReadsAsEmptyRow) {
  std::vector<BYTE> rows = Rows(2);
  ASSERT_EQ(FontWriteSubstRows(printer_, rows.data(), 2, 0), 1);
  BYTE longer[80];
  std::memset(longer, 'z', sizeof longer);
  // Stores 32 of the 80 bytes. The device half of this row keeps its right size, yet the row as a
  // whole must read as zeros.
  SetData(u"TTFontTable1", longer, 32);
  // The 0xEE fill tells a row that was cleared by the read from one that was left untouched.
  std::vector<BYTE> out(2 * kFontSubstEntrySize, 0xEE);
  EXPECT_NE(FontReadSubstTable(printer_, out.data(), 2, 0), 0u);
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 128), std::vector<BYTE>(128, 0));
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 128, out.end()), std::vector<BYTE>(rows.begin() + 128, rows.end()));
}

TEST_F(FontTablesTest, DeviceStateWritesNoFontValueWhenTheListsAreUnchanged) {
  {
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    ASSERT_EQ(CtxGetItemValue(ctx, item::kdmDeviceFontNum), 5u);
  }
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const char16_t* values[] = {u"DeviceFontNum", u"DeviceFont", u"OptionFontNum", u"OptionFont", u"FontTableNum",
                              u"LastFontTableNum"};
  // With the values gone from the printer, any write by the save shows up as a value that exists
  // again.
  for (const char16_t* v : values) Delete(v);
  EXPECT_EQ(InstSaveDeviceState(printer_, ctx), 1);
  for (const char16_t* v : values) EXPECT_FALSE(Has(v)) << plat::ToUtf8(v);
  // A changed table is written, the unchanged lists still not.
  SetTable(ctx, 1);
  EXPECT_EQ(InstSaveDeviceState(printer_, ctx), 1);
  EXPECT_EQ(Number(u"FontTableNum"), 1u);
  EXPECT_FALSE(Has(u"DeviceFontNum"));
  // From the model everything is written.
  EXPECT_EQ(InstSaveDeviceStateFromModel(printer_, ctx), 1);
  EXPECT_EQ(Number(u"DeviceFontNum"), 5u);
  EXPECT_EQ(Data(u"DeviceFont").size(), 5u * 68);
  EXPECT_EQ(Number(u"OptionFontNum"), 2u);
  EXPECT_EQ(Number(u"FontTableNum"), 3u);
}

}  // namespace
}  // namespace kvdltest
