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

}  // namespace

int PjlIsChoiceOffered(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice) {
  if (row == nullptr || choice == nullptr || PjlEvalCondition(ctx, choice->condition) == 0) return 0;
  if (row->item != kPjlItemNupType || CtxIsAnyLockOn(ctx) == 0 || CtxIsNupKindLocked(ctx) == 0) return 1;
  // The N-up kind is locked: no OFF, and only the locked kind unless every
  // kind is allowed.
  if (choice->value == 0) return 0;
  if (CtxIsNupKindAllLocked(ctx) != 0 || choice->assignments == nullptr) return 1;
  return choice->assignments->value == CtxGetItemValue(ctx, kPjlItemNupKindLocked) ? 1 : 0;
}

int PjlListAllowedValuesEx(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                           std::int32_t* count, int leaveOutDefault) {
  if (count == nullptr) return -1;
  *count = 0;
  const PjlOptionRow* row = RowWithChoices(ctx, item, kPjlUseJob);
  if (row == nullptr) return 0;
  // The list is gathered on the stack: the longest choice list in the tables
  // has 33 rows, so 64 covers every one; a longer list takes the heap.
  std::int32_t local[64];
  std::int32_t locked = 0;
  std::int32_t n = 0;
  std::int32_t* answer = nullptr;
  if (LockedValue(ctx, *row, &locked)) {
    answer = &locked;
    n = 1;
  } else {
    if (row->choices->count <= std::size(local)) {
      answer = local;
    } else {
      answer = static_cast<std::int32_t*>(MemAllocZero(row->choices->count * sizeof(std::int32_t)));
      if (answer == nullptr) return -1;
    }
    for (std::uint64_t i = 0; i < row->choices->count; ++i) {
      const PjlChoiceRow& c = row->choices->rows[i];
      if (leaveOutDefault != 0 && (c.flags & kPjlChoiceDefault) != 0) continue;
      if (PjlIsChoiceOffered(ctx, row, &c) != 0) answer[n++] = c.value;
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
