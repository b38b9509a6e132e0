// The page refresh after the sheet-level apply when OK closes the sheet: the
// feature modules hear the same events and hooks, in the same order about
// the same pages and controls, and the settings, change flags, marks and
// control entries end as the full refresh leaves them; only the windows of
// the statics, buttons and lists are left as they were, and the page's next
// refresh brings them in line should the sheet stay open. Apply, and OK
// while the focus is inside the page, refresh in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"

namespace kvdltest {
namespace {

// One thing a feature module heard: an event (its code; for the control-lock
// question the page and control it names and what was answered), a command,
// or a UI hook's message about a page and control.
enum class HeardKind : std::uint8_t { Event, Command, Hook };
struct Heard {
  HeardKind kind;
  int row;
  std::uint32_t code;
  std::uint16_t page;
  std::uint16_t control;
  std::uint16_t controlType;
  std::uint64_t answer;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;

template <int Row>
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  const std::uint32_t answer = UiGetModuleTable()[Row].onEvent(ctx, code, payload, buffer);
  Heard h{HeardKind::Event, Row, code, 0, 0, 0, answer};
  if (code == UcfEvControlLock && payload != nullptr) {
    const auto* query = static_cast<const UcfControlLockEvent*>(payload);
    h.page = query->page != nullptr ? query->page->pageId : 0;
    h.control = query->control != nullptr ? query->control->controlId : 0;
    h.answer = answer | (query->handled << 32);
  }
  g_heard.push_back(h);
  return answer;
}
template <int Row>
std::uint32_t SpyCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  const std::uint32_t answer = UiGetModuleTable()[Row].onCommand(ctx, code, buffer);
  g_heard.push_back({HeardKind::Command, Row, code, 0, 0, 0, answer});
  return answer;
}
template <int Row>
std::uint32_t SpyUi(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                    std::uint64_t wParam, std::int64_t lParam, void* buffer) {
  const std::uint32_t answer = UiGetModuleTable()[Row].onUi(ctx, page, control, message, wParam, lParam, buffer);
  g_heard.push_back({HeardKind::Hook, Row, message, page != nullptr ? page->pageId : std::uint16_t{0},
                     control != nullptr ? control->controlId : std::uint16_t{0},
                     control != nullptr ? control->controlType : std::uint16_t{0}, answer});
  return answer;
}

// The UI's table with a spy in front of every handler of every row.
template <std::size_t... Row>
std::array<UcfModule, kUcfModuleCount> SpyTable(std::index_sequence<Row...>) {
  std::array<UcfModule, kUcfModuleCount> rows{};
  ((rows[Row] = UiGetModuleTable()[Row], rows[Row].onEvent = &SpyEvent<Row>, rows[Row].onCommand = &SpyCommand<Row>,
    rows[Row].onUi = &SpyUi<Row>),
   ...);
  return rows;
}
std::array<UcfModule, kUcfModuleCount> g_spies;

// The messages the refresh's own window steps send a control: enabling it
// and showing or hiding it.
bool WindowStateMessage(std::uint32_t message) {
  return message == WM_ENABLE || message == WM_SHOWWINDOW || message == WM_WINDOWPOSCHANGING ||
         message == WM_WINDOWPOSCHANGED;
}

// What both refreshes must share: everything but the hooks' messages about
// the windows the closing refresh leaves alone (a control's enabled and shown
// state, a window-only kind's own messages, and the drawing and measuring its
// lists ask of the page).
std::vector<Heard> SharedEffects(const std::vector<Heard>& heard) {
  std::vector<Heard> kept;
  for (const Heard& h : heard) {
    const bool hookCode = h.code == kHookInitControl || h.code == kHookRefreshControl;
    if (h.kind == HeardKind::Hook && h.control != 0 && WindowStateMessage(h.code)) continue;
    if (h.kind == HeardKind::Hook && h.control != 0 && !hookCode && CtlOnlySetsWindow(h.controlType)) continue;
    if (h.kind == HeardKind::Hook && h.control == 0 &&
        (h.code == WM_DRAWITEM || h.code == WM_MEASUREITEM || (h.code >= WM_CTLCOLORMSGBOX && h.code <= WM_CTLCOLORSTATIC))) {
      continue;
    }
    kept.push_back(h);
  }
  return kept;
}

// The engine sees the commands and the drawing and measuring of the lists.
INT_PTR ForwardingPage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_DRAWITEM || message == WM_MEASUREITEM) {
    return DlgDialogProc(hwnd, message, wParam, lParam);
  }
  return FALSE;
}

