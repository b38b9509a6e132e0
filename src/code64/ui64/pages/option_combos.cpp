// The options dialog's combination table and the switching of its rows.
#include "code64/ui64/pages/option_combos.h"

#include <iterator>

#include "code64/settings/context/settings_items.h"

namespace {

// Device items of the options.
enum : std::uint16_t {
  kMemory = 10012,
  kMemoryType = 10013,
  kDuplex = 10014,
  kLct1 = 10018,
  kBank = 10020,
  kManual = 10021,
  kOneStep = 10023,
  kMailbox = 10057,
  kFin2000 = 10058,
  kCfUnit = 10063,
  kCfTray = 10064,
  kHdd = 10070,
  kFin2000Na = 10074,
  kFin2000Eu = 10075,
  kFin2000Ne = 10076,
  kFin2000NoPunch = 10077,
  kFin4Na = 10098,
  kFin4Eu = 10099,
  kFin4Ne = 10100,
  kFin4NoPunch = 10101,
  kFin1Dom = 10102,
  kFin2Dom = 10103,
  kOneStepCount = 10110,
};
constexpr std::int32_t kMemory128 = 605, kMemoryTypeDefault = 200;

constexpr OptionItemValue kMailboxOn[] = {
    {kFin2000, 0}, {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0},
    {kCfUnit, 0},  {kCfTray, 0},    {kFin4Na, 0},    {kFin4Eu, 0},    {kFin4Ne, 0},
    {kFin4NoPunch, 0}, {kFin1Dom, 0}, {kFin2Dom, 0}, {0, 0}};
constexpr OptionItemValue kDuplexOff[] = {
    {kFin2000, 0}, {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0},
    {kCfTray, 0},  {kFin4Na, 0},    {kFin4Eu, 0},    {kFin4Ne, 0},    {kFin4NoPunch, 0},
    {kFin1Dom, 0}, {kFin2Dom, 0},   {0, 0}};
constexpr OptionItemValue kTray3OnlyOn[] = {{kBank, 0}, {kLct1, 0}, {0, 0}};
constexpr OptionItemValue kBankOn[] = {{kLct1, 0}, {kOneStep, 0}, {kOneStepCount, 0}, {0, 0}};
constexpr OptionItemValue kMassOn[] = {{kBank, 0}, {kOneStep, 0}, {kOneStepCount, 0}, {0, 0}};
constexpr OptionItemValue kFin2000On[] = {{kMailbox, 0}, {kDuplex, 1}, {kCfTray, 0}, {kFin1Dom, 0}, {0, 0}};
// The Fin2000 family: the mailbox off, the duplex unit on, the others off.
constexpr OptionItemValue kFin2000NaOn[] = {
    {kMailbox, 0}, {kDuplex, 1}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kCfTray, 0},
    {kFin4Na, 0},  {kFin4Eu, 0}, {kFin4Ne, 0},    {kFin4NoPunch, 0}, {kFin2Dom, 0},      {0, 0}};
constexpr OptionItemValue kFin2000EuOn[] = {
    {kMailbox, 0}, {kDuplex, 1}, {kFin2000Na, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kCfTray, 0},
    {kFin4Na, 0},  {kFin4Eu, 0}, {kFin4Ne, 0},    {kFin4NoPunch, 0}, {kFin2Dom, 0},      {0, 0}};
constexpr OptionItemValue kFin2000NeOn[] = {
    {kMailbox, 0}, {kDuplex, 1}, {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000NoPunch, 0}, {kCfTray, 0},
    {kFin4Na, 0},  {kFin4Eu, 0}, {kFin4Ne, 0},    {kFin4NoPunch, 0}, {kFin2Dom, 0},      {0, 0}};
constexpr OptionItemValue kFin2000NoPunchOn[] = {
    {kMailbox, 0}, {kDuplex, 1}, {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kCfTray, 0},
    {kFin4Na, 0},  {kFin4Eu, 0}, {kFin4Ne, 0},    {kFin4NoPunch, 0}, {kFin2Dom, 0},   {0, 0}};
