// Item validation against the sample model and small descriptions: what
// the model cannot judge, repairs by reset, clamp and the preset rule, the
// merge flags that keep or clamp, the public-field validators with their
// fallbacks, and the custom-size paper codes.
#include <gtest/gtest.h>

#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "model/model_context.h"

namespace {

using kvdltest::ModelContext;

// Sends values through the item checks and compares both the answer and what is left in the item.
// The checks ask the job settings for their verdict through the shared seams, so the fixture
// installs those functions before each test and puts the former ones back afterwards. A typical
// case stores a value with Set, passes the same value to a validate or test function and reads the
// item with Get. The work flags and the duplex function item, set beforehand, decide whether a
// refused value is kept, clamped or reset. The fallback and slot tests need no model and use
// neither fixture.
enum : std::uint16_t {
  kOrientation = 7,
  kPaperSize = 8,
  kDuplex = 16,
  kPresetNo = 37,
  kOutPaperSize = 46,
  kMediaType = 54,
  kFuncSelectDuplex = 58,
  kScaleH = 89,
  kColorMode = 134,
  kTelNo = 231,
};

// Holds the model context for one test and guards the seams, which are shared state outside the
// context: a test may replace or clear entries without affecting the next one. Derived fixtures
// pass their own model description.
class Validation : public ::testing::Test {
 protected:
  explicit Validation(const std::string& model = "") : m_(model) {}
  // The verdicts come from the job settings, reached through their seams.
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a model
    // being there.
    ASSERT_NE(m_.ctx()->model, nullptr);
    // Saved before the install, otherwise TearDown would restore the installed functions instead
    // of the former ones.
    saved_ = CtxSeams();
    DmInstallCheckSeams();
  }
  void TearDown() override { CtxSeams() = saved_; }
  SettingsContext* ctx() { return m_.ctx(); }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx(), id, value); }
  std::uint64_t Get(std::uint16_t id) { return CtxGetItemValue(ctx(), id); }
  void Flags(std::uint32_t flags) { ctx()->work->workFlags = flags; }
  // Puts the value in the item and validates it, as the walk does.
  std::uint64_t Validated(std::uint16_t id, std::uint32_t value) {
    Set(id, value);
    EXPECT_EQ(CtxValidateItemValue(static_cast<std::int16_t>(id), value, ctx()), CtxCheckValid);
    return Get(id);
  }

  ModelContext m_;
  SettingsSeams saved_{};
};

