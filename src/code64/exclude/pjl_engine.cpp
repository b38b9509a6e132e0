// The PJL command engine: recorded values, applying lines, the punch and
// booklet mappings, force feed, the change text and the trials.
#include "code64/exclude/pjl_engine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "platform/text/text.h"

namespace {

bool Recorded(const ExcHandle* h, std::uint32_t id, std::int32_t* value = nullptr) {
  return PjlIsRecorded(&h->slots, id, value) != 0;
}

std::int32_t RecordedValue(const ExcHandle* h, std::uint32_t id) {
  std::int32_t v = 0;
  PjlIsRecorded(&h->slots, id, &v);
  return v;
}

std::int32_t StoredValue(SettingsContext* ctx, std::uint32_t id) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, static_cast<std::uint16_t>(id)));
}

void Store(SettingsContext* ctx, std::uint32_t id, std::int32_t value) {
  if (id != 0 && id <= kPjlItemLastStored) {
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(id), static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
  }
}

// Position of a punch type inside its base: 0 top, 1 right, 2 left.
int PunchPosition(std::int32_t v) {
  switch (v) {
    case 2: case 18: case 34: case 50: return 1;
    case 3: case 19: case 35: case 51: case 66: return 2;
    default: return 0;
  }
}
std::int32_t StripPunchPosition(std::int32_t v) {
  switch (v) {
    case 2: case 18: case 34: case 50: return v - 1;
    case 3: case 19: case 35: case 51: return v - 2;
    default: return v;
  }
}
int BindingPosition(std::int32_t v) {
  switch (v) {
    case 2: case 18: case 21: return 1;
    case 3: case 19: case 22: return 2;
    default: return 0;
  }
}
std::int32_t StripBindingPosition(std::int32_t v) {
  switch (v) {
    case 2: case 18: case 21: return v - 1;
    case 3: case 19: case 22: return v - 2;
    default: return v;
  }
}

// A NUL-terminated copy of a text's bytes, or null.
char* CopyText(const char* data, std::int32_t length) {
  auto* copy = static_cast<char*>(MemAllocZero(static_cast<std::size_t>(length) + 1));
  if (copy != nullptr && length > 0) std::memcpy(copy, data, static_cast<std::size_t>(length));
  return copy;
}

struct UpdateLine {
  bool present = false;
  char key[kPjlFieldSize] = {};
  char value[kPjlFieldSize] = {};
  explicit UpdateLine(const char* line) { present = line != nullptr && PjlParseSetLine(line, key, value) > 0; }
  bool Names(const char* k) const { return present && std::strcmp(key, k) == 0; }
};

// Walks the lines of a text: fn(key, value) for each until the end or a
// malformed line.
template <typename Fn>
void ForEachLine(const char* text, Fn fn) {
  if (text == nullptr) return;
  char key[kPjlFieldSize], value[kPjlFieldSize];
  for (std::size_t offset = 0;;) {
    int n = PjlParseSetLine(text + offset, key, value);
    if (n <= 0) return;
    fn(key, value);
    offset += static_cast<std::size_t>(n);
  }
}

// The value of key in text; false when no line has the key.
bool FindValue(const char* text, const char* key, char* value) {
  std::int32_t at = PjlFindKeyValue(text, key, value);
  char k[kPjlFieldSize], v[kPjlFieldSize];
  return text != nullptr && PjlParseSetLine(text + at, k, v) > 0 && std::strcmp(k, key) == 0;
}

