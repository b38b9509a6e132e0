// Management-information deliveries converted into the printer record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sts_picture_fixture.h"
#include "status/sts_pminfo.h"

namespace {

using stspictest::OwnedRecord;

// All bits set marks a value as not available, which is distinct from null. It serves for whole
// slots and for single strings, and must never be dereferenced.
const void* const kNone = reinterpret_cast<const void*>(~UINT_PTR{0});

// A delivery of 11 slots and the source lists it points at, kept alive
// with the delivery.
struct Delivery {
  const void* slots[11] = {};

  // Builds the chain the converter reads: the slot points at a list, the list at an array of
  // addresses, and each address at one record. The records are copied, but strings inside them are
  // not, so their text must outlive the conversion. Setting a slot again redirects it, while the
  // earlier source stays in keep until the delivery is destroyed.
  template <typename Record>
  void SetList(std::size_t slot, std::vector<Record> records) {
    auto source = std::make_shared<Source<Record>>();
    source->records = std::move(records);
    // Addresses are taken only after the records have reached their final vector; growing that
    // vector later would leave them dangling.
    for (const Record& r : source->records) source->addresses.push_back(&r);
    source->list = {static_cast<DWORD>(source->records.size()), 0, source->addresses.data()};
    slots[slot] = &source->list;
    // The shared_ptr<void> remembers how to delete the concrete Source, so sources of different
    // record types can share one vector.
    keep.push_back(source);
  }

 private:
  template <typename Record>
  struct Source {
    std::vector<Record> records;
    std::vector<const void*> addresses;
    StsPMList list;
  };
  std::vector<std::shared_ptr<void>> keep;
};

// Collects the ids in list order, so comparisons check order and duplicates as well as content. A
// null head gives an empty vector.
std::vector<WORD> Ids(const void* head) {
  std::vector<WORD> ids;
  for (auto* item = static_cast<const StsItemHeader*>(head); item; item = StsNextItem(item)) ids.push_back(item->id);
  return ids;
}

std::vector<LONG> Codes(const StsPrnInfoEx& r) {
  std::vector<LONG> codes;
  // The next pointer comes without the status type, so each step casts it back before reading the
  // code.
  for (const StsEngineStatus* s = r.pEngineStatus; s; s = static_cast<const StsEngineStatus*>(s->next))
    codes.push_back(s->code);
  return codes;
}

TEST(PMInfo, RefusesWrongReplyKindAndOldRecords) {
  OwnedRecord rec;
  DWORD word = 1;
  Delivery d;
  d.slots[0] = &word;
  // Reply kind 'h' does not go with kind 1, nor 'd' with kind 0x8000 below; the successful calls
  // in these tests pair 1 with 'd' and 0x8000 with 'h'.
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(1, d.slots, 'h', 1, &rec.record));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'd', 1, &rec.record));
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(2, d.slots, 'd', 1, &rec.record));
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(1, nullptr, 'd', 1, &rec.record));
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 1, nullptr));
  // The delivered word has bit 0 set and would have put the record online, so a zero here shows
  // that the refused calls wrote nothing.
  EXPECT_EQ(rec.record.bOnline, 0);
  EXPECT_EQ(rec.record.pEngineStatus, nullptr);
  rec.record.dwVersion = 403;
  EXPECT_FALSE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 1, &rec.record));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  // Only the low byte of the reply kind counts.
  rec.record.dwVersion = 404;
  // 'd' is 0x64, so the argument is 0x1264 and its low byte is still 'd'.
  EXPECT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 0x1200 | 'd', 1, &rec.record));
  EXPECT_EQ(GetLastError(), kStsOk);
  EXPECT_EQ(rec.record.bOnline, 1);
}

