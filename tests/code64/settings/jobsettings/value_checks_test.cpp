// Value checks against compiled descriptions: choices through value maps,
// rule-disabled and hidden values, switch-dependent items, N-up repairs,
// Boolean and signed numeric ranges, and the rule walks.
#include <gtest/gtest.h>

#include <string>

#include "../model/model_context.h"
#include "check_items_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"

namespace {

using kvdltest::ModelContext;

// The rules are built so that each outcome has one cause. The judge Always holds for both values
// the tests give KPD_FuncSelectDuplex, 0 and 1, so a value naming it is ruled out in every row. In
// an item list the first column after the value disables it and the second hides it: media type 2
// is disabled, 257 hidden. Only the media row of the exclusive table names a transaction, which
// sets brightness to 7.
const std::string kCheckModel = std::string(kvdltest::kCheckItemsText) +
    "*OpenUI *KPD_FuncSelectNup: Boolean\n"
    "*DefaultKPD_FuncSelectNup: False\n"
    "*KPD_FuncSelectNup True: \"\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_NUPType: PickOne\n"
    "*DefaultKPD_NUPType: KDMNUPTYPE_1\n"
    "*KPD_NUPType KDMNUPTYPE_1: \"\"\n"
    "*KPD_NUPType KDMNUPTYPE_2: \"\"\n"
    "*KPD_NUPType KDMNUPTYPE_33: \"\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_ICMMethod: PickOne\n"
    "*CloseUI\n"
    "*Judge 1=Always: KPD_FuncSelectDuplex < 2\n"
    "*Item 1=DuplexValues: { KDMDUPLEXTYPE_1 Always NULL NULL }\n"
    "*Item 2=MediaValues: { KDMKDMMEDIATYPE_2 Always NULL NULL KDMKDMMEDIATYPE_257 NULL Always NULL }\n"
    "*Item 3=NupValues: { KDMNUPTYPE_2 Always NULL NULL }\n"
    "*Action 1=BrightUp: { KPD_Brightness 7 }\n"
    "*Transact 1=Brighten: { Always BrightUp }\n"
    "*Exclusive: {\n"
    "  KPD_DuplexType NULL NULL DuplexValues NULL NULL NULL NULL\n"
    "  KPD_kdmMediaType NULL NULL MediaValues NULL Brighten NULL NULL\n"
    "  KPD_NUPType NULL NULL NupValues NULL NULL NULL NULL\n"
    "}\n";

// These numbers are the item ids the checks look up, so they must stay equal to the ids of the
// item table; the names serve only this test.
enum : std::uint16_t {
  kOrientation = 7,
  kIcmMethod = 27,
  kMediaType = 54,
  kFuncSelectNup = 56,
  kFuncSelectDuplex = 58,
  kNupPostKind = 91,
  kNupType = 92,
  kDuplexType = 94,
  kColorMatchingMode = 133,
  kColorMode = 134,
  kBrightness = 138,
  kUserPrintMacro = 179,
};

// The test framework builds a new fixture for each test, so values set or repaired in one test
// don't reach the next. Rows within one test do share the context and must set what they depend
// on.
class ValueChecks : public ::testing::Test {
 protected:
  ValueChecks() : m_(kCheckModel) {}
  // A fatal failure here keeps the test body from running, so no check is made against a context
  // whose model text didn't compile.
  void SetUp() override { ASSERT_NE(m_.ctx()->model, nullptr); }
  int Check(std::uint16_t id, std::uint32_t value) {
    return DmCheckValue(m_.item(id), id, value, m_.ctx());
  }
  int Allowed(std::uint16_t id, std::uint32_t value) {
    return DmIsValueAllowed(m_.item(id), id, value, m_.ctx());
  }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(m_.ctx(), id, value); }
  std::uint64_t Get(std::uint16_t id) { return CtxGetItemValue(m_.ctx(), id); }

  ModelContext m_;
};

