// The window procedure the engine installs on every control: hover and
// pressed cursors, the background of the picture lists, clicks that reach a
// buddy or pick a tray of the printer picture, the auto-repeat of repeat
// buttons, the key and paste filters of edits and the arrow keys of numeric
// edits.
#include <bit>
#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/control_keys.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint16_t kPictureStaticPreview = 2039;
constexpr std::uint16_t kPicturePrinter = 2067;
constexpr std::uint16_t kPictureExtensions = 3203;
constexpr std::uint16_t kOptionChoice = 2164;
constexpr std::uint16_t kTrayCombo = 2007;
constexpr std::uint16_t kOutputCombo = 2066;
constexpr std::uint16_t kCtlPictureOther = 3;
constexpr std::uint16_t kCtlCheckList = 49;
constexpr std::uint32_t kFlagNoArrowSteps = 0x200000;
constexpr std::uint32_t kFlagDisplayUnits = 0x80000000;
constexpr std::uint32_t kFlagHiddenFunctions = 0x20000000;
constexpr int kFeatureTrayLock = 2;
constexpr UINT_PTR kRepeatTimer = 2;
constexpr UINT kRepeatTick = 100;
constexpr int kRepeatDelayTicks = 3;
// The text of an edit read for its length: the UI's shared buffer size.
constexpr int kEditTextChars = 1025;
// Letters-and-digits text items (the input flags of their value record).
constexpr std::uint16_t kInputLettersDigits = 0x2;

// The two-bit hidden and disabled states.
bool Hidden(const ControlEntry* c) { return (c->state & 0x3) != 0; }
bool Disabled(const ControlEntry* c) { return (c->state & 0xC) != 0; }
bool HiddenOne(const ControlEntry* c) { return (c->state & 0x3) == 1; }
bool DisabledOne(const ControlEntry* c) { return ((c->state >> 2) & 0x3) == 1; }

struct Bound {
  ControlEntry* control;
  SettingsContext* ctx;
  PageDescriptor* page;
};

LRESULT DefaultStep(const ControlEntry* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto saved = reinterpret_cast<WNDPROC>(control->savedWndProc);
  return saved != nullptr ? CallWindowProcW(saved, window, message, wParam, lParam)
                          : DefWindowProcW(window, message, wParam, lParam);
}

POINT ScreenPointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
bool HoldsHalfOpen(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool HoldsInclusive(const RECT& r, POINT p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool IsPrinterPicture(const ControlEntry* c) {
  return c->controlType == kCtlPicture && (c->controlId == kPicturePrinter || c->controlId == kPictureExtensions);
}

// The point relative to the picture: from its right edge for the extension
// picture, else from its left; from its top.
POINT RelativePoint(const ControlEntry* c, const RECT& r, POINT p) {
  return POINT{p.x - (c->controlId == kPictureExtensions ? r.right : r.left), p.y - r.top};
}

// The combo of the page that a printer-picture table selects, when it is
// there and not greyed.
ControlEntry* LiveCombo(SettingsContext* ctx, PageDescriptor* page, std::uint16_t id) {
  ControlEntry* combo = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
  return combo != nullptr && !Disabled(combo) ? combo : nullptr;
}

// The number of ANSI bytes of the text; a character that the code page
// cannot hold counts as two, so a limit is never overrun by a substitute.
int AnsiLength(const WCHAR* text, int count) {
  int bytes = 0;
  for (int i = 0; i < count; ++i) {
    int units = 1;
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      units = 2;
    }
    char buffer[8];
    BOOL substituted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, text + i, units, buffer, sizeof buffer, nullptr, &substituted);
    bytes += (n <= 0 || substituted) ? 2 : n;
    i += units - 1;
  }
  return bytes;
}

// The edit's text as it would stand without its selection, in ANSI bytes.
int EditAnsiLengthWithoutSelection(HWND window) {
  WCHAR text[kEditTextChars];
  const int length = GetWindowTextW(window, text, kEditTextChars);
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  int from = static_cast<int>(start), to = static_cast<int>(end);
  if (from > length) from = length;
  if (to > length) to = length;
  if (to < from) to = from;
  return AnsiLength(text, from) + AnsiLength(text + to, length - to);
}

