// The tooltip of the sheets' controls: the text of a control, a combo entry
// or a preset icon measured with the page's font, a hidden popup placed near
// the point and kept on the screen, shown when the tip timer fires with the
// pointer still on the control.
#include "code64/ui64/sheet/tooltips.h"

#include <algorithm>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "code64/ui64/pages/presets/preset_entries.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "code64/ui64/sheet/value_bitmaps.h"

namespace {

constexpr std::uint16_t kCtlCombo = 43;
constexpr std::uint16_t kCtlComboList = 45;
constexpr std::uint16_t kCtlPictureCombo = 48;
constexpr std::uint16_t kPicturePrinter = 2067;
constexpr std::uint16_t kPictureExtensions = 3203;
// Distance kept to the right and bottom limits, and the window's border
// beyond the text.
constexpr int kRightMargin = 16, kBottomMargin = 12;
constexpr int kPadWidth = 8, kPadHeight = 6;
constexpr COLORREF kTipColour = 0xD8FFFF;

bool IsComboKind(std::uint16_t type) { return type == kCtlCombo || type == kCtlPictureCombo; }

// What the tip shows: the combo entry, the y coordinate over the printer
// pictures, else the x coordinate.
std::int32_t TipKey(const ControlEntry* control, int x, int y, int value) {
  if (control == nullptr) return x;
  if (IsComboKind(control->controlType)) {
    if (value != -1 || control->hwnd == nullptr) return value;
    return static_cast<std::int32_t>(SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0));
  }
  return control->controlId == kPicturePrinter || control->controlId == kPictureExtensions ? y : x;
}

// The remembered tip window when it is still the popup this context made
// for its page: alive and owned by the page's top-level window.
HWND OwnTipWindow(const UiRecord* record) {
  HWND tip = record->tipWindow;
  HWND page = record->tipPageWindow;
  if (tip == nullptr || page == nullptr || !IsWindow(tip) || !IsWindow(page)) return nullptr;
  HWND owner = GetWindow(tip, GW_OWNER);
  return owner != nullptr && (owner == page || owner == GetAncestor(page, GA_ROOT)) ? tip : nullptr;
}

// Whether the record remembers a tip, shown or pending, or any part of one:
// DropTip has nothing to do without.
bool HoldsTip(const UiRecord* record) {
  return record->tipWindow != nullptr || record->tipTimer != 0 || record->tipControlWindow != nullptr ||
         record->tipPageWindow != nullptr || record->tipControlId != 0 || record->tipKey != 0;
}

// Kills a running timer and destroys the tip; true when the timer ran.
bool DropTip(UiRecord* record) {
  const bool timerRan = record->tipTimer != 0;
  if (timerRan && record->tipPageWindow != nullptr) KillTimer(record->tipPageWindow, kTipTimerId);
  record->tipTimer = 0;
  if (HWND tip = OwnTipWindow(record)) DestroyWindow(tip);
  record->tipWindow = nullptr;
  record->tipControlWindow = nullptr;
  record->tipPageWindow = nullptr;
  record->tipControlId = 0;
  record->tipKey = 0;
  return timerRan;
}

struct TextBox {
  int width;
  int height;
};

// Width of the widest line and the lines' total height; lines end at
// separator, and a line feed right after a carriage return belongs to it.
TextBox MeasureLines(HDC dc, const WCHAR* text, WCHAR separator) {
  SIZE line{};
  CtlMeasureText(dc, nullptr, &line);
  const int lineHeight = line.cy;
  TextBox box{0, 0};
  const WCHAR* start = text;
  for (;;) {
    const WCHAR* end = start;
    while (*end != 0 && *end != separator) ++end;
    SIZE extent{};
    if (end > start) GetTextExtentPoint32W(dc, start, static_cast<int>(end - start), &extent);
    box.width = std::max<int>(box.width, extent.cx);
    box.height += lineHeight;
    if (*end == 0) break;
    start = end + 1;
    if (separator == u'\r' && *start == u'\n') ++start;
  }
  return box;
}