// All four entry points must give the same reason. These results are distinct from a verdict on
// the value, so a caller can tell that the model had nothing to say.
TEST_F(Validation, WhatTheModelCannotJudge) {
  struct Case {
    const char* what;
    std::uint16_t item;
    int result;
  };
  const Case cases[] = {
      {"no such item", 0, CtxCheckNoSymbol},
      {"item without symbol", kDuplex, CtxCheckNoSymbol},
      {"symbol without node", kTelNo, CtxCheckNoNode},
      {"node of unknown type", kColorMode, CtxCheckNoNode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto id = static_cast<std::int16_t>(c.item);
    EXPECT_EQ(CtxValidateItemValue(id, 77, ctx()), c.result);
    EXPECT_EQ(CtxTestItemValue(id, 77, ctx()), c.result);
    EXPECT_EQ(CtxValidateItemChoice(id, 77, ctx()), c.result);
    EXPECT_EQ(CtxTestItemChoice(id, 77, ctx()), c.result);
  }
}

TEST_F(Validation, RepairsFollowTheMergeFlags) {
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    std::uint32_t flags;
    std::uint64_t duplexOn;
    std::uint64_t after;
  };
  // The scale rows imply a range of 25 to 400 with default 100: 500 becomes 400 when clamping and
  // 100 when resetting. A pick list has no range to clamp to, so disabled media 2 falls back to 1
  // under the clamp flag as well. The keep flag spares choices that are merely disabled; paper 2,
  // which the model does not offer, still becomes 9.
  const Case cases[] = {
      {"scale above, clamping", kScaleH, 500, kMergeClampToRange, 0, 400},
      {"scale below, clamping", kScaleH, 10, kMergeClampToRange, 0, 25},
      {"scale above, reset to the model default", kScaleH, 500, 0, 0, 100},
      {"scale at the ends stays", kScaleH, 25, 0, 0, 25},
      {"scale at the upper end stays", kScaleH, 400, kMergeClampToRange, 0, 400},
      {"disabled media kept", kMediaType, 2, kMergeKeepDisabled, 1, 2},
      {"disabled media reset", kMediaType, 2, 0, 1, 1},
      {"disabled media clamped is a reset", kMediaType, 2, kMergeClampToRange, 1, 1},
      {"enabled media stays", kMediaType, 2, 0, 0, 2},
      {"unknown paper reset", kPaperSize, 2, kMergeKeepDisabled, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Flags and duplex are set anew for each row, so the rows do not depend on their order.
    Flags(c.flags);
    Set(kFuncSelectDuplex, c.duplexOn);
    EXPECT_EQ(Validated(c.item, c.value), c.after);
  }
}

TEST_F(Validation, TestsChangeNothing) {
  Set(kFuncSelectDuplex, 1);
  struct Case {
    std::uint16_t item;
    std::uint32_t value;
    int test;
    int choice;
  };
  const Case cases[] = {
      {kMediaType, 1, 1, 1},   {kMediaType, 2, 0, 0},  // disabled while duplex is on
      {kScaleH, 400, 1, 1},    {kScaleH, 401, 0, 0},   {kPaperSize, 9, 1, 1},
      {kPaperSize, 11, 0, 0},  // disabled with duplex
      {kPaperSize, 2, 0, 0},   // mapped, not a choice
  };
  for (const Case& c : cases) {
    // 12345 is none of the tested values, so a test function that wrote to the item, by repair or
    // by storing its argument, would be noticed below.
    Set(c.item, 12345);
    EXPECT_EQ(CtxTestItemValue(static_cast<std::int16_t>(c.item), c.value, ctx()), c.test) << c.item << " " << c.value;
    EXPECT_EQ(CtxTestItemChoice(static_cast<std::int16_t>(c.item), c.value, ctx()), c.choice);
    EXPECT_EQ(Get(c.item), 12345u);
  }
  // The model readers reach the test through the seam.
  const SettingsSeams saved = CtxSeams();
  DmInstallCheckSeams();
  // The seam takes the context first, unlike the function it leads to. 400 and 401 lie on either
  // side of the scale's upper limit.
  EXPECT_EQ(CtxSeams().ctxTestItemValue(ctx(), kScaleH, 401), 0);
  EXPECT_EQ(CtxSeams().ctxTestItemValue(ctx(), kScaleH, 400), 1);
  CtxSeams() = saved;
}

TEST_F(Validation, WithoutTheJobSettingsEveryValueIsAllowedAndNothingRepaired) {
  CtxSeams().dmCheckItemValue = nullptr;
  CtxSeams().dmIsValueAllowed = nullptr;
  CtxSeams().dmResetItemToDefault = nullptr;
  // 999 is far above the model's 400, yet it stays both on the reset path and on the clamp path.
  for (std::uint32_t flags : {0u, kMergeClampToRange}) {
    Flags(flags);
    EXPECT_EQ(Validated(kScaleH, 999), 999u) << flags;
  }
  EXPECT_EQ(CtxTestItemValue(kScaleH, 999, ctx()), CtxCheckValid);
  EXPECT_EQ(CtxTestItemChoice(kMediaType, 77, ctx()), CtxCheckValid);
  Set(kMediaType, 77);
  EXPECT_EQ(CtxValidateItemChoice(kMediaType, 77, ctx()), CtxCheckValid);
  EXPECT_EQ(Get(kMediaType), 77u);
  // The verdict is the seam's alone: a refusal resets the item.
  CtxSeams().dmCheckItemValue = [](SettingsItem*, std::uint16_t, std::uint32_t, SettingsContext*, const void*) {
    return static_cast<int>(DmVerdictNotAllowed);
  };
  // 42 is neither the model default 100 nor a range end, which proves that the reset went through
  // this seam.
  CtxSeams().dmResetItemToDefault = [](SettingsContext* c, SettingsItem* item) { CtxWriteItemValue(c, item, 42); };
  // The loop above left the clamp flag set; zero selects the reset path.
  Flags(0);
  // 100 is inside the model's range, so this refusal can come from nowhere but the replaced seam.
  EXPECT_EQ(CtxTestItemValue(kScaleH, 100, ctx()), CtxCheckNotValid);
  EXPECT_EQ(Validated(kScaleH, 100), 42u);
}

// The answer of the choice check depends on the kind of item. For a mapped list it says whether
// the map knows the value and leaves the item alone, even if the choice is disabled; for a numeric
// item it repairs first and then answers 1, as 999 turning into 100 shows.
TEST_F(Validation, ChoiceCheckOfMappedListsAnswersWithoutRepair) {
  Set(kFuncSelectDuplex, 1);
  // Paper 11 is a mapped choice but disabled: answered 1, nothing repaired.
  Set(kPaperSize, 11);
  EXPECT_EQ(CtxValidateItemChoice(kPaperSize, 11, ctx()), 1);
  EXPECT_EQ(Get(kPaperSize), 11u);
  // A value the map does not know: 0, still nothing repaired.
  Set(kPaperSize, 7777);
  EXPECT_EQ(CtxValidateItemChoice(kPaperSize, 7777, ctx()), 0);
  EXPECT_EQ(Get(kPaperSize), 7777u);
  // A numeric item is reset.
  Set(kScaleH, 999);
  EXPECT_EQ(CtxValidateItemChoice(kScaleH, 999, ctx()), 1);
  EXPECT_EQ(Get(kScaleH), 100u);
}

TEST_F(Validation, PublicFieldValidators) {
  struct Case {
    const char* what;
    int (*validator)(std::uint32_t, SettingsContext*);
    std::uint32_t value;
    int expected;
  };
  const Case cases[] = {
      {"duplex without node 4", DmIsValidDuplex, 4, 0},
      {"duplex without node 3", DmIsValidDuplex, 3, 1},
      {"TrueType option fallback", DmIsValidTTOption, 4, 1},
      {"TrueType option fallback 5", DmIsValidTTOption, 5, 0},
      {"model paper A4", DmIsModelPaperSize, 9, 1},
      {"paper the model lacks", DmIsModelPaperSize, 2, 0},
      {"colour from the model", DmIsValidColor, 1, 1},
      {"colour the model refuses", DmIsValidColor, 3, 0},
      {"quality in the range", DmIsValidPrintQuality, 1200, 1},
      {"quality outside it", DmIsValidPrintQuality, 2400, 0},
      {"tray from the model", DmIsValidDefaultSource, 11, 1},
      {"tray the model lacks", DmIsValidDefaultSource, 5, 0},
      {"media type node without choices", DmIsValidMediaType, 2, 1},
      {"ICM intent node without choices", DmIsValidIcmIntent, 2, 1},
  };
  // The values are passed without being stored first: these validators judge their argument, not
  // what the item holds.
  for (const Case& c : cases) {
    EXPECT_EQ(c.validator(c.value, ctx()), c.expected) << c.what;
  }
  // The orientation check answers whether its mapped list knows the value,
  // and repairs nothing.
  Set(kOrientation, 3);
  EXPECT_EQ(DmIsValidOrientation(2, ctx()), 1);
  EXPECT_EQ(DmIsValidOrientation(3, ctx()), 0);
  EXPECT_EQ(Get(kOrientation), 3u);
}

TEST(ValidationFallbacks, FixedListsAndPaperCodes) {
  struct Case {
    const char* what;
    int (*test)(std::uint32_t);
    std::uint32_t value;
    int expected;
  };
  // Most lists are probed on both sides of a limit, such as tray 15 and 16 or paper 118 and 119,
  // and then at a listed value beyond it, such as tray 286 or paper 513. The slot codes are the
  // run 384 to 393 plus the single codes 256 and 448, so their neighbours 257, 383, 394 and 447
  // must fail.
  const Case cases[] = {
      {"tray 15", DmIsValidTrayFallback, 15, 1},        {"tray 16", DmIsValidTrayFallback, 16, 0},
      {"tray 286 listed", DmIsValidTrayFallback, 286, 1}, {"orientation 2", DmIsValidOrientFallback, 2, 1},
      {"orientation 0", DmIsValidOrientFallback, 0, 0}, {"paper 118", DmIsValidPaperFallback, 118, 1},
      {"paper 119", DmIsValidPaperFallback, 119, 0},    {"paper 513 listed", DmIsValidPaperFallback, 513, 1},
      {"quality 600", DmIsValidQualityFallback, 600, 1}, {"quality 601", DmIsValidQualityFallback, 601, 0},
      {"duplex 0", DmIsValidDuplexFallback, 0, 0},      {"TrueType 1", DmIsValidTTFallback, 1, 1},
      {"ICM method 4", DmIsValidIcmMethodFallback, 4, 1}, {"ICM intent 3", DmIsValidIcmIntentFallback, 3, 0},
      {"media 257 listed", DmIsValidMediaFallback, 257, 1}, {"media 4", DmIsValidMediaFallback, 4, 0},
      {"dither 10", DmIsValidDitherFallback, 10, 1},    {"dither 5", DmIsValidDitherFallback, 5, 0},
      {"slot code 0", DmIsFreeSizeSlotCode, 0, 0},      {"slot code 384", DmIsFreeSizeSlotCode, 384, 1},
      {"slot code 393", DmIsFreeSizeSlotCode, 393, 1},  {"slot code 256", DmIsFreeSizeSlotCode, 256, 1},
      {"slot code 448", DmIsFreeSizeSlotCode, 448, 1},  {"slot code 394", DmIsFreeSizeSlotCode, 394, 0},
      {"slot code 383", DmIsFreeSizeSlotCode, 383, 0},  {"slot code 389", DmIsFreeSizeSlotCode, 389, 1},
      {"slot code 257", DmIsFreeSizeSlotCode, 257, 0},  {"slot code 447", DmIsFreeSizeSlotCode, 447, 0},
      {"same size 1024", DmIsSameSizeOutPaper, 1024, 1}, {"custom 449", DmIsCustomPaperCode, 449, 0},
      {"custom 448", DmIsCustomPaperCode, 448, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.test(c.value), c.expected) << c.what;
  }
  // Windows gives print quality as a negative constant from -1 (draft) to -4 (high); positive
  // values are dots per inch.
  EXPECT_EQ(DmIsResolutionConstant(-4), 1);
  EXPECT_EQ(DmIsResolutionConstant(-5), 0);
  EXPECT_EQ(DmIsResolutionConstant(0), 0);
}

// The slot is the code minus 384, so 384 is slot 0 and 393 is slot 9. 256 and 448 pass as slot
// codes above but have no numbered slot and answer -1. Output paper 1024, the same-size code, also
// answers -1 and does not take over slot 1 from paper 385.
TEST(ValidationSlots, CustomSizeSlotOfThePaperItems) {
  kvdltest::ItemContext ctx;
  const struct {
    std::uint32_t paper;
    std::uint32_t out;
    std::int32_t paperSlot;
    std::int32_t outSlot;
  } cases[] = {{384, 393, 0, 9}, {385, 1024, 1, -1}, {256, 448, -1, -1}, {9, 383, -1, -1}};
  for (const auto& c : cases) {
    CtxSetItemValue(ctx.get(), kPaperSize, c.paper);
    CtxSetItemValue(ctx.get(), kOutPaperSize, c.out);
    EXPECT_EQ(CtxGetPaperFreeSizeSlot(ctx.get()), c.paperSlot) << c.paper;
    EXPECT_EQ(CtxGetOutPaperFreeSizeSlot(ctx.get()), c.outSlot) << c.out;
  }
}

// Offers a single preset choice, so the other numbers are refused by the model and the outcome
// rests on the preset rule.
const char* const kPresetModel =
    "*OpenUI *KPD_PresetNo: PickOne\n"
    "*DefaultKPD_PresetNo: KDMPRESETNO_0\n"
    "*KPD_PresetNo KDMPRESETNO_0: \"\"\n"
    "*CloseUI\n";

class PresetValidation : public Validation {
 protected:
  PresetValidation() : Validation(kPresetModel) {}
};

TEST_F(PresetValidation, RefusedPresetNumbersStayOrBecomeZero) {
  const struct {
    std::uint32_t value;
    std::uint64_t after;
  } cases[] = {
      {5, 5},                      // a preset number, not a choice
      {120, 120},                  // the value id of preset 1
      {0xFFFFFFFF, 0xFFFFFFFF},    // none
      {200, 0},
  };
  // The rule spares preset numbers, value ids of presets and the "none" value although the model
  // refuses them. 200 is none of these and becomes 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Validated(kPresetNo, c.value), c.after) << c.value;
  }
  // The choice check of the mapped list only answers whether the map knows
  // the value.
  Set(kPresetNo, 200);
  EXPECT_EQ(CtxValidateItemChoice(kPresetNo, 200, ctx()), 0);
  EXPECT_EQ(CtxValidateItemChoice(kPresetNo, 5, ctx()), 1);
  // The item is a signed byte: 200 is stored as 0xC8, reads as -56 and comes back as 0xFFFFFFC8 in
  // the low 32 bits. Seeing this value instead of 0 shows that the choice check repaired nothing.
  EXPECT_EQ(Get(kPresetNo), static_cast<std::uint64_t>(static_cast<std::int8_t>(200)) & 0xFFFFFFFF);
}

}  // namespace
