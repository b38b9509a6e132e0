// Conditions, lookups, model nodes and value conversions of the PJL layer.
#include "code64/settings/pjl/pjl_options.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "platform/text/text.h"

namespace {

// The most nodes of one item that a lookup walks (a guard against a list
// that loops).
constexpr int kMaxVariants = 256;
// The most choices of one list node that a lookup walks (the same guard).
constexpr int kMaxChoices = 65536;

// Evaluates a condition list; map gives the item a node is tested on, 0 to
// leave the node out.
template <typename Map>
int EvalNodes(SettingsContext* ctx, const PjlNode* n, Map map) {
  // A list is a series of clauses that must all hold. A clause holds when one of its alternatives
  // does, and an alternative is a run of nodes joined by And. A node's connector tells what
  // follows it: And continues the alternative, EndClause closes the clause, and any other value
  // starts another alternative. For "A And B, or C, end", a failing A skips B and tries C. An
  // empty list, or one whose nodes are all left out, gives 1.
  int result = 1;
  while (n != nullptr) {
    std::uint16_t item = map(n->item);
    if (item == 0) {
      n = n->next;
      continue;
    }
    if (CtxGetItemValue(ctx, item) == n->value) {
      if (n->connector == PjlConnector::And) {
        result = 1;
        n = n->next;
        continue;
      }
      // This alternative holds, so its clause does: go past the clause.
      while (n != nullptr && n->connector != PjlConnector::EndClause) n = n->next;
      if (n == nullptr) return 1;
      result = 1;
      n = n->next;
    } else {
      // This alternative fails: try the clause's next one, if any.
      while (n != nullptr && n->connector == PjlConnector::And) n = n->next;
      // The failed alternative was the last of its clause, so the whole condition fails, whatever
      // clauses follow.
      if (n == nullptr || n->connector == PjlConnector::EndClause) return 0;
      result = 0;
      n = n->next;
    }
  }
  return result;
}

// One shared access bit is enough, but the printer condition is tested whenever both the row and
// the caller have kPjlUsePrinterOption. A caller asking for job or printer use therefore loses a
// row whose printer condition fails, even if the row also allows job use.
bool UseMatches(SettingsContext* ctx, const PjlOptionRow& row, std::uint32_t use) {
  if ((row.access & use) == 0) return false;
  if ((use & row.access & kPjlUsePrinterOption) != 0 && row.printerCondition != nullptr) {
    return PjlEvalOptionCondition(ctx, row.printerCondition) != 0;
  }
  return true;
}

// A model text (a) names the same value as a text given (b): the model's
// command texts end with the CR LF that ends their PJL line, which a name
// given without it still matches.
bool Same(const char* a, const char* b) {
  // The order of the arguments matters, as only the first may carry the extra CR LF: "ON\r\n"
  // matches a given "ON", while "ONCE" does not. Reading a[n] stays within the text because the
  // first n characters have just compared equal.
  if (a == nullptr || b == nullptr) return false;
  const std::size_t n = std::strlen(b);
  if (std::strncmp(a, b, n) != 0) return false;
  return a[n] == '\0' || std::strcmp(a + n, "\r\n") == 0;
}

// Returns the room the text needs with its NUL, whether or not it was written, so a caller can
// measure with a null buffer. Five characters with a room of 5 write nothing and return 6. An
// empty text returns 0, and a buffer that is too small is left untouched.
std::size_t Emit(const char* s, std::size_t n, char* out, std::size_t room) {
  if (n == 0) return 0;
  if (out != nullptr && room >= n + 1) {
    std::memcpy(out, s, n);
    out[n] = '\0';
  }
  return n + 1;
}

std::size_t EmitUnsigned(std::uint64_t v, char* out, std::size_t room) {
  char digits[24];
  std::size_t n = 0;
  // The digits come out lowest first and are reversed afterwards. The loop runs at least once, so
  // that 0 is written as "0".
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::reverse(digits, digits + n);
  return Emit(digits, n, out, room);
}

std::size_t EmitSigned(std::int64_t v, char* out, std::size_t room) {
  if (v >= 0) return EmitUnsigned(static_cast<std::uint64_t>(v), out, room);
  char digits[24];
  digits[0] = '-';
  // The count returned includes a NUL, which makes it equal to the number of digits plus the minus
  // sign. For -25 it is 3, the length of "-25", and can be passed on to Emit as it is.
  std::size_t n = EmitUnsigned(static_cast<std::uint64_t>(-v), digits + 1, sizeof digits - 1);
  return Emit(digits, n, out, room);
}

// A term of a model number's display ratio; 0 counts as 1, so that a
// record without a ratio reads and writes numbers as they stand.
std::uint64_t RatioTerm(std::uint16_t t) { return t != 0 ? t : 1; }

// v x multiplier / divisor (a zero divisor counts as 1) on the magnitude,
// the sign kept, at most kPjlDecimalLimit; a non-zero v never scales to 0.
std::int64_t ScaleSigned(std::int64_t v, std::uint64_t multiplier, std::uint64_t divisor) {
  if (v == 0) return 0;
  const std::uint64_t limit = static_cast<std::uint64_t>(kPjlDecimalLimit);
  std::uint64_t magnitude = std::min(v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v), limit);
  if (divisor == 0) divisor = 1;
  // Whole part and remainder apart, so that no product passes 64 bits (the
  // terms are at most 32 bits).
  const std::uint64_t whole = magnitude / divisor, rest = magnitude % divisor;
  // Comparing whole with limit / multiplier finds a product that is too large without computing
  // it. For 1234 x 10 / 254, whole is 4 and rest is 218, giving 40 + 2180 / 254 = 48, the same as
  // the full product divided and rounded down.
  std::uint64_t r = multiplier != 0 && whole > limit / multiplier ? limit : whole * multiplier + rest * multiplier / divisor;
  // A saturated number stays saturated: a ratio that shrinks it must not
  // bring it back into a field's range.
  if (magnitude == limit) r = limit;
  r = std::clamp<std::uint64_t>(r, 1, limit);
  return v < 0 ? -static_cast<std::int64_t>(r) : static_cast<std::int64_t>(r);
}

