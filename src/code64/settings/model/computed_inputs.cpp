// The computed items' inputs, finisher-option groups and machine-id sets.
#include "code64/settings/model/computed_inputs.h"

#include <array>
#include <cstring>
#include <span>

#include "code64/settings/context/settings_items.h"

namespace {

using In = JudgeInput;
// Finds the setting item behind each input of the computed items and reads its value, and answers
// from those inputs and the machine id which finishers are installed and which machine set
// applies. JudgeReadInput goes from the input to its table row, from the row to an item number
// that may depend on the machine, and from there to the value. The work area's judgeInputs slots
// remember the items found, not their values, so a changed setting is seen at the next read.
// JudgeResetInputs must empty the slots before the items they point at go away. The finisher and
// machine tests keep no state of their own.
constexpr std::size_t kInputCount = static_cast<std::size_t>(In::Count);

// How an input finds its item: one fixed item; tray code 261's items (the
// first for the machines whose tray code 261 is tray 5, else the second);
// the model-class slot table (the first for machines 158 and 165, the
// second for 162, the third for any other).
enum class ItemPick : std::uint8_t { Fixed, Tray261, ModelClass };

// pick decides how many entries of items count: one for Fixed, two for Tray261, three for
// ModelClass; the others stay 0 and are not read. An input with cached false is looked up by
// number at each read.
struct InputRow {
  JudgeInput input;
  bool cached;
  ItemPick pick;
  std::uint16_t items[3];
};

// Rows may stand in any order, since kRowOf finds them by their input. Two inputs may share an
// item: on a machine outside kTray261IsTray5Models, Tray5Paper and LctPaper both read item 10200.
constexpr InputRow kInputs[] = {
    {In::Orientation, true, ItemPick::Fixed, {7}},
    {In::JobSource, true, ItemPick::Fixed, {13}},
    {In::CoverTray, true, ItemPick::Fixed, {125}},
    {In::MarkTray, true, ItemPick::Fixed, {123}},
    {In::BackCoverTray, false, ItemPick::Fixed, {127}},
    {In::ChapterTray, false, ItemPick::Fixed, {1003}},
    {In::ReverseCoverTray, false, ItemPick::Fixed, {408}},
    {In::StapleOn, true, ItemPick::Fixed, {63}},
    {In::StapleType, true, ItemPick::Fixed, {121}},
    {In::PunchOn, true, ItemPick::Fixed, {62}},
    {In::PunchType, true, ItemPick::Fixed, {120}},
    {In::NupOn, true, ItemPick::Fixed, {56}},
    {In::NupType, true, ItemPick::Fixed, {92}},
    {In::DuplexOn, true, ItemPick::Fixed, {58}},
    {In::DuplexType, true, ItemPick::Fixed, {94}},
    {In::MachineItem, true, ItemPick::Fixed, {35}},
    {In::SourceManual, true, ItemPick::Fixed, {10021}},
    {In::SourceMulti, true, ItemPick::Fixed, {10022}},
    {In::SourceLct1, true, ItemPick::Fixed, {10018}},
    // Tray slots: kdmTrayNPaper, kdmTrayOrientN-1, kdmTrayLockN-1.
    {In::Tray1Paper, true, ItemPick::Fixed, {10175}},
    {In::Tray1Orient, true, ItemPick::Fixed, {10143}},
    {In::Tray1Lock, true, ItemPick::Fixed, {10239}},
    {In::Tray2Paper, true, ItemPick::Fixed, {10176}},
    {In::Tray2Orient, true, ItemPick::Fixed, {10144}},
    {In::Tray2Lock, true, ItemPick::Fixed, {10240}},
    {In::Tray3Paper, true, ItemPick::Fixed, {10177}},
    {In::Tray3Orient, true, ItemPick::Fixed, {10145}},
    {In::Tray3Lock, true, ItemPick::Fixed, {10241}},
    {In::Tray4Paper, true, ItemPick::Fixed, {10178}},
    {In::Tray4Orient, true, ItemPick::Fixed, {10146}},
    {In::Tray4Lock, true, ItemPick::Fixed, {10242}},
    {In::Tray5Paper, true, ItemPick::Tray261, {10179, 10200}},
    {In::Tray5Orient, true, ItemPick::Tray261, {10147, 10168}},
    {In::Tray5Lock, true, ItemPick::Tray261, {10243, 10264}},
    {In::Tray6Paper, true, ItemPick::Fixed, {10180}},
    {In::Tray6Orient, true, ItemPick::Fixed, {10148}},
    {In::Tray6Lock, true, ItemPick::Fixed, {10244}},
    {In::Tray7Paper, true, ItemPick::Fixed, {10181}},
    {In::Tray7Orient, true, ItemPick::Fixed, {10149}},
    {In::Tray7Lock, true, ItemPick::Fixed, {10245}},
    {In::LctPaper, true, ItemPick::Fixed, {10200}},
    {In::LctOrient, true, ItemPick::Fixed, {10168}},
    {In::LctLock, true, ItemPick::Fixed, {10264}},
    {In::ManualPaper, true, ItemPick::Fixed, {10202}},
    {In::ManualOrient, true, ItemPick::Fixed, {10170}},
    {In::ManualLock, true, ItemPick::Fixed, {10266}},
    {In::MultiPaper, true, ItemPick::Fixed, {10203}},
    {In::MultiOrient, true, ItemPick::Fixed, {10171}},
    {In::MultiLock, true, ItemPick::Fixed, {10267}},
    {In::Ext1Paper, true, ItemPick::Fixed, {10204}},
    {In::Ext1Orient, true, ItemPick::Fixed, {10172}},
    // Finisher options (kdmOutputOption...).
    {In::OptFin2000, true, ItemPick::Fixed, {10058}},
    {In::OptFin2000NA, true, ItemPick::Fixed, {10074}},
    {In::OptFin2000EU, true, ItemPick::Fixed, {10075}},
    {In::OptFin2000NE, true, ItemPick::Fixed, {10076}},
    {In::OptFin2000NoPunch, true, ItemPick::Fixed, {10077}},
    {In::OptFin3000, true, ItemPick::Fixed, {10050}},
    {In::OptFin3000NA2, true, ItemPick::Fixed, {10078}},
    {In::OptFin3000EU2, true, ItemPick::Fixed, {10079}},
    {In::OptFin3000NA3, true, ItemPick::Fixed, {10080}},
    {In::OptFin3000NoPunch, true, ItemPick::Fixed, {10081}},
    {In::OptFin1000, true, ItemPick::Fixed, {10049}},
    {In::OptFinBF, true, ItemPick::Fixed, {10059}},
    {In::OptType14, true, ItemPick::Fixed, {10060}},
    {In::OptType15, true, ItemPick::Fixed, {10061}},
    {In::OptFinMF, true, ItemPick::Fixed, {10082}},
    {In::OptFin1NA, true, ItemPick::Fixed, {10086}},
    {In::OptFin1EU, true, ItemPick::Fixed, {10087}},
    {In::OptFin1NE, true, ItemPick::Fixed, {10088}},
    {In::OptFin1NoPunch, true, ItemPick::Fixed, {10089}},
    {In::OptFin50, true, ItemPick::Fixed, {10083}},
    {In::OptFin2NA, true, ItemPick::Fixed, {10090}},
    {In::OptFin2EU, true, ItemPick::Fixed, {10091}},
    {In::OptFin2NE, true, ItemPick::Fixed, {10092}},
    {In::OptFin2NoPunch, true, ItemPick::Fixed, {10093}},
    {In::OptFin100, true, ItemPick::Fixed, {10084}},
    {In::OptFin3NA, true, ItemPick::Fixed, {10094}},
    {In::OptFin3EU, true, ItemPick::Fixed, {10095}},
    {In::OptFin3NE, true, ItemPick::Fixed, {10096}},
    {In::OptFin3NoPunch, true, ItemPick::Fixed, {10097}},
    {In::OptFin1Dom, true, ItemPick::Fixed, {10102}},
    {In::OptFin4NA2, true, ItemPick::Fixed, {10098}},
    {In::OptFin4EU, true, ItemPick::Fixed, {10099}},
    {In::OptFin4NE, true, ItemPick::Fixed, {10100}},
    {In::OptFin4NoPunch, true, ItemPick::Fixed, {10101}},
    {In::OptFin2Dom, true, ItemPick::Fixed, {10103}},
    // The model-class slot table: machines 158/165, 162, any other.
    {In::ModelSlot1, true, ItemPick::ModelClass, {10098, 10078, 10090}},
    {In::ModelSlot2, true, ItemPick::ModelClass, {10099, 10079, 10091}},
    {In::ModelSlot3, true, ItemPick::ModelClass, {10100, 10092, 10092}},
    {In::ModelSlot4, true, ItemPick::ModelClass, {10101, 10080, 10093}},
};

// The row of each input, found once by the input each row names.
constexpr std::uint8_t kNoRow = 0xFF;
// Built at compile time as the reverse of kInputs: the input's number gives the index of its row.
// An index has to fit a byte and stay below kNoRow, so the table can hold at most 255 rows.
constexpr auto kRowOf = [] {
  std::array<std::uint8_t, kInputCount> at{};
  at.fill(kNoRow);
  for (std::size_t i = 0; i < std::size(kInputs); ++i) at[static_cast<std::size_t>(kInputs[i].input)] = static_cast<std::uint8_t>(i);
  return at;
}();
// The two tests together prove exactly one row per input: every input has one, and as there are no
// more rows than inputs, none can have a second. A new JudgeInput without a row therefore stops
// the build.
constexpr bool EveryInputHasARow() {
  for (std::uint8_t r : kRowOf) {
    if (r == kNoRow) return false;
  }
  return std::size(kInputs) == kInputCount;
}
static_assert(EveryInputHasARow(), "one row per input");

// A value at or past Count gives null. No test for kNoRow is needed, because the static_assert has
// excluded it.
const InputRow* RowOf(JudgeInput input) {
  const auto i = static_cast<std::size_t>(input);
  return i < kInputCount ? &kInputs[kRowOf[i]] : nullptr;
}

// Picks the column of the row by machine id. Tray5Paper gives 10179 on machine 144 but 10200 on
// machine 162; ModelSlot2 gives 10099 on 158, 10079 on 162 and 10091 on a machine such as 142.
std::uint16_t PickItem(SettingsContext* ctx, const InputRow& row) {
  switch (row.pick) {
    case ItemPick::Tray261:
      return JudgeMachineIn(ctx, MachineSet::Tray261IsTray5) ? row.items[0] : row.items[1];
    case ItemPick::ModelClass: {
      const std::uint16_t m = JudgeMachineId(ctx);
      if (m == 158 || m == 165) return row.items[0];
      return m == 162 ? row.items[1] : row.items[2];
    }
    case ItemPick::Fixed:
    default:
      return row.items[0];
  }
}

// Machine-id sets.
constexpr std::uint16_t kAutoSourceModels[] = {142, 144, 146, 149, 150, 151, 158, 160,
                                               162, 164, 165, 166, 167, 170, 173};
// Not a MachineSet of its own: these ids count only together with model variant 1, which
// JudgeIsAutoSourceModel tests.
constexpr std::uint16_t kAutoSourceVariantModels[] = {145, 148};
constexpr std::uint16_t kManualTrayModels[] = {143, 147, 149, 164};
constexpr std::uint16_t kCustomAnySlotModels[] = {162, 165};
constexpr std::uint16_t kCustomOwnOrientModels[] = {162};
constexpr std::uint16_t kTray261IsTray5Models[] = {144, 150};
// The same three ids that PickItem tells apart for ModelClass rows. An id added only here would
// read the third column, the one for any other machine.
constexpr std::uint16_t kFinByModelModels[] = {158, 162, 165};

// ids is a view that owns nothing; it may be kept because the arrays above have static storage.
struct MachineSetRow {
  MachineSet set;
  std::span<const std::uint16_t> ids;
};
// A MachineSet without a row here contains no machine, as JudgeMachineIn then answers 0.
constexpr MachineSetRow kMachineSets[] = {
    {MachineSet::AutoSourceStaysAuto, kAutoSourceModels}, {MachineSet::ManualTrayAlways, kManualTrayModels},
    {MachineSet::CustomAnySlot, kCustomAnySlotModels},    {MachineSet::CustomOwnOrient, kCustomOwnOrientModels},
    {MachineSet::Tray261IsTray5, kTray261IsTray5Models},  {MachineSet::FinByModelSlots, kFinByModelModels},
};

bool Contains(std::span<const std::uint16_t> ids, std::uint16_t id) {
  for (std::uint16_t m : ids) {
    if (m == id) return true;
  }
  return false;
}

// Finisher-option groups: installed when any listed option is.
constexpr JudgeInput kFin2000Kind[] = {In::OptFin2000, In::OptFin2000NA, In::OptFin2000EU, In::OptFin2000NE,
                                       In::OptFin2000NoPunch};
constexpr JudgeInput kFin3000Kind[] = {In::OptFin3000, In::OptFin3000NA2, In::OptFin3000EU2, In::OptFin3000NA3,
                                       In::OptFin3000NoPunch};
// The union of kFin2000Kind and kFin3000Kind, written out: an option added to either list has to
// be added here too if the group is to go on covering both.
constexpr JudgeInput kFin2250[] = {In::OptFin2000,   In::OptFin2000NA,  In::OptFin2000EU,  In::OptFin2000NE,
                                   In::OptFin2000NoPunch, In::OptFin3000, In::OptFin3000NA2, In::OptFin3000EU2,
                                   In::OptFin3000NA3, In::OptFin3000NoPunch};
constexpr JudgeInput kFin1000[] = {In::OptFin1000};
constexpr JudgeInput kFinBF11[] = {In::OptFinBF};
constexpr JudgeInput kFin500[] = {In::OptType14};
constexpr JudgeInput kFinVesquin[] = {In::OptType15};
constexpr JudgeInput kFinMF[] = {In::OptFinMF, In::OptFin1NA, In::OptFin1EU, In::OptFin1NE, In::OptFin1NoPunch};
constexpr JudgeInput kFin50[] = {In::OptFin50, In::OptFin2NA, In::OptFin2EU, In::OptFin2NE, In::OptFin2NoPunch};
constexpr JudgeInput kFin100[] = {In::OptFin100, In::OptFin3NA, In::OptFin3EU, In::OptFin3NE, In::OptFin3NoPunch};
constexpr JudgeInput kFinTolvena[] = {In::OptFin1Dom, In::OptFin4NA2,      In::OptFin4EU,
                                      In::OptFin4NE,  In::OptFin4NoPunch, In::OptFin2Dom};
// kFinTolvena without OptFin2Dom, so a machine whose only option is that one has the wider group
// but not this one.
constexpr JudgeInput kFinTolvenaBase[] = {In::OptFin1Dom, In::OptFin4NA2, In::OptFin4EU, In::OptFin4NE,
                                          In::OptFin4NoPunch};
// Slot 3 joins unless the machine id is 162 (FinGroup::FinByModel below).
constexpr JudgeInput kFinByModel[] = {In::ModelSlot1, In::ModelSlot2, In::ModelSlot4};

struct FinGroupRow {
  FinGroup group;
  std::span<const JudgeInput> options;
};
// JudgeHasFinisher answers from the first row of a group and does not look at later ones, so all
// options of a group belong in a single row.
constexpr FinGroupRow kFinGroups[] = {
    {FinGroup::Fin2000Kind, kFin2000Kind}, {FinGroup::Fin3000Kind, kFin3000Kind},
    {FinGroup::Fin2250, kFin2250},         {FinGroup::Fin1000, kFin1000},
    {FinGroup::FinBF11, kFinBF11},         {FinGroup::Fin500, kFin500},
    {FinGroup::FinVesquin, kFinVesquin},   {FinGroup::FinMF, kFinMF},
    {FinGroup::Fin50, kFin50},             {FinGroup::Fin100, kFin100},
    {FinGroup::FinTolvena, kFinTolvena},   {FinGroup::FinTolvenaBase, kFinTolvenaBase},
    {FinGroup::FinByModel, kFinByModel},
};

}  // namespace

