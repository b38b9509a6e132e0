// Merging incoming DEVMODEs into a context of the sample model: the flags
// that ask for nothing, the version verdicts, the public fields and the
// items they carry, the administrator locks and outside input.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "platform/text/text.h"
#include "support/test_machine.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kColor = 15,
  kDefaultSource = 13,
  kDstResolutionW = 38,
  kDstResolutionH = 39,
  kOutPaperSize = 46,
  kMediaType = 54,
  kFuncSelectScale = 55,
  kFuncSelectNup = 56,
  kFuncSelectDuplex = 58,
  kNupPostKind = 91,
  kNupType = 92,
  kScaleType = 87,
  kScaleH = 89,
  kScaleV = 90,
  kDuplexType = 94,
  kDstResolutionBoth = 152,
  kExtPrintArea = 173,
  kEmfSpool = 193,
  kExt2A4Fit = 383,
  kHidden2Func15 = 462,
  kUIStart = 989,
  kImageFormJob = 1159,
  kLockTray = 10419,
  kLockNupKind = 10421,
  kLockDuplex = 10423,
  kLockResolution = 10425,
  kLockColor = 10426,
  kLockDstResolutionBoth = 10434,
};

// Commands the feature modules received.
std::vector<std::uint16_t>& Commands() {
  static std::vector<std::uint16_t> seen;
  return seen;
}
std::uint32_t Record(SettingsContext*, std::uint16_t code, void*) {
  Commands().push_back(code);
  return 0;
}

// The driver defaults of the sample model in the context's block.
void FillDefaults(SettingsContext* ctx) {
  BYTE* built = DmBuildDefault(ctx, 0);
  ASSERT_NE(built, nullptr);
  std::memcpy(ctx->block, built, kSettingsBlockSize);
  MemFree(built);
}

class DevmodeMergeTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    DmInstallCheckSeams();
    FillDefaults(ctx());
    rows_[UcfRowLocks].onCommand = Record;
    UcfSetModuleTable(rows_.data(), kUcfModuleCount);
    UcfInstallModules(ctx());
    Commands().clear();
  }
  void TearDown() override {
    UcfRemoveModules(ctx());
    UcfSetModuleTable(nullptr, 0);
    SyncTest::TearDown();
    CtxSeams() = saved_;
  }

  // A copy of the context's DEVMODE to change and merge back.
  std::vector<BYTE> Own() { return std::vector<BYTE>(ctx()->block, ctx()->block + kDmTotalSize); }
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  DEVMODEW* Merged() { return reinterpret_cast<DEVMODEW*>(ctx()->block); }
  void PutU32(const std::u16string& name, std::uint32_t value) { PutData(name, &value, sizeof value); }
  // The context bound to the printer again, over another model text.
  void UseModel(const std::string& text) {
    UcfRemoveModules(ctx());
    model_ = std::make_unique<ModelContext>(text);
    ctx()->printer = printer_;
    UcfInstallModules(ctx());
    ASSERT_NE(ctx()->model, nullptr);
  }

  std::array<UcfModule, kUcfModuleCount> rows_{};
  SettingsSeams saved_{};
};

TEST_F(DevmodeMergeTest, FlagsWithoutTakeLeaveTheBlockUnchanged) {
  std::vector<BYTE> incoming = Own();
  Dm(incoming)->dmColor = 1;
  for (std::uint32_t flags : {0u, 0x4u, 0x10000u, 0x20000u, 0x10000000u}) {
    const std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
    EXPECT_EQ(DmMergePrivate(ctx(), Dm(incoming), flags), 1) << std::hex << flags;
    EXPECT_EQ(std::memcmp(before.data(), ctx()->block, kSettingsBlockSize), 0) << std::hex << flags;
  }
}

TEST_F(DevmodeMergeTest, NullIncomingStillRunsTheLaterSteps) {
  Set(kEmfSpool, 0);
  Set(kUIStart, 1);
  EXPECT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake), 1);
  EXPECT_EQ(Value(kEmfSpool), 1u);
  EXPECT_EQ(Value(kUIStart), 0u);
  EXPECT_EQ(ctx()->work->workFlags, static_cast<std::uint32_t>(DmMergeTake));
  EXPECT_EQ(Merged()->dmFields & 0x10, 0u);
}