std::u16string Number(long long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The settings side of a context: the block, each item's flags, the change
// flags, the written mark, and every control entry's run-time fields but the
// marks of what a closing refresh left behind.
struct SettingsSide {
  std::vector<std::uint32_t> changed;  // block bytes unlike the context's first look: offset << 8 | value
  std::vector<std::uint64_t> itemFlags;
  std::uint32_t changeFlags = 0;
  std::int32_t written = 0;
  std::vector<std::array<std::uint32_t, 6>> controls;
  bool operator==(const SettingsSide&) const = default;
};
// Each part of two settings sides alike, the first differing byte, item or
// control named.
void ExpectSameSettings(const SettingsSide& a, const SettingsSide& b, const char* when) {
  const auto byte = std::mismatch(a.changed.begin(), a.changed.end(), b.changed.begin(), b.changed.end());
  EXPECT_TRUE(byte.first == a.changed.end() && byte.second == b.changed.end())
      << when << ": block byte " << (byte.first != a.changed.end() ? *byte.first >> 8 : 0);
  const auto item = std::mismatch(a.itemFlags.begin(), a.itemFlags.end(), b.itemFlags.begin(), b.itemFlags.end());
  EXPECT_TRUE(item.first == a.itemFlags.end()) << when << ": flags of the item at " << (item.first - a.itemFlags.begin());
  EXPECT_EQ(a.changeFlags, b.changeFlags) << when;
  EXPECT_EQ(a.written, b.written) << when;
  const auto control = std::mismatch(a.controls.begin(), a.controls.end(), b.controls.begin(), b.controls.end());
  EXPECT_TRUE(control.first == a.controls.end())
      << when << ": control " << (control.first != a.controls.end() ? (*control.first)[0] : 0);
}
SettingsSide SettingsOf(SettingsContext* ctx, const std::vector<BYTE>& first) {
  SettingsSide s;
  for (std::uint32_t i = 0; i < kSettingsBlockSize; ++i) {
    if (ctx->block[i] != first[i]) s.changed.push_back(i << 8 | ctx->block[i]);
  }
  for (std::int16_t i = 0; i < ctx->items->count; ++i) s.itemFlags.push_back(ctx->items->rows[i].flags);
  s.changeFlags = ctx->work->changeFlags;
  s.written = ctx->work->modified;
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    const PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      const ControlEntry& k = page.controls[i];
      s.controls.push_back({k.controlId, k.state, k.infoMessageId, k.adminLockMessageId, k.adminLockItem,
                            k.lockFlags & ~(kLockEntriesOwed | kLockWindowBehind)});
    }
  }
  return s;
}

// What the page's windows show: each control's enabled and shown state,
// text, check, and list entries with their data and selection, and the lock
// indicators standing beside them.
std::vector<std::u16string> WindowsOf(const PageDescriptor* page) {
  std::vector<std::u16string> shown;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    HWND w = page->controls[i].hwnd;
    if (w == nullptr) continue;
    WCHAR text[256] = {};
    GetWindowTextW(w, text, 256);
    std::u16string row = Number(page->controls[i].controlId) + u" " + text + u"|" + (IsWindowEnabled(w) ? u"e" : u"-") +
                         (IsWindowVisible(w) ? u"v" : u"-") + Number(SendMessageW(w, BM_GETCHECK, 0, 0));
    WCHAR cls[32] = {};
    GetClassNameW(w, cls, 32);
    const std::u16string kind = cls;
    const bool combo = kind == u"ComboBox", list = kind == u"ListBox";
    if (combo || list) {
      const LRESULT count = SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
      row += u"|" + Number(SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
      for (LRESULT e = 0; e < count; ++e) {
        row += u";" + Number(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(e), 0));
      }
    }
    shown.push_back(row);
  }
  for (HWND w = GetWindow(page->hwnd, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    const auto* owner = reinterpret_cast<const ControlEntry*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (owner != nullptr && owner >= page->controls && owner < page->controls + page->controlCount &&
        owner->hwnd != w) {
      shown.push_back(u"indicator " + Number(owner->controlId));
    }
  }
  return shown;
}

