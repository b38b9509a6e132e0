// Custom-size slots: the slot tables, codes without a slot, capturing the
// current custom sizes with their whole list names, the slots' round trip
// through the items, the once-per-context load and the seams the page
// geometry and the capability lists use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/model/model_caps.h"
#include "platform/win32.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kOrientation = 7,
  kPaperSize = 8,
  kDspUnit = 171,
  kPaperFreeWidth = 340,  // 340-343: width, length, tray, orientation
  kPrintFreeWidth = 344,  // 344-347
  kFreeName = 915,        // 915-919
  kSrcFreeName = 920,     // 920-924
};

class FreeSizeSlots : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    CtxSeams().ucfSendEvent = nullptr;
    PrsInstallSeams();
    ctx()->resDll = LoadLibraryW(u"QX36L7us.dll");
    ASSERT_NE(ctx()->resDll, nullptr);
    Set(169, 1);  // us
    Set(kDspUnit, 0);
  }
  void TearDown() override {
    ResFreeResourceDll(ctx());
    FreeUndoLevels(ctx());
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  FreeSizeSlot& Slot(int i) { return ctx()->work->freeSizeSlots[i]; }
  std::string Resource(std::uint32_t id) {
    WCHAR text[kFreeSizeItemNameChars] = {};
    ResLoadString(ctx(), id, text, kFreeSizeItemNameChars, 1);
    char narrow[kFreeSizeNameBytes] = {};
    StrWideToAnsiN(narrow, sizeof narrow, text, kFreeSizeItemNameChars);
    return narrow;
  }
  void SetCustom(std::uint16_t first, std::uint32_t width, std::uint32_t length, std::uint16_t tray,
                 std::uint16_t orientation) {
    Set(first, width);
    Set(static_cast<std::uint16_t>(first + 1), length);
    Set(static_cast<std::uint16_t>(first + 2), tray);
    Set(static_cast<std::uint16_t>(first + 3), orientation);
  }

  SettingsSeams saved_{};
};

TEST(FreeSizeTables, SlotsCodesAndItems) {
  EXPECT_EQ(PrsCountFreeSizeSlots(), 10);
  EXPECT_EQ(PrsCountFreeSizeCodes(), 12);
  std::set<std::int32_t> slots, codes;
  for (int i = 0; i < PrsCountFreeSizeCodes(); ++i) {
    slots.insert(PrsFreeSizeSlotCodes()[i].slot);
    codes.insert(PrsFreeSizeSlotCodes()[i].code);
  }
  EXPECT_EQ(slots.size(), 12u);
  EXPECT_EQ(codes, (std::set<std::int32_t>{384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 256, 448}));
  // Ten rows of four consecutive items from 1118, then the row of zeros.
  int rows = 0;
  for (const FreeSizeSlotItems* r = PrsFreeSizeSlotItemTable(); r->width != 0; ++r, ++rows) {
    EXPECT_EQ(r->width, 1118 + 4 * r->slot);
    EXPECT_EQ(r->orientation, r->width + 3);
  }
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(PrsFreeSizeSlotItemTable()[10].length, 0);
}

TEST(FreeSizeTables, CodesOfSlotsAndSlotsOfCodes) {
  const struct {
    std::int32_t slot, rows, code;
  } codeOfSlot[] = {{0, 12, 384}, {9, 12, 393}, {10, 12, 256}, {11, 12, 448}, {11, 11, 0},
                    {10, 10, 0},  {12, 12, 0},  {-1, 12, 0},   {3, 0, 0}};
  for (const auto& c : codeOfSlot) {
    EXPECT_EQ(PrsFreeSizeCodeOfSlot(c.slot, c.rows, nullptr), c.code) << c.slot << " of " << c.rows;
  }
  const struct {
    std::int32_t code, slot, found;
  } slotOfCode[] = {{384, 0, 0}, {393, 9, 9}, {256, 10, 10}, {448, 11, 11}, {9, 0, -1}, {449, 0, -1}};
  for (const auto& c : slotOfCode) {
    EXPECT_EQ(PrsFreeSizeSlotOfCode(c.code, nullptr), c.slot) << c.code;
    EXPECT_EQ(PrsFindFreeSizeSlot(c.code), c.found) << c.code;
  }
  for (std::int32_t code : {383, 384, 393, 394, 256, 448}) {
    EXPECT_EQ(PrsIsFreeSizeCode(code), code >= 384 && code <= 393 ? 1 : 0) << code;
  }
}