// Works the item number out anew on each call and leaves the slots alone. An input outside the
// table gives 0.
std::uint16_t JudgeInputItem(SettingsContext* ctx, JudgeInput input) {
  const InputRow* row = RowOf(input);
  return row != nullptr ? PickItem(ctx, *row) : 0;
}

std::uint64_t JudgeReadInput(SettingsContext* ctx, JudgeInput input) {
  const InputRow* row = RowOf(input);
  if (ctx == nullptr || row == nullptr) return 0;
  // Without a work area there is nowhere to remember the item, and the read falls back to a lookup
  // by number.
  SettingsItem** slot = ctx->work != nullptr ? &ctx->work->judgeInputs[static_cast<std::size_t>(input)] : nullptr;
  // A filled slot skips PickItem as well as the lookup, so the choice made for the machine id at
  // the first read holds until the slots are reset.
  if (slot != nullptr && *slot != nullptr) return CtxReadItemValue(ctx, *slot);
  // The template's work area is copied into every new context, so its slots
  // stay empty; so does every slot of an uncached input.
  if (slot == nullptr || !row->cached || ctx == CtxGetTemplate()) return CtxGetItemValue(ctx, PickItem(ctx, *row));
  // Only a cached input of a context other than the template gets here; the slot is passed along
  // so that the item found can be kept for the next read.
  return CtxGetItemValue(ctx, PickItem(ctx, *row), slot);
}