void WriteListOption(PjlText* out, const ExcHandle* h, const PjlOptionRow* row, std::int32_t value) {
  if ((row->flags & kPjlRowModelDriven) != 0) {
    const void* node = nullptr;
    MdlNodeView view{};
    if (!PjlFindItemNode(h->context, row->item, row->variant, &node, &view)) return;
    char text[kPjlFieldSize];
    std::size_t n = PjlFormatNodeValue(h->context, &view, row->kind, row->item,
                                       static_cast<std::uint32_t>(value), text, sizeof text);
    std::int32_t start = out->length;
    if (n == 0 || n > sizeof text || PjlWriteNodeLine(out, &view, text) != 0) return;
    // The engine reads its texts back line by line: a model whose command
    // texts do not make one "@PJL SET" line leaves the option out, so that
    // the lines after it are not lost to the comparison with the base.
    char key[kPjlFieldSize], parsed[kPjlFieldSize];
    if (PjlParseSetLine(out->data + start, key, parsed) != out->length - start) PjlTextTruncate(out, start);
    return;
  }
  const PjlChoiceRow* choice = PjlChooseRowChoice(row, &h->slots, value);
  if (choice == nullptr) return;
  std::int32_t start = out->length;
  if (PjlWriteSetLine(out, PjlRowKey(row, choice), choice->text) != 0) return;
  // A refused extra line leaves the option out whole.
  if (PjlWriteExtraLines(out, choice->extraLines, choice->extraCount) != 0) PjlTextTruncate(out, start);
}

void WriteValueOption(PjlText* out, const ExcHandle* h, const PjlOptionRow* row, std::int32_t value) {
  char text[kPjlFieldSize];
  if ((row->flags & kPjlRowModelDriven) != 0) {
    WriteListOption(out, h, row, value);
    return;
  }
  std::size_t n = PjlFormatRowValue(row, &h->slots, value, text, sizeof text);
  if (n != 0 && n <= sizeof text && row->name != nullptr) PjlWriteSetLine(out, row->name, text);
}

// Stores a text option's value (quoted or not) into its text item; false
// when the item has no text field or the text does not fit it with its
// terminator (cutting it would store another text).
bool StoreText(SettingsContext* ctx, std::uint32_t id, const char* value) {
  SettingsItem* item = id <= 0xFFFF ? CtxFindItem(ctx, static_cast<std::uint16_t>(id)) : nullptr;
  if (item == nullptr) return false;
  std::size_t n = std::strlen(value);
  if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
    ++value;
    n -= 2;
  }
  const ValueKind kind = ItemTypeKind(item->type);
  const std::size_t field = ItemTypeSize(item->type);
  // Worst case: a token of the parser's field, one character per byte.
  char text[kPjlFieldSize] = {};
  WCHAR wide[kPjlFieldSize] = {};
  if (n >= kPjlFieldSize) return false;
  std::memcpy(text, value, n);
  if (IsWideTextKind(kind)) {
    // The text is in the ANSI code page, as the writer produces it.
    int chars = n == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), wide,
                                                 static_cast<int>(kPjlFieldSize) - 1);
    if ((n != 0 && chars <= 0) || (static_cast<std::size_t>(chars) + 1) * sizeof(WCHAR) > field) return false;
    return CtxSetItemText(ctx, item, wide) != nullptr;
  }
  if (!IsNarrowTextKind(kind) || n + 1 > field) return false;
  // The field takes its whole size from the source: the text and zeros.
  std::vector<char> bytes(field, '\0');
  std::memcpy(bytes.data(), text, n);
  CtxSetItemValue(ctx, static_cast<std::uint16_t>(id), reinterpret_cast<std::uintptr_t>(bytes.data()));
  return true;
}

// Replaces an owned text with a copy of buffer's bytes; false when the copy
// cannot be made (the old text kept).
bool ReplaceText(char** text, std::int32_t* length, const PjlText& buffer) {
  char* copy = CopyText(buffer.data, buffer.length);
  if (copy == nullptr) return false;
  MemFree(*text);
  *text = copy;
  *length = buffer.length + 1;
  return true;
}

}  // namespace

void PjlInitHandle(ExcHandle* h, SettingsContext* ctx, HANDLE printer) {
  std::memset(h, 0, sizeof *h);
  h->context = ctx;
  h->printer = printer;
  h->slotCount = kPjlSlotCount;
  h->options = TblGetPjlKeywords(ctx);
}

void PjlFreeHandleTexts(ExcHandle* h) {
  MemFree(h->baseText);
  MemFree(h->changeText);
  h->baseText = h->changeText = nullptr;
  h->baseLength = h->changeLength = 0;
}

int PjlRecordValue(ExcHandle* h, std::uint32_t id, std::int32_t value) {
  if (h == nullptr || id == 0 || id > static_cast<std::uint32_t>(kPjlSlotCount)) return -1;
  h->slots.recorded[id - 1] = 1;
  h->slots.values[id - 1] = value;
  return 0;
}

