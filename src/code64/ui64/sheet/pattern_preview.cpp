// The copy-deterrent pattern's two previews: the printed page, evenly
// tinted, and a copy of it, on which the hidden text comes out (once at its
// position or in rows, alternate rows turned over), tinted all over too when
// the copy guard is on.
#include <algorithm>
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/preview_draw.h"

namespace {

constexpr std::uint16_t kPrintedPreview = 2931;  // KPD_IDC_ILLEGALCOPY_PROTECT_STATIC_PRINDED_PREVIEW
constexpr std::uint16_t kCopiedPreview = 2943;   // KPD_IDC_ILLEGALCOPY_PROTECT_STATIC_COPIED_PREVIEW

// The pattern's place in the cache: the preview centred, two pixels left
// and two up (one when it lies wide).
constexpr PreviewOffsets kPatternOffsets{2, 2, 1};
constexpr int kDensitySteps = 5;
// The line pitch is in page units of which 70 make a preview pixel.
constexpr std::int64_t kPitchUnits = 70;
constexpr std::int32_t kHalfTurn = 1800;  // tenths of a degree

std::int64_t Value(SettingsContext* ctx, std::uint16_t id) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, id));
}
bool On(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValueId(ctx, id) != 0; }

void ItemText(SettingsContext* ctx, std::uint16_t id, WCHAR* out, std::size_t chars) {
  out[0] = 0;
  if (CtxGetItemText(ctx, CtxFindItem(ctx, id), out, chars) == nullptr) out[0] = 0;
}

// The rows of text over the copy: each row the box's height and the line
// pitch below the last; with reverse on, every second row turned over and
// laid from the right edge.
struct PatternText {
  const WCHAR* text;
  int count;
  HFONT font, turnedFont;
  PreviewBox box, turnedBox;
};

void DrawRows(HDC dc, const PatternText& t, std::int64_t pitch, int w, int h) {
  const int step = static_cast<int>(pitch / kPitchUnits) + t.box.height;
  int row = 1;
  for (int y = 0; y < h; y += step, ++row) {
    if (t.turnedFont != nullptr && row % 2 == 0) {
      SelectObject(dc, t.turnedFont);
      for (int x = w; x > 0; x -= t.turnedBox.width + 1)
        TextOutW(dc, x - t.box.p[4].x, y + t.turnedBox.p[4].y, t.text, t.count);
      SelectObject(dc, t.font);
    } else {
      for (int x = 0; x < w; x += t.box.width + 1) TextOutW(dc, x + t.box.p[4].x, y + t.box.p[4].y, t.text, t.count);
    }
  }
}

