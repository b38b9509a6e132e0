// The options dialog's combination table and the switching of its rows.
#include "code64/ui64/pages/option_combos.h"

#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"

namespace {

// Device items of the options.
constexpr std::int32_t kMemory128 = 605, kMemoryTypeDefault = 200;

// Applied when option 148 is switched on: it clears thirteen items, namely the eleven finisher
// items and the CFUnit and CFTray items. The finishers' own on lists clear
// kdmOutputOptionTypeMailbox2 in return, so whichever side is ticked last wins. CFUnit and CFTray
// have no row in kOptionCombos, so lists like this one are how the table reaches them. The {0, 0}
// entry ends the list for Apply and must stay last.
constexpr OptionItemValue kMailboxOn[] = {
    {item::kdmOutputOptionTypeFin2000, 0},        {item::kdmOutputOptionTypeFin2000NA, 0},
    {item::kdmOutputOptionTypeFin2000EU, 0},      {item::kdmOutputOptionTypeFin2000NE, 0},
    {item::kdmOutputOptionTypeFin2000NoPunch, 0}, {item::kdmOutputOptionTypeCFUnit, 0},
    {item::kdmOutputOptionTypeCFTray, 0},         {item::kdmOutputOption2TypeFIN4NA2, 0},
    {item::kdmOutputOption2TypeFIN4EU, 0},        {item::kdmOutputOption2TypeFIN4NE, 0},
    {item::kdmOutputOption2TypeFIN4NoPunch, 0},   {item::kdmOutputOption2TypeFin1Dom, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},       {0, 0}};
// The counterpart of the {kdmSourceOptionTypeDuplex, 1} entry in each finisher's on list: a
// finisher brings the duplex unit with it, so taking the unit away must take away all eleven
// finishers, and CFTray too. A new finisher that needs the duplex unit has to be added here as
// well as getting its own on list. The mailbox is not in the list and survives.
constexpr OptionItemValue kDuplexOff[] = {{item::kdmOutputOptionTypeFin2000, 0},
                                          {item::kdmOutputOptionTypeFin2000NA, 0},
                                          {item::kdmOutputOptionTypeFin2000EU, 0},
                                          {item::kdmOutputOptionTypeFin2000NE, 0},
                                          {item::kdmOutputOptionTypeFin2000NoPunch, 0},
                                          {item::kdmOutputOptionTypeCFTray, 0},
                                          {item::kdmOutputOption2TypeFIN4NA2, 0},
                                          {item::kdmOutputOption2TypeFIN4EU, 0},
                                          {item::kdmOutputOption2TypeFIN4NE, 0},
                                          {item::kdmOutputOption2TypeFIN4NoPunch, 0},
                                          {item::kdmOutputOption2TypeFin1Dom, 0},
                                          {item::kdmOutputOption2TypeFin2Dom, 0},
                                          {0, 0}};
// This list and the next two keep 1Step, Bank and LCT1 exclusive: switching one on clears the
// other two. An item added to the group needs an entry in the lists of all the others.
constexpr OptionItemValue kTray3OnlyOn[] = {
    {item::kdmSourceOptionTypeBank, 0}, {item::kdmSourceOptionTypeLCT1, 0}, {0, 0}};
// 1Step is cleared together with kdm1StepOptionNum, because row 365 describes its option by both
// items. Clearing the pair leaves no number behind for an option that is off.
constexpr OptionItemValue kBankOn[] = {
    {item::kdmSourceOptionTypeLCT1, 0}, {item::kdmSourceOptionType1Step, 0}, {item::kdm1StepOptionNum, 0}, {0, 0}};
constexpr OptionItemValue kMassOn[] = {
    {item::kdmSourceOptionTypeBank, 0}, {item::kdmSourceOptionType1Step, 0}, {item::kdm1StepOptionNum, 0}, {0, 0}};
// Fin2000 and Fin1Dom form a pair of their own: each clears the other, and neither list names the
// NA, EU, NE, NoPunch, FIN4 or Fin2Dom items.
constexpr OptionItemValue kFin2000On[] = {{item::kdmOutputOptionTypeMailbox2, 0},
                                          {item::kdmSourceOptionTypeDuplex, 1},
                                          {item::kdmOutputOptionTypeCFTray, 0},
                                          {item::kdmOutputOption2TypeFin1Dom, 0},
                                          {0, 0}};
// The Fin2000 family: the mailbox off, the duplex unit on, the others off.
constexpr OptionItemValue kFin2000NaOn[] = {
    {item::kdmOutputOptionTypeMailbox2, 0},       {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeFin2000EU, 0},      {item::kdmOutputOptionTypeFin2000NE, 0},
    {item::kdmOutputOptionTypeFin2000NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},       {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},        {item::kdmOutputOption2TypeFIN4NoPunch, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},       {0, 0}};
// The nine items Fin2000NA, EU, NE and NoPunch, the four FIN4 ones and Fin2Dom exclude one
// another, so each of their lists names the other eight. A list leaves out its own item:
// OptionSwitch sets that item first and applies the list afterwards, so an entry for EU here would
// switch EU off again at once.
constexpr OptionItemValue kFin2000EuOn[] = {
    {item::kdmOutputOptionTypeMailbox2, 0},       {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeFin2000NA, 0},      {item::kdmOutputOptionTypeFin2000NE, 0},
    {item::kdmOutputOptionTypeFin2000NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},       {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},        {item::kdmOutputOption2TypeFIN4NoPunch, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},       {0, 0}};
constexpr OptionItemValue kFin2000NeOn[] = {
    {item::kdmOutputOptionTypeMailbox2, 0},       {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeFin2000NA, 0},      {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},       {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},        {item::kdmOutputOption2TypeFIN4NoPunch, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},       {0, 0}};
constexpr OptionItemValue kFin2000NoPunchOn[] = {
    {item::kdmOutputOptionTypeMailbox2, 0},  {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeFin2000NA, 0}, {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},  {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},   {item::kdmOutputOption2TypeFIN4NoPunch, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},  {0, 0}};
// Memory is a choice of one value id, not an on/off item, so switching a size off means going back
// to a default. With 607 held, unticking it writes type 200 and memory 605, and row 605 then shows
// as on. Unticking 605 writes 605 again, so that row stays ticked.
constexpr OptionItemValue kMemoryOff[] = {
    {item::kdmMemoryType, kMemoryTypeDefault}, {item::kdmPrinterMemory, kMemory128}, {0, 0}};
// Mirrors kFin2000On. The order of the entries carries no meaning as long as no item appears
// twice, since Apply just writes one after another.
constexpr OptionItemValue kFin1DomOn[] = {{item::kdmOutputOptionTypeFin2000, 0},
                                          {item::kdmOutputOptionTypeCFTray, 0},
                                          {item::kdmSourceOptionTypeDuplex, 1},
                                          {item::kdmOutputOptionTypeMailbox2, 0},
                                          {0, 0}};
// The multi-function finishers: the other finishers off, the duplex unit on,
// the mailbox off.
constexpr OptionItemValue kFin4NaOn[] = {
    {item::kdmOutputOptionTypeFin2000NA, 0},    {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0},    {item::kdmOutputOptionTypeFin2000NoPunch, 0},
    {item::kdmOutputOption2TypeFIN4EU, 0},      {item::kdmOutputOption2TypeFIN4NE, 0},
    {item::kdmOutputOption2TypeFIN4NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},     {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeMailbox2, 0},     {0, 0}};
constexpr OptionItemValue kFin4EuOn[] = {
    {item::kdmOutputOptionTypeFin2000NA, 0},    {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0},    {item::kdmOutputOptionTypeFin2000NoPunch, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},     {item::kdmOutputOption2TypeFIN4NE, 0},
    {item::kdmOutputOption2TypeFIN4NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},     {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeMailbox2, 0},     {0, 0}};
constexpr OptionItemValue kFin4NeOn[] = {
    {item::kdmOutputOptionTypeFin2000NA, 0},    {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0},    {item::kdmOutputOptionTypeFin2000NoPunch, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},     {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NoPunch, 0}, {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},     {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeMailbox2, 0},     {0, 0}};
constexpr OptionItemValue kFin4NoPunchOn[] = {
    {item::kdmOutputOptionTypeFin2000NA, 0}, {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0}, {item::kdmOutputOptionTypeFin2000NoPunch, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},  {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},   {item::kdmOutputOptionTypeCFTray, 0},
    {item::kdmOutputOption2TypeFin2Dom, 0},  {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeMailbox2, 0},  {0, 0}};
// Fin2Dom clears the four national Fin2000 items and the four FIN4 items, and each of those eight
// lists clears Fin2Dom. Fin1Dom, despite the similar name, belongs to the other pair and is not
// touched here.
constexpr OptionItemValue kFin2DomOn[] = {
    {item::kdmOutputOptionTypeFin2000NA, 0}, {item::kdmOutputOptionTypeFin2000EU, 0},
    {item::kdmOutputOptionTypeFin2000NE, 0}, {item::kdmOutputOptionTypeFin2000NoPunch, 0},
    {item::kdmOutputOption2TypeFIN4NA2, 0},  {item::kdmOutputOption2TypeFIN4EU, 0},
    {item::kdmOutputOption2TypeFIN4NE, 0},   {item::kdmOutputOption2TypeFIN4NoPunch, 0},
    {item::kdmOutputOptionTypeCFTray, 0},    {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmOutputOptionTypeMailbox2, 0},  {0, 0}};

// Option ids (value ids of the option list, each its own text).
constexpr OptionComboRow kOptionCombos[] = {
    {272, item::kdmSourceOptionTypeManual, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1},
    {148, item::kdmOutputOptionTypeMailbox2, 1, 0, 0, nullptr, nullptr, kMailboxOn, nullptr, 0, 1},
    {146, item::kdmSourceOptionTypeDuplex, 1, 0, 0, nullptr, nullptr, nullptr, kDuplexOff, 0, 1},
    {145, item::kdmOutputOptionTypeHDD, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {365, item::kdmSourceOptionType1Step, 1, item::kdm1StepOptionNum, 1, nullptr, nullptr, kTray3OnlyOn, nullptr, 1, 1},
    {273, item::kdmSourceOptionTypeBank, 1, 0, 0, nullptr, nullptr, kBankOn, nullptr, 1, 1},
    {274, item::kdmSourceOptionTypeLCT1, 1, 0, 0, nullptr, nullptr, kMassOn, nullptr, 1, 1},
    {364, item::kdmOutputOptionTypeFin2000, 1, 0, 0, nullptr, nullptr, kFin2000On, nullptr, 0, 1},
    {389, item::kdmOutputOptionTypeFin2000NA, 1, 0, 0, nullptr, nullptr, kFin2000NaOn, nullptr, 0, 1},
    {390, item::kdmOutputOptionTypeFin2000EU, 1, 0, 0, nullptr, nullptr, kFin2000EuOn, nullptr, 0, 1},
    {391, item::kdmOutputOptionTypeFin2000NE, 1, 0, 0, nullptr, nullptr, kFin2000NeOn, nullptr, 0, 1},
    {412, item::kdmOutputOptionTypeFin2000NoPunch, 1, 0, 0, nullptr, nullptr, kFin2000NoPunchOn, nullptr, 0, 1},
    {605, item::kdmPrinterMemory, 605, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {607, item::kdmPrinterMemory, 607, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {609, item::kdmPrinterMemory, 609, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {613, item::kdmPrinterMemory, 613, 0, 0, nullptr, nullptr, nullptr, kMemoryOff, 0, 1},
    {867, item::kdmOutputOption2TypeFin1Dom, 1, 0, 0, nullptr, nullptr, kFin1DomOn, nullptr, 0, 1},
    {825, item::kdmOutputOption2TypeFIN4NA2, 1, 0, 0, nullptr, nullptr, kFin4NaOn, nullptr, 0, 1},
    {13074, item::kdmOutputOption2TypeFIN4EU, 1, 0, 0, nullptr, nullptr, kFin4EuOn, nullptr, 0, 1},
    {13032, item::kdmOutputOption2TypeFIN4NE, 1, 0, 0, nullptr, nullptr, kFin4NeOn, nullptr, 0, 1},
    {824, item::kdmOutputOption2TypeFIN4NoPunch, 1, 0, 0, nullptr, nullptr, kFin4NoPunchOn, nullptr, 0, 1},
    {13033, item::kdmOutputOption2TypeFin2Dom, 1, 0, 0, nullptr, nullptr, kFin2DomOn, nullptr, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
// Twenty-two options and the closing zero row. The searches and OptionApplyDependents stop at
// optionId 0 and know no length, so the zero row must stay last. Adding or removing an option
// means changing this number too, which catches a row dropped by accident.
static_assert(std::size(kOptionCombos) == 23);

// The item's id is widened for the comparison, not cut down to 32 bits, so a larger id cannot
// match through its low half alone.
bool Holds(SettingsContext* ctx, std::uint16_t item, std::int32_t valueId) {
  return static_cast<std::int64_t>(CtxGetItemValueId(ctx, item)) == valueId;
}

// Writes the entries in order until item 0; a null list writes nothing, which is how rows without
// an on or off list pass through. The step through uint32_t prevents sign extension: a valueId of
// -1 would be stored as 4294967295, not as a 64-bit value with all bits set.
void Apply(SettingsContext* ctx, const OptionItemValue* list) {
  for (; list != nullptr && list->item != 0; ++list) {
    CtxSetItemValueId(ctx, list->item, static_cast<std::uint64_t>(static_cast<std::uint32_t>(list->valueId)));
  }
}

// Turns a row's two marks into the bits OptionApplyDependents returns. A row with only repaint set
// gives kOptionRepaintOptions alone, and one with both gives the two bits together.
std::uint32_t FlagsOf(const OptionComboRow* row) {
  return (row->rebuild != 0 ? kOptionRebuildTrays : 0u) | (row->repaint != 0 ? kOptionRepaintOptions : 0u);
}

}  // namespace

// The argument is ignored: every caller gets the same constant table, which lives as long as the
// program and is not to be freed.
const OptionComboRow* UiGetOptionComboTable(std::uint32_t) { return kOptionCombos; }

// Returns the first row with the id, or null when there is none. A null table means kOptionCombos.
// Id 0 is refused at the start because it marks the closing row. OptionIsOn, OptionIsGreyed and
// OptionSwitch all accept the null result, so callers may pass it on untested.
const OptionComboRow* OptionFindRow(std::uint16_t optionId, const OptionComboRow* table) {
  if (optionId == 0) return nullptr;
  for (const OptionComboRow* row = table != nullptr ? table : kOptionCombos; row->optionId != 0; ++row) {
    if (row->optionId == optionId) return row;
  }
  return nullptr;
}

// Nothing is stored about ticks: a row's state is read from the context's items each time. An
// itemB of 0 means there is no second condition. Row 365 has one, so it is on only while 1Step and
// kdm1StepOptionNum both hold 1.
bool OptionIsOn(SettingsContext* ctx, const OptionComboRow* row) {
  if (row == nullptr || !Holds(ctx, row->itemA, row->valueA)) return false;
  return row->itemB == 0 || Holds(ctx, row->itemB, row->valueB);
}

// Tests the single entry grey points at and does not walk on to a closing entry as Apply does. A
// null row, or a row without a grey entry, is never greyed.
bool OptionIsGreyed(SettingsContext* ctx, const OptionComboRow* row) {
  return row != nullptr && row->grey != nullptr && Holds(ctx, row->grey->item, row->grey->valueId);
}

// Does not look at greying or at the current state, so the caller decides both. The lists of other
// rows are not run for the items changed here: one switch goes one level deep, and a list
// therefore has to name everything its option affects.
void OptionSwitch(SettingsContext* ctx, const OptionComboRow* row, bool on) {
  if (row == nullptr) return;
  if (on) {
    CtxSetItemValueId(ctx, row->itemA, static_cast<std::uint32_t>(row->valueA));
    if (row->itemB != 0) CtxSetItemValueId(ctx, row->itemB, static_cast<std::uint32_t>(row->valueB));
    // Runs after itemA and itemB are set, so the list has the last word. Switching 389 on first
    // sets Fin2000NA to 1, then clears the mailbox, sets the duplex unit to 1 and clears the
    // competing finishers.
    Apply(ctx, row->onList);
    return;
  }
  // A choice (the memory sizes) is not cleared by 1 - value: its off list
  // puts the default choice back.
  if (row->valueA == 0 || row->valueA == 1) CtxSetItemValueId(ctx, row->itemA, static_cast<std::uint32_t>(1 - row->valueA));
  // Runs for a plain option as well as for a choice. Switching 146 off writes 1 - 1 = 0 to the
  // duplex item and then clears the items of kDuplexOff. An itemB is not written on the way off;
  // OptionIsOn already fails on itemA.
  Apply(ctx, row->offList);
}

// Keeps the rule that a row which is on and has dependents has at least one of them on. When none
// is, it switches one on and returns the rebuild and repaint bits of the rows it picked. It is
// meant to run after OptionSwitch, and toggled must come from the same table, because rows are
// compared by address. The walk is a single pass: later rows see what earlier picks changed, but
// earlier rows are not visited again.
std::uint32_t OptionApplyDependents(SettingsContext* ctx, const OptionComboRow* toggled,
                                    const OptionComboRow* table) {
  const OptionComboRow* rows = table != nullptr ? table : kOptionCombos;
  std::uint32_t flags = 0;
  for (const OptionComboRow* row = rows; row->optionId != 0; ++row) {
    const OptionDependent* first = row->dependents;
    if (first == nullptr || first->marker == 0 || !OptionIsOn(ctx, row)) continue;
    bool anyOn = false;
    for (const OptionDependent* d = first; d->marker != 0 && !anyOn; ++d) {
      // A dependent id without a row in the table gives null here and counts as off.
      anyOn = OptionIsOn(ctx, OptionFindRow(d->optionId, rows));
    }
    if (anyOn) continue;
    const OptionComboRow* pick = OptionFindRow(first->optionId, rows);
    // The option the user has just unticked must not come straight back. With dependents A and B,
    // both off after A was unticked, the pick moves from A to B. If A is the only dependent,
    // nothing is picked.
    if (pick != nullptr && pick == toggled) {
      pick = first[1].marker != 0 ? OptionFindRow(first[1].optionId, rows) : nullptr;
    }
    if (pick == nullptr) continue;
    // Writes just the pick's own items; its on list is not applied.
    CtxSetItemValueId(ctx, pick->itemA, static_cast<std::uint32_t>(pick->valueA));
    if (pick->itemB != 0) CtxSetItemValueId(ctx, pick->itemB, static_cast<std::uint32_t>(pick->valueB));
    flags |= FlagsOf(pick);
  }
  return flags;
}