TEST_F(DevmodeMergeTest, PrivateVersionDecidesWhatOfThePrivatePartIsTaken) {
  constexpr std::uint32_t kMark = 228;  // kdmIniFileName
  struct Case {
    std::uint32_t version;
    std::uint32_t merged;  // the context's private version afterwards
    bool taken;            // the incoming private bytes survive
  } cases[] = {
      {321, 322, true},  // converted
      {323, 323, true},  // same hundreds, higher: taken as it is
      {422, 422, true},
      {222, 322, false},  // replaced by the context's own
  };
  for (const Case& c : cases) {
    FillDefaults(ctx());
    std::vector<BYTE> incoming = Own();
    std::memcpy(incoming.data() + kDmPrivVersion, &c.version, 4);
    std::memcpy(incoming.data() + kMark, "MARK", 5);
    ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1) << c.version;
    std::uint32_t version = 0;
    std::memcpy(&version, ctx()->block + kDmPrivVersion, 4);
    EXPECT_EQ(version, c.merged) << c.version;
    EXPECT_EQ(std::memcmp(ctx()->block + kMark, "MARK", 5) == 0, c.taken) << c.version;
  }
}

TEST_F(DevmodeMergeTest, ForeignModelKeepsOnlyThePublicFields) {
  std::vector<BYTE> incoming = Own();
  incoming[kDmMachineId] = 99;
  std::memcpy(incoming.data() + 228, "MARK", 5);
  Dm(incoming)->dmOrientation = 2;
  Dm(incoming)->dmFields |= 0x1;
  ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1);
  EXPECT_EQ(ctx()->block[kDmMachineId], 157);
  EXPECT_NE(std::memcmp(ctx()->block + 228, "MARK", 5), 0);
  EXPECT_EQ(Merged()->dmOrientation, 2);
}

TEST_F(DevmodeMergeTest, ImageFormJobPrintsOnTheInputSizeWithoutScaling) {
  Set(kImageFormJob, 1);
  Set(kFuncSelectScale, 1);
  Set(kExt2A4Fit, 1);
  ASSERT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake | DmMergeImageForm), 1);
  EXPECT_EQ(Value(kFuncSelectScale), 0u);
  EXPECT_EQ(Value(kOutPaperSize), 1024u);
  EXPECT_EQ(Value(kExt2A4Fit), 0u);
}

// The merge flag words callers pass: each single step bit with the take bit,
// the quality-take word, and the words of the lock, rule and plug-in steps.
constexpr std::uint32_t kMergeWords[] = {
    0x8,        0xc,        0x10008,    0x20008,    0x400008,   0x2000000, 0x2000008,
    0x10000008, 0x40000008, 0xc22000c,  0x1d22000c, 0x1023000c, 0x1022000c,
};

// The driver defaults are a settled DEVMODE: merging them, from an
// application or as the context's own, changes no byte of it.
// The "Other" text is built anew by a merge only where it reads with no
// first character: empty, or (as its reader converts it) starting with a
// character past the basic plane, whose half is not kept. A first byte of 1
// to 127 keeps any text in single-byte, double-byte and UTF-8 code pages, and
// so does a first character of the upper half.
TEST_F(DevmodeMergeTest, TheOtherTextIsBuiltOnlyWhereItReadsEmpty) {
  struct Case {
    const char* what;
    UINT codePage;
    const char* text;
    bool built;
  };
  const Case cases[] = {
      {"empty", 1252, "", true},
      {"letters", 1252, "K1", false},
      {"a control character first", 1252, "\x01K", false},
      {"DEL first", 1252, "\x7F", false},
      {"a Western letter first", 1252, "\xE9t\xE9", false},
      {"letters, Shift-JIS", 932, "K1", false},
      {"a double-byte character first", 932, "\x82\xA0K", false},
      {"empty, Shift-JIS", 932, "", true},
      {"letters, UTF-8", 65001, "K1", false},
      {"a character past the basic plane first", 65001, "\xF0\x9F\x98\x80K", true},
  };
  struct CodePage {
    ~CodePage() { plat::SetProcessCodePage(1252); }
  } restore;
  SettingsItem* other = CtxFindItem(ctx(), 10274);
  ASSERT_NE(other, nullptr);
  const std::size_t size = ItemTypeSize(other->type);
  ASSERT_GT(size, 8u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat::SetProcessCodePage(c.codePage));
    BYTE* text = CtxGetItemAddress(ctx(), other);
    ASSERT_NE(text, nullptr);
    std::memset(text, 0, size);
    std::memcpy(text, c.text, std::strlen(c.text));
    ASSERT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake), 1);
    text = CtxGetItemAddress(ctx(), other);
    EXPECT_EQ(std::strncmp(reinterpret_cast<const char*>(text), c.text, size) != 0, c.built);
    EXPECT_NE(text[0], 0);
  }
}

