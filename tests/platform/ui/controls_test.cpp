// The control classes: for each, what a user's action or a call from code
// tells the parent and what state it leaves; colour and owner-draw requests;
// clicks passing through statics, group boxes and a tab control's page area.
#include <cstring>
#include <functional>
#include <string>

#include "ui_fixture.h"

namespace {

using kvdltest::UiTest;
namespace ui = plat::ui;

constexpr int kId = 10;

// The parent's log: one line per notification it received.
std::vector<std::string> g_parentLog;
HBRUSH g_answerBrush = nullptr;  // what the parent answers to colour messages

std::string Hex(UINT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      g_parentLog.push_back("command " + std::to_string(LOWORD(wp)) + " " + Hex(HIWORD(wp)));
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      g_parentLog.push_back("notify " + std::to_string(hdr->idFrom) + " " + std::to_string(static_cast<int>(hdr->code)));
      if (hdr->code == LVN_ITEMCHANGED) {
        auto* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
        g_parentLog.back() += " item " + std::to_string(nm->iItem) + " " + Hex(nm->uOldState) + "->" + Hex(nm->uNewState);
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      g_parentLog.push_back(std::string(msg == WM_HSCROLL ? "hscroll " : "vscroll ") + std::to_string(LOWORD(wp)) +
                            " " + std::to_string(HIWORD(wp)));
      return 0;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      g_parentLog.push_back("measure " + std::to_string(mis->CtlType) + " " + std::to_string(mis->CtlID) + " " +
                            std::to_string(static_cast<int>(mis->itemID)));
      mis->itemHeight = 20;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      g_parentLog.push_back("draw " + std::to_string(dis->CtlType) + " " + std::to_string(static_cast<int>(dis->itemID)) +
                            " a" + std::to_string(dis->itemAction) + " s" + Hex(dis->itemState) + " d" +
                            std::to_string(dis->itemData) + " y" + std::to_string(dis->rcItem.top) + "-" +
                            std::to_string(dis->rcItem.bottom));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: case WM_CTLCOLOREDIT: case WM_CTLCOLORBTN: case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(g_answerBrush);
    case WM_LBUTTONUP: g_parentLog.push_back("parent click"); return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      g_parentLog.push_back(std::string("parent double click ") + (msg == WM_LBUTTONDBLCLK ? "left " : "right ") +
                            Hex(static_cast<UINT>(wp)));
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"TestParent";
    RegisterClassExW(&wc);
    g_parentLog.clear();
    g_answerBrush = nullptr;
    parent = CreateWindowExW(0, u"TestParent", u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    SetActiveWindow(parent);
  }
  HWND Make(const char16_t* cls, DWORD style, const char16_t* text = u"", int x = 10, int y = 10, int w = 120,
            int h = 60, int id = kId) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  }
  // Runs one scripted action at the next idle point, then empties the queue.
  static void Drive(ui::Action action) {
    ui::AddStep(ui::Step{ui::AnyWindow(), action});
    Pump();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
  static void ClickAt(HWND h, int x, int y) {
    POINT pt{x, y};
    ClientToScreen(h, &pt);
    ui::MouseClick(pt);
    Pump();
  }
  HWND parent = nullptr;
};

using Heard = std::vector<std::string>;
std::string Cmd(WORD code) { return "command " + std::to_string(kId) + " " + Hex(code); }
std::string Note(UINT code) { return "notify " + std::to_string(kId) + " " + std::to_string(static_cast<int>(code)); }

// One row: a control, what is done to it, what the parent hears and a read
// of the state afterwards.
struct ActionCase {
  const char* name;
  const char16_t* cls;
  DWORD style;
  std::function<void(HWND)> setup;
  std::function<void(HWND)> act;
  Heard heard;
  std::function<LRESULT(HWND)> read;
  LRESULT expected;
};

LRESULT Check(HWND h) { return SendMessageW(h, BM_GETCHECK, 0, 0); }
LRESULT CurSel(HWND h) { return SendMessageW(h, LB_GETCURSEL, 0, 0); }
void AddThree(HWND h, UINT msg) {
  for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(h, msg, 0, reinterpret_cast<LPARAM>(s));
}

TEST_F(Controls, ActionsNotifyTheParentAndLeaveTheirState) {
  auto click = [](HWND h) { ui::ClickWindow(h); UiTest::Pump(); };
  auto none = [](HWND) {};
  const ActionCase cases[] = {
      {"push button click", WC_BUTTONW, BS_PUSHBUTTON, none, click, {Cmd(BN_CLICKED)},
       [](HWND h) { return SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED; }, 0},
      {"auto check box click", WC_BUTTONW, BS_AUTOCHECKBOX, none, click, {Cmd(BN_CLICKED)}, Check, BST_CHECKED},
      {"auto check box in state 2 click", WC_BUTTONW, BS_AUTOCHECKBOX,
       [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_INDETERMINATE, 0); }, click, {Cmd(BN_CLICKED)}, Check,
       BST_CHECKED},
      {"auto three-state click from 2", WC_BUTTONW, BS_AUTO3STATE,
       [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_INDETERMINATE, 0); }, click, {Cmd(BN_CLICKED)}, Check,
       BST_UNCHECKED},
      {"check set from code", WC_BUTTONW, BS_AUTOCHECKBOX, none,
       [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_INDETERMINATE, 0); }, {}, Check, BST_INDETERMINATE},
      {"space on a push button", WC_BUTTONW, BS_PUSHBUTTON, [](HWND h) { SetFocus(h); },
       [](HWND) { ui::KeyPress(VK_SPACE); UiTest::Pump(); }, {Cmd(BN_CLICKED)}, Check, 0},
      {"owner-drawn button click", WC_BUTTONW, BS_OWNERDRAW, none, click,
       {"draw 4 0 a4 s10 d0 y0-60", "draw 4 0 a2 s11 d0 y0-60", "draw 4 0 a2 s10 d0 y0-60", Cmd(BN_CLICKED)}, Check, 0},
      {"edit text set from code", WC_EDITW, ES_AUTOHSCROLL, none,
       [](HWND h) { SetWindowTextW(h, u"abc"); }, {Cmd(EN_UPDATE), Cmd(EN_CHANGE)},
       [](HWND h) { return static_cast<LRESULT>(GetWindowTextLengthW(h)); }, 3},
      {"multi-line edit text set from code", WC_EDITW, ES_MULTILINE, none,
       [](HWND h) { SetWindowTextW(h, u"a\r\nb"); }, {Cmd(EN_UPDATE)},
       [](HWND h) { return SendMessageW(h, EM_GETLINECOUNT, 0, 0); }, 2},
      {"typing into an edit", WC_EDITW, 0, [](HWND h) { SetFocus(h); g_parentLog.clear(); },
       [](HWND) { ui::TypeText(u"x"); UiTest::Pump(); }, {Cmd(EN_UPDATE), Cmd(EN_CHANGE)},
       [](HWND h) { return static_cast<LRESULT>(GetWindowTextLengthW(h)); }, 1},
      {"typing past the limit", WC_EDITW, 0,
       [](HWND h) { SendMessageW(h, EM_LIMITTEXT, 2, 0); SetFocus(h); g_parentLog.clear(); },
       [](HWND) { ui::TypeText(u"abc"); UiTest::Pump(); },
       {Cmd(EN_UPDATE), Cmd(EN_CHANGE), Cmd(EN_UPDATE), Cmd(EN_CHANGE), Cmd(EN_MAXTEXT)},
       [](HWND h) { return static_cast<LRESULT>(GetWindowTextLengthW(h)); }, 2},
      {"letters into a number edit", WC_EDITW, ES_NUMBER, [](HWND h) { SetFocus(h); g_parentLog.clear(); },
       [](HWND) { ui::TypeText(u"a1"); UiTest::Pump(); }, {Cmd(EN_UPDATE), Cmd(EN_CHANGE)},
       [](HWND h) { return static_cast<LRESULT>(GetWindowTextLengthW(h)); }, 1},
      {"list selection from code", WC_LISTBOXW, LBS_NOTIFY, [](HWND h) { AddThree(h, LB_ADDSTRING); },
       [](HWND h) { SendMessageW(h, LB_SETCURSEL, 2, 0); }, {}, CurSel, 2},
      {"list item picked by the user", WC_LISTBOXW, LBS_NOTIFY, [](HWND h) { AddThree(h, LB_ADDSTRING); },
       [](HWND) { Drive(ui::Select(kId, 1)); }, {Cmd(LBN_SETFOCUS), Cmd(LBN_SELCHANGE)}, CurSel, 1},
      {"list without LBS_NOTIFY", WC_LISTBOXW, 0, [](HWND h) { AddThree(h, LB_ADDSTRING); },
       [](HWND) { Drive(ui::Select(kId, 2)); }, {}, CurSel, 2},
      {"combo selection from code", WC_COMBOBOXW, CBS_DROPDOWNLIST, [](HWND h) { AddThree(h, CB_ADDSTRING); },
       [](HWND h) { SendMessageW(h, CB_SETCURSEL, 1, 0); }, {},
       [](HWND h) { return SendMessageW(h, CB_GETCURSEL, 0, 0); }, 1},
      {"combo item picked by the user", WC_COMBOBOXW, CBS_DROPDOWNLIST, [](HWND h) { AddThree(h, CB_ADDSTRING); },
       [](HWND) { Drive(ui::Select(kId, 2)); },
       {Cmd(CBN_SETFOCUS), Cmd(CBN_DROPDOWN), Cmd(CBN_SELENDOK), Cmd(CBN_CLOSEUP), Cmd(CBN_SELCHANGE)},
       [](HWND h) { return SendMessageW(h, CB_GETCURSEL, 0, 0) * 10 + static_cast<LRESULT>(ui::ComboDropped(h)); },
       20},
      {"scroll arrow click", WC_SCROLLBARW, SBS_HORZ, [](HWND h) { SendMessageW(h, SBM_SETRANGE, 0, 10); },
       [](HWND) { Drive(ui::Scroll(kId, SB_LINERIGHT, 2)); },
       {"hscroll 1 0", "hscroll 8 0", "hscroll 1 0", "hscroll 8 0"},
       [](HWND h) { return SendMessageW(h, SBM_GETPOS, 0, 0); }, 0},
      {"scroll page click on a vertical bar", WC_SCROLLBARW, SBS_VERT,
       [](HWND h) {
         MoveWindow(h, 10, 10, 17, 200, FALSE);
         SendMessageW(h, SBM_SETRANGE, 0, 10);
         SendMessageW(h, SBM_SETPOS, 5, FALSE);
       },
       [](HWND) { Drive(ui::Scroll(kId, SB_PAGEUP)); }, {"vscroll 2 0", "vscroll 8 0"},
       [](HWND h) { return SendMessageW(h, SBM_GETPOS, 0, 0); }, 5},
      {"trackbar position from code", TRACKBAR_CLASSW, 0, none,
       [](HWND h) { SendMessageW(h, TBM_SETPOS, TRUE, 40); }, {},
       [](HWND h) { return SendMessageW(h, TBM_GETPOS, 0, 0); }, 40},
      {"trackbar dragged by the user", TRACKBAR_CLASSW, 0, none, [](HWND) { Drive(ui::Select(kId, 30)); },
       {"hscroll 5 30", "hscroll 4 30", "hscroll 8 0"}, [](HWND h) { return SendMessageW(h, TBM_GETPOS, 0, 0); }, 30},
      {"trackbar arrow keys", TRACKBAR_CLASSW, 0, none, [](HWND) { Drive(ui::Scroll(kId, TB_LINEDOWN, 3)); },
       {"hscroll 1 0", "hscroll 1 0", "hscroll 1 0", "hscroll 8 0"},
       [](HWND h) { return SendMessageW(h, TBM_GETPOS, 0, 0); }, 3},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.cls, c.style);
    ASSERT_NE(h, nullptr);
    c.setup(h);
    Pump();
    g_parentLog.clear();
    c.act(h);
    EXPECT_EQ(g_parentLog, c.heard);
    EXPECT_EQ(c.read(h), c.expected);
    DestroyWindow(h);
  }
}

