// The feature pages' edits of a user's stored lists on the sample printer:
// preset entries named, found and moved, user file names, quality sets,
// stamps and custom sizes saved, and the settings-file dialogs' offset.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/package_ui_fixture.h"
#include "code64/ui64/pages/file_dialog_path.h"
#include "code64/ui64/pages/list_entries.h"
#include "code64/ui64/pages/preset_entries.h"
#include "platform/gdi/fault_plan.h"
#include "platform/ui/controls.h"
#include "platform/ui/user.h"
#include "support/user_lists_fixture.h"

namespace kvdltest {
namespace {

using Lists = UserListsFixture;

// Gives each test its own settings context on the sample printer and a newly written set of user
// lists. The tests change the lists through the page functions or straight in the settings file,
// then read the file back to see what was stored.
class UserListEditsTest : public PackageUiTest {
 protected:
  void SetUp() override {
    PackageUiTest::SetUp();
    // The order matters: the settings file's path is asked of the open context, and the lists can
    // be written only once that path and the directory are known.
    ctx_ = std::make_unique<Context>(printer_);
    ASSERT_NE(ctx_->ctx, nullptr);
    ini_ = SettingsIni(*ctx_);
    dir_ = SettingsDir();
    Lists::Write(machine_, dir_, kName, ini_);
  }
  void TearDown() override {
    // Drops the name check a test may have put in place, so that it cannot answer for a later
    // test, even when the test that set it stopped early.
    PresetSetNameTakenTest(nullptr);
    for (HWND w : windows_) DestroyWindow(w);
    // The context was opened on the base class's printer, so it is released before the base tears
    // that down.
    ctx_.reset();
    PackageUiTest::TearDown();
  }
  SettingsContext* ctx() const { return ctx_->ctx; }
  std::u16string Value(const std::u16string& section, const std::u16string& key) {
    return IniText(ini_, section, key);
  }
  std::u16string UserFile(int i) const {
    // Adding 10000 and cutting the first digit pads the number to four places: 6 becomes 10006,
    // then "0006", giving user0006.qst. This holds for 0 to 9999.
    const std::string digits = std::to_string(10000 + i).substr(1);
    return dir_ + u"\\user" + std::u16string(digits.begin(), digits.end()) + u".qst";
  }
  // A list box whose entries are the given texts, as the preset page's
  // icon lists are filled.
  HWND List(const std::vector<std::u16string>& texts) {
    // The window is never shown and has no parent to destroy it, so it is kept in windows_ for
    // TearDown.
    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (const std::u16string& t : texts) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    windows_.push_back(list);
    return list;
  }