constexpr OptionItemValue kMemoryOff[] = {{kMemoryType, kMemoryTypeDefault}, {kMemory, kMemory128}, {0, 0}};
constexpr OptionItemValue kFin1DomOn[] = {{kFin2000, 0}, {kCfTray, 0}, {kDuplex, 1}, {kMailbox, 0}, {0, 0}};
// The multi-function finishers: the other finishers off, the duplex unit on,
// the mailbox off.
constexpr OptionItemValue kFin4NaOn[] = {
    {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kFin4Eu, 0}, {kFin4Ne, 0},
    {kFin4NoPunch, 0}, {kCfTray, 0},  {kFin2Dom, 0},   {kDuplex, 1},         {kMailbox, 0}, {0, 0}};
constexpr OptionItemValue kFin4EuOn[] = {
    {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kFin4Na, 0}, {kFin4Ne, 0},
    {kFin4NoPunch, 0}, {kCfTray, 0},  {kFin2Dom, 0},   {kDuplex, 1},         {kMailbox, 0}, {0, 0}};
constexpr OptionItemValue kFin4NeOn[] = {
    {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kFin4Na, 0}, {kFin4Eu, 0},
    {kFin4NoPunch, 0}, {kCfTray, 0},  {kFin2Dom, 0},   {kDuplex, 1},         {kMailbox, 0}, {0, 0}};
constexpr OptionItemValue kFin4NoPunchOn[] = {
    {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kFin4Na, 0}, {kFin4Eu, 0},
    {kFin4Ne, 0},    {kCfTray, 0},    {kFin2Dom, 0},   {kDuplex, 1},         {kMailbox, 0}, {0, 0}};
constexpr OptionItemValue kFin2DomOn[] = {
    {kFin2000Na, 0}, {kFin2000Eu, 0}, {kFin2000Ne, 0}, {kFin2000NoPunch, 0}, {kFin4Na, 0}, {kFin4Eu, 0},
    {kFin4Ne, 0},    {kFin4NoPunch, 0}, {kCfTray, 0},  {kDuplex, 1},         {kMailbox, 0}, {0, 0}};

