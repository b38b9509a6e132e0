// The stamp in the page preview: a text stamp with its frame, circle or
// outline letters, or an image stamp from its file, once at its position or
// repeated over the page, scaled from the real page to the preview frame and
// laid over the page picture in the cache, opaque or letting it show through.
#include <algorithm>
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/preview_draw.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"

namespace {

// The block's slots, in order.
enum class StampSlot : int {
  Text,
  Face,
  Style,
  Effect,
  Colour,
  Density,
  Angle,
  Points,
  Image,
  Scale,
  Position,
  Tile,
  Opaque
};
enum class StampKind : std::int64_t { Text = 1, Image = 2 };
enum class StampEffect : std::int64_t { None = 0, Frame = 1, Circle = 2, Outline = 3 };

// The stamp's place in the cache: the preview centred, one pixel left and
// two up (three when it lies wide).
constexpr PreviewOffsets kStampOffsets{1, 2, 3};
constexpr int kFullDensity = 100;
// The text box keeps a margin: two pixels wide, ten high.
constexpr std::int32_t kMarginWidth = 2, kMarginHeight = 10;
constexpr POINT kTextOrigin{1, 5};
constexpr int kPercent = 100;
constexpr int kFramePixels = 50;
// GDI coordinates stay within 16 bits; a larger image is cut by the preview
// anyway.
constexpr std::int64_t kMaxExtent = 32767;

struct StampItems {
  SettingsContext* ctx;
  const std::uint16_t* slots;
  std::uint16_t id(StampSlot s) const { return slots[static_cast<int>(s)]; }
  std::int64_t value(StampSlot s) const { return static_cast<std::int32_t>(CtxGetItemValue(ctx, id(s))); }
  std::uint64_t valueId(StampSlot s) const { return CtxGetItemValueId(ctx, id(s)); }
  void text(StampSlot s, WCHAR* out, std::size_t chars) const {
    out[0] = 0;
    if (CtxGetItemText(ctx, CtxFindItem(ctx, id(s)), out, chars) == nullptr) out[0] = 0;
  }
};

std::int64_t ShortSide(SettingsContext* ctx) {
  return std::min(static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmDstPaperWidthDot)),
                  static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmDstPaperLengthDot)));
}
std::int64_t Resolution(SettingsContext* ctx) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmDstResolutionW));
}

// One stamp with its box's top left at (x, y).
void DrawOneText(HDC dc, const WCHAR* text, int count, const PreviewBox& box, StampEffect effect, int x, int y) {
  TextOutW(dc, x + box.p[4].x, y + box.p[4].y, text, count);
  if (effect == StampEffect::Frame) {
    MoveToEx(dc, x + box.p[0].x, y + box.p[0].y, nullptr);
    for (int i : {1, 2, 3, 0}) LineTo(dc, x + box.p[i].x, y + box.p[i].y);
  } else if (effect == StampEffect::Circle) {
    Arc(dc, x, y, x + box.width, y + box.height, x + box.width, y + box.height / 2, x + box.width, y + box.height / 2);
  }
}

