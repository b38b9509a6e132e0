// The owner-drawn tray labels: "<tray><854><paper> [feed] /<media>", each
// part after the one before it, the paper cut with an ellipsis so that the
// feed picture and the media keep their room.
#include "code64/ui64/sheet/tray_labels.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

// The page whose labels keep the text of their template.
constexpr std::uint16_t kTemplateTextPage = 1010;
// Appended to the tray's text before the paper.
constexpr std::uint32_t kTraySeparatorString = 854;
// The controls whose items' value maps name the papers and media types.
constexpr std::int16_t kPaperChoice = 2168;
constexpr std::int16_t kMediaChoice = 2170;
// Per tray n: its paper, its media type and its feed flag.
constexpr std::uint16_t kTrayPaperItem = item::kdmTray1Paper;
constexpr std::uint16_t kTrayMediaItem = item::kdmTray1Media;
constexpr std::uint16_t kTrayFeedItem = item::kdmTrayOrient0;
// The two feed pictures.
constexpr std::uint16_t kFeedPictureShort = 6193;
constexpr std::uint16_t kFeedPictureLong = 6194;
constexpr WCHAR kMediaSeparator[] = u"/";

bool Hidden(const ControlEntry* control) { return (control->state & kControlStateHiddenMask) != 0; }

// The text of a tray's stored paper or media, named as the tray's own combos
// name it: through the tray item's value map. The choice control's item
// holds value ids and has no map, so mapping through it would load the raw
// stored value as a string. False without the choice control anywhere in
// the context.
bool MappedText(SettingsContext* ctx, std::int16_t choiceId, std::uint16_t itemId, WCHAR* text) {
  if (CtxFindControlById(ctx, nullptr, choiceId) == nullptr) return false;
  const std::uint64_t valueId = CtxGetItemValueId(ctx, itemId);
  if (valueId != 0) ResLoadString(ctx, static_cast<std::uint32_t>(valueId), text, kTrayLabelChars, 0);
  return true;
}

void Append(WCHAR* text, const WCHAR* more) {
  int n = 0;
  while (text[n] != 0) ++n;
  for (int i = 0; more[i] != 0 && n < kTrayLabelChars - 1; ++i) text[n++] = more[i];
  text[n] = 0;
}

int TextWidth(HDC dc, const WCHAR* text) {
  SIZE size{};
  CtlMeasureText(dc, text, &size);
  return size.cx;
}

// One piece of the label from x to right, vertically centred; answers the
// width it took.
int DrawPiece(HDC dc, const RECT& client, int x, int right, const WCHAR* text, UINT extra) {
  RECT r{x, client.top, std::max(x, right), client.bottom};
  if (text[0] != 0) DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | extra);
  return std::min(TextWidth(dc, text), std::max(0, right - x));
}

void PaintLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const TrayLabelParts& parts) {
  HWND window = control->hwnd;
  PAINTSTRUCT paint{};
  BeginPaint(window, &paint);
  HDC dc = CtlGetPaintDC(ctx, window);
  if (dc != nullptr) {
    UiRecord* record = UiRecordOf(ctx);
    const COLORREF face = record != nullptr ? record->buttonFaceColour : GetSysColor(COLOR_BTNFACE);
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(CtlIsGreyed(control) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HWND fontWindow = page != nullptr && page->hwnd != nullptr ? page->hwnd : window;
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(fontWindow, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    RECT client{};
    GetClientRect(window, &client);
    CtlFillRect(dc, &client, face);

    int x = client.left + DrawPiece(dc, client, client.left, client.right, parts.trayText, 0);
    if (parts.showPaper) {
      SIZE line{};
      CtlMeasureText(dc, nullptr, &line);
      const int pictureWidth = parts.feedPicture != 0 ? line.cy : 0;
      const int mediaWidth = parts.showMedia ? TextWidth(dc, kMediaSeparator) + TextWidth(dc, parts.mediaText) : 0;
      x += DrawPiece(dc, client, x, client.right - pictureWidth - mediaWidth, parts.paperText,
                     DT_END_ELLIPSIS | DT_NOPREFIX);
      if (parts.feedPicture != 0) {
        PicComposite(ctx, page, control, dc, &client, x, (client.top + client.bottom) / 2,
                     PicById(parts.feedPicture), kPicTransparent | kPicCentreY, 1);
        x += pictureWidth;
      }
      if (parts.showMedia) {
        x += DrawPiece(dc, client, x, client.right, kMediaSeparator, DT_NOPREFIX);
        DrawPiece(dc, client, x, client.right, parts.mediaText, DT_END_ELLIPSIS | DT_NOPREFIX);
      }
    }
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    CtlReleasePaintDC(ctx, window, dc);
  }
  EndPaint(window, &paint);
}

}  // namespace

void CtlGetTrayLabelParts(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t tray,
                          TrayLabelMode mode, TrayLabelParts* parts) {
  *parts = TrayLabelParts{};
  if (page != nullptr && page->pageId == kTemplateTextPage) {
    if (control->hwnd != nullptr) GetWindowTextW(control->hwnd, parts->trayText, kTrayLabelChars);
  } else {
    const std::uint64_t valueId = control->item != nullptr ? CtxReadItemValueId(ctx, control->item) : 0;
    if (valueId != 0) ResLoadString(ctx, static_cast<std::uint32_t>(valueId), parts->trayText, kTrayLabelChars, 0);
    if (mode != TrayLabelMode::TrayOnly) {
      WCHAR separator[kTrayLabelChars] = {};
      ResLoadString(ctx, kTraySeparatorString, separator, kTrayLabelChars, 0);
      Append(parts->trayText, separator);
    }
  }
  if (mode == TrayLabelMode::TrayOnly) return;
  parts->showPaper = MappedText(ctx, kPaperChoice, static_cast<std::uint16_t>(kTrayPaperItem + tray), parts->paperText);
  if (!parts->showPaper || tray == kTrayNoPaperLine) return;
  // The feed picture: the tray's own flag against the machine's feed type.
  const bool trayFlag = CtxGetItemValue(ctx, static_cast<std::uint16_t>(kTrayFeedItem + tray)) != 0;
  const bool machineFeed = CtxGetItemValue(ctx, item::kdmMachineTypeFeed) == 1;
  parts->feedPicture = trayFlag == machineFeed ? kFeedPictureLong : kFeedPictureShort;
  if (mode == TrayLabelMode::PaperMedia)
    parts->showMedia = MappedText(ctx, kMediaChoice, static_cast<std::uint16_t>(kTrayMediaItem + tray), parts->mediaText);
}

int CtlDrawTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                     std::uint16_t tray, TrayLabelMode mode) {
  if (control == nullptr || control->hwnd == nullptr) return 0;
  if (message == WM_ERASEBKGND) {
    PostMessageW(control->hwnd, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  TrayLabelParts parts;
  CtlGetTrayLabelParts(ctx, page, control, tray, mode, &parts);
  PaintLabel(ctx, page, control, parts);
  return 1;
}

int CtlPaintTrayPaperMediaLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                                std::uint16_t tray) {
  return CtlDrawTrayLabel(ctx, page, control, message, tray, TrayLabelMode::PaperMedia);
}

int CtlPaintTrayPaperLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                           std::uint16_t tray) {
  return CtlDrawTrayLabel(ctx, page, control, message, tray, TrayLabelMode::Paper);
}

int CtlPaintTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                      std::uint16_t tray) {
  return CtlDrawTrayLabel(ctx, page, control, message, tray, TrayLabelMode::TrayOnly);
}

int CtlPaintFirstTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message) {
  const TrayLabelRow* rows = UiGetTrayLabelTable();
  if (message == WM_ERASEBKGND && control == nullptr) {
    for (const TrayLabelRow* row = rows; row->controlId != 0 && control == nullptr; ++row) {
      ControlEntry* listed = CtxFindControlById(ctx, page, static_cast<std::int16_t>(row->controlId));
      if (listed != nullptr && listed->hwnd != nullptr && !Hidden(listed)) control = listed;
    }
    message = WM_PAINT;
  }
  if (control == nullptr || Hidden(control)) return 0;
  for (const TrayLabelRow* row = rows; row->controlId != 0; ++row) {
    if (row->controlId == control->controlId) return CtlPaintTrayPaperMediaLabel(ctx, page, control, message, row->tray);
  }
  return 0;
}