TEST_F(Controls, AutoRadioButtonsCheckOneOfTheirGroup) {
  HWND a = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, u"a", 10, 10, 80, 20, 1);
  HWND b = Make(WC_BUTTONW, BS_AUTORADIOBUTTON, u"b", 10, 40, 80, 20, 2);
  HWND other = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, u"c", 10, 70, 80, 20, 3);
  SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  ui::ClickWindow(b);
  Pump();
  EXPECT_EQ(Check(a), BST_UNCHECKED);
  EXPECT_EQ(Check(b), BST_CHECKED);
  EXPECT_EQ(Check(other), BST_CHECKED);
  EXPECT_EQ(g_parentLog, (Heard{"command 2 0"}));
}

// Tabs that do not fit one row wrap into more with TCS_MULTILINE, the page
// area moves down by the rows, and the row of the selected tab stands next
// to the page, where a click on it lands.
TEST_F(Controls, MultiLineTabsWrapAndKeepTheSelectedRowNextToThePage) {
  auto insert = [](HWND tab, int count) {
    for (int i = 0; i < count; ++i) {
      std::u16string text = u"Device Setup";  // 84 pixels a tab
      TCITEMW item{TCIF_TEXT, 0, 0, text.data(), 0, -1, 0};
      SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
  };
  auto pageTop = [](HWND tab) {
    RECT r{0, 0, 300, 200};
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r.top;
  };
  HWND single = Make(WC_TABCONTROLW, 0, u"", 10, 10, 300, 200);
  insert(single, 5);
  EXPECT_EQ(SendMessageW(single, TCM_GETROWCOUNT, 0, 0), 1);
  const LONG oneRow = pageTop(single);
  DestroyWindow(single);

  // 296 pixels of room hold three tabs a row: five take two rows.
  HWND tab = Make(WC_TABCONTROLW, TCS_MULTILINE, u"", 10, 10, 300, 200);
  insert(tab, 5);
  EXPECT_EQ(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0), 2);
  EXPECT_EQ(pageTop(tab), oneRow + 18);
  RECT back{0, 0, 300, 200};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&back));
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back.top, 0);
  // With tab 0 chosen the second row stands above the first; a click in the
  // top row's first place chooses tab 3, whose row then moves down, so the
  // same click next chooses tab 0.
  Drive(ui::Select(kId, 3));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 3);
  SendMessageW(tab, TCM_SETCURSEL, 0, 0);
  const LPARAM topRowFirst = (10 << 16) | 20;  // x 20, y 10
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, topRowFirst);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 3);
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, topRowFirst);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  DestroyWindow(tab);
}