// The first combo box and check box of the page bound to an item, moved to
// another of their values behind the windows' back.
void MoveShownValues(SettingsContext* ctx, PageDescriptor* page) {
  bool combo = false, check = false;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* k = &page->controls[i];
    if (k->hwnd == nullptr || k->item == nullptr || k->node == nullptr) continue;
    if (!combo && (k->controlType == 43 || k->controlType == 48)) {
      const std::uint64_t now = CtxReadItemValueId(ctx, k->item);
      std::uint16_t other = 0;
      CtlForEachOfferedValue(ctx, k, [&](std::uint16_t v) { other = other == 0 && v != now ? v : other; });
      if (other == 0) continue;
      CtxWriteItemValueId(ctx, k->item, other);
      combo = true;
    } else if (!check && k->controlType == 22) {
      CtxWriteItemValueId(ctx, k->item, CtxReadItemValueId(ctx, k->item) == 0 ? 1 : 0);
      check = true;
    }
  }
}

class ClosingRefreshTest : public SheetTest {
 protected:
  // One context with one page made from its template in a frame of its own,
  // its controls bound, subclassed and filled as the page initialisation does.
  struct OpenPage {
    OpenPage(HANDLE printer, std::uint16_t pageId) : c(printer) {
      if (c.ctx == nullptr) return;
      DlgInitPage(c, nullptr);
      frame = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                              nullptr);
      page = c.page(pageId);
      if (page == nullptr) return;
      page->hwnd = CreateDialogParamW(c.ctx->resDll, MAKEINTRESOURCEW(pageId), frame, ForwardingPage, 0);
      if (page->hwnd == nullptr) return;
      SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(c.ctx));
      ShowWindow(page->hwnd, SW_SHOW);
      UiRecordOf(c)->currentPage = pageId;
      for (std::int16_t i = 0; i < page->controlCount; ++i) {
        ControlEntry* control = &page->controls[i];
        control->hwnd = GetDlgItem(page->hwnd, control->controlId);
        control->savedWndProc = nullptr;
        if (control->hwnd != nullptr) CtlInitControl(c, page, control);
      }
      DlgClearItemChanges(c);
      DlgRefreshPage(c, page, 1);
      first.assign(c.ctx->block, c.ctx->block + kSettingsBlockSize);
    }
    ~OpenPage() {
      // The windows go before the context their procedures read.
      if (frame != nullptr) DestroyWindow(frame);
    }
    SettingsSide Settings() const { return SettingsOf(c.ctx, first); }
    UiContext c;
    HWND frame = nullptr;
    PageDescriptor* page = nullptr;
    std::vector<BYTE> first;  // the block once the page showed
  };
  void SetUp() override {
    SheetTest::SetUp();
    g_spies = SpyTable(std::make_index_sequence<kUcfModuleCount>{});
    UcfSetModuleTable(g_spies.data(), kUcfModuleCount);
    g_heard.clear();
  }
  void TearDown() override {
    g_heard.clear();
    plat::ui::ResetDriving();
    SheetTest::TearDown();
  }
};