int PjlIsValueNew(const ExcHandle* h, std::uint32_t id, std::int32_t value) {
  if (h == nullptr || id == 0 || id > static_cast<std::uint32_t>(kPjlSlotCount)) return 0;
  std::int32_t recorded = 0;
  return Recorded(h, id, &recorded) && recorded == value ? 0 : 1;
}

void PjlSetValue(ExcHandle* h, std::uint32_t id, std::int32_t value, PjlApplyMode mode) {
  if (mode == PjlApplyMode::Base) {
    PjlRecordValue(h, id, value);
    Store(h->context, id, value);
    return;
  }
  if (PjlIsValueNew(h, id, value) == 0) return;
  PjlRecordValue(h, id, value);
  if (id <= kPjlItemLastStored) {
    Store(h->context, id, value);
    PjlApplyItemRule(h->context, id);
    PjlRefreshValues(h, 0);
  }
}

int PjlRefreshValues(ExcHandle* h, int holeSync) {
  for (std::uint32_t id = 1; id <= kPjlItemLastStored; ++id) {
    if (Recorded(h, id)) h->slots.values[id - 1] = StoredValue(h->context, id);
  }
  PjlSyncBookletFromBinding(h);
  if (holeSync != 0) PjlSyncHoleFromPunch(h);
  return 0;
}

std::int32_t PjlPunchTypeForHole(const ExcHandle* h, std::int32_t v) {
  if (v == 0 || !Recorded(h, kPjlItemPunchHole)) return v;
  std::int32_t hole = RecordedValue(h, kPjlItemPunchHole);
  if (hole == 6) return 66;
  const PjlBasePair* pairs = TblGetPunchHolePairs();
  for (int i = 0; i < TblCountPunchHolePairs(); ++i) {
    if (pairs[i].key == hole) return pairs[i].base + PunchPosition(v);
  }
  return v;
}

std::int32_t PjlHoleForPunchType(const ExcHandle* h, std::int32_t v) {
  std::int32_t recordedHole = RecordedValue(h, kPjlItemPunchHole);
  std::int32_t base = StripPunchPosition(v);
  const PjlBasePair* pairs = TblGetPunchHolePairs();
  for (int i = 0; i < TblCountPunchHolePairs(); ++i) {
    if (pairs[i].base != base) continue;
    // Holes 1 and 2 share a base: keep the two-hole kind the handle had.
    if ((recordedHole == 2 || recordedHole == 3) && pairs[i].key == 1) return 2;
    return pairs[i].key;
  }
  return recordedHole;
}

std::int32_t PjlApplyPunchHole(ExcHandle* h, const PjlOptionRow* row, const PjlChoiceRow* choice, PjlApplyMode mode) {
  std::int32_t v = choice->value;
  if (PjlEvalCondition(h->context, choice->condition) == 0) {
    for (std::uint64_t i = 0; row->choices != nullptr && i < row->choices->count; ++i) {
      if (PjlEvalCondition(h->context, row->choices->rows[i].condition) != 0) {
        v = row->choices->rows[i].value;
        break;
      }
    }
  }
  if (Recorded(h, kPjlItemPunchType)) {
    PjlSetValue(h, kPjlItemPunchHole, v, mode);
    PjlSetValue(h, kPjlItemPunchType, PjlPunchTypeForHole(h, RecordedValue(h, kPjlItemPunchType)), mode);
  }
  return v;
}

void PjlSyncPunchToHole(ExcHandle* h) {
  if (!Recorded(h, kPjlItemPunchHole)) return;
  std::int32_t stored = StoredValue(h->context, kPjlItemPunchType);
  if (PjlHoleForPunchType(h, stored) == RecordedValue(h, kPjlItemPunchHole)) return;
  Store(h->context, kPjlItemPunchType, PjlPunchTypeForHole(h, stored));
  Store(h->context, kPjlItemFuncSelectPunch, 0);
}