TEST_F(FreeSizeSlots, CapturingTakesTheCurrentSizesAndTheWholeListName) {
  SetCustom(kPaperFreeWidth, 2400, 3600, 3, 1);
  SetCustom(kPrintFreeWidth, 4800, 6000, 5, 2);
  PrsCaptureCustomSize(ctx(), 256, 10);
  PrsCaptureCustomSize(ctx(), 448, 11);
  EXPECT_EQ(std::string(Slot(10).listName), Resource(752));
  EXPECT_EQ(std::string(Slot(10).listName).rfind("Custom Paper Size", 0), 0u) << Slot(10).listName;
  EXPECT_EQ(std::string(Slot(11).listName).rfind("Custom Output Size", 0), 0u) << Slot(11).listName;
  EXPECT_EQ(Slot(10).width, 2400);
  EXPECT_EQ(Slot(10).length, 3600);
  EXPECT_EQ(Slot(10).tray, 3);
  EXPECT_EQ(Slot(11).orientation, 2);

  // Other codes, and slots outside the work area, change nothing.
  const FreeSizeSlot before = Slot(0);
  PrsCaptureCustomSize(ctx(), 384, 0);
  PrsCaptureCustomSize(ctx(), 256, -1);
  PrsCaptureCustomSize(ctx(), 256, 12);
  EXPECT_EQ(std::memcmp(&before, &Slot(0), sizeof before), 0);
}

TEST_F(FreeSizeSlots, SlotsRoundTripThroughTheItems) {
  FreeSizeSlot& s = Slot(3);
  std::strcpy(s.userName, "Postcard");
  s.width = 1200;
  s.length = 1800;
  s.tray = 4;
  s.orientation = 2;
  PrsFreeSizeSlotToItems(ctx(), 3);
  EXPECT_EQ(Text(kFreeName), u"Postcard");
  EXPECT_EQ(Value(kFreeName + 1), 1200u);
  EXPECT_EQ(Value(kFreeName + 4), 2u);
  PrsFreeSizeSlotToSrcItems(ctx(), 3);
  EXPECT_EQ(Text(kSrcFreeName), u"Postcard");
  EXPECT_EQ(Value(kSrcFreeName + 2), 1800u);

  SetText(kFreeName, u"Envelope");
  Set(kFreeName + 1, 900);
  PrsItemsToFreeSizeSlot(ctx(), 5);
  EXPECT_STREQ(Slot(5).userName, "Envelope");
  EXPECT_EQ(Slot(5).width, 900);
  // Listed under the slot's resource string, decorated with the size.
  EXPECT_EQ(std::string(Slot(5).listName), Resource(109 + 5));
  EXPECT_EQ(std::string(Slot(5).resourceName), Resource(109 + 5));
}

// In the graphics DLL a slot filled from the source items 920-924 carries
// the user's name in all three name fields: 32-bit sizes, 16-bit tray and
// orientation, the name cut to 63 bytes.
TEST_F(FreeSizeSlots, TheGraphicsDllListsASourceSlotUnderTheUsersName) {
  const CtxLibraryHost saved = CtxGetLibraryHost();
  CtxSetLibraryHost(CtxLibraryHost::Graphics);
  const std::u16string longName(80, u'n');
  SetText(kSrcFreeName, longName.c_str());
  Set(kSrcFreeName + 1, 70000);
  Set(kSrcFreeName + 2, 90000);
  Set(kSrcFreeName + 3, 0x10007);
  Set(kSrcFreeName + 4, 2);
  PrsSrcItemsToFreeSizeSlot(ctx(), 4);
  CtxSetLibraryHost(saved);
  const std::string name = plat::ToUtf8(Text(kSrcFreeName)).substr(0, 63);
  EXPECT_EQ(std::string(Slot(4).userName), name);
  EXPECT_EQ(std::string(Slot(4).resourceName), name);
  EXPECT_EQ(std::string(Slot(4).listName), name);
  EXPECT_EQ(Slot(4).width, 70000);
  EXPECT_EQ(Slot(4).length, 90000);
  EXPECT_EQ(Slot(4).tray, static_cast<std::int16_t>(Value(kSrcFreeName + 3)));
  EXPECT_EQ(Slot(4).orientation, 2);
}

TEST_F(FreeSizeSlots, SlotsLoadOnceAndLeaveTheItemsAlone) {
  SetText(kFreeName, u"Mine");
  Set(kFreeName + 1, 4321);
  Set(1118, 77);
  CtxAddChangeFlags(ctx(), 0);
  CtxSeams().prsLoadFreeSizeSlots(ctx());
  EXPECT_NE(CtxGetChangeFlags(ctx()) & kChangeFlagFreeSizeSlotsLoaded, 0u);
  EXPECT_EQ(Text(kFreeName), u"Mine");
  EXPECT_EQ(Value(kFreeName + 1), 4321u);
  EXPECT_EQ(ctx()->work->undoDepth, 0);
  // Every stored size got its slot and its list name; the slot items show it.
  EXPECT_NE(Slot(9).listName[0], 0);
  EXPECT_EQ(Value(1118), static_cast<std::uint64_t>(Slot(0).width));
  // While the flag stays, the slots are not read again.
  Slot(2).width = 999;
  CtxSeams().prsLoadFreeSizeSlots(ctx());
  EXPECT_EQ(Slot(2).width, 999);
}