// The same state in two contexts, one refreshed in full and one as its sheet
// closes: the modules hear the same, the settings end the same, the closing
// one's windows stay as they were, and its next refresh (a flag-0 paint
// refresh, as a sheet that stays open gives it) shows what the full one
// shows.
TEST_F(ClosingRefreshTest, EveryEffectButTheWindowsOnes) {
  struct Case {
    const char* name;
    std::function<void(SettingsContext*, PageDescriptor*)> prepare;
    bool dropsPreset = false;  // on a page of a sheet
  } cases[] = {
      {"as after an apply, the lists to fill again",
       [](SettingsContext* ctx, PageDescriptor* page) {
         MoveShownValues(ctx, page);
         DlgClearItemChanges(ctx);
         CtxAddChangeFlags(ctx, 0x11F0000);
       }},
      {"a preset selected and a setting changed",
       [](SettingsContext* ctx, PageDescriptor* page) {
         CtxSetItemValue(ctx, item::kdmPresentUIMode, 0);
         CtxWriteItemValueId(ctx, CtxFindItem(ctx, item::kdmPresetNo), 119);
         DlgClearItemChanges(ctx);
         MoveShownValues(ctx, page);
       },
       true},
      {"the orientation changed",
       [](SettingsContext* ctx, PageDescriptor*) {
         SettingsItem* orientation = CtxFindItem(ctx, item::dmOrientation);
         const std::uint64_t now = CtxReadItemValueId(ctx, orientation);
         CtxWriteItemValueId(ctx, orientation, now == 1 ? 2 : 1);
       }},
      {"no lock indicators for this caller, every window disabled",
       [](SettingsContext* ctx, PageDescriptor* page) {
         CtxSetFlagByte(ctx, DmFlagByte::OSKind, 1);
         CtxSetFlagByte(ctx, DmFlagByte::NoPermission, 1);
         CtxSetFlagByte(ctx, DmFlagByte::CallSrc, 1);
         for (std::int16_t i = 0; i < page->controlCount; ++i) {
           ControlEntry* k = &page->controls[i];
           if (k->hwnd == nullptr) continue;
           k->infoMessageId = 10043;
           EnableWindow(k->hwnd, FALSE);
         }
       }},
      {"lock notes shown by indicators",
       [](SettingsContext* ctx, PageDescriptor* page) {
         for (std::int16_t i = 0; i < page->controlCount; ++i) {
           ControlEntry* k = &page->controls[i];
           if (k->hwnd != nullptr && k->node != nullptr) k->infoMessageId = 10043;
         }
         MoveShownValues(ctx, page);
       }},
  };
  int leftOut = 0, compared = 0;
  for (std::uint16_t pageId : {1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + ", page " + std::to_string(pageId));
      OpenPage full(printer_, pageId), closing(printer_, pageId);
      ASSERT_NE(full.page, nullptr);
      ASSERT_NE(full.page->hwnd, nullptr);
      ASSERT_NE(closing.page->hwnd, nullptr);
      k.prepare(full.c, full.page);
      k.prepare(closing.c, closing.page);
      ExpectSameSettings(full.Settings(), closing.Settings(), "before");
      const std::vector<std::u16string> before = WindowsOf(closing.page);
      SetFocus(full.frame);
      g_heard.clear();
      DlgRefreshPage(full.c, full.page, 1);
      const std::vector<Heard> heardFull = std::move(g_heard);
      SetFocus(closing.frame);
      g_heard.clear();
      DlgRefreshClosingPage(closing.c, closing.page);
      const std::vector<Heard> heardClosing = std::move(g_heard);
      g_heard.clear();
      EXPECT_EQ(SharedEffects(heardFull), SharedEffects(heardClosing));
      ExpectSameSettings(full.Settings(), closing.Settings(), "after");
      EXPECT_EQ(CtxGetItemValueId(full.c, item::kdmPresetNo), CtxGetItemValueId(closing.c, item::kdmPresetNo));
      // The selection was dropped (the option page counts as outside a sheet
      // in this frame and keeps it).
      if (k.dropsPreset && pageId != 1011) {
        EXPECT_NE(CtxGetItemValueId(closing.c, item::kdmPresetNo), 119u);
      }
      EXPECT_EQ(WindowsOf(closing.page), before);
      leftOut += static_cast<int>(heardFull.size() - SharedEffects(heardFull).size());
      compared += static_cast<int>(SharedEffects(heardFull).size());
      // The sheet stays open after all: the page's paint refresh catches up.
      DlgRefreshPage(closing.c, closing.page, 0);
      EXPECT_EQ(WindowsOf(closing.page), WindowsOf(full.page));
      EXPECT_EQ(full.Settings().controls, closing.Settings().controls);
      g_heard.clear();
    }
  }
  // The comparison had something to compare, and the closing refresh left
  // out hooks' messages the full one sent.
  EXPECT_GT(compared, 1000);
  EXPECT_GT(leftOut, 100);
}

