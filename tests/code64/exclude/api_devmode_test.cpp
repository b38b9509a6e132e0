// The DEVMODE requests and the quality copy on a handle of the sample
// printer, through the linked objects: what each request keeps, what it
// rebuilds, the merge of an application's DEVMODE and the items the quality
// copy brings back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_devmode.h"
#include "code64/exclude/api_quality.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_defaults.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kDstResW = 38, kDstResH = 39, kDstResBoth = 152;
constexpr std::uint16_t kLockDefault = 10418;

std::string Hex(const BYTE* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
    s += (i % 16 == 15) ? '\n' : ' ';
  }
  return s;
}

class ApiDevmodeTest : public ApiPrinterTest {
 protected:
  void SetUp() override { Open("Office"); }
  // Runs request flags on the handle's context with the printer open, as the
  // export does.
  std::int32_t Request(std::uint32_t flags, DEVMODEW* out = nullptr, const DEVMODEW* in = nullptr) {
    return flags == ApiDevmodeMerge ? KVDLDrvGetDevmodeEx(handle_, flags, out, in)
                                    : KVDLDrvGetDevmode(handle_, flags, out);
  }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx_, id); }
  std::vector<BYTE> Devmode() { return std::vector<BYTE>(ctx_->block, ctx_->block + kDmTotalSize); }
};

// Setting 36 survives every request, and the adjust mode that re-validation
// turns off for the merge is back on afterwards.
TEST_F(ApiDevmodeTest, UiModeChangeAndAdjustModeSurviveTheRequests) {
  std::vector<BYTE> own(kDmTotalSize);
  std::memcpy(own.data(), ctx_->block, kDmTotalSize);
  for (std::uint32_t flags : {1u, 2u, 4u, 8u}) {
    CtxSetItemValue(ctx_, item::kdmUIModeChange, 1);
    EXPECT_EQ(Request(flags, nullptr, reinterpret_cast<const DEVMODEW*>(own.data())), 1236) << flags;
    EXPECT_EQ(Value(item::kdmUIModeChange), 1u) << flags;
  }
  for (std::uint32_t flags : {4u, 8u}) {
    CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
    std::memcpy(own.data(), ctx_->block, kDmTotalSize);
    EXPECT_EQ(Request(flags, nullptr, reinterpret_cast<const DEVMODEW*>(own.data())), 1236) << flags;
    EXPECT_EQ(Value(item::kdmAdjustMode), 1u) << flags;
  }
}