void PjlSyncHoleFromPunch(ExcHandle* h) {
  if (!Recorded(h, kPjlItemPunchType) || !Recorded(h, kPjlItemPunchHole)) return;
  h->slots.values[kPjlItemPunchHole - 1] = PjlHoleForPunchType(h, RecordedValue(h, kPjlItemPunchType));
}

std::int32_t PjlBindingForBooklet(const ExcHandle* h, std::int32_t v) {
  if (!Recorded(h, kPjlItemBooklet)) return v;
  std::int32_t booklet = RecordedValue(h, kPjlItemBooklet);
  const PjlBasePair* pairs = TblGetBookletPairs();
  for (int i = 0; i < TblCountBookletPairs(); ++i) {
    if (pairs[i].key == booklet) return pairs[i].base + BindingPosition(v);
  }
  return v;
}

std::int32_t PjlApplyBooklet(ExcHandle* h, const PjlOptionRow*, const PjlChoiceRow* choice, PjlApplyMode mode) {
  std::int32_t v = choice->value;
  if (Recorded(h, kPjlItemDuplexType)) {
    PjlSetValue(h, kPjlItemBooklet, v, mode);
    PjlSetValue(h, kPjlItemDuplexType, PjlBindingForBooklet(h, RecordedValue(h, kPjlItemDuplexType)), mode);
  }
  return v;
}

void PjlSyncBookletFromBinding(ExcHandle* h) {
  if (!Recorded(h, kPjlItemDuplexType) || !Recorded(h, kPjlItemBooklet)) return;
  std::int32_t base = StripBindingPosition(RecordedValue(h, kPjlItemDuplexType));
  const PjlBasePair* pairs = TblGetBookletPairs();
  for (int i = 0; i < TblCountBookletPairs(); ++i) {
    if (pairs[i].base == base) {
      h->slots.values[kPjlItemBooklet - 1] = pairs[i].key;
      return;
    }
  }
}

namespace {

// One line onto the handle's context; the result of PjlApplySetLine.
int ApplyLine(ExcHandle* h, const PjlOptionRow* row, const char* value, PjlApplyMode mode) {
  for (const PjlNode* n = row->dependencies; n != nullptr; n = n->next) {
    PjlSetValue(h, n->item, static_cast<std::int32_t>(n->value), mode);
  }
  if ((row->flags & kPjlRowModelDriven) != 0) {
    const void* node = nullptr;
    MdlNodeView view{};
    if (!PjlFindItemNode(h->context, row->item, row->variant, &node, &view)) return 0;
    if (row->kind == PjlKind::Text) {
      if (StoreText(h->context, row->item, value)) PjlRecordValue(h, row->item, 0);
      return 0;
    }
    std::uint64_t id = 0;
    if (row->kind == PjlKind::Number) {
      // A number that is not one, or that the item's field cannot hold, is
      // left out rather than cut to fit.
      std::int64_t n = 0;
      if (!PjlParseNodeNumber(&view, value, &n) || !PjlFitsItemField(h->context, row->item, n)) return 0;
      id = static_cast<std::uint64_t>(n);
    } else {
      id = PjlParseNodeValue(&view, row->kind, value);
    }
    CtxSetItemValueId(h->context, static_cast<std::uint16_t>(row->item), id);
    PjlRecordValue(h, row->item, StoredValue(h->context, row->item));
    return 0;
  }
  if (row->item == 0) return 0;
  if (row->kind == PjlKind::List || row->kind == PjlKind::Boolean) {
    const PjlChoiceRow* choice = PjlFindChoiceByText(h->context, row, value);
    if (choice == nullptr) return 0;
    for (const PjlNode* n = choice->assignments; n != nullptr; n = n->next) {
      PjlSetValue(h, n->item, static_cast<std::int32_t>(n->value), mode);
    }
    if ((choice->flags & kPjlChoiceDefault) != 0) {
      PjlRecordValue(h, row->item, StoredValue(h->context, row->item));
      return 0;
    }
    int result = 0;
    std::int32_t mapped = choice->value;
    if ((row->flags & kPjlRowPunch) != 0) {
      mapped = PjlPunchTypeForHole(h, choice->value);
      result = kPjlAppliedPunch;
    } else if ((row->flags & kPjlRowPunchHole) != 0) {
      mapped = PjlApplyPunchHole(h, row, choice, mode);
      result = kPjlAppliedPunchHole;
    } else if ((row->flags & kPjlRowBinding) != 0) {
      mapped = PjlBindingForBooklet(h, choice->value);
    } else if ((row->flags & kPjlRowBooklet) != 0) {
      mapped = PjlApplyBooklet(h, row, choice, mode);
    }
    PjlSetValue(h, row->item, mapped, mode);
    return result;
  }
  if (row->kind == PjlKind::Number) {
    std::int64_t n = 0;
    if (!PjlParseRowNumber(row, value, &n) || !PjlFitsItemField(h->context, row->item, n)) return 0;
    PjlSetValue(h, row->item, static_cast<std::int32_t>(n), mode);
    return 0;
  }
  PjlSetValue(h, row->item, PjlParseRowValue(row, value), mode);
  return 0;
}

}  // namespace