TEST(PMInfoDevice, StatusWordGivesStatesAndStatuses) {
  // Four bits are set, yet the normal kind yields three codes; bit 0 is the one that alone set
  // bOnline in the test above.
  DWORD word = (1u << 0) | (1u << 7) | (1u << 22) | (1u << 27);
  Delivery d;
  d.slots[0] = &word;
  {
    OwnedRecord rec;
    rec.AddStatuses({40100});  // replaced
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 1, &rec.record));
    EXPECT_EQ(Codes(rec.record), (std::vector<LONG>{-254, 10003, 10023}));
    EXPECT_EQ(rec.record.dwEngineStatusCount, 3u);
    EXPECT_EQ(rec.record.bOnline, 1);
    EXPECT_EQ(rec.record.bOffline, 0);
    EXPECT_EQ(rec.record.bPrinting, 1);
    EXPECT_EQ(rec.record.bNoResponse, 1);
    // The code is kept in 16 bits as well: -254 becomes 65536 - 254 = 65282, which is 0xFF02.
    EXPECT_EQ(rec.record.pEngineStatus->code16, 0xFF02);
  }
  {
    OwnedRecord rec;
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x80000001u, d.slots, 'd', 1, &rec.record));
    // With bit 31 set in the kind, the same word yields only the -254 status.
    EXPECT_EQ(Codes(rec.record), (std::vector<LONG>{-254}));
  }
  {
    // A word that is not available leaves the states; the list is cleared.
    OwnedRecord rec;
    rec.AddStatuses({40100});
    rec.record.bOnline = 1;
    d.slots[0] = kNone;
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 1, &rec.record));
    EXPECT_EQ(rec.record.bOnline, 1);
    EXPECT_EQ(rec.record.pEngineStatus, nullptr);
  }
}

TEST(PMInfoDevice, EngineStatusesAndReadyWhenEmpty) {
  Delivery d;
  {
    OwnedRecord rec;
    // An empty list is still an available list: it is converted, and the record gets the single
    // status 10001 instead of no status at all.
    d.SetList<StsPMEngineStatus>(kStsSlotSixth, {});
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 2, &rec.record));
    EXPECT_EQ(Codes(rec.record), (std::vector<LONG>{10001}));
  }
  {
    OwnedRecord rec;
    rec.record.bOperatorCall = 1;
    // The text is longer than a status can hold. It is cut to 259 characters, which with the NUL
    // makes 260.
    std::string longText(400, 'x');
    std::vector<StsPMEngineStatus> statuses = {{0, 40100, "Jam", 1}, {0, 30330, longText.c_str(), 3}};
    d.SetList(kStsSlotSixth, statuses);
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 2, &rec.record));
    EXPECT_EQ(Codes(rec.record), (std::vector<LONG>{40100, 30330}));
    EXPECT_STREQ(rec.record.pEngineStatus->text, "Jam");
    auto* second = static_cast<const StsEngineStatus*>(rec.record.pEngineStatus->next);
    EXPECT_EQ(std::strlen(second->text), 259u);
    EXPECT_EQ(rec.record.bOperatorCall, 1);

    statuses = {{0, 40100, nullptr, 1}};
    d.SetList(kStsSlotSixth, statuses);
    ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 2, &rec.record));
    // The flag is worked out anew for each delivery: it was 1 after the list with the 30330 entry
    // and drops to 0 once only 40100 is delivered.
    EXPECT_EQ(rec.record.bOperatorCall, 0);
    EXPECT_STREQ(rec.record.pEngineStatus->text, "");
  }
}