TEST_F(Controls, TabsListViewsAndTreesNotifyAsWindowsDoes) {
  HWND tab = Make(WC_TABCONTROLW, 0, u"", 10, 10, 300, 200);
  for (const char16_t* t : {u"First", u"Second"}) {
    std::u16string text = t;
    TCITEMW item{TCIF_TEXT, 0, 0, text.data(), 0, -1, 0};
    SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  // From code: silent; by the user: asked, then told.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), 0);
  EXPECT_TRUE(g_parentLog.empty());
  Drive(ui::Select(kId, 0));
  EXPECT_EQ(g_parentLog, (Heard{Note(TCN_SELCHANGING), Note(TCN_SELCHANGE)}));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  RECT r{0, 0, 300, 200};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  RECT back = r;
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_GT(r.top, 0);
  EXPECT_EQ(back.top, 0);
  EXPECT_EQ(back.right, 300);
  DestroyWindow(tab);

  // A list view's state change is told whoever makes it.
  g_parentLog.clear();
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, u"", 10, 10, 300, 200);
  std::u16string text = u"row";
  for (int i = 0; i < 2; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text.data();
    item.lParam = 100 + i;
    EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
  }
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(g_parentLog, (Heard{Note(LVN_ITEMCHANGING), Note(LVN_ITEMCHANGED) + " item 1 0->2"}));
  g_parentLog.clear();
  SendMessageW(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));  // single selection moves
  EXPECT_EQ(g_parentLog, (Heard{Note(LVN_ITEMCHANGING), Note(LVN_ITEMCHANGED) + " item 1 2->0", Note(LVN_ITEMCHANGING),
                              Note(LVN_ITEMCHANGED) + " item 0 0->2"}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  DestroyWindow(lv);

  // A tree view tells selection changes made from code too.
  g_parentLog.clear();
  HWND tv = Make(WC_TREEVIEWW, 0, u"", 10, 10, 300, 200);
  std::u16string rootText = u"root";
  TVINSERTSTRUCTW ins{TVI_ROOT, TVI_LAST, {}};
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = rootText.data();
  ins.item.lParam = 7;
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  ins.hParent = root;
  auto child = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  EXPECT_EQ(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)), reinterpret_cast<LRESULT>(child));
  EXPECT_TRUE(SendMessageW(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
  EXPECT_EQ(g_parentLog, (Heard{Note(TVN_SELCHANGINGW), Note(TVN_SELCHANGEDW)}));
  g_parentLog.clear();
  SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(root));
  EXPECT_EQ(g_parentLog, (Heard{Note(TVN_DELETEITEMW), Note(TVN_DELETEITEMW)}));
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
}