int PjlApplySetLine(ExcHandle* h, const PjlOptionRow* row, const char*, const char* value, PjlApplyMode mode) {
  if (h == nullptr || row == nullptr || value == nullptr) return 0;
  const int result = ApplyLine(h, row, value, mode);
  // A line asking for another value than the administrator's locked one
  // leaves the locked value stored; the change text built next reports the
  // line as refused.
  if (h->context != nullptr && CtxSeams().lockEnforceLockedValues != nullptr) {
    CtxSeams().lockEnforceLockedValues(h->context->printer, h->context);
  }
  return result;
}

int PjlIsOptionApplicable(const ExcHandle* h, const PjlOptionRow* row) {
  if (h == nullptr || row == nullptr) return 0;
  if (row->item == 0) return (row->flags & kPjlRowSpecial) != 0 ? 1 : 0;
  if (!Recorded(h, row->item)) return 0;
  for (const PjlNode* n = row->dependencies; n != nullptr; n = n->next) {
    if (!Recorded(h, n->item)) return 0;
  }
  return 1;
}

int PjlHasBaseItems(const ExcHandle* h) {
  const PjlItemList* base = TblGetPjlBaseItems();
  for (std::uint64_t i = 0; i < base->count; ++i) {
    if (h == nullptr || !Recorded(h, base->items[i])) return -1;
  }
  return 0;
}

int PjlWriteCurrentSettings(PjlText* out, const ExcHandle* h) {
  if (out == nullptr || h == nullptr || h->slotCount <= 0) return -1;
  std::vector<bool> written(h->options->count, false);
  const auto last = static_cast<std::uint32_t>(std::min(h->slotCount, kPjlSlotCount));
  for (std::uint32_t id = 1; id <= last; ++id) {
    if (!Recorded(h, id)) continue;
    std::uint32_t slot = id;
    const PjlOptionRow* row = PjlFindItemOption(h->options, h->context, id, kPjlUseJob);
    if (row == nullptr) {
      slot = PjlRemapItemId(id);
      row = PjlFindItemOption(h->options, h->context, slot, kPjlUseJob);
    }
    if (row == nullptr) continue;
    auto index = static_cast<std::size_t>(row - h->options->rows);
    if (written[index]) continue;
    written[index] = true;
    std::int32_t value = h->slots.values[slot - 1];
    if (row->kind == PjlKind::List || row->kind == PjlKind::Boolean) {
      WriteListOption(out, h, row, value);
    } else {
      WriteValueOption(out, h, row, value);
    }
  }
  // A line the text could not take leaves it short: not the settings.
  if (PjlTextAppendByte(out, '\0') != 0 || out->failed != 0) return -1;
  return 0;
}

void PjlDiffLines(PjlText* out, const char* base, const char* current, const char* update) {
  if (base == nullptr) return;
  UpdateLine u(update);
  ForEachLine(current, [&](const char* key, const char* value) {
    char b[kPjlFieldSize];
    PjlFindKeyValue(base, key, b);
    if (b[0] == '\0') return;
    bool same = std::strcmp(value, b) == 0;
    bool asked = u.Names(key) && std::strcmp(u.value, value) == 0;
    if ((!same && !asked) || (same && u.Names(key) && !asked)) PjlWriteSetLine(out, key, value);
  });
}