// The value record of a text control's node; false without one.
bool TextRecord(const ControlEntry* c, StringValueRecord* record) {
  return c->item != nullptr && c->node != nullptr &&
         MdlReadStringRecord(static_cast<const ItemNode*>(c->node), record);
}

// ---- Hover ----

// Whether a value the control offers keys a placement row that holds the
// point.
bool PlacementHit(SettingsContext* ctx, const ControlEntry* c, POINT relative) {
  const auto* node = static_cast<const ItemNode*>(c->node);
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    if (value == 0) continue;
    if (entry != nullptr && (RuleIsHidden(node, value, ctx) != 0 || RuleIsDisabled(node, value, ctx) != 0)) continue;
    const PlacementRow* row = UiFindPlacement(value);
    if (row == nullptr) continue;
    if (relative.x >= row->x && relative.x < row->x + row->hitWidth && relative.y >= row->y &&
        relative.y < row->y + row->hitHeight) {
      return true;
    }
  }
  return false;
}

// The buddy of a picture: a control of that id in any page, else the first
// shown, live control of any page whose symbol is the buddy number.
ControlEntry* FindBuddy(SettingsContext* ctx, std::uint16_t buddy) {
  ControlEntry* found = CtxFindControlById(ctx, nullptr, static_cast<std::int16_t>(buddy));
  if (found != nullptr || ctx->pages == nullptr) return found;
  for (int p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      ControlEntry* c = &page.controls[i];
      if (c->symbol == buddy && !Hidden(c) && !Disabled(c)) return c;
    }
  }
  return nullptr;
}

// The index of the bound control in its page's array, -1 for a control of
// another array (a page's copy).
std::ptrdiff_t IndexInPage(const Bound& b) {
  const ControlEntry* first = b.page->controls;
  const bool inPage = first != nullptr && b.control >= first && b.control < first + b.page->controlCount;
  return inPage ? b.control - first : -1;
}

// Whether the point is left to the window under it: a window of the page
// that is not one of its controls, or a control later in the array that
// covers this one. The windows' rectangles are the page's kept ones.
bool PointBelongsElsewhere(const Bound& b, const PageWindows& windows, POINT pt) {
  for (const RECT& r : windows.foreign) {
    if (HoldsHalfOpen(r, pt)) [[unlikely]] return true;
  }
  // A control of another array has no later controls here.
  const std::ptrdiff_t at = IndexInPage(b);
  const std::ptrdiff_t next = at >= 0 ? at + 1 : windows.count;
  if (windows.controlsBanded) {
    // Only the later controls whose rectangle holds the point.
    const std::uint64_t later = next < std::ptrdiff_t{kMaxBandSpans} ? ~std::uint64_t{0} << next : 0;
    for (std::uint64_t rows = UiPageControlsAt(windows, pt) & later; rows != 0; rows &= rows - 1) {
      const ControlEntry* c = &b.page->controls[std::countr_zero(rows)];
      if (c->controlType != kCtlTab && !Hidden(c) && c->hwnd != nullptr) return true;
    }
    return false;
  }
  for (std::ptrdiff_t i = next; i < windows.count; ++i) {
    const ControlEntry* c = &b.page->controls[i];
    if (c->controlType == kCtlTab || Hidden(c) || c->hwnd == nullptr) continue;
    if (windows.controlHasRect[i] != 0 && HoldsInclusive(windows.controlRects[i], pt)) return true;
  }
  return false;
}

// The control's window rectangle: the kept one when the window is the
// control's own.
RECT OwnRect(const Bound& b, const PageWindows* windows, HWND window) {
  RECT r{};
  const std::ptrdiff_t at = windows != nullptr ? IndexInPage(b) : -1;
  if (at >= 0 && at < windows->count && windows->controlWindows[at] == window) {
    if (windows->controlHasRect[at] != 0) r = windows->controlRects[at];
  } else {
    GetWindowRect(window, &r);
  }
  return r;
}