// With the focus inside the page, disabling a control could move it: the
// closing refresh then is the full one, windows included, and leaves nothing
// behind for the next refresh or its timer.
TEST_F(ClosingRefreshTest, FocusInsideThePageRefreshesInFull) {
  OpenPage full(printer_, 1002), closing(printer_, 1002);
  ASSERT_NE(full.page, nullptr);
  ASSERT_NE(closing.page->hwnd, nullptr);
  MoveShownValues(full.c, full.page);
  MoveShownValues(closing.c, closing.page);
  DlgRefreshPage(full.c, full.page, 1);
  SetFocus(closing.page->hwnd);
  ASSERT_TRUE(GetFocus() == closing.page->hwnd || IsChild(closing.page->hwnd, GetFocus()));
  DlgRefreshClosingPage(closing.c, closing.page);
  EXPECT_EQ(WindowsOf(closing.page), WindowsOf(full.page));
  for (std::int16_t i = 0; i < closing.page->controlCount; ++i) {
    EXPECT_EQ(closing.page->controls[i].lockFlags & (kLockEntriesOwed | kLockWindowBehind), 0u)
        << closing.page->controls[i].controlId;
  }
  // Its timer's tick finds nothing left to do.
  g_heard.clear();
  DlgRefreshPageLeftBehind(closing.c, closing.page);
  EXPECT_TRUE(g_heard.empty());
}

// A full refresh, with or without its windows, asks the modules about each
// control's lock state before the control's refresh hook: once for the state
// test of a control with a rule node, and once more for the greyed state of
// a control left shown, whatever the state test found (a rebuilt list or
// not, a state unchanged or changed behind the refresh's back).
TEST_F(ClosingRefreshTest, EachControlsLockStateIsAskedBeforeItsRefreshHook) {
  const struct {
    const char* name;
    std::function<void(SettingsContext*, PageDescriptor*)> prepare;
  } cases[] = {
      {"nothing changed", [](SettingsContext*, PageDescriptor*) {}},
      {"values moved, every control's state flipped",
       [](SettingsContext* ctx, PageDescriptor* page) {
         MoveShownValues(ctx, page);
         for (std::int16_t i = 0; i < page->controlCount; ++i) {
           page->controls[i].state = static_cast<std::uint16_t>(page->controls[i].state ^ 0x5u);
         }
       }},
  };
  const std::function<void(SettingsContext*, PageDescriptor*)> refreshes[] = {
      [](SettingsContext* ctx, PageDescriptor* page) { DlgRefreshPage(ctx, page, 1); },
      [](SettingsContext* ctx, PageDescriptor* page) { DlgRefreshClosingPage(ctx, page); },
  };
  int asked = 0;
  for (std::uint16_t pageId : {1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011}) {
    for (const auto& k : cases) {
      for (int closing = 0; closing < 2; ++closing) {
        SCOPED_TRACE(std::string(k.name) + ", page " + std::to_string(pageId) + (closing ? ", closing" : ", full"));
        OpenPage open(printer_, pageId);
        ASSERT_NE(open.page, nullptr);
        ASSERT_NE(open.page->hwnd, nullptr);
        k.prepare(open.c, open.page);
        // No list is due to be filled again, so every control takes the tests.
        CtxClearChangeFlags(open.c, 0x11F0000);
        SetFocus(open.frame);
        g_heard.clear();
        refreshes[closing](open.c, open.page);
        const std::vector<Heard> heard = std::move(g_heard);
        g_heard.clear();
        for (std::int16_t i = 0; i < open.page->controlCount; ++i) {
          const ControlEntry& control = open.page->controls[i];
          if (control.hwnd == nullptr) continue;
          const auto sameId = [&](const ControlEntry& other) { return other.controlId == control.controlId; };
          if (std::count_if(open.page->controls, open.page->controls + open.page->controlCount, sameId) != 1) continue;
          // The first row hears every send.
          int queries = 0, queriesBeforeHook = -1;
          for (const Heard& h : heard) {
            if (h.row != 0 || h.page != pageId || h.control != control.controlId) continue;
            if (h.kind == HeardKind::Event && h.code == UcfEvControlLock) ++queries;
            if (h.kind == HeardKind::Hook && h.code == kHookRefreshControl && queriesBeforeHook < 0) {
              queriesBeforeHook = queries;
            }
          }
          const bool shown = (control.state & kControlStateHiddenMask) == 0;
          const int expected = (control.node != nullptr ? 1 : 0) + (shown ? 1 : 0);
          EXPECT_EQ(queries, expected) << "control " << control.controlId;
          if (queriesBeforeHook >= 0) {
            EXPECT_EQ(queriesBeforeHook, expected) << "control " << control.controlId;
          }
          asked += queries;
        }
      }
    }
  }
  EXPECT_GT(asked, 1000);
}