void PjlRebuildBase(PjlText* out, const ExcHandle* h, const char* base, const char* current, const char* update) {
  UpdateLine u(update);
  ForEachLine(base, [&](const char* key, const char* value) {
    char now[kPjlFieldSize];
    if (FindValue(current, key, now)) {
      PjlWriteSetLine(out, key, now);
    } else if (u.present && PjlFindOption(h->options, h->context, key, kPjlUseJob) != nullptr) {
      PjlWriteSetLine(out, key, u.Names(key) ? u.value : value);
    }
  });
}

namespace {

// Force feed matters while staple or punch is recorded and the base has a
// FORCEFEED line; the base's value then goes into baseValue.
bool ForceFeedMatters(const ExcHandle* h, char* baseValue) {
  baseValue[0] = '\0';
  if (!Recorded(h, kPjlItemFuncSelectStaple) && !Recorded(h, kPjlItemFuncSelectPunch)) return false;
  PjlFindKeyValue(h->baseText, TblGetForceFeedKey(), baseValue);
  return baseValue[0] != '\0';
}

// The feed the engine writes: the first of SEF, LEF, ALL the finishing feed
// judges accept (ALL when neither SEF nor LEF does).
const char* EngineFeed(const ExcHandle* h) {
  const char* const* names = TblGetForceFeedNames();
  const SettingsSeams& seams = CtxSeams();
  if (seams.judgeFinishFeed != nullptr && seams.judgeFinishFeed(h->context, 1) == 1) return names[0];
  if (seams.judgeFinishFeed != nullptr && seams.judgeFinishFeed(h->context, 2) == 1) return names[1];
  return names[2];
}

}  // namespace

int PjlForceFeedAllowed(const ExcHandle* h, const char* feed) {
  if (h == nullptr || feed == nullptr) return 0;
  char baseValue[kPjlFieldSize];
  if (!ForceFeedMatters(h, baseValue)) return 1;
  return std::strcmp(feed, EngineFeed(h)) == 0 ? 1 : 0;
}

int PjlHandleForceFeed(PjlText* out, const ExcHandle* h, const char* update, int append) {
  const char* key = TblGetForceFeedKey();
  char baseValue[kPjlFieldSize];
  if (!ForceFeedMatters(h, baseValue)) return 1;
  UpdateLine u(update);
  if (u.Names(key)) {
    // The application may not change force feed: its line goes back.
    if (std::strcmp(u.value, baseValue) != 0) PjlWriteSetLine(out, key, baseValue);
    return 0;
  }
  const char* feed = EngineFeed(h);
  if (append != 0) {
    if (out->length > 0 && out->data[out->length - 1] == '\0') PjlTextTruncate(out, out->length - 1);
    PjlWriteSetLine(out, key, feed);
  }
  return 1;
}

int PjlBuildChangeText(ExcHandle* h, const char* update, int applyResult) {
  if (h == nullptr) return -1;
  if (applyResult != kPjlAppliedPunchHole) {
    PjlRecomputeSettings(h->context);
    if (applyResult == kPjlAppliedPunch) PjlSyncPunchToHole(h);
    PjlRefreshValues(h, 1);
  }
  PjlOwnedText buffer;
  PjlWriteCurrentSettings(&buffer, h);
  PjlHandleForceFeed(&buffer, h, update, 1);
  // Each text below is made whole or the change fails: a text that lost a
  // line to memory would be taken as the printer's settings.
  if (buffer.failed != 0) return -1;
  // Freed however the rest ends.
  std::unique_ptr<char, void (*)(void*)> currentText(CopyText(buffer.data, buffer.length), MemFree);
  char* current = currentText.get();
  if (current == nullptr) return -1;
  PjlTextTruncate(&buffer, 0);
  PjlDiffLines(&buffer, h->baseText, current, update);
  int feedMatters = PjlHandleForceFeed(&buffer, h, update, 0);
  if (buffer.failed != 0) return -1;
  int result = 0;
  if (buffer.length > 0) result = ReplaceText(&h->changeText, &h->changeLength, buffer) ? 1 : -1;
  if (feedMatters != 0 && result != -1) {
    PjlTextTruncate(&buffer, 0);
    PjlRebuildBase(&buffer, h, h->baseText, current, update);
    if (buffer.failed != 0) {
      result = -1;
    } else if (buffer.length == 0) {
      MemFree(h->baseText);
      h->baseText = nullptr;
      h->baseLength = 0;
    } else if (!ReplaceText(&h->baseText, &h->baseLength, buffer)) {
      result = -1;
    }
  }
  return result;
}

