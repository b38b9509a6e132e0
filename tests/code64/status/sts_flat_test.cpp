// The flat printer record, the peripheral profile and the version record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sts_picture_fixture.h"
#include "status/sts_flat.h"
#include "status/sts_module_resources.h"
#include "support/test_machine.h"

namespace {

using stspictest::OwnedRecord;

// These tests fill a linked printer record, convert it with PatPrnInfoExToPrnInfo under chosen
// flags and check the flat result, in places by byte offset so that a moved field is noticed. The
// flags select which groups are copied; the size and device words come even with flags 0. The
// peripheral profile and the DLL version are tested on their own, through size-checked buffers.
// The version tests install a replacement reader first and must remove it at the end.
DWORD Word(const StsPrnInfo& flat, std::size_t offset) {
  DWORD w;
  std::memcpy(&w, reinterpret_cast<const BYTE*>(&flat) + offset, sizeof w);
  return w;
}

void AddTray(OwnedRecord& rec, WORD id, SHORT size, WORD level, WORD media) {
  auto* t = static_cast<StsTrayInfo*>(StsNewItem(sizeof(StsTrayInfo), id));
  t->paperSize = size;
  t->level = level;
  t->media = media;
  StsPrnInfoAddItem(&rec.record, "pTrayInfo", t);
}

TEST(FlatRecord, FlagsZeroHoldsSizeAndDeviceWords) {
  OwnedRecord rec;
  rec.AddDevices({3, 33, 26, 15, 134, 1});
  rec.AddStatuses({40100});
  rec.record.bOnline = 1;
  StsPrnInfo flat;
  // The junk fill makes each byte the conversion fails to write show up in the comparison of the
  // whole record below.
  std::memset(&flat, 0xAB, sizeof flat);
  ASSERT_TRUE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0));
  EXPECT_EQ(GetLastError(), kStsOk);

  // The record also has a status and is on line, but with flags 0 neither may appear, so those
  // fields stay zero in the expected record.
  StsPrnInfo expected{};
  expected.size = 2400;
  expected.hardDisk = 0x10003;
  expected.optionBits = 0x840;
  expected.mailbox = 2;
  expected.punch = 2;
  EXPECT_EQ(std::memcmp(&flat, &expected, sizeof flat), 0) << kvdltest::HexDump(&flat, sizeof flat);
}

TEST(FlatRecord, RefusesNullAndOldRecords) {
  OwnedRecord rec;
  StsPrnInfo flat{};
  EXPECT_FALSE(PatPrnInfoExToPrnInfo(nullptr, &flat, 0));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  EXPECT_FALSE(PatPrnInfoExToPrnInfo(&rec.record, nullptr, 0));
  // The version is lowered only after the null checks, so that those calls have nothing but the
  // null pointer to fail on.
  rec.record.dwVersion = 403;
  EXPECT_FALSE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
}

// A single code is its own summary, cut to 16 bits (-254 gives 0xFF02), and the array stays zero.
// Otherwise the low 16 bits of the sum go in the upper half, with 107 in the lower. For -254 and
// 10001 the sum wraps to 9747, which gives 9747 * 65536 + 107.
TEST(FlatRecord, EngineStatusSummary) {
  struct Case {
    std::vector<LONG> codes;
    DWORD summary;
    DWORD count;
    bool listed;
  } cases[] = {
      {{10001, 40100}, ((10001u + 40100u) % 65536u) * 65536u + 107u, 2, true},
      {{}, 107, 0, true},
      {{40100}, 40100, 1, false},
      {{-254}, 0xFF02, 1, false},
      {{-254, 10001}, ((0xFFFFFF02u + 10001) & 0xFFFF) * 65536 + 107, 2, true},
  };
  for (const Case& c : cases) {
    OwnedRecord rec;
    for (LONG code : c.codes) StsPrnInfoAddStatus(&rec.record, code);
    rec.record.bOperatorCall = 1;
    StsPrnInfo flat;
    ASSERT_TRUE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0x80000));
    // Reading by offset fixes the layout itself: the summary is at byte 0 and the count at byte
    // 1848.
    EXPECT_EQ(Word(flat, 0), c.summary);
    EXPECT_EQ(Word(flat, 1848), c.count);
    EXPECT_EQ(flat.operatorCall, 1);
    for (std::size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(flat.statusCodes[i], c.listed ? static_cast<DWORD>(c.codes[i]) : 0u);
  }
}

