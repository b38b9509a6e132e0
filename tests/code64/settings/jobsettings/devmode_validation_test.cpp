// The validation walk over the default-handler table: the sample model
// leaves every item valid, items the model cannot judge go to their
// handlers in both modes, model defaults are written as value ids, and the
// walk keeps or repairs a choice as the checks judge it, by the model
// image's row table as by the search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_context.h"
#include "check_items_text.h"
#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_row_nodes.h"

namespace {

using kvdltest::ModelContext;

// The checks of the job settings behind the settings core's seams for one
// test.
struct CheckSeams {
  CheckSeams() : saved(CtxSeams()) { DmInstallCheckSeams(); }
  ~CheckSeams() { CtxSeams() = saved; }
  CheckSeams(const CheckSeams&) = delete;
  CheckSeams& operator=(const CheckSeams&) = delete;
  SettingsSeams saved;
};

std::uint64_t Get(ModelContext& m, std::uint16_t id) { return CtxGetItemValue(m.ctx(), id); }
void Set(ModelContext& m, std::uint16_t id, std::uint64_t value) { CtxSetItemValue(m.ctx(), id, value); }

TEST(ValidationWalk, SampleModelLeavesEveryItemValid) {
  CheckSeams seams;
  ModelContext m("");
  ASSERT_NE(m.ctx()->model, nullptr);
  // Values the model refuses, among zeroes.
  Set(m, 89, 999);      // kdmScaleH past its range
  Set(m, 54, 77);       // kdmMediaType not a choice
  Set(m, 121, 66);      // kdmStapleType hidden while stapling is off
  Set(m, 58, 1);        // duplex on
  Set(m, 8, 11);        // A5 disabled with duplex on
  DmValidateItemsByTable(m.ctx()->block, m.ctx(), DefModeMerge);
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::uint16_t>(rows[i].itemId);
    const auto value = static_cast<std::uint32_t>(Get(m, id));
    EXPECT_NE(CtxTestItemValue(static_cast<std::int16_t>(id), value, m.ctx()), CtxCheckNotValid) << id;
  }
  EXPECT_EQ(Get(m, 89), 100u);
  EXPECT_EQ(Get(m, 54), 1u);
  EXPECT_EQ(Get(m, 121), 66u);  // hidden values stay
  // Items without symbol get their table defaults.
  EXPECT_EQ(Get(m, 679), 3u);
  EXPECT_EQ(Get(m, 680), 2u);
  EXPECT_EQ(Get(m, 693), 5u);
}

// A model that describes none of the handler items: every one of them is
// its handler's.
const char* const kBareModel =
    "*OpenUI *KPD_Copies: Numeric\n"
    "*NumericValue: \"0 1 1 999\"\n"
    "*CloseUI\n";

TEST(ValidationWalk, HandlersJudgeWhatTheModelDoesNotDescribe) {
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    std::uint32_t quality;  // dmPrintQuality
    std::int32_t mode;
    std::uint64_t after;
  };
  const Case cases[] = {
      {"preset none stays", 37, 0xFF, 600, DefModeMerge, 0xFFFFFFFF},
      {"preset 200 becomes 0", 37, 200, 600, DefModeMerge, 0},
      {"output tray kept", 53, 5, 600, DefModeMerge, 5},
      {"resolution takes the accepted quality", 38, 333, 300, DefModeMerge, 300},
      {"resolution falls back to 600", 38, 333, 333, DefModeMerge, 600},
      {"scale 19", 89, 19, 600, DefModeMerge, 100},
      {"scale 20", 89, 20, 600, DefModeMerge, 20},
      {"scale 400", 89, 400, 600, DefModeMerge, 400},
      {"watermark id after a merge", 118, 9, 600, DefModeMerge, 9},
      {"watermark id after defaults", 118, 9, 600, DefModeDriverDefaults, 9},
      {"keep-if-allowed after defaults", 119, 1, 600, DefModeDriverDefaults, 2},
      {"keep-if-allowed after a merge", 119, 1, 600, DefModeMerge, 1},
      {"no-symbol item after a merge", 612, 0, 600, DefModeMerge, 1},
  };
  for (const Case& c : cases) {
    CheckSeams seams;
  ModelContext m(kBareModel);
    ASSERT_NE(m.ctx()->model, nullptr);
    Set(m, 14, c.quality);
    Set(m, c.item, c.value);
    DmValidateItemsByTable(m.ctx()->block, m.ctx(), c.mode);
    EXPECT_EQ(Get(m, c.item), c.after) << c.what;
  }
}