// Whether the point is over something the control lets the user click. A
// tray or bin of the printer picture also gives the tip's screen point.
bool HoverHits(const Bound& b, const RECT& r, POINT pt, POINT* tipAt, bool* tipGiven) {
  ControlEntry* c = b.control;
  const std::uint16_t type = c->controlType;
  const bool pictureKind = type == kCtlPicture || type == kCtlPictureOther || type == kCtlIconList ||
                           (type == kCtlPictureList && c->controlId != kOptionChoice);
  if (Hidden(c) || Disabled(c) || !pictureKind) return false;
  bool hit = type == kCtlPictureList || type == kCtlIconList;
  const POINT relative = RelativePoint(c, r, pt);
  if (IsPrinterPicture(c)) {
    c->tipStringId = 0;
    // A table counts while its combo is there and not greyed. The table is
    // tested before the combo is looked for (both only read): most points
    // hit no row, and then the combo does not matter.
    const PictureHitRow* row = PicHitTest(b.ctx, nullptr, relative, UiGetTrayHitTable(kPictureModelId));
    if (row != nullptr && LiveCombo(b.ctx, b.page, kTrayCombo) == nullptr) row = nullptr;
    if (row == nullptr) {
      row = PicHitTest(b.ctx, nullptr, relative, UiGetOutputHitTable(kPictureModelId));
      if (row != nullptr && LiveCombo(b.ctx, b.page, kOutputCombo) == nullptr) row = nullptr;
    }
    if (row != nullptr) {
      // The hit row's moved rectangle, as the hit test worked it out.
      const HitRect rect = UiHitRowRect(b.ctx, *row);
      c->tipStringId = row->valueId;
      hit = true;
      *tipAt = POINT{c->controlId == kPictureExtensions ? rect.left + r.right : rect.right + r.left, rect.top + r.top};
      *tipGiven = true;
    }
  } else if (c->buddyId != 0 && c->node != nullptr && c->controlId != kPictureStaticPreview &&
             MdlNodeData(static_cast<const ItemNode*>(c->node)) != nullptr) {
    if (PlacementHit(b.ctx, c, relative)) hit = true;
  }
  if (type == kCtlPicture && c->buddyId != 0 && hit) {
    const ControlEntry* buddy = FindBuddy(b.ctx, c->buddyId);
    if (buddy != nullptr && (HiddenOne(buddy) || DisabledOne(buddy))) hit = false;
  }
  return hit;
}

void ShowHoverCursor(UiRecord* record, bool hit) {
  if (record == nullptr) return;
  if (hit) {
    const HCURSOR now = GetCursor();
    if (record->cursorOver != nullptr && now != record->cursorOver && now != record->cursorPressed) {
      record->cursorSaved = SetCursor(record->cursorOver);
    }
  } else if (record->cursorSaved != nullptr) {
    SetCursor(record->cursorSaved);
    record->cursorSaved = nullptr;
  }
}

// Where a control's tip goes: just below its left edge, or over an icon
// list the middle of the icon column under the pointer in its first row.
POINT TipPointBelow(const ControlEntry* c, const RECT& r, POINT pt) {
  if (c->controlType != kCtlIconList) return POINT{r.left, r.bottom + 4};
  const MeasureItemRow* row = CtlFindMeasureRow(c->controlId);
  if (row != nullptr && row->width > 0 && pt.y < r.top + row->height) {
    pt.x = (pt.x - r.left) / row->width * row->width + r.left + row->width / 2;
  }
  return pt;
}

LRESULT OnHitTest(const Bound& b, HWND window, WPARAM wParam, LPARAM lParam) {
  const POINT pt = ScreenPointOf(lParam);
  const PageWindows* windows = b.page->hwnd != nullptr ? &UiPageWindows(b.page) : nullptr;
  if (windows != nullptr && PointBelongsElsewhere(b, *windows, pt)) {
    return DefaultStep(b.control, window, WM_NCHITTEST, wParam, lParam);
  }
  const RECT r = OwnRect(b, windows, window);
  // Copied: the hover test below may hear messages that look again.
  const bool offsetKnown = windows != nullptr && windows->offsetKnown;
  const POINT offset = offsetKnown ? windows->clientOffset : POINT{};
  POINT tipAt{};
  bool tipGiven = false;
  ShowHoverCursor(UiRecordOf(b.ctx), HoverHits(b, r, pt, &tipAt, &tipGiven));
  const std::uint16_t type = b.control->controlType;
  if (windows != nullptr) {
    if (!tipGiven) tipAt = TipPointBelow(b.control, r, pt);
    if (offsetKnown) tipAt = POINT{tipAt.x + offset.x, tipAt.y + offset.y};
    DlgUpdateTooltip(b.ctx, b.control, b.page->hwnd, tipAt.x, tipAt.y);
  }
  if (type == kCtlStatic || type == kCtlPicture || type == kCtlPictureOther || type == kCtlGroupBox) return HTCLIENT;
  if (type == kCtlSlider && CtlSliderRefusesPoint(b.ctx, b.control, pt.x, pt.y) != 0) return HTERROR;
  return DefaultStep(b.control, window, WM_NCHITTEST, wParam, lParam);
}