TEST_F(ValueChecks, VerdictsByKindAndRule) {
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    // Written to the duplex switch before both calls. Duplex type 1 is disabled by rule, yet with
    // the switch at 0 its verdict is still DmVerdictAllowed; at 1 it becomes DmVerdictDisabled.
    std::uint64_t duplexOn;
    int verdict;
    // Kept apart from the verdict because the two functions can differ: hidden media type 257
    // gives 1 here, while colour profile 200 gets DmVerdictAllowed but 0 here.
    int allowed;
  };
  // Negative brightness travels as an unsigned 32-bit value: -50 arrives as 4294967246 and passes
  // only if it is read back as signed. The pairs -51/-50 and 50/51 pin both ends of the range.
  const Case cases[] = {
      {"disabled duplex type, duplex off", kDuplexType, 1, 0, DmVerdictAllowed, 0},
      {"disabled duplex type, duplex on", kDuplexType, 1, 1, DmVerdictDisabled, 0},
      {"enabled duplex type, duplex on", kDuplexType, 2, 1, DmVerdictAllowed, 1},
      {"duplex type the map does not know", kDuplexType, 99, 1, DmVerdictNotAllowed, 0},
      {"duplex type mapped but not a choice", kDuplexType, 17, 1, DmVerdictNotAllowed, 0},
      {"colour profile 200", kColorMatchingMode, 200, 0, DmVerdictAllowed, 0},
      {"colour profile 215", kColorMatchingMode, 215, 0, DmVerdictAllowed, 0},
      {"past the profiles", kColorMatchingMode, 216, 0, DmVerdictNotAllowed, 0},
      {"colour matching choice", kColorMatchingMode, 1, 0, DmVerdictAllowed, 1},
      {"colour matching mapped, not a choice", kColorMatchingMode, 2, 0, DmVerdictNotAllowed, 0},
      {"media disabled", kMediaType, 2, 0, DmVerdictDisabled, 0},
      {"media hidden", kMediaType, 257, 0, DmVerdictHidden, 1},
      {"media plain", kMediaType, 1, 0, DmVerdictAllowed, 1},
      {"boolean 1", kFuncSelectDuplex, 1, 0, DmVerdictAllowed, 1},
      {"boolean 2", kFuncSelectDuplex, 2, 0, DmVerdictNotAllowed, 0},
      {"brightness lower end", kBrightness, static_cast<std::uint32_t>(-50), 0, DmVerdictAllowed, 1},
      {"brightness upper end", kBrightness, 50, 0, DmVerdictAllowed, 1},
      {"brightness below", kBrightness, static_cast<std::uint32_t>(-51), 0, DmVerdictNotAllowed, 0},
      {"brightness above", kBrightness, 51, 0, DmVerdictNotAllowed, 0},
      {"no node", kOrientation, 77, 0, DmVerdictAllowed, 1},
      {"choice node without choices, mapped id", kIcmMethod, 1, 0, DmVerdictAllowed, 1},
      {"colour mode 255 always", kColorMode, 255, 0, DmVerdictAllowed, 1},
      {"print macro 160 always", kUserPrintMacro, 160, 0, DmVerdictAllowed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kFuncSelectDuplex, c.duplexOn);
    EXPECT_EQ(Check(c.item, c.value), c.verdict);
    EXPECT_EQ(Allowed(c.item, c.value), c.allowed);
  }
}