  std::unique_ptr<Context> ctx_;
  std::u16string ini_;
  std::u16string dir_;
  std::vector<HWND> windows_;
};

// ---- Presets ----

TEST_F(UserListEditsTest, EnsureFileNameGivesQsrAndEmptyEntriesAFreshUserFile) {
  // The entry that named a .qsr file is pointed to a user file instead. Number 1 is the first one
  // free, so the list now names user0001.qst.
  EXPECT_EQ(PresetEnsureFileName(ctx(), Lists::kQsrPreset), 1);
  EXPECT_EQ(Value(kName, u"PresetList1"), UserFile(1));
  // The engine's save makes the file a taken name.
  Put(UserFile(1), kName, u"QstMachine", u"1");
  // With user0001 taken by the line before, the emptied entry gets the next free number, 6.
  Put(ini_, kName, u"PresetList4", u"");
  EXPECT_EQ(PresetEnsureFileName(ctx(), 4), 1);
  EXPECT_EQ(Value(kName, u"PresetList4"), UserFile(6));
  // An entry with its own file keeps it.
  EXPECT_EQ(PresetEnsureFileName(ctx(), 2), 1);
  EXPECT_EQ(Value(kName, u"PresetList2"), UserFile(2));
}

// A user file's name counts as taken by what the file says, not by its being there. The three
// steps go from no file, to a file with QstMachine 0, to one with 7; only the last moves the
// answer on to number 6.
TEST_F(UserListEditsTest, MakeUserFileNameSkipsOnlyFilesOfTheDriver) {
  WCHAR path[kPresetTextChars] = {};
  // user0001 is missing: reused.
  ASSERT_EQ(PresetMakeUserFileName(ctx(), path), 1);
  EXPECT_EQ(std::u16string(path), UserFile(1));
  machine_.WriteFile(UserFile(1), "[Sample]\r\nQstMachine=0\r\nother=1\r\n");
  ASSERT_EQ(PresetMakeUserFileName(ctx(), path), 1);
  EXPECT_EQ(std::u16string(path), UserFile(1));
  Put(UserFile(1), kName, u"QstMachine", u"7");
  ASSERT_EQ(PresetMakeUserFileName(ctx(), path), 1);
  EXPECT_EQ(std::u16string(path), UserFile(6));
}

TEST_F(UserListEditsTest, EveryNameTakenGivesNoNameAndNoSave) {
  // Answering 1 for each name makes the search run out of numbers without creating a file for
  // every one of them.
  PresetSetNameTakenTest([](SettingsContext*, const WCHAR*) { return 1; });
  // The leading x shows that a failed search clears the caller's text, so no stale path is left to
  // be used.
  WCHAR path[kPresetTextChars] = {u'x'};
  EXPECT_EQ(PresetMakeUserFileName(ctx(), path), 0);
  EXPECT_EQ(std::u16string(path), u"");
  const std::u16string before = Value(kName, u"PresetList1");
  EXPECT_EQ(PresetEnsureFileName(ctx(), Lists::kQsrPreset), 0);
  EXPECT_EQ(Value(kName, u"PresetList1"), before);
}

// Entry 0 can be written and the read-only preset cannot. Indexes outside the list, here 16 and
// -1, are answered with 0 like a read-only entry.
TEST_F(UserListEditsTest, Writability) {
  EXPECT_EQ(PresetIsEntryWritable(ctx(), 0), 1);
  EXPECT_EQ(PresetIsEntryWritable(ctx(), Lists::kReadOnlyPreset), 0);
  EXPECT_EQ(PresetIsEntryWritable(ctx(), 16), 0);
  EXPECT_EQ(PresetIsEntryWritable(ctx(), -1), 0);
}

// Two entries now bear the name "Standard", 0 and 4. The preferred index wins if its entry has the
// name, so 4 gives 4; otherwise the first match counts, so 2 and -1 give 0. Case matters: "two up"
// is not found even with the right entry preferred.
TEST_F(UserListEditsTest, FindByName) {
  Put(ini_, kName, u"PresetList4Name", u"Standard");
  const struct {
    const char16_t* name;
    std::int32_t preferred, found;
  } cases[] = {
      {u"Standard", 4, 4}, {u"Standard", 2, 0}, {u"Standard", -1, 0},
      {u"Two up", 0, 2},   {u"two up", 2, -1},  {u"Nobody", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(PresetFindByName(ctx(), c.name, c.preferred), c.found);
  }
}

TEST_F(UserListEditsTest, PostDuplicateSendsTheLaterEntry) {
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  windows_.push_back(dialog);
  // All names still differ here, so the answer is -1 and no message may be waiting for the dialog.
  EXPECT_EQ(PresetPostDuplicate(ctx(), dialog, -1), -1);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, dialog, kPresetDuplicateMessage, kPresetDuplicateMessage, PM_REMOVE));
  // Entries 2, 4 and 5 now share a name. Asked about 5, the search gives the first other holder,
  // 2. The post reports 4, the later entry of the first pair, and carries that index in wParam.
  Put(ini_, kName, u"PresetList5Name", u"Two up");
  Put(ini_, kName, u"PresetList4Name", u"Two up");
  EXPECT_EQ(PresetFindDuplicateName(ctx(), dialog, 5), 2);
  EXPECT_EQ(PresetPostDuplicate(ctx(), dialog, -1), 4);
  ASSERT_TRUE(PeekMessageW(&msg, dialog, kPresetDuplicateMessage, kPresetDuplicateMessage, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(UserListEditsTest, ListEntriesSwapReadAndRemove) {
  // Positions 0 to 5 hold proper keys. Position 6 has a leading zero in its number and position 7
  // is no preset key at all, so both must be refused, alone or as one side of a swap.
  HWND list = List({u"PresetList0", u"PresetList1", u"PresetList2", u"PresetList3", u"PresetList4", u"PresetList5",
                    u"PresetList01", u"Other"});
  WCHAR text[kPresetTextChars] = {};
  EXPECT_EQ(PresetReadEntryText(ctx(), list, 2, PresetTextKind::Comment, text), 1);
  EXPECT_EQ(std::u16string(text), u"comment 2");
  // Texts that are not an entry key act on nothing.
  EXPECT_EQ(PresetReadEntryText(ctx(), list, 6, PresetTextKind::Name, text), 0);
  EXPECT_EQ(PresetReadEntryText(ctx(), list, 7, PresetTextKind::Name, text), 0);
  EXPECT_EQ(PresetSwapEntries(ctx(), list, 2, 7), 0);

  // The file names are read before the swap, since afterwards the old values can no longer be told
  // from the list itself.
  const std::u16string file2 = Value(kName, u"PresetList2"), file3 = Value(kName, u"PresetList3");
  EXPECT_EQ(PresetSwapEntries(ctx(), list, 2, 3), 1);
  EXPECT_EQ(Value(kName, u"PresetList2"), file3);
  EXPECT_EQ(Value(kName, u"PresetList3"), file2);
  EXPECT_EQ(Value(kName, u"PresetList2Name"), u"Locked");
  EXPECT_EQ(Value(kName, u"PresetList3Comment"), u"comment 2");
  // The list box still shows the same keys after the swap; only the values stored under them have
  // changed places. Position 3 therefore reads what used to be entry 2.
  EXPECT_EQ(PresetReadEntryText(ctx(), list, 3, PresetTextKind::Name, text), 1);
  EXPECT_EQ(std::u16string(text), u"Two up");

  // The file name has to be fetched before the removal empties its key. Removing an entry lowers
  // the count and blanks its three values, but the preset file itself stays on disk.
  const std::u16string file5 = Value(kName, u"PresetList5");
  EXPECT_EQ(PresetRemoveLastEntry(ctx(), list, 5), 1);
  EXPECT_EQ(Value(kName, u"Count"), u"5");
  for (const char16_t* key : {u"PresetList5", u"PresetList5Name", u"PresetList5Comment"}) EXPECT_EQ(Value(kName, key), u"");
  EXPECT_TRUE(EnvFileExists(file5.c_str()));
}

TEST_F(UserListEditsTest, NameAndCommentBuffersAreTheItems) {
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetName), u"Mine");
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmPresetComment), u"Note");
  // The items are set as wide text but the buffers are compared as narrow strings, so callers of
  // these two functions get char text.
  ASSERT_NE(PresetGetNameBuffer(ctx()), nullptr);
  EXPECT_STREQ(PresetGetNameBuffer(ctx()), "Mine");
  EXPECT_STREQ(PresetGetCommentBuffer(ctx()), "Note");
}