// ---- Click ----

// The member of a radio group after the checked one on some page: the next
// shown, live member in array order, else the first such member from the
// page's start that is not the checked one.
bool NextGroupMember(SettingsContext* ctx, std::uint16_t symbol, ControlEntry** target, PageDescriptor** targetPage) {
  if (ctx->pages == nullptr) return false;
  for (int p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    std::int16_t current = -1;
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      const ControlEntry* c = &page.controls[i];
      if (c->symbol == symbol && UiGetControlValue(ctx, c) == c->controlId) {
        current = i;
        break;
      }
    }
    if (current < 0) continue;
    ControlEntry* found = nullptr;
    for (std::int16_t i = static_cast<std::int16_t>(current + 1); i < page.controlCount && found == nullptr; ++i) {
      ControlEntry* c = &page.controls[i];
      if (c->symbol == symbol && !Hidden(c) && !Disabled(c)) found = c;
    }
    for (std::int16_t i = 0; i < page.controlCount && found == nullptr; ++i) {
      ControlEntry* c = &page.controls[i];
      if (c->symbol == symbol && !Hidden(c) && !Disabled(c) && UiGetControlValue(ctx, c) != c->controlId) found = c;
    }
    if (found == nullptr) continue;
    *target = found;
    *targetPage = &page;
    return true;
  }
  return false;
}

// A click on the printer picture: a tray, unless the trays are locked to
// another one, else an output bin. Answers false when the message goes on to
// the default step.
bool ClickPrinterPicture(const Bound& b, const RECT& r, POINT pt) {
  const POINT relative = RelativePoint(b.control, r, pt);
  const PictureHitRow* tray = nullptr;
  if (LiveCombo(b.ctx, b.page, kTrayCombo) != nullptr) {
    tray = PicHitTest(b.ctx, nullptr, relative, UiGetTrayHitTable(kPictureModelId));
  }
  std::uint16_t combo = 0;
  const PictureHitRow* row = nullptr;
  if (tray != nullptr) {
    if (EnvIsFeatureOn(b.ctx, kFeatureTrayLock) != 0 && CtxGetItemValue(b.ctx, item::kdmLock000InfoBitTray) != 0) {
      SettingsItem* source = CtxFindItem(b.ctx, item::dmDefaultSource);
      const std::uint64_t locked = CtxMapValueToId(b.ctx, source, CtxGetItemValue(b.ctx, item::wdmLock001Info));
      if (tray->valueId != locked) return false;
    }
    combo = kTrayCombo;
    row = tray;
  } else {
    if (LiveCombo(b.ctx, b.page, kOutputCombo) == nullptr) return true;
    row = PicHitTest(b.ctx, nullptr, relative, UiGetOutputHitTable(kPictureModelId));
    if (row == nullptr) return true;
    combo = kOutputCombo;
  }
  CtlSelectComboData(b.ctx, b.page, combo, row->valueId);
  PostMessageW(b.page->hwnd, WM_PAINT, 0, 0);
  SendMessageW(GetParent(b.page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(b.page->hwnd), 0);
  return true;
}

LRESULT OnClick(const Bound& b, HWND window, WPARAM wParam, LPARAM lParam) {
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window, &pt);
  RECT r{};
  GetWindowRect(window, &r);
  if (!HoldsInclusive(r, pt)) return DefaultStep(b.control, window, WM_LBUTTONUP, wParam, lParam);
  if (IsPrinterPicture(b.control)) {
    return ClickPrinterPicture(b, r, pt) ? 0 : DefaultStep(b.control, window, WM_LBUTTONUP, wParam, lParam);
  }
  ControlEntry* target = nullptr;
  PageDescriptor* targetPage = nullptr;
  if (CtlFindClickTarget(b.ctx, b.page, b.control, &target, &targetPage) != 0) {
    const ControlType* type = CtlFindType(target->controlType);
    if (type != nullptr && type->activate != nullptr &&
        type->activate(b.ctx, targetPage, target, WM_LBUTTONUP, wParam, lParam) != 0) {
      if (target->hwnd != nullptr) SetFocus(target->hwnd);
      PostMessageW(b.page->hwnd, WM_PAINT, 0, 0);
      return 0;
    }
  }
  return DefaultStep(b.control, window, WM_LBUTTONUP, wParam, lParam);
}

