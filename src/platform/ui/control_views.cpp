// The common controls with items of their own: the tab control, the list
// view in report form (owner-drawn or not) and the tree view.
#include <algorithm>
#include <map>

#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/driving.h"

namespace plat::ui {
namespace {

// Tab geometry: a row of tabs 20 pixels high, each 6 pixels per character
// plus 12, from 2 pixels in; with TCS_MULTILINE the tabs that do not fit
// the width wrap into further rows, each 18 pixels above the next. The page
// area keeps a 4-pixel frame below them.
constexpr int kTabHeight = 20;
// Two pixels less than a tab's height, so stacked rows overlap by that much: three rows take 2 *
// 18 + 20 = 56 pixels, not 60.
constexpr int kTabRowStep = kTabHeight - 2;
constexpr int kTabInset = 2;
constexpr int kTabFrame = 4;
// List-view rows and header, tree rows.
constexpr UINT kRowHeight = 17;
// RowRect starts the rows below this height, so a click with y under 20 hits no row.
constexpr int kHeaderHeight = 20;
// Painting multiplies a row number by this and the mouse handler divides y by it, so both must use
// the same constant.
constexpr int kTreeRow = 16;

struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
};
struct TabState : ControlState {
  std::vector<TabItem> items;
  // An index into items, or -1 while there are none. Inserting the first tab makes it current
  // without a notification.
  int current = -1;
};

// Counts UTF-16 units instead of measuring text, so the layout does not depend on the font: a
// five-letter label gives 6 * 5 + 12 = 42 pixels.
int TabWidth(const TabItem& item) { return 6 * static_cast<int>(item.text.size()) + 12; }

// Where each tab stands and how many rows they take. As the system's tab
// control does with TCS_MULTILINE: the tabs fill rows from the left in
// order, every row of several is stretched to the full width, and the row
// of the selected tab moves to the bottom, next to the page, the rows
// below it moving up in turn. Without the style one row runs on past the
// right edge.
struct TabLayout {
  // Indexed by tab number whatever row the tab lands in, in client coordinates.
  std::vector<RECT> rects;
  int rows = 1;
};

// Nothing is cached: painting, hit testing, the row count and TCM_ADJUSTRECT each work the layout
// out again from the items, the client width and the selected tab. Tabs are first dealt into rows
// at their natural widths, then the rows are ordered, stretched and turned into rectangles.
TabLayout LayOutTabs(HWND h, const TabState& s) {
  RECT client{};
  GetClientRect(h, &client);
  const int room = std::max(0, static_cast<int>(client.right) - 2 * kTabInset);
  const bool wrap = (StyleOf(h) & TCS_MULTILINE) != 0;
  // Starting with one empty row keeps rows.back() valid and makes a control without tabs count as
  // one row.
  std::vector<std::vector<int>> rows(1);
  int used = 0;
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    const int w = TabWidth(s.items[static_cast<std::size_t>(i)]);
    // The test for an empty row lets a tab wider than the whole room stand alone instead of
    // leaving a blank row before it. With 100 pixels of room and tabs of 42, two fit (84) and the
    // third, which would reach 126, starts a new row.
    if (wrap && !rows.back().empty() && used + w > room) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(i);
    used += w;
  }
  TabLayout out;
  out.rects.resize(s.items.size());
  out.rows = static_cast<int>(rows.size());
  // If no tab is selected the last row stands in for the selected one, and the rotation below then
  // leaves the rows in their own order.
  int selectedRow = out.rows - 1;
  for (int r = 0; r < out.rows; ++r)
    for (int i : rows[static_cast<std::size_t>(r)])
      if (i == s.current) selectedRow = r;
  for (int r = 0; r < out.rows; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    // Row r shows at the bottom when it holds the selected tab; the rows
    // after it take the places above.
    const int shown = (r - selectedRow - 1 + 2 * out.rows) % out.rows;
    // With three rows and the selected tab in row 0, rows 0, 1 and 2 get places 2, 0 and 1, so
    // their tops are 36, 0 and 18. Adding twice the row count before the remainder keeps the
    // dividend from going negative, which in C++ would give a negative place.
    const int top = shown * kTabRowStep;
    int natural = 0;
    for (int i : row) natural += TabWidth(s.items[static_cast<std::size_t>(i)]);
    // A single row keeps its natural widths even under TCS_MULTILINE. A row already wider than the
    // room gets no extra, so tabs are not shrunk.
    const int extra = out.rows > 1 ? std::max(0, room - natural) : 0;
    int x = kTabInset;
    for (std::size_t k = 0; k < row.size(); ++k) {
      // The pixels left over by the division go one each to the first tabs, so the row ends
      // exactly at the room's edge: 10 spare pixels over four tabs add 3, 3, 2 and 2.
      const int w = TabWidth(s.items[static_cast<std::size_t>(row[k])]) +
                    extra / static_cast<int>(row.size()) + (static_cast<int>(k) < extra % static_cast<int>(row.size()) ? 1 : 0);
      out.rects[static_cast<std::size_t>(row[k])] = RECT{x, top, x + w, top + kTabHeight};
      x += w;
    }
  }
  return out;
}

