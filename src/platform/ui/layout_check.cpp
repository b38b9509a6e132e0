// The layout check: the room each kind of control gives its text is the
// room its painter draws the text in (control_draw.h), measured with the
// control's font on a memory DC.
#include "platform/ui/layout_check.h"

#include <algorithm>

#include "platform/text/text.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

enum class Kind { Other, Label, Button, Frame, Tabs, DropList };

struct Child {
  HWND hwnd;
  int id;
  Kind kind;
  RECT rect;  // in the window's client coordinates
};

bool ClassIs(HWND h, std::u16string_view name) {
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  return plat::WEqualI(cls, name);
}

Kind KindOf(HWND h) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
  if (ClassIs(h, WC_STATICW)) {
    switch (style & SS_TYPEMASK) {
      case SS_LEFT: case SS_CENTER: case SS_RIGHT: case SS_SIMPLE: case SS_LEFTNOWORDWRAP: return Kind::Label;
      case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME: case SS_ETCHEDFRAME: return Kind::Frame;
      default: return Kind::Other;
    }
  }
  if (ClassIs(h, WC_BUTTONW)) return (style & BS_TYPEMASK) == BS_GROUPBOX ? Kind::Frame : Kind::Button;
  if (ClassIs(h, WC_TABCONTROLW)) return Kind::Tabs;
  if (ClassIs(h, WC_COMBOBOXW) && (style & 0x3) == CBS_DROPDOWNLIST) return Kind::DropList;
  return Kind::Other;
}

// Measures texts in a control's font.
class Ruler {
 public:
  Ruler() : dc_(CreateCompatibleDC(nullptr)) {}
  ~Ruler() { DeleteDC(dc_); }
  Ruler(const Ruler&) = delete;
  Ruler& operator=(const Ruler&) = delete;
  // The text's box laid out as DrawTextW lays it out in the given width.
  RECT Measure(HWND h, const std::u16string& text, int width, UINT format) {
    HGDIOBJ old = SelectObject(dc_, ControlFont(h));
    RECT r{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc_, old);
    return r;
  }

 private:
  HDC dc_;
};

void CheckText(Ruler& ruler, const Child& c, std::vector<LayoutFinding>& out) {
  const std::u16string text = WindowText(c.hwnd);
  if (text.empty()) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(c.hwnd, GWL_STYLE));
  RECT client{};
  GetClientRect(c.hwnd, &client);
  const UINT prefix = (c.kind == Kind::Label && (style & SS_NOPREFIX)) ? DT_NOPREFIX : 0;
  int room = client.right;
  bool wraps = false;
  if (c.kind == Kind::Label) {
    const DWORD type = style & SS_TYPEMASK;
    wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  } else if (c.kind == Kind::Frame) {
    room -= kGroupTitleLeft + kGroupTitleRight;
  } else {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW || (style & BS_BITMAP)) return;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    room -= push ? 2 * kButtonTextInset : kCheckTextLeft;
  }
  const RECT need = ruler.Measure(c.hwnd, text, std::max(room, 1), prefix | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  if (need.right > room) {
    out.push_back({c.id, LayoutFault::TextTooWide, static_cast<int>(need.right - room), 0, text});
  } else if (wraps && need.bottom > client.bottom) {
    out.push_back({c.id, LayoutFault::TextTooTall, static_cast<int>(need.bottom - client.bottom), 0, text});
  }
}