// ---- Quality sets ----

TEST_F(UserListEditsTest, QualityNamesAndSaves) {
  WCHAR key[kStoredKeyChars] = {};
  // The last argument, 1, asks for the key of the set's name, so index 2 gives "QualityList2Name".
  QualityFormatListKey(key, 2, 1);
  EXPECT_EQ(std::u16string(key), u"QualityList2Name");
  // Loading puts the stored name into the user set name item, which is where the save below takes
  // it from.
  QualityLoadSetName(ctx(), 1);
  WCHAR name[261] = {};
  CtxGetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), name, 261);
  EXPECT_EQ(std::u16string(name), u"Companion 1");
  // The library's save of a quality set writes its name too in this DLL.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), u"Renamed");
  PrsSaveQualityIndex(ctx(), 1);
  EXPECT_EQ(Value(kName, u"QualityList1Name"), u"Renamed");
  // IniText answers "<absent>" for a missing key, so any other text shows that the save reached
  // the set's own file as well as the list.
  EXPECT_NE(IniText(dir_ + u"\\quality1.qsr", kName, u"QstVersion"), u"<absent>");
  // A key without a file saves nothing.
  EXPECT_EQ(QualitySaveByKey(ctx(), u"QualityList7"), 0);
}

// ---- Stamps ----

