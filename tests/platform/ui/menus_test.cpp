// Menus: the template reader on both binary formats, menus loaded from a
// module, item states, and popup menus tracked under the driving script.
#include "platform/ui/menu_template.h"
#include "resource_module.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

namespace {

using kvdltest::FromHex;
using kvdltest::RawResource;
using kvdltest::ResourceModule;
using kvdltest::UiTest;
namespace ui = plat::ui;

// POPUP "&File" { "&Open" 101, SEPARATOR, "E&xit" 102 GRAYED }, "&Help" 103
// CHECKED, as the resource compiler writes the plain format.
const std::vector<BYTE> kPlainMenu = FromHex(
    "0000 0000"
    "1000 2600 4600 6900 6C00 6500 0000"
    "0000 6500 2600 4F00 7000 6500 6E00 0000"
    "0000 0000 0000"
    "8100 6600 4500 2600 7800 6900 7400 0000"
    "8800 6700 2600 4800 6500 6C00 7000 0000");

// POPUP "&Edit" 200 (help id 0x55) { "&Copy" 201, separator, "&Paste" 202
// grayed } in the extended format, items on DWORD boundaries.
const std::vector<BYTE> kExtendedMenu = FromHex(
    "0100 0400 00000000"
    "00000000 00000000 C8000000 8100 2600 4500 6400 6900 7400 0000 0000 55000000"
    "00000000 00000000 C9000000 0000 2600 4300 6F00 7000 7900 0000 0000"
    "00080000 00000000 00000000 0000 0000"
    "00000000 03000000 CA000000 8000 2600 5000 6100 7300 7400 6500 0000");

// Cuts each UTF-16 unit to one char, which keeps only ASCII text intact; the menu texts here are
// ASCII.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// One line per level: "id:text" with " g" (grayed) and " c" (checked),
// "-" for a separator, "text{...}" for a popup.
std::string Describe(const std::vector<ui::MenuTemplateItem>& items) {
  std::string out;
  for (const ui::MenuTemplateItem& i : items) {
    if (!out.empty()) out += ",";
    // A popup is told apart first and its id is left out of the line, which is why the extended
    // popup's id 200 is checked on its own in the test below.
    if (i.popup)
      out += Narrow(i.text) + "{" + Describe(i.items) + "}";
    else if (i.type & MFT_SEPARATOR)
      out += "-";
    else
      out += std::to_string(i.id) + ":" + Narrow(i.text) + ((i.state & MF_GRAYED) ? " g" : "") +
             ((i.state & MF_CHECKED) ? " c" : "");
  }
  return out;
}

// A plain template nesting popups depth deep around one item.
std::vector<BYTE> Nested(int depth) {
  // Four zero bytes are the plain header: version 0 and no gap before the items. Each level then
  // adds four bytes, flags and an empty text, as a plain popup has no id; the innermost item has
  // flags, id 1 and an empty text. Depth 1 gives 4 + 4 + 6 = 14 bytes. MF_END stands on each of
  // them because each is the last item of its level.
  std::vector<BYTE> out = {0, 0, 0, 0};
  for (int i = 0; i < depth; ++i) out.insert(out.end(), {MF_POPUP | MF_END, 0, 0, 0});
  out.insert(out.end(), {MF_END, 0, 1, 0, 0, 0});
  return out;
}

TEST(MenuTemplates, BothFormatsReadToTheirItems) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool extended;
    std::string items;
  };
  // The depth limit counts the top level too: kMaxMenuDepth - 1 popups around one item are read,
  // and one popup more is refused in the next test.
  const Case cases[] = {
      {"plain", kPlainMenu, false, "&File{101:&Open,-,102:E&xit g},103:&Help c"},
      {"extended", kExtendedMenu, true, "&Edit{201:&Copy,-,202:&Paste g}"},
      {"deepest allowed", Nested(ui::kMaxMenuDepth - 1), false,
       std::string(ui::kMaxMenuDepth - 1, '{') + "1:" + std::string(ui::kMaxMenuDepth - 1, '}')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MenuTemplate t;
    ASSERT_TRUE(ui::ReadMenuTemplate(c.bytes.data(), c.bytes.size(), t)) << kvdltest::HexDump(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(t.extended, c.extended);
    EXPECT_EQ(Describe(t.items), c.items);
  }
  ui::MenuTemplate t;
  ASSERT_TRUE(ui::ReadMenuTemplate(kExtendedMenu.data(), kExtendedMenu.size(), t));
  EXPECT_EQ(t.items[0].id, 200u);
  EXPECT_EQ(t.items[0].helpId, 0x55u);
}

TEST(MenuTemplates, WhatCannotBeReadWholeIsRefused) {
  // Every cut of a template loses a terminator or an END item.
  for (const std::vector<BYTE>* bytes : {&kPlainMenu, &kExtendedMenu})
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      // Only the size passed in shrinks; the bytes behind it stay readable and well formed. A
      // reader that looked past n would therefore succeed and be caught here. n = 0 covers the
      // empty template.
      ui::MenuTemplate t;
      EXPECT_FALSE(ui::ReadMenuTemplate(bytes->data(), n, t)) << n;
    }
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> version2 = kPlainMenu;
  // The low byte of the version word; the plain format has 0 there and the extended one 1.
  version2[0] = 2;
  std::vector<BYTE> shortOffset = kExtendedMenu;
  shortOffset[2] = 2;  // the header's help id would overlap the items
  std::vector<BYTE> pastEnd = kPlainMenu;
  // The low byte of the offset from the header to the items: 255 bytes, while the whole template
  // has 72.
  pastEnd[2] = 0xFF;  // the items would start beyond the template
  const Case cases[] = {
      {"unknown version", version2},
      {"extended offset too small", shortOffset},
      {"offset beyond the end", pastEnd},
      {"nested too deep", Nested(ui::kMaxMenuDepth)},
  };
  for (const Case& c : cases) {
    ui::MenuTemplate t;
    EXPECT_FALSE(ui::ReadMenuTemplate(c.bytes.data(), c.bytes.size(), t)) << c.name;
  }
}