// A driven select of a list-view row below the list's height scrolls the row
// into view and clicks it, as a user would: it is selected and told, drawn at
// the first row's place, and a click on the header never reaches a row
// scrolled away.
TEST_F(Controls, ListViewRowsOutOfViewAreScrolledInBeforeTheClick) {
  // The header and two owner-drawn rows of 20 pixels fit; rows 2 and 3 do not.
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, u"", 10, 10, 300, 62);
  std::u16string text = u"row";
  for (int i = 0; i < 4; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text.data();
    item.lParam = 100 + i;
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  g_parentLog.clear();
  Drive(ui::Select(kId, 2));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  // What the parent heard besides the repaints of whole rows.
  Heard told;
  for (const std::string& line : g_parentLog)
    if (line.find(" a1 ") == std::string::npos) told.push_back(line);
  EXPECT_EQ(told, (Heard{Note(LVN_ITEMCHANGING), "draw 102 2 a2 s1 d102 y20-40",
                         Note(LVN_ITEMCHANGED) + " item 2 0->3", Note(NM_CLICK)}));

  // The header hides nothing clickable: row 0 stays unselected.
  ClickAt(lv, 20, 10);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  // Emptied, the list starts again at its first row.
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = text.data();
  SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  ClickAt(lv, 20, 30);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  DestroyWindow(lv);
}