TEST_F(DevmodeMergeTest, DefaultDevmodeMergesUnchanged) {
  for (std::uint32_t flags : kMergeWords) {
    for (bool own : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags << (own ? " own" : " incoming"));
      FillDefaults(ctx());
      const std::vector<BYTE> before = Own();
      std::vector<BYTE> incoming = Own();
      ASSERT_EQ(DmMergePrivate(ctx(), own ? nullptr : Dm(incoming), flags), 1);
      EXPECT_EQ(std::memcmp(before.data(), ctx()->block, kDmTotalSize), 0)
          << ByteDiff(before.data(), ctx()->block, kDmTotalSize);
    }
  }
}

// Output on the input paper size survives every merge, whether the model
// copies its output list from the paper list (the sample) or lists the same
// size as an output paper: a Letter job keeps Letter geometry on the output
// side.
TEST_F(DevmodeMergeTest, SameSizeOutputKeepsTheInputPaperThroughEveryMerge) {
  const std::string sample = ReadSourceFile("models/KX5500AA.KPD");
  std::string listed = sample;
  const std::size_t from = listed.find("*OpenUI *KPD_OutPaperSize:");
  const std::size_t to = listed.find("*CloseUI", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string own = "*OpenUI *KPD_OutPaperSize: PickPage\r\n*DefaultKPD_OutPaperSize: KDMOUTPAPERSIZE_9\r\n";
  for (int code : {9, 1, 5, 7, 8, 11, 13, 20, 448, 1024}) {
    own += "*KPD_OutPaperSize KDMOUTPAPERSIZE_" + std::to_string(code) + ": \"\"\r\n";
  }
  listed.replace(from, to - from, own);
  constexpr std::uint16_t kSrcFirst = 40, kDstFirst = 47, kDstLengthMm = 596, kDstWidthMm = 597;
  struct Model {
    const char* name;
    const std::string* text;
  } models[] = {{"output list copied from the papers", &sample}, {"output list with the same size", &listed}};
  for (const Model& m : models) {
    UseModel(*m.text);
    for (std::uint32_t flags : kMergeWords) {
      SCOPED_TRACE(::testing::Message() << m.name << ", flags 0x" << std::hex << flags);
      FillDefaults(ctx());
      Set(kOutPaperSize, 1024);
      std::vector<BYTE> incoming = Own();
      Dm(incoming)->dmFields = 0x2;
      Dm(incoming)->dmPaperSize = 1;  // Letter
      ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), flags), 1);
      EXPECT_EQ(Merged()->dmPaperSize, 1);
      EXPECT_EQ(Value(kOutPaperSize), 1024u);
      EXPECT_EQ(Value(kDstWidthMm), 2159u);
      EXPECT_EQ(Value(kDstLengthMm), 2794u);
      for (std::uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Value(static_cast<std::uint16_t>(kDstFirst + i)), Value(static_cast<std::uint16_t>(kSrcFirst + i)))
            << "geometry item " << kDstFirst + i;
      }
    }
  }
}

// A feature bit switched on for one test.
class FeatureBitOn {
 public:
  explicit FeatureBitOn(int bit) : bit_(bit), before_(EnvSwitchFeatureBit(bit, 1)) {}
  ~FeatureBitOn() { EnvSwitchFeatureBit(bit_, before_); }
  FeatureBitOn(const FeatureBitOn&) = delete;
  FeatureBitOn& operator=(const FeatureBitOn&) = delete;

 private:
  int bit_;
  int before_;
};