// Option ids (value ids of the option list, each its own text).
constexpr OptionComboRow kOptionCombos[] = {
    {272, kManual, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1},
    {148, kMailbox, 1, 0, 0, nullptr, nullptr, kMailboxOn, nullptr, 0, 1},
    {146, kDuplex, 1, 0, 0, nullptr, nullptr, nullptr, kDuplexOff, 0, 1},
    {145, kHdd, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {365, kOneStep, 1, kOneStepCount, 1, nullptr, nullptr, kTray3OnlyOn, nullptr, 1, 1},
    {273, kBank, 1, 0, 0, nullptr, nullptr, kBankOn, nullptr, 1, 1},
    {274, kLct1, 1, 0, 0, nullptr, nullptr, kMassOn, nullptr, 1, 1},
    {364, kFin2000, 1, 0, 0, nullptr, nullptr, kFin2000On, nullptr, 0, 1},
    {389, kFin2000Na, 1, 0, 0, nullptr, nullptr, kFin2000NaOn, nullptr, 0, 1},
    {390, kFin2000Eu, 1, 0, 0, nullptr, nullptr, kFin2000EuOn, nullptr, 0, 1},
    {391, kFin2000Ne, 1, 0, 0, nullptr, nullptr, kFin2000NeOn, nullptr, 0, 1},
    {412, kFin2000NoPunch, 1, 0, 0, nullptr, nullptr, kFin2000NoPunchOn, nullptr, 0, 1},
    {605, kMemory, 605, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {607, kMemory, 607, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {609, kMemory, 609, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {613, kMemory, 613, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {867, kFin1Dom, 1, 0, 0, nullptr, nullptr, kFin1DomOn, nullptr, 0, 1},
    {825, kFin4Na, 1, 0, 0, nullptr, nullptr, kFin4NaOn, nullptr, 0, 1},
    {13074, kFin4Eu, 1, 0, 0, nullptr, nullptr, kFin4EuOn, nullptr, 0, 1},
    {13032, kFin4Ne, 1, 0, 0, nullptr, nullptr, kFin4NeOn, nullptr, 0, 1},
    {824, kFin4NoPunch, 1, 0, 0, nullptr, nullptr, kFin4NoPunchOn, nullptr, 0, 1},
    {13033, kFin2Dom, 1, 0, 0, nullptr, nullptr, kFin2DomOn, nullptr, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
static_assert(std::size(kOptionCombos) == 23);

bool Holds(SettingsContext* ctx, std::uint16_t item, std::int32_t valueId) {
  return static_cast<std::int64_t>(CtxGetItemValueId(ctx, item)) == valueId;
}

void Apply(SettingsContext* ctx, const OptionItemValue* list) {
  for (; list != nullptr && list->item != 0; ++list) {
    CtxSetItemValueId(ctx, list->item, static_cast<std::uint64_t>(static_cast<std::uint32_t>(list->valueId)));
  }
}

std::uint32_t FlagsOf(const OptionComboRow* row) {
  return (row->rebuild != 0 ? kOptionRebuildTrays : 0u) | (row->repaint != 0 ? kOptionRepaintOptions : 0u);
}

}  // namespace

const OptionComboRow* UiGetOptionComboTable(std::uint32_t) { return kOptionCombos; }

const OptionComboRow* OptionFindRow(std::uint16_t optionId, const OptionComboRow* table) {
  if (optionId == 0) return nullptr;
  for (const OptionComboRow* row = table != nullptr ? table : kOptionCombos; row->optionId != 0; ++row) {
    if (row->optionId == optionId) return row;
  }
  return nullptr;
}

bool OptionIsOn(SettingsContext* ctx, const OptionComboRow* row) {
  if (row == nullptr || !Holds(ctx, row->itemA, row->valueA)) return false;
  return row->itemB == 0 || Holds(ctx, row->itemB, row->valueB);
}

bool OptionIsGreyed(SettingsContext* ctx, const OptionComboRow* row) {
  return row != nullptr && row->grey != nullptr && Holds(ctx, row->grey->item, row->grey->valueId);
}

void OptionSwitch(SettingsContext* ctx, const OptionComboRow* row, bool on) {
  if (row == nullptr) return;
  if (on) {
    CtxSetItemValueId(ctx, row->itemA, static_cast<std::uint32_t>(row->valueA));
    if (row->itemB != 0) CtxSetItemValueId(ctx, row->itemB, static_cast<std::uint32_t>(row->valueB));
    Apply(ctx, row->onList);
    return;
  }
  // A choice (the memory sizes) is not cleared by 1 - value: its off list
  // puts the default choice back.
  if (row->valueA == 0 || row->valueA == 1) CtxSetItemValueId(ctx, row->itemA, static_cast<std::uint32_t>(1 - row->valueA));
  Apply(ctx, row->offList);
}

std::uint32_t OptionApplyDependents(SettingsContext* ctx, const OptionComboRow* toggled,
                                    const OptionComboRow* table) {
  const OptionComboRow* rows = table != nullptr ? table : kOptionCombos;
  std::uint32_t flags = 0;
  for (const OptionComboRow* row = rows; row->optionId != 0; ++row) {
    const OptionDependent* first = row->dependents;
    if (first == nullptr || first->marker == 0 || !OptionIsOn(ctx, row)) continue;
    bool anyOn = false;
    for (const OptionDependent* d = first; d->marker != 0 && !anyOn; ++d) {
      anyOn = OptionIsOn(ctx, OptionFindRow(d->optionId, rows));
    }
    if (anyOn) continue;
    const OptionComboRow* pick = OptionFindRow(first->optionId, rows);
    if (pick != nullptr && pick == toggled) {
      pick = first[1].marker != 0 ? OptionFindRow(first[1].optionId, rows) : nullptr;
    }
    if (pick == nullptr) continue;
    CtxSetItemValueId(ctx, pick->itemA, static_cast<std::uint32_t>(pick->valueA));
    if (pick->itemB != 0) CtxSetItemValueId(ctx, pick->itemB, static_cast<std::uint32_t>(pick->valueB));
    flags |= FlagsOf(pick);
  }
  return flags;
}