TEST(ValidationWalk, DriverDefaultsGiveEveryKeepIfAllowedItemItsDefault) {
  CheckSeams seams;
  ModelContext m(kBareModel);
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  for (std::int32_t i = 0; i < count; ++i) {
    if (rows[i].handler == DefKeepIfAllowed) Set(m, static_cast<std::uint16_t>(rows[i].itemId), 1 - (rows[i].defaultArg & 1));
  }
  DmValidateItemsByTable(m.ctx()->block, m.ctx(), DefModeDriverDefaults);
  for (std::int32_t i = 0; i < count; ++i) {
    if (rows[i].handler != DefKeepIfAllowed) continue;
    SettingsItem* item = m.item(static_cast<std::uint16_t>(rows[i].itemId));
    const std::uint64_t seen = CtxReadItemValue(m.ctx(), item);
    CtxWriteItemValue(m.ctx(), item, rows[i].defaultArg);
    EXPECT_EQ(seen, CtxReadItemValue(m.ctx(), item)) << rows[i].itemId;
  }
}

TEST(ValidationWalk, ModelDefaultsAreWrittenAsValueIds) {
  CheckSeams seams;
  ModelContext m("");
  // dmPaperSize's default A4 is a value id; the item stores paper code 9.
  SettingsItem* paper = m.item(8);
  CtxWriteItemValue(m.ctx(), paper, 5);
  DmResetItemToDefault(m.ctx(), paper);
  EXPECT_EQ(CtxReadItemValue(m.ctx(), paper), 9u);
}

// A description that declares a text item a choice list: its refused value
// is not replaced by a number.
TEST(ValidationWalk, TextItemDeclaredAsChoicesIsLeftAlone) {
  CheckSeams seams;
  ModelContext m(
      "*OpenUI *KPD_UserID: PickOne\n"
      "*DefaultKPD_UserID: KDMPAPERSIZE_9\n"
      "*KPD_UserID KDMPAPERSIZE_9: \"\"\n"
      "*CloseUI\n");
  ASSERT_NE(m.ctx()->model, nullptr);
  SettingsItem* user = m.item(202);
  CtxSetItemText(m.ctx(), user, u"alice");
  DmValidateItemsByTable(m.ctx()->block, m.ctx(), DefModeMerge);
  DmResetItemToDefault(m.ctx(), user);
  WCHAR text[32] = {};
  CtxGetItemText(m.ctx(), user, text, 32);
  EXPECT_EQ(std::u16string(text), u"alice");
}

// Choices judged through value maps and rules: media types disabled,
// hidden or listed as not offered; duplex types that are checked only while
// the duplex switch is on, and whose list follows the orientation; the
// switch itself disabled by a rule while brightness is above 10; colour
// profiles that need not be choices.
const std::string kChoiceModel = std::string(kvdltest::kCheckItemsText) +
    "*Judge 1=Always: KPD_FuncSelectDuplex < 2\n"
    "*Judge 2=Bright: KPD_Brightness > 10\n"
    "*Item 1=DuplexValues: { KDMDUPLEXTYPE_1 Always NULL NULL }\n"
    "*Item 2=MediaValues: { KDMKDMMEDIATYPE_2 Always NULL NULL KDMKDMMEDIATYPE_257 NULL Always NULL }\n"
    "*Exclusive: {\n"
    "  KPD_FuncSelectDuplex Bright NULL NULL NULL NULL NULL NULL\n"
    "  KPD_DuplexType NULL NULL DuplexValues NULL NULL NULL NULL\n"
    "  KPD_kdmMediaType NULL NULL MediaValues NULL NULL NULL NULL\n"
    "}\n";

// Puts a copy of m's image in the process cache under path and lets m use
// it: an image the cache holds gets its row table, which the walk then takes
// its steps from instead of searching the model.
void HoldInProcessCache(ModelContext& m, const char16_t* path) {
  ASSERT_NE(m.ctx()->model, nullptr);
  const std::size_t size = m.image().words.size() * sizeof(std::uint64_t);
  void* copy = MemAllocZero(size);
  ASSERT_NE(copy, nullptr);
  std::memcpy(copy, m.ctx()->model, size);
  MdlCacheInsert(copy, path);
  m.ctx()->model = copy;
}