// With feature bit 4 a custom paper that prints on its own size goes out on
// the standard paper of that size (A5 here, 1 mm over), unscaled.
TEST_F(DevmodeMergeTest, CustomPaperOnItsOwnSizeIsMatchedToAStandardPaper) {
  struct Case {
    const char* name;
    bool featureOn;
    std::uint32_t flags;
    std::uint64_t hidden2Func15, nup;
    SHORT paper, width, length;
    bool matched;
  } cases[] = {
      {"user size near A5", true, 0x20008, 1, 0, 256, 1490, 2110, true},
      {"user size near A5 across", true, 0x20008, 1, 0, 256, 2110, 1490, true},
      {"custom-size slot near A5", true, 0x20008, 1, 0, 384, 0, 0, true},
      {"feature bit off", false, 0x20008, 1, 0, 256, 1490, 2110, false},
      {"without flag 0x20000", true, 0x8, 1, 0, 256, 1490, 2110, false},
      {"printer does not ask", true, 0x20008, 0, 0, 256, 1490, 2110, false},
      {"n-up on", true, 0x20008, 1, 1, 256, 1490, 2110, false},
      {"no standard paper of the size", true, 0x20008, 1, 0, 256, 1000, 1000, false},
      {"a standard paper", true, 0x20008, 1, 0, 11, 1480, 2100, false},
  };
  // The sample model with its scaling switch described, so that the
  // closing validation keeps the switch the match turns on.
  UseModel(ReadSourceFile("models/KX5500AA.KPD") +
           "*OpenUI *KPD_FuncSelectScale: Boolean\r\n*DefaultKPD_FuncSelectScale: False\r\n"
           "*KPD_FuncSelectScale True: \"\"\r\n*KPD_FuncSelectScale False: \"\"\r\n*CloseUI\r\n");
  auto saved = CtxSeams().prsPrepareFreeSizeSlot;
  CtxSeams().prsPrepareFreeSizeSlot = [](SettingsContext* c, std::uint32_t code, int) {
    if (code != 384) return -1;
    c->work->freeSizeSlots[0].width = static_cast<std::int32_t>(UnitDisplayToDots(1, 1490, 1200));
    c->work->freeSizeSlots[0].length = static_cast<std::int32_t>(UnitDisplayToDots(1, 2110, 1200));
    return 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FeatureBitOn> feature = c.featureOn ? std::make_unique<FeatureBitOn>(4) : nullptr;
    FillDefaults(ctx());
    Set(kHidden2Func15, c.hidden2Func15);
    Set(kFuncSelectNup, c.nup);
    Set(kOutPaperSize, 1024);
    Set(kExtPrintArea, 0);
    Set(kFuncSelectScale, 0);
    Set(kScaleType, 2);
    Set(kScaleH, 80);
    std::vector<BYTE> incoming = Own();
    Dm(incoming)->dmFields = 0x2;
    Dm(incoming)->dmPaperSize = c.paper;
    Dm(incoming)->dmPaperWidth = c.width;
    Dm(incoming)->dmPaperLength = c.length;
    ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), c.flags), 1);
    EXPECT_EQ(Value(kOutPaperSize) == 11, c.matched);
    EXPECT_EQ(Value(kExtPrintArea), c.matched ? 2u : 0u);
    EXPECT_EQ(Value(kFuncSelectScale), c.matched ? 1u : 0u);
    EXPECT_EQ(Value(kScaleType), c.matched ? 1u : 2u);
    if (c.matched) {
      EXPECT_EQ(Value(kScaleH), 100u);
      EXPECT_EQ(Value(kScaleV), 100u);
    }
  }
  CtxSeams().prsPrepareFreeSizeSlot = saved;
}

TEST_F(DevmodeMergeTest, MergingThePrintQualityClearsTheQualityNote) {
  std::vector<BYTE> incoming = Own();
  Dm(incoming)->dmFields = 0x1;
  ctx()->work->qualityNote = 5;
  ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1);
  EXPECT_EQ(ctx()->work->qualityNote, 5u);
  Dm(incoming)->dmFields = 0x400;
  Dm(incoming)->dmPrintQuality = 1200;
  ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1);
  EXPECT_EQ(ctx()->work->qualityNote, 0u);
}

