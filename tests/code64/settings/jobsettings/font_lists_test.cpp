// Font lists in printer data: first load from the model, the substitution
// rows, changed-only saves.
#include <cstring>

#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/model/model_paper.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

// Runs a model list builder only for its entry count: the list it returns is freed at once, and
// the count stays 0 if the builder never sets it.
std::int32_t ModelCount(SettingsContext* ctx, MdlDeviceFont* (*build)(SettingsContext*, std::int32_t*)) {
  std::int32_t count = 0;
  MemFree(build(ctx, &count));
  return count;
}

// Reads a stored 16-bit count. Data of any other length gives 0, so a wrongly sized value fails
// the comparison instead of being read past its end.
std::uint16_t Count(const std::vector<BYTE>& bytes) {
  std::uint16_t n = 0;
  if (bytes.size() == 2) std::memcpy(&n, bytes.data(), 2);
  return n;
}

TEST_F(SyncTest, FirstLoadWritesTheModelsLists) {
  std::int32_t devices = ModelCount(ctx(), MdlBuildDeviceFontList);
  std::int32_t options = ModelCount(ctx(), MdlBuildOptionFontList);
  std::int32_t rows = 0;
  MemFree(MdlBuildFontSubstTable(ctx(), &rows));
  ASSERT_GT(devices, 0);
  ASSERT_GT(options, 0);
  ASSERT_GT(rows, 0);
  // With no count in the printer data yet, the load below has to take the lists from the model and
  // write them out.
  ASSERT_FALSE(Data(u"DeviceFontNum"));

  EXPECT_EQ(FontLoadLists(printer_, ctx()), 1);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Data(u"DeviceFontNum", &bytes));
  EXPECT_EQ(Count(bytes), devices);
  ASSERT_TRUE(Data(u"DeviceFont", &bytes));
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(devices) * kDeviceFontEntrySize);
  ASSERT_TRUE(Data(u"OptionFont", &bytes));
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(options) * kDeviceFontEntrySize);
  ASSERT_TRUE(Data(u"LastFontTableNum", &bytes));
  EXPECT_EQ(Count(bytes), rows);
  EXPECT_TRUE(Data(u"TTFontTable1") && Data(u"DevFontTable1"));
  EXPECT_EQ(Value(item::kdmDeviceFontNum), static_cast<std::uint64_t>(devices));
  EXPECT_EQ(Value(item::kdmOptionFontNum), static_cast<std::uint64_t>(options));
  EXPECT_EQ(Value(item::kdmFontTableNum), static_cast<std::uint64_t>(rows));
  // The font item holds a number, not the list itself; FontBufGet turns it into the buffer's
  // address and its size in bytes.
  std::size_t size = 0;
  const auto* first = static_cast<const MdlDeviceFont*>(
      FontBufGet(static_cast<std::uint32_t>(Value(item::kdmDeviceFont)), &size));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, static_cast<std::size_t>(devices) * kDeviceFontEntrySize);

  // A second load reads the printer's own copy, which may differ.
  std::uint16_t one = 1;
  MdlDeviceFont font{42, u"Own"};
  PutData(u"DeviceFontNum", &one, 2);
  PutData(u"DeviceFont", &font, sizeof font);
  EXPECT_EQ(FontLoadLists(printer_, ctx()), 1);
  EXPECT_EQ(Value(item::kdmDeviceFontNum), 1u);
  // A list shorter than its count is not taken.
  std::uint16_t two = 2;
  PutData(u"DeviceFontNum", &two, 2);
  // DeviceFont still holds the single entry put above, so a count of 2 asks for twice the bytes
  // stored. The failed load also clears the count of 1 left by the load before it.
  EXPECT_EQ(FontLoadDeviceFonts(printer_, ctx()), 0);
  EXPECT_EQ(Value(item::kdmDeviceFontNum), 0u);
}

TEST_F(SyncTest, ModelWithoutFontsLeavesTheListsEmpty) {
  ModelContext bare("*FileVersion: 7.62\r\n");
  // The bare context has its own model and items but shares the fixture's printer, so Data() would
  // show anything its loads wrote there.
  bare.ctx()->printer = printer_;
  EXPECT_EQ(FontLoadDeviceFonts(printer_, bare.ctx()), 1);
  EXPECT_EQ(FontLoadSubstTable(printer_, bare.ctx()), 1);
  EXPECT_FALSE(Data(u"DeviceFontNum"));
  EXPECT_EQ(CtxGetItemValue(bare.ctx(), item::kdmDeviceFontNum), 0u);
  EXPECT_EQ(CtxGetItemValue(bare.ctx(), item::kdmDeviceFont), 0u);
  EXPECT_EQ(FontSaveDeviceFonts(printer_, bare.ctx(), 0), 0);
}

