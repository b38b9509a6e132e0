// The property sheets' tables: the page and control rows (generated from the
// page sources under pages/), the typed extra blocks the rows point at, and
// the fixed tables of the picture, list and summary controls.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"

struct SettingsContext;

// ---- Measure-item table ----
// Item sizes of the owner-drawn lists and combos by control id; control id 0
// ends the table, and the first row of an id counts.
struct MeasureItemRow {
  std::uint16_t controlId;
  std::uint16_t width;
  std::uint16_t height;
};
const MeasureItemRow* UiGetMeasureItemTable();
// The first row of the control id; null when the table has none.
const MeasureItemRow* UiFindMeasureItem(std::uint16_t controlId);

// ---- Hit tables of the printer picture ----
// An offset row moves a hit rectangle while its item has value id 1; item 0
// ends a list.
struct HitOffsetRow {
  std::uint16_t item;
  std::int32_t dx;
  std::int32_t dy;
};
struct HitRect {
  std::int32_t left, top, right, bottom;  // pixels relative to the picture
};
// A row applies while its condition item, if any, has value id 1 and its
// second condition item, if any, has the expected value id. Value id 0 ends
// a table.
struct PictureHitRow {
  std::uint32_t modelId;  // the model's machine id; the same in every row
  HitRect rect;
  std::uint16_t conditionItem;  // 0: none
  std::uint16_t valueId;
  std::uint16_t secondItem;  // 0: none
  std::int32_t secondValueId;
  const HitOffsetRow* offsets;  // never null; possibly an empty list
};
inline constexpr std::uint32_t kPictureModelId = 157;
// The input trays' and output bins' tables of this build, whatever the model
// id.
const PictureHitRow* UiGetTrayHitTable(std::uint32_t modelId);
const PictureHitRow* UiGetOutputHitTable(std::uint32_t modelId);
// Whether a row applies on the context, and its rectangle moved by the
// offsets whose items have value id 1. The first is inline: the hover test
// asks it of every row under the pointer on every move.
inline bool UiHitRowApplies(SettingsContext* ctx, const PictureHitRow& row) {
  if (row.conditionItem != 0 && CtxGetItemValueId(ctx, row.conditionItem) != 1) return false;
  return row.secondItem == 0 ||
         CtxGetItemValueId(ctx, row.secondItem) == static_cast<std::uint64_t>(static_cast<std::int64_t>(row.secondValueId));
}
HitRect UiHitRowRect(SettingsContext* ctx, const PictureHitRow& row);

// ---- Picture sources and placement ----
// Which DLL holds a picture id: the first range row that contains it; a row
// of zeros ends the table.
enum class PictureSource : std::int32_t { LanguageDll = 0, BitmapDll = 1, None = -1 };
struct PictureRangeRow {
  std::int32_t first;
  std::int32_t last;
  PictureSource source;
};
const PictureRangeRow* UiGetPictureRangeTable();
PictureSource UiFindPictureSource(std::int32_t pictureId);

// Where a picture goes inside its control; picture id 0 ends the table and
// the first row of an id counts. Flags: 0x1 transparent, 0x2 background,
// 0x4 opaque, 0x10 centred across, 0x20 right, 0x40 centred down, 0x80
// bottom.
struct PlacementRow {
  std::uint16_t pictureId;
  std::uint16_t overlayId;
  std::int16_t x;
  std::int16_t y;
  std::uint32_t flags;
  std::int16_t hitWidth;
  std::int16_t hitHeight;
  std::uint16_t kind;
  std::uint16_t zero;
  std::uint32_t colour;
};
const PlacementRow* UiGetPicturePlacementTable();
const PlacementRow* UiFindPlacement(std::uint16_t pictureId);

// ---- Tray labels, value bitmaps and caption overrides ----
// The statics that label a tray of the printer picture, by tray number n
// (items 10175 + n paper, 10207 + n media, 10143 + n bitmap choice); control
// id 0 ends the list.
struct TrayLabelRow {
  std::uint16_t controlId;
  std::uint16_t tray;
};
const TrayLabelRow* UiGetTrayLabelTable();
// Per-value bitmaps and tips of a control; value id 0 ends the table.
struct ValueBitmapRow {
  std::uint16_t controlId;
  std::uint16_t valueId;
  std::uint16_t bitmapId;
  std::uint16_t disabledBitmapId;  // 0: none
  std::uint16_t tipStringId;       // 0: none
};
const ValueBitmapRow* UiGetValueBitmapTable();
// Fixed button captions; control id 0 ends the table.
struct CaptionOverrideRow {
  std::uint16_t controlId;
  std::int16_t captionStringId;  // -1: an empty caption
};
const CaptionOverrideRow* UiGetCaptionOverrideTable();