TEST_F(FreeSizeSlots, PreparingASlotForTheGeometry) {
  SetCustom(kPrintFreeWidth, 4800, 6000, 5, 1);
  const FreeSizeSlot before = Slot(0);
  // A code without a slot answers -1 and never touches slot 0.
  for (std::uint32_t code : {0u, 9u, 449u}) EXPECT_EQ(CtxSeams().prsPrepareFreeSizeSlot(ctx(), code, 1), -1);
  EXPECT_EQ(std::memcmp(&before, &Slot(0), sizeof before), 0);
  EXPECT_EQ(CtxSeams().prsPrepareFreeSizeSlot(ctx(), 448, 1), 11);
  EXPECT_EQ(Value(kSrcFreeName + 1), 4800u);
  EXPECT_EQ(Value(kSrcFreeName + 2), 6000u);
  EXPECT_EQ(CtxSeams().prsPrepareFreeSizeSlot(ctx(), 448, 0), 11);
  EXPECT_EQ(Value(kFreeName + 3), 5u);
}

// The paper-size list reads the custom codes through its seam: for every
// state of both custom item groups, each listed size is the one a full
// capture of the same slot gives, and the slot then holds the full capture's
// sizes, tray and orientation.
TEST_F(FreeSizeSlots, TheSizeListTakesEachCustomSizeAsTheFullCapture) {
  const std::int32_t n = MdlListPaperDimensions(ctx(), nullptr, 0, kPaperSize);
  ASSERT_GT(n, 0);
  std::vector<std::uint16_t> codes(static_cast<std::size_t>(n));
  ASSERT_EQ(MdlListChoiceCodes(ctx(), codes.data(), n, kPaperSize), n);
  ASSERT_NE(std::find(codes.begin(), codes.end(), 256), codes.end());
  const struct {
    std::uint32_t width, length;
    std::uint16_t tray, orientation;
  } states[] = {{0, 0, 0, 0}, {2400, 3600, 3, 1}, {4800, 6000, 5, 2}, {1, 65535, 0, 2}, {70000, 12, 31, 1}};
  auto mm10 = [](std::int32_t dots) {
    return dots <= 0 ? 0 : static_cast<std::int32_t>(UnitDotsToDisplay(int(DisplayUnit::Mm10), std::uint32_t(dots), 1200));
  };
  for (const auto& st : states) {
    // The two groups differ, so a size taken from the other group shows.
    SetCustom(kPaperFreeWidth, st.width, st.length, st.tray, st.orientation);
    SetCustom(kPrintFreeWidth, st.length + 1, st.width + 2, static_cast<std::uint16_t>(st.tray + 1),
              static_cast<std::uint16_t>(3 - st.orientation));
    std::vector<std::int32_t> dims(2 * static_cast<std::size_t>(n), -7);
    ASSERT_EQ(MdlListPaperDimensions(ctx(), dims.data(), n, kPaperSize), n);
    for (std::int32_t code : {256, 448}) {
      // Only a listed code's slot is taken (the sample lists 256).
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
      const std::int32_t slot = PrsFindFreeSizeSlot(code);
      const FreeSizeSlot listed = Slot(slot);
      PrsCaptureCustomSize(ctx(), code, slot);
      const FreeSizeSlot& full = Slot(slot);
      EXPECT_EQ(listed.width, full.width) << code << " " << st.width;
      EXPECT_EQ(listed.length, full.length) << code << " " << st.width;
      EXPECT_EQ(listed.tray, full.tray) << code << " " << st.width;
      EXPECT_EQ(listed.orientation, full.orientation) << code << " " << st.width;
      for (std::int32_t i = 0; i < n; ++i) {
        if (codes[static_cast<std::size_t>(i)] != code) continue;
        EXPECT_EQ(dims[2 * static_cast<std::size_t>(i)], mm10(full.width)) << code << " " << st.width;
        EXPECT_EQ(dims[2 * static_cast<std::size_t>(i) + 1], mm10(full.length)) << code << " " << st.width;
      }
    }
  }
}

TEST_F(FreeSizeSlots, CustomPaperSizesInTenthsOfAMillimetre) {
  // 1200-dpi dots: 4800 x 6000 is 101.6 x 127.0 mm.
  SetCustom(kPrintFreeWidth, 4800, 6000, 5, 1);
  std::int32_t w = 0, l = 0;
  EXPECT_EQ(CtxSeams().prsCustomPaperSize(ctx(), &w, &l, 448, 0), 1);
  EXPECT_EQ(w, 1016);
  EXPECT_EQ(l, 1270);
  // The current paper without the paper-size field: the DEVMODE's own size.
  Set(6, 0);
  Set(9, 2970);
  Set(10, 2100);
  Set(kOrientation, 1);
  EXPECT_EQ(CtxSeams().prsCustomPaperSize(ctx(), &w, &l, 256, 1), 1);
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  EXPECT_EQ(CtxSeams().prsCustomPaperSize(ctx(), &w, &l, 9, 1), 0);
}

TEST_F(FreeSizeSlots, CustomPaperInInches) {
  const struct {
    std::uint64_t unit, paper;
    int inch;
  } cases[] = {{1, 256, 1}, {0, 256, 0}, {1, 384, 0}, {1, 9, 0}};
  for (const auto& c : cases) {
    Set(kDspUnit, c.unit);
    Set(kPaperSize, c.paper);
    EXPECT_EQ(PrsIsCustomPaperInch(ctx()), c.inch) << c.unit << " " << c.paper;
  }
}

}  // namespace
}  // namespace kvdltest
