// Unit conversions, custom-size ranges, N-up kinds, paper codes and the
// derived items of the settings core.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/units.h"
#include "item_context.h"
#include "seams_fixture.h"

namespace {

using kvdltest::ItemContext;
using kvdltest::SeamsFixture;

// The unit kinds of the conversions. Display values are whole numbers, in 0.1 mm for the first and
// 0.01 inch for the second: 2100 is 210.0 mm and 850 is 8.50 in.
constexpr int kMm = 1;
constexpr int kInch = 2;

TEST(Units, ConversionTable) {
  struct Case {
    const char* what;
    std::uint32_t got;
    std::uint32_t want;
  };
  // Dots are cut down to an even count: 2100 x 1200 / 254 is 9921.26, so 9920. The way back
  // rounds, 9920 x 254 / 1200 = 2099.73 giving 2100, which is why 9920 and 9921 both show 210.0
  // mm. Inches to mm round up, 2.54 to 3, while mm to inches cut off, 826.77 to 826. An unknown
  // kind or a zero factor gives 0 instead of a division by zero.
  const Case cases[] = {
      {"210.0 mm to dots", UnitDisplayToDots(kMm, 2100, 1200), 9920},
      {"8.50 in to 600 dpi", UnitDisplayToDots(kInch, 850, 600), 5100},
      {"5100 dots at 600 dpi to in", UnitDotsToDisplay(kInch, 5100, 600), 850},
      {"9921 dots to mm", UnitDotsToDisplay(kMm, 9921, 1200), 2100},
      {"9920 dots to mm", UnitDotsToDisplay(kMm, 9920, 1200), 2100},
      {"odd counts step down", UnitDisplayToDots(kMm, 1, 1200), 4},
      {"zero", UnitDisplayToDots(kMm, 0, 1200), 0},
      {"unknown kind to dots", UnitDisplayToDots(3, 2100, 1200), 0},
      {"unknown kind to display", UnitDotsToDisplay(0, 9920, 1200), 0},
      {"8.50 in to mm", UnitInch100ToMm10(850), 2159},
      {"1 in to mm rounds up", UnitInch100ToMm10(1), 3},
      {"huge inches saturate", UnitInch100ToMm10(0xFFFFFFFFu), 0xFFFFFFFFu},
      {"210.0 mm to in", UnitMm10ToInch100(2100), 826},
      {"scale without overflow", UnitScale(4000000000u, 1200, 600), 2000000000u},
      {"scale by 0", UnitScale(5, 0, 3), 0},
      {"scale to 0", UnitScale(5, 3, 0), 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;
  // Signed, unlike UnitScale. A zero divisor answers -1, as the Win32 MulDiv does.
  EXPECT_EQ(UnitMulDiv(-50, 100, 200), -25);
  EXPECT_EQ(UnitMulDiv(7, 100, 0), -1);
}

// A display value taken to dots and back never grows, in both units.
// The custom sizes the driver directory's ini ships, in both display
// languages: each is shown as its name gives it, to the 0.1 mm (or the
// 0.01 in for the sizes named in inches), and is the even count the
// custom-size dialog stores when that size is typed, so a person who types
// it again gets the same paper (the banner showed 900.1 mm long, the square
// 209.9 mm once turned into the DEVMODE's 0.1 mm).
TEST(Units, ShippedCustomSizesAreTheSizesTheirNamesGive) {
  struct Size {
    int kind;
    std::uint32_t width;
    std::uint32_t length;
  };
  // The width and length a size's name promises, in the display unit of its kind: "Photo 4x6" is
  // 400 by 600 hundredths of an inch, "Square 210" is 2100 tenths of a millimetre each way.
  const std::map<std::string, Size> named = {
      {"Index Card", {kInch, 500, 800}},  {"Photo 4x6", {kInch, 400, 600}},  {"Half Letter", {kInch, 550, 850}},
      {"Square 210", {kMm, 2100, 2100}},  {"Banner 297x900", {kMm, 2970, 9000}}, {"Receipt", {kMm, 1000, 2970}},
      {"Tab Sheet", {kMm, 2250, 2970}},   {"Wide A4", {kMm, 2300, 2970}},    {"Ticket", {kMm, 1000, 2000}},
      {"Long 1200", {kMm, 2100, 12000}},
  };
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/QX36M759.ini", std::ios::binary);
  ASSERT_TRUE(in) << "models/QX36M759.ini";
  std::string line, section, name;
  std::map<std::string, std::uint32_t> seen;  // sizes checked per section
  std::uint32_t width = 0;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the carriage return of a CRLF line is still there;
    // left on, it would become part of the name and the lookup would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) section = line;
    // Matches a key at the start of the line with "=" right after it, so a longer key with the
    // same beginning does not match. The result points into the line and is good only until the
    // next line is read.
    const auto value = [&](const char* key) -> const char* {
      const std::size_t n = std::strlen(key);
      return line.compare(0, n, key) == 0 && line.size() > n && line[n] == '=' ? line.c_str() + n + 1 : nullptr;
    };
    if (const char* v = value("wdmFreeSizeName")) name = v;
    if (const char* v = value("wdmFreeSizeWidth")) width = static_cast<std::uint32_t>(std::stoul(v));
    const char* lengthText = value("wdmFreeSizeLength");
    // The length completes a size. The ini has to give name and width before it, since the checks
    // below use the values last read.
    if (lengthText == nullptr) continue;
    const auto length = static_cast<std::uint32_t>(std::stoul(lengthText));
    SCOPED_TRACE(section + " " + name);
    const auto it = named.find(name);
    // A size in the ini that the table does not know fails here, so adding one to the ini means
    // adding it above as well.
    ASSERT_NE(it, named.end());
    const Size& want = it->second;
    // Both directions are checked. A "Square 210" side stored as 9920 dots must be shown as 2100,
    // and typing 2100 must store 9920 again.
    EXPECT_EQ(UnitDotsToDisplay(want.kind, width, 1200), want.width);
    EXPECT_EQ(UnitDotsToDisplay(want.kind, length, 1200), want.length);
    EXPECT_EQ(UnitDisplayToDots(want.kind, want.width, 1200), width);
    EXPECT_EQ(UnitDisplayToDots(want.kind, want.length, 1200), length);
    // The key is the end of the section line with its bracket, "jp]" or "us]", which counts the
    // two languages apart.
    ++seen[section.substr(section.size() - 3)];
  }
  // Each language must bring as many sizes as the table has. A section that is absent counts as 0
  // and fails.
  EXPECT_EQ(seen["jp]"], named.size());
  EXPECT_EQ(seen["us]"], named.size());
}

TEST(Units, RoundTripNeverGrows) {
  for (int kind : {kMm, kInch}) {
    for (std::uint32_t v = 0; v <= 6000; ++v) {
      std::uint32_t d = UnitDisplayToDots(kind, v, 1200);
      // Odd counts are stepped down, so the dots must come out even for every input.
      ASSERT_EQ(d % 2, 0u) << kind << " " << v;
      // 6000 reaches 600.0 mm or 60.00 in. Growth would add up each time a dialog is opened and
      // confirmed; staying at or below the typed value rules that out.
      ASSERT_LE(UnitDotsToDisplay(kind, d, 1200), v) << kind << " " << v;
    }
  }
}

TEST(Units, FreeSizeRangesOfThisBuild) {
  struct Case {
    std::uint32_t dspUnit;  // kdmDspUnit: 0 mm, 1 inch
    std::uint16_t item;
    std::int32_t min;
    std::int32_t max;
  };
  // Limits are in the unit on display, so the same range reads 900 to 3050 in 0.1 mm and 355 to
  // 1201 in 0.01 inch.
  const Case cases[] = {
      {0, 916, 900, 3050}, {0, 917, 1480, 12600}, {1, 916, 355, 1201}, {1, 917, 583, 4960},
  };
  for (const Case& k : cases) {
    ItemContext c;
    c.get()->constants = const_cast<DriverConstants*>(CtxGetTemplateConstants());
    CtxSetItemValue(c.get(), 171, k.dspUnit);
    std::int32_t mn = -1, mx = -1;
    EXPECT_EQ(CtxGetFreeSizeRange(c.get(), k.item, &mn, &mx), 1);
    EXPECT_EQ(mn, k.min) << k.item << " unit " << k.dspUnit;
    EXPECT_EQ(mx, k.max) << k.item << " unit " << k.dspUnit;
    // The constants are the shared template and were only borrowed, so the pointer is taken out
    // before the context goes away.
    c.get()->constants = nullptr;
  }
  ItemContext c;
  std::int32_t mn = -1, mx = -1;
  // An item without a free-size range answers 0 and leaves the outputs alone; the -1 put in
  // beforehand is still there.
  EXPECT_EQ(CtxGetFreeSizeRange(c.get(), 340, &mn, &mx), 0);
  EXPECT_EQ(mn, -1);
}

TEST(Units, ItemToAndFromDisplayUnits) {
  ItemContext c;
  CtxSetItemValue(c.get(), 171, 0);
  EXPECT_EQ(CtxIsDspUnitMm(c.get()), 1);
  // The dots are both returned and stored in the item, which the next line reads back.
  EXPECT_EQ(CtxDisplayUnitsToItem(c.get(), 916, 2100), 9920);
  EXPECT_EQ(CtxGetItemValueId(c.get(), 916), 9920u);
  // With an item id the value comes from the item and the last argument is not the one converted:
  // 0 is passed and the stored 9920 dots give 2100.
  EXPECT_EQ(CtxItemToDisplayUnits(c.get(), 916, 0), 2100);
  // With item 0 the last argument itself is converted. A negative one gives 0 in both directions.
  EXPECT_EQ(CtxItemToDisplayUnits(c.get(), 0, -5), 0);
  EXPECT_EQ(CtxDisplayUnitsToItem(c.get(), 0, -5), 0);
  CtxSetItemValue(c.get(), 171, 1);
  EXPECT_EQ(CtxIsDspUnitMm(c.get()), 0);
  // The same call in inches: 10200 dots at 1200 per inch are 8.50 in, so 850.
  EXPECT_EQ(CtxItemToDisplayUnits(c.get(), 0, 10200), 850);
}

TEST(Units, NupTypeKinds) {
  struct Case {
    std::int32_t type;
    int kind;
    std::int32_t count;
  };
  // The kinds do not follow from plain ranges: 33, 34, 37 and 38 are kind 2 while 35 and 36
  // between them are 0. A type that is not known gives kind 0, negative ones included. Type 3 is
  // the one case here with a count of 2.
  const Case cases[] = {
      {1, 1, 1},     {2, 1, 1},     {3, 1, 2},     {4, 0, 1},     {33, 2, 1},     {34, 2, 1},   {35, 0, 1},
      {36, 0, 1},    {37, 2, 1},    {38, 2, 1},    {65, 3, 1},    {67, 0, 1},     {70, 3, 1},   {97, 4, 1},
      {102, 4, 1},   {129, 11, 1},  {131, 0, 1},   {161, 10, 1},  {164, 10, 1},   {165, 0, 1},  {32769, 9, 1},
      {32771, 9, 1}, {32772, 0, 1}, {0, 0, 1},     {-1, 0, 1},
  };
  for (const Case& k : cases) {
    // Preset to -1 so the check proves that the count is written for unknown types too.
    std::int32_t count = -1;
    EXPECT_EQ(DmNupTypeToKind(k.type, &count), k.kind) << k.type;
    EXPECT_EQ(count, k.count) << k.type;
  }
}

TEST(Units, CustomFuncItems) {
  ItemContext c;
  // The custom functions are single bits.
  CtxSetItemValue(c.get(), 1462, 1);
  CtxSetItemValue(c.get(), 1493, 1);
  CtxSetItemValue(c.get(), 1494, 1);
  EXPECT_EQ(CtxGetCustomFuncItem(c.get(), 1462), 1u);
  EXPECT_EQ(CtxGetCustomFuncItem(c.get(), 1463), 0u);
  EXPECT_EQ(CtxGetCustomFuncItem(c.get(), 1493), 1u);
  // The item was set to 1 above and still reads 0 here, so a set item alone is not enough; the
  // function has to know the item as a custom function.
  EXPECT_EQ(CtxGetCustomFuncItem(c.get(), 1494), 0u);
  EXPECT_EQ(CtxGetCustomFuncItem(c.get(), 8), 0u);
}

TEST(PaperCodes, FitAndOutputPaper) {
  struct Case {
    // Driver type and locale choose between the A and the letter papers, and hidden function 16
    // turns that choice round. The fit class then chooses the size: class 1 gives the smaller
    // paper, A4 or Letter, and the classes 0 and 2 tried here give the larger, A3 or Tabloid.
    std::uint32_t driverType, locale, hidden16, fitClass;
    std::int32_t outPaper;
    std::int32_t want;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1025, 9},  // A4
      {0, 0, 0, 0, 1026, 8},  // A3: no module answers
      {1, 1, 0, 1, 1027, 1},  // Letter
      {1, 1, 0, 2, 1028, 3},  // Tabloid
      {1, 1, 1, 1, 1025, 9},  // hidden function 16 turns letter papers off
      {0, 1, 1, 1, 1025, 1},  // ... and on
      {0, 0, 0, 1, 1024, 11},  // same as the source: dmPaperSize
      {0, 0, 0, 1, 70, 70},
  };
  for (const Case& k : cases) {
    SeamsFixture layers;
    layers.fake.fitClass = k.fitClass;
    ItemContext c;
    CtxSetItemValue(c.get(), 242, k.driverType);
    CtxSetItemValue(c.get(), 172, k.locale);
    CtxSetItemValue(c.get(), 365, k.hidden16);
    CtxSetItemValue(c.get(), 8, 11);
    // Output values of 1025 and up ask for the fit paper, 1024 stands for the source paper, here
    // 11 from item 8, and a plain code such as 70 is returned as it is.
    CtxSetItemValue(c.get(), 46, static_cast<std::uint32_t>(k.outPaper));
    EXPECT_EQ(CtxGetOutputPaperCode(c.get()), k.want) << k.outPaper << " class " << k.fitClass;
  }
  // Without any module the class stays 0: the larger paper.
  ItemContext c;
  // The fixture of the loop has gone out of scope, so no layer is there to answer.
  EXPECT_EQ(CtxGetFitPaperCode(c.get()), 8);
}

TEST(PaperCodes, ExtA4FitNeverActiveInThisBuild) {
  SeamsFixture layers;
  ItemContext c;
  CtxSetItemValue(c.get(), 348, 8);
  CtxSetItemValue(c.get(), 383, 1);
  CtxSetItemValue(c.get(), 46, 1024);
  CtxSetItemValue(c.get(), 8, 11);
  // The items set above do not switch the fit on, so output value 1024 keeps its usual meaning and
  // gives the source paper, 11.
  EXPECT_EQ(CtxIsExtA4FitActive(c.get()), 0);
  EXPECT_EQ(CtxGetOutputPaperCode(c.get()), 11);
}

TEST(PaperCodes, PaperChangeScales) {
  struct Case {
    const char* what;
    std::int32_t outPaper;
    std::uint32_t selectScale, scaleType;
    std::int32_t src[2], dst[2];
    std::uint32_t wantScale;  // 0xFFFF: scales untouched
  };
  // The scale is destination over source in percent, the smaller of the two directions: 1500/1000
  // is 150 and 2200/2000 is 110, so 110. A4 to A3 gives 141 both ways. A zero source size leaves
  // 100 instead of dividing by it. Same size resets to 100 unless the user chose a scale, and a
  // plain output paper is fitted only when the scale type asks for it.
  const Case cases[] = {
      {"fit A4 to A3", 1026, 0, 0, {9920, 14030}, {14030, 19842}, 141},
      {"fit takes the smaller", 1025, 0, 0, {1000, 2000}, {1500, 2200}, 110},
      {"zero source size keeps 100", 1025, 0, 0, {0, 14030}, {9920, 14030}, 100},
      {"zero source length keeps 100", 1025, 0, 0, {9920, 0}, {9920, 14030}, 100},
      {"fit scale type", 70, 1, 2, {1000, 1000}, {500, 800}, 50},
      {"same size", 1024, 0, 0, {1000, 1000}, {500, 800}, 100},
      {"same size, user scale kept", 1024, 1, 1, {1000, 1000}, {500, 800}, 0xFFFF},
      {"other output paper", 70, 0, 0, {1000, 1000}, {500, 800}, 0xFFFF},
  };
  for (const Case& k : cases) {
    SeamsFixture layers;
    layers.fake.fitClass = 1;
    for (int i = 0; i < 2; ++i) {
      layers.fake.srcSize[i] = k.src[i];
      layers.fake.dstSize[i] = k.dst[i];
    }
    ItemContext c;
    CtxSetItemValue(c.get(), 8, 9);
    CtxSetItemValue(c.get(), 46, static_cast<std::uint32_t>(k.outPaper));
    CtxSetItemValue(c.get(), 55, k.selectScale);
    CtxSetItemValue(c.get(), 87, k.scaleType);
    // 0xFFFF is a mark that no case computes, so finding it afterwards means the scale was not
    // written.
    CtxSetItemValue(c.get(), 89, 0xFFFF);
    CtxSetItemValue(c.get(), 90, 0xFFFF);
    CtxApplyPaperChange(c.get(), 1);
    EXPECT_EQ(CtxGetItemValue(c.get(), 89), k.wantScale) << k.what;
    EXPECT_EQ(CtxGetItemValue(c.get(), 90), k.wantScale) << k.what;
    ASSERT_EQ(layers.fake.srcPapers.size(), 1u);
    EXPECT_EQ(layers.fake.srcPapers[0], 9);
    ASSERT_EQ(layers.fake.dstPapers.size(), 1u);
    // Fit class 1 resolves output values of 1025 and up to A4, code 9, before the destination size
    // is asked for. 1024 is passed on as it is.
    EXPECT_EQ(layers.fake.dstPapers[0], k.outPaper >= 1025 ? 9 : k.outPaper) << k.what;
  }
}

// Without the DEVMODE layer's paper-size calls the size items are stale: a
// paper change then leaves the scales as they are.
TEST(PaperCodes, PaperChangeWithoutPaperSizeCallsChangesNothing) {
  // Two rounds, each taking away one of the two calls: one of them alone is not enough to work
  // with.
  for (int absent = 0; absent < 2; ++absent) {
    SeamsFixture layers;
    layers.fake.fitClass = 1;
    if (absent == 0) CtxSeams().dmSetSrcPaperOriented = nullptr;
    if (absent == 1) CtxSeams().dmSetDstPaperOriented = nullptr;
    ItemContext c;
    CtxSetItemValue(c.get(), 8, 9);
    CtxSetItemValue(c.get(), 46, 1026);
    // Used by mistake, these sizes would give 14030/9920, a scale of 141, which the checks below
    // would catch.
    CtxSetItemValue(c.get(), 41, 9920);   // stale source and destination sizes
    CtxSetItemValue(c.get(), 40, 14030);
    CtxSetItemValue(c.get(), 48, 14030);
    CtxSetItemValue(c.get(), 47, 19842);
    CtxSetItemValue(c.get(), 89, 0xFFFF);
    CtxSetItemValue(c.get(), 90, 0xFFFF);
    CtxApplyPaperChange(c.get(), 1);
    EXPECT_EQ(CtxGetItemValue(c.get(), 89), 0xFFFFu) << absent;
    EXPECT_EQ(CtxGetItemValue(c.get(), 90), 0xFFFFu) << absent;
    // The call that is still present must not be made either, so the absence is noticed before
    // anything is changed.
    EXPECT_TRUE(layers.fake.srcPapers.empty() && layers.fake.dstPapers.empty()) << absent;
  }
}

TEST(PaperCodes, PaperChangeLoadsCustomSizeSlots) {
  SeamsFixture layers;
  ItemContext c;
  CtxSetItemValue(c.get(), 8, 386);
  CtxSetItemValue(c.get(), 46, 393);
  // Change 3 looks at the source paper in item 8 and change 4 at the output paper in item 46. The
  // slot is the paper code minus 384: 386 loads slot 2 and 393 loads slot 9.
  CtxApplyPaperChange(c.get(), 3);
  CtxApplyPaperChange(c.get(), 4);
  // 394 and 383 lie outside the custom codes on either side, so nothing is loaded for them, nor
  // for change 2.
  CtxSetItemValue(c.get(), 8, 394);
  CtxSetItemValue(c.get(), 46, 383);
  CtxApplyPaperChange(c.get(), 3);
  CtxApplyPaperChange(c.get(), 4);
  CtxApplyPaperChange(c.get(), 2);
  EXPECT_EQ(layers.fake.loadedSlots, (std::vector<int>{2, 9}));
}

TEST(DerivedItems, SortAvailability) {
  struct Case {
    int firstAnswer;
    std::vector<std::int32_t> values;
    int want;
  };
  // The first answer has to be 1; 0 and -1 both mean no. After that a lone 0 or an empty list is
  // not enough, while two values are, even when both are 0.
  const Case cases[] = {
      {1, {0, 1, 2}, 1}, {1, {1}, 1}, {1, {0}, 0}, {1, {}, 0}, {0, {0, 1}, 0}, {-1, {0, 1}, 0},
      {1, {0, 0}, 1},   {1, {2, 0}, 1},
  };
  for (const Case& k : cases) {
    SeamsFixture layers;
    layers.fake.pjlFirstAnswer = k.firstAnswer;
    layers.fake.pjlValues = k.values;
    ItemContext c;
    EXPECT_EQ(CtxIsSortAvailable(c.get()), k.want) << k.values.size();
  }
  ItemContext c;
  EXPECT_EQ(CtxIsSortAvailable(c.get()), 0);  // no PJL layer yet
}

TEST(DerivedItems, ChapterSettingsAndLastIniError) {
  ItemContext c;
  // The answer is 1 with no layer present. With the fake layers below the same call sends event 12
  // to them.
  EXPECT_EQ(CtxLoadChapterSettings(c.get()), 1u);  // no module changes it
  {
    SeamsFixture layers;
    CtxLoadChapterSettings(c.get());
    EXPECT_EQ(layers.fake.events, (std::vector<std::uint32_t>{12}));
  }
  CtxSetLastIniError(c.get(), 3);
  EXPECT_EQ(CtxGetLastIniError(c.get()), 3u);
  EXPECT_EQ(CtxEvalItemNode(c.get(), 8), 0);  // no model
  EXPECT_EQ(CtxGetItemNode(c.get(), 8), nullptr);
}

}  // namespace