int PjlIsChoiceAllowed(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice) {
  if (ctx == nullptr || row == nullptr || choice == nullptr) return 0;
  if ((choice->flags & kPjlChoiceRefused) != 0) return 0;
  if ((choice->flags & kPjlChoiceAlternate) != 0 && choice->condition == nullptr) return 0;
  return PjlEvalCondition(ctx, choice->condition);
}

namespace {

// What a trial may change in a context and puts back whatever way it
// leaves: the DEVMODE part of the settings block, the written marks of the
// items stored there, the modified flag and the change-flag word. The
// device and work records keep what the trial's recompute wrote into them,
// and so their items keep the marks of those writes.
class ContextSnapshot {
 public:
  explicit ContextSnapshot(SettingsContext* ctx) : ctx_(ctx) {
    if (ctx == nullptr) return;
    if (ctx->block != nullptr) devmode_.assign(ctx->block, ctx->block + DmGetTotalSize());
    if (ctx->items != nullptr && ctx->items->rows != nullptr) {
      for (int i = 0; i < ctx->items->count; ++i) flags_.push_back(ctx->items->rows[i].flags);
    }
    if (ctx->work != nullptr) {
      modified_ = ctx->work->modified;
      changeFlags_ = ctx->work->changeFlags;
    }
  }
  ~ContextSnapshot() {
    if (ctx_ == nullptr) return;
    if (!devmode_.empty()) std::memcpy(ctx_->block, devmode_.data(), devmode_.size());
    std::int32_t modified = modified_;
    std::uint32_t changeFlags = changeFlags_;
    for (std::size_t i = 0; i < flags_.size(); ++i) {
      SettingsItem& item = ctx_->items->rows[i];
      if (item.flags == flags_[i]) continue;
      if (ItemTypePart(item.type) == ItemPart::Devmode) {
        item.flags = flags_[i];
      } else {
        // Written by the trial and kept: its write stays visible.
        modified = 1;
        changeFlags |= static_cast<std::uint32_t>(item.changeBits & kChangeBitsPostMask);
      }
    }
    if (ctx_->work != nullptr) {
      ctx_->work->modified = modified;
      ctx_->work->changeFlags = changeFlags;
    }
  }
  ContextSnapshot(const ContextSnapshot&) = delete;
  ContextSnapshot& operator=(const ContextSnapshot&) = delete;

 private:
  SettingsContext* ctx_;
  std::vector<BYTE> devmode_;
  std::vector<std::uint64_t> flags_;
  std::int32_t modified_ = 0;
  std::uint32_t changeFlags_ = 0;
};

// The context's snapshot and the handle's recorded values.
class TrialSnapshot {
 public:
  explicit TrialSnapshot(ExcHandle* h)
      : h_(h), slots_(h != nullptr ? h->slots : PjlSlots{}), context_(h != nullptr ? h->context : nullptr) {}
  ~TrialSnapshot() {
    if (h_ != nullptr) h_->slots = slots_;
  }
  TrialSnapshot(const TrialSnapshot&) = delete;
  TrialSnapshot& operator=(const TrialSnapshot&) = delete;

 private:
  ExcHandle* h_;
  PjlSlots slots_;
  ContextSnapshot context_;
};

void StoreAndRecord(ExcHandle* h, const PjlNode* list) {
  for (const PjlNode* n = list; n != nullptr; n = n->next) {
    Store(h->context, n->item, static_cast<std::int32_t>(n->value));
    PjlRecordValue(h, n->item, static_cast<std::int32_t>(n->value));
  }
}

}  // namespace