// Public fields of an incoming DEVMODE as the merge leaves them.
TEST_F(DevmodeMergeTest, PublicFieldsAreCheckedAsTheyAreMerged) {
  struct Case {
    const char* name;
    std::uint32_t fields;  // the incoming dmFields
    void (*set)(DEVMODEW*);
    void (*check)(const DEVMODEW*);
  } cases[] = {
      {"user size with both sides", 0x2,
       [](DEVMODEW* d) {
         d->dmPaperSize = 256;
         d->dmPaperLength = 2000;
         d->dmPaperWidth = 1500;
       },
       [](const DEVMODEW* d) {
         EXPECT_EQ(d->dmPaperSize, 256);
         EXPECT_EQ(d->dmFields & 0xcu, 0xcu);
         EXPECT_EQ(d->dmPaperLength, 2000);
         EXPECT_EQ(d->dmPaperWidth, 1500);
       }},
      {"scale 0", 0x10, [](DEVMODEW* d) { d->dmScale = 0; },
       [](const DEVMODEW* d) {
         EXPECT_EQ(d->dmScale, 100);
         EXPECT_EQ(d->dmFields & 0x10u, 0u);
       }},
      {"scale 1001", 0x10, [](DEVMODEW* d) { d->dmScale = 1001; },
       [](const DEVMODEW* d) { EXPECT_EQ(d->dmScale, 100); }},
      {"scale 50", 0x10, [](DEVMODEW* d) { d->dmScale = 50; },
       [](const DEVMODEW* d) { EXPECT_EQ(d->dmFields & 0x10u, 0u); }},
      {"copies 1000", 0x100, [](DEVMODEW* d) { d->dmCopies = 1000; },
       [](const DEVMODEW* d) { EXPECT_EQ(d->dmCopies, 1); }},
      {"copies 3", 0x100, [](DEVMODEW* d) { d->dmCopies = 3; },
       [](const DEVMODEW* d) { EXPECT_EQ(d->dmCopies, 3); }},
      {"medium quality", 0x400, [](DEVMODEW* d) { d->dmPrintQuality = -3; },
       [](const DEVMODEW* d) {
         EXPECT_EQ(d->dmPrintQuality, 600);
         EXPECT_EQ(d->dmYResolution, 600);
       }},
      {"tray 999", 0x200, [](DEVMODEW* d) { d->dmDefaultSource = 999; },
       [](const DEVMODEW* d) { EXPECT_EQ(d->dmDefaultSource, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillDefaults(ctx());
    std::vector<BYTE> incoming = Own();
    Dm(incoming)->dmFields = c.fields;
    c.set(Dm(incoming));
    ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1);
    c.check(Merged());
    EXPECT_EQ(Merged()->dmYResolution, Merged()->dmPrintQuality);
  }
}

TEST_F(DevmodeMergeTest, DuplexMovesTheDuplexTypeIntoTheListThePageAsksFor) {
  struct Case {
    SHORT orientation;
    std::uint32_t type;
    std::uint32_t expected;
  } cases[] = {{2, 18, 17}, {1, 17, 19}, {2, 17, 17}, {1, 19, 19}};
  for (const Case& c : cases) {
    FillDefaults(ctx());
    Set(kFuncSelectDuplex, 1);
    Set(kDuplexType, c.type);
    std::vector<BYTE> incoming = Own();
    Dm(incoming)->dmFields = 0x1001;
    Dm(incoming)->dmOrientation = c.orientation;
    Dm(incoming)->dmDuplex = 2;
    ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTake), 1);
    EXPECT_EQ(Value(kDuplexType), c.expected) << c.orientation << " " << c.type;
  }
}

TEST_F(DevmodeMergeTest, CustomSizeSlotCodeFillsBothSidesFromTheSlot) {
  auto saved = CtxSeams().prsPrepareFreeSizeSlot;
  CtxSeams().prsPrepareFreeSizeSlot = [](SettingsContext* c, std::uint32_t code, int) {
    if (code != 384) return -1;
    c->work->freeSizeSlots[0].width = static_cast<std::int32_t>(UnitDisplayToDots(1, 1500, 1200));
    c->work->freeSizeSlots[0].length = static_cast<std::int32_t>(UnitDisplayToDots(1, 2000, 1200));
    return 0;
  };
  std::vector<BYTE> incoming = Own();
  Dm(incoming)->dmFields = 0x2;
  Dm(incoming)->dmPaperSize = 384;
  const int merged = DmMergePrivate(ctx(), Dm(incoming), DmMergeTake);
  CtxSeams().prsPrepareFreeSizeSlot = saved;
  ASSERT_EQ(merged, 1);
  EXPECT_EQ(Merged()->dmPaperSize, 384);
  EXPECT_EQ(Merged()->dmPaperWidth, 1500);
  EXPECT_EQ(Merged()->dmPaperLength, 2000);
}

