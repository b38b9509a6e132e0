// The four colour-matching selection items (the whole page's and the text,
// line and image ones) and which of them the quality page is editing.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"

struct CmmSelectionItem {
  std::uint16_t itemId;
  std::uint8_t maskBit;  // the bit of the remembered-selection mask
};
inline constexpr CmmSelectionItem kCmmSelectionItems[4] = {
    {item::kdmColorMatchingMode, 1}, {item::wdmColorMatchingText, 2}, {item::wdmColorMatchingLine, 4},
    {item::wdmColorMatchingImage, 8}};

// The slot of the item being edited: 0 (whole page) while kdmAdjustMode is
// 0, else 1 to 3 by kdmAdjustObject (text, line, image); -1 for any other
// object. withOtherAsImage: an unknown object counts as the image.
inline int CmmSelectionSlot(SettingsContext* ctx, bool withOtherAsImage = false) {
  if (CtxGetItemValue(ctx, item::kdmAdjustMode) == 0) return 0;
  const std::uint64_t object = CtxGetItemValue(ctx, item::kdmAdjustObject);
  if (object <= 2) return static_cast<int>(object) + 1;
  return withOtherAsImage ? 3 : -1;
}