// ---- Auto-repeat ----

// Steps while the button is held: at the press, after four ticks, then one
// per tick while the pointer is over the button. The loop waits for
// messages; it ends on the release message, on a WM_QUIT (posted again for
// the loop that owns it) and when the button's window dies.
void RunRepeat(const Bound& b, HWND window, WPARAM startedBy) {
  CtlRepeatStep(b.ctx, b.page, b.control);
  PostMessageW(b.page->hwnd, WM_PAINT, 0, 0);
  if (SetTimer(window, kRepeatTimer, kRepeatTick, nullptr) == 0) return;
  const bool byKey = LOWORD(startedBy) == WM_KEYDOWN;
  int delay = kRepeatDelayTicks;
  bool inside = true;
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      KillTimer(window, kRepeatTimer);
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) break;
    if (msg.message == kCtlRepeatMessage) break;
    if (msg.message == WM_MOUSEMOVE && !byKey) {
      POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      ClientToScreen(window, &p);
      inside = DlgControlAtPoint(b.page, p.x, p.y) == b.control;
    } else if (msg.message == WM_TIMER) {
      if (delay > 0) {
        --delay;
      } else if (inside) {
        CtlRepeatStep(b.ctx, b.page, b.control);
        PostMessageW(b.page->hwnd, WM_PAINT, 0, 0);
      }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (!IsWindow(window)) return;  // its timer went with it
  }
  KillTimer(window, kRepeatTimer);
}

bool IsRepeatButton(const ControlEntry* c) {
  return c->controlType == kCtlButton && CtlGetExtraData(c, ExtraKind::Repeat) != nullptr;
}

// ---- Keys ----

// An arrow key in a numeric edit: one step (one display unit for
// display-unit edits) within the item's range. Answers false when the key is
// not the edit's to step.
bool StepNumericEdit(const Bound& b, WPARAM key) {
  ControlEntry* c = b.control;
  if ((key != VK_UP && key != VK_DOWN) || (c->flags & kFlagNoArrowSteps) != 0 || c->item == nullptr) return false;
  NumericValueRecord record{};
  if (!MdlReadNumericRecord(static_cast<const ItemNode*>(c->node), &record)) return false;
  std::int64_t value = static_cast<std::int32_t>(CtxReadItemValueId(b.ctx, c->item));
  std::int32_t maximum = record.maximum, minimum = record.minimum;
  std::int64_t step = 1;
  if ((c->flags & kFlagDisplayUnits) != 0) {
    step = CtxDisplayUnitsToItem(b.ctx, 0, 1);
    UcfGetControlSizeLimits(b.ctx, c, &minimum, &maximum);
  }
  if (key == VK_UP) {
    if (value + step > maximum) {
      if (value == maximum) return true;
      value = maximum;
    } else {
      value += step;
    }
  } else {
    if (value - step < minimum) {
      if (value == minimum) return true;
      value = minimum;
    } else {
      value -= step;
    }
  }
  UcfControlDotsEvent event{c, static_cast<std::uint32_t>(value)};
  UcfSendEvent(b.ctx, UcfEvEditTaken2, &event);
  CtxWriteItemValueId(b.ctx, c->item, static_cast<std::uint64_t>(value));
  PostMessageW(c->hwnd, WM_PAINT, 0, 0);
  PostMessageW(b.page->hwnd, WM_PAINT, 0, 0);
  return true;
}

// Whether a character typed into a text edit is refused: letters and digits
// only where the item asks, and never beyond the item's size.
bool RefuseTextChar(const ControlEntry* c, HWND window, WCHAR character) {
  StringValueRecord record{};
  if (!TextRecord(c, &record)) return false;
  const bool letter = (character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z') ||
                      (character >= u'a' && character <= u'z') || character == VK_BACK;
  if ((record.charset & kInputLettersDigits) != 0 && !letter) return true;
  if (character == VK_BACK) return false;
  const int size = static_cast<int>(ItemTypeSize(c->item->type));
  return EditAnsiLengthWithoutSelection(window) + AnsiLength(&character, 1) > size - 1;
}

// A paste into a text edit with nothing selected that is already full.
bool RefusePaste(const ControlEntry* c, HWND window) {
  StringValueRecord record{};
  if (!TextRecord(c, &record)) return false;
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start < end) return false;
  WCHAR text[kEditTextChars];
  const int length = GetWindowTextW(window, text, kEditTextChars);
  return AnsiLength(text, length) >= static_cast<int>(ItemTypeSize(c->item->type)) - 1;
}