// The height above the page frame that the tab rows take.
int TabRowsHeight(int rows) { return (rows - 1) * kTabRowStep + kTabHeight; }

// The caller's mask picks the fields to fill; the others in its structure stay as they were.
void ReadTabItem(const TabItem& item, TCITEMW* out) {
  if (out->mask & TCIF_TEXT) CopyOut(item.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_IMAGE) out->iImage = item.image;
  if (out->mask & TCIF_PARAM) out->lParam = item.param;
}

// Serves both insertion and change: a field outside the mask, or a null text pointer, keeps what
// the item holds, which for a new item is its default.
void WriteTabItem(TabItem& item, const TCITEMW* in) {
  if ((in->mask & TCIF_TEXT) && in->pszText) item.text = in->pszText;
  if (in->mask & TCIF_IMAGE) item.image = in->iImage;
  if (in->mask & TCIF_PARAM) item.param = in->lParam;
}

// A user's click on a tab: TCN_SELCHANGING may refuse, TCN_SELCHANGE
// follows the change.
void UserSelectsTab(HWND h, TabState& s, int index) {
  // The range check also serves the arrow keys, which pass the current index plus or minus one and
  // so do nothing at either end.
  if (index == s.current || index < 0 || index >= static_cast<int>(s.items.size())) return;
  NMHDR hdr{};
  if (NotifyParent(h, &hdr, TCN_SELCHANGING)) return;
  // Stored between the two notifications: a parent that asks for the current tab during
  // TCN_SELCHANGING still gets the old one, and during TCN_SELCHANGE the new one.
  s.current = index;
  InvalidateRect(h, nullptr, FALSE);
  NotifyParent(h, &hdr, TCN_SELCHANGE);
}

struct LvItem {
  // Grows only as far as the highest sub-item given a text, so it can be shorter than the column
  // list; readers must check the size.
  std::vector<std::u16string> texts;  // by sub-item
  UINT state = 0;
  LPARAM param = 0;
  int image = 0;
};
struct LvColumn {
  std::u16string text;
  int width = 0;
  int fmt = 0;
};
struct ListViewState : ControlState {
  std::vector<LvItem> items;
  std::vector<LvColumn> columns;
  // Replaced at WM_CREATE in an owner-drawn list by the height the parent answers with.
  UINT rowHeight = kRowHeight;
  int top = 0;  // the first row shown under the header
};

bool LvValid(const ListViewState& s, int i) { return i >= 0 && i < static_cast<int>(s.items.size()); }
// Rows above the first shown one are scrolled out of view.
bool LvShown(const ListViewState& s, int i) { return LvValid(s, i) && i >= s.top; }

// With top at 2 and rows of 17, row 5 runs from 20 + 3 * 17 = 71 to 88. A row above top gets a
// rectangle that lies under the header or off the client area, so callers check LvShown or start
// at top.
RECT RowRect(HWND h, const ListViewState& s, int i) {
  RECT c{};
  GetClientRect(h, &c);
  int top = kHeaderHeight + (i - s.top) * static_cast<int>(s.rowHeight);
  return RECT{0, top, c.right, top + static_cast<int>(s.rowHeight)};
}

// Sets an item's state under a mask, with LVN_ITEMCHANGING (a non-zero
// answer keeps the state) and LVN_ITEMCHANGED, as for any state change.
bool SetLvState(HWND h, ListViewState& s, int i, UINT state, UINT mask) {
  LvItem& item = s.items[static_cast<std::size_t>(i)];
  // Bits outside the mask survive: state 3 with mask 2 and new state 0 becomes 1.
  UINT next = (item.state & ~mask) | (state & mask);
  // A state that would not change sends no notifications and counts as success.
  if (next == item.state) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = item.state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.param;
  if (NotifyParent(h, &nm.hdr, LVN_ITEMCHANGING)) return false;
  // The parent's handler may have destroyed the window or removed rows, so both are checked again,
  // and the row is looked up afresh below because the earlier reference may no longer hold.
  if (!IsWindow(h) || !LvValid(s, i)) return false;
  s.items[static_cast<std::size_t>(i)].state = next;
  // The parent paints these rows, so it is asked to redraw this one at once. Rows scrolled above
  // the header are skipped, since their rectangle would fall on it.
  if ((StyleOf(h) & LVS_OWNERDRAWFIXED) && LvShown(s, i))
    SendDrawItem(h, ODT_LISTVIEW, static_cast<UINT>(i), ODA_SELECT, (next & LVIS_SELECTED) ? ODS_SELECTED : 0u,
                 RowRect(h, s, i), static_cast<ULONG_PTR>(s.items[static_cast<std::size_t>(i)].param));
  // Comes after the new state is stored, so a parent reading the item back sees the change.
  NotifyParent(h, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

// The flag tests below combine mask and state, so other rows are touched only when a flag is being
// switched on; clearing one on a row leaves the rest alone. Each row goes through SetLvState, so
// the parent is told of, and can refuse, every single change.
void SetLvStateAll(HWND h, ListViewState& s, int index, UINT state, UINT mask) {
  // A single-selection list drops the other selections first.
  if ((StyleOf(h) & LVS_SINGLESEL) && (mask & state & LVIS_SELECTED))
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != index && (s.items[static_cast<std::size_t>(i)].state & LVIS_SELECTED))
        SetLvState(h, s, i, 0, LVIS_SELECTED);
  // Unlike selection, focus is taken from the other rows whatever the list's style.
  if ((mask & state & LVIS_FOCUSED))
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != index && (s.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED))
        SetLvState(h, s, i, 0, LVIS_FOCUSED);
  if (index == -1) {
    // The size is read again on each pass, because a notification handler may add or remove rows
    // during the loop.
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) SetLvState(h, s, i, state, mask);
  } else if (LvValid(s, index)) {
    SetLvState(h, s, index, state, mask);
  }
}

