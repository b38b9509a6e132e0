// The plain set handlers as one table: each row names the setting, the
// record field it comes from, the dmFields bit, the capability gate, an
// extra condition and where the setting is also stored at once; and the
// colour balance, whose three values pass together or not at all.
#include <vector>

#include "api_caps_dispatch.h"
#include "api_choices.h"
#include "api_settings_ops.h"
#include "api_set_single.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "platform/win32.h"

namespace {

constexpr std::uint32_t kAdjustObjectImage = 2;
constexpr std::uint32_t kColourModeAuto = 255;
constexpr std::uint32_t kCapsColourModes = 61;
constexpr std::uint32_t kProfileValueBase = 200;  // matching modes from 200 name the colour profiles

enum class Condition : std::uint8_t {
  None,
  JobBinderTool,  // the job-binder companion tool is installed
  MatchingOn,     // 130 kdmColorMatching is non-zero
  MatchingOff,    // 130 is 0, and the value names an existing colour profile
  ColourModeAuto, // 255 only as capability 61 and the adjust object allow
};

enum class Field : std::uint8_t { U32At4, S16At8 };

struct PlainSetRow {
  std::uint32_t statusId;
  std::uint16_t setting;  // the base setting of an adjusted row
  Field field;
  bool adjusted;           // written to the object's sister setting
  std::uint32_t dmFields;  // 0: not a public DEVMODE field
  std::uint32_t capability;  // 0: no gate
  Condition condition;
  ApiStoredKind stored;
};

constexpr ApiStoredKind kNone = ApiStoredKind::None;
constexpr ApiStoredKind kAction = ApiStoredKind::ActionWord;

constexpr PlainSetRow kPlainRows[] = {
    // Public DEVMODE fields, output and print options.
    {2, 13, Field::U32At4, false, DM_DEFAULTSOURCE, 0, Condition::None, kNone},
    {3, 54, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {4, 53, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {5, 15, Field::U32At4, false, DM_COLOR, 0, Condition::None, kNone},
    {6, 7, Field::U32At4, false, DM_ORIENTATION, 0, Condition::None, kNone},
    {9, 12, Field::U32At4, false, DM_COPIES, 0, Condition::None, kNone},
    {22, 183, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {23, 184, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {24, 187, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {25, 201, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {27, 173, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {38, 128, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {45, 383, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {48, 193, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {49, 174, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {72, 393, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {74, 394, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {257, 129, Field::U32At4, false, 0, 0, Condition::None, kNone},
    {263, 154, Field::U32At4, false, 0, 0, Condition::None, kNone},
    // Job actions: the packed action word is written at once as well.
    {29, 215, Field::U32At4, false, 0, 0, Condition::JobBinderTool, kAction},
    {30, 212, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {31, 211, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {32, 213, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {33, 217, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {76, 218, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {77, 219, Field::U32At4, false, 0, 0, Condition::None, kAction},
    {78, 220, Field::U32At4, false, 0, 0, Condition::None, kAction},
    // Behind a capability.
    {52, 530, Field::U32At4, false, 0, 80, Condition::None, kNone},
    {53, 531, Field::U32At4, false, 0, 81, Condition::None, kNone},
    {57, 601, Field::U32At4, false, 0, 87, Condition::None, kNone},
    {265, 130, Field::U32At4, false, 0, 276, Condition::None, kNone},
    {266, 131, Field::U32At4, false, 0, 277, Condition::MatchingOn, kNone},
    {267, 132, Field::S16At8, true, 0, 278, Condition::MatchingOn, kNone},
    {268, 196, Field::U32At4, false, 0, 280, Condition::None, kNone},
    {269, 133, Field::S16At8, true, 0, 281, Condition::MatchingOff, kNone},
    // Per-object colour settings.
    {39, 134, Field::S16At8, true, 0, 0, Condition::ColourModeAuto, kNone},
    {40, 138, Field::S16At8, true, 0, 0, Condition::None, kNone},
    {41, 139, Field::S16At8, true, 0, 0, Condition::None, kNone},
    {42, 140, Field::S16At8, true, 0, 0, Condition::None, kNone},
    {46, 163, Field::S16At8, true, 0, 0, Condition::None, kNone},
};

const PlainSetRow* FindPlainRow(std::uint32_t statusId) {
  for (const PlainSetRow& row : kPlainRows)
    if (row.statusId == statusId) return &row;
  return nullptr;
}

// 1 when capability 61's handler lists the automatic colour mode.
bool ColourModesListAuto(SettingsContext* ctx) {
  const std::int32_t count = CapsAsk(ctx, kCapsColourModes, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly);
  if (count <= 0) return false;
  std::vector<std::uint32_t> modes(static_cast<std::size_t>(count));
  const std::int32_t got = CapsAsk(ctx, kCapsColourModes, modes.data(), count, CapsAskRules::HandlerOnly);
  for (std::int32_t i = 0; i < got && i < count; ++i)
    if (modes[static_cast<std::size_t>(i)] == kColourModeAuto) return true;
  return false;
}

// The extra condition of a row for value: false refuses.
bool ConditionHolds(SettingsContext* ctx, Condition condition, std::int64_t value) {
  switch (condition) {
    case Condition::None:
    case Condition::ColourModeAuto:
      return true;
    case Condition::JobBinderTool:
      return RegIsCompanionToolInstalled(CompanionToolJobBinder, ctx) != 0;
    case Condition::MatchingOn:
      return CtxGetItemValue(ctx, item::kdmColorMatching) != 0;
    case Condition::MatchingOff:
      return CtxGetItemValue(ctx, item::kdmColorMatching) == 0 &&
             value < static_cast<std::int64_t>(ApiGetColourProfileCount(ctx)) + kProfileValueBase;
  }
  return false;
}

// Queues the automatic colour mode: not a value of the model's list, so the
// capability's list and the adjust object decide instead of the value test.
bool QueueColourModeAuto(SettingsContext* ctx, ApiSetPlan& plan, std::uint16_t base) {
  if (CtxGetItemValue(ctx, item::kdmAdjustMode) == 1 &&
      CtxGetItemValue(ctx, item::kdmAdjustObject) != kAdjustObjectImage)
    return plan.Refuse();
  if (!ColourModesListAuto(ctx)) return plan.Refuse();
  return plan.Put(ApiAdjustedItem(ctx, base), kColourModeAuto);
}

}  // namespace

std::int32_t ApiSetPlainRow(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const PlainSetRow* row = FindPlainRow(statusId);
  if (row == nullptr) return -1;
  if (row->capability != 0 && !ApiSetCapabilityOpen(ctx, row->capability)) return -1;
  const std::int64_t value = row->field == Field::U32At4 ? static_cast<std::int64_t>(SetRecU32(record, 4))
                                                         : static_cast<std::int64_t>(SetRecS16(record, 8));
  if (!ConditionHolds(ctx, row->condition, value)) return -1;
  ApiSetPlan plan(ctx);
  const auto tested = static_cast<std::uint32_t>(value);
  if (row->condition == Condition::ColourModeAuto && tested == kColourModeAuto) {
    QueueColourModeAuto(ctx, plan, row->setting);
  } else if (row->adjusted) {
    plan.TestAdjusted(row->setting, tested);
  } else {
    plan.Test(row->setting, tested);
  }
  if (row->dmFields != 0) plan.PutDmFields(row->dmFields);
  if (row->stored != ApiStoredKind::None) plan.PutStored(row->setting, row->stored);
  return plan.Commit();
}

std::int32_t ApiSetColourBalance(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  struct Balance {
    std::uint16_t base;
    std::size_t offset;
  };
  constexpr Balance kBalances[] = {{141, 8}, {142, 10}, {143, 12}};
  ApiSetPlan plan(ctx);
  for (const Balance& b : kBalances) plan.TestAdjusted(b.base, static_cast<std::uint32_t>(SetRecS16(record, b.offset)));
  return plan.Commit();
}