void FillBackground(const Bound& b, HWND window, HDC dc) {
  RECT r{};
  GetClientRect(window, &r);
  HBRUSH brush = nullptr;
  if (Disabled(b.control)) {
    brush = static_cast<HBRUSH>(b.ctx->work->uiDrawHandles[0]);
  } else if (b.control->controlType == kCtlPictureList) {
    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  } else {
    brush = static_cast<HBRUSH>(b.ctx->work->uiDrawHandles[1]);
  }
  if (brush != nullptr) FillRect(dc, &r, brush);
}

// A press on a plus-minus slider: refused on an end at its limit, else
// tracked by the bar itself with the pressed end shown over it.
LRESULT PressSlider(const Bound& b, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window, &pt);
  if (CtlSliderRefusesPoint(b.ctx, b.control, pt.x, pt.y) != 0) return 0;
  HWND popup = nullptr;
  CtlSliderPress(b.ctx, b.control, lParam, &popup);
  const LRESULT result = DefaultStep(b.control, window, message, wParam, lParam);
  if (popup != nullptr) DestroyWindow(popup);
  return result;
}

// Whether a window wholly contains the rectangle (a frame drawn around it).
bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// A picture control or a plus-minus slider paints itself through the paint
// DC. Windows above it in z-order are clipped out, so a picture never paints
// over the controls that lie on it; a frame around it is not.
LRESULT PaintOwnDrawn(const Bound& b, HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT own{};
  GetWindowRect(window, &own);
  for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
    RECT r{};
    if (!IsWindowVisible(above) || !GetWindowRect(above, &r) || Contains(r, own)) continue;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    ExcludeClipRect(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  UiRecord* record = UiRecordOf(b.ctx);
  if (record != nullptr) record->paintDC = dc;
  if (b.control->controlType == kCtlPicture) {
    PicPaintControl(b.ctx, b.page, b.control, nullptr, nullptr);
  } else {
    if (record != nullptr) record->paintDC = nullptr;
    if (CtlIsBarReversed(b.ctx, b.control) != 0) {
      CtlSliderPaintReversed(b.ctx, b.page, b.control);
    } else {
      CtlSliderPaint(b.ctx, b.page, b.control);
    }
  }
  if (record != nullptr) record->paintDC = nullptr;
  EndPaint(window, &paint);
  return 0;
}

LRESULT Dispatch(const Bound& b, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The hit test comes with every move of the pointer; it reads the record
  // only where it shows a cursor.
  if (message == WM_NCHITTEST) return OnHitTest(b, window, wParam, lParam);
  ControlEntry* c = b.control;
  UiRecord* record = UiRecordOf(b.ctx);
  const std::uint16_t type = c->controlType;
  switch (message) {
    case WM_KILLFOCUS:
      if (type == kCtlNumericEdit) CtlOnMessage(b.ctx, b.page, c, message, wParam, lParam);
      if (type == kCtlSlider) InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_SETCURSOR:
      if (record != nullptr && GetCursor() != nullptr &&
          (GetCursor() == record->cursorOver || GetCursor() == record->cursorPressed)) {
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (record != nullptr && record->cursorOver != nullptr && GetCursor() == record->cursorOver &&
          (wParam & MK_LBUTTON) != 0) {
        SetCursor(record->cursorPressed);
      }
      break;
    case WM_ERASEBKGND:
      if (type == kCtlIconList || type == kCtlPictureList || c->controlId == kPictureStaticPreview) {
        FillBackground(b, window, reinterpret_cast<HDC>(wParam));
        return 1;
      }
      break;
    case WM_PAINT:
      if (type == kCtlSlider || type == kCtlPicture) return PaintOwnDrawn(b, window);
      break;
    case WM_LBUTTONDOWN:
      if (record != nullptr && record->cursorOver != nullptr && GetCursor() == record->cursorOver) {
        SetCursor(record->cursorPressed);
      }
      [[fallthrough]];
    case WM_LBUTTONDBLCLK:
      if (IsRepeatButton(c)) {
        PostMessageW(window, kCtlRepeatMessage, message, 0);
      } else if (type == kCtlSlider) {
        return (Hidden(c) || Disabled(c)) ? 0 : PressSlider(b, window, message, wParam, lParam);
      }
      break;
    case WM_LBUTTONUP:
      PostMessageW(window, kCtlRepeatMessage, 0, 0);
      if (record != nullptr && record->cursorPressed != nullptr && GetCursor() == record->cursorPressed) {
        SetCursor(record->cursorOver);
      }
      if (type == kCtlCheckList) {
        CtlOnMessage(b.ctx, b.page, c, message, wParam, lParam);
        break;
      }
      if (type == kCtlSlider && (Hidden(c) || Disabled(c))) return 0;
      if (type == kCtlPicture || type == kCtlPictureOther || (record != nullptr && record->cursorSaved != nullptr)) {
        return OnClick(b, window, wParam, lParam);
      }
      break;
    case WM_RBUTTONDOWN:
      if ((wParam & MK_LBUTTON) != 0) PostMessageW(window, WM_LBUTTONUP, wParam, lParam);
      break;
    case WM_RBUTTONDBLCLK:
      // The picture takes its own clicks (its hit test answers for it), so
      // the page, whose procedure raises the hidden functions for the
      // control under the point, hears this double click from it.
      if ((c->flags & kFlagHiddenFunctions) != 0 && b.page->hwnd != nullptr) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(window, b.page->hwnd, &at, 1);
        return SendMessageW(b.page->hwnd, message, wParam, MAKELONG(at.x, at.y));
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsRepeatButton(c)) {
        PostMessageW(window, kCtlRepeatMessage, WM_KEYDOWN, 0);
        break;
      }
      if (type == kCtlNumericEdit && StepNumericEdit(b, wParam)) return 0;
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsRepeatButton(c)) PostMessageW(window, kCtlRepeatMessage, 0, 0);
      break;
    case WM_CHAR:
      if (type == kCtlCheckList) CtlOnMessage(b.ctx, b.page, c, message, wParam, lParam);
      if (type == kCtlNumericEdit && CtlIsNumericKey(b.ctx, static_cast<WCHAR>(wParam)) == 0) return 0;
      if (type == kCtlTextEdit && RefuseTextChar(c, window, static_cast<WCHAR>(wParam))) return 0;
      break;
    case WM_PASTE:
      if (type == kCtlTextEdit && RefusePaste(c, window)) return 0;
      break;
    case kCtlRepeatMessage:
      if (IsRepeatButton(c) && LOWORD(wParam) != 0) RunRepeat(b, window, wParam);
      return 0;
    default:
      break;
  }
  return DefaultStep(c, window, message, wParam, lParam);
}

}  // namespace