void DrawTextStamp(const StampItems& items, HWND page, HDC preview, int w, int h) {
  SettingsContext* ctx = items.ctx;
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  const bool opaque = items.valueId(StampSlot::Opaque) != 0;
  const auto effect = static_cast<StampEffect>(items.value(StampSlot::Effect));
  const int angle = PreviewNormalAngle(items.value(StampSlot::Angle));
  const int grey = MulDiv(255, kFullDensity - static_cast<int>(items.value(StampSlot::Density)), kFullDensity);
  WCHAR face[LF_FACESIZE];
  items.text(StampSlot::Face, face, LF_FACESIZE);
  const PreviewFontChoice choice{
      face, items.value(StampSlot::Points), items.value(StampSlot::Style), angle, ShortSide(ctx), Resolution(ctx)};
  HFONT font = PreviewMakeFont(page, choice, angle * 10);
  if (font == nullptr) return;

  PreviewInk ink = PreviewBeginInk(preview, w, h, PreviewColour(items.value(StampSlot::Colour), grey));
  HDC dc = ink.draw;
  const COLORREF oldText = SetTextColor(dc, ink.drawColour);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HPEN pen = CreatePen(PS_SOLID, 1, ink.drawColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldFont = SelectObject(dc, font);
  if (effect == StampEffect::Outline) BeginPath(dc);

  items.text(StampSlot::Text, record->textBuffer, kUiTextChars);
  const WCHAR* text = record->textBuffer;
  const int count = lstrlenW(text);
  SIZE size = PreviewTextBox(dc, text, count);
  if (size.cx > 0 && size.cy > 0) {
    const std::int32_t tw = size.cx + kMarginWidth, th = size.cy + kMarginHeight;
    const PreviewBox box =
        effect == StampEffect::Circle ? PreviewCircleBox(tw, th, angle) : PreviewTurnedBox(tw, th, kTextOrigin, angle);
    if (items.value(StampSlot::Tile) == 1) {
      for (int y = 0; y < h; y += box.height + 1)
        for (int x = 0; x < w; x += box.width + 1) DrawOneText(dc, text, count, box, effect, x, y);
    } else {
      const POINT at = PreviewPlace(items.value(StampSlot::Position), w, h, box.width, box.height);
      DrawOneText(dc, text, count, box, effect, at.x, at.y);
    }
  }
  if (effect == StampEffect::Outline) {
    EndPath(dc);
    StrokePath(dc);
  }

  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  DeleteObject(font);
  DeleteObject(pen);
  PreviewEndInk(&ink, opaque);
}

// A preview extent of an image extent: the image's size at the scale on the
// page, in preview pixels; at least 1 when the image has that extent.
std::int64_t ImageExtent(std::int64_t pixels, std::int64_t scale, std::int64_t resolution, std::int64_t shortSide) {
  const std::int64_t extent = pixels * scale / kPercent * (resolution / kPercent) * kFramePixels / shortSide;
  return pixels > 0 ? std::max<std::int64_t>(1, extent) : extent;
}

void DrawImageStamp(const StampItems& items, HDC preview, int w, int h) {
  SettingsContext* ctx = items.ctx;
  WCHAR path[kPathChars];
  items.text(StampSlot::Image, path, kPathChars);
  const std::int64_t shortSide = ShortSide(ctx);
  if (path[0] == 0 || shortSide <= 0) return;
  std::int32_t width = 0, height = 0;
  HBITMAP image = PicLoadBmpFile(path, &width, &height);
  if (image == nullptr) return;
  const std::int64_t scale = items.value(StampSlot::Scale), resolution = Resolution(ctx);
  const int bw =
      static_cast<int>(std::clamp<std::int64_t>(ImageExtent(width, scale, resolution, shortSide), 0, kMaxExtent));
  const int bh =
      static_cast<int>(std::clamp<std::int64_t>(ImageExtent(height, scale, resolution, shortSide), 0, kMaxExtent));
  HDC source = bw > 0 && bh > 0 ? CreateCompatibleDC(preview) : nullptr;
  if (source != nullptr) {
    HGDIOBJ oldImage = SelectObject(source, image);
    if (items.value(StampSlot::Tile) == 1) {
      // Stretched once, then copied over the page.
      HDC tile = CreateCompatibleDC(preview);
      HBITMAP tileBitmap = tile != nullptr ? CreateCompatibleBitmap(preview, bw, bh) : nullptr;
      if (tileBitmap != nullptr) {
        HGDIOBJ oldTile = SelectObject(tile, tileBitmap);
        StretchBlt(tile, 0, 0, bw, bh, source, 0, 0, width, height, SRCCOPY);
        for (int y = 0; y < h; y += bh)
          for (int x = 0; x < w; x += bw) BitBlt(preview, x, y, bw, bh, tile, 0, 0, SRCCOPY);
        SelectObject(tile, oldTile);
        DeleteObject(tileBitmap);
      }
      if (tile != nullptr) DeleteDC(tile);
    } else {
      const POINT at = PreviewPlace(items.value(StampSlot::Position), w, h, bw, bh);
      StretchBlt(preview, at.x, at.y, bw, bh, source, 0, 0, width, height, SRCCOPY);
    }
    SelectObject(source, oldImage);
    DeleteDC(source);
  }
  DeleteObject(image);
}

}  // namespace

void PreviewDrawStamp(SettingsContext* ctx, const std::uint16_t* slots, HWND page, HDC preview, int w, int h) {
  const StampItems items{ctx, slots};
  switch (static_cast<StampKind>(CtxGetItemValueId(ctx, item::kdmWmKind))) {
    case StampKind::Text:
      DrawTextStamp(items, page, preview, w, h);
      break;
    case StampKind::Image:
      DrawImageStamp(items, preview, w, h);
      break;
    default:
      break;  // a combined stamp has no preview of its own
  }
}

void PicDrawStampPreview(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth, std::int32_t frameHeight,
                         HDC /*dc*/, const RECT* rect) {
  const auto* block = static_cast<const PreviewBlock*>(CtlGetExtraData(control, ExtraKind::Preview));
  if (block == nullptr || CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark) == 0) return;
  PreviewCanvas canvas{};
  if (!PreviewOpenCanvas(ctx, control, frameWidth, frameHeight, rect, kStampOffsets, &canvas)) return;
  const StampItems items{ctx, block->slots};
  const bool opaque = items.valueId(StampSlot::Opaque) != 0;
  // An opaque stamp covers the page picture; otherwise white lets it show
  // through when the preview is AND-ed into the cache.
  if (opaque) {
    BitBlt(canvas.dc, 0, 0, canvas.w, canvas.h, UiRecordOf(ctx)->cacheDc, canvas.left, canvas.top, SRCCOPY);
  } else {
    PatBlt(canvas.dc, 0, 0, canvas.w, canvas.h, WHITENESS);
  }
  HWND page = control->hwnd != nullptr ? GetParent(control->hwnd) : nullptr;
  PreviewDrawStamp(ctx, block->slots, page, canvas.dc, canvas.w, canvas.h);
  PreviewCloseCanvas(ctx, &canvas, opaque ? SRCCOPY : SRCAND);
}