void DrawCopyText(SettingsContext* ctx, HWND page, HDC dc, int w, int h) {
  UiRecord* record = UiRecordOf(ctx);
  const int angle = PreviewNormalAngle(Value(ctx, item::kdmCopyProtectAngle));
  WCHAR face[LF_FACESIZE];
  ItemText(ctx, item::kdmCopyProtectFontName, face, LF_FACESIZE);
  const PreviewFontChoice choice{face,
                             Value(ctx, item::kdmCopyProtectFontPoint),
                             Value(ctx, item::kdmCopyProtectFontStyle),
                             angle,
                             std::min(static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmDstPaperWidthDot)),
                                      static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmDstPaperLengthDot))),
                             Value(ctx, item::kdmDstResolutionW)};
  const std::int32_t escapement = angle * 10;
  PatternText t{record->textBuffer, 0, PreviewMakeFont(page, choice, escapement), nullptr, {}, {}};
  if (t.font == nullptr) return;
  const bool outline = On(ctx, item::kdmCopyProtectFuncSelectOutline);
  HGDIOBJ oldFont = SelectObject(dc, t.font);
  if (outline) BeginPath(dc);

  ItemText(ctx, item::kdmCopyProtectChar, record->textBuffer, kUiTextChars);
  t.count = lstrlenW(t.text);
  const SIZE size = PreviewTextBox(dc, t.text, t.count);
  if (size.cx > 0 && size.cy > 0) {
    t.box = PreviewTurnedBox(size.cx, size.cy, POINT{0, 0}, angle);
    if (Value(ctx, item::kdmCopyProtectFuncSelectReverse) == 1) {
      const int turned = PreviewNormalAngle(angle + 180);
      // The same font turned over: only the escapement differs.
      t.turnedFont =
          PreviewMakeFont(page, choice, escapement < kHalfTurn ? escapement + kHalfTurn : escapement - kHalfTurn);
      if (t.turnedFont != nullptr) {
        SelectObject(dc, t.turnedFont);
        const SIZE turnedSize = PreviewTextBox(dc, t.text, t.count);
        t.turnedBox = PreviewTurnedBox(turnedSize.cx, turnedSize.cy, POINT{0, 0}, turned);
        SelectObject(dc, t.font);
      }
    }
    if (Value(ctx, item::kdmCopyProtectFuncSelectRepeat) == 1) {
      DrawRows(dc, t, Value(ctx, item::kdmCopyProtectLinePitch), w, h);
    } else {
      const POINT at = PreviewPlace(Value(ctx, item::kdmCopyProtectPosi), w, h, t.box.width, t.box.height);
      TextOutW(dc, at.x + t.box.p[4].x, at.y + t.box.p[4].y, t.text, t.count);
    }
  }
  if (outline) {
    EndPath(dc);
    StrokePath(dc);
  }
  SelectObject(dc, oldFont);
  DeleteObject(t.font);
  if (t.turnedFont != nullptr) DeleteObject(t.turnedFont);
}

}  // namespace

void PreviewDrawPattern(SettingsContext* ctx, std::uint16_t controlId, HWND page, HDC preview, int w, int h) {
  if (UiRecordOf(ctx) == nullptr) return;
  const bool guard = On(ctx, item::kdmCopyProtectFuncSelectCopyGuard);
  // The copy guard prints the copy at the model's own density.
  const std::int64_t density = controlId == kCopiedPreview && guard
                                   ? static_cast<std::int64_t>(MdlGetItemDefault(item::kdmCopyProtectDensity, ctx))
                                   : static_cast<std::int64_t>(CtxGetItemValueId(ctx, item::kdmCopyProtectDensity));
  const int grey = MulDiv(255, kDensitySteps - static_cast<int>(density), kDensitySteps);
  PreviewInk ink = PreviewBeginInk(preview, w, h, PreviewColour(Value(ctx, item::kdmCopyProtectColor), grey));
  HDC dc = ink.draw;
  const COLORREF oldText = SetTextColor(dc, ink.drawColour);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HPEN pen = CreatePen(PS_SOLID, 1, ink.drawColour);
  HBRUSH brush = CreateSolidBrush(ink.drawColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  if (controlId == kPrintedPreview || guard) PatBlt(dc, 0, 0, w, h, PATCOPY);
  if (controlId == kCopiedPreview) DrawCopyText(ctx, page, dc, w, h);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  DeleteObject(brush);
  DeleteObject(pen);
  PreviewEndInk(&ink, true);
}

void PicDrawWatermarkPreview(SettingsContext* ctx, ControlEntry* control, std::int32_t frameWidth,
                             std::int32_t frameHeight, HDC /*dc*/, const RECT* rect) {
  if (control == nullptr || (control->controlId != kPrintedPreview && control->controlId != kCopiedPreview)) return;
  if (!On(ctx, item::kdmFuncSelectCopyProtect)) return;
  PreviewCanvas canvas{};
  if (!PreviewOpenCanvas(ctx, control, frameWidth, frameHeight, rect, kPatternOffsets, &canvas)) return;
  // The pattern lies over the page picture as it stands.
  BitBlt(canvas.dc, 0, 0, canvas.w, canvas.h, UiRecordOf(ctx)->cacheDc, canvas.left, canvas.top, SRCCOPY);
  HWND page = control->hwnd != nullptr ? GetParent(control->hwnd) : nullptr;
  PreviewDrawPattern(ctx, control->controlId, page, canvas.dc, canvas.w, canvas.h);
  PreviewCloseCanvas(ctx, &canvas, SRCCOPY);
}