TEST_F(ValueChecks, NupTypeFollowsItsKind) {
  struct Case {
    const char* what;
    std::uint64_t nupOn;
    std::uint64_t orientation;
    std::uint64_t postKind;
    // Candidates 1 and 2 belong to kind 1 and 33 to kind 2. With kind 1 current, 33 moves the kind
    // to 2 and leaves the type at 0.
    std::uint32_t candidate;
    std::uint64_t postKindAfter;
    std::uint64_t typeAfter;
  };
  const Case cases[] = {
      {"switch off: nothing moves", 0, 1, 1, 33, 1, 0},
      {"another kind moves the kind", 1, 1, 1, 33, 2, 0},
      {"disabled candidate of kind 1, portrait", 1, 1, 1, 2, 1, 1},
      {"disabled candidate of kind 1, landscape", 1, 2, 1, 2, 1, 3},
      {"back to kind 1 sets the first layout", 1, 2, 2, 1, 1, 3},
      {"same kind, enabled", 1, 1, 2, 33, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four items are set again in each row, because the check itself can rewrite the kind and
    // the type.
    Set(kFuncSelectNup, c.nupOn);
    Set(kOrientation, c.orientation);
    Set(kNupPostKind, c.postKind);
    // No row expects a repair to 0, so a type still 0 afterwards shows that the check left it
    // alone.
    Set(kNupType, 0);
    // This call must precede the two reads below, which look at its side effects. Disabled
    // candidate 2 is also reported as allowed: the check stores a replacement layout instead, 1
    // for orientation 1 and 3 for orientation 2.
    EXPECT_EQ(Check(kNupType, c.candidate), DmVerdictAllowed);
    EXPECT_EQ(Get(kNupPostKind), c.postKindAfter);
    EXPECT_EQ(Get(kNupType), c.typeAfter);
  }
}

TEST_F(ValueChecks, RuleWalksApplyConsequences) {
  Set(kBrightness, 0);
  // The duplex row has no transaction, so walking it leaves brightness at 0; the media row then
  // brings 7.
  RuleApplyItem(m_.ctx(), kDuplexType);
  EXPECT_EQ(Get(kBrightness), 0u);
  RuleApplyItem(m_.ctx(), kMediaType);
  EXPECT_EQ(Get(kBrightness), 7u);
  // Back to 0, so that the 7 expected below can come only from the full walk.
  Set(kBrightness, 0);
  RuleApplyAll(m_.ctx());
  EXPECT_EQ(Get(kBrightness), 7u);
}

TEST_F(ValueChecks, ResolutionsFollowEachOther) {
  Set(14, 300);
  DmSyncResolutionFromQuality(m_.ctx()->block, m_.ctx());
  EXPECT_EQ(Get(17), 300u);
  EXPECT_EQ(Get(38), 300u);
  EXPECT_EQ(Get(39), 300u);
  // The other three items still hold 300 here, so each 1200 read below proves a copy made from
  // item 38.
  Set(38, 1200);
  DmSyncResolutionFromDst(m_.ctx()->block, m_.ctx());
  EXPECT_EQ(Get(39), 1200u);
  EXPECT_EQ(Get(14), 1200u);
  EXPECT_EQ(Get(17), 1200u);
}

// A choice node without choices takes every value its item's map offers:
// a value the map lists as not offered, or does not list, is refused.
TEST(ValueChecksListless, OnlyOfferedValuesOfTheMapPass) {
  // This model has a single node and no rules, so the verdict rests on the item's value map alone.
  ModelContext m("*OpenUI *KPD_kdmMediaType: PickOne\n*CloseUI\n");
  ASSERT_NE(m.ctx()->model, nullptr);
  struct Case {
    const char* what;
    std::uint32_t value;
    int verdict;
  };
  const Case cases[] = {
      {"offered", 1, DmVerdictAllowed},
      {"offered, last of the ids", 515, DmVerdictAllowed},
      {"listed as not offered", 3, DmVerdictNotAllowed},
      {"not listed", 77, DmVerdictNotAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DmCheckValue(m.item(kMediaType), kMediaType, c.value, m.ctx()), c.verdict);
    // With no rule to disable or hide a value, both functions must agree here, unlike in the
    // fixture's table.
    EXPECT_EQ(DmIsValueAllowed(m.item(kMediaType), kMediaType, c.value, m.ctx()), c.verdict == DmVerdictAllowed ? 1 : 0);
  }
}

}  // namespace
