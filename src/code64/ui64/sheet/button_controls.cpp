// The push buttons, check boxes, radio buttons and value pictures of the
// pages.
#include "code64/ui64/sheet/button_controls.h"

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/value_bitmaps.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// One-choice items: the kind byte of their node.
constexpr std::uint16_t kKindOneChoice = 1;
// The caption texts of a two-line button: 256 characters each.
constexpr int kCaptionChars = 257;
// The text box of a two-line button stands this far inside the face, and
// the subtitle this far below the title.
constexpr int kPairInset = 8;
constexpr int kPairGap = 7;
constexpr std::uint32_t kPairPictureFlags = kPicTransparent | kPicCentreX | kPicCentreY;

const ItemNode* NodeOf(const ControlEntry* control) { return static_cast<const ItemNode*>(control->node); }

// Calls visit(value) for each offered value of the node (no choice entry,
// or one the rules do not disable), in order; value id 0 ends the walk.
// visit answers false to stop.
template <class Visit>
void ForEachOfferedValue(SettingsContext* ctx, const ItemNode* node, Visit visit) {
  if (node == nullptr) return;
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    // The entry stays null for a value without a choice entry, and such a value is offered without
    // asking the rules. A disabled value is skipped, while value id 0 stops the whole walk.
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    if (value == 0) return;
    if (entry != nullptr && RuleIsDisabled(node, value, ctx) != 0) continue;
    if (!visit(value)) return;
  }
}

const CaptionPair* PairOf(const ControlEntry* control) {
  return static_cast<const CaptionPair*>(CtlGetExtraData(control, ExtraKind::Caption));
}

// One text of a two-line button; a disabled button's text has a white
// relief one pixel right and down under grey. Answers the text's height.
int DrawPairText(SettingsContext* ctx, HDC dc, std::uint16_t stringId, RECT box, bool enabled) {
  WCHAR text[kCaptionChars] = {};
  ResLoadString(ctx, stringId, text, kCaptionChars, 0);
  if (enabled) return DrawTextW(dc, text, -1, &box, DT_WORDBREAK);
  // The white copy must be drawn first, since the grey text then covers all but its right and
  // lower edges.
  RECT relief{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
  const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, text, -1, &relief, DT_WORDBREAK);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const int height = DrawTextW(dc, text, -1, &box, DT_WORDBREAK);
  // The colour saved before the white was set goes back, so the next text on this DC starts from
  // the caller's colour.
  SetTextColor(dc, old);
  return height;
}