// The messages the full refresh sends and the closing one leaves out: every
// hook of every row leaves them alone (answers 0, changes no setting, flag or
// control entry) for every control of every page, with the build's feature
// switches and with all 64 on.
TEST_F(ClosingRefreshTest, EveryModuleLeavesTheLeftOutMessagesAlone) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  WCHAR text[] = u"entry";
  WINDOWPOS pos{};
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } leftOut[] = {
      {WM_ENABLE, TRUE, 0},         {WM_ENABLE, FALSE, 0},        {WM_SHOWWINDOW, TRUE, 0},
      {WM_SHOWWINDOW, FALSE, 0},    {WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos)},
      {WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos)},
      {WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)},
      {BM_SETCHECK, BST_CHECKED, 0}, {BM_SETCHECK, BST_UNCHECKED, 0},
      {CB_RESETCONTENT, 0, 0},      {CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)},
      {CB_SETITEMDATA, 0, 13},      {CB_SETCURSEL, 0, 0},         {CB_SETCURSEL, static_cast<WPARAM>(-1), 0},
      {LB_RESETCONTENT, 0, 0},      {LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)},
      {LB_SETITEMDATA, 0, 13},      {LB_SETCURSEL, 0, 0},
  };
  int offered = 0;
  ForFeaturesAsBuiltThenAllOn([&](bool allOn) {
    const std::vector<BYTE> block(c.ctx->block, c.ctx->block + kSettingsBlockSize);
    const std::uint32_t flags = c.ctx->work->changeFlags;
    for (int p = 0; p < c.ctx->pages->count; ++p) {
      PageDescriptor* page = &c.ctx->pages->rows[p];
      for (std::int16_t i = 0; i < page->controlCount; ++i) {
        ControlEntry* control = &page->controls[i];
        const ControlEntry before = *control;
        for (const auto& m : leftOut) {
          for (int row = 0; row < kUcfModuleCount; ++row) {
            EXPECT_EQ(OfferToRow(c.ctx, row, page, control, m.message, m.wParam, m.lParam), 0)
                << "message " << m.message << " row " << row << " page " << page->pageId << " control "
                << control->controlId << (allOn ? " (every feature on)" : "");
            ++offered;
          }
        }
        EXPECT_TRUE(control->state == before.state && control->flags == before.flags &&
                    control->lockFlags == before.lockFlags && control->infoMessageId == before.infoMessageId &&
                    control->item == before.item && control->node == before.node)
            << "page " << page->pageId << " control " << control->controlId;
      }
    }
    EXPECT_EQ(std::memcmp(block.data(), c.ctx->block, kSettingsBlockSize), 0) << (allOn ? "every feature on" : "");
    EXPECT_EQ(c.ctx->work->changeFlags, flags) << (allOn ? "every feature on" : "");
  });
  EXPECT_GT(offered, 100000);
}

// ---- The sheet through the common property-sheet UI ----