TEST(ValidationWalk, ChoicesAreKeptOrRepairedAsTheChecksJudgeThem) {
  enum : std::uint16_t {
    kOrientation = 7,
    kMediaType = 54,
    kFuncSelectDuplex = 58,
    kDuplexType = 94,
    kColorMatchingMode = 133,
    kBrightness = 138,
  };
  CheckSeams seams;
  // The same model searched, and held by the process cache so that the walk
  // takes its steps from the image's row table.
  ModelContext searched(kChoiceModel);
  ModelContext cached(kChoiceModel);
  HoldInProcessCache(cached, u"C:\\validation walk test\\choices.KPD");
  ASSERT_EQ(MdlRowNodesOf(searched.ctx()), nullptr);
  ASSERT_NE(MdlRowNodesOf(cached.ctx()), nullptr);

  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    std::uint64_t duplexOn;
    std::uint64_t orientation;
    std::int32_t brightness;
    bool kept;  // else the item's model default
  };
  const Case cases[] = {
      {"media choice", kMediaType, 1, 0, 1, 0, true},
      {"media hidden by a rule", kMediaType, 257, 0, 1, 0, true},
      {"media disabled by a rule", kMediaType, 2, 0, 1, 0, false},
      {"media the map lists as not offered", kMediaType, 3, 0, 1, 0, false},
      {"media the map does not know", kMediaType, 77, 0, 1, 0, false},
      {"media mapped, not a choice", kMediaType, 258, 0, 1, 0, false},
      {"duplex type, duplex on", kDuplexType, 2, 1, 1, 0, true},
      {"disabled duplex type, duplex on", kDuplexType, 1, 1, 1, 0, false},
      {"disabled duplex type, duplex off", kDuplexType, 1, 0, 1, 0, true},
      {"disabled duplex type, duplex switch disabled", kDuplexType, 1, 1, 1, 20, true},
      {"duplex type of the portrait list, landscape", kDuplexType, 2, 1, 2, 0, false},
      {"duplex type the map does not know", kDuplexType, 99, 1, 1, 0, false},
      {"colour profile", kColorMatchingMode, 200, 0, 1, 0, true},
      {"past the colour profiles", kColorMatchingMode, 216, 0, 1, 0, false},
      {"colour matching choice", kColorMatchingMode, 1, 0, 1, 0, true},
      {"brightness at its end", kBrightness, static_cast<std::uint32_t>(-50), 0, 1, 0, true},
      {"brightness past its end", kBrightness, 51, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (ModelContext* m : {&searched, &cached}) {
      SCOPED_TRACE(m == &cached ? "row table" : "search");
      Set(*m, kOrientation, c.orientation);
      Set(*m, kFuncSelectDuplex, c.duplexOn);
      Set(*m, kBrightness, static_cast<std::uint32_t>(c.brightness));
      // The item's model default in this state, then the value asked.
      DmResetItemToDefault(m->ctx(), m->item(c.item));
      const std::uint64_t fallback = Get(*m, c.item);
      Set(*m, c.item, c.value);
      DmValidateItemsByTable(m->ctx()->block, m->ctx(), DefModeMerge);
      EXPECT_EQ(Get(*m, c.item), c.kept ? c.value : fallback);
      EXPECT_EQ(Get(*m, kFuncSelectDuplex), c.duplexOn);
    }
  }
}

// What the walk passes over unasked on the choice model: values whose check
// asks no rule condition and reads no switch, within the kinds' ranges.
TEST(ValidationWalk, FixedSetsHoldTheValuesNoConditionJudges) {
  enum : std::uint16_t { kMediaType = 54, kFuncSelectDuplex = 58, kDuplexType = 94, kColorMatchingMode = 133,
                         kBrightness = 138 };
  CheckSeams seams;
  ModelContext cached(kChoiceModel);
  HoldInProcessCache(cached, u"C:\\validation walk test\\fixed sets.KPD");
  const MdlRowNodes* table = MdlRowNodesOf(cached.ctx());
  ASSERT_NE(table, nullptr);
  struct Case {
    const char* what;
    std::uint16_t item;
    std::uint32_t value;
    bool held;
    // Held while the item's switch is off: only values that pass in both of
    // the lists of an item whose list follows the orientation.
    bool heldWhileOff = false;
  };
  const Case cases[] = {
      {"media choice without a rule", kMediaType, 1, true},
      {"media hidden by a rule", kMediaType, 257, false},
      {"media disabled by a rule", kMediaType, 2, false},
      {"media the map lists as not offered", kMediaType, 3, false},
      {"media the map does not know", kMediaType, 77, false},
      {"media mapped, not a choice", kMediaType, 258, false},
      {"duplex type: its list follows the orientation", kDuplexType, 2, false},
      {"duplex type a rule disables, a choice in the portrait list only", kDuplexType, 1, false, false},
      {"duplex type, a choice in the portrait list only", kDuplexType, 3, false, false},
      {"duplex type both lists map, not a choice", kDuplexType, 17, false, false},
      {"colour profile, first", kColorMatchingMode, 200, true},
      {"colour profile, last", kColorMatchingMode, 215, true},
      {"past the colour profiles", kColorMatchingMode, 216, false},
      {"colour matching choice", kColorMatchingMode, 1, true},
      {"brightness at its low end", kBrightness, static_cast<std::uint32_t>(-50), true},
      {"brightness at its high end", kBrightness, 50, true},
      {"brightness past its low end", kBrightness, static_cast<std::uint32_t>(-51), false},
      {"brightness past its high end", kBrightness, 51, false},
      {"switch off, whatever its rule", kFuncSelectDuplex, 0, true},
      {"switch on", kFuncSelectDuplex, 1, true},
      {"switch past a boolean", kFuncSelectDuplex, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MdlRowNodes::ValidationStep* found = nullptr;
    for (const MdlRowNodes::ValidationStep& step : table->validation) {
      if (step.itemRow >= 0 && table->ids[static_cast<std::size_t>(step.itemRow)] == c.item) found = &step;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(DmFixedPass(found->passes, cached.item(c.item), c.value), c.held);
    EXPECT_EQ(found->offSwitch != 0 && DmFixedPass(found->offPasses, cached.item(c.item), c.value), c.heldWhileOff);
  }
}

}  // namespace