TEST_F(DevmodeMergeTest, SizedFormRefusesSizesPastTheBuffer) {
  std::vector<BYTE> incoming = Own();
  const std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
  EXPECT_EQ(DmMergePrivateSized(ctx(), incoming.data(), kDmTotalSize - 1, DmMergeTake), 0);
  EXPECT_EQ(DmMergePrivateSized(ctx(), incoming.data(), 20, DmMergeTake), 0);
  Dm(incoming)->dmSize = 10;
  EXPECT_EQ(DmMergePrivateSized(ctx(), incoming.data(), kDmTotalSize, DmMergeTake), 0);
  EXPECT_EQ(std::memcmp(before.data(), ctx()->block, kSettingsBlockSize), 0);
  // A private part of another size is not taken; the block stays the same size.
  incoming = Own();
  Dm(incoming)->dmDriverExtra = 16;
  std::memcpy(incoming.data() + 228, "MARK", 5);
  EXPECT_EQ(DmMergePrivateSized(ctx(), incoming.data(), incoming.size(), DmMergeTake), 1);
  EXPECT_NE(std::memcmp(ctx()->block + 228, "MARK", 5), 0);
}

TEST_F(DevmodeMergeTest, UserQualitySetBringsItsResolution) {
  auto saved = CtxSeams().prsPeekQualitySet;
  static int peeked;
  peeked = -1;
  CtxSeams().prsPeekQualitySet = [](SettingsContext*, int index, const std::uint16_t*, int, std::uint32_t* values) {
    peeked = index;
    values[0] = 1200;
    return 1;
  };
  Set(176, 1);  // kdmUseUserMacro
  Set(179, 33);  // kdmUserPrintMacro: quality set 1
  std::vector<BYTE> incoming = Own();
  Dm(incoming)->dmFields = 0x400;
  Dm(incoming)->dmPrintQuality = 600;
  // Without the prompt flag the set is not asked.
  ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTakeQuality), 1);
  EXPECT_EQ(peeked, -1);
  ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), DmMergeTakeQuality | DmMergeWithPrompt), 1);
  CtxSeams().prsPeekQualitySet = saved;
  EXPECT_EQ(peeked, 1);
  EXPECT_EQ(Merged()->dmPrintQuality, 1200);
  EXPECT_EQ(Merged()->dmYResolution, 1200);
}

TEST_F(DevmodeMergeTest, TheJobsStampIsLoadedAgain) {
  // Stamp 0 is stored with line pitch 7; the DEVMODE's own copy says 9.
  Set(60, 1);    // kdmFuncSelectWaterMark
  Set(117, 1);   // kdmWmKind
  Set(118, 0);   // kdmWmID
  Set(1022, 7);  // wdmWmLinePitch
  PrsSaveStamp(ctx(), 0);
  Set(1022, 9);
  ASSERT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake), 1);
  EXPECT_EQ(Value(1022), 7u);
  // With the watermark off the DEVMODE's copy stays.
  Set(60, 0);
  Set(1022, 9);
  ASSERT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake), 1);
  EXPECT_EQ(Value(1022), 9u);
}