TEST(PMInfoDevice, EmulationsAndFonts) {
  OwnedRecord rec;
  Delivery d;
  // The four rows are two known names, an unknown name and a missing name. The last two still
  // produce items, with id 0, so the list keeps one item per source record. The versions of the
  // two known names also go to pMainProgVersion and pKVSVersion.
  std::vector<StsPMEmulation> emulations = {{{}, "1.23", "KVEM"},
                                            {{}, "3010.104-and-more", "Adobe PostScript 3"},
                                            {{}, nullptr, "Unknown"},
                                            {{}, "9", nullptr}};
  d.SetList(kStsSlotSecond, emulations);
  d.SetList<StsPMFont>(kStsSlotFirst, {{"Courier"}, {nullptr}});
  // A nonzero preset, so that the zero checked below must come from the conversion.
  rec.record.dwEmulAux = 9;
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(1, d.slots, 'd', 0x4 | 0x8, &rec.record));
  EXPECT_EQ(Ids(rec.record.pLoadedEmul), (std::vector<WORD>{1, 2, 0, 0}));
  EXPECT_STREQ(rec.record.pMainProgVersion, "1.23");
  EXPECT_STREQ(rec.record.pKVSVersion, "3010.104-and-mo");  // 15 characters
  EXPECT_STREQ(rec.record.pLoadedEmul->version, "1.23");
  EXPECT_EQ(rec.record.dwEmulAux, 0u);
  // Both fonts get id 0, the named one too, because the font name table has no entries.
  EXPECT_EQ(Ids(rec.record.pLoadedFont), (std::vector<WORD>{0, 0}));
  EXPECT_EQ(rec.record.pEngineStatus, nullptr);  // neither flag 0x1 nor 0x2
}

TEST(PMInfoHardware, ModelBlock) {
  OwnedRecord rec;
  StsPrnInfoSetString(&rec.record, "pDescription", "old");
  // The memory size arrives in bytes and is divided by 1024 rounding down: 1049599 / 1024 is 1024
  // and a remainder of 1023, so 1024 KB is stored.
  StsPMModelBlock model{"KV-4500", "1.02", 1048576 + 1023, 0, "Maker"};
  Delivery d;
  d.slots[0] = &model;
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 1, &rec.record));
  EXPECT_STREQ(rec.record.pModelName, "KV-4500");
  EXPECT_STREQ(rec.record.pSYSVersion, "1.02");
  EXPECT_STREQ(rec.record.pMakerName, "Maker");
  // The block brings no description, and the old one is dropped rather than kept.
  EXPECT_EQ(rec.record.pDescription, nullptr);
  EXPECT_EQ(rec.record.dwMemoryKB, 1024u);
  // The model name table is empty, so even a delivered name ends as not listed.
  EXPECT_EQ(rec.record.bModelIndex, kStsModelNotListed);

  // Missing fields leave theirs as they were.
  StsPMModelBlock sparse{nullptr, static_cast<const char*>(kNone), kStsPMNone, 0, nullptr};
  d.slots[0] = &sparse;
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 1, &rec.record));
  // A null name and a memory size of kStsPMNone both count as missing, so the values of the first
  // delivery survive.
  EXPECT_STREQ(rec.record.pModelName, "KV-4500");
  EXPECT_EQ(rec.record.dwMemoryKB, 1024u);
}

