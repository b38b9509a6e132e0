// The values a setting may take on the printer as configured, from its PJL
// option row: offered choices, the N-up lock rule and the lock overrides.
#include <cstring>
#include <iterator>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/pjl/pjl_options.h"

namespace {

const PjlOptionRow* RowWithChoices(SettingsContext* ctx, std::uint16_t item, std::uint32_t use) {
  const PjlOptionRow* row = PjlFindItemOption(TblGetPjlKeywords(ctx), ctx, item, use);
  if (row == nullptr || row->choices == nullptr || row->choices->count == 0) return nullptr;
  return row;
}

// The single value a lock pins the item to, when a lock is on and one of the
// row's choices has the locked value.
bool LockedValue(SettingsContext* ctx, const PjlOptionRow& row, std::int32_t* value) {
  const PjlLockOverride* locks = TblGetLockOverrides();
  for (int i = 0; i < TblCountLockOverrides(); ++i) {
    const PjlLockOverride& lock = locks[i];
    if (lock.item == 0 || lock.item != row.item || CtxGetItemValue(ctx, lock.lockBit) == 0) continue;
    auto locked = static_cast<std::int32_t>(CtxGetItemValue(ctx, lock.lockedValue));
    for (std::uint64_t c = 0; c < row.choices->count; ++c) {
      if (row.choices->rows[c].value == locked) {
        *value = locked;
        return true;
      }
    }
  }
  return false;
}

// The N-up lock rule for a choice whose condition holds.
int NupLockAdmits(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice) {
  if (row->item != kPjlItemNupType || CtxIsAnyLockOn(ctx) == 0 || CtxIsNupKindLocked(ctx) == 0) return 1;
  // The N-up kind is locked: no OFF, and only the locked kind unless every
  // kind is allowed.
  if (choice->value == 0) return 0;
  if (CtxIsNupKindAllLocked(ctx) != 0 || choice->assignments == nullptr) return 1;
  return choice->assignments->value == CtxGetItemValue(ctx, kPjlItemNupKindLocked) ? 1 : 0;
}

}  // namespace

int PjlIsChoiceOffered(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice) {
  if (row == nullptr || choice == nullptr || PjlEvalCondition(ctx, choice->condition) == 0) return 0;
  return NupLockAdmits(ctx, row, choice);
}

namespace {

// The values a caller asks about, with a 64-bit sieve of their low bits
// that turns most other values away before the list is searched.
struct AskedValues {
  const PjlValueSet* set = nullptr;  // null: every value
  std::uint64_t sieve = 0;

  static std::uint64_t Bit(std::int32_t value) { return std::uint64_t{1} << (static_cast<std::uint32_t>(value) & 63u); }
  explicit AskedValues(const PjlValueSet* among) : set(among) {
    if (set == nullptr) return;
    for (std::size_t i = 0; i < set->count; ++i) sieve |= Bit(set->values[i]);
  }
  bool Wanted(std::int32_t value) const {
    if (set == nullptr) return true;
    if ((sieve & Bit(value)) == 0) return false;
    for (std::size_t i = 0; i < set->count; ++i) {
      if (set->values[i] == value) return true;
    }
    return false;
  }
};

// The allowed values, those not among the asked ones left out before their
// condition is evaluated (a value left out could add nothing to the list).
int ListAllowedValues(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                      std::int32_t* count, int leaveOutDefault, const PjlValueSet* among) {
  if (count == nullptr) return -1;
  *count = 0;
  const PjlOptionRow* row = RowWithChoices(ctx, item, kPjlUseJob);
  if (row == nullptr) return 0;
  const AskedValues asked(among);
  // The list is gathered on the stack: the longest choice list in the tables
  // has 33 rows, so 64 covers every one; a longer list takes the heap.
  std::int32_t local[64];
  std::int32_t locked = 0;
  std::int32_t n = 0;
  std::int32_t* answer = nullptr;
  if (LockedValue(ctx, *row, &locked)) {
    answer = &locked;
    n = asked.Wanted(locked) ? 1 : 0;
  } else {
    if (row->choices->count <= std::size(local)) {
      answer = local;
    } else {
      answer = static_cast<std::int32_t*>(MemAllocZero(row->choices->count * sizeof(std::int32_t)));
      if (answer == nullptr) return -1;
    }
    // Choices one after the other often share their condition: nothing
    // changes the context during the listing, so a condition evaluated for
    // the choice before holds or fails alike for this one.
    const PjlNode* lastCondition = nullptr;
    int lastHolds = 0;
    bool evaluated = false;
    for (std::uint64_t i = 0; i < row->choices->count; ++i) {
      const PjlChoiceRow& c = row->choices->rows[i];
      if (leaveOutDefault != 0 && (c.flags & kPjlChoiceDefault) != 0) continue;
      if (!asked.Wanted(c.value)) continue;
      if (!evaluated || c.condition != lastCondition) {
        lastCondition = c.condition;
        lastHolds = PjlEvalCondition(ctx, c.condition);
        evaluated = true;
      }
      if (lastHolds != 0 && NupLockAdmits(ctx, row, &c) != 0) answer[n++] = c.value;
    }
  }
  int result = 0;
  if (n > 0) {
    *count = n;
    if (values != nullptr && capacity >= n) {
      std::memcpy(values, answer, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    } else {
      result = 1;
    }
  }
  if (answer != &locked && answer != local) MemFree(answer);
  return result;
}

}  // namespace

int PjlListAllowedValuesEx(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                           std::int32_t* count, int leaveOutDefault) {
  return ListAllowedValues(ctx, item, capacity, values, count, leaveOutDefault, nullptr);
}

int PjlListAllowedValuesAmong(SettingsContext* ctx, std::uint16_t item, const PjlValueSet& among,
                              std::int32_t capacity, std::int32_t* values, std::int32_t* count) {
  return ListAllowedValues(ctx, item, capacity, values, count, 0, &among);
}

int PjlListAllowedValues(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                         std::int32_t* count) {
  return PjlListAllowedValuesEx(ctx, item, capacity, values, count, 0);
}

int PjlListAllowedNames(SettingsContext* ctx, std::uint16_t item, std::size_t size, char* buffer,
                        std::size_t* needed) {
  if (needed == nullptr) return -1;
  *needed = 0;
  const PjlOptionRow* row = RowWithChoices(ctx, item, kPjlUseJob | kPjlUsePrinterOption);
  if (row == nullptr) return 0;
  std::size_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < row->choices->count; ++i) {
      const PjlChoiceRow& c = row->choices->rows[i];
      if (c.text == nullptr || PjlIsChoiceOffered(ctx, row, &c) == 0) continue;
      std::size_t n = std::strlen(c.text) + 1;
      if (pass == 1) std::memcpy(buffer + at, c.text, n);
      at += n;
    }
    if (pass == 0) {
      if (at == 0) return 0;
      total = at + 1;
      *needed = total;
      if (buffer == nullptr || size < total) return 1;
    } else {
      buffer[at] = '\0';
    }
  }
  return 0;
}

void PjlInstallSeams() { CtxSeams().pjlListAllowedValues = PjlListAllowedValues; }