TEST_F(SyncTest, MissingDeviceNameDropsTheWholeTable) {
  // Rows start zeroed because the copies below leave out the terminators: "Dev" is three 16-bit
  // units, 6 bytes at offset 64, ended by the zeros after it.
  std::vector<BYTE> rows(3 * kFontSubstEntrySize, 0);
  for (int i = 0; i < 3; ++i) {
    const std::u16string face = u"Face" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    std::memcpy(&rows[i * kFontSubstEntrySize], face.c_str(), face.size() * 2);
    std::memcpy(&rows[i * kFontSubstEntrySize + 64], u"Dev", 6);
  }
  ASSERT_EQ(FontWriteSubstRows(printer_, rows.data(), 3, 0), 1);
  std::uint16_t three = 3;
  // FontWriteSubstRows records its count under LastFontTableNum, so FontTableNum is put here
  // separately.
  PutData(u"FontTableNum", &three, 2);

  // The 0xEE fill makes the comparison with rows prove that the read sets every byte, including
  // those behind the names.
  std::vector<BYTE> back(3 * kFontSubstEntrySize, 0xEE);
  EXPECT_EQ(FontReadSubstTable(printer_, back.data(), 3, 0), 0u);
  EXPECT_EQ(back, rows);
  EXPECT_EQ(FontLoadSubstTable(printer_, ctx()), 1);
  EXPECT_EQ(Value(item::kdmFontTableNum), 3u);

  DropData(u"DevFontTable3");
  // Value names count from 1, so this is the row at index 2. The buffer still holds that row from
  // the good read, so an empty name afterwards means the failed read cleared it.
  EXPECT_NE(FontReadSubstTable(printer_, back.data(), 3, 0), 0u);
  // Both names of the unreadable row are empty, the others read.
  EXPECT_EQ(back[2 * kFontSubstEntrySize], 0);
  EXPECT_EQ(back[0], 'F');
  EXPECT_EQ(FontLoadSubstTable(printer_, ctx()), 0);
  EXPECT_EQ(Value(item::kdmFontTableNum), 0u);
  EXPECT_EQ(Value(item::kdmFontTable), 0u);

  // The two functions report in opposite ways: the read returns 0 for success and an error code
  // otherwise, the write 1 for success and 0 for failure.
  EXPECT_EQ(FontReadSubstTable(printer_, nullptr, 3, 0), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(FontWriteSubstRows(printer_, nullptr, 3, 0), 0);
}

TEST_F(SyncTest, DefaultTableNames) {
  ASSERT_EQ(FontSaveSubstTable(printer_, ctx(), kFontFromModel | kFontDefaultNames), 1);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Data(u"DefFontTableNum", &bytes));
  EXPECT_GT(Count(bytes), 0);
  EXPECT_TRUE(Data(u"TTFontDefTable1"));
  EXPECT_FALSE(Data(u"TTFontTable1"));
  // Writing no rows writes only the count.
  ASSERT_EQ(FontWriteSubstRows(printer_, bytes.data(), 0, 0), 1);
  ASSERT_TRUE(Data(u"LastFontTableNum", &bytes));
  EXPECT_EQ(Count(bytes), 0);
}

TEST_F(SyncTest, UnchangedListsAreNotStoredAgain) {
  ASSERT_EQ(FontLoadLists(printer_, ctx()), 1);
  ASSERT_EQ(CtxTakeOpenSnapshot(ctx()), 1);
  // The snapshot follows the load, so the lists count as unchanged. With the counts dropped, any
  // store by the saves below would bring one back; a skipped save still returns 1.
  for (const char16_t* name : {u"DeviceFontNum", u"OptionFontNum", u"FontTableNum"}) DropData(name);
  EXPECT_EQ(FontSaveDeviceFonts(printer_, ctx(), kFontIfChanged), 1);
  EXPECT_EQ(FontSaveOptionFonts(printer_, ctx(), kFontIfChanged), 1);
  EXPECT_EQ(FontSaveSubstTable(printer_, ctx(), kFontIfChanged), 1);
  for (const char16_t* name : {u"DeviceFontNum", u"OptionFontNum", u"FontTableNum"}) EXPECT_FALSE(Data(name));

  // A changed entry is written; without the flag everything is.
  auto* fonts = static_cast<MdlDeviceFont*>(FontBufGet(static_cast<std::uint32_t>(Value(item::kdmDeviceFont)), nullptr));
  // The entry is edited inside the buffer while the item keeps its number, so the change can only
  // be found by comparing the list's contents.
  fonts[0].number += 1;
  EXPECT_EQ(FontSaveDeviceFonts(printer_, ctx(), kFontIfChanged), 1);
  EXPECT_TRUE(Data(u"DeviceFontNum"));
  EXPECT_FALSE(Data(u"OptionFontNum"));
  EXPECT_EQ(FontSaveOptionFonts(printer_, ctx(), 0), 1);
  EXPECT_TRUE(Data(u"OptionFontNum"));
}

}  // namespace
}  // namespace kvdltest