// In the UI DLL an application's exchange request is answered on the work
// copy before anything is merged, and marks the merge.
TEST_F(DevmodeMergeTest, UiExchangeRequestIsAnsweredFirst) {
  const CtxLibraryHost host = CtxGetLibraryHost();
  auto savedHook = CtxSeams().uiApplyExchangeRequest;
  auto savedEvent = CtxSeams().ucfSendEvent;
  static int answer;
  static int asked;
  static std::uint64_t doneFlags;
  CtxSeams().uiApplyExchangeRequest = [](SettingsContext* c, BYTE* work) {
    ++asked;
    if (answer == 0) return 0;
    auto* dm = reinterpret_cast<DEVMODEW*>(work);
    dm->dmCopies = 7;
    dm->dmFields |= 0x100;
    c->work->workFlags |= DmMergeExchanged;
    return 1;
  };
  CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
    if (code == UcfEvMergeDone) doneFlags = static_cast<UcfMergeDoneEvent*>(payload)->flags;
  };
  struct Case {
    const char* name;
    CtxLibraryHost host;
    int answer;
    int merged;
    int asked;
    SHORT copies;
  } cases[] = {
      {"request applied", CtxLibraryHost::Ui, 1, 1, 1, 7},
      {"request failed", CtxLibraryHost::Ui, 0, 0, 1, 1},
      {"not the UI DLL", CtxLibraryHost::Api, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillDefaults(ctx());
    CtxSetLibraryHost(c.host);
    answer = c.answer;
    asked = 0;
    doneFlags = 0;
    EXPECT_EQ(DmMergePrivate(ctx(), nullptr, DmMergeTake), c.merged);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Merged()->dmCopies, c.copies);
    if (c.merged == 1) {
      EXPECT_EQ(doneFlags, c.asked != 0 ? 0x40000008u : 0x8u);
    }
  }
  CtxSetLibraryHost(host);
  CtxSeams().uiApplyExchangeRequest = savedHook;
  CtxSeams().ucfSendEvent = savedEvent;
}

// ---- Administrator locks ----

TEST_F(DevmodeMergeTest, TrayAndColourLocksApplyAndAreRemembered) {
  Set(kLockTray, 1);
  Set(kLockColor, 1);
  PutU32(u"LockTrayData", 260);
  PutU32(u"LockColorData", 1);
  EXPECT_EQ(LockApplyLockedValues(printer_, ctx()), 1);
  EXPECT_EQ(Value(kDefaultSource), 260u);
  EXPECT_EQ(Value(kColor), 1u);
  EXPECT_EQ(Commands(), std::vector<std::uint16_t>{UcfCmdRememberLocks});
}

TEST_F(DevmodeMergeTest, MissingLockValueLeavesTheOthersApplied) {
  // The N-up kind lock without its type: the switch and the kind are set.
  Set(kLockNupKind, 1);
  Set(kFuncSelectNup, 0);
  PutU32(u"LockNUPPOSTKindData", 3);
  EXPECT_EQ(LockApplyLockedValues(printer_, ctx()), 0);
  EXPECT_EQ(Value(kFuncSelectNup), 1u);
  EXPECT_EQ(Value(kNupPostKind), 3u);
  // A missing tray value does not keep the colour lock from holding, and the
  // modules still learn the locks.
  Set(kLockNupKind, 0);
  Set(kLockTray, 1);
  Set(kLockColor, 1);
  PutU32(u"LockColorData", 1);
  Commands().clear();
  EXPECT_EQ(LockApplyLockedValues(printer_, ctx()), 0);
  EXPECT_EQ(Value(kColor), 1u);
  EXPECT_EQ(Commands(), std::vector<std::uint16_t>{UcfCmdRememberLocks});
}

