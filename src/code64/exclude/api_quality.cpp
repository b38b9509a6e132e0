// The quality copy of a settings API handle.
#include "api_quality.h"

#include <cstring>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

namespace {

// Block offsets of the parts by their number in the type word (0: none).
constexpr std::uint32_t kPartStart[4] = {0, kPartDevmodeOffset, kPartDeviceOffset, kPartWorkOffset};

// The quality class of an item definition (two bits).
constexpr std::uint64_t kQualityClassMask = 0x3 << 4;

// Brought back after the quality-set items whatever their flags: the print
// macro, the balance macro and the user-macro switch.
constexpr std::uint16_t kMacroItems[] = {177, 178, 176};

// A little-endian number of size bytes (at most 4).
std::uint32_t LoadLe(const BYTE* p, std::uint32_t size) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

std::uint64_t ApiReadQualityCopyValue(const SettingsItem* item, const BYTE* copy, bool* found) {
  *found = false;
  if (item == nullptr || copy == nullptr) return 0;
  const ItemPart part = ItemTypePart(item->type);
  if (part == ItemPart::None) return 0;
  const std::uint64_t start = kPartStart[static_cast<int>(part)] + item->offset;
  const std::uint32_t size = ItemTypeSize(item->type);
  if (start + size > kSettingsBlockSize) return 0;
  const BYTE* field = copy + start;
  auto kind = static_cast<std::uint32_t>(ItemTypeKind(item->type));
  // Bit kinds past the first byte: the byte that holds the bit.
  std::uint32_t byte = 0;
  if (IsBitKind(static_cast<ValueKind>(kind))) {
    byte = (kind - static_cast<std::uint32_t>(ValueKind::FirstBit)) / 8;
    kind -= 8 * byte;
    if (byte >= size) return 0;
  }
  std::uint64_t value = 0;
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::Signed8:
      if (size < 1) return 0;
      value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(field[0])));
      break;
    case ValueKind::Signed16:
      if (size < 2) return 0;
      value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(LoadLe(field, 2))));
      break;
    case ValueKind::Word32:
    case ValueKind::Unsigned32:
      if (size < 4) return 0;
      value = LoadLe(field, 4);
      break;
    case ValueKind::Unsigned8:
      if (size < 1) return 0;
      value = field[0];
      break;
    case ValueKind::Unsigned16:
      if (size < 2) return 0;
      value = LoadLe(field, 2);
      break;
    default:
      if (IsBitKind(static_cast<ValueKind>(kind))) {
        value = (field[byte] >> (kind - static_cast<std::uint32_t>(ValueKind::FirstBit))) & 1u;
      } else {
        value = reinterpret_cast<std::uintptr_t>(field);
      }
      break;
  }
  *found = true;
  return value;
}

void ApiRestoreQualityItems(SettingsContext* ctx, const BYTE* copy) {
  if (ctx == nullptr || ctx->items == nullptr || copy == nullptr) return;
  auto restore = [&](SettingsItem* item) {
    bool found = false;
    const std::uint64_t value = ApiReadQualityCopyValue(item, copy, &found);
    if (found) CtxWriteItemValue(ctx, item, value);
  };
  for (int i = 0; i < ctx->items->count; ++i) {
    SettingsItem* item = &ctx->items->rows[i];
    if ((item->flags & kQualityClassMask) != 0) restore(item);
  }
  for (std::uint16_t id : kMacroItems) {
    if (SettingsItem* item = CtxFindItem(ctx, id)) restore(item);
  }
}