// A custom width and length an application sets with both field bits stay
// through the merge request, with DM_PAPERSIZE cleared; the output buffer
// receives exactly the DEVMODE.
TEST_F(ApiDevmodeTest, MergeKeepsTheCustomPaperOfTheApplication) {
  std::vector<BYTE> in = Devmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmPaperWidth = 1500;
  dm->dmPaperLength = 2500;
  dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE;
  std::vector<BYTE> out(kDmTotalSize + 16, 0xAB);
  ASSERT_EQ(Request(8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1236);
  const auto* live = reinterpret_cast<const DEVMODEW*>(ctx_->block);
  EXPECT_EQ(live->dmPaperWidth, 1500);
  EXPECT_EQ(live->dmPaperLength, 2500);
  EXPECT_EQ(live->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD{DM_PAPERWIDTH | DM_PAPERLENGTH});
  EXPECT_EQ(live->dmFields & DM_PAPERSIZE, 0u);
  EXPECT_EQ(std::memcmp(out.data(), ctx_->block, kDmTotalSize), 0);
  for (std::size_t i = kDmTotalSize; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB) << "byte " << i;
}

// The DEVMODE handed out carries the job texts as the settings hold them
// (printing needs them); only the host blanks them when it writes a file.
TEST_F(ApiDevmodeTest, TheDevmodeHandedOutCarriesTheJobPassword) {
  constexpr std::size_t kJobPassword = 714;  // kdmJOBPassword, 9 bytes
  std::vector<BYTE> in = Devmode();
  std::memcpy(in.data() + kJobPassword, "1234", 4);
  std::vector<BYTE> out(kDmTotalSize);
  ASSERT_EQ(Request(8, reinterpret_cast<DEVMODEW*>(out.data()), reinterpret_cast<const DEVMODEW*>(in.data())), 1236);
  EXPECT_EQ(std::memcmp(out.data() + kJobPassword, "1234", 5), 0);
}

// An application's DEVMODE cannot lift the terminal-server refusals: the
// environment bytes are stamped again from the live tests after its merge.
TEST_F(ApiDevmodeTest, MergeStampsTheEnvironmentBytesAgain) {
  const BYTE tse = CtxGetTSE(ctx_), admin = CtxGetAdmin(ctx_);
  std::vector<BYTE> in = Devmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  DmSetTSE(dm, tse ? 0 : 1);
  DmSetAdmin(dm, admin ? 0 : 1);
  ASSERT_EQ(Request(8, nullptr, dm), 1236);
  EXPECT_EQ(CtxGetTSE(ctx_), tse);
  EXPECT_EQ(CtxGetAdmin(ctx_), admin);
}

// A DEVMODE shorter than the public part is refused and changes nothing; the
// merge reads an application's DEVMODE only within its own sizes.
TEST_F(ApiDevmodeTest, MergeRefusesAShortDevmodeAndReadsOnlyWithinItsSizes) {
  ApiSetCurrentLevel(16);
  const std::vector<BYTE> before(ctx_->block, ctx_->block + kSettingsBlockSize);
  DEVMODEW small{};
  small.dmSize = 40;
  EXPECT_EQ(Request(8, nullptr, &small), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue);
  EXPECT_EQ(std::memcmp(before.data(), ctx_->block, kSettingsBlockSize), 0);
  EXPECT_EQ(Request(8, nullptr, nullptr), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrMissingPointer);

  // The public part alone, in a buffer of exactly its size (the sanitizer
  // build sees any read past it).
  auto* publicOnly = static_cast<BYTE*>(MemAllocZero(kDmPublicSize));
  ASSERT_NE(publicOnly, nullptr);
  std::memcpy(publicOnly, ctx_->block, kDmPublicSize);
  reinterpret_cast<DEVMODEW*>(publicOnly)->dmDriverExtra = 0;
  EXPECT_EQ(Request(8, nullptr, reinterpret_cast<DEVMODEW*>(publicOnly)), 1236);
  MemFree(publicOnly);
}

// The driver defaults are a fresh default block of the printer, apart from
// the environment bytes at the end of the private part. The printer holds
// the DEVMODE its installation stored (the locale's paper with its sizes and
// geometry), so the block is built as the request builds it, on the printer.
TEST_F(ApiDevmodeTest, DefaultsAreAFreshDefaultBlock) {
  CtxSetItemValue(ctx_, item::dmCopies, 7);
  HANDLE printer = nullptr;
  ASSERT_EQ(ApiReopenPrinter(ApiFindHandle(handle_), &printer, nullptr), 1);
  BYTE* fresh = DmBuildDefault(ctx_, 0);
  ClosePrinter(printer);
  ctx_->printer = ctx_->printer2 = nullptr;
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(Request(2), 1236);
  constexpr std::size_t kFlagBytes = static_cast<std::size_t>(DmFlagByte::VLInstalled);
  const BYTE* live = ctx_->block;
  const bool same = std::memcmp(live + kDmPublicSize, fresh + kDmPublicSize, kFlagBytes - kDmPublicSize) == 0;
  EXPECT_TRUE(same) << "request 2:\n"
                    << Hex(live + kDmPublicSize, kFlagBytes - kDmPublicSize) << "\nfresh:\n"
                    << Hex(fresh + kDmPublicSize, kFlagBytes - kDmPublicSize);
  EXPECT_EQ(Value(item::dmCopies), 1u);
  MemFree(fresh);
}

// Under the administrator's default lock the current settings are not
// reloaded: the lock-default copy is rebuilt and the settings stay.
TEST_F(ApiDevmodeTest, CurrentUnderTheDefaultLockSkipsTheReload) {
  CtxSetItemValue(ctx_, item::dmCopies, 7);
  ASSERT_EQ(Request(1), 1236);
  EXPECT_EQ(Value(item::dmCopies), 1u) << "without the lock the stored settings come back";
  CtxSetItemValue(ctx_, kLockDefault, 1);
  ASSERT_EQ(CtxIsDefaultLocked(ctx_), 1);
  CtxSetItemValue(ctx_, item::dmCopies, 7);
  if (ctx_->work->lockDefault != nullptr) std::memset(ctx_->work->lockDefault, 0, kSettingsBlockSize);
  ASSERT_EQ(Request(1), 1236);
  EXPECT_EQ(Value(item::dmCopies), 7u);
  ASSERT_NE(ctx_->work->lockDefault, nullptr);
  EXPECT_EQ(DmGetPrivSignature(reinterpret_cast<const DEVMODEW*>(ctx_->work->lockDefault)), kDmPrivSignatureValue);
}

// Machine 130 with the page out of limits prints at 600 dpi.
TEST_F(ApiDevmodeTest, RevalidateForces600DpiOnMachine130) {
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  struct Case {
    std::uint64_t machine;
    bool forced;
  };
  for (const Case& c : {Case{157, false}, Case{130, true}}) {
    CtxSetItemValue(ctx_, item::kdmMachineID, c.machine);
    CtxSetItemValue(ctx_, item::dmPrintQuality, 1200);
    CtxSetItemValue(ctx_, kDstResW, 1200);
    CtxSetItemValue(ctx_, kDstResH, 1200);
    CtxSetItemValue(ctx_, kDstResBoth, 4);
    dm->dmPaperWidth = 9000;
    dm->dmPaperLength = 9000;
    dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    EXPECT_EQ(ApiMustForce600Dpi(ctx_), c.forced ? 1 : 0) << c.machine;
    ASSERT_EQ(Request(4), 1236);
    if (c.forced) {
      EXPECT_EQ(Value(kDstResW), 600u);
      EXPECT_EQ(Value(kDstResH), 600u);
      EXPECT_EQ(Value(kDstResBoth), 3u);
    } else {
      EXPECT_NE(Value(kDstResBoth), 3u);
    }
  }
}

// The quality copy read item by item agrees with the live read of every
// stored item; an item outside the block gives no value.
TEST_F(ApiDevmodeTest, QualityCopyReadsAsTheLiveBlock) {
  std::vector<BYTE> copy(ctx_->block, ctx_->block + kSettingsBlockSize);
  int compared = 0;
  for (int i = 0; i < ctx_->items->count; ++i) {
    const SettingsItem* item = &ctx_->items->rows[i];
    bool found = false;
    const std::uint64_t v = ApiReadQualityCopyValue(item, copy.data(), &found);
    const BYTE* live = CtxGetItemAddress(ctx_, item);
    EXPECT_EQ(found, live != nullptr) << "item " << item->id;
    if (!found || live == nullptr) continue;
    const ValueKind kind = ItemTypeKind(item->type);
    const bool number = IsBitKind(kind) || (kind >= ValueKind::Signed8 && kind <= ValueKind::Unsigned32);
    if (number) {
      EXPECT_EQ(v, CtxReadItemValue(ctx_, item)) << "item " << item->id;
    } else {
      EXPECT_EQ(v, reinterpret_cast<std::uintptr_t>(copy.data() + (live - ctx_->block))) << "item " << item->id;
    }
    ++compared;
  }
  EXPECT_GT(compared, 1000);
  SettingsItem none = ctx_->items->rows[0];
  none.type = MakeItemType(ItemPart::None, ValueKind::Unsigned8, 1);
  bool found = true;
  EXPECT_EQ(ApiReadQualityCopyValue(&none, copy.data(), &found), 0u);
  EXPECT_FALSE(found);
}

// Saving parks the settings; restoring brings back the quality items and
// the macro settings 176 to 178 and leaves the watermark settings.
TEST_F(ApiDevmodeTest, SaveThenRestoreBringsBackTheQualityItems) {
  int quality = 0;
  for (int i = 0; i < ctx_->items->count; ++i) quality += (ctx_->items->rows[i].flags & 0x30) != 0 ? 1 : 0;
  EXPECT_EQ(quality, 67);
  struct Item {
    std::uint16_t id;
    bool restored;
  };
  // kdmColorMatching, kdmDstResolutionW, the macros, and the watermark's
  // kind and id.
  const Item items[] = {{130, true}, {38, true}, {176, true}, {177, true}, {178, true}, {117, false}, {118, false}};
  for (const Item& it : items) CtxSetItemValue(ctx_, it.id, 1);
  ASSERT_EQ(KVDLDrvSaveQualityData(handle_), 1);
  for (const Item& it : items) CtxSetItemValue(ctx_, it.id, 2);
  ASSERT_EQ(KVDLDrvRestoreQualityData(handle_), 1);
  for (const Item& it : items) EXPECT_EQ(Value(it.id), it.restored ? 1u : 2u) << "item " << it.id;
  EXPECT_EQ(KVDLDrvSaveQualityData(0), 0);
  EXPECT_EQ(KVDLDrvRestoreQualityData(0), 0);
}

}  // namespace
}  // namespace kvdltest