// The model node of kdmDstResolutionW decides how the resolution lock
// applies: a number sets the code too, a list only width and height, no
// node nothing.
TEST_F(DevmodeMergeTest, ResolutionLockFollowsTheModelsResolutionNode) {
  const std::string sample = ReadSourceFile("models/KX5500AA.KPD");
  std::string noWidth = sample;
  const std::string width = "*OpenUI *KPD_DstResolutionW: Numeric\r\n*NumericValue: \"0 600 300 1200\"\r\n*CloseUI\r\n";
  const std::size_t at = noWidth.find(width);
  ASSERT_NE(at, std::string::npos);
  noWidth.erase(at, width.size());
  struct Case {
    const char* name;
    std::string model;
    int mode;
    int applied;
    std::uint64_t both, width, height;
    int modeAtWidth0;  // a width of 0 cannot judge a number, a list can
  } cases[] = {
      {"number", sample, 1, 1, 4, 1200, 1200, -1},
      {"list of resolutions", ReadSourceFile("models/KX5500AB.KPD"), 0, 1, 3, 1200, 1200, 0},
      {"no width node", noWidth, -1, 0, 3, 600, 600, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseModel(c.model);
    Set(kLockResolution, 1);
    Set(kLockDstResolutionBoth, 4);  // 1200 x 1200
    Set(kDstResolutionBoth, 3);
    Set(kDstResolutionW, 600);
    Set(kDstResolutionH, 600);
    EXPECT_EQ(LockResolutionMode(ctx()), c.mode);
    EXPECT_EQ(LockApplyLockedValues(printer_, ctx()), c.applied);
    EXPECT_EQ(Value(kDstResolutionBoth), c.both);
    EXPECT_EQ(Value(kDstResolutionW), c.width);
    EXPECT_EQ(Value(kDstResolutionH), c.height);
    Set(kDstResolutionW, 0);
    EXPECT_EQ(LockResolutionMode(ctx()), c.modeAtWidth0);
  }
  // An unknown code (a damaged printer-data value) changes no resolution item.
  UseModel(sample);
  Set(kLockResolution, 1);
  Set(kLockDstResolutionBoth, 999);
  Set(kDstResolutionBoth, 3);
  Set(kDstResolutionW, 600);
  EXPECT_EQ(LockApplyLockedValues(printer_, ctx()), 0);
  EXPECT_EQ(Value(kDstResolutionBoth), 3u);
  EXPECT_EQ(Value(kDstResolutionW), 600u);
}

// The graphics DLL merges with flags that share no bit with the lock steps;
// what prints must still hold the administrator's colour and duplex.
TEST_F(DevmodeMergeTest, LocksHoldForEveryCallersFlags) {
  PutU32(u"LockColorData", 2);
  PutU32(u"LockDuplexTypeData", 17);
  const CtxLibraryHost host = CtxGetLibraryHost();
  struct Case {
    CtxLibraryHost host;
    std::uint32_t flags;
  } cases[] = {
      // The graphics DLL's own merge (without the companion-tool stamps).
      {CtxLibraryHost::Graphics, 0x10008}, {CtxLibraryHost::Graphics, 0x20008},
      {host, 0x10008}, {host, 0x20008}, {host, 0x8}, {host, 0x2000000}, {host, 0x1000008}, {host, 0xc},
  };
  for (const Case& c : cases) {
    const std::uint32_t flags = c.flags;
    CtxSetLibraryHost(c.host);
    SCOPED_TRACE(::testing::Message() << std::hex << flags << " host " << static_cast<int>(c.host));
    FillDefaults(ctx());
    Set(kLockColor, 1);
    Set(kLockDuplex, 1);
    std::vector<BYTE> incoming = Own();
    Dm(incoming)->dmFields |= 0x1800;
    Dm(incoming)->dmColor = 1;
    Dm(incoming)->dmDuplex = 1;
    ASSERT_EQ(DmMergePrivate(ctx(), Dm(incoming), flags), 1);
    EXPECT_EQ(Merged()->dmColor, 2);
    EXPECT_EQ(Value(kFuncSelectDuplex), 1u);
    EXPECT_EQ(Value(kDuplexType), 17u);
    EXPECT_NE(Merged()->dmDuplex, 1);
  }
  CtxSetLibraryHost(host);
}

// Two contexts merging at once share nothing but the process's tables.
TEST_F(DevmodeMergeTest, TwoContextsMergeAtOnce) {
  auto other = std::make_unique<ModelContext>("");
  other->ctx()->printer = printer_;
  FillDefaults(other->ctx());
  std::vector<BYTE> incoming = Own();
  Dm(incoming)->dmFields = 0x1511;
  Dm(incoming)->dmOrientation = 2;
  Dm(incoming)->dmCopies = 4;
  auto run = [&incoming](SettingsContext* c, int* ok) {
    for (int i = 0; i < 20; ++i) *ok += DmMergePrivate(c, reinterpret_cast<const DEVMODEW*>(incoming.data()), 0x10008);
  };
  int okA = 0, okB = 0;
  std::thread a(run, ctx(), &okA);
  std::thread b(run, other->ctx(), &okB);
  a.join();
  b.join();
  EXPECT_EQ(okA, 20);
  EXPECT_EQ(okB, 20);
  EXPECT_EQ(std::memcmp(ctx()->block, other->ctx()->block, kDmPublicSize), 0);
  EXPECT_EQ(Merged()->dmCopies, 4);
}

}  // namespace
}  // namespace kvdltest