// A tab control's page area (below its tabs) lets clicks through to the
// controls a dialog lays over it; its tabs keep theirs.
TEST_F(Controls, StaticsGroupBoxesAndTabPagesLetClicksThrough) {
  struct Row {
    const char16_t* cls;
    DWORD style;
    POINT at;  // the client point clicked; {-1, -1} for the centre
    Heard heard;
  };
  const Row rows[] = {
      {WC_STATICW, SS_LEFT, {-1, -1}, {"parent click"}},
      {WC_BUTTONW, BS_GROUPBOX, {-1, -1}, {"parent click"}},
      {WC_STATICW, SS_LEFT | SS_NOTIFY, {-1, -1}, {Cmd(STN_CLICKED)}},
      {WC_TABCONTROLW, 0, {-1, -1}, {"parent click"}},
      {WC_TABCONTROLW, 0, {40, 5}, {Note(TCN_SELCHANGING), Note(TCN_SELCHANGE)}},
  };
  for (const Row& row : rows) {
    HWND h = Make(row.cls, row.style);
    // Tabs "One" and "Two": the second lies from x 32 to 62 of the top row.
    for (const char16_t* t : {u"One", u"Two"}) {
      if (std::u16string(row.cls) != WC_TABCONTROLW) break;
      std::u16string text = t;
      TCITEMW item{TCIF_TEXT, 0, 0, text.data(), 0, -1, 0};
      SendMessageW(h, TCM_INSERTITEMW, SendMessageW(h, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    g_parentLog.clear();
    if (row.at.x < 0) {
      ui::ClickWindow(h);
      Pump();
    } else {
      ClickAt(h, row.at.x, row.at.y);
    }
    EXPECT_EQ(g_parentLog, row.heard) << plat::ToUtf8(row.cls) << " at " << row.at.x << "," << row.at.y;
    DestroyWindow(h);
  }
}

// A picture without the notify style passes double clicks of either button
// to its parent with the keys held, as the hidden-functions picture of a
// dialog needs.
TEST_F(Controls, DoubleClicksOnAPicturePassToTheParent) {
  struct Row {
    const char* name;
    ui::Action action;
    Heard heard;
  };
  const Row rows[] = {
      {"left", ui::DoubleClick(kId, 0), {"parent click", "parent double click left 1", "parent click"}},
      {"left with Ctrl",
       ui::DoubleClick(kId, MK_CONTROL),
       {"parent click", "parent double click left 9", "parent click"}},
      {"right with Ctrl and Shift", ui::RightDoubleClick(kId, MK_CONTROL | MK_SHIFT), {"parent double click right E"}},
      {"right alone", ui::RightDoubleClick(kId, 0), {"parent double click right 2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND h = Make(WC_STATICW, SS_BITMAP);
    g_parentLog.clear();
    Drive(row.action);
    EXPECT_EQ(g_parentLog, row.heard);
    DestroyWindow(h);
  }
}

TEST_F(Controls, ColourMessagesTakeTheParentsBrush) {
  struct Row {
    const char16_t* cls;
    DWORD style;
    int sysColor;
  };
  const Row rows[] = {{WC_STATICW, 0, COLOR_BTNFACE}, {WC_EDITW, 0, COLOR_WINDOW},
                      {WC_EDITW, ES_READONLY, COLOR_BTNFACE}, {WC_BUTTONW, BS_AUTOCHECKBOX, COLOR_BTNFACE},
                      {WC_LISTBOXW, 0, COLOR_WINDOW}, {WC_SCROLLBARW, 0, COLOR_BTNFACE}};
  auto brush = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(0x7777));
  for (const Row& row : rows) {
    HWND h = Make(row.cls, row.style);
    g_answerBrush = brush;
    ui::PaintControl(h);
    EXPECT_EQ(ui::ControlBackground(h), brush);
    g_answerBrush = nullptr;
    ui::PaintControl(h);
    EXPECT_EQ(ui::ControlBackground(h), reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(row.sysColor + 1)));
    // A message the control does not know answers 0.
    EXPECT_EQ(SendMessageW(h, WM_USER + 0x3FF, 1, 1), 0);
    DestroyWindow(h);
  }
}

TEST_F(Controls, OwnerDrawnListsMeasureAndDrawTheirItems) {
  HWND list = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_NOTIFY, u"", 10, 10, 120, 100);
  EXPECT_EQ(g_parentLog, (Heard{"measure 2 10 0"}));
  for (LPARAM data : {11, 12}) SendMessageW(list, LB_ADDSTRING, 0, data);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 12);
  g_parentLog.clear();
  ui::PaintControl(list);
  EXPECT_EQ(g_parentLog, (Heard{"draw 2 0 a1 s0 d11 y0-20", "draw 2 1 a1 s0 d12 y20-40"}));
  // From code, the selection redraws its rows and tells no one.
  g_parentLog.clear();
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(g_parentLog, (Heard{"draw 2 1 a2 s1 d12 y20-40"}));
  DestroyWindow(list);

  // A variable list measures each item; a combo its field and its rows.
  g_parentLog.clear();
  HWND variable = Make(WC_LISTBOXW, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, u"", 10, 10, 120, 100);
  SendMessageW(variable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  EXPECT_EQ(g_parentLog, (Heard{"measure 2 10 0"}));
  DestroyWindow(variable);
  g_parentLog.clear();
  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, u"", 10, 10, 120, 200);
  EXPECT_EQ(g_parentLog, (Heard{"measure 3 10 -1", "measure 3 10 0"}));
  RECT field{}, dropped{};
  GetWindowRect(combo, &field);
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(field.bottom - field.top, 26);
  EXPECT_EQ(dropped.bottom - dropped.top, 200);
  DestroyWindow(combo);
}

// A list made with WS_VSCROLL shows its own bar only while its items do not
// all fit: the client area narrows by the bar, the bar's range is the items
// and its page those that fit; the user's clicks on the bar scroll the
// later items into view, and the first item shown never leaves blank rows
// at the end. A combo box's scroll style is its dropped list's: the field
// has no bar.
TEST_F(Controls, ListsShowTheirScrollBarWhileTheirItemsDoNotFit) {
  HWND list = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL, u"", 10, 10, 120, 100);
  auto clientWidth = [](HWND h) {
    RECT c{};
    GetClientRect(h, &c);
    return c.right;
  };
  auto hasBar = [](HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL) != 0; };
  for (LPARAM data = 0; data < 5; ++data) SendMessageW(list, LB_ADDSTRING, 0, data);
  EXPECT_FALSE(hasBar(list)) << "five rows of 20 pixels fit in 100";
  EXPECT_EQ(clientWidth(list), 120);
  for (LPARAM data = 5; data < 8; ++data) SendMessageW(list, LB_ADDSTRING, 0, data);
  ASSERT_TRUE(hasBar(list));
  EXPECT_EQ(clientWidth(list), 120 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 7);
  EXPECT_EQ(si.nPage, 5u);
  EXPECT_EQ(si.nPos, 0);

  // A click on the bar's lower arrow shows one item more; a page down goes
  // no further than the last five; the bar follows.
  Drive(ui::Scroll(kId, SB_LINEDOWN));
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
  Drive(ui::Scroll(kId, SB_PAGEDOWN));
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 3);
  g_parentLog.clear();
  ui::PaintControl(list);
  EXPECT_EQ(g_parentLog, (Heard{"draw 2 3 a1 s0 d3 y0-20", "draw 2 4 a1 s0 d4 y20-40", "draw 2 5 a1 s0 d5 y40-60",
                                "draw 2 6 a1 s0 d6 y60-80", "draw 2 7 a1 s0 d7 y80-100"}));
  // Choosing an item out of view brings it in.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);

  // Once the items fit again the bar goes and the client area widens.
  for (int i = 0; i < 3; ++i) SendMessageW(list, LB_DELETESTRING, 0, 0);
  EXPECT_FALSE(hasBar(list));
  EXPECT_EQ(clientWidth(list), 120);
  DestroyWindow(list);

  // LBS_DISABLENOSCROLL keeps the bar, with nothing to scroll.
  HWND kept = Make(WC_LISTBOXW, LBS_NOTIFY | LBS_DISABLENOSCROLL | WS_VSCROLL, u"", 10, 10, 120, 100);
  SendMessageW(kept, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  EXPECT_TRUE(hasBar(kept));
  DestroyWindow(kept);

  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, u"", 10, 10, 120, 200);
  for (int i = 0; i < 30; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
  EXPECT_FALSE(hasBar(combo));
  EXPECT_EQ(clientWidth(combo), 120);
  DestroyWindow(combo);
}