void ReadLvItem(const LvItem& item, LVITEMW* out) {
  if (out->mask & LVIF_TEXT) {
    // A negative sub-item is read as 0, the row's own text.
    auto sub = static_cast<std::size_t>(std::max(0, out->iSubItem));
    // A sub-item that never received a text reads as an empty string, not as a failure.
    CopyOut(sub < item.texts.size() ? item.texts[sub] : u"", out->pszText, out->cchTextMax);
  }
  if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
  if (out->mask & LVIF_PARAM) out->lParam = item.param;
  if (out->mask & LVIF_IMAGE) out->iImage = item.image;
}

// LVIF_STATE is left to the callers: an insertion stores the state directly, while a change to an
// existing row has to go through SetLvStateAll with its notifications.
void WriteLvItem(LvItem& item, const LVITEMW* in) {
  if ((in->mask & LVIF_TEXT) && in->pszText) {
    auto sub = static_cast<std::size_t>(std::max(0, in->iSubItem));
    // Setting sub-item 3 on a row with one text leaves empty strings at 1 and 2.
    if (item.texts.size() <= sub) item.texts.resize(sub + 1);
    item.texts[sub] = in->pszText;
  }
  if (in->mask & LVIF_PARAM) item.param = in->lParam;
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
}

// Tree items: handles are the item numbers, counting from 1.
struct TreeItem {
  // Key 0, the root entry, for a top-level item.
  ULONG_PTR parent = 0;
  // Kept in display order; this list and the child's own parent field must be changed together.
  std::vector<ULONG_PTR> children;
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  // cChildren is the caller's word that the item has children. It makes the expand box appear even
  // while the children list is empty.
  int image = 0, selectedImage = 0, cChildren = 0;
};
struct TreeState : ControlState {
  // The root is a real entry, so a top-level item finds its parent like any other and TVM_GETCOUNT
  // has to subtract one.
  std::map<ULONG_PTR, TreeItem> items;  // 0 is the root
  // Only counts up, so the handle of a deleted item does not come to name a later one. It starts
  // at 1 because 0 means the root or no item.
  ULONG_PTR next = 1;
  // The one record of the selection, 0 for none. TVIS_SELECTED is kept out of the items' own state
  // and added when a state is reported, so the two cannot disagree.
  ULONG_PTR selected = 0;
  TreeState() { items[0] = TreeItem{}; }
};

// A null handle and TVI_ROOT both give 0, so callers that need a real item must reject 0
// themselves.
ULONG_PTR Key(HTREEITEM item) {
  return item == TVI_ROOT || !item ? 0 : reinterpret_cast<ULONG_PTR>(item);
}
// The root comes back as null, which is how a top-level item reports having no parent.
HTREEITEM Handle(ULONG_PTR key) { return key ? reinterpret_cast<HTREEITEM>(key) : nullptr; }

// The key must be in the map, since at() throws otherwise. The text is not supplied, and the mask
// set at the end says so.
void FillTvItem(const TreeState& s, ULONG_PTR key, TVITEMW& out) {
  const TreeItem& t = s.items.at(key);
  out.hItem = Handle(key);
  out.state = t.state | (key == s.selected && key ? TVIS_SELECTED : 0u);
  out.lParam = t.param;
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
}