// Every entry of a drop-down list, as its selection field shows it once
// chosen: in the item's place left of the drop button, the combo's own
// painter inset by kListTextInset on each side; an owner draws from the
// place's left edge and is clipped at its right (an owner-drawn list
// without strings has no texts to measure).
void CheckEntries(Ruler& ruler, const Child& c, std::vector<LayoutFinding>& out) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(c.hwnd, GWL_STYLE));
  const bool ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  if (ownerDraw && (style & CBS_HASSTRINGS) == 0) return;
  const RECT place = ComboItemRect(c.hwnd);
  const int room = static_cast<int>(place.right - place.left) - (ownerDraw ? 0 : 2 * kListTextInset);
  const auto count = static_cast<int>(SendMessageW(c.hwnd, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(c.hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length <= 0) continue;
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(c.hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    const RECT need = ruler.Measure(c.hwnd, text, std::max(room, 1), DT_SINGLELINE | DT_NOPREFIX);
    if (need.right > room) out.push_back({c.id, LayoutFault::EntryTooWide, static_cast<int>(need.right - room), i, text});
  }
}

void CheckTabs(const Child& c, std::vector<LayoutFinding>& out) {
  const auto count = static_cast<int>(SendMessageW(c.hwnd, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(c.hwnd, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (text[0] == 0) out.push_back({c.id, LayoutFault::UntitledTab, 0, i, {}});
  }
}

// The smaller side of the part two rectangles share; 0 when they share none.
int OverlapSide(const RECT& a, const RECT& b) {
  const RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
  if (both.left >= both.right || both.top >= both.bottom) return 0;
  return static_cast<int>(std::min(both.right - both.left, both.bottom - both.top));
}

}  // namespace

std::vector<LayoutFinding> CheckLayout(HWND window) {
  // The window as a person sees it: what it posted itself has run.
  PumpToIdle();
  std::vector<Child> children;
  for (HWND h = GetWindow(window, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    RECT r{};
    GetWindowRect(h, &r);
    // A control shrunk to a point is put away: nobody sees it.
    if (r.right - r.left <= 1 || r.bottom - r.top <= 1) continue;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    children.push_back({h, GetDlgCtrlID(h), KindOf(h), r});
  }
  RECT area{};
  GetClientRect(window, &area);
  std::vector<LayoutFinding> out;
  Ruler ruler;
  // Where each group box paints its title: the text's one line from the
  // title's left inset, cut at the right margin; empty for any other child.
  std::vector<RECT> titles(children.size(), RECT{});
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Child& c = children[i];
    if (c.kind != Kind::Frame || !ClassIs(c.hwnd, WC_BUTTONW)) continue;
    const std::u16string text = WindowText(c.hwnd);
    if (text.empty()) continue;
    const RECT need = ruler.Measure(c.hwnd, text, 1, DT_SINGLELINE);
    const LONG left = c.rect.left + kGroupTitleLeft;
    titles[i] = {left, c.rect.top, std::min(left + need.right, c.rect.right - kGroupTitleRight),
                 c.rect.top + need.bottom};
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Child& c = children[i];
    const LONG outside = std::max({area.left - c.rect.left, area.top - c.rect.top, c.rect.right - area.right,
                                   c.rect.bottom - area.bottom, LONG{0}});
    if (outside > 0) out.push_back({c.id, LayoutFault::Outside, static_cast<int>(outside), 0, WindowText(c.hwnd)});
    if (c.kind == Kind::Label || c.kind == Kind::Button || c.kind == Kind::Frame) CheckText(ruler, c, out);
    if (c.kind == Kind::Tabs) CheckTabs(c, out);
    if (c.kind == Kind::DropList && SendMessageW(c.hwnd, CB_GETCURSEL, 0, 0) < 0)
      out.push_back({c.id, LayoutFault::NoValue, 0, 0, {}});
    if (c.kind == Kind::DropList) CheckEntries(ruler, c, out);
    // A frame (group box, tab control) holds the controls wholly inside it;
    // one that reaches into a frame from outside lies over it, as do two
    // frames that cross.
    auto isFrame = [](const Child& x) { return x.kind == Kind::Frame || x.kind == Kind::Tabs; };
    auto holds = [](const Child& frame, const Child& x) {
      return x.rect.left >= frame.rect.left && x.rect.top >= frame.rect.top && x.rect.right <= frame.rect.right &&
             x.rect.bottom <= frame.rect.bottom;
    };
    // A control a group box holds still keeps off the group's title, which
    // the box paints over whatever lies under it.
    for (std::size_t k = 0; k < i; ++k) {
      const Child& o = children[k];
      if ((isFrame(o) && holds(o, c)) || (isFrame(c) && holds(c, o))) {
        const bool cInside = isFrame(o) && holds(o, c);
        const Child& inner = cInside ? c : o;
        const int side = OverlapSide(inner.rect, titles[cInside ? k : i]);
        if (side > 0) {
          const Child& group = cInside ? o : c;
          out.push_back({inner.id, LayoutFault::OverTitle, side, group.id, WindowText(inner.hwnd)});
        }
        continue;
      }
      const int side = OverlapSide(c.rect, o.rect);
      if (side > 0) out.push_back({c.id, LayoutFault::Overlaps, side, o.id, WindowText(c.hwnd)});
    }
  }
  return out;
}

int DialogTemplateOf(HWND dialog) {
  auto w = FindQuiet(dialog);
  return w && w->dialog ? w->dialog->templateId : 0;
}

std::string DescribeFinding(const LayoutFinding& f) {
  const std::string id = "control " + std::to_string(f.controlId) + ": ";
  const std::string text = "\"" + plat::ToUtf8(f.text) + "\"";
  const std::string px = std::to_string(f.overflow) + " px";
  switch (f.fault) {
    case LayoutFault::TextTooWide: return id + "text " + text + " is " + px + " wider than its room";
    case LayoutFault::TextTooTall: return id + "text " + text + " needs " + px + " more height";
    case LayoutFault::Outside: return id + "reaches " + px + " out of the window";
    case LayoutFault::Overlaps:
      return id + "lies " + px + " over control " + std::to_string(f.other);
    case LayoutFault::OverTitle:
      return id + "lies " + px + " over the title of group box " + std::to_string(f.other);
    case LayoutFault::UntitledTab: return id + "tab " + std::to_string(f.other + 1) + " has no title";
    case LayoutFault::NoValue: return id + "the drop-down list shows no value";
    case LayoutFault::EntryTooWide:
      return id + "entry " + std::to_string(f.other + 1) + " " + text + " is " + px + " wider than the field shows";
  }
  return id;
}

}  // namespace plat::ui