// A list box of fixed-height items is as high as the whole items it holds,
// unless LBS_NOINTEGRALHEIGHT keeps the height it was given: no item shows
// cut at its bottom edge or reaches past it into what lies below.
TEST_F(Controls, ListsShowOnlyWholeItemsUnlessToldOtherwise) {
  auto clientHeight = [](HWND h) {
    RECT c{};
    GetClientRect(h, &c);
    return c.bottom;
  };
  struct Case {
    DWORD style;
    int height;
    int expected;
  } cases[] = {
      {LBS_OWNERDRAWFIXED, 110, 100},                       // five items of 20
      {LBS_OWNERDRAWFIXED, 100, 100},                       // already whole
      {LBS_OWNERDRAWFIXED, 12, 12},                         // lower than one item
      {LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 110, 110},
  };
  for (const Case& c : cases) {
    HWND list = Make(WC_LISTBOXW, c.style | LBS_NOTIFY, u"", 10, 10, 120, c.height);
    EXPECT_EQ(clientHeight(list), c.expected) << "given " << c.height;
    DestroyWindow(list);
  }
}

// With redrawing off a list's changes mark nothing for painting and draw no
// owner-drawn rows; turning it back on repaints the list once.
// A list emptied and filled again holds exactly the new texts, whatever
// their lengths against the old ones; item data of lists without strings
// and the sort order are unchanged by the refill.
TEST_F(Controls, ListsFilledAgainHoldTheirNewTexts) {
  const std::u16string longText(70, u'L'), longer(90, u'M');
  struct Case {
    const char* name;
    const char16_t* cls;
    DWORD style;
    UINT add, reset, text, textLength;
    std::vector<std::u16string> first, second, expected;
  };
  const Case cases[] = {
      {"list", WC_LISTBOXW, 0, LB_ADDSTRING, LB_RESETCONTENT, LB_GETTEXT, LB_GETTEXTLEN,
       {longText, u"a", u"", longText + u"2"}, {u"b", longer, u"", u"cc", longText}, {u"b", longer, u"", u"cc", longText}},
      {"sorted list", WC_LISTBOXW, LBS_SORT, LB_ADDSTRING, LB_RESETCONTENT, LB_GETTEXT, LB_GETTEXTLEN,
       {u"zz", longText}, {u"delta", longer, u"alpha"}, {u"alpha", u"delta", longer}},
      {"combo", WC_COMBOBOXW, CBS_DROPDOWNLIST, CB_ADDSTRING, CB_RESETCONTENT, CB_GETLBTEXT, CB_GETLBTEXTLEN,
       {longText, longText, longText}, {u"x", longer}, {u"x", longer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.cls, c.style, u"", 10, 10, 120, 100);
    // Filled and emptied in turn, so a reset finds the lines an earlier one
    // removed all taken over, some of them left, or all left (an empty list
    // emptied again).
    for (const auto* fill : {&c.first, &c.second, &c.first}) {
      for (const std::u16string& t : *fill) SendMessageW(h, c.add, 0, reinterpret_cast<LPARAM>(t.c_str()));
      SendMessageW(h, c.reset, 0, 0);
    }
    SendMessageW(h, c.reset, 0, 0);
    for (const std::u16string& t : c.second) SendMessageW(h, c.add, 0, reinterpret_cast<LPARAM>(t.c_str()));
    std::vector<std::u16string> held;
    const LRESULT count = SendMessageW(h, c.reset == LB_RESETCONTENT ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[128] = {};
      const LRESULT length = SendMessageW(h, c.textLength, static_cast<WPARAM>(i), 0);
      EXPECT_EQ(SendMessageW(h, c.text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)), length);
      held.emplace_back(text);
    }
    EXPECT_EQ(held, c.expected);
    DestroyWindow(h);
  }
  // A combo box emptied while an entry was chosen shows no text any more,
  // also when no entry follows.
  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, u"", 10, 10, 120, 100);
  for (const char16_t* t : {u"Draft", u"Fine"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  WCHAR shown[32] = {};
  GetWindowTextW(combo, shown, 32);
  EXPECT_EQ(std::u16string(shown), u"Fine");
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const char16_t* t : {u"Draft", u"Fine"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  GetWindowTextW(combo, shown, 32);
  EXPECT_EQ(std::u16string(shown), u"");
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  DestroyWindow(combo);
  // An owner-drawn list without strings keeps each item's data.
  HWND h = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED, u"", 10, 10, 120, 100);
  for (LPARAM data : {11, 12}) SendMessageW(h, LB_ADDSTRING, 0, data);
  SendMessageW(h, LB_RESETCONTENT, 0, 0);
  for (LPARAM data : {21, 22, 23}) SendMessageW(h, LB_ADDSTRING, 0, data);
  for (LRESULT i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(h, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), 21 + i);
  DestroyWindow(h);
}

// Lists of different kinds filled in turn each insert by their own style:
// a list's state reads the style of the window that holds it, never
// another list's.
TEST_F(Controls, ListsFilledInTurnInsertByTheirOwnStyle) {
  struct Kind {
    const char* name;
    const char16_t* cls;
    DWORD style;
    UINT add, count, text;
    std::vector<std::u16string> expected;
  };
  const Kind kinds[] = {
      {"list", WC_LISTBOXW, 0, LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT, {u"delta", u"Alpha", u"charlie", u"bravo"}},
      {"sorted list", WC_LISTBOXW, LBS_SORT, LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT,
       {u"Alpha", u"bravo", u"charlie", u"delta"}},
      {"sorted combo", WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_SORT, CB_ADDSTRING, CB_GETCOUNT, CB_GETLBTEXT,
       {u"Alpha", u"bravo", u"charlie", u"delta"}},
      {"combo", WC_COMBOBOXW, CBS_DROPDOWNLIST, CB_ADDSTRING, CB_GETCOUNT, CB_GETLBTEXT,
       {u"delta", u"Alpha", u"charlie", u"bravo"}},
  };
  std::vector<HWND> windows;
  for (const Kind& k : kinds) windows.push_back(Make(k.cls, k.style, u"", 10, 10, 120, 100));
  for (const char16_t* line : {u"delta", u"Alpha", u"charlie", u"bravo"})
    for (std::size_t i = 0; i < windows.size(); ++i)
      SendMessageW(windows[i], kinds[i].add, 0, reinterpret_cast<LPARAM>(line));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(kinds[i].name);
    std::vector<std::u16string> held;
    for (LRESULT at = 0; at < SendMessageW(windows[i], kinds[i].count, 0, 0); ++at) {
      WCHAR text[32] = {};
      SendMessageW(windows[i], kinds[i].text, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
      held.emplace_back(text);
    }
    EXPECT_EQ(held, kinds[i].expected);
    DestroyWindow(windows[i]);
  }
}

// A list's procedure given a window of another class finds no list state
// there and answers as the default procedure, changing nothing.
TEST_F(Controls, AListProcedureOnAnotherClassChangesNothing) {
  WNDCLASSEXW list{};
  list.cbSize = sizeof list;
  ASSERT_TRUE(GetClassInfoExW(nullptr, WC_LISTBOXW, &list));
  HWND edit = Make(WC_EDITW, 0, u"text");
  EXPECT_EQ(CallWindowProcW(list.lpfnWndProc, edit, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"line")), 0);
  EXPECT_EQ(CallWindowProcW(list.lpfnWndProc, edit, LB_GETCOUNT, 0, 0), 0);
  WCHAR text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"text");
  DestroyWindow(edit);
}

