// Module 4 through the settings side's module table: the synchronisation and
// transfer events, the once-only chapter load, the cover media commands, and
// the settings API's operations on the chapter list.
#include <gtest/gtest.h>

#include "chapter_fixture.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_api_operation.h"
#include "platform/text/text.h"

namespace kvdltest {
namespace {

// Each item is asked in both directions, save and load, and the two must agree. A veto of 1 goes
// with an answered event and 0 with one passed on, so the handler's return value and the payload's
// veto are the same number.
TEST_F(ChapterTest, SyncEventsPassOnlyTheChapterItems) {
  // A vetoed item's event is answered (the modules after the chapters' never
  // see it); a chapter item's passes on.
  struct {
    std::uint16_t item;
    std::uint64_t veto;
  } cases[] = {{1001, 0}, {996, 0}, {1009, 0}, {13, 1}, {995, 1}, {1010, 1}};
  for (auto c : cases) {
    for (std::uint32_t event : {UcfEvSyncSaveItem, UcfEvSyncLoadItem}) {
      UcfSyncItemEvent ask{kSyncModeIni, CtxFindItem(ctx(), c.item), 0};
      UcfSendEvent(ctx(), event, &ask);
      EXPECT_EQ(ask.veto, c.veto) << c.item << " event " << event;
      // A fresh payload for the direct call, so that a veto written on the way through the module
      // table cannot stand in for one the handler failed to write.
      UcfSyncItemEvent direct{kSyncModeIni, CtxFindItem(ctx(), c.item), 0};
      EXPECT_EQ(UcfChaptersOnEvent(ctx(), event, &direct, nullptr), c.veto) << c.item << " event " << event;
      EXPECT_EQ(direct.veto, c.veto) << c.item << " event " << event;
    }
  }
}

// The chapter tray holds a tray code, as the insert trays do: each code
// maps to the same value id as the multi-purpose insert tray's (whose string
// names the tray in the chapter list), and that value id gives the tray's bit.
TEST_F(ChapterTest, TrayCodesMapToTheInsertTraysValueIds) {
  const struct {
    std::uint32_t code;
    std::uint64_t valueId;
    std::uint32_t bit;
  } cases[] = {{1, 2, 0}, {2, 5, 2}, {3, 3, 1}, {4, 4, 27}, {11, 169, 25}, {256, 6, 3}};
  const SettingsItem* chapterTray = CtxFindItem(ctx(), 1003);
  const SettingsItem* insertTray = CtxFindItem(ctx(), 123);
  ASSERT_NE(chapterTray, nullptr);
  ASSERT_NE(insertTray, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(CtxMapValueToId(ctx(), chapterTray, c.code), c.valueId) << c.code;
    EXPECT_EQ(CtxMapValueToId(ctx(), insertTray, c.code), c.valueId) << c.code;
    // Neither number can replace the other: code 2 has value id 5 and bit 2, while code 3 has
    // value id 3 and bit 1. The bit therefore has to be looked up through the value id.
    EXPECT_EQ(UcfChapterTrayBit(ctx(), c.code), c.bit) << c.code;
  }
}

TEST_F(ChapterTest, ChapterSettingsLoadOncePerContext) {
  PutIni(u"Office", u"wdmChapterMax", u"4");
  PutIni(u"Office", u"wdmChapterNum", u"1");
  PutIni(u"Office", u"wdmChapterPage1", u"7");
  PutIni(u"Office", u"wdmChapterTray1", u"3");
  // The maximum is zeroed so that the 4 checked below can only have come from the ini.
  Set(kChapterMax, 0);
  UcfLoadChaptersEvent first{0};
  UcfSendEvent(ctx(), UcfEvLoadChapters, &first);
  EXPECT_EQ(first.result, 1u);
  EXPECT_EQ(Value(kChapterMax), 4u);
  EXPECT_EQ(Listing(), "7:3");
  // The second load reads nothing.
  PutIni(u"Office", u"wdmChapterPage1", u"9");
  UcfLoadChaptersEvent second{0};
  UcfSendEvent(ctx(), UcfEvLoadChapters, &second);
  // The result is 1 again although nothing was read: it says that the list is loaded, not that
  // this call loaded it.
  EXPECT_EQ(second.result, 1u);
  EXPECT_EQ(Listing(), "7:3");
  // Saving the work items in ini mode writes the list back.
  ASSERT_EQ(Merge({2}), 0u);
  UcfSyncSavedEvent saved{SyncAreaWork, kSyncModeIni};
  UcfSendEvent(ctx(), UcfEvSyncSaved, &saved);
  // Page 2 was merged in ahead of page 7, so the keys are renumbered by list position. The 9 put
  // into wdmChapterPage1 above is overwritten with 2, and 7 moves to wdmChapterPage2.
  EXPECT_EQ(Ini(u"Office", u"wdmChapterPage1"), u"2");
  EXPECT_EQ(Ini(u"Office", u"wdmChapterPage2"), u"7");
}

TEST_F(ChapterTest, SettingsFileTransfersCarryTheList) {
  const std::u16string file = u"C:\\_kvdl\\chapters.ini";
  machine_.WriteFile(file, "");
  ASSERT_EQ(Merge({4, 11}), 0u);
  struct {
    std::uint64_t flags;
    bool writes;
  } writes[] = {{QstFlagWrite | QstFlagQuality, false}, {QstFlagWrite | QstFlagQuiet, true}};
  // The quality flag marks a transfer that leaves chapters out, so the file gets no chapter keys;
  // the quiet flag has no such effect.
  for (auto w : writes) {
    UcfFileTransferredEvent done{w.flags, file.c_str()};
    UcfSendEvent(ctx(), UcfEvFileTransferred, &done);
    WCHAR buf[16] = {};
    // The empty default makes a key that was not written read as an empty string, which is what
    // the quality case expects.
    IniGetString(u"Office", u"wdmChapterPage2", u"", buf, 16, file.c_str());
    EXPECT_EQ(std::u16string(buf), w.writes ? u"11" : u"") << std::hex << w.flags;
  }
  // The file now differs from the live list in one page, 12 against 11, so the listing shows which
  // of the two reads took the file's values.
  IniWriteString(u"Office", u"wdmChapterPage2", u"12", file.c_str());
  UcfFileTransferredEvent quality{QstFlagRead | QstFlagQuality, file.c_str()};
  UcfSendEvent(ctx(), UcfEvFileTransferred, &quality);
  EXPECT_EQ(Listing(), "4:2 11:2");
  UcfFileTransferredEvent plain{QstFlagRead, file.c_str()};
  UcfSendEvent(ctx(), UcfEvFileTransferred, &plain);
  EXPECT_EQ(Listing(), "4:2 12:2");
}

TEST_F(ChapterTest, CoverMediaCommandsCopyOneIntoTheOthers) {
  const std::uint16_t media[] = {404, 405, 406, 407, 409};
  // Command 303 + i spreads the i-th item of the array: 303 copies item 404 into the others, and
  // 307 copies item 409.
  for (std::uint16_t i = 0; i < 5; ++i) {
    // All five go back to 1 first, as the previous round left them at 4 and would hide a command
    // that did nothing.
    for (std::uint16_t id : media) Set(id, 1);
    Set(media[i], 4);
    UcfSendCommand(ctx(), static_cast<std::uint16_t>(303 + i));
    for (std::uint16_t id : media) EXPECT_EQ(Value(id), 4u) << 303 + i << " item " << id;
  }
  // Item 408 is missing from the array above, and 308, the number after the last copy command,
  // must leave it alone.
  Set(408, 9);
  UcfSendCommand(ctx(), 308);
  EXPECT_EQ(Value(408), 9u);
}

TEST_F(ChapterTest, ApiInsertsPagesAndRanges) {
  // The inserted entry takes its kind and tray from these items, not from the request. With kind 3
  // the listing shows the page range in brackets.
  Set(kChapterKind, 3);
  Set(kChapterTray, 2);
  struct Case {
    std::uint32_t first, last, result;
    const char* listing;
  } cases[] = {
      {7, 7, 0, "7[7]:2"},        {7, 12, 0, "7[7-12]:2"},      {20, 0, 0, "7[7-12]:2 20[20]:2"},
      {5, 9, 1, "7[7-12]:2 20[20]:2"}, {0, 4, 1, "7[7-12]:2 20[20]:2"}, {70000, 0, 1, "7[7-12]:2 20[20]:2"},
  };
  // The list is emptied only for the cases starting at 7; the later ones build on 7-12. A last
  // page of 0 means a single page, so 20 gives 20[20]. 5-9 overlaps 7-12, 0 is no page and 70000
  // exceeds 16 bits: each is refused with result 1 and the list unchanged.
  for (const Case& c : cases) {
    if (c.first == 7) UcfClearChapters(ctx());
    UcfApiInsertRequest in{{c.first, 99}, c.last, 5};
    // The return value 1 means that the operation is known; success or refusal is reported in
    // result, which starts at 5 so that both outcomes have to be written.
    EXPECT_EQ(UcfApiOperation(ctx(), UcfApiChapterInsert, &in), 1);
    EXPECT_EQ(in.result, c.result) << c.first << "-" << c.last;
    EXPECT_EQ(Listing(), c.listing) << c.first << "-" << c.last;
  }
  // Without the chapter page nothing is inserted and the call is refused.
  PageTable* pages = ctx()->pages;
  // The page table is only hidden, not freed: its pointer is kept and put back at the end.
  ctx()->pages = nullptr;
  UcfApiInsertRequest in{{30, 0}, 0, 0};
  EXPECT_EQ(UcfApiOperation(ctx(), UcfApiChapterInsert, &in), 1);
  EXPECT_EQ(in.result, 1u);
  ctx()->pages = pages;
}

TEST_F(ChapterTest, ApiDeleteClearCompareAndUnknownOperations) {
  ASSERT_EQ(Merge({2, 4}), 0u);
  // With two entries, index 2 is the first one past the end.
  UcfApiIndexRequest bad{2, 0};
  UcfApiOperation(ctx(), UcfApiChapterDelete, &bad);
  EXPECT_EQ(bad.result, 1u);
  UcfApiIndexRequest del{0, 7};
  UcfApiOperation(ctx(), UcfApiChapterDelete, &del);
  EXPECT_EQ(del.result, 0u);
  EXPECT_EQ(Listing(), "4:2");
  ChapterEntry other[2] = {{4, 2, 0, 0, {}}, {}};
  // The list compared against holds the same 4 and 2 as the one entry left, and result must drop
  // from its start value 9 to 0.
  UcfApiCompareRequest cmp{UcfGetChapterEntry(ctx(), 0), other, 9};
  UcfApiOperation(ctx(), UcfApiChapterCompare, &cmp);
  EXPECT_EQ(cmp.result, 0u);
  UcfApiResultRequest clear{9};
  UcfApiOperation(ctx(), UcfApiChapterClear, &clear);
  EXPECT_EQ(clear.result, 0u);
  EXPECT_EQ(Listing(), "");
  UcfApiResultRequest untouched{9};
  // An operation number outside the known ones returns 0 and leaves the payload as it was.
  EXPECT_EQ(UcfApiOperation(ctx(), 7, &untouched), 0);
  EXPECT_EQ(untouched.result, 9u);
}

TEST_F(ChapterTest, ApiReadsStoredEntries) {
  PutIni(u"Office", u"wdmChapterPage1", u"4");
  PutIni(u"Office", u"wdmChapterKind1", u"3");
  PutIni(u"Office", u"wdmChapterTray1", u"5");
  PutIni(u"Office", u"wdmChapterPrint1", u"1");
  PutIni(u"Office", u"wdmChapterPageRange1", u"4-9");
  PutIni(u"Office", u"wdmChapterPage2", u"11");
  PutIni(u"Office", u"wdmChapterKind2", u"3");
  PutIni(u"Office", u"wdmChapterPage3", u"15");
  struct Case {
    std::int32_t index;
    UcfApiReadRequest want;
  } cases[] = {
      {0, {0, 4, 3, 5, 1, 9}},
      {1, {1, 11, 3, 0, 0, 11}},
      {2, {2, 15, 0, 0, 0, 77}},  // not a range: the last page is left alone
  };
  // The first read has to bring the list in from the ini, since no load event is sent here. Entry
  // 0 takes last page 9 from its range "4-9"; entry 1 is of kind 3 without a stored range and ends
  // on its own page, 11.
  for (const Case& c : cases) {
    UcfApiReadRequest io{c.index, 0, 0, 0, 0, 77};
    EXPECT_EQ(UcfApiOperation(ctx(), UcfApiChapterRead, &io), 1);
    EXPECT_EQ(io.page, c.want.page) << c.index;
    EXPECT_EQ(io.kind, c.want.kind) << c.index;
    EXPECT_EQ(io.tray, c.want.tray) << c.index;
    EXPECT_EQ(io.print, c.want.print) << c.index;
    EXPECT_EQ(io.lastPage, c.want.lastPage) << c.index;
  }
}

}  // namespace
}  // namespace kvdltest
