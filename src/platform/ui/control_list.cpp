// List boxes (single and multiple selection, owner-drawn, multi-column) and
// combo boxes (drop-down lists, owner-drawn), which keep their items the same
// way. Selection changes made from code notify no one; a user's click sends
// LBN_SELCHANGE (with LBS_NOTIFY) or CBN_SELCHANGE.
#include <algorithm>

#include "platform/text/text.h"
#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/driving.h"

namespace plat::ui {
namespace {

// Item heights: the dialog font's line (13 pixels) plus a pixel above and
// below; a multi-column list's columns start 100 pixels wide.
constexpr UINT kItemHeight = 15;
constexpr int kColumnWidth = 100;
// The selection field of a combo box: the item height and a 3-pixel edge.
constexpr int kComboEdge = 3;

struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = kItemHeight;
};

struct ListState : ControlState {
  std::vector<Item> items;
  int current = -1;  // the selection (single) or the caret (multiple)
  int top = 0;
  UINT itemHeight = kItemHeight;
  int columnWidth = kColumnWidth;
  bool focus = false;
  // Off between WM_SETREDRAW FALSE and TRUE: changes mark nothing for
  // painting and draw no items; turning it on repaints the whole list.
  bool redraw = true;
  // The items LB_RESETCONTENT removed, whose texts' storage the next adds
  // take over: a list filled again makes no allocation per line. The two
  // vectors trade places at a reset, so neither grows again once the list
  // has been full; never more than the list once held; freed with the list.
  std::vector<Item> spare;
  // A list made with WS_VSCROLL has its own vertical bar while its items do
  // not all fit (always, disabled when they do, with LBS_DISABLENOSCROLL);
  // the values it last showed, so that a change that moves nothing sets
  // nothing.
  bool bar = false;
  int barCount = -1, barPage = -1, barTop = -1;
  // Combo boxes only.
  bool dropped = false;
  int dropHeight = 0;  // the list's height below the selection field
  bool combo = false;
};

// Item kinds that differ between the two classes.
struct ListKind {
  bool combo;
  bool ownerDraw;
  bool variable;
  bool hasStrings;
  bool sorted;
};

// Told from the style bits alone: inlined where each line is added.
[[gnu::always_inline]] inline ListKind KindOf(DWORD style, bool combo) {
  if (combo)
    return {true, (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0, (style & CBS_OWNERDRAWVARIABLE) != 0,
            !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS),
            (style & CBS_SORT) != 0};
  return {false, (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0, (style & LBS_OWNERDRAWVARIABLE) != 0,
          !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS),
          (style & LBS_SORT) != 0};
}
ListKind KindOf(HWND h, bool combo) { return KindOf(StyleOf(h), combo); }

bool MultiSelect(HWND h) { return (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

bool Valid(const ListState& s, WPARAM index) { return static_cast<std::size_t>(index) < s.items.size(); }

int Compare(std::u16string_view a, std::u16string_view b) {
  std::u16string x(a), y(b);
  for (auto* t : {&x, &y})
    for (auto& c : *t)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return x.compare(y);
}

int Count(const ListState& s) { return static_cast<int>(s.items.size()); }
int HeightOf(const ListState& s, int i) { return static_cast<int>(s.items[static_cast<std::size_t>(i)].height); }

// The items that fit whole from the first one shown (at least one).
int RowsFrom(const ListState& s, int top, int clientHeight) {
  int rows = 0;
  for (int i = top, y = 0; i < Count(s); ++i) {
    y += HeightOf(s, i);
    if (y > clientHeight) break;
    ++rows;
  }
  return std::max(1, rows);
}

// The last first item: the one from which the rest of the list fits.
int LastTop(const ListState& s, int clientHeight) {
  int top = Count(s);
  for (int y = 0; top > 0 && y + HeightOf(s, top - 1) <= clientHeight; --top) y += HeightOf(s, top - 1);
  return std::min(top, std::max(0, Count(s) - 1));
}

int ClientHeight(HWND h) {
  RECT client{};
  GetClientRect(h, &client);
  return client.bottom;
}

// The list's own bar set to its items: range the items, page those that
// fit, position the first shown. The first shown stays within the list.
void SyncBar(HWND h, ListState& s) {
  if (!s.bar) return;
  int height = ClientHeight(h);
  s.top = std::clamp(s.top, 0, LastTop(s, height));
  int page = RowsFrom(s, s.top, height);
  if (Count(s) == s.barCount && page == s.barPage && s.top == s.barTop) return;
  s.barCount = Count(s), s.barPage = page, s.barTop = s.top;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                static_cast<UINT>(page), s.top, 0};
  if (StyleOf(h) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, FALSE);
  // Showing or hiding the bar changes the height that fits no more than the
  // width; the page stays.
}

// Without LBS_NOINTEGRALHEIGHT a list of fixed-height items is made as
// high as the whole items its height holds, as the system's list box is, so
// that no item shows cut at its bottom edge; a list lower than one item
// keeps its height (it never grows over what lies below).
void FitWholeItems(HWND h, const ListState& s) {
  if ((StyleOf(h) & LBS_NOINTEGRALHEIGHT) || KindOf(h, false).variable || s.itemHeight == 0) return;
  const int client = ClientHeight(h);
  const int item = static_cast<int>(s.itemHeight);
  const int whole = client / item * item;
  if (whole == 0 || whole == client) return;
  RECT window{};
  GetWindowRect(h, &window);
  SetWindowPos(h, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + whole - client,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Marks the whole list for painting, unless its redrawing is off; its bar
// follows the items then.
void Invalidate(HWND h, ListState& s) {
  if (!s.redraw) return;
  SyncBar(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

// Scrolls so that the item shows whole.
void ShowItem(HWND h, ListState& s, int index) {
  if (!s.bar || index < 0 || index >= Count(s)) return;
  int height = ClientHeight(h);
  int top = s.top;
  if (index < top) top = index;
  while (top < index && index >= top + RowsFrom(s, top, height)) ++top;
  if (top == s.top) return;
  s.top = top;
  Invalidate(h, s);
}

// WM_VSCROLL from the list's bar: the first item shown moves.
void ScrollList(HWND h, ListState& s, WORD code, int thumb) {
  int height = ClientHeight(h);
  int page = RowsFrom(s, s.top, height);
  int top = s.top;
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: top = thumb; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = Count(s); break;
    default: return;
  }
  top = std::clamp(top, 0, LastTop(s, height));
  if (top == s.top) return;
  s.top = top;
  Invalidate(h, s);
}

// WM_SETREDRAW: turning redrawing back on repaints what changed meanwhile.
LRESULT SetRedraw(HWND h, ListState& s, WPARAM on) {
  s.redraw = on != 0;
  Invalidate(h, s);
  return 0;
}

// The row rectangle of an item in the list's client area (or, for a
// combo box, in the dropped list below the selection field).
RECT ItemRect(HWND h, const ListState& s, int index) {
  RECT client{};
  GetClientRect(h, &client);
  int y = 0;
  int x = 0;
  bool multiColumn = !s.combo && (StyleOf(h) & LBS_MULTICOLUMN);
  if (multiColumn) {
    int rows = std::max(1, static_cast<int>(client.bottom / static_cast<int>(s.itemHeight)));
    int offset = index - s.top;
    x = (offset >= 0 ? offset / rows : -1 - (-offset - 1) / rows) * s.columnWidth;
    y = ((offset % rows) + rows) % rows * static_cast<int>(s.itemHeight);
    return RECT{x, y, x + s.columnWidth, y + static_cast<int>(s.itemHeight)};
  }
  for (int i = s.top; i < index && i < static_cast<int>(s.items.size()); ++i) y += static_cast<int>(s.items[static_cast<std::size_t>(i)].height);
  UINT height = Valid(s, static_cast<WPARAM>(index)) ? s.items[static_cast<std::size_t>(index)].height : s.itemHeight;
  return RECT{0, y, client.right, y + static_cast<int>(height)};
}

// The item under a point of the list's rows, or -1.
int ItemAt(HWND h, const ListState& s, POINT pt) {
  for (int i = s.top; i < static_cast<int>(s.items.size()); ++i)
    if (InRect(ItemRect(h, s, i), pt)) return i;
  return -1;
}

UINT DrawState(HWND h, const ListState& s, int i) {
  UINT state = s.items[static_cast<std::size_t>(i)].selected ? ODS_SELECTED : 0u;
  if (s.focus && i == s.current) state |= ODS_FOCUS;
  if (!IsWindowEnabled(h)) state |= ODS_DISABLED;
  return state;
}

void DrawItem(HWND h, const ListState& s, bool combo, int i, UINT action) {
  if (!s.redraw || !Valid(s, static_cast<WPARAM>(i)) || !KindOf(h, combo).ownerDraw) return;
  SendDrawItem(h, combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(i), action, DrawState(h, s, i),
               ItemRect(h, s, i), s.items[static_cast<std::size_t>(i)].data);
}

// Moves the single selection, drawing the rows that changed.
void SelectOne(HWND h, ListState& s, bool combo, int index) {
  int old = s.current;
  for (auto& item : s.items) item.selected = false;
  s.current = Valid(s, static_cast<WPARAM>(index)) ? index : -1;
  if (s.current >= 0) s.items[static_cast<std::size_t>(s.current)].selected = true;
  if (!combo) ShowItem(h, s, s.current);
  if (old != s.current) {
    DrawItem(h, s, combo, old, ODA_SELECT);
    DrawItem(h, s, combo, s.current, ODA_SELECT);
    if (combo) {
      std::u16string text = s.current >= 0 ? s.items[static_cast<std::size_t>(s.current)].text : u"";
      if (WindowPtr w = FindQuiet(h)) {
        Guard g(Lock());
        w->text = text;
      }
    }
  }
}

// The item is made in its place in the list; its text takes over the
// storage of a spare one. The list's style is read through its state, which
// holds the window: no second lookup of the handle per item.
LRESULT AddItem(HWND h, ListState& s, bool combo, LPARAM lp, LRESULT at) {
  const ListKind kind = KindOf(StyleOf(s), combo);
  auto* text = kind.hasStrings ? reinterpret_cast<LPCWSTR>(lp) : nullptr;
  const std::u16string_view view = text ? std::u16string_view(text, plat::WLen(text)) : std::u16string_view();
  std::size_t index = s.items.size();
  if (at >= 0) {
    if (static_cast<std::size_t>(at) > s.items.size()) return LB_ERR;
    index = static_cast<std::size_t>(at);
  } else if (kind.sorted && kind.hasStrings) {
    index = 0;
    while (index < s.items.size() && Compare(s.items[index].text, view) <= 0) ++index;
  }
  const ULONG_PTR data = kind.hasStrings ? 0 : static_cast<ULONG_PTR>(lp);
  UINT height = s.itemHeight;
  if (kind.variable)
    height = SendMeasureItem(h, combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(index), s.itemHeight, data);
  Item& item = index == s.items.size() ? s.items.emplace_back()
                                        : *s.items.emplace(s.items.begin() + static_cast<std::ptrdiff_t>(index));
  if (text) {
    if (!s.spare.empty()) {
      item.text = std::move(s.spare.back().text);
      s.spare.pop_back();
    }
    item.text.assign(view);
  }
  item.data = data;
  item.height = height;
  if (s.current >= static_cast<int>(index)) ++s.current;
  Invalidate(h, s);
  return static_cast<LRESULT>(index);
}

// The messages the two classes share, by their list-box numbers.
LRESULT ListMessage(HWND h, ListState& s, bool combo, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LB_ADDSTRING: return AddItem(h, s, combo, lp, -1);
    case LB_INSERTSTRING: return AddItem(h, s, combo, lp, static_cast<int>(wp) < 0 ? -1 : static_cast<LRESULT>(wp));
    case LB_DELETESTRING:
      if (!Valid(s, wp)) return LB_ERR;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wp));
      if (s.current == static_cast<int>(wp)) s.current = -1;
      else if (s.current > static_cast<int>(wp)) --s.current;
      Invalidate(h, s);
      return static_cast<LRESULT>(s.items.size());
    case LB_RESETCONTENT:
      if (s.spare.empty()) {
        s.spare.swap(s.items);
      } else {
        for (Item& item : s.items) s.spare.push_back(std::move(item));
        s.items.clear();
      }
      s.current = -1;
      s.top = 0;
      Invalidate(h, s);
      return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(s.items.size());
    case LB_GETCURSEL:
      if (!combo && MultiSelect(h)) return s.current;
      return s.current;
    case LB_SETCURSEL:
      if (!combo && MultiSelect(h)) return LB_ERR;
      SelectOne(h, s, combo, static_cast<int>(wp));
      return static_cast<int>(wp) >= 0 && Valid(s, wp) ? static_cast<LRESULT>(wp) : LB_ERR;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
      if (!Valid(s, wp)) return LB_ERR;
      const Item& item = s.items[wp];
      if (!KindOf(h, combo).hasStrings) {
        if (msg == LB_GETTEXT && lp) *reinterpret_cast<ULONG_PTR*>(lp) = item.data;
        return sizeof(ULONG_PTR);
      }
      if (msg == LB_GETTEXTLEN) return static_cast<LRESULT>(item.text.size());
      auto* out = reinterpret_cast<LPWSTR>(lp);
      if (!out) return LB_ERR;
      std::copy(item.text.begin(), item.text.end(), out);
      out[item.text.size()] = 0;
      return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETITEMDATA: return Valid(s, wp) ? static_cast<LRESULT>(s.items[wp].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(s, wp)) return LB_ERR;
      s.items[wp].data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      // From the item after wParam, wrapping; a prefix or the whole text,
      // without regard to case.
      auto* text = reinterpret_cast<LPCWSTR>(lp);
      if (!text || s.items.empty()) return LB_ERR;
      std::u16string want = text;
      std::size_t n = s.items.size();
      std::size_t start = static_cast<int>(wp) < 0 || !Valid(s, wp) ? 0 : (static_cast<std::size_t>(wp) + 1) % n;
      for (std::size_t k = 0; k < n; ++k) {
        std::size_t i = (start + k) % n;
        const std::u16string& t = s.items[i].text;
        bool match = msg == LB_FINDSTRINGEXACT ? Compare(t, want) == 0
                                               : t.size() >= want.size() && Compare(t.substr(0, want.size()), want) == 0;
        if (match) return static_cast<LRESULT>(i);
      }
      return LB_ERR;
    }
    case LB_SETITEMHEIGHT:
      if (KindOf(h, combo).variable && Valid(s, wp))
        s.items[wp].height = static_cast<UINT>(lp);
      else
        s.itemHeight = static_cast<UINT>(lp);
      return 0;
    case LB_GETITEMHEIGHT:
      return KindOf(h, combo).variable && Valid(s, wp) ? s.items[wp].height : s.itemHeight;
    default: return LB_ERR;
  }
}

// Notifies a user's selection in a list box.
void UserSelectsListItem(HWND h, ListState& s, int index, bool toggle) {
  if (!Valid(s, static_cast<WPARAM>(index))) return;
  if (MultiSelect(h)) {
    Item& item = s.items[static_cast<std::size_t>(index)];
    item.selected = toggle ? !item.selected : true;
    s.current = index;
    DrawItem(h, s, false, index, ODA_SELECT);
  } else {
    if (s.current == index) return;
    SelectOne(h, s, false, index);
  }
  if (StyleOf(h) & LBS_NOTIFY) NotifyCommand(h, LBN_SELCHANGE);
}

// One item's text in the classic look: selected items on the highlight.
void DrawTextItem(HWND h, HDC dc, const ListState& s, int i, RECT r, bool selected) {
  if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  RECT text{r.left + 2, r.top, r.right - 2, r.bottom};
  DrawLabel(dc, h, s.items[static_cast<std::size_t>(i)].text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
            !IsWindowEnabled(h), GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  if (selected && s.focus) DrawFocusRect(dc, &r);
}

// The parts of a combo box's selection field: the sunken box (the window
// keeps the field's height), the drop button at its right inside the edge,
// and the item's place left of the button, where an owner draws the
// current item.
struct ComboField {
  RECT box, button, item;
};
ComboField ComboFieldOf(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  LONG field = static_cast<LONG>(kItemHeight) + 2 * kComboEdge;
  ComboField f{};
  f.box = RECT{0, 0, r.right, std::min(r.bottom, field)};
  f.button = RECT{f.box.right - 2 - GetSystemMetrics(SM_CXVSCROLL), 2, f.box.right - 2, f.box.bottom - 2};
  f.item = RECT{kComboEdge, kComboEdge, f.button.left - 1, f.box.bottom - kComboEdge};
  return f;
}

// A combo box: the selection field with the current item and the drop
// button; a dropped list is drawn under it.
void PaintComboField(HWND h, HDC dc, const ListState& s, HBRUSH bg) {
  const ComboField f = ComboFieldOf(h);
  RECT box = f.box;
  FillRect(dc, &box, bg);
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
  DrawArrowButton(dc, f.button, 3, !IsWindowEnabled(h));
  if (s.current >= 0 && !KindOf(h, true).ownerDraw) DrawTextItem(h, dc, s, s.current, f.item, s.focus);
}

void PaintList(HWND h, ListState& s, bool combo) {
  Painting(h, [&](HDC dc) {
    HBRUSH bg = AskBackground(h, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    if (combo) {
      PaintComboField(h, dc, s, bg);
      return;
    }
    RECT client{};
    GetClientRect(h, &client);
    FillRect(dc, &client, bg);
    if (KindOf(h, false).ownerDraw) return;
    for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
      RECT r = ItemRect(h, s, i);
      if (r.top >= client.bottom || r.left >= client.right) break;
      const Item& item = s.items[static_cast<std::size_t>(i)];
      DrawTextItem(h, dc, s, i, r, MultiSelect(h) ? item.selected : i == s.current);
    }
  });
  if (!KindOf(h, combo).ownerDraw) return;
  if (combo) {
    // The selection field shows the current item, drawn by the owner in
    // the field's item place, the edge and the drop button left as drawn.
    RECT r = ComboFieldOf(h).item;
    ULONG_PTR data = s.current >= 0 ? s.items[static_cast<std::size_t>(s.current)].data : 0;
    UINT state = ODS_COMBOBOXEDIT | (s.focus ? ODS_SELECTED | ODS_FOCUS : 0u);
    SendDrawItem(h, ODT_COMBOBOX, static_cast<UINT>(s.current), ODA_DRAWENTIRE, state, r, data);
    if (s.dropped)
      for (int i = 0; i < static_cast<int>(s.items.size()); ++i) DrawItem(h, s, true, i, ODA_DRAWENTIRE);
    return;
  }
  RECT client{};
  GetClientRect(h, &client);
  for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
    RECT r = ItemRect(h, s, i);
    if (r.top >= client.bottom || r.left >= client.right) break;
    DrawItem(h, s, false, i, ODA_DRAWENTIRE);
  }
}

// Combo boxes: the list drops down below the selection field.
void ShowDropDown(HWND h, ListState& s, bool show) {
  if (s.dropped == show) return;
  if (show) NotifyCommand(h, CBN_DROPDOWN);
  s.dropped = show;
  if (!show) NotifyCommand(h, CBN_CLOSEUP);
  InvalidateRect(h, nullptr, TRUE);
}

// A user's choice in the dropped list: the selection, then the closing.
void UserChoosesComboItem(HWND h, ListState& s, int index) {
  bool changed = Valid(s, static_cast<WPARAM>(index)) && index != s.current;
  if (changed) SelectOne(h, s, true, index);
  NotifyCommand(h, CBN_SELENDOK);
  ShowDropDown(h, s, false);
  if (changed) NotifyCommand(h, CBN_SELCHANGE);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<ListState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) {
    switch (msg) {
      case LB_SETSEL: {
        // wParam: select or not; lParam: the item, -1 for all.
        if (!MultiSelect(h)) return LB_ERR;
        auto index = static_cast<int>(lp);
        if (index != -1 && !Valid(*s, static_cast<WPARAM>(index))) return LB_ERR;
        for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
          if (index == -1 || i == index) s->items[static_cast<std::size_t>(i)].selected = wp != 0;
        Invalidate(h, *s);
        return 0;
      }
      case LB_GETSEL: return Valid(*s, wp) ? (s->items[wp].selected ? 1 : 0) : LB_ERR;
      case LB_GETSELCOUNT:
        if (!MultiSelect(h)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
      case LB_GETTOPINDEX: return s->top;
      case LB_SETTOPINDEX:
        if (!Valid(*s, wp) && wp != 0) return LB_ERR;
        s->top = static_cast<int>(wp);
        Invalidate(h, *s);
        return 0;
      case LB_SETCOLUMNWIDTH: s->columnWidth = std::max(1, static_cast<int>(wp)); return 0;
      case LB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lp);
        if (!out || !Valid(*s, wp)) return LB_ERR;
        *out = ItemRect(h, *s, static_cast<int>(wp));
        return 1;
      }
      default: return ListMessage(h, *s, false, msg, wp, lp);
    }
  }
  switch (msg) {
    case WM_CREATE:
      if (KindOf(h, false).ownerDraw && !KindOf(h, false).variable)
        s->itemHeight = SendMeasureItem(h, ODT_LISTBOX, 0, kItemHeight, 0);
      FitWholeItems(h, *s);
      // The bar asked for shows once the items need it.
      s->bar = (StyleOf(h) & WS_VSCROLL) && !(StyleOf(h) & LBS_MULTICOLUMN);
      if (s->bar) SyncBar(h, *s);
      return 0;
    case WM_VSCROLL:
      if (s->bar && lp == 0) ScrollList(h, *s, LOWORD(wp), static_cast<SHORT>(HIWORD(wp)));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      int index = ItemAt(h, *s, MousePoint(lp));
      if (index < 0) return 0;
      UserSelectsListItem(h, *s, index, (StyleOf(h) & LBS_MULTIPLESEL) != 0);
      if (msg == WM_LBUTTONDBLCLK && (StyleOf(h) & LBS_NOTIFY)) NotifyCommand(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->items.size());
      if (n == 0) return 0;
      int to = s->current;
      switch (wp) {
        case VK_UP: to = std::max(0, s->current - 1); break;
        case VK_DOWN: to = std::min(n - 1, s->current + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return 0;
      }
      UserSelectsListItem(h, *s, to, false);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      DrawItem(h, *s, false, s->current, ODA_FOCUS);
      if (StyleOf(h) & LBS_NOTIFY) NotifyCommand(h, s->focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_SETREDRAW: return SetRedraw(h, *s, wp);
    case WM_PAINT: PaintList(h, *s, false); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<ListState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  s->combo = true;
  // The combo messages map onto the list's.
  switch (msg) {
    case CB_ADDSTRING: return ListMessage(h, *s, true, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return ListMessage(h, *s, true, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return ListMessage(h, *s, true, LB_DELETESTRING, wp, lp);
    case CB_RESETCONTENT: {
      LRESULT r = ListMessage(h, *s, true, LB_RESETCONTENT, wp, lp);
      SelectOne(h, *s, true, -1);
      // An emptied combo box shows no text, whatever it showed before.
      if (WindowPtr w = FindQuiet(h)) {
        Guard g(Lock());
        w->text.clear();
      }
      return r;
    }
    case CB_GETCOUNT: return ListMessage(h, *s, true, LB_GETCOUNT, wp, lp);
    case CB_GETCURSEL: return s->current;
    case CB_SETCURSEL: return ListMessage(h, *s, true, LB_SETCURSEL, wp, lp);
    case CB_GETLBTEXT: return ListMessage(h, *s, true, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return ListMessage(h, *s, true, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return ListMessage(h, *s, true, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return ListMessage(h, *s, true, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return ListMessage(h, *s, true, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return ListMessage(h, *s, true, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SETITEMHEIGHT: return ListMessage(h, *s, true, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT: return ListMessage(h, *s, true, LB_GETITEMHEIGHT, wp, lp);
    case CB_GETTOPINDEX: return s->top;
    case CB_SETTOPINDEX:
      if (!Valid(*s, wp) && wp != 0) return CB_ERR;
      s->top = static_cast<int>(wp);
      return 0;
    case CB_SHOWDROPDOWN: ShowDropDown(h, *s, wp != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      // The selection field and the list below it, in screen coordinates.
      auto* out = reinterpret_cast<RECT*>(lp);
      if (!out) return CB_ERR;
      GetWindowRect(h, out);
      out->bottom += s->dropHeight;
      return TRUE;
    }
    case CB_LIMITTEXT: case CB_GETEDITSEL: return CB_ERR;
    case WM_CREATE: {
      // The scroll-bar styles are the dropped list's: the field itself has
      // no bar.
      if (DWORD style = StyleOf(h); style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      // The template's height is the dropped list's; the window keeps the
      // selection field's.
      RECT r{};
      GetWindowRect(h, &r);
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      ListKind kind = KindOf(h, true);
      UINT fieldHeight = kItemHeight;
      if (kind.ownerDraw) {
        fieldHeight = SendMeasureItem(h, ODT_COMBOBOX, static_cast<UINT>(-1), kItemHeight, 0);
        if (!kind.variable) s->itemHeight = SendMeasureItem(h, ODT_COMBOBOX, 0, kItemHeight, 0);
      }
      int field = static_cast<int>(fieldHeight) + 2 * kComboEdge;
      s->dropHeight = std::max(0, (cs ? cs->cy : r.bottom - r.top) - field);
      SetWindowPos(h, nullptr, 0, 0, r.right - r.left, field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      ShowDropDown(h, *s, !s->dropped);
      return 0;
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->items.size());
      if (wp == VK_ESCAPE || wp == VK_RETURN) {
        if (s->dropped) ShowDropDown(h, *s, false);
        return 0;
      }
      if (n == 0 || (wp != VK_UP && wp != VK_DOWN)) return 0;
      int to = wp == VK_UP ? std::max(0, s->current - 1) : std::min(n - 1, s->current + 1);
      if (to != s->current) {
        SelectOne(h, *s, true, to);
        NotifyCommand(h, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      if (!s->focus && s->dropped) ShowDropDown(h, *s, false);
      NotifyCommand(h, s->focus ? CBN_SETFOCUS : CBN_KILLFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      // The drop-down list shows an item's text only: the matching item.
      auto* text = reinterpret_cast<LPCWSTR>(lp);
      LRESULT i = text ? ListMessage(h, *s, true, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp) : LB_ERR;
      if ((StyleOf(h) & 0x3) == CBS_DROPDOWNLIST) {
        if (i == LB_ERR) return CB_ERR;
        SelectOne(h, *s, true, static_cast<int>(i));
        return TRUE;
      }
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_SETREDRAW: return SetRedraw(h, *s, wp);
    case WM_PAINT: PaintList(h, *s, true); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

bool ListBoxSelect(HWND h, LONG_PTR index) {
  auto s = ControlOf<ListState>(h);
  if (!s || !Valid(*s, static_cast<WPARAM>(index))) return false;
  // Bring the item into view, then click it as a user would.
  RECT client{};
  GetClientRect(h, &client);
  RECT r = ItemRect(h, *s, static_cast<int>(index));
  if (r.bottom > client.bottom || r.top < 0 || r.right > client.right) {
    s->top = static_cast<int>(index);
    Invalidate(h, *s);
    r = ItemRect(h, *s, static_cast<int>(index));
  }
  ClickClientRect(h, r);
  return true;
}

bool ComboBoxSelect(HWND h, LONG_PTR index) {
  auto s = ControlOf<ListState>(h);
  if (!s || !Valid(*s, static_cast<WPARAM>(index))) return false;
  // The dropped list is no window of its own: the user opens it and picks.
  if (!s->dropped) SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (IsWindow(h)) UserChoosesComboItem(h, *s, static_cast<int>(index));
  return true;
}

bool ComboDropped(HWND combo) {
  auto s = ControlOf<ListState>(combo);
  return s && s->dropped;
}

}  // namespace plat::ui