TEST(FlatRecord, StatusArrayHolds32) {
  OwnedRecord rec;
  DWORD sum = 0;
  for (LONG code = 1; code <= 40; ++code) {
    StsPrnInfoAddStatus(&rec.record, 1000 + code);
    // Only the first 32 codes, 1001 to 1032, enter the sum, which is 32528. Codes past the end of
    // the array must affect neither the count nor the summary.
    if (code <= 32) sum += 1000 + code;
  }
  StsPrnInfo flat;
  ASSERT_TRUE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0x80000));
  EXPECT_EQ(flat.statusCount, 32u);
  EXPECT_EQ(flat.statusCodes[31], 1032u);
  EXPECT_EQ(flat.statusSummary, (sum & 0xFFFF) * 65536 + 107);
  EXPECT_EQ(flat.reserved3, 0u);
}

TEST(FlatRecord, TextsAreCut) {
  OwnedRecord rec;
  StsPrnInfoSetString(&rec.record, "pMakerName", "ABCDEFGHIJKLMNOPQRST");
  StsPrnInfoSetString(&rec.record, "pModelName", std::string(300, 'M').c_str());
  StsPrnInfoSetString(&rec.record, "pSYSVersion", "1.0");
  rec.record.bModelIndex = 255;
  rec.record.dwMemoryKB = 65536;
  StsPrnInfo flat;
  ASSERT_TRUE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0x400 | 0x4));
  // Of the 20 letters 15 remain, followed by the NUL. A string that was never set comes out as
  // empty text.
  EXPECT_STREQ(flat.makerName, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::strlen(flat.modelName), 255u);
  EXPECT_STREQ(flat.description, "");
  EXPECT_EQ(flat.modelIndex, 255);
  EXPECT_STREQ(flat.sysVersion, "1.0");
  EXPECT_EQ(flat.memoryKB, 65536u);
}

TEST(FlatRecord, TraysBinsEmulationsFontsAndStates) {
  OwnedRecord rec;
  // Tray i gets id 100 + i and level i, so an entry shows which tray it came from. The 70 trays
  // exceed both limits checked below: 64 entries for paper and media, 16 for levels. The size -5
  // tests that the sign is carried into the 32-bit word.
  for (WORD i = 0; i < 70; ++i) AddTray(rec, static_cast<WORD>(100 + i), static_cast<SHORT>(i == 0 ? -5 : i), i, 7);
  auto* bin = static_cast<StsOutBinInfo*>(StsNewItem(sizeof(StsOutBinInfo), 9));
  bin->state = kStsBinFull;
  StsPrnInfoAddItem(&rec.record, "pOutBinInfo", bin);
  auto* emul = static_cast<StsLoadedEmul*>(StsNewItem(sizeof(StsLoadedEmul), kStsEmulKvdl));
  StsPrnInfoAddItem(&rec.record, "pLoadedEmul", emul);
  StsPrnInfoAddItem(&rec.record, "pLoadedFont", StsNewItem(sizeof(StsLoadedFont), 44));
  StsPrnInfoSetString(&rec.record, "pMainProgVersion", "2.5");
  rec.AddDevices({1});
  rec.record.dwTrayAux = 6;
  rec.record.dwOutBinAux = 255;
  rec.record.dwEmulAux = 8;
  rec.record.bOnline = 1;
  rec.record.bPrinting = 1;
  rec.record.bNoResponse = 1;

  StsPrnInfo flat;
  ASSERT_TRUE(PatPrnInfoExToPrnInfo(&rec.record, &flat, 0x2 | 0x8 | 0x10 | 0x100 | 0x200 | 0x20000));
  EXPECT_EQ(flat.trayCount, 64u);
  EXPECT_EQ(flat.trayPaper[0].first, 100u);
  EXPECT_EQ(flat.trayPaper[0].second, 0xFFFFFFFBu);  // the signed size code
  EXPECT_EQ(flat.trayPaper[63].first, 163u);
  EXPECT_EQ(flat.trayMedia[63].second, 7u);
  EXPECT_EQ(flat.levelTrayCount, 16u);
  EXPECT_EQ(flat.trayLevel[15].first, 115u);
  EXPECT_EQ(flat.trayLevel[15].second, 15u);
  EXPECT_EQ(flat.binCount, 1u);
  EXPECT_EQ(flat.bins[0].first, 9u);
  EXPECT_EQ(flat.bins[0].second, 2u);
  EXPECT_EQ(flat.trayAux, 6u);
  EXPECT_EQ(flat.outBinAux, 255u);
  EXPECT_EQ(flat.emulAux, 8u);
  EXPECT_EQ(flat.emulationCount, 1u);
  EXPECT_EQ(flat.emulations[0], 15u);
  EXPECT_STREQ(flat.mainProgVersion, "2.5");
  EXPECT_EQ(flat.fontCount, 1u);
  EXPECT_EQ(flat.fonts[0], 44u);
  EXPECT_EQ(flat.online, 1u);
  EXPECT_EQ(flat.printing, 1);
  EXPECT_EQ(flat.noResponse, 1u);
  EXPECT_EQ(flat.duplexFeed, 1u);
  EXPECT_EQ(flat.size, 2400u);
}

