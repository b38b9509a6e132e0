// The display text of an item's value.
#include "code64/ui64/entry/item_display_text.h"

#include <cstdio>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/control_items.h"

namespace {

// The stamp items and the strings and controls their texts come from.
constexpr std::uint32_t kStringUnknownStamp = 96, kStringOn = 370, kStringOff = 371;
constexpr std::int16_t kStampTextControls[3] = {2310, 2339, 2584};
// Control flag of a control whose item holds 1200-dpi dots shown in display
// units.
constexpr std::uint32_t kControlDisplayUnits = 0x80000000u;
// The longest number text: "-2147483648" and a decimal part, with room to
// spare.
constexpr std::size_t kNumberChars = 32;

void Put(WCHAR* buffer, std::size_t capacity, std::u16string_view text) {
  const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  text.copy(buffer, n);
  buffer[n] = 0;
}

std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

void LoadString(SettingsContext* ctx, std::uint32_t id, WCHAR* buffer, std::size_t capacity) {
  const int cap = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
  ResLoadString(ctx, id, buffer, cap, 1);
}

void FormatList(SettingsContext* ctx, std::uint16_t valueId, WCHAR* buffer, std::size_t capacity) {
  LoadString(ctx, UiValueStringId(valueId), buffer, capacity);
  if (buffer[0] != 0) return;
  char text[kNumberChars + 24];
  std::snprintf(text, sizeof text, "%d is not string-ID", static_cast<int>(valueId));
  Put(buffer, capacity, Widen(text));
}

// A measurement shows tenths of a millimetre or hundredths of an inch with
// the display unit's name; any other number as it is.
void FormatNumber(SettingsContext* ctx, std::uint16_t symbol, std::int32_t value, WCHAR* buffer,
                  std::size_t capacity) {
  const ControlEntry* control = CtxFindControlBySymbol(ctx, nullptr, static_cast<std::int16_t>(symbol));
  char text[kNumberChars];
  if (control == nullptr || (control->flags & kControlDisplayUnits) == 0) {
    std::snprintf(text, sizeof text, "%d", value);
    Put(buffer, capacity, Widen(text));
    return;
  }
  const std::int32_t shown = CtxItemToDisplayUnits(ctx, 0, value);
  const bool mm = CtxIsDspUnitMm(ctx) != 0;
  if (mm) {
    std::snprintf(text, sizeof text, "%ld.%01d", static_cast<long>(shown / 10), static_cast<int>(shown % 10));
  } else {
    std::snprintf(text, sizeof text, "%ld.%02d", static_cast<long>(shown / 100), static_cast<int>(shown % 100));
  }
  WCHAR number[kNumberChars] = {};
  Put(number, kNumberChars, Widen(text));
  if (ResIsDecimalCommaLanguage(ctx) != 0) ResSwapDecimalPoints(number);
  WCHAR unit[kUnitNameChars] = {};
  ResLoadString(ctx, mm ? kStringUnitMm : kStringUnitInch, unit, kUnitNameChars, 0);
  Put(buffer, capacity, std::u16string(number) + std::u16string(unit));
}

// Items without a node of a known kind: the stamp kind's own names, the
// stamp id from the text control of its kind, any other item as a number.
void FormatOther(SettingsContext* ctx, std::uint16_t itemId, std::uint64_t value, WCHAR* buffer,
                 std::size_t capacity) {
  if (itemId == item::kdmWmKind) {
    static constexpr const char16_t* kKinds[3] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
    if (value >= 1 && value <= 3) {
      Put(buffer, capacity, kKinds[value - 1]);
    } else {
      LoadString(ctx, kStringUnknownStamp, buffer, capacity);
    }
    return;
  }
  if (itemId == item::kdmWmID) {
    const std::uint64_t kind = CtxGetItemValueId(ctx, item::kdmWmKind);
    if (kind >= 1 && kind <= 3) {
      if (UiGetControlText(ctx, kStampTextControls[kind - 1], buffer, capacity) == nullptr) buffer[0] = 0;
    } else {
      LoadString(ctx, kStringUnknownStamp, buffer, capacity);
    }
    return;
  }
  char text[kNumberChars];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  Put(buffer, capacity, Widen(text));
}

}  // namespace

std::uint16_t UiValueStringId(std::uint16_t valueId) {
  for (const ValueStringPair* p = TblGetValueStringPairs(); p->valueId != 0; ++p) {
    if (p->valueId == valueId) return p->stringId;
  }
  return valueId;
}

int UiFormatItemValue(SettingsContext* ctx, std::uint16_t symbol, WCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  SettingsItem* item = CtxFindItemBySymbol(ctx, symbol);
  if (item == nullptr) return 0;
  // Passwords and network keys are never shown: their value is left empty.
  if (CtxIsSecretItem(item->id)) return 1;
  const std::uint64_t value = CtxReadItemValueId(ctx, item);
  // The symbol may be the item's or a control's bound to it: the node is the
  // item's.
  const ItemNode* node = MdlFindNodeSlot(static_cast<std::uint16_t>(item->id), ctx);
  const std::uint16_t kind = node != nullptr ? KindBase(MdlNodeKind(node)) : 0;
  switch (NodeShapeOf(kind)) {
    case NodeDataShape::Choices:
      FormatList(ctx, static_cast<std::uint16_t>(value), buffer, capacity);
      break;
    case NodeDataShape::Boolean:
      LoadString(ctx, value != 0 ? kStringOn : kStringOff, buffer, capacity);
      break;
    case NodeDataShape::Numeric:
      FormatNumber(ctx, symbol, static_cast<std::int32_t>(value), buffer, capacity);
      break;
    case NodeDataShape::String:
      if (CtxGetItemText(ctx, item, buffer, capacity) == nullptr) buffer[0] = 0;
      break;
    default:
      FormatOther(ctx, static_cast<std::uint16_t>(item->id), value, buffer, capacity);
      break;
  }
  return 1;
}