class Menus : public UiTest {};

TEST_F(Menus, LoadedMenusKeepTheTemplatesItemsAndStates) {
  // Drops the terminator of the last text, so resource 20003 exists but cannot be read whole.
  std::vector<BYTE> cut(kPlainMenu.begin(), kPlainMenu.end() - 2);
  ResourceModule module(u"menus.dll", {{4, 20001, kPlainMenu}, {4, 20002, kExtendedMenu}, {4, 20003, cut}});
  ASSERT_NE(module.get(), nullptr);
  // Both templates start with a popup of three items, the second a separator and the third grayed,
  // so the same checks serve for both.
  for (WORD id : {20001, 20002}) {
    SCOPED_TRACE(id);
    HMENU bar = LoadMenuW(module.get(), MAKEINTRESOURCE(id));
    ASSERT_NE(bar, nullptr);
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    // For a popup the state holds the flags in the low byte and the item count above it: 0x10 |
    // 0x300 = 0x310.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (3u << 8));
    // A popup answers -1 even where its template gives it an id, as the extended one does with
    // 200.
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), MF_SEPARATOR);
    // Masked because the templates gray differently: the plain item has flag 1, the extended one
    // state 3, which includes the disabled bit.
    EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    UINT first = GetMenuItemID(popup, 0);
    WCHAR text[16] = {};
    EXPECT_EQ(GetMenuStringW(bar, first, text, 16, MF_BYCOMMAND), 5);  // found in the submenu
    EXPECT_EQ(std::u16string(text), id == 20001 ? u"&Open" : u"&Copy");
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(popup));  // destroyed with its menu
  }
  SetLastError(0);
  EXPECT_EQ(LoadMenuW(module.get(), MAKEINTRESOURCE(20003)), nullptr);
  // A resource that is found but damaged and one that is not there (20009) give different errors.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_DATA});
  EXPECT_EQ(LoadMenuW(module.get(), MAKEINTRESOURCE(20009)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

TEST_F(Menus, CheckAndEnableAnswerThePreviousState) {
  HMENU popup = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 10, u"Ten"));
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING | MF_GRAYED | MF_CHECKED, 11, u"Eleven"));
  // With MF_POPUP the id argument carries the submenu's handle. The submenu belongs to popup from
  // here on and is destroyed with it.
  ASSERT_TRUE(AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 12, u"Twelve"));
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetSubMenu(popup, 2), sub);

  struct Step {
    const char* what;
    DWORD (*call)(HMENU, UINT, UINT);
    UINT item;
    UINT flags;
    DWORD previous;
  };
  // The wrappers give both calls one signature for the table. The cast turns EnableMenuItem's -1
  // into the same DWORD that CheckMenuItem answers for a missing item.
  auto check = [](HMENU m, UINT i, UINT f) { return CheckMenuItem(m, i, f); };
  auto enable = [](HMENU m, UINT i, UINT f) { return static_cast<DWORD>(EnableMenuItem(m, i, f)); };
  // The steps act on one menu in turn, so their order counts: the second finds item 10 checked
  // because the first checked it. Without MF_BYPOSITION the item is an id, searched for in
  // submenus too, as with 12.
  const Step steps[] = {
      {"check 10", check, 10, MF_CHECKED, MF_UNCHECKED},
      {"check 10 again", check, 10, MF_CHECKED, MF_CHECKED},
      {"uncheck position 1", check, 1, MF_BYPOSITION | MF_UNCHECKED, MF_CHECKED},
      {"gray 12 in the submenu", enable, 12, MF_GRAYED, MF_ENABLED},
      {"enable 11", enable, 11, MF_ENABLED, MF_GRAYED},
      {"disable position 0", enable, 0, MF_BYPOSITION | MF_DISABLED, MF_ENABLED},
      {"no item 99", check, 99, MF_CHECKED, static_cast<DWORD>(-1)},
      {"no position 7", enable, 7, MF_BYPOSITION | MF_GRAYED, static_cast<DWORD>(-1)},
  };
  for (const Step& s : steps) EXPECT_EQ(s.call(popup, s.item, s.flags), s.previous) << s.what;
  // What the steps leave behind: 10 was checked and then disabled by position, 11 lost its check
  // mark and was enabled, and 12 was grayed through the parent menu but holds the state in its
  // own.
  EXPECT_EQ(GetMenuState(popup, 10, MF_BYCOMMAND), MF_CHECKED | MF_DISABLED);
  EXPECT_EQ(GetMenuState(popup, 11, MF_BYCOMMAND), MF_STRING);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), MF_GRAYED);

  EXPECT_TRUE(DestroyMenu(popup));
  EXPECT_FALSE(IsMenu(sub));
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(popup), -1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_MENU_HANDLE});
  EXPECT_FALSE(DestroyMenu(popup));
  // A destroyed menu cannot be attached as a submenu, even to a menu that is itself valid.
  EXPECT_FALSE(AppendMenuW(CreatePopupMenu(), MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"gone"));
}