TEST_F(UserListEditsTest, StampDeleteShiftsTheLaterStamps) {
  // With a count of 3 the stamps are 0, 1 and 2. Deleting 0 moves 1 to 0 and 2 to 1, and the count
  // drops to 2.
  Put(ini_, u"us", u"StampCount", u"3");
  const std::vector<BYTE> before = Block(ctx());
  EXPECT_EQ(StampDeleteEntry(ctx(), 0), 1);
  EXPECT_EQ(Value(u"us", u"StampCount"), u"2");
  EXPECT_EQ(Value(u"Stamp0us", u"wdmWmChar"), u"STAMP 1");
  EXPECT_EQ(Value(u"Stamp1us", u"wdmWmChar"), u"STAMP 2");
  // The delete must leave the caller's current settings alone, so the whole block is compared with
  // the copy taken before it.
  EXPECT_EQ(Block(ctx()), before);
  EXPECT_EQ(StampReadCount(ini_.c_str(), u"us", ctx()), 2);
  // Outside 0 to count - 1: nothing happens.
  EXPECT_EQ(StampDeleteEntry(ctx(), 2), 0);
  EXPECT_EQ(StampDeleteEntry(ctx(), -1), 0);
  EXPECT_EQ(Value(u"us", u"StampCount"), u"2");
}

// When a write fails, the count stays at 3 and stamp 0 keeps its text, so no stamp drops out of
// the list. The context's block and printer name must also be as they were before the call.
TEST_F(UserListEditsTest, AnInterruptedStampDeleteKeepsTheCount) {
  Put(ini_, u"us", u"StampCount", u"3");
  const std::vector<BYTE> before = Block(ctx());
  {
    // The fault ends with this block, so the checks after it and the teardown run with working
    // writes.
    plat::ScopedFault fault(plat::FaultPoint::WriteFile, plat::FaultRule{1});
    EXPECT_EQ(StampDeleteEntry(ctx(), 0), 0);
  }
  EXPECT_EQ(Value(u"us", u"StampCount"), u"3");
  EXPECT_EQ(Value(u"Stamp0us", u"wdmWmChar"), u"STAMP 0");
  EXPECT_EQ(Block(ctx()), before);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx())), kName);
}

// ---- Custom sizes ----

TEST_F(UserListEditsTest, FreeSizeDefaultsWithoutSections) {
  // The file now gives a count but no section for any slot, so all ten slots have to be filled
  // with the built-in values.
  machine_.WriteFile(DriverIni(), "[us]\r\nFreeSizeCount=10\r\n");
  ASSERT_EQ(FreeSizeLoadDefaults(ctx()), 1);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const FreeSizeSlot& s = ctx()->work->freeSizeSlots[i];
    EXPECT_EQ(s.width, 9921);
    EXPECT_EQ(s.length, 14031);
    EXPECT_EQ(s.tray, 4);
    EXPECT_EQ(s.orientation, 1);
    WCHAR text[kFreeSizeItemNameChars] = {};
    // The default names are consecutive string resources: slot 0 uses 109 and slot 9 uses 118. The
    // slot keeps narrow text, so the loaded string is narrowed for the comparison.
    ResLoadString(ctx(), 109 + static_cast<std::uint32_t>(i), text, kFreeSizeItemNameChars, 0);
    EXPECT_EQ(std::string(s.userName), std::string(text, text + std::char_traits<char16_t>::length(text)));
    EXPECT_EQ(std::string(s.resourceName), std::string(s.userName));
  }
}

TEST_F(UserListEditsTest, FreeSizeDefaultsFromTheDriverIni) {
  ASSERT_EQ(FreeSizeLoadDefaults(ctx()), 1);
  // The package's slot 4 is a banner.
  EXPECT_EQ(ctx()->work->freeSizeSlots[4].length, 42518);
}