// Moves the caret, with TVN_SELCHANGING (a non-zero answer refuses) and
// TVN_SELCHANGED, which the tree view sends for changes from code too.
bool SelectTreeItem(HWND h, TreeState& s, ULONG_PTR key, UINT action) {
  // Selecting the current item again succeeds without notifying the parent.
  if (key == s.selected) return true;
  NMTREEVIEWW nm{};
  nm.action = action;
  // With no old or no new item, that side of the notification stays zeroed.
  if (s.selected) FillTvItem(s, s.selected, nm.itemOld);
  if (key) FillTvItem(s, key, nm.itemNew);
  if (NotifyParent(h, &nm.hdr, TVN_SELCHANGINGW)) return false;
  // The parent may have destroyed the window while answering; the selection is then left alone.
  if (!IsWindow(h)) return false;
  s.selected = key;
  NotifyParent(h, &nm.hdr, TVN_SELCHANGEDW);
  return true;
}

// Works from the leaves up, so the parent hears TVN_DELETEITEM for the children before the item
// that held them.
void DeleteTreeItem(HWND h, TreeState& s, ULONG_PTR key) {
  auto it = s.items.find(key);
  if (it == s.items.end()) return;
  // Walks a copy, because each nested call erases its own key from this very list.
  for (ULONG_PTR c : std::vector<ULONG_PTR>(it->second.children)) DeleteTreeItem(h, s, c);
  if (!key) return;  // the root stays
  NMTREEVIEWW nm{};
  // The item is still in the map while the parent is notified, so its param can be used to release
  // what belongs to it.
  FillTvItem(s, key, nm.itemOld);
  NotifyParent(h, &nm.hdr, TVN_DELETEITEMW);
  // Deleting the selected item leaves nothing selected; no neighbour takes over and no selection
  // notification is sent.
  if (s.selected == key) s.selected = 0;
  auto& siblings = s.items[s.items[key].parent].children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), key), siblings.end());
  // Erased last, since the lines above still read the item's parent.
  s.items.erase(key);
}

// The visible rows: children of expanded items, depth first.
void VisibleRows(const TreeState& s, ULONG_PTR key, std::vector<ULONG_PTR>& out) {
  // A key's position in the output is its row number, shared by painting and mouse hits. The
  // starting key itself is not listed, so calling with 0 leaves the root out.
  for (ULONG_PTR c : s.items.at(key).children) {
    out.push_back(c);
    if (s.items.at(c).state & TVIS_EXPANDED) VisibleRows(s, c, out);
  }
}

// The tab row and the page frame below it. The selected tab stands two
// pixels higher and wider, is joined to the page (its face covers the
// page's top edge beneath it) and is drawn last, over its neighbours.
void PaintTabs(HWND h, HDC dc, const TabState& s) {
  RECT r{};
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  const TabLayout layout = LayOutTabs(h, s);
  // The page edge starts two pixels inside the bottom row: at 18 for one row, whose selected tab
  // reaches down to 20 and so covers the edge.
  RECT page{0, TabRowsHeight(layout.rows) - 2, r.right, r.bottom};
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  auto paint = [&](int i) {
    RECT tab = layout.rects[static_cast<std::size_t>(i)];
    bool selected = i == s.current;
    if (!selected) tab.top += 2;
    // A selected tab laid out from 2 to 44 gets a face from 0 to 46 and the full 20 pixels of
    // height; an unselected one keeps its sides and runs from 2 to 18 within its row.
    RECT face{tab.left - (selected ? 2 : 0), tab.top, tab.right + (selected ? 2 : 0), tab.bottom - (selected ? 0 : 2)};
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT label{face.left, face.top, face.right, tab.bottom - (selected ? 1 : 2)};
    DrawLabel(dc, h, s.items[static_cast<std::size_t>(i)].text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
              !IsWindowEnabled(h));
    if (selected && GetFocus() == h) {
      RECT focus{label.left + 3, label.top + 3, label.right - 3, label.bottom - 2};
      DrawFocusRect(dc, &focus);
    }
  };
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
    if (i != s.current) paint(i);
  if (s.current >= 0 && s.current < static_cast<int>(s.items.size())) paint(s.current);
}

// Report view: header buttons per column, then the rows' texts by column.
void PaintListView(HWND h, HDC dc, const ListViewState& s) {
  RECT r{};
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  bool disabled = !IsWindowEnabled(h);
  int x = 0;
  for (const LvColumn& c : s.columns) {
    RECT head{x, 0, x + c.width, kHeaderHeight};
    FillRect(dc, &head, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &head, EDGE_RAISED, BF_RECT);
    RECT label{head.left + 6, head.top, head.right - 4, head.bottom};
    DrawLabel(dc, h, c.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, disabled);
    x += c.width;
  }
  // The owner-drawn rows follow from the WM_PAINT handler, through draw-item messages to the
  // parent.
  if (StyleOf(h) & LVS_OWNERDRAWFIXED) return;
  for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
    const LvItem& item = s.items[static_cast<std::size_t>(i)];
    RECT row = RowRect(h, s, i);
    // Rows run downwards, so the first one starting below the client area ends the loop.
    if (row.top >= r.bottom) break;
    bool selected = item.state & LVIS_SELECTED;
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    int cx = 0;
    // A list without columns still makes one pass, with the client width as its column, so the
    // rows' first texts show.
    for (std::size_t c = 0; c < std::max<std::size_t>(1, s.columns.size()); ++c) {
      int width = c < s.columns.size() ? s.columns[c].width : r.right;
      if (c < item.texts.size()) {
        RECT cell{cx + 6, row.top, cx + width - 4, row.bottom};
        DrawLabel(dc, h, item.texts[c], cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX,
                  disabled, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      }
      // Moves on even when the row has no text for this column, keeping later cells under their
      // headers.
      cx += width;
    }
    if ((item.state & LVIS_FOCUSED) && GetFocus() == h) DrawFocusRect(dc, &row);
  }
}