int CtlFindClickTarget(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, ControlEntry** target,
                       PageDescriptor** targetPage) {
  const std::uint16_t buddy = control->buddyId;
  if (buddy == 0) {
    *target = control;
    *targetPage = page;
    return 1;
  }
  ControlEntry* byId = CtxFindControlById(ctx, nullptr, static_cast<std::int16_t>(buddy));
  if (byId != nullptr) {
    if (Hidden(byId) || Disabled(byId)) return 0;
    *target = byId;
    *targetPage = page;
    return 1;
  }
  return NextGroupMember(ctx, buddy, target, targetPage) ? 1 : 0;
}

LRESULT CALLBACK CtlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlEntry*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return 0;
  HWND parent = GetParent(window);
  auto* ctx = parent != nullptr ? reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER)) : nullptr;
  PageDescriptor* page = ctx != nullptr ? UiFindPageByHwnd(ctx, parent) : nullptr;
  if (ctx == nullptr || page == nullptr) return DefaultStep(control, window, message, wParam, lParam);
  if (UiRunControlHooks(ctx, page, control, message, wParam, static_cast<std::int64_t>(lParam)) == 1) return 0;
  return Dispatch(Bound{control, ctx, page}, window, message, wParam, lParam);
}

LRESULT CALLBACK CtlButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return 0;
  return CtlSubclassProc(window, message, wParam, lParam);
}