// The entry's text of a combo (cut to the buffer), else its value's tip.
void ComboText(SettingsContext* ctx, const ControlEntry* control, int index, WCHAR* buffer) {
  buffer[0] = 0;
  const LRESULT data = SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  const std::uint16_t tip = data == -1 ? 0 : CtlGetValueTip(control, data);
  if (tip != 0) {
    ResLoadString(ctx, tip, buffer, kUiTextChars, 0);
    return;
  }
  const LRESULT length = SendMessageW(control->hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return;
  if (length < kUiTextChars) {
    SendMessageW(control->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return;
  }
  // A longer entry is cut to the buffer.
  std::u16string whole(static_cast<std::size_t>(length) + 1, u'\0');
  SendMessageW(control->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole.data()));
  std::copy_n(whole.data(), kUiTextChars - 1, buffer);
  buffer[kUiTextChars - 1] = 0;
}

// The preset icon under the point: its comment with each backslash-n a line
// break, the point moved to the icon's centre. False when no icon is there.
bool IconListText(SettingsContext* ctx, const ControlEntry* control, HWND pageWindow, int* x, int* y,
                  WCHAR* buffer) {
  buffer[0] = 0;
  const MeasureItemRow* row = CtlFindMeasureRow(control->controlId);
  if (row == nullptr || row->width == 0 || row->height == 0) return false;
  RECT r{};
  GetWindowRect(control->hwnd, &r);
  MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&r), 2);
  if (*x < r.left || *y < r.top || *y >= r.top + row->height) return false;
  const LRESULT top = SendMessageW(control->hwnd, LB_GETTOPINDEX, 0, 0);
  const LRESULT index = (*x - r.left) / row->width + top;
  if (index >= SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0)) return false;
  *x = r.left + static_cast<int>(index - top) * row->width + row->width / 2;
  *y = r.top + row->height / 2;
  {
    // The comment is read through the context's items: their values come
    // back afterwards.
    UserListUndoLevel undo(ctx);
    PresetReadEntryText(ctx, control->hwnd, static_cast<std::int32_t>(index), PresetTextKind::Comment, buffer);
  }
  for (WCHAR* p = buffer; p[0] != 0 && p[1] != 0; ++p) {
    if (p[0] != u'\\' || p[1] != u'n') continue;
    p[0] = u'\r';
    p[1] = u'\n';
    ++p;
  }
  return buffer[0] != 0;
}