namespace {

// The feature modules' custom-size limits convert plainly; a model node's
// range is rounded inwards like the free-size range.
TEST(Units, ControlRanges) {
  struct Source {
    static int Limits(SettingsContext*, const ControlEntry*, std::int32_t* mn, std::int32_t* mx) {
      *mn = 4250;
      *mx = 14412;
      return 1;
    }
    static int None(SettingsContext*, const ControlEntry*, std::int32_t*, std::int32_t*) { return 0; }
  };
  ItemContext c;
  // No fixture guards the seams in this test, so they are saved whole and put back at the end.
  SettingsSeams saved = CtxSeams();
  std::int32_t mn = -1, mx = -1;
  CtxGetControlRange(c.get(), nullptr, &mn, &mx);
  // With neither source present the outputs are not written.
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, -1);

  // The feature modules answer 0 here, which passes the question on to the model node.
  CtxSeams().ucfGetControlSizeLimits = Source::None;
  CtxSeams().mdlGetControlNodeRange = Source::Limits;
  CtxGetControlRange(c.get(), nullptr, &mn, &mx);
  // 4250 dots are 899.58 tenths of a millimetre and 14412 dots are 3050.54. Rounded inwards, the
  // minimum goes up to 900 and the maximum down to 3050, so neither bound lies outside the node's
  // range.
  EXPECT_EQ(mn, 900);
  EXPECT_EQ(mx, 3050);

  // The model node's seam is still set, so the result also shows that the modules' limits come
  // first.
  CtxSeams().ucfGetControlSizeLimits = Source::Limits;
  CtxGetControlRange(c.get(), nullptr, &mn, &mx);
  EXPECT_EQ(mn, 900);
  // The same 3050.54 converted plainly gives 3051. The minimum is 900 on both routes, so the
  // maximum is what tells them apart.
  EXPECT_EQ(mx, 3051);
  CtxSeams() = saved;
}

}  // namespace
