// Lookups in the fixed tables of the picture and list controls.
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sheet/sheet_tables.h"

// Null means no row. Ids 1121 and 1137 do have one, of size 0 by 0, so the two answers differ.
const MeasureItemRow* UiFindMeasureItem(std::uint16_t controlId) {
  if (controlId == 0) return nullptr;
  for (const MeasureItemRow* r = UiGetMeasureItemTable(); r->controlId != 0; ++r) {
    if (r->controlId == controlId) return r;
  }
  return nullptr;
}

// Works on a copy, so the table stays unchanged and repeated calls do not add up. A null offset
// list counts as empty.
HitRect UiHitRowRect(SettingsContext* ctx, const PictureHitRow& row) {
  HitRect r = row.rect;
  for (const HitOffsetRow* o = row.offsets; o != nullptr && o->item != 0; ++o) {
    if (CtxGetItemValueId(ctx, o->item) != 1) continue;
    r.left += o->dx;
    r.right += o->dx;
    r.top += o->dy;
    r.bottom += o->dy;
  }
  return r;
}

// An id outside the ranges, such as 6000 or a negative one, gives None.
PictureSource UiFindPictureSource(std::int32_t pictureId) {
  for (const PictureRangeRow* r = UiGetPictureRangeTable(); r->first != 0 || r->last != 0; ++r) {
    if (pictureId >= r->first && pictureId <= r->last) return r->source;
  }
  return PictureSource::None;
}

const PlacementRow* UiFindPlacement(std::uint16_t pictureId) {
  if (pictureId == 0) return nullptr;
  for (const PlacementRow* r = UiGetPicturePlacementTable(); r->pictureId != 0; ++r) {
    if (r->pictureId == pictureId) return r;
  }
  return nullptr;
}