TEST(PMInfoHardware, PaperSizeByDimensions) {
  // Each dimension may be off by 2: 212x299 and 208x295 still give 8 like 210x297, while 213 or
  // 300 is off by 3 and falls to 2, the result for no match. One dimension may be unavailable, and
  // then it has its own results, such as 41 for width 210 alone. Flag 0x100 gives 2 even for exact
  // dimensions, but unavailable flags count as none.
  struct Case {
    DWORD width, length, flags;
    SHORT size;
  } cases[] = {
      {210, 297, 0, 8},          {212, 299, 0, 8},          {208, 295, 0, 8},     {213, 297, 0, 2},
      {210, 300, 0, 2},          {210, kStsPMNone, 0, 41},  {210, 297, 0x100, 2}, {kStsPMNone, 297, 0, 260},
      {kStsPMNone, 300, 0, 2},   {148, 100, 0, 34},         {1, 1, 0, 2},         {210, 297, kStsPMNone, 8},
      {558, 431, 0, 75},         {kStsPMNone, 257, 0, 273}, {0, 0, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StsPMPaperSize(c.width, c.length, c.flags), c.size) << c.width << "x" << c.length << " " << c.flags;
}

TEST(PMInfoHardware, PaperLevelByFlags) {
  // The lower bit wins when several are set: 0x102 gives 0 because 0x2 goes before 0x100, 0x300
  // gives 10 and not 25, and 0xC00 gives 50 and not 75. With no deciding bit, or with the flags
  // unavailable, the level is 100.
  struct Case {
    DWORD flags;
    WORD level;
  } cases[] = {{kStsPMNone, 100}, {0, 100}, {0x2, 0}, {0x10, 0}, {0x102, 0}, {0x100, 10}, {0x300, 10},
               {0x200, 25},       {0x400, 50}, {0x800, 75}, {0xC00, 50}, {0x1000, 100}};
  for (const Case& c : cases) EXPECT_EQ(StsPMPaperLevel(c.flags), c.level) << std::hex << c.flags;
}

TEST(PMInfoHardware, TraysFromBothListsBinsAndDevices) {
  OwnedRecord rec;
  rec.record.dwTrayAux = 5;
  // A leftover tray 99 that must be gone after the conversion, because new trays replace the list
  // instead of joining it.
  StsPrnInfoAddItem(&rec.record, "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), 99));
  Delivery d;
  StsPMTray t1{}, t2{}, t3{};
  t1 = {"Tray 1", 0x300, {}, 210, 297, nullptr, {}, 4, 0, 0x5};
  t2 = {"Bypass Tray", kStsPMNone, {}, 100, 100, nullptr, {}, -1, 0, 0x100};
  t3 = {"Tray 9", 0, {}, 297, 420, nullptr, {}, 3, 0, 0};
  d.SetList<StsPMTray>(kStsSlotFirst, {t1, t2});
  d.SetList<StsPMTray>(kStsSlotSecondTray, {t3});
  d.SetList<StsPMOutBin>(kStsSlotSecond,
                         {{"Mailbox Tray 3", 1}, {"Standard Tray", kStsPMNone}, {"Nowhere", 0}});
  d.SetList<StsPMDevice>(kStsSlotSixth, {{155}, {157}, {390}, {kStsPMNone}});

  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 0x2 | 0x4 | 0x40 | 0x400, &rec.record));
  // The trays of the first slot come before those of the second tray slot: "Tray 1" gives 3,
  // "Bypass Tray" gives 1, and "Tray 9" is not a known name and gives 0.
  ASSERT_EQ(Ids(rec.record.pTrayInfo), (std::vector<WORD>{3, 1, 0}));
  const StsTrayInfo* tray = rec.record.pTrayInfo;
  EXPECT_EQ(tray->paperSize, 8);
  EXPECT_EQ(tray->level, 10);
  EXPECT_EQ(tray->media, 5);
  EXPECT_EQ(tray->flags, 0x5u);
  tray = static_cast<const StsTrayInfo*>(tray->next);
  // 100x100 matches no paper, so the size falls back to 2.
  EXPECT_EQ(tray->paperSize, 2);
  EXPECT_EQ(tray->level, 100);
  EXPECT_EQ(tray->media, 0);
  tray = static_cast<const StsTrayInfo*>(tray->next);
  EXPECT_EQ(tray->paperSize, 4);
  EXPECT_EQ(tray->media, 0);
  EXPECT_EQ(rec.record.dwTrayInfoCount, 3u);
  EXPECT_EQ(rec.record.dwTrayAux, 0u);

  // An unknown bin name gives 255, where an unknown tray name gives 0.
  ASSERT_EQ(Ids(rec.record.pOutBinInfo), (std::vector<WORD>{9, 1, 255}));
  EXPECT_EQ(rec.record.pOutBinInfo->state, kStsBinFull);
  // An unavailable state counts as ready, not as full.
  EXPECT_EQ(static_cast<const StsOutBinInfo*>(rec.record.pOutBinInfo->next)->state, kStsBinReady);
  EXPECT_EQ(rec.record.dwOutBinAux, 255u);

  // 155 gives the duplex feed unit, removed without the duplex unit.
  EXPECT_EQ(Ids(rec.record.pDeviceInfo), (std::vector<WORD>{3, 0, 0}));
  // Four devices were delivered; the count is taken down with the removed feed unit.
  EXPECT_EQ(rec.record.dwDeviceInfoCount, 3u);

  // With the duplex unit the feed unit stays.
  d.SetList<StsPMDevice>(kStsSlotSixth, {{155}, {156}});
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 0x40, &rec.record));
  // Option 155 maps to device 1 and option 156 to device 135, the duplex unit that lets the feed
  // unit stay.
  EXPECT_EQ(Ids(rec.record.pDeviceInfo), (std::vector<WORD>{1, 135}));
}