// The face without caption, then title, subtitle and separator right of the
// square the button's height makes at its left.
void DrawPairButton(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT& item,
                    const CaptionPair& pair, bool pressed, bool focused) {
  HDC dc = item.hDC;
  // The face goes first because the texts and the separator are drawn on top of it. The null
  // window stands where the one-line button passes its own, as the two texts replace the caption.
  CtlDrawButtonFace(ctx, page, control, nullptr, dc, &item.rcItem, pressed ? 1 : 0, focused ? 1 : 0);
  auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const bool enabled = item.hwndItem == nullptr || IsWindowEnabled(item.hwndItem);
  RECT box = item.rcItem;
  // On a button 200 wide and 48 high at the origin, the box runs from 48 to 192 across and from 8
  // to 40 down, leaving the 48-pixel square at the left to the pictures.
  box.left += item.rcItem.bottom - item.rcItem.top;
  box.top += kPairInset;
  box.right -= kPairInset;
  box.bottom -= kPairInset;
  // The title's measured height places the subtitle, so a title that wraps pushes it down: with a
  // title 16 high the top moves from 8 to 8 + 16 + 7 = 31.
  box.top += DrawPairText(ctx, dc, pair.titleStringId, box, enabled) + kPairGap;
  DrawPairText(ctx, dc, pair.subtitleStringId, box, enabled);
  if (pair.separator != 0) {
    // An enabled button gets no pen of its own, and the line is drawn with the one already
    // selected in the DC.
    HPEN grey = enabled ? nullptr : CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldPen = grey != nullptr ? SelectObject(dc, grey) : nullptr;
    // The line falls in the 7-pixel gap: with the subtitle at 31 it stands at 27, 3 pixels below a
    // title that ends at 24.
    MoveToEx(dc, box.left, box.top - 4, nullptr);
    LineTo(dc, box.right, box.top - 4);
    // The old pen goes back before the grey one is deleted, because GDI does not delete a pen
    // properly while it is selected in a DC.
    if (oldPen != nullptr) SelectObject(dc, oldPen);
    if (grey != nullptr) DeleteObject(grey);
  }
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

// Draws the face with its caption or text pair first and the value pictures over it. The answer is
// 1 even when nothing is drawn, so the message counts as handled.
int DrawButton(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  if (item == nullptr) return 1;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) == 0) return 1;
  const bool focused = (item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const CaptionPair* pair = PairOf(control);
  int captionWidth = 0;
  if (pair != nullptr) {
    DrawPairButton(ctx, page, control, *item, *pair, pressed, focused);
  } else {
    // The override applies to this one face and is cleared straight after it, because it is kept
    // in the context's record and not in the control.
    CtlSetCaptionOverride(ctx, control);
    captionWidth = CtlDrawButtonFace(ctx, page, control, item->hwndItem, item->hDC, &item->rcItem, pressed ? 1 : 0,
                                     focused ? 1 : 0);
    CtlClearCaptionOverride(ctx);
  }
  // The pictures of the offered values: centred in the free square of a
  // two-line button, else left of the centred caption (or centred without
  // one), 2 pixels from the top.
  const RECT& r = item->rcItem;
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = 0, y = 0;
  std::uint32_t flags = kPicTransparent;
  if (pair != nullptr) {
    // Here x and y are the middle of the left square, not a corner, which is why the flags ask for
    // centring both ways: a height of 48 from the origin gives 24 and 24.
    x = height / 2 + r.left;
    y = (r.top + r.bottom) / 2;
    flags = kPairPictureFlags;
  } else {
    // The picture is taken to be as wide as the button is high. For a button 200 by 24 with a
    // caption of 80, x is 100 - 40 - 24 = 36, so it ends at 60 where the caption begins. Without a
    // caption x is 88.
    x = captionWidth != 0 ? width / 2 - captionWidth / 2 - height : width / 2 - height / 2;
    y = 2;
  }
  // The visit does not stop early: the pictures of all offered values are laid over each other at
  // the same point, with transparency letting the lower ones show.
  ForEachOfferedValue(ctx, NodeOf(control), [&](std::uint16_t value) {
    PicComposite(ctx, page, control, item->hDC, &item->rcItem, x, y, PicById(value), flags, 1);
    return true;
  });
  return 1;
}

}  // namespace

// A one-choice node shows one picture at most, while other kinds draw the picture of each offered
// value into the same window.
void CtlValuePictureRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->hwnd == nullptr || control->node == nullptr) return;
  const ItemNode* node = NodeOf(control);
  if (MdlNodeData(node) == nullptr) return;
  const bool oneChoice = (MdlNodeKind(node) & 0xFF) == kKindOneChoice;
  // 0 means that no value is singled out. The item is read only for a one-choice node on a control
  // that has an item and no buddy.
  const std::uint64_t current =
      oneChoice && control->buddyId == 0 && control->item != nullptr ? CtxReadItemValueId(ctx, control->item) : 0;
  ForEachOfferedValue(ctx, node, [&](std::uint16_t value) {
    // With a current value the others are passed over, and if the rules disable that value nothing
    // is drawn. Without one, a one-choice node draws its first offered value and stops.
    if (current != 0 && value != current) return true;
    PicDrawIconInWindow(ctx, control->hwnd, value);
    return !oneChoice;
  });
}

// Replaces the window text only when the control has a caption override; otherwise the text it was
// created with stays.
int CtlButtonInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (control == nullptr || record == nullptr) return 1;
  CtlSetCaptionOverride(ctx, control);
  if (record->captionOverride != 0 && control->hwnd != nullptr) {
    // An id without a string, such as the empty caption's, gives no text.
    WCHAR caption[kCaptionChars] = {};
    ResLoadString(ctx, record->captionOverride, caption, kCaptionChars, 0);
    SetWindowTextW(control->hwnd, caption);
  }
  // Cleared on the path without an override too, so that nothing carries over to the next control
  // that shares this record.
  CtlClearCaptionOverride(ctx);
  return 1;
}

// Gives the window both texts as one string, such as "Title Subtitle". The visible lines are not
// taken from it: the drawing loads the two strings again.
int CtlCaptionButtonInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  const CaptionPair* pair = PairOf(control);
  if (pair == nullptr || control->hwnd == nullptr) return 1;
  // Title, one blank, subtitle: 256 + 1 + 256 characters.
  WCHAR text[2 * kCaptionChars] = {};
  ResLoadString(ctx, pair->titleStringId, text, kCaptionChars, 0);
  int n = 0;
  while (text[n] != 0) ++n;
  // The blank overwrites the title's terminator. A title of 256 characters puts the subtitle at
  // 257, which leaves exactly the 257 units its load may fill.
  text[n++] = u' ';
  ResLoadString(ctx, pair->subtitleStringId, text + n, kCaptionChars, 0);
  SetWindowTextW(control->hwnd, text);
  return 1;
}

int CtlButtonCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM, LPARAM) {
  if (control == nullptr || control->node == nullptr) return 1;
  // The conflict is resolved, with the control's event code, only when the check answers 0; any
  // other answer ends the command here.
  if (DlgCheckNodeConflict(ctx, page, control->node) == 0) {
    DlgResolveConflict(ctx, page, control->node, control->eventCode);
  }
  return 1;
}

int CtlButtonMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                     LPARAM lParam) {
  if (control == nullptr) return 0;
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    RECT client{};
    // If the client size cannot be had, the structure keeps the values it came with, and the
    // message is still answered as handled.
    if (measure != nullptr && control->hwnd != nullptr && GetClientRect(control->hwnd, &client)) {
      measure->itemWidth = static_cast<UINT>(client.right - client.left);
      measure->itemHeight = static_cast<UINT>(client.bottom - client.top);
    }
    return 1;
  }
  if (message == WM_DRAWITEM) return DrawButton(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  return 0;
}

void CtlCheckRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (page == nullptr || page->hwnd == nullptr || control == nullptr) return;
  // The item's value is passed on as the button state: 0 is unchecked, 1 checked and 2
  // indeterminate.
  CheckDlgButton(page->hwnd, control->controlId, static_cast<UINT>(UiGetControlValue(ctx, control)));
}

// Tells a click that changed the box from a notification that changed nothing. A box checked over
// value 0 disagrees; value 2 matches neither case and so never does.
bool CtlCheckDisagrees(SettingsContext* ctx, const PageDescriptor* page, const ControlEntry* control) {
  if (page == nullptr || page->hwnd == nullptr || control == nullptr) return false;
  const UINT state = IsDlgButtonChecked(page->hwnd, control->controlId);
  const std::uint64_t value = UiGetControlValue(ctx, control);
  return (state == BST_UNCHECKED && value == 1) || (state == BST_CHECKED && value == 0);
}

int CtlCheckCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM, LPARAM) {
  // An indeterminate item (2) is left to the label.
  if (!CtlCheckDisagrees(ctx, page, control)) return 0;
  // The box already differs from the item here, so flipping the item brings it to what the box
  // shows: a checked box over 0 stores 1.
  DlgSetControlValue(ctx, page, control, UiGetControlValue(ctx, control) == 0 ? 1 : 0);
  return 1;
}

// Unlike the command, this flips the item without looking at the box. Only 0 turns into 1, so an
// indeterminate 2 becomes 0.
int CtlCheckActivate(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT, WPARAM, LPARAM) {
  if (control == nullptr) return 1;
  DlgSetControlValue(ctx, page, control, UiGetControlValue(ctx, control) == 0 ? 1 : 0);
  return 1;
}

// The buttons of a group share one value, the control id of the chosen button in its low 16 bits.
// Each refresh sets only its own button, so the whole group must be refreshed to move the mark.
void CtlRadioRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (page == nullptr || page->hwnd == nullptr || control == nullptr) return;
  const bool mine = (UiGetControlValue(ctx, control) & 0xFFFF) == control->controlId;
  CheckDlgButton(page->hwnd, control->controlId, mine ? BST_CHECKED : BST_UNCHECKED);
}

int CtlRadioCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (page == nullptr || page->hwnd == nullptr || control == nullptr) return 0;
  // The state is read from the button that the command names in the low word of wParam, while the
  // value is compared with this control's id.
  const UINT state = IsDlgButtonChecked(page->hwnd, LOWORD(wParam));
  const bool mine = (UiGetControlValue(ctx, control) & 0xFFFF) == control->controlId;
  // An unchecked button over its own value sets it again: the change runs.
  if ((state == BST_UNCHECKED && mine) || (state == BST_CHECKED && !mine)) {
    DlgSetControlValue(ctx, page, control, control->controlId);
    return 1;
  }
  // Button and value already agree, so nothing is stored and the command is left unhandled.
  return 0;
}

// Stores the control's id without comparing it first, so choosing the current button again still
// goes through the value change.
int CtlRadioActivate(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT, WPARAM, LPARAM) {
  if (control != nullptr) DlgSetControlValue(ctx, page, control, control->controlId);
  return 1;
}
