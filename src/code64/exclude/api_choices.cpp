// The choice lists of a setting and the per-object colour settings.
#include "api_choices.h"

#include <iterator>

#include "api_rules.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// One row of the per-object colour table: the setting for all objects and
// its text, line and image settings.
struct ObjectColourRow {
  std::uint16_t reserved[2];
  std::uint16_t setting;
  // Indexed by ApiColourObject: text at 0, line at 1, image at 2. ApiObjectItem uses the object
  // number directly as the index, so this order must hold.
  std::uint16_t perObject[3];
};

// The first row of a setting wins; the adjustment rows stand twice.
constexpr ObjectColourRow kObjectColourRows[] = {
    {{0, 0}, 137, {967, 968, 969}},    {{0, 0}, 133, {961, 962, 963}},    {{0, 0}, 134, {964, 965, 966}},
    {{0, 0}, 132, {958, 959, 960}},    {{0, 0}, 163, {1043, 1059, 1075}}, {{0, 0}, 138, {970, 971, 972}},
    {{0, 0}, 139, {973, 974, 975}},    {{0, 0}, 140, {976, 977, 978}},    {{0, 0}, 141, {979, 980, 981}},
    {{0, 0}, 142, {982, 983, 984}},    {{0, 0}, 143, {985, 986, 987}},    {{0, 0}, 138, {970, 971, 972}},
    {{0, 0}, 139, {973, 974, 975}},    {{0, 0}, 140, {976, 977, 978}},    {{0, 0}, 141, {979, 980, 981}},
    {{0, 0}, 142, {982, 983, 984}},    {{0, 0}, 143, {985, 986, 987}},
};
// Eleven settings plus the second rows of 138 to 143 make 17. The lookup stops at the first match,
// so a change made only to the later row of a pair has no effect.
static_assert(std::size(kObjectColourRows) == 17);

// The kind word bit that marks a non-list setting for ApiValueIdOfCode.
constexpr std::uint16_t kKindBit15 = 0x8000;
// The low word is 0 and the high word is set, so this cannot be mistaken for a value id, which has
// only 16 bits.
constexpr std::uint32_t kNotListAnswer = 0xFFFF0000u;

bool IsPickOne(const ItemNode* node) { return KindBase(MdlNodeKind(node)) == KindWord(ModelKind::PickOne); }

// Calls take(choice, value-name row) for each counted choice of the
// setting's PickOne list; their count, or -1 (see ApiListChoiceCodes).
template <typename Take>
int WalkCounted(SettingsContext* ctx, std::uint16_t setting, std::uint32_t flags, Take take) {
  const ItemNode* node = MdlFindItemNode(setting, ctx);
  if (node == nullptr || !IsPickOne(node) || MdlNodeData(node) == nullptr) return -1;
  int count = 0;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::uint16_t valueId = MdlChoiceValueId(c);
    const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(setting), valueId);
    // One unnamed choice fails the whole walk, even after take has run for earlier ones, so a
    // caller's buffer can be partly filled when -1 comes back. The test stands before the rule
    // filter, so a hidden choice without a name fails the call too.
    if (row == nullptr || row->name == nullptr) return -1;
    if ((flags & kApiListOffered) != 0 &&
        (RuleIsDisabled(node, valueId, ctx) != 0 || RuleIsHidden(node, valueId, ctx) != 0))
      continue;
    // count numbers only the accepted choices, so the output has no gaps: with the second of three
    // choices hidden, the first gets index 0 and the third index 1.
    take(count, valueId, row);
    ++count;
  }
  return count > 0 ? count : -1;
}

}  // namespace

// out comes without a size, so it must have room for every counted choice; a call with a null out
// and the same flags gives that number.
int ApiListChoiceCodes(SettingsContext* ctx, std::uint16_t* out, std::uint16_t setting, std::uint32_t flags) {
  return WalkCounted(ctx, setting, flags, [out](int i, std::uint16_t, const ValueNameRow* row) {
    if (out != nullptr) out[i] = static_cast<std::uint16_t>(row->value);
  });
}

int ApiListChoiceNames(SettingsContext* ctx, WCHAR* out, int width, std::uint16_t setting, std::uint32_t flags) {
  return WalkCounted(ctx, setting, flags, [&](int i, std::uint16_t valueId, const ValueNameRow*) {
    // Without a buffer or a positive width the text is skipped, but the choice still counts. With
    // width 32 the third text starts at character 64.
    if (out != nullptr && width > 0)
      ResLoadString(ctx, valueId, out + static_cast<std::ptrdiff_t>(i) * width, width, 1);
  });
}

std::uint32_t ApiValueIdOfCode(SettingsContext* ctx, std::uint16_t setting, std::uint16_t code) {
  const ItemNode* node = ApiGetEffectiveNode(setting, ctx);
  if (node == nullptr) return 0;
  if (!IsPickOne(node)) return (MdlNodeKind(node) & kKindBit15) != 0 ? kNotListAnswer : 0;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::uint16_t valueId = MdlChoiceValueId(c);
    const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(setting), valueId);
    // A missing row ends the search, so a match further down is not reached; a row without a name
    // is only passed over, where WalkCounted fails.
    if (row == nullptr) return 0;
    if (row->name != nullptr && static_cast<std::uint16_t>(row->value) == code) return valueId;
  }
  return 0;
}

std::uint16_t ApiObjectItem(SettingsContext*, std::uint16_t setting, int object) {
  // Keeps the index inside perObject: setting 137 gives 968 for object 1 and stays 137 for object
  // 3.
  if (object < static_cast<int>(ApiColourObject::Text) || object > static_cast<int>(ApiColourObject::Image))
    return setting;
  for (const ObjectColourRow& row : kObjectColourRows)
    if (row.setting == setting) return row.perObject[object];
  return setting;
}

std::uint16_t ApiAdjustedItem(SettingsContext* ctx, std::uint16_t setting) {
  if (CtxGetItemValue(ctx, item::kdmAdjustMode) != 1) return setting;
  return ApiObjectItem(ctx, setting, static_cast<int>(CtxGetItemValue(ctx, item::kdmAdjustObject)));
}