// The choice of a list node whose value or name matches, copied through the
// model seam; false when none does.
template <typename Match>
bool FindNodeChoice(const MdlNodeView* view, Match match, MdlNodeChoice* found) {
  // The model's choices are opaque here and are read only through this function. Without it no
  // choice is found, and a choice that cannot be read ends the search. The output is written only
  // on a match.
  int (*read)(const void*, MdlNodeChoice*) = CtxSeams().mdlReadChoice;
  if (read == nullptr) return false;
  int walked = 0;
  for (const void* c = view->firstChoice; c != nullptr && walked < kMaxChoices; ++walked) {
    MdlNodeChoice choice{};
    if (read(c, &choice) == 0) return false;
    if (match(choice)) {
      *found = choice;
      return true;
    }
    c = choice.next;
  }
  return false;
}

// Only a recorded slot with a different value counts as disagreement. Slots not yet recorded, and
// items from kPjlItemBooklet upwards, do not object, and a null list agrees with everything.
bool AgreesWithSlots(const PjlNode* list, const PjlSlots* slots) {
  for (const PjlNode* n = list; n != nullptr; n = n->next) {
    std::int32_t recorded = 0;
    if (n->item < kPjlItemBooklet && PjlIsRecorded(slots, n->item, &recorded) != 0 &&
        recorded != static_cast<std::int32_t>(n->value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int PjlIsRecorded(const PjlSlots* slots, std::uint32_t id, std::int32_t* value) {
  // Slot ids count from 1 and the arrays from 0, so id 1 is kept at index 0 and id 0 means no
  // slot. The value is written only when the slot is recorded.
  if (slots == nullptr || id == 0 || id > static_cast<std::uint32_t>(kPjlSlotCount)) return 0;
  if (slots->recorded[id - 1] == 0) return 0;
  if (value != nullptr) *value = slots->values[id - 1];
  return 1;
}

int PjlEvalCondition(SettingsContext* ctx, const PjlNode* list) {
  return EvalNodes(ctx, list, [](std::uint16_t item) { return item; });
}

std::uint16_t PjlRemapSupportId(std::uint32_t item) {
  const PjlSupportRange* ranges = TblGetPjlSupportRanges();
  for (int i = 0; i < TblCountPjlSupportRanges(); ++i) {
    // Each range covers 32 consecutive ids, and an id keeps its offset: first + 5 becomes target +
    // 5. The 0 returned for an id outside the ranges makes EvalNodes leave that node out.
    if (item >= ranges[i].first && item < ranges[i].first + 32u) {
      return static_cast<std::uint16_t>(ranges[i].target + (item - ranges[i].first));
    }
  }
  return 0;
}

int PjlEvalOptionCondition(SettingsContext* ctx, const PjlNode* list) {
  return EvalNodes(ctx, list, [](std::uint16_t item) { return PjlRemapSupportId(item); });
}

const PjlOptionRow* PjlFindOption(const PjlOptionTable* table, SettingsContext* ctx, const char* name,
                                  std::uint32_t use) {
  if (table == nullptr || name == nullptr) return nullptr;
  for (std::uint64_t i = 0; i < table->count; ++i) {
    const PjlOptionRow& row = table->rows[i];
    bool named = Same(row.name, name);
    // A row without a name is found by the names of its choices instead. PjlRowKey relies on the
    // same arrangement when it takes the key from the choice.
    if (row.name == nullptr && row.choices != nullptr &&
        (row.kind == PjlKind::List || row.kind == PjlKind::Boolean)) {
      for (std::uint64_t c = 0; c < row.choices->count && !named; ++c) named = Same(row.choices->rows[c].name, name);
    }
    // The use is tested after the name, so several rows may share a name and the first one that
    // suits the use is taken.
    if (named && UseMatches(ctx, row, use)) return &row;
  }
  return nullptr;
}

const PjlOptionRow* PjlFindItemOption(const PjlOptionTable* table, SettingsContext* ctx, std::uint32_t item,
                                      std::uint32_t use) {
  if (table == nullptr || item == 0) return nullptr;
  for (std::uint64_t i = 0; i < table->count; ++i) {
    const PjlOptionRow& row = table->rows[i];
    if (row.item == item && UseMatches(ctx, row, use)) return &row;
  }
  return nullptr;
}

std::uint32_t PjlRemapItemId(std::uint32_t item) {
  const PjlIdRemapTable* remap = TblGetPjlIdRemap();
  for (std::uint64_t i = 0; i < remap->count; ++i) {
    if (remap->pairs[i].from == item) return remap->pairs[i].to;
  }
  return 0;
}

// Prefers the first matching choice whose condition holds and otherwise falls back on the first
// matching one. A result that is not null therefore does not prove that the choice is available
// now; PjlIsChoiceOffered tests that.
const PjlChoiceRow* PjlFindChoiceByText(SettingsContext* ctx, const PjlOptionRow* row, const char* text) {
  if (row == nullptr || row->choices == nullptr || text == nullptr) return nullptr;
  const PjlChoiceRow* first = nullptr;
  for (std::uint64_t i = 0; i < row->choices->count; ++i) {
    const PjlChoiceRow& c = row->choices->rows[i];
    if (!Same(c.text, text)) continue;
    if (row->name == nullptr && !Same(c.name, text)) continue;
    if (PjlEvalCondition(ctx, c.condition) != 0) return &c;
    if (first == nullptr) first = &c;
  }
  return first;
}

const char* PjlRowKey(const PjlOptionRow* row, const PjlChoiceRow* choice) {
  if (row != nullptr && row->name != nullptr) return row->name;
  return choice != nullptr ? choice->name : nullptr;
}

bool PjlFindItemNode(SettingsContext* ctx, std::uint32_t item, std::uint32_t variant, const void** node,
                     MdlNodeView* view) {
  const SettingsSeams& seams = CtxSeams();
  // Ids above 16 bits are refused, because the cast below would turn them into other,
  // valid-looking ids.
  if (seams.mdlFindItemNode == nullptr || seams.mdlReadNode == nullptr || item > 0xFFFF) return false;
  const void* first = seams.mdlFindItemNode(static_cast<std::uint16_t>(item), ctx);
  const void* chosen = nullptr;
  MdlNodeView v{}, chosenView{}, firstView{};
  int walked = 0;
  for (const void* n = first; n != nullptr && walked < kMaxVariants; ++walked) {
    if (seams.mdlReadNode(n, &v) == 0) break;
    if (n == first) firstView = v;
    if (v.variant == variant) {
      chosen = n;
      chosenView = v;
      // A node of the variant that carries a command is final. Without one the walk goes on, and
      // the last node of that variant is kept.
      if (v.commandBefore != nullptr || v.commandAfter != nullptr) break;
    }
    n = v.nextOfItem;
  }
  // No node has the variant, so the item's first node stands in. A walked count above 0 shows that
  // this node was read and that firstView is filled.
  if (chosen == nullptr && first != nullptr && walked > 0) {
    chosen = first;
    chosenView = firstView;
  }
  if (chosen == nullptr) return false;
  if (node != nullptr) *node = chosen;
  if (view != nullptr) *view = chosenView;
  return true;
}

bool PjlReadDecimal(const char* text, std::int64_t* value) {
  if (text == nullptr) return false;
  const char* p = text;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  std::int64_t n = 0;
  // Limiting after each digit keeps a long number from overflowing: once at kPjlDecimalLimit it
  // stays there however many digits follow. Text after the digits makes the whole number invalid,
  // so "12a" is refused, as is a sign alone.
  for (; *p >= '0' && *p <= '9'; ++p) n = std::min<std::int64_t>(n * 10 + (*p - '0'), kPjlDecimalLimit);
  if (*p != '\0') return false;
  if (value != nullptr) *value = negative ? -n : n;
  return true;
}

bool PjlParseNodeNumber(const MdlNodeView* view, const char* text, std::int64_t* value) {
  std::int64_t n = 0;
  if (view == nullptr || !PjlReadDecimal(text, &n)) return false;
  // This is the reverse of the scaling in PjlFormatNodeValue, so the two terms change places. With
  // a ratio of 1 to 10, a stored 250 is written as 25, and reading "25" gives 25 x 10 / 1 = 250.
  if (view->hasRange) n = ScaleSigned(n, RatioTerm(view->range.denominator), RatioTerm(view->range.numerator));
  if (value != nullptr) *value = n;
  return true;
}

bool PjlFitsItemField(SettingsContext* ctx, std::uint32_t item, std::int64_t value) {
  const SettingsItem* record = item <= 0xFFFF ? CtxFindItem(ctx, static_cast<std::uint16_t>(item)) : nullptr;
  if (record == nullptr) return false;
  const ValueKind kind = ItemTypeKind(record->type);
  const std::uint32_t size = ItemTypeSize(record->type);
  // Both bounds start at 0, so the unsigned kinds need to set only the upper one.
  std::int64_t low = 0, high = 0;
  switch (kind) {
    case ValueKind::Signed8: low = INT8_MIN, high = INT8_MAX; break;
    case ValueKind::Unsigned8: high = UINT8_MAX; break;
    case ValueKind::Signed16: low = INT16_MIN, high = INT16_MAX; break;
    case ValueKind::Unsigned16: high = UINT16_MAX; break;
    case ValueKind::Unsigned32: high = UINT32_MAX; break;
    // A 32-bit word is read either way.
    case ValueKind::Word32: low = INT32_MIN, high = UINT32_MAX; break;
    default:
      if (!IsBitKind(kind)) return false;
      high = 1;
      break;
  }
  // A field shorter than its kind keeps only what fits it.
  if (!IsBitKind(kind) && size < 4 && size * 8 < 64) {
    // A signed 16-bit kind in a one-byte field has a span of 256 and is narrowed to -128 to 127;
    // an unsigned one is narrowed to 0 to 255.
    const std::int64_t span = std::int64_t{1} << (size * 8);
    if (low < 0) {
      low = std::max(low, -span / 2);
      high = std::min(high, span / 2 - 1);
    } else {
      high = std::min(high, span - 1);
    }
  }
  return value >= low && value <= high;
}

// A result of 0 can mean a real 0 or a text that was not understood. For numbers,
// PjlParseNodeNumber tells the two apart.
std::uint64_t PjlParseNodeValue(const MdlNodeView* view, PjlKind kind, const char* text) {
  if (view == nullptr || text == nullptr) return 0;
  MdlNodeChoice choice{};
  switch (kind) {
    case PjlKind::List:
      return FindNodeChoice(view, [&](const MdlNodeChoice& c) { return Same(c.name, text); }, &choice) ? choice.value
                                                                                                    : 0;
    case PjlKind::Boolean:
      return Same(view->trueText, text) ? 1 : 0;
    case PjlKind::Number: {
      std::int64_t n = 0;
      return PjlParseNodeNumber(view, text, &n) ? static_cast<std::uint64_t>(n) : 0;
    }
    case PjlKind::Text:
      return 0;
  }
  return 0;
}

std::size_t PjlFormatNodeValue(SettingsContext* ctx, const MdlNodeView* view, PjlKind kind, std::uint32_t item,
                               std::uint64_t value, char* out, std::size_t room) {
  if (view == nullptr) return 0;
  switch (kind) {
    case PjlKind::List: {
      MdlNodeChoice c{};
      // Only the low 16 bits of the value are compared, and a choice without a name is passed over
      // because it has nothing to write.
      auto wanted = [&](const MdlNodeChoice& k) { return k.value == (value & 0xFFFF) && k.name != nullptr; };
      return FindNodeChoice(view, wanted, &c) ? Emit(c.name, std::strlen(c.name), out, room) : 0;
    }
    case PjlKind::Boolean: {
      const char* t = value != 0 ? view->trueText : view->falseText;
      return t != nullptr ? Emit(t, std::strlen(t), out, room) : 0;
    }
    case PjlKind::Number: {
      // Signed items (the margins) hold negative numbers: their 32-bit
      // value is read back as signed.
      const SettingsItem* record = item <= 0xFFFF ? CtxFindItem(ctx, static_cast<std::uint16_t>(item)) : nullptr;
      const ValueKind vk = record != nullptr ? ItemTypeKind(record->type) : ValueKind::Unsigned32;
      const bool isSigned = vk == ValueKind::Signed8 || vk == ValueKind::Signed16;
      // The same 32 bits read differently by kind: 0xFFFFFFF6 is -10 for a signed item and
      // 4294967286 for any other. An item without a record is taken as unsigned.
      std::int64_t v = isSigned ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value))
                                : static_cast<std::int64_t>(static_cast<std::uint32_t>(value));
      if (view->hasRange) v = ScaleSigned(v, RatioTerm(view->range.numerator), RatioTerm(view->range.denominator));
      return EmitSigned(v, out, room);
    }
    case PjlKind::Text: {
      SettingsItem* record = nullptr;
      // For a text item the value is the address of its characters. The record is needed as well,
      // since it gives the character width and the field size that bound the reading.
      std::uint64_t address = CtxGetItemValue(ctx, static_cast<std::uint16_t>(item), &record);
      if (record == nullptr || address == 0) return 0;
      ValueKind vk = ItemTypeKind(record->type);
      std::size_t fieldSize = ItemTypeSize(record->type);
      // Worst case: the field's characters as double-byte text, the quotes
      // and the NUL.
      char text[2 * 1024 + 3];
      std::size_t n = 0;
      if (IsWideTextKind(vk)) {
        const auto* wide = reinterpret_cast<const WCHAR*>(address);
        int chars = 0;
        while (static_cast<std::size_t>(chars) < std::min<std::size_t>(fieldSize / 2, 1024) && wide[chars] != 0) ++chars;
        if (chars > 0) {
          // The text is written from the second byte on, leaving the first for the opening quote.
          // The length is passed explicitly, so the call adds no NUL and its result is the number
          // of bytes.
          int got = WideCharToMultiByte(CP_ACP, 0, wide, chars, text + 1, 2 * 1024, nullptr, nullptr);
          n = got > 0 ? static_cast<std::size_t>(got) : 0;
        }
      } else if (IsNarrowTextKind(vk)) {
        const auto* narrow = reinterpret_cast<const char*>(address);
        // The field size bounds the copy, so a field filled to its end without a NUL is not read
        // past.
        while (n < std::min<std::size_t>(fieldSize, 2 * 1024) && narrow[n] != '\0') {
          text[n + 1] = narrow[n];
          ++n;
        }
      }
      // An empty text writes nothing; a text that cannot stand between
      // quotes in a PJL line is refused.
      if (n == 0 || PjlIsSafeQuotedText(text + 1, n) == 0) return 0;
      text[0] = '"';
      text[n + 1] = '"';
      // The length counts the two quotes; Emit adds the NUL itself.
      return Emit(text, n + 2, out, room);
    }
  }
  return 0;
}

std::int32_t PjlParseRowValue(const PjlOptionRow* row, const char* text) {
  if (row == nullptr || text == nullptr) return 0;
  if (row->kind == PjlKind::List || row->kind == PjlKind::Boolean) {
    for (std::uint64_t i = 0; row->choices != nullptr && i < row->choices->count; ++i) {
      // The first choice with this text wins and its condition is not evaluated, unlike in
      // PjlFindChoiceByText. A text that matches no choice gives 0, the same as a choice whose
      // value is 0.
      if (Same(row->choices->rows[i].text, text)) return row->choices->rows[i].value;
    }
    return 0;
  }
  std::int64_t n = 0;
  // The number is narrowed to 32 bits here; PjlParseRowNumber returns it whole and also reports
  // failure.
  return PjlParseRowNumber(row, text, &n) ? static_cast<std::int32_t>(n) : 0;
}

bool PjlParseRowNumber(const PjlOptionRow* row, const char* text, std::int64_t* value) {
  std::int64_t n = 0;
  if (row == nullptr || !PjlReadDecimal(text, &n)) return false;
  // The ratio applies only when both terms are set. With a numerator of 1 and a denominator of
  // 100, the text "5" gives 500.
  if (row->number != nullptr && row->number->numerator != 0 && row->number->denominator != 0) {
    n = ScaleSigned(n, row->number->denominator, row->number->numerator);
  }
  if (value != nullptr) *value = n;
  return true;
}

const PjlChoiceRow* PjlChooseRowChoice(const PjlOptionRow* row, const PjlSlots* slots, std::int32_t value) {
  if (row == nullptr || row->choices == nullptr) return nullptr;
  for (std::uint64_t i = 0; i < row->choices->count; ++i) {
    const PjlChoiceRow& c = row->choices->rows[i];
    // A default choice passes for any value, so table order decides: the first choice that has the
    // value or is the default, and agrees with the slots, is taken.
    if (c.value != value && (c.flags & kPjlChoiceDefault) == 0) continue;
    // The row's dependencies are the same for each choice, so a recorded slot that contradicts
    // them rules out the whole row. With null slots neither list is checked.
    if (slots != nullptr && (!AgreesWithSlots(c.assignments, slots) || !AgreesWithSlots(row->dependencies, slots))) {
      continue;
    }
    return &c;
  }
  return nullptr;
}

std::size_t PjlFormatRowValue(const PjlOptionRow* row, const PjlSlots* slots, std::int32_t value, char* out,
                              std::size_t room) {
  if (row == nullptr) return 0;
  if (row->kind == PjlKind::List || row->kind == PjlKind::Boolean) {
    const PjlChoiceRow* c = PjlChooseRowChoice(row, slots, value);
    // Returns 0 when no choice fits or the chosen one has no text; otherwise the result is the
    // room needed, as Emit gives it.
    return c != nullptr && c->text != nullptr ? Emit(c->text, std::strlen(c->text), out, room) : 0;
  }
  return EmitSigned(value, out, room);
}
