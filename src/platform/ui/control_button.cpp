// Buttons (push, default, owner-drawn, check boxes, radio buttons, group
// boxes) and statics (text, bitmap, owner-drawn).
#include <algorithm>

#include "platform/modules/resources.h"
#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"

namespace plat::ui {
namespace {

// What a button remembers between messages; ButtonProc looks it up anew for each one. The image
// handle is borrowed: replacing it frees nothing here.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focus = false;
  HANDLE image = nullptr;
};

// The image is a bitmap or an icon depending on the window style, so PaintStatic picks the cast by
// type.
struct StaticState : ControlState {
  HANDLE image = nullptr;
};

// The type is a number in the low style bits, not a set of flags, so compare it for equality. It
// is read from the window each time, so a change by BM_SETSTYLE counts from the next message.
DWORD ButtonType(HWND h) { return StyleOf(h) & BS_TYPEMASK; }

// Gates BM_GETCHECK and BM_SETCHECK: other types read as 0 and ignore being set.
bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Owner-drawn buttons count as push buttons here, which decides the colour message sent in
// WM_PAINT; PaintButton itself is not called for them.
bool IsPushType(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }

UINT ButtonDrawState(const ButtonState& s) {
  return (s.pushed ? ODS_SELECTED : 0u) | (s.focus ? ODS_FOCUS : 0u);
}

// The owner is told the state as stored now, so callers must update pushed or focus before
// calling.
void DrawOwnerButton(HWND h, UINT action) {
  auto s = ControlOf<ButtonState>(h);
  RECT r{};
  GetClientRect(h, &r);
  if (s) SendDrawItem(h, ODT_BUTTON, 0, action, ButtonDrawState(*s), r, 0);
}

// An unchanged state returns early, so key repeats and a second release do not send the owner
// another ODA_SELECT.
void SetPushed(HWND h, ButtonState& s, bool pushed) {
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  if (ButtonType(h) == BS_OWNERDRAW) DrawOwnerButton(h, ODA_SELECT);
}

// The auto radio buttons of h's group: siblings from the WS_GROUP button at
// or before h up to the next WS_GROUP control.
void CheckRadioInGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  std::vector<HWND> siblings;
  // Collecting the siblings first allows walking backwards from h and keeps the list steady while
  // messages are sent.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  auto at = std::find(siblings.begin(), siblings.end(), h);
  if (at == siblings.end()) return;
  // With no WS_GROUP control at or before h, the group starts at the first sibling.
  auto first = at;
  while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
  for (auto it = first; it != siblings.end(); ++it) {
    // The first control usually carries WS_GROUP itself and must not end the loop. With siblings A
    // (group), B, C, D (group) and a click on C, the loop visits A, B and C and stops at D.
    if (it != first && (StyleOf(*it) & WS_GROUP)) break;
    WCHAR cls[16] = {};
    GetClassNameW(*it, cls, 16);
    // The class is checked before the type because the same low style bits mean something else in
    // other control classes.
    if (SameName(cls, WC_BUTTONW) && ButtonType(*it) == BS_AUTORADIOBUTTON)
      SendMessageW(*it, BM_SETCHECK, *it == h ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// A click: the state change of an automatic button, then BN_CLICKED.
void Clicked(HWND h) {
  auto s = ControlOf<ButtonState>(h);
  if (!s) return;
  switch (ButtonType(h)) {
    // An indeterminate box (2) lacks the BST_CHECKED bit (1), so a click makes it checked. Going
    // through BM_SETCHECK also brings the repaint.
    case BS_AUTOCHECKBOX: SendMessageW(h, BM_SETCHECK, (s->check & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
    case BS_AUTO3STATE: SendMessageW(h, BM_SETCHECK, (s->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON: CheckRadioInGroup(h); break;
    default: break;
  }
  // Sent after the state change, so a parent that asks for the check state in its handler gets the
  // new one. Non-automatic types arrive here unchanged and leave the change to the parent. Keep
  // this last, as the handler may destroy the button.
  NotifyCommand(h, BN_CLICKED);
}

// Tells the dialog code how to treat the button, such as which one is the default. A group box
// answers as a static because it takes no input.
LRESULT DialogCode(HWND h) {
  switch (ButtonType(h)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

// The button in the classic look: a face for push buttons, a box or a
// circle beside the text for check boxes and radio buttons, an etched frame
// under its title for group boxes.
void PaintButton(HWND h, HDC dc, const ButtonState& s, HBRUSH bg) {
  RECT r{};
  GetClientRect(h, &r);
  DWORD type = ButtonType(h);
  bool disabled = !IsWindowEnabled(h);
  std::u16string text = WindowText(h);
  if (IsPushType(type)) {
    // A bitmap button passes an empty caption so that no text is drawn under the image.
    DrawButtonFace(dc, h, r, (StyleOf(h) & BS_BITMAP) ? std::u16string() : text, s.pushed,
                   type == BS_DEFPUSHBUTTON, s.focus, disabled);
    if (const GdiBitmap* b = (StyleOf(h) & BS_BITMAP) ? FindGdiBitmap(static_cast<HBITMAP>(s.image)) : nullptr) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s.image);
      // Centres the image. One larger than the button gets a negative origin and loses both sides:
      // width 30 in a client width of 20 starts at -5.
      BitBlt(dc, (r.right - b->width) / 2, (r.bottom - b->height) / 2, b->width, b->height, mem, 0, 0, SRCCOPY);
      // The old bitmap goes back in before the DC is deleted, so the image is no longer selected
      // anywhere and can be used by another DC.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  if (type == BS_GROUPBOX) {
    // The control's font must be selected before measuring, or the frame and the title gap would
    // be sized for another font.
    HGDIOBJ old = SelectObject(dc, ControlFont(h));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE ext{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
    SelectObject(dc, old);
    // The top line of the frame runs through the middle of the title: a text height of 16 puts it
    // at y = 8.
    RECT frame{0, tm.tmHeight / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT label{8, 0, 8 + ext.cx + 4, tm.tmHeight};
      // Wipes the frame line behind the title, so it has to come after DrawEdge and before the
      // label. A title 40 wide clears x from 8 to 52.
      FillRect(dc, &label, bg);
      RECT inner{kGroupTitleLeft, 0, r.right - kGroupTitleRight, tm.tmHeight};
      DrawLabel(dc, h, text, inner, DT_SINGLELINE | DT_LEFT, disabled);
    }
    return;
  }
  FillRect(dc, &r, bg);
  // The mark is 13 pixels high and centred: in a client height of 21 it starts at y = 4.
  POINT box{0, (r.bottom - 13) / 2};
  if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    DrawRadio(dc, box, s.check == BST_CHECKED, disabled);
  } else {
    DrawCheckBox(dc, box, s.check, disabled);
  }
  RECT label{kCheckTextLeft, 0, r.right, r.bottom};
  UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  DrawLabel(dc, h, text, label, format, disabled);
  if (s.focus && !text.empty()) {
    // The focus rectangle hugs the text.
    HGDIOBJ old = SelectObject(dc, ControlFont(h));
    RECT ext = label;
    // DT_CALCRECT only measures, writing the text's size into ext. It needs the same format as the
    // drawn label to match it.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &ext, format | DT_CALCRECT);
    SelectObject(dc, old);
    LONG height = ext.bottom - ext.top;
    // One pixel is added around the centred text, with the right side held to the client edge. For
    // a client height of 20 and text height of 13, the rectangle runs from y = 2 to 17.
    RECT focus{label.left - 1, (r.bottom - height) / 2 - 1, std::min(r.right, ext.right + 1),
               (r.bottom - height) / 2 + height + 1};
    DrawFocusRect(dc, &focus);
  }
}

// Types that show no text finish inside the switch; the remaining ones fall through to the text
// drawing at the end.
void PaintStatic(HWND h, HDC dc, HANDLE image, HBRUSH bg) {
  RECT r{};
  GetClientRect(h, &r);
  DWORD style = StyleOf(h);
  DWORD type = style & SS_TYPEMASK;
  switch (type) {
    case SS_OWNERDRAW: return;
    case SS_BITMAP: {
      FillRect(dc, &r, bg);
      const GdiBitmap* b = FindGdiBitmap(static_cast<HBITMAP>(image));
      // The background is already filled, so a static without a valid bitmap shows as an empty
      // area.
      if (!b) return;
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, image);
      BitBlt(dc, 0, 0, b->width, b->height, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      return;
    }
    case SS_ICON:
      FillRect(dc, &r, bg);
      if (image) DrawIcon(dc, 0, 0, static_cast<HICON>(image));
      return;
    case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT:
      FillRect(dc, &r, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_3DDKSHADOW
                                        : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      return;
    case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME:
      FrameRect(dc, &r, GetSysColorBrush(type == SS_BLACKFRAME ? COLOR_3DDKSHADOW
                                         : type == SS_GRAYFRAME ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  FillRect(dc, &r, bg);
  UINT format = DT_WORDBREAK | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT);
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format = DT_SINGLELINE | DT_LEFT;
  DrawLabel(dc, h, WindowText(h), r, format, !IsWindowEnabled(h));
}

}  // namespace

// A mouse press takes the capture and sets pushed; the release, if inside, ends in Clicked. The
// space bar takes the same path without capture. Without state, messages go to the default
// procedure.
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<ButtonState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  DWORD type = ButtonType(h);
  switch (msg) {
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies below it.
      return type == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DialogCode(h);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Types not named here treat a double click as another press, so fast clicking toggles a
      // check box every time. Those that notify take no capture, so the following button-up is
      // ignored.
      if (msg == WM_LBUTTONDBLCLK && (type == BS_OWNERDRAW || type == BS_RADIOBUTTON ||
                                      type == BS_AUTORADIOBUTTON || (StyleOf(h) & BS_NOTIFY))) {
        NotifyCommand(h, BN_DOUBLECLICKED);
        return 0;
      }
      SetFocus(h);
      SetCapture(h);
      SetPushed(h, *s, true);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != h) return 0;
      // Read before ReleaseCapture, because losing the capture sends WM_CAPTURECHANGED, whose
      // handler clears pushed and would swallow the click.
      bool was = s->pushed;
      ReleaseCapture();
      SetPushed(h, *s, false);
      RECT r{};
      GetClientRect(h, &r);
      // Dragging off the button before letting go cancels the click.
      if (was && InRect(r, MousePoint(lp))) Clicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED: SetPushed(h, *s, false); return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) SetPushed(h, *s, true);
      return 0;
    case WM_KEYUP:
      // The space bar must have gone down on this button; a release whose press went to another
      // window does nothing.
      if (wp == VK_SPACE && s->pushed) {
        SetPushed(h, *s, false);
        Clicked(h);
      }
      return 0;
    case BM_CLICK:
      Clicked(h);
      return 0;
    case BM_GETCHECK: return IsCheckType(type) ? static_cast<LRESULT>(s->check) : 0;
    case BM_SETCHECK:
      // From code: the state changes and no one is told. Two-state boxes
      // take the indeterminate state as well.
      if (IsCheckType(type)) {
        // Clamped at full width before narrowing, so an oversized value such as 7 becomes 2 and is
        // not cut down to some other state.
        s->check = static_cast<UINT>(std::min<WPARAM>(wp, BST_INDETERMINATE));
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      // The parts occupy separate bits: checked (1), pushed (4) and focused (8) together give 13.
      return static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0));
    case BM_SETSTATE: SetPushed(h, *s, wp != 0); return 0;
    case BM_SETSTYLE:
      // Only the low 16 bits, the button's own styles, are replaced; window styles such as
      // WS_GROUP above them stay.
      SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(h) & ~0xFFFFu) | (wp & 0xFFFF)));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lp);
      // The previous handle goes back to the caller, who can then free it.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      if (type == BS_OWNERDRAW) DrawOwnerButton(h, ODA_FOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT:
      Painting(h, [&](HDC dc) {
        HBRUSH bg = AskBackground(h, IsPushType(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        if (type != BS_OWNERDRAW) PaintButton(h, dc, *s, bg);
      });
      // Follows Painting, so the owner draws over whatever was done there.
      if (type == BS_OWNERDRAW) DrawOwnerButton(h, ODA_DRAWENTIRE);
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<StaticState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  DWORD type = StyleOf(h) & SS_TYPEMASK;
  switch (msg) {
    case WM_NCCREATE: {
      // A bitmap static's title is the bitmap's resource: "#id" or the two
      // units 0xFFFF, id of a template.
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      if (type == SS_BITMAP && cs && cs->lpszName) {
        LPCWSTR name = cs->lpszName;
        // Turns the template form into an integer resource name, the only form in which the second
        // unit is an id.
        if (name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
        s->image = LoadBitmapW(cs->hInstance, name);
        // Creation goes on even if the bitmap did not load; the static then paints only its
        // background.
        return TRUE;
      }
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_NCHITTEST:
      // Without SS_NOTIFY a static is transparent to the mouse.
      return (StyleOf(h) & SS_NOTIFY) ? DefWindowProcW(h, msg, wp, lp) : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONUP:
      if (StyleOf(h) & SS_NOTIFY) NotifyCommand(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & SS_NOTIFY) NotifyCommand(h, 1 /* STN_DBLCLK */);
      return 0;
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_SETTEXT: {
      // The new text is stored before the repaint is requested, and the default result is kept for
      // the caller.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: {
      Painting(h, [&](HDC dc) { PaintStatic(h, dc, s->image, AskBackground(h, WM_CTLCOLORSTATIC, COLOR_BTNFACE)); });
      RECT r{};
      GetClientRect(h, &r);
      // PaintStatic draws nothing for this type; the owner is asked here, once Painting is over.
      if (type == SS_OWNERDRAW) SendDrawItem(h, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, r, 0);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace plat::ui