// The owner of tracked popups logs the menu messages and commands it gets.
std::vector<std::string> g_owner;
UINT g_grayOnInit = static_cast<UINT>(-1);  // a position the owner grays on WM_INITMENUPOPUP

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ENTERMENULOOP: g_owner.push_back("enter"); return 0;
    case WM_INITMENUPOPUP:
      g_owner.push_back("init");
      // The owner may still change the menu at this point, before an item is chosen; wp is the
      // handle of the popup about to show. UINT(-1) stands for graying nothing.
      if (g_grayOnInit != static_cast<UINT>(-1))
        EnableMenuItem(reinterpret_cast<HMENU>(wp), g_grayOnInit, MF_BYPOSITION | MF_GRAYED);
      return 0;
    case WM_UNINITMENUPOPUP: g_owner.push_back("uninit"); return 0;
    case WM_EXITMENULOOP: g_owner.push_back("exit"); return 0;
    case WM_COMMAND: g_owner.push_back("command " + std::to_string(LOWORD(wp))); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

class Popups : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    kvdltest::uidetail::Register(u"MenuOwner", OwnerProc);
    owner_ = CreateWindowExW(0, u"MenuOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, nullptr, nullptr, nullptr);
    // The nested call in the last test finds its owner through GetActiveWindow, since its timer
    // callback cannot reach owner_.
    SetActiveWindow(owner_);
    // 101 "Change", separator, 102 grayed, 104 "Delete".
    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, 101, u"Change");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, 102, u"Maintenance");
    AppendMenuW(menu_, MF_STRING, 104, u"Delete");
    // Cleared after the window is made. OwnerProc has no access to the fixture, so its log is
    // global and would carry over from test to test.
    g_owner.clear();
    g_grayOnInit = static_cast<UINT>(-1);
  }
  void TearDown() override {
    // The popup is not attached to a window, so it has to be destroyed on its own.
    DestroyMenu(menu_);
    UiTest::TearDown();
  }
  // Ties each action to a popup menu being the modal window. TrackPopupMenu does not return until
  // the popup closes, so the script has to be set before the call.
  static void Script(std::vector<ui::Action> actions) {
    std::vector<ui::Step> steps;
    for (auto& a : actions) steps.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::PopupMenu), a});
    ui::SetScript(steps);
  }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(Popups, AChosenItemIsReturnedOrPostedToTheOwner) {
  // The notifications of one tracked popup in their order, the same whether an item is chosen or
  // the menu is dismissed.
  const std::vector<std::string> notified = {"enter", "init", "uninit", "exit"};
  struct Case {
    const char* name;
    std::vector<ui::Action> actions;
    UINT flags;
    UINT grayOnInit;
    BOOL answer;
    std::vector<std::string> owner;
    const char* failure;  // part of the first failure, or null
  };
  // With TPM_RETURNCMD the answer is the chosen id, or 0 for none, and no WM_COMMAND follows;
  // without it the answer is TRUE even when the menu is dismissed. The first Down lands on 101,
  // the second passes the separator and grayed 102 to 104; a first Up goes straight to the last
  // item, 104.
  const Case cases[] = {
      {"returned", {ui::ChooseMenuItem(104)}, TPM_RETURNCMD, UINT(-1), 104, notified, nullptr},
      {"posted", {ui::ChooseMenuItem(101)}, 0, UINT(-1), TRUE,
       {"enter", "init", "uninit", "exit", "command 101"}, nullptr},
      {"dismissed", {ui::PressCancel()}, TPM_RETURNCMD, UINT(-1), 0, notified, nullptr},
      {"dismissed, nothing posted", {ui::PressCancel()}, 0, UINT(-1), TRUE, notified, nullptr},
      {"keys skip separators and grayed items", {ui::Key(VK_DOWN), ui::Key(VK_DOWN), ui::Key(VK_RETURN)},
       TPM_RETURNCMD, UINT(-1), 104, notified, nullptr},
      {"up from the top wraps", {ui::Key(VK_UP), ui::Key(VK_RETURN)}, TPM_RETURNCMD, UINT(-1), 104, notified,
       nullptr},
      {"no notifications", {ui::ChooseMenuItem(101)}, TPM_RETURNCMD | TPM_NONOTIFY, UINT(-1), 101, {}, nullptr},
      {"grayed by the owner on init", {ui::ChooseMenuItem(101)}, TPM_RETURNCMD, 0, 0, notified, "grayed"},
      {"grayed item", {ui::ChooseMenuItem(102)}, TPM_RETURNCMD, UINT(-1), 0, notified, "grayed"},
      {"no such item", {ui::ChooseMenuItem(555)}, TPM_RETURNCMD, UINT(-1), 0, notified, "no item 555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case looks at failures[0], so one left by an earlier case must not stay in the list.
    ui::ResetDriving();
    g_owner.clear();
    g_grayOnInit = c.grayOnInit;
    // The cases share menu_, and the one that grays on init leaves position 0 grayed; this takes
    // it back.
    EnableMenuItem(menu_, 0, MF_BYPOSITION | MF_ENABLED);
    Script(c.actions);
    EXPECT_EQ(TrackPopupMenu(menu_, c.flags, 200, 150, 0, owner_, nullptr), c.answer);
    // The command is posted, not sent: it reaches OwnerProc only once messages are pumped, hence
    // its place after "exit".
    Pump();
    EXPECT_EQ(g_owner, c.owner);
    EXPECT_EQ(ui::StepsLeft(), 0u);
    std::vector<std::string> failures = ui::Failures();
    if (c.failure) {
      ASSERT_FALSE(failures.empty());
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    } else {
      // The message is evaluated only when the expectation fails, and then there is a first
      // element to show.
      EXPECT_TRUE(failures.empty()) << failures[0];
    }
    EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);  // the popup is gone
  }
}