TEST(PeripheralProfile, FixedWordsPerKind) {
  StsPeripheralProfile profile{};
  // The size goes in as the room available and comes back as the 20 bytes of the five words. The
  // second call reuses that 20, so an exact fit is tested too.
  DWORD size = 24;
  ASSERT_TRUE(PatGetPeripheralProfile(0x8000, &profile, &size));
  EXPECT_EQ(size, 20u);
  const DWORD custom[5] = {0x00020000, 1, 64, 0, 0};
  EXPECT_EQ(std::memcmp(profile.words, custom, sizeof custom), 0);
  ASSERT_TRUE(PatGetPeripheralProfile(0x80000001u, &profile, &size));
  const DWORD general[5] = {0x00020000, 1, 3, 2, 0};
  EXPECT_EQ(std::memcmp(profile.words, general, sizeof general), 0);

  struct Case {
    DWORD kind;
    StsPeripheralProfile* profile;
    DWORD size;
    DWORD error;
    // The needed size is reported on these failures as well. The last two cases show the order of
    // the checks: a null profile with size 0 is reported as too small, and only with enough room
    // as an invalid argument.
    DWORD sizeAfter;
  } cases[] = {
      {2, &profile, 24, kStsInvalidArg, 20},
      {1, &profile, 19, kStsBufferTooSmall, 20},
      {1, nullptr, 20, kStsInvalidArg, 20},
      {1, nullptr, 0, kStsBufferTooSmall, 20},
  };
  for (const Case& c : cases) {
    DWORD s = c.size;
    EXPECT_FALSE(PatGetPeripheralProfile(c.kind, c.profile, &s));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(s, c.sizeAfter);
  }
  EXPECT_FALSE(PatGetPeripheralProfile(1, &profile, nullptr));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
}

DWORD FakeVersion(WORD parts[4]) {
  parts[0] = 1;
  parts[1] = 2;
  // The four parts are merged as 1 << 24 | 2 << 16 | 0x102 << 8 | 4 = 0x01030204. The high byte of
  // 0x102 turns the minor's 2 into 3, and the expected bytes hold the result low byte first.
  parts[2] = 0x102;  // or-ed in whole: overlaps the minor's byte
  parts[3] = 4;
  return kStsOk;
}

DWORD NoVersion(WORD*) { return 1813; }

TEST(DllVersion, PacksTheFileVersion) {
  StsSetFileVersionReader(FakeVersion);
  BYTE buffer[40];
  std::memset(buffer, 0xCC, sizeof buffer);
  DWORD size = 40;
  std::memcpy(buffer, &size, 4);
  ASSERT_TRUE(PatGetDllVersion(reinterpret_cast<StsDllVersion*>(buffer)));
  const BYTE expected[32] = {40, 0, 0, 0, 0x04, 0x02, 0x03, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x06, 0x03};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0) << kvdltest::HexDump(buffer, 32);
  // The caller announced 40 bytes, but only the 32 of the record may be written, so the tail keeps
  // its fill.
  for (int i = 32; i < 40; ++i) EXPECT_EQ(buffer[i], 0xCC);

  // A record of 31 bytes is refused untouched.
  size = 31;
  std::memset(buffer, 0xCC, sizeof buffer);
  std::memcpy(buffer, &size, 4);
  EXPECT_FALSE(PatGetDllVersion(reinterpret_cast<StsDllVersion*>(buffer)));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  EXPECT_EQ(buffer[4], 0xCC);
  EXPECT_FALSE(PatGetDllVersion(nullptr));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);

  // The platform's error passes through.
  StsSetFileVersionReader(NoVersion);
  // The fields start at 5 so that the check below can see fileVersion cleared, although the reader
  // failed.
  StsDllVersion version{32, 5, 5, 5, {}};
  EXPECT_FALSE(PatGetDllVersion(&version));
  EXPECT_EQ(GetLastError(), 1813u);
  EXPECT_EQ(version.fileVersion, 0u);
  // Passing null removes the replacement, so that it does not stay in force for tests that run
  // later in the same process.
  StsSetFileVersionReader(nullptr);
}

}  // namespace
