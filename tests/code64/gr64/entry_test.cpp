// The DLL's entry table: DrvEnableDriver's checks and the 30 hooks by
// index, DrvQueryDriverInfo, and the hooks refusing a damaged record.
#include <gtest/gtest.h>

#include <vector>

#include "code64/gr64/gr_escape.h"
#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/services.h"

namespace {

// The second row fails both checks and must report the version error, which fixes their order.
// 0x30000 is the lowest version accepted. The size limit of 16 is DRVENABLEDATA on a 64-bit build:
// two 4-byte numbers and an 8-byte pointer.
TEST(GrEntry, EnableDriverChecksTheEngineVersionThenTheSize) {
  struct Case {
    ULONG version, size;
    BOOL result;
    DWORD error;
  };
  const Case cases[] = {
      {0x2FFFF, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x2FFFF, 15, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x30000, 15, FALSE, ERROR_INVALID_PARAMETER},
      {0x30000, 16, TRUE, 0},
      {DDI_DRIVER_VERSION_NT5_01, 16, TRUE, 0},
  };
  for (const Case& c : cases) {
    DRVENABLEDATA data{};
    SetLastError(0);
    EXPECT_EQ(DrvEnableDriver(c.version, c.size, &data), c.result) << std::hex << c.version << " " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << std::hex << c.version << " " << c.size;
    // The table is looked at only after a successful call; a refused one has nothing to compare.
    if (!c.result) continue;
    EXPECT_EQ(data.iDriverVersion, 0x30101u);
    ASSERT_EQ(data.c, 30u);
    std::vector<ULONG> indexes;
    for (ULONG i = 0; i < data.c; ++i) {
      indexes.push_back(data.pdrvfn[i].iFunc);
      EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << data.pdrvfn[i].iFunc;
    }
    // The comparison covers the order of the entries as well as the set, so moving a hook within
    // the table fails here even though GDI finds hooks by iFunc.
    EXPECT_EQ(indexes, (std::vector<ULONG>{0, 2, 1, 7, 3, 4, 33, 32, 35, 34, 57, 58, 18, 20, 14, 15, 16, 12, 24, 37, 13,
                                           19, 26, 28, 27, 64, 65, 69, 53, 23}));
  }
}

// A buffer that is too small still gets the needed size of 4, so that a caller can retry, but its
// contents stay untouched. An unknown query leaves even the needed size alone. A buffer larger
// than 4 bytes is accepted.
TEST(GrEntry, QueryDriverInfoAnswersOnlyTheUserModeQuery) {
  struct Case {
    DWORD query, size;
    BOOL result;
    DWORD error, needed, stored;
  };
  const Case cases[] = {
      {DRVQUERY_USERMODE, 4, TRUE, 0, 4, 1},
      {DRVQUERY_USERMODE, 8, TRUE, 0, 4, 1},
      {DRVQUERY_USERMODE, 2, FALSE, ERROR_INSUFFICIENT_BUFFER, 4, 0xAAAA},
      {2, 4, FALSE, ERROR_INVALID_PARAMETER, 0, 0xAAAA},
  };
  for (const Case& c : cases) {
    DWORD buffer[2] = {0xAAAA, 0xAAAA}, needed = 0;
    SetLastError(0);
    EXPECT_EQ(DrvQueryDriverInfo(c.query, buffer, c.size, &needed), c.result) << c.query << " " << c.size;
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(buffer[0], c.stored);
  }
}

// The document and band hooks refuse a damaged record before they touch anything.
TEST(GrEntry, DocumentHooksRefuseADamagedRecord) {
  // Only the head magic is set, so the tail stays 0 and the record is invalid. The rest is zero as
  // well, so a hook that went on past the check would work with null pointers.
  GrPdev damaged{};
  damaged.headMagic = kGrPdevMagic;
  SURFOBJ so{};
  so.dhpdev = &damaged;
  struct Case {
    const char* name;
    // One signature serves all the hooks. Those that take a surface reach the record through its
    // dhpdev, while DrvResetPDEV is given the record directly, as both the old and the new one.
    BOOL (*call)(SURFOBJ*, GrPdev*);
  } cases[] = {
      {"ResetPDEV", [](SURFOBJ*, GrPdev* p) { return DrvResetPDEV(p, p); }},
      {"StartDoc", [](SURFOBJ* s, GrPdev*) { return DrvStartDoc(s, nullptr, 1); }},
      {"Escape",
       [](SURFOBJ* s, GrPdev*) { return static_cast<BOOL>(DrvEscape(s, QUERYESCSUPPORT, 0, nullptr, 0, nullptr)); }},
      {"StartPage", [](SURFOBJ* s, GrPdev*) { return DrvStartPage(s); }},
      {"SendPage", [](SURFOBJ* s, GrPdev*) { return DrvSendPage(s); }},
      {"EndDoc", [](SURFOBJ* s, GrPdev*) { return DrvEndDoc(s, 0); }},
      {"StartBanding", [](SURFOBJ* s, GrPdev*) { POINTL p{}; return DrvStartBanding(s, &p); }},
      {"NextBand", [](SURFOBJ* s, GrPdev*) { POINTL p{}; return DrvNextBand(s, &p); }},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call(&so, &damaged)) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
  }
}

TEST(GrPoolTest, BlocksComeAndGoOneByOneOrAllAtOnce) {
  GrPool* pool = GrPoolCreate();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->head, nullptr);
  std::vector<BYTE*> blocks;
  for (std::size_t size : {1u, 64u, 4096u}) {
    auto* b = static_cast<BYTE*>(GrPoolAlloc(pool, size));
    ASSERT_NE(b, nullptr);
    // Each block is written over its full length, so that a block shorter than requested would
    // show up under a memory checker.
    std::fill(b, b + size, BYTE{0xA5});
    blocks.push_back(b);
  }
  int stranger = 0;
  GrPoolFree(pool, &stranger);   // not a block: ignored
  GrPoolFree(pool, blocks[1]);   // from the middle of the chain
  GrPoolFree(pool, blocks[1]);   // a second time: no longer a block
  GrPoolFree(pool, blocks[2]);   // the head
  // The newest block is at the head, so the chain was blocks[2], blocks[1], blocks[0]. With the
  // first two gone, the head must now be blocks[0], not null.
  EXPECT_NE(pool->head, nullptr);
  GrPoolDestroy(pool);           // frees blocks[0] and the head word
}

}  // namespace