TEST_F(UserListEditsTest, FreeSizeRefreshSavesEverySlotAndKeepsTheContext) {
  // The stored slots are loaded first, because the refresh writes all ten from the context and not
  // just the one edited here.
  PrsLoadFreeSizeSlots(ctx());
  FreeSizeSlot& slot = ctx()->work->freeSizeSlots[2];
  slot.width = 5000;
  slot.length = 7000;
  std::snprintf(slot.userName, sizeof slot.userName, "%s", "Postcard");
  const std::vector<BYTE> before = Block(ctx());
  EXPECT_EQ(FreeSizeRefreshList(ctx()), 1);
  EXPECT_EQ(Block(ctx()), before);
  EXPECT_EQ(Value(u"FreeSize2us", u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Value(u"FreeSize2us", u"wdmFreeSizeLength"), u"7000");
  EXPECT_EQ(Value(u"FreeSize2us", u"wdmFreeSizeName"), u"Postcard");
  for (int i = 0; i < 10; ++i) {
    // One digit is enough for the ten slots: i = 2 gives "FreeSize2us". Adding to the character 0
    // would not work from 10 on.
    const std::u16string section = u"FreeSize" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"us";
    EXPECT_NE(Value(section, u"wdmFreeSizeTray"), u"<absent>") << i;
  }
  // A failed write ends the refresh with its answer, the context as before.
  {
    plat::ScopedFault fault(plat::FaultPoint::WriteFile, plat::FaultRule{1});
    EXPECT_EQ(FreeSizeRefreshList(ctx()), 0);
  }
  EXPECT_EQ(Block(ctx()), before);
}

// The answer is 1 only when unit 0 and paper 256 come together; changing either one, to paper 9 or
// to unit 1, gives 0.
TEST_F(UserListEditsTest, CustomPaperInMillimetres) {
  const struct {
    std::uint64_t unit, paper;
    int mm;
  } cases[] = {{0, 256, 1}, {0, 9, 0}, {1, 256, 0}};
  for (const auto& c : cases) {
    CtxSetItemValue(ctx(), item::kdmDspUnit, c.unit);
    CtxSetItemValue(ctx(), item::dmPaperSize, c.paper);
    EXPECT_EQ(PrsIsCustomPaperMm(ctx()), c.mm) << c.unit << " " << c.paper;
  }
}

// ---- The settings-file dialogs' path ----

TEST_F(UserListEditsTest, FilePathBufferIsTheContexts) {
  WCHAR* buffer = PageGetFilePathBuffer(ctx());
  ASSERT_NE(buffer, nullptr);
  // The pointer leads straight into the context's UI record, so it is valid only as long as that
  // record, and the room behind it is 1025 characters.
  EXPECT_EQ(buffer, UiRecordOf(ctx())->settingsFilePath);
  EXPECT_EQ(sizeof UiRecordOf(ctx())->settingsFilePath / sizeof(WCHAR), 1025u);
}

// Both threads set and read the offset in step-like rounds with values 100 apart, for example 105
// and 205 in round 5. One shared variable would sooner or later show a thread the other's number.
TEST(FileNameOffsetTest, EachThreadReadsItsOwn) {
  std::int32_t seen[2] = {-1, -1};
  auto run = [&seen](int i) {
    for (int round = 0; round < 1000; ++round) {
      PageSetFileNameOffset(100 * (i + 1) + round);
      // Yielding between the write and the read gives the other thread a chance to store its own
      // value in between.
      std::this_thread::yield();
      // A wrong value ends the thread early and leaves its entry at -1, so the mismatch shows
      // after the joins. Each thread writes only its own element, and both are read once the
      // threads have ended.
      if (PageGetFileNameOffset() != 100 * (i + 1) + round) return;
    }
    seen[i] = PageGetFileNameOffset();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(seen[0], 100 + 999);
  EXPECT_EQ(seen[1], 200 + 999);
}

}  // namespace
}  // namespace kvdltest