// The screen without the taskbar: a bar right of the middle limits the right
// side, one left of it the left side; likewise down and up.
RECT ScreenLimits() {
  RECT limits{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND bar = FindWindowW(u"Shell_TrayWnd", nullptr);
  RECT r{};
  if (bar == nullptr || !GetWindowRect(bar, &r)) return limits;
  const int midX = limits.right / 2, midY = limits.bottom / 2;
  if (r.left > midX) {
    limits.right = r.left;
  } else if (r.right < midX) {
    limits.left = r.right;
  }
  if (r.top > midY) {
    limits.bottom = r.top;
  } else if (r.bottom < midY) {
    limits.top = r.bottom;
  }
  return limits;
}

POINT PlaceOnScreen(HWND pageWindow, int x, int y, TextBox box) {
  const RECT limits = ScreenLimits();
  POINT p{x, y};
  ClientToScreen(pageWindow, &p);
  if (p.x + box.width + kRightMargin > limits.right) {
    p.x = std::max<LONG>(limits.right - box.width - kRightMargin, limits.left + kRightMargin);
  }
  if (p.y + box.height + kBottomMargin > limits.bottom) {
    p.y = std::max<LONG>(limits.bottom - box.height - kBottomMargin, limits.top + kBottomMargin);
  }
  return p;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

}  // namespace

void DlgShowTooltip(SettingsContext* ctx, ControlEntry* control, HWND pageWindow, int x, int y, int value) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  const std::int32_t key = TipKey(control, x, y, value);
  if (control != nullptr && record->tipControlId != 0 && record->tipControlId == control->controlId &&
      record->tipKey == key) {
    return;
  }
  // A pending tip is not cancelled by a mouse move.
  if (control == nullptr && record->tipWindow != nullptr && record->tipTimer != 0) return;
  const bool wasPending = record->tipWindow != nullptr && record->tipTimer != 0;
  const bool hadTip = record->tipWindow != nullptr;
  DropTip(record);
  // A visible tip leaves a hole in the page.
  if (hadTip && !wasPending && pageWindow != nullptr) PostMessageW(pageWindow, WM_PAINT, 0, 0);
  if (control == nullptr || control->hwnd == nullptr || pageWindow == nullptr) return;
  const bool combo = IsComboKind(control->controlType) && value != -1;
  const bool iconList = control->controlType == kCtlIconList;
  if (control->tipStringId == 0 && !combo && !iconList) return;

  WCHAR* text = record->textBuffer;
  text[0] = 0;
  WCHAR separator = u'\n';
  if (control->tipStringId != 0) {
    ResLoadString(ctx, control->tipStringId, text, kUiTextChars, 0);
  } else if (combo) {
    ComboText(ctx, control, value, text);
    separator = 0;
  } else {
    if (!IconListText(ctx, control, pageWindow, &x, &y, text)) return;
    separator = u'\r';
  }
  auto font = reinterpret_cast<HFONT>(SendMessageW(pageWindow, WM_GETFONT, 0, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  const TextBox box = MeasureLines(dc, text, separator);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  DeleteDC(dc);

  const POINT at = PlaceOnScreen(pageWindow, x, y, box);
  HWND tip = CreateWindowExW(0, u"STATIC", text, WS_POPUP | WS_BORDER, at.x, at.y, box.width + kPadWidth,
                             box.height + kPadHeight, pageWindow, nullptr, nullptr, nullptr);
  if (tip == nullptr) return;
  if (font != nullptr) SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  record->tipWindow = tip;
  record->tipPageWindow = pageWindow;
  record->tipControlId = control->controlId;
  record->tipKey = key;
  record->tipControlWindow = control->hwnd;
  record->tipTimer = SetTimer(pageWindow, kTipTimerId, kTipDelayMs, nullptr);
}

void DlgUpdateTooltip(SettingsContext* ctx, ControlEntry* control, HWND pageWindow, int x, int y) {
  // Every value change hides the tip: without a control and without a tip
  // there is nothing to do.
  if (control == nullptr) {
    const UiRecord* record = UiRecordOf(ctx);
    if (record == nullptr || !HoldsTip(record)) return;
  }
  DlgShowTooltip(ctx, control, pageWindow, x, y, -1);
}

void DlgPaintTooltip(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  HWND tip = OwnTipWindow(record);
  if (tip == nullptr) return;
  HDC dc = GetDC(tip);
  if (dc == nullptr) return;
  WCHAR* text = record->textBuffer;
  text[0] = 0;
  GetWindowTextW(tip, text, kUiTextChars);
  // A font of the tip window's face and height.
  HFONT font = nullptr;
  auto tipFont = reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  if (tipFont != nullptr && GetObjectW(tipFont, sizeof face, &face) != 0) font = CreateFontIndirectW(&face);
  const int saved = SaveDC(dc);
  if (font != nullptr) SelectObject(dc, font);
  RECT r{};
  GetClientRect(tip, &r);
  HBRUSH fill = CreateSolidBrush(kTipColour);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  r.left += 2;
  r.top += 2;
  r.right -= 2;
  r.bottom -= 2;
  DrawTextW(dc, text, -1, &r, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
  RestoreDC(dc, saved);
  if (font != nullptr) DeleteObject(font);
  ReleaseDC(tip, dc);
  ValidateRect(tip, nullptr);
}

void DlgOnTooltipTimer(SettingsContext* ctx, HWND pageWindow) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->tipTimer == 0) return;
  KillTimer(pageWindow, kTipTimerId);
  record->tipTimer = 0;
  HWND controlWindow = record->tipControlWindow;
  if (OwnTipWindow(record) == nullptr || controlWindow == nullptr || !IsWindow(controlWindow)) return;
  PageDescriptor* page = UiFindPageByHwnd(ctx, record->tipPageWindow);
  const ControlEntry* control = UiFindControlByHwnd(ctx, page, controlWindow);
  RECT r{};
  const std::uint16_t type = control != nullptr ? control->controlType : 0;
  if (type == kCtlCombo || type == kCtlComboList || type == kCtlPictureCombo) {
    SendMessageW(controlWindow, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  } else {
    GetWindowRect(controlWindow, &r);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND focus = GetFocus();
  HWND focusParent = focus != nullptr ? GetParent(focus) : nullptr;
  HWND parent = GetParent(controlWindow);
  HWND grandparent = parent != nullptr ? GetParent(parent) : nullptr;
  const bool focusHere = focusParent != nullptr && (focusParent == parent || focusParent == grandparent);
  if (!Inside(r, cursor) || !focusHere) return;
  ShowWindow(record->tipWindow, SW_SHOWNOACTIVATE);
  DlgPaintTooltip(ctx);
}

void DlgForgetPageTooltip(SettingsContext* ctx, HWND pageWindow) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || pageWindow == nullptr || record->tipPageWindow != pageWindow) return;
  DropTip(record);
}