int PjlTestValueByTrial(ExcHandle* h, const PjlOptionRow* row, const PjlChoiceRow* choice, std::uint64_t value,
                        const char* text) {
  if (h == nullptr || row == nullptr || h->baseText == nullptr) return 0;
  if (choice != nullptr && PjlIsChoiceAllowed(h->context, row, choice) == 0) return 0;
  TrialSnapshot snapshot(h);
  // Texts that cannot be had fail the export around: a trial without them
  // would answer "not allowed" for an allowed value.
  PjlOwnedText trial, current, diff;
  int answer = 0;
  {
    bool lineMade = false;
    if (choice != nullptr) {
      if ((choice->flags & kPjlChoiceDefault) == 0) {
        Store(h->context, row->item, choice->value);
        PjlRecordValue(h, row->item, choice->value);
      }
      StoreAndRecord(h, row->dependencies);
      StoreAndRecord(h, choice->assignments);
      lineMade = PjlWriteSetLine(&trial, PjlRowKey(row, choice), choice->text) == 0;
    } else {
      const void* node = nullptr;
      MdlNodeView view{};
      if (row->item != 0 && row->item <= kPjlItemLastStored) {
        CtxSetItemValueId(h->context, static_cast<std::uint16_t>(row->item), value);
      }
      PjlRecordValue(h, row->item, StoredValue(h->context, row->item));
      lineMade = text != nullptr && PjlFindItemNode(h->context, row->item, row->variant, &node, &view) &&
                 PjlWriteNodeLine(&trial, &view, text) == 0;
    }
    if ((row->flags & kPjlRowBooklet) != 0 && Recorded(h, kPjlItemDuplexType)) {
      Store(h->context, kPjlItemDuplexType, PjlBindingForBooklet(h, RecordedValue(h, kPjlItemDuplexType)));
    }
    if ((row->flags & kPjlRowPunchHole) != 0 && Recorded(h, kPjlItemPunchType)) {
      std::int32_t three = PjlPunchTypeForHole(h, 3);
      Store(h->context, kPjlItemPunchType, three);
      PjlApplyItemRule(h->context, kPjlItemPunchType);
      if (StoredValue(h->context, kPjlItemPunchType) != three) {
        Store(h->context, kPjlItemPunchType, PjlPunchTypeForHole(h, 1));
      }
    }
    if (lineMade) {
      PjlRecomputeSettings(h->context);
      bool keepHole = Recorded(h, kPjlItemPunchHole) && Recorded(h, kPjlItemPunchType) &&
                      Recorded(h, kPjlItemFuncSelectPunch);
      PjlRefreshValues(h, keepHole ? 0 : 1);
      PjlWriteCurrentSettings(&current, h);
      PjlDiffLines(&diff, h->baseText, current.data, trial.data);
      answer = diff.length == 0 ? 1 : 0;
    }
    // A text short of a line would judge an allowed value refused.
    if (trial.failed != 0 || current.failed != 0 || diff.failed != 0) throw std::bad_alloc();
  }
  return answer;
}

std::int64_t PjlTestNumberByTrial(SettingsContext* ctx, const PjlOptionRow* row, std::int64_t value) {
  if (ctx == nullptr || row == nullptr) return value;
  bool modelDriven = (row->flags & kPjlRowModelDriven) != 0;
  if (row->kind == PjlKind::List || modelDriven) {
    if (ctx->block == nullptr || row->item == 0 || row->item > kPjlItemLastStored) return value;
    ContextSnapshot snapshot(ctx);
    auto item = static_cast<std::uint16_t>(row->item);
    if (modelDriven) {
      CtxSetItemValueId(ctx, item, static_cast<std::uint64_t>(value));
    } else {
      CtxSetItemValue(ctx, item, static_cast<std::uint64_t>(value));
    }
    PjlRecomputeSettings(ctx);
    return static_cast<std::int64_t>(static_cast<std::int32_t>(CtxGetItemValue(ctx, item)));
  }
  if (row->number != nullptr && row->number->minimum <= row->number->maximum &&
      (row->number->minimum != 0 || row->number->maximum != 0)) {
    return std::clamp<std::int64_t>(value, row->number->minimum, row->number->maximum);
  }
  return value;
}