TEST(PMInfoHardware, UnavailableListsLeaveTargets) {
  OwnedRecord rec;
  rec.AddDevices({101});
  StsPrnInfoAddItem(&rec.record, "pOutBinInfo", StsNewItem(sizeof(StsOutBinInfo), 1));
  rec.record.dwOutBinAux = 3;
  Delivery d;
  // The slot itself is valid here, but its count is unavailable, which is treated like an
  // unavailable slot: the old list stays.
  StsPMList noCount{kStsPMNone, 0, nullptr};
  d.slots[kStsSlotSixth] = &noCount;
  d.slots[kStsSlotSecond] = kNone;
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 0x4 | 0x40, &rec.record));
  EXPECT_EQ(Ids(rec.record.pDeviceInfo), (std::vector<WORD>{101}));
  EXPECT_EQ(Ids(rec.record.pOutBinInfo), (std::vector<WORD>{1}));
  EXPECT_EQ(rec.record.dwOutBinAux, 3u);

  // Trays are cleared even when no tray list is available.
  StsPrnInfoAddItem(&rec.record, "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), 3));
  rec.record.dwTrayAux = 4;
  ASSERT_TRUE(PatPMInfoToPrnInfoEx(0x8000, d.slots, 'h', 0x2, &rec.record));
  EXPECT_EQ(rec.record.pTrayInfo, nullptr);
  // The auxiliary value goes to zero only when a tray list was converted, as in the test above;
  // here the trays are gone but the 4 remains.
  EXPECT_EQ(rec.record.dwTrayAux, 4u);
}

TEST(PMInfoTables, Counts) {
  EXPECT_EQ(kStsPMTrayNames.count, 6u);
  EXPECT_EQ(kStsPMBinNames.count, 10u);
  EXPECT_EQ(kStsPMEmulationNames.count, 13u);
  EXPECT_EQ(kStsPMOptionDevices.count, 15u);
  EXPECT_EQ(kStsPMMediaBits.count, 23u);
  EXPECT_EQ(kStsPMPaperDimensions.count, 66u);
  EXPECT_EQ(kStsPMStatusBits.count, 3u);
  // The sum is zero only if all three tables are empty, which is why fonts get id 0 and models are
  // reported as not listed.
  EXPECT_EQ(kStsPMFontNames.count + kStsPMMediaNames.count + kStsPMModelNames.count, 0u);
  EXPECT_EQ(StsPMNameCode(kStsPMEmulationNames, "PCL XL Emulation", 0), kStsEmulPcl6);
  EXPECT_EQ(StsPMNameCode(kStsPMBinNames, "Finisher Shift Tray", 0), kStsBinFinisherShift2);
  EXPECT_EQ(StsPMValueCode(kStsPMOptionDevices, 538, 0), kStsDevPunchEu4);
  // 262144 is 1 << 18, a single media bit.
  EXPECT_EQ(StsPMValueCode(kStsPMMediaBits, 262144, 0), 35);
}

}  // namespace