TEST_F(Controls, ListsHonourRedrawSwitchedOff) {
  struct Case {
    const char* name;
    const char16_t* cls;
    DWORD style;
    UINT add, select;
  };
  const Case cases[] = {
      {"list", WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, LB_ADDSTRING, LB_SETCURSEL},
      {"combo", WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CB_ADDSTRING, CB_SETCURSEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.cls, c.style, u"", 10, 10, 120, 100);
    UiTest::Pump();
    ValidateRect(h, nullptr);
    g_parentLog.clear();
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    for (const char16_t* text : {u"a", u"b"}) SendMessageW(h, c.add, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(h, c.select, 1, 0);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));
    EXPECT_TRUE(g_parentLog.empty());
    EXPECT_EQ(SendMessageW(h, c.add == LB_ADDSTRING ? LB_GETCOUNT : CB_GETCOUNT, 0, 0), 2);
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(GetUpdateRect(h, &update, FALSE));
    DestroyWindow(h);
  }
}

TEST_F(Controls, EditsKeepPasswordsLimitsSelectionAndPaste) {
  HWND edit = Make(WC_EDITW, ES_PASSWORD);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SetWindowTextW(edit, u"secret");
  WCHAR buf[16] = {};
  GetWindowTextW(edit, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"secret");
  // The window-tree dump of failure reports shows the secret masked.
  const std::string dump = ui::DumpWindowTree(parent);
  EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"******\""), std::string::npos) << dump;
  // Select all, then paste over it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  DWORD a = 9, b = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 6u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 8 * sizeof(WCHAR));
  std::memcpy(GlobalLock(mem), u"new\r\nxy", 8 * sizeof(WCHAR));
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
  SendMessageW(edit, WM_PASTE, 0, 0);
  GetWindowTextW(edit, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"new");  // one line: the paste stops at the break
  // A limit below the text does not cut it; typing is refused with a beep
  // for a number edit.
  SendMessageW(edit, EM_LIMITTEXT, 1, 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 3);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 1);
  HWND number = Make(WC_EDITW, ES_NUMBER, u"", 10, 80, 100, 20, 11);
  SetFocus(number);
  int beeps = ui::Beeps();
  ui::TypeText(u"q");
  Pump();
  EXPECT_EQ(ui::Beeps(), beeps + 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace

namespace {

// The two text formats stand in for each other in the ANSI code page, as the
// system's clipboard makes them.
TEST(Clipboard, TextFormatsStandInForEachOther) {
  ASSERT_EQ(GetACP(), 1252u);
  auto put = [](UINT format, const void* data, std::size_t bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(mem), data, bytes);
    GlobalUnlock(mem);
    SetClipboardData(format, mem);
    CloseClipboard();
  };
  put(CF_UNICODETEXT, u"caf\u00E9 \u20AC", 7 * sizeof(WCHAR));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(ansi))), "caf\xE9 \x80");
  GlobalUnlock(ansi);
  EXPECT_EQ(GetClipboardData(CF_TEXT), ansi) << "made once, then kept";
  CloseClipboard();

  put(CF_TEXT, "abc\xE9", 5);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(ui::ClipboardText(), u"abc\u00E9");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"abc\u00E9");
  GlobalUnlock(wide);
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}

}  // namespace