// The visible rows indented by depth, with a box showing "+" or "-" before
// items that have children, the selected item highlighted.
void PaintTree(HWND h, HDC dc, const TreeState& s) {
  RECT r{};
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  std::vector<ULONG_PTR> rows;
  VisibleRows(s, 0, rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int y = static_cast<int>(i) * kTreeRow;
    if (y >= r.bottom) break;
    const TreeItem& item = s.items.at(rows[i]);
    int depth = 0;
    // Counts the ancestors below the root: a top-level item has depth 0 and starts at x = 4, one
    // two levels down at 4 + 2 * 19 = 42.
    for (ULONG_PTR p = item.parent; p; p = s.items.at(p).parent) ++depth;
    int x = 4 + depth * 19;
    if (!item.children.empty() || item.cChildren) {
      RECT box{x, y + 4, x + 9, y + 13};
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT minus{x + 2, y + 8, x + 7, y + 9};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      // The horizontal stroke is already drawn; adding the vertical one turns the minus into the
      // plus of a collapsed item.
      if (!(item.state & TVIS_EXPANDED)) {
        RECT plus{x + 4, y + 6, x + 5, y + 11};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    bool selected = rows[i] == s.selected;
    SIZE ext{};
    // The text must be measured in the control's font, as the highlight is cut to its width; the
    // previous font goes back into the DC right afterwards.
    HGDIOBJ old = SelectObject(dc, ControlFont(h));
    GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &ext);
    SelectObject(dc, old);
    RECT label{x + 14, y, x + 14 + ext.cx + 4, y + kTreeRow};
    if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    RECT text{label.left + 2, label.top, label.right, label.bottom};
    DrawLabel(dc, h, item.text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, !IsWindowEnabled(h),
              GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (selected && GetFocus() == h) DrawFocusRect(dc, &label);
  }
}

}  // namespace

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<TabState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  // Read as a tab index before the switch, but meaningful only for the TCM_ messages that carry
  // one in wp.
  auto index = static_cast<int>(wp);
  bool valid = index >= 0 && index < static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: Painting(h, [&](HDC dc) { PaintTabs(h, dc, *s); }); return 0;
    case WM_NCHITTEST: {
      // Only the tabs take the mouse: the page area lets it through to the
      // controls a dialog lays over it, as the system's tab control does.
      POINT pt = MousePoint(lp);
      // WM_NCHITTEST brings screen coordinates, while the tab rectangles are in client
      // coordinates.
      ScreenToClient(h, &pt);
      for (const RECT& tab : LayOutTabs(h, *s).rects)
        if (InRect(tab, pt)) return DefWindowProcW(h, msg, wp, lp);
      return HTTRANSPARENT;
    }
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lp);
      if (!in || index < 0) return -1;
      // An index past the end appends; the index really used is returned.
      index = std::min(index, static_cast<int>(s->items.size()));
      TabItem item;
      WriteTabItem(item, in);
      s->items.insert(s->items.begin() + index, item);
      // Inserting at or before the current tab shifts it, so the same tab stays selected: current
      // 1 becomes 2 after an insertion at 0.
      if (s->current >= index) ++s->current;
      if (s->current < 0) s->current = 0;
      InvalidateRect(h, nullptr, FALSE);
      return index;
    }
    case TCM_GETITEMW:
      if (!valid || !lp) return FALSE;
      ReadTabItem(s->items[static_cast<std::size_t>(index)], reinterpret_cast<TCITEMW*>(lp));
      return TRUE;
    case TCM_SETITEMW:
      if (!valid || !lp) return FALSE;
      WriteTabItem(s->items[static_cast<std::size_t>(index)], reinterpret_cast<const TCITEMW*>(lp));
      return TRUE;
    case TCM_DELETEITEM:
      if (!valid) return FALSE;
      s->items.erase(s->items.begin() + index);
      if (s->current >= static_cast<int>(s->items.size())) s->current = static_cast<int>(s->items.size()) - 1;
      return TRUE;
    case TCM_DELETEALLITEMS: s->items.clear(); s->current = -1; return TRUE;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case TCM_GETROWCOUNT: return LayOutTabs(h, *s).rows;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      // From code: no notification.
      if (!valid) return -1;
      int old = s->current;
      s->current = index;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case TCM_ADJUSTRECT: {
      // FALSE: the page area of a window rectangle; TRUE: the reverse.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      // One row turns the rectangle 0, 0, 200, 100 into the page area 4, 24, 196, 96; a non-zero
      // wp flips each sign and gives the first rectangle back. The top depends on the present row
      // count, so the result changes when tabs wrap differently.
      int sign = wp ? -1 : 1;
      r->left += sign * kTabFrame;
      r->right -= sign * kTabFrame;
      r->top += sign * (TabRowsHeight(LayOutTabs(h, *s).rows) + kTabFrame);
      r->bottom -= sign * kTabFrame;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      POINT pt = MousePoint(lp);
      const TabLayout layout = LayOutTabs(h, *s);
      for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
        if (InRect(layout.rects[static_cast<std::size_t>(i)], pt)) {
          // The search ends after the first hit, because the notifications may change the tabs and
          // leave this layout out of date.
          UserSelectsTab(h, *s, i);
          break;
        }
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_LEFT || wp == VK_RIGHT) UserSelectsTab(h, *s, s->current + (wp == VK_LEFT ? -1 : 1));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<ListViewState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  auto index = static_cast<int>(wp);
  switch (msg) {
    case WM_CREATE:
      // Asked once, at creation; later messages reuse the stored height.
      if (StyleOf(h) & LVS_OWNERDRAWFIXED) s->rowHeight = SendMeasureItem(h, ODT_LISTVIEW, 0, kRowHeight, 0);
      return 0;
    case LVM_INSERTCOLUMNW: {
      auto* in = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!in || index < 0) return -1;
      index = std::min(index, static_cast<int>(s->columns.size()));
      LvColumn c;
      if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
      if (in->mask & LVCF_WIDTH) c.width = in->cx;
      if (in->mask & LVCF_FMT) c.fmt = in->fmt;
      s->columns.insert(s->columns.begin() + index, c);
      return index;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(s->columns.size()) ? s->columns[static_cast<std::size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (index < 0 || index >= static_cast<int>(s->columns.size())) return FALSE;
      s->columns[static_cast<std::size_t>(index)].width = static_cast<SHORT>(LOWORD(lp));
      return TRUE;
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      // A row is created through its own text, sub-item 0; the other columns are filled afterwards
      // with LVM_SETITEMW.
      if (!in || in->iItem < 0 || in->iSubItem != 0) return -1;
      int at = std::min(in->iItem, static_cast<int>(s->items.size()));
      LvItem item;
      WriteLvItem(item, in);
      // A new row takes its initial state directly, without the change notifications or the
      // clearing of other rows that SetLvStateAll brings.
      if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
      s->items.insert(s->items.begin() + at, item);
      InvalidateRect(h, nullptr, FALSE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      if (!in || !LvValid(*s, in->iItem)) return FALSE;
      WriteLvItem(s->items[static_cast<std::size_t>(in->iItem)], in);
      // Runs after the other fields are written, so the notifications already carry the new param.
      if (in->mask & LVIF_STATE) SetLvStateAll(h, *s, in->iItem, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lp);
      if (!out || !LvValid(*s, out->iItem)) return FALSE;
      ReadLvItem(s->items[static_cast<std::size_t>(out->iItem)], out);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lp);
      if (!out || !LvValid(*s, index)) return 0;
      auto sub = static_cast<std::size_t>(std::max(0, out->iSubItem));
      const auto& texts = s->items[static_cast<std::size_t>(index)].texts;
      return CopyOut(sub < texts.size() ? texts[sub] : u"", out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      // Index -1 is let through here and stands for every row.
      if (!in || (index != -1 && !LvValid(*s, index))) return FALSE;
      SetLvStateAll(h, *s, index, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return LvValid(*s, index) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].state & static_cast<UINT>(lp)) : 0;
    case LVM_GETNEXTITEM: {
      // Other search flags are dropped. With neither of these two set, any row matches and the
      // answer is simply the next index.
      UINT want = static_cast<UINT>(lp) & (LVNI_SELECTED | LVNI_FOCUSED);
      // Starts after the given row, so -1 searches from row 0.
      for (int i = index + 1; i < static_cast<int>(s->items.size()); ++i) {
        UINT st = s->items[static_cast<std::size_t>(i)].state;
        if ((!(want & LVNI_SELECTED) || (st & LVIS_SELECTED)) && (!(want & LVNI_FOCUSED) || (st & LVIS_FOCUSED)))
          return i;
      }
      return -1;
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case LVM_DELETEITEM:
      if (!LvValid(*s, index)) return FALSE;
      s->items.erase(s->items.begin() + index);
      // Keeps the first shown row on an existing item: with three rows and top at 2, a deletion
      // moves it to 1, and an emptied list puts it at 0.
      s->top = std::min(s->top, std::max(0, static_cast<int>(s->items.size()) - 1));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->items.clear();
      s->top = 0;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      POINT pt = MousePoint(lp);
      for (int i = s->top; i < static_cast<int>(s->items.size()); ++i)
        if (InRect(RowRect(h, *s, i), pt)) {
          SetLvStateAll(h, *s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
          break;
        }
      NMHDR hdr{};
      // Sent even when no row was hit, provided the selection's notifications have not led to the
      // window being destroyed.
      if (IsWindow(h)) NotifyParent(h, &hdr, NM_CLICK);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
      // Has to come before the owner-drawn rows, since it fills the whole client area and would
      // paint over them.
      Painting(h, [&](HDC dc) { PaintListView(h, dc, *s); });
      if (StyleOf(h) & LVS_OWNERDRAWFIXED)
        for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
          const LvItem& item = s->items[static_cast<std::size_t>(i)];
          UINT state = ((item.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) | ((item.state & LVIS_FOCUSED) ? ODS_FOCUS : 0u);
          SendDrawItem(h, ODT_LISTVIEW, static_cast<UINT>(i), ODA_DRAWENTIRE, state, RowRect(h, *s, i),
                       static_cast<ULONG_PTR>(item.param));
        }
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK TreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<TreeState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: Painting(h, [&](HDC dc) { PaintTree(h, dc, *s); }); return 0;
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      if (!in) return 0;
      ULONG_PTR parent = Key(in->hParent);
      if (!s->items.count(parent)) return 0;
      TreeItem item;
      item.parent = parent;
      if ((in->item.mask & TVIF_TEXT) && in->item.pszText) item.text = in->item.pszText;
      if (in->item.mask & TVIF_PARAM) item.param = in->item.lParam;
      // The selection bit is stripped here, because selecting goes through SelectTreeItem and its
      // notifications.
      if (in->item.mask & TVIF_STATE) item.state = in->item.state & in->item.stateMask & ~TVIS_SELECTED;
      if (in->item.mask & TVIF_IMAGE) item.image = in->item.iImage;
      if (in->item.mask & TVIF_CHILDREN) item.cChildren = in->item.cChildren;
      ULONG_PTR key = s->next++;
      auto& siblings = s->items[parent].children;
      // The end is the fallback for TVI_LAST, for a null handle and for one that is not among this
      // parent's children.
      auto at = siblings.end();
      if (in->hInsertAfter == TVI_FIRST)
        at = siblings.begin();
      else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter) {
        auto it = std::find(siblings.begin(), siblings.end(), Key(in->hInsertAfter));
        if (it != siblings.end()) at = it + 1;
      }
      siblings.insert(at, key);
      // Adding to a std::map does not move its other entries, so the parent's child list updated
      // above stays where it is.
      s->items[key] = item;
      InvalidateRect(h, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(Handle(key));
    }
    case TVM_DELETEITEM: {
      ULONG_PTR key = Key(reinterpret_cast<HTREEITEM>(lp));
      // Key 0 passes this test, as the root is an entry: a null handle or TVI_ROOT deletes all
      // items and leaves the root.
      if (!s->items.count(key)) return FALSE;
      DeleteTreeItem(h, *s, key);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->items.size() - 1);
    case TVM_GETNEXTITEM: {
      ULONG_PTR key = Key(reinterpret_cast<HTREEITEM>(lp));
      if (wp == TVGN_ROOT) {
        const auto& top = s->items[0].children;
        return top.empty() ? 0 : reinterpret_cast<LRESULT>(Handle(top.front()));
      }
      // Answered before the lookup, as is TVGN_ROOT, because neither depends on the handle in lp.
      if (wp == TVGN_CARET) return reinterpret_cast<LRESULT>(Handle(s->selected));
      auto it = s->items.find(key);
      if (it == s->items.end() || !key) return 0;
      if (wp == TVGN_CHILD) return it->second.children.empty() ? 0 : reinterpret_cast<LRESULT>(Handle(it->second.children.front()));
      if (wp == TVGN_PARENT) return reinterpret_cast<LRESULT>(Handle(it->second.parent));
      const auto& siblings = s->items[it->second.parent].children;
      auto pos = std::find(siblings.begin(), siblings.end(), key);
      if (wp == TVGN_NEXT) return pos + 1 < siblings.end() ? reinterpret_cast<LRESULT>(Handle(*(pos + 1))) : 0;
      if (wp == TVGN_PREVIOUS) return pos != siblings.begin() ? reinterpret_cast<LRESULT>(Handle(*(pos - 1))) : 0;
      return 0;
    }
    case TVM_SELECTITEM: {
      if (wp != TVGN_CARET) return FALSE;
      ULONG_PTR key = Key(reinterpret_cast<HTREEITEM>(lp));
      // Key 0 is accepted and clears the selection.
      if (key && !s->items.count(key)) return FALSE;
      return SelectTreeItem(h, *s, key, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_EXPAND: {
      ULONG_PTR key = Key(reinterpret_cast<HTREEITEM>(lp));
      auto it = s->items.find(key);
      if (it == s->items.end() || !key) return FALSE;
      UINT& st = it->second.state;
      // TVE_TOGGLE is made of the expand and collapse bits together, so it must be tested first
      // and for both bits; otherwise a toggle would be taken for an expand.
      if ((wp & TVE_TOGGLE) == TVE_TOGGLE) st ^= TVIS_EXPANDED;
      else if (wp & TVE_EXPAND) st |= TVIS_EXPANDED;
      else if (wp & TVE_COLLAPSE) st &= ~TVIS_EXPANDED;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* out = reinterpret_cast<TVITEMW*>(lp);
      if (!out) return FALSE;
      auto it = s->items.find(Key(out->hItem));
      // The root is not an item that callers can read, so its key fails like an unknown one.
      if (it == s->items.end() || !it->first) return FALSE;
      const TreeItem& t = it->second;
      if (out->mask & TVIF_TEXT) CopyOut(t.text, out->pszText, out->cchTextMax);
      if (out->mask & TVIF_PARAM) out->lParam = t.param;
      if (out->mask & TVIF_STATE) out->state = (t.state | (it->first == s->selected ? TVIS_SELECTED : 0u)) & out->stateMask;
      if (out->mask & TVIF_IMAGE) out->iImage = t.image;
      // Reports 1 if there are real children or the caller has claimed some, matching when
      // PaintTree draws the box.
      if (out->mask & TVIF_CHILDREN) out->cChildren = t.cChildren || !t.children.empty() ? 1 : 0;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* in = reinterpret_cast<const TVITEMW*>(lp);
      if (!in) return FALSE;
      auto it = s->items.find(Key(in->hItem));
      if (it == s->items.end() || !it->first) return FALSE;
      TreeItem& t = it->second;
      if ((in->mask & TVIF_TEXT) && in->pszText) t.text = in->pszText;
      if (in->mask & TVIF_PARAM) t.param = in->lParam;
      // Bits outside stateMask stay. A request to set TVIS_SELECTED is dropped, leaving the
      // selection to TVM_SELECTITEM and the mouse.
      if (in->mask & TVIF_STATE) t.state = (t.state & ~in->stateMask) | (in->state & in->stateMask & ~TVIS_SELECTED);
      if (in->mask & TVIF_IMAGE) t.image = in->iImage;
      if (in->mask & TVIF_CHILDREN) t.cChildren = in->cChildren;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      std::vector<ULONG_PTR> rows;
      VisibleRows(*s, 0, rows);
      // Rows start at y = 0, so y = 35 falls in row 2. The horizontal position is not looked at: a
      // click anywhere across the row selects its item.
      int row = MousePoint(lp).y / kTreeRow;
      if (row >= 0 && row < static_cast<int>(rows.size())) SelectTreeItem(h, *s, rows[static_cast<std::size_t>(row)], TVC_BYMOUSE);
      NMHDR hdr{};
      if (IsWindow(h)) NotifyParent(h, &hdr, NM_CLICK);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

bool TabSelect(HWND h, LONG_PTR index) {
  auto s = ControlOf<TabState>(h);
  // The comparison is made at full width, before the index is narrowed to address the layout.
  if (!s || index < 0 || index >= static_cast<LONG_PTR>(s->items.size())) return false;
  RECT r = LayOutTabs(h, *s).rects[static_cast<std::size_t>(index)];
  // Goes by way of a click on the tab, so the parent gets the usual notifications and may refuse;
  // true says the click was made, not that the tab changed.
  ClickClientRect(h, r);
  return true;
}

bool ListViewSelect(HWND h, LONG_PTR index) {
  auto s = ControlOf<ListViewState>(h);
  if (!s || !LvValid(*s, static_cast<int>(index))) return false;
  // Bring the row into view, then click it as a user would.
  RECT client{};
  GetClientRect(h, &client);
  RECT r = RowRect(h, *s, static_cast<int>(index));
  // In a client area 100 high with top at 0, row 4 runs from 88 to 105 and does not fit. It
  // becomes the first shown row, and its rectangle is then worked out again as 20 to 37, since the
  // old one no longer matches the scroll position.
  if (r.bottom > client.bottom || !LvShown(*s, static_cast<int>(index))) {
    s->top = static_cast<int>(index);
    InvalidateRect(h, nullptr, FALSE);
    r = RowRect(h, *s, static_cast<int>(index));
  }
  ClickClientRect(h, r);
  return true;
}

}  // namespace plat::ui