TEST_F(Popups, APressElsewhereDismissesAndIsNotPassedOn) {
  Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
  SetName(owner_, "owner");
  // The timer fires while TrackPopupMenu runs its own message loop, and the script's wait of 20 ms
  // keeps the popup up past the 10 ms. Without a window the system picks the timer id, so the
  // callback stops it by the id it is given.
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // The owner covers 100 to 500 across and 100 to 400 down, so it would get this click if the
    // menu let it through.
    ui::MouseClick(POINT{450, 350});  // inside the owner, outside the popup
  });
  Script({ui::Wait(20)});
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  // A click left in the queue would be delivered here and logged, so the empty log is checked only
  // afterwards.
  Pump();
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(Popups, ThePopupIsPlacedAsTheFlagsSayAndStaysOnTheScreen) {
  struct Case {
    UINT flags;
    POINT at;
    POINT corner;  // the corner of the popup's rectangle the point gives
    bool bottomRight;
  };
  // The popup's size is not known beforehand, so each case names the corner that its flags pin. In
  // the last, a popup starting at (1020, 760) would leave the 1024 x 768 screen and is moved until
  // its bottom right corner is at (1024, 768).
  const Case cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, {200, 150}, {200, 150}, false},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {500, 400}, {500, 400}, true},
      {TPM_LEFTALIGN, {1020, 760}, {1024, 768}, true},  // pushed back onto the screen
  };
  for (const Case& c : cases) {
    // Static because a lambda passed as a timer callback cannot capture locals. It is emptied for
    // each case so that an earlier rectangle cannot pass for the new one.
    static RECT seen;
    seen = RECT{};
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      // Measured while the popup is still up: the timer fires after 10 ms, and the script waits 20
      // ms before it cancels.
      GetWindowRect(ui::InnermostModal().window, &seen);
    });
    Script({ui::Wait(20), ui::PressCancel()});
    TrackPopupMenu(menu_, c.flags | TPM_RETURNCMD, c.at.x, c.at.y, 0, owner_, nullptr);
    POINT corner = c.bottomRight ? POINT{seen.right, seen.bottom} : POINT{seen.left, seen.top};
    EXPECT_EQ(corner.x, c.corner.x) << c.flags;
    EXPECT_EQ(corner.y, c.corner.y) << c.flags;
    // An empty rectangle would mean that the popup was never measured.
    EXPECT_GT(seen.right - seen.left, 0);
  }
}

TEST_F(Popups, OnePopupAtATimeAndBadArgumentsFail) {
  static BOOL nested;
  static DWORD nestedError;
  static HMENU menu;
  menu = menu_;
  // Starts as TRUE so that the FALSE expected below can only come from the nested call, not from a
  // callback that never ran.
  nested = TRUE;
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // Called from inside the outer popup's message loop, the one moment when a second popup meets
    // an active one. The error is read straight after, before another call can change it.
    nested = TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, GetActiveWindow(), nullptr);
    nestedError = GetLastError();
  });
  Script({ui::Wait(20), ui::PressCancel()});
  TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr);
  EXPECT_FALSE(nested);
  EXPECT_EQ(nestedError, DWORD{ERROR_POPUP_ALREADY_ACTIVE});

  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x1234), 0, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_MENU_HANDLE});
  // The menu is valid here, so the refusal comes from the null owner alone.
  EXPECT_FALSE(TrackPopupMenu(menu_, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
}

}  // namespace