// Clears the pointers only and frees nothing, because the slots do not own the items. A null work
// area is accepted.
void JudgeResetInputs(SettingsWorkArea* work) {
  if (work != nullptr) std::memset(work->judgeInputs, 0, sizeof work->judgeInputs);
}

// Reads the machine id from the driver constants, cut to the 16 bits in which the id tables are
// written. JudgeMachineItemId below is a different source: the value of item 35, which comes from
// the settings.
std::uint16_t JudgeMachineId(SettingsContext* ctx) {
  return static_cast<std::uint16_t>(CtxGetConstNumber(ctx, DrvConstMachineId));
}

std::uint64_t JudgeModelVariant(SettingsContext* ctx) { return CtxGetConstNumber(ctx, DrvConstDriverType); }

std::uint16_t JudgeMachineItemId(SettingsContext* ctx) {
  return static_cast<std::uint16_t>(JudgeReadInput(ctx, JudgeInput::MachineItem));
}

// Gives 1 when the machine id is in the set's list. The first row of the set decides, and a set
// without a row gives 0.
int JudgeMachineIn(SettingsContext* ctx, MachineSet set) {
  const std::uint16_t m = JudgeMachineId(ctx);
  for (const MachineSetRow& row : kMachineSets) {
    if (row.set == set) return Contains(row.ids, m) ? 1 : 0;
  }
  return 0;
}

// There are two ways to qualify: an id in the AutoSourceStaysAuto set, whatever the variant, or
// 145 or 148 with variant 1. Machine 145 with variant 2 gives 0.
int JudgeIsAutoSourceModel(SettingsContext* ctx) {
  if (JudgeMachineIn(ctx, MachineSet::AutoSourceStaysAuto)) return 1;
  return JudgeModelVariant(ctx) == 1 && Contains(kAutoSourceVariantModels, JudgeMachineId(ctx)) ? 1 : 0;
}

// One option that is on is enough, and the scan stops there. An unknown group gives 0.
int JudgeHasFinisher(SettingsContext* ctx, FinGroup group) {
  for (const FinGroupRow& row : kFinGroups) {
    if (row.group != group) continue;
    for (JudgeInput option : row.options) {
      if (JudgeInputOn(ctx, option)) return 1;
    }
    // Reached when no listed option is on; only FinByModel has one more to ask. On machine 158
    // that is slot 3, item 10100, while on machine 162 slot 3 would be item 10092 and is left out
    // of the answer.
    return group == FinGroup::FinByModel && JudgeMachineId(ctx) != 162 && JudgeInputOn(ctx, In::ModelSlot3) ? 1 : 0;
  }
  return 0;
}