// Whether each control of the page shows its settings: shown and enabled as
// its state says, a combo box's selection and a check box's check those of
// its item.
void ExpectShowsItsSettings(SettingsContext* ctx, const PageDescriptor* page, const char* when) {
  int combos = 0;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    const ControlEntry& k = page->controls[i];
    if (k.hwnd == nullptr) continue;
    const bool hidden = (k.state & kControlStateHiddenMask) != 0, grey = (k.state & 0xC) != 0;
    EXPECT_EQ(IsWindowVisible(k.hwnd) != 0, !hidden) << when << " " << k.controlId;
    if (k.controlId != 2164) {
      EXPECT_EQ(IsWindowEnabled(k.hwnd) != 0, !grey) << when << " " << k.controlId;
    }
    if (hidden || k.item == nullptr) continue;
    const std::uint64_t value = CtxReadItemValueId(ctx, k.item);
    if (k.controlType == 43 || k.controlType == 48) {
      const LRESULT selected = SendMessageW(k.hwnd, CB_GETCURSEL, 0, 0);
      ASSERT_GE(selected, 0) << when << " " << k.controlId;
      EXPECT_EQ(static_cast<std::uint64_t>(SendMessageW(k.hwnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)),
                value)
          << when << " " << k.controlId;
      ++combos;
    } else if (k.controlType == 22 && value <= 1) {
      EXPECT_EQ(static_cast<std::uint64_t>(SendMessageW(k.hwnd, BM_GETCHECK, 0, 0)), value) << when << " " << k.controlId;
    }
  }
  EXPECT_GT(combos, 0) << when;
}

// A page that refuses every apply without touching anything, as a page of
// another party may.
WNDPROC g_pageProc = nullptr;
LRESULT CALLBACK RefusingPage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message == WM_NOTIFY && header != nullptr && header->code == static_cast<UINT>(PSN_APPLY)) {
    return PSNRET_INVALID_NOCHANGEPAGE;
  }
  return CallWindowProcW(g_pageProc, hwnd, message, wParam, lParam);
}

// Apply leaves the sheet open with the first page showing the settings a
// change behind its windows' back made; so does OK when a later page
// refuses it: the first page, refreshed without windows as the sheet was
// to close, shows them once it paints.
TEST_F(ClosingRefreshTest, APageWhoseSheetStaysOpenShowsItsSettings) {
  SheetRun run;
  run.printer = printer_;
  run.documentSheet = true;
  g_sheetRun = &run;
  namespace ui = plat::ui;
  PageDescriptor* first = nullptr;
  const ui::Expect sheet = ui::ModalWindow(ui::ModalKind::PropertySheet);
  auto step = [&sheet](std::function<void(HWND)> call) {
    return ui::Step{sheet, ui::Call([call] { call(GetActiveWindow()); })};
  };
  bool refused = false;
  ui::ResetDriving();
  ui::SetScript({
      step([&](HWND frame) {
        first = CtxFindPage(run.ctx, static_cast<std::int16_t>(UiRecordOf(run.ctx)->firstPageId));
        ASSERT_NE(first, nullptr);
        ExpectShowsItsSettings(run.ctx, first, "opened");
        MoveShownValues(run.ctx, first);
        SendMessageW(frame, PSM_CHANGED, reinterpret_cast<WPARAM>(first->hwnd), 0);
        SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
      }),
      step([&](HWND frame) {
        ExpectShowsItsSettings(run.ctx, first, "applied");
        // The second page made, refusing; back to the first.
        SendMessageW(frame, PSM_SETCURSEL, 1, 0);
        HWND second = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        ASSERT_NE(second, nullptr);
        g_pageProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(second, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingPage)));
        SendMessageW(frame, PSM_SETCURSEL, 0, 0);
      }),
      // The first page shown and painted again before OK, so no paint is
      // waiting when OK is refused.
      step([&](HWND frame) {
        MoveShownValues(run.ctx, first);
        SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
      }),
      // A user's first look at the sheet that stayed open.
      {sheet, ui::Wait(50)},
      step([&](HWND frame) {
        refused = IsWindow(frame) != 0;
        ExpectShowsItsSettings(run.ctx, first, "OK refused by a later page");
      }),
      {sheet, ui::PressCancel()},
  });
  DWORD result = 0;
  DlgRunCommonSheet(nullptr, SheetRunCallback, 0, &result);
  EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  EXPECT_EQ(ui::StepsLeft(), 0u);
  EXPECT_TRUE(refused);
  g_sheetRun = nullptr;
}

}  // namespace
}  // namespace kvdltest
