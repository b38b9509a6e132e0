// Settings block layout, private header, flag bytes and the DEVMODE copies.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "item_context.h"
#include "support/test_machine.h"

namespace {

using kvdltest::ItemContext;

// The parts lie back to back, so the numbers check one another: 220 public and 1016 private bytes
// make 1236, the 5264-byte device record ends at 6500 where the work record starts, and 6500 +
// 4232 gives 10732.
TEST(SettingsBlock, SizesAndParts) {
  EXPECT_EQ(DmGetPublicSize(), 220u);
  EXPECT_EQ(DmGetPrivateSize(), 1016u);
  EXPECT_EQ(DmGetTotalSize(), 1236u);
  EXPECT_EQ(CtxGetDeviceRecordSize(), 5264u);
  EXPECT_EQ(CtxGetWorkRecordSize(), 4232u);
  EXPECT_EQ(CtxGetSettingsBlockSize(), 10732u);
  ItemContext c;
  EXPECT_EQ(CtxGetDeviceRecord(c.get()), c.block() + 1236);
  EXPECT_EQ(CtxGetWorkRecord(c.get()), c.block() + 6500);
  // The header is first given a valid 220 and then 0xFFFF; taken at its word, the second would put
  // the private part 65535 bytes in, far outside the 10732-byte block.
  reinterpret_cast<DEVMODEW*>(c.block())->dmSize = 220;
  EXPECT_EQ(CtxGetPrivatePart(c.get()), c.block() + 220);
  reinterpret_cast<DEVMODEW*>(c.block())->dmSize = 0xFFFF;  // forged: stays at 220
  EXPECT_EQ(CtxGetDmPrivate(c.get()), c.block() + 220);
}

// Items of the public part and the private header land at the documented
// DEVMODE offsets.
TEST(SettingsBlock, ItemsAtDocumentedOffsets) {
  struct Case {
    std::uint16_t item;
    std::uint32_t offset;
  };
  const Case cases[] = {{7, offsetof(DEVMODEW, dmOrientation)}, {8, offsetof(DEVMODEW, dmPaperSize)},
                        {12, offsetof(DEVMODEW, dmCopies)},     {29, offsetof(DEVMODEW, dmMediaType)},
                        {34, offsetof(DEVMODEW, dmPanningHeight)}, {35, kDmMachineId},
                        {242, kDmDriverType},                   {704, 224},
                        {701, 284}};
  // A new context per case keeps a 0x5A written by one item from passing for the next one's. The
  // value fits one byte, so in little-endian order a field's first byte shows it at any width.
  for (const Case& k : cases) {
    ItemContext c;
    CtxSetItemValue(c.get(), k.item, 0x5A);
    EXPECT_EQ(c.block()[k.offset], 0x5A) << "item " << k.item;
  }
  // The ids run along consecutive bytes to the end of the DEVMODE: 705 lands at 1218 and 722 at
  // 1218 + 17 = 1235, the last of the 1236 bytes.
  for (std::uint16_t id = 705; id <= 722; ++id) {
    ItemContext c;
    CtxSetItemValue(c.get(), id, 1);
    EXPECT_EQ(c.block()[1218 + (id - 705)], 1) << "item " << id;
  }
}

TEST(SettingsBlock, FlagByteAccessorsMatchTheirItems) {
  ItemContext c;
  CtxSetTSE(c.get(), 0x101);  // the low 8 bits
  EXPECT_EQ(CtxGetTSE(c.get()), 1);
  EXPECT_EQ(CtxGetItemValue(c.get(), 720), 1u);
  CtxSetOSKindNT5(c.get());
  EXPECT_EQ(CtxGetItemValue(c.get(), 707), 2u);
  CtxSetCallSrcDefault(c.get());
  EXPECT_EQ(DmGetCallSrc(reinterpret_cast<DEVMODEW*>(c.block())), 1);
  DmSetBidiFunc(reinterpret_cast<DEVMODEW*>(c.block()), 0x7F);
  EXPECT_EQ(CtxGetBidiFunc(c.get()), 0x7F);
  EXPECT_EQ(c.block()[1235], 0x7F);
}

TEST(SettingsBlock, FixedFieldAccessors) {
  std::vector<BYTE> dm(kDmTotalSize);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  DmSetHidden2FuncBits(d, 0xDEADBEEF);
  EXPECT_EQ(DmGetHidden2FuncBits(d), 0xDEADBEEFu);
  // The two setters share one word: job complete is bit 0 and job error bit 1, giving 3 together.
  // Clearing the error must leave the other bit, hence 1.
  DmSetSupportJobComplete(d, 1);
  DmSetSupportJobErr(d, 2);
  EXPECT_EQ(DmGetSupportFunc2Bits(d), 3u);
  DmSetSupportJobErr(d, 0);
  EXPECT_EQ(DmGetSupportFunc2Bits(d), 1u);
  DmSetFrontFunc(d, 0x01020304);
  DmSetQualityFuncBits(d, 0xA0B0);
  DmSetLockPrnMethod(d, 9);
  const BYTE front[] = {4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(dm.data() + 852, front, 4), 0) << kvdltest::HexDump(dm.data() + 852, 4);
  EXPECT_EQ(dm[576], 0xB0);
  EXPECT_EQ(dm[577], 0xA0);
  EXPECT_EQ(dm[1178], 9);
}

// A DEVMODE image: public part of publicSize bytes, then extra private bytes.
struct DevmodeImage {
  std::vector<BYTE> bytes;
  // The buffer holds at least a whole DEVMODEW, so writing the header of a 188-byte image stays in
  // bounds. The 16 bytes behind it keep the fill and show a copy that runs too far. Source and
  // target use different fills, which tells whose byte is found where.
  DevmodeImage(WORD publicSize, WORD extra, WORD specVersion, WORD driverVersion, BYTE fill)
      : bytes(std::max<std::size_t>(publicSize + extra, sizeof(DEVMODEW)) + 16, fill) {
    DEVMODEW* d = dm();
    d->dmSize = publicSize;
    d->dmDriverExtra = extra;
    d->dmSpecVersion = specVersion;
    d->dmDriverVersion = driverVersion;
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
};

TEST(DevmodeCopy, SpecVersionBySize) {
  struct Case {
    WORD size, field, specVersion;
  };
  // Sizes 188, 212 and 220 decide the version by themselves and override the field's 0x111; 200 is
  // none of them, so there the field's own value comes back.
  for (Case k : {Case{188, 0x111, 0x320}, Case{212, 0x111, 0x400}, Case{220, 0x111, 0x401}, Case{200, 0x111, 0x111}}) {
    DevmodeImage img(k.size, 0, k.field, 0x400, 0);
    EXPECT_EQ(DmGetSpecVersion(img.dm()), k.specVersion) << k.size;
  }
  EXPECT_EQ(DmGetSpecVersion(nullptr), 0);
}

TEST(DevmodeCopy, MatchingCopyTakesBothPartsAndRewritesOffsets) {
  DevmodeImage src(220, 1016, 0x401, 0x400, 0x11);
  DevmodeImage dst(220, 1016, 0x401, 0x400, 0x22);
  src.bytes[kDmPart3Offset] = 0xEE;  // forged part offsets in the source
  EXPECT_EQ(DmCopyMatchingDevmode(src.dm(), dst.dm()), 1236);
  EXPECT_EQ(dst.bytes[100], 0x11);
  EXPECT_EQ(dst.bytes[1235], 0x11);
  EXPECT_EQ(dst.bytes[1236], 0x22);  // nothing past the DEVMODE
  std::uint16_t offsets[3];
  // The source's fill would read as 0x1111 here. The copy must write the block's own offsets
  // instead: 0 for the DEVMODE, 1236 for the device record, 6500 for the work record.
  std::memcpy(offsets, dst.bytes.data() + kDmPart1Offset, sizeof offsets);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 1236);
  EXPECT_EQ(offsets[2], 6500);
}

TEST(DevmodeCopy, OldSpecSourceKeepsTargetHeader) {
  DevmodeImage src(188, 0, 0x320, 0x300, 0x11);
  DevmodeImage dst(220, 1016, 0x401, 0x400, 0x22);
  // Just the 188 bytes the source has are taken. The target keeps its own sizes and versions,
  // since a copied header would make it claim 188 + 0 bytes while it still holds 1236.
  EXPECT_EQ(DmCopyMatchingDevmode(src.dm(), dst.dm()), 188);
  EXPECT_EQ(dst.bytes[187], 0x11);
  EXPECT_EQ(dst.bytes[188], 0x22);
  EXPECT_EQ(dst.dm()->dmSpecVersion, 0x401);
  EXPECT_EQ(dst.dm()->dmDriverVersion, 0x400);
  EXPECT_EQ(dst.dm()->dmSize, 220);
  EXPECT_EQ(dst.dm()->dmDriverExtra, 1016);
}

TEST(DevmodeCopy, ForeignPrivatePartIsRefusedAfterThePublicPart) {
  DevmodeImage src(220, 1024, 0x401, 0x400, 0x11);
  DevmodeImage dst(220, 1016, 0x401, 0x400, 0x22);
  // An answer of -1 doesn't mean an untouched target: the public part is already copied when the
  // private sizes, 1024 against 1016, are found to differ. Byte 219 is the source's, byte 220
  // still the target's.
  EXPECT_EQ(DmCopyMatchingDevmode(src.dm(), dst.dm()), -1);
  EXPECT_EQ(dst.bytes[219], 0x11);
  EXPECT_EQ(dst.bytes[220], 0x22);
  EXPECT_EQ(dst.dm()->dmDriverExtra, 1016);

  DevmodeImage other(220, 1016, 0x401, 0x500, 0x11);  // another driver version
  EXPECT_EQ(DmCopyMatchingDevmode(other.dm(), dst.dm()), -1);
  EXPECT_EQ(DmCopyMatchingDevmode(nullptr, dst.dm()), -1);
  EXPECT_EQ(DmCopyMatchingDevmode(src.dm(), nullptr), -1);
}

TEST(DevmodeCopy, OldSpecCopyChecks) {
  DevmodeImage dst(220, 1016, 0x401, 0x400, 0x22);
  DevmodeImage zeroSpec(200, 0, 0, 0x400, 0x11);
  EXPECT_EQ(DmCopyOldSpecDevmode(zeroSpec.dm(), dst.dm()), -1);
  DevmodeImage odd(212, 0, 0x400, 0x400, 0x11);  // neither 220 bytes nor version 0x320
  EXPECT_EQ(DmCopyOldSpecDevmode(odd.dm(), dst.dm()), -1);
  // The source claims 1024 private bytes and another driver version and is still taken, but the
  // answer counts 1016 private bytes, so the copy stays within the target.
  DevmodeImage full(220, 1024, 0x401, 0x300, 0x11);  // no private check here
  EXPECT_EQ(DmCopyOldSpecDevmode(full.dm(), dst.dm()), 220 + 1016);
}

// A caller's DEVMODE copied within its own header's sizes and the driver's:
// what is copied, what the copy's header says, and the zeroed rest.
struct BoundCase {
  const char* what;
  WORD dmSize;
  WORD dmDriverExtra;
  // The smaller of dmSize + dmDriverExtra and the driver's 1236. The copy's dmDriverExtra is this
  // less dmSize: with 188 + 2000 claimed, 1236 bytes are copied and 1236 - 188 = 1048 remain as
  // the private part.
  std::uint32_t copied;       // bytes taken from the caller
  WORD copyExtra;             // the copy's dmDriverExtra
};

class BoundedDevmode : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundedDevmode, ReadsNothingPastEitherSize) {
  const BoundCase& c = GetParam();
  // The caller's buffer is exactly as long as its header claims.
  std::vector<BYTE> caller(std::size_t{c.dmSize} + c.dmDriverExtra, 0xA5);
  auto* dm = reinterpret_cast<DEVMODEW*>(caller.data());
  dm->dmSize = c.dmSize;
  dm->dmDriverExtra = c.dmDriverExtra;
  DmBoundedDevmode bounded(dm);
  EXPECT_EQ(bounded.get()->dmSize, c.dmSize) << c.what;
  EXPECT_EQ(bounded.get()->dmDriverExtra, c.copyExtra) << c.what;
  EXPECT_EQ(bounded.size(), std::uint32_t{c.dmSize} + c.copyExtra) << c.what;
  // The comparison starts behind dmSize and dmDriverExtra, which no longer hold the fill. The
  // smallest dmSize used, 188, lies well past this point, so the skipped bytes hide no cut.
  const std::uint32_t header = offsetof(DEVMODEW, dmFields);
  for (std::uint32_t i = header; i < kDmTotalSize; ++i)
    ASSERT_EQ(bounded.bytes[i], i < c.copied ? 0xA5 : 0) << c.what << " at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BoundedDevmode,
    ::testing::Values(BoundCase{"short private part", 220, 100, 320, 100},
                      BoundCase{"exactly the driver's size", 220, 1016, 1236, 1016},
                      BoundCase{"private part claimed too long", 220, 4000, 1236, 1016},
                      BoundCase{"old public part, long private part", 188, 2000, 1236, 1048}));

TEST(BoundedDevmodeNull, GivesAZeroedDriverSizedBuffer) {
  DmBoundedDevmode bounded(nullptr);
  // Size 0 marks the null case, yet the buffer exists in full and is zeroed, so reading it finds
  // no leftovers.
  EXPECT_EQ(bounded.size(), 0u);
  for (BYTE b : bounded.bytes) ASSERT_EQ(b, 0);
}

}  // namespace
