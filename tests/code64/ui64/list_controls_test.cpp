// Combo boxes, lists, check lists, tabs and the tree on the sample model's
// pages: which values they offer, the refusal of greyed values, the
// selection of values no entry carries, the check list's toggles, the tab
// pages' hiding, the tree's texts, and the entries' drawing (through the
// drawing log and against the pictures placed alone).
#include "code64/ui64/sheet/list_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "support/canvas.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kBasicPage = 1002, kSourceCombo = 2007, kPaperCombo = 2017, kMethodCombo = 2041;
constexpr std::uint16_t kHiddenFuncPage = 1065, kHiddenFuncList = 2817;
constexpr std::uint16_t kMarginPage = 1024, kMarginTab = 3912;
constexpr std::uint16_t kAddressPage = 1035, kAddressTree = 3971;
constexpr std::uint16_t kPatternPage = 4017, kPatternColour = 2937;
constexpr std::uint16_t kSourceNote = 17100;
constexpr std::uint16_t kFunctionText = 17000;  // any string of the language DLL
constexpr std::uint32_t kPaperA3 = 8, kPaperA5 = 11, kSourceTray1 = 1, kSourceLct = 11;
constexpr std::uint32_t kPaperCustom = 256, kMethodStored = 3;

constexpr DWORD kOwnerCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
constexpr DWORD kOwnerList = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL;

// The events the modules were sent.
std::vector<std::uint32_t> g_events;
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  g_events.push_back(code);
  return UiGetModuleTable()[0].onEvent != nullptr ? UiGetModuleTable()[0].onEvent(ctx, code, payload, buffer) : 0;
}

// The sheet window: counts the PSM_CHANGED it is sent.
int g_sheetChanged = 0;
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_sheetChanged;
  return CallWindowProcW(g_staticProc, hwnd, message, wParam, lParam);
}

class ListControlsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onEvent = &SpyEvent;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    g_events.clear();
    g_sheetChanged = 0;
    ctx_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx_->ctx, nullptr);
    DlgInitPage(*ctx_, nullptr);
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 100, 100, 600, 500, nullptr, nullptr, nullptr, nullptr);
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SheetProc)));
    // The page: a window with a dialog's extra values.
    static const ATOM pageClass = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.cbWndExtra = DLGWINDOWEXTRA;
      wc.lpszClassName = u"ListTestPage";
      return RegisterClassExW(&wc);
    }();
    ASSERT_NE(pageClass, 0);
    frame_ = CreateWindowExW(0, u"ListTestPage", u"", WS_CHILD | WS_VISIBLE, 0, 0, 600, 500, sheet_, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    for (ControlEntry* c : made_) {
      c->hwnd = nullptr;
      c->savedWndProc = nullptr;
    }
    for (PageDescriptor* p : pages_) p->hwnd = nullptr;
    DestroyWindow(sheet_);
    ctx_.reset();
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() { return ctx_->ctx; }
  UiRecord* record() { return UiRecordOf(ctx()); }
  PageDescriptor* page(std::uint16_t id) { return ctx_->page(id); }
  // The page shown in the frame, as the current page of the sheet.
  PageDescriptor* Show(std::uint16_t pageId) {
    PageDescriptor* p = page(pageId);
    if (p == nullptr) return nullptr;
    p->hwnd = frame_;
    pages_.push_back(p);
    record()->currentPage = pageId;
    return p;
  }
  ControlEntry* Make(std::uint16_t pageId, std::uint16_t controlId, const char16_t* cls, DWORD style) {
    PageDescriptor* p = Show(pageId);
    ControlEntry* c = p != nullptr ? CtxFindControlById(ctx(), p, static_cast<std::int16_t>(controlId)) : nullptr;
    if (c == nullptr) return nullptr;
    c->hwnd = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 120, frame_,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(controlId)), nullptr, nullptr);
    c->state = 0;
    made_.push_back(c);
    return c;
  }
  std::uint64_t Stored(const ControlEntry* c) { return CtxReadItemValue(ctx(), c->item); }
  void Store(ControlEntry* c, std::uint32_t value) { CtxWriteItemValue(ctx(), c->item, value); }
  void StoreOf(std::uint16_t pageId, std::uint16_t controlId, std::uint32_t value) {
    ControlEntry* c = CtxFindControlById(ctx(), page(pageId), static_cast<std::int16_t>(controlId));
    ASSERT_NE(c, nullptr);
    Store(c, value);
  }
  std::uint16_t IdOf(const ControlEntry* c, std::uint32_t stored) {
    return static_cast<std::uint16_t>(CtxMapValueToId(ctx(), c->item, stored));
  }
  static bool Combo(const ControlEntry* c) { return c->controlType == 43 || c->controlType == 48; }
  static std::vector<std::uint16_t> Entries(const ControlEntry* c) {
    const bool combo = Combo(c);
    std::vector<std::uint16_t> out;
    const LRESULT n = SendMessageW(c->hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      out.push_back(static_cast<std::uint16_t>(
          SendMessageW(c->hwnd, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return out;
  }
  static LRESULT Selection(const ControlEntry* c) {
    return SendMessageW(c->hwnd, Combo(c) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  }
  static LRESULT IndexOf(const ControlEntry* c, std::uint16_t value) {
    const std::vector<std::uint16_t> all = Entries(c);
    auto it = std::find(all.begin(), all.end(), value);
    return it == all.end() ? -1 : it - all.begin();
  }
  // A user's choice of the entry carrying value: selected, then notified.
  int Choose(std::uint16_t pageId, ControlEntry* c, std::uint16_t value) {
    const LRESULT i = IndexOf(c, value);
    EXPECT_GE(i, 0) << value;
    SendMessageW(c->hwnd, Combo(c) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return CtlOnCommand(ctx(), page(pageId), c, static_cast<WPARAM>(c->controlId) | (WPARAM{1} << 16), 0);
  }
  static void AnswerBoxes(int count, bool ok = true) {
    std::vector<ui::Step> steps;
    for (int i = 0; i < count; ++i)
      steps.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ok ? ui::PressOk() : ui::PressCancel()});
    ui::SetScript(steps);
  }
  std::u16string String(std::uint16_t id) {
    WCHAR text[kUiTextChars] = {};
    ResLoadString(ctx(), id, text, kUiTextChars, 0);
    return text;
  }
  // The sample model offers no values for the hidden functions: the entries
  // are added as the init adds them, one per function.
  static void FillCheckList(ControlEntry* list) {
    for (std::uint16_t value : {kFunctionText, kFunctionText, kFunctionText}) {
      const LRESULT i = SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
      SendMessageW(list->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(i), value);
    }
  }
  static int Count(std::uint32_t event) { return static_cast<int>(std::count(g_events.begin(), g_events.end(), event)); }

  std::unique_ptr<UiContext> ctx_;
  HWND sheet_ = nullptr, frame_ = nullptr;
  std::vector<ControlEntry*> made_;
  std::vector<PageDescriptor*> pages_;
};

// Every list kind bound to the paper source, with A3 paper (the large-
// capacity tray cannot feed it) and duplex on (A5 and Envelope #10 are
// disabled for the paper): the disabled values are left out, the greyed one
// stays.
TEST_F(ListControlsTest, DisabledValuesAreLeftOutGreyedOnesStay) {
  ControlEntry* paper = Make(kBasicPage, kPaperCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(paper, nullptr);
  CtxSetItemValue(ctx(), item::kdmFuncSelectDuplex, 1);
  Store(paper, kPaperA3);
  const auto* paperNode = static_cast<const ItemNode*>(paper->node);
  ASSERT_NE(RuleIsDisabled(paperNode, IdOf(paper, kPaperA5), ctx()), 0);
  struct Case {
    std::uint16_t type;
    const char16_t* cls;
    DWORD style;
  };
  const std::uint16_t shipped = 48;
  for (const Case& k : {Case{42, u"LISTBOX", LBS_NOTIFY}, Case{43, u"COMBOBOX", CBS_DROPDOWNLIST},
                        Case{47, u"LISTBOX", kOwnerList}, Case{48, u"COMBOBOX", kOwnerCombo}}) {
    SCOPED_TRACE(k.type);
    for (std::uint16_t id : {kPaperCombo, kSourceCombo}) {
      ControlEntry* c = CtxFindControlById(ctx(), page(kBasicPage), static_cast<std::int16_t>(id));
      ASSERT_NE(c, nullptr);
      if (c->hwnd != nullptr) DestroyWindow(c->hwnd);
      c->controlType = k.type;
      c->hwnd = CreateWindowExW(0, k.cls, u"", WS_CHILD | WS_VISIBLE | k.style, 10, 10, 200, 120, frame_,
                                reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
      made_.push_back(c);
      CtlInitControl(ctx(), page(kBasicPage), c);
      const std::vector<std::uint16_t> entries = Entries(c);
      const auto* node = static_cast<const ItemNode*>(c->node);
      int disabled = 0, greyed = 0;
      for (const void* choice = MdlNodeData(node); choice != nullptr;
           choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
        const std::uint16_t v = UiResolveOptionValue(node, choice, nullptr);
        if (v == 0) break;
        const bool listed = std::find(entries.begin(), entries.end(), v) != entries.end();
        if (RuleIsDisabled(node, v, ctx()) != 0) {
          ++disabled;
          EXPECT_FALSE(listed) << id << " " << v;
        } else {
          greyed += RuleIsHidden(node, v, ctx()) != 0;
          EXPECT_TRUE(listed) << id << " " << v;
        }
      }
      EXPECT_EQ(disabled, id == kPaperCombo ? 2 : 0);
      EXPECT_EQ(greyed, id == kSourceCombo ? 1 : 0);
      c->controlType = shipped;
    }
  }
}

// A greyed tray chosen in a combo or a list with the refusal block shows
// the note and goes back to the former entry without a set; without the
// block the greyed tray is taken.
TEST_F(ListControlsTest, AGreyedChoiceIsRefusedWithTheNote) {
  StoreOf(kBasicPage, kPaperCombo, kPaperA3);
  for (std::uint16_t type : {48, 42}) {
    SCOPED_TRACE(type);
    ControlEntry* source = Make(kBasicPage, kSourceCombo, type == 48 ? u"COMBOBOX" : u"LISTBOX",
                                type == 48 ? kOwnerCombo : LBS_NOTIFY);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->infoMessageId, 0);
    source->controlType = type;
    Store(source, kSourceTray1);
    CtlInitControl(ctx(), page(kBasicPage), source);
    CtlListSelectValue(ctx(), page(kBasicPage), source);
    CtlComboSelectValue(ctx(), page(kBasicPage), source);
    const LRESULT former = Selection(source);
    ASSERT_EQ(former, IndexOf(source, IdOf(source, kSourceTray1)));
    DlgClearItemChanges(ctx());
    AnswerBoxes(1);
    EXPECT_EQ(Choose(kBasicPage, source, IdOf(source, kSourceLct)), 1);
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Information");
    EXPECT_EQ(ui::MessageBoxes()[0].text, String(kSourceNote));
    EXPECT_EQ(ui::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(Stored(source), kSourceTray1);
    EXPECT_EQ(source->item->flags & kItemFlagChangedMask, 0u) << "nothing was set";
    EXPECT_EQ(Selection(source), former);
    // Without the block the greyed tray is a tray like any other.
    const void* block = std::exchange(source->extra, nullptr);
    ui::ResetDriving();
    EXPECT_EQ(Choose(kBasicPage, source, IdOf(source, kSourceLct)), 1);
    EXPECT_TRUE(ui::MessageBoxes().empty());
    EXPECT_EQ(Stored(source), kSourceLct);
    source->extra = block;
    source->controlType = 48;
    DestroyWindow(source->hwnd);
    source->hwnd = nullptr;
    source->savedWndProc = nullptr;
  }
}

// A value no entry carries: the text list and the type-43 combo show no
// selection, the type-48 combo keeps its old one.
TEST_F(ListControlsTest, AValueNoEntryCarries) {
  CtxSetItemValue(ctx(), item::kdmFuncSelectDuplex, 1);
  struct Case {
    std::uint16_t type;
    const char16_t* cls;
    DWORD style;
    bool keeps;
  };
  for (const Case& k : {Case{42, u"LISTBOX", LBS_NOTIFY, false}, Case{43, u"COMBOBOX", CBS_DROPDOWNLIST, false},
                        Case{48, u"COMBOBOX", kOwnerCombo, true}}) {
    SCOPED_TRACE(k.type);
    ControlEntry* paper = Make(kBasicPage, kPaperCombo, k.cls, k.style);
    ASSERT_NE(paper, nullptr);
    paper->controlType = k.type;
    Store(paper, kPaperA3);
    CtlInitControl(ctx(), page(kBasicPage), paper);
    CtlRefreshControl(ctx(), page(kBasicPage), paper);
    const LRESULT a3 = IndexOf(paper, IdOf(paper, kPaperA3));
    ASSERT_GE(a3, 0);
    EXPECT_EQ(Selection(paper), a3);
    Store(paper, kPaperA5);  // disabled while duplex is on: not offered
    ASSERT_LT(IndexOf(paper, IdOf(paper, kPaperA5)), 0);
    CtlRefreshControl(ctx(), page(kBasicPage), paper);
    EXPECT_EQ(Selection(paper), k.keeps ? a3 : -1);
    paper->controlType = 48;
    DestroyWindow(paper->hwnd);
    paper->hwnd = nullptr;
    paper->savedWndProc = nullptr;
  }
}

// A fill that offers what the list already holds keeps the list: nothing is
// emptied or marked for painting, and the selection follows the item's
// value. A list that differs in any entry's value or text, in the number or
// order of its entries or in its scrolling is emptied and filled afresh.
TEST_F(ListControlsTest, AFillOfferingWhatTheListHoldsKeepsIt) {
  ControlEntry* paper = Make(kBasicPage, kPaperCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(paper, nullptr);
  const HWND h = paper->hwnd;
  auto texts = [h] {
    std::vector<std::u16string> out;
    for (LRESULT i = 0; i < SendMessageW(h, CB_GETCOUNT, 0, 0); ++i) {
      const auto at = static_cast<WPARAM>(i);
      std::u16string text(static_cast<std::size_t>(SendMessageW(h, CB_GETLBTEXTLEN, at, 0)) + 1, u'\0');
      text.resize(static_cast<std::size_t>(SendMessageW(h, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text.data()))));
      out.push_back(text);
    }
    return out;
  };
  Store(paper, kPaperA3);
  CtlInitControl(ctx(), page(kBasicPage), paper);
  const std::vector<std::uint16_t> values = Entries(paper);
  const std::vector<std::u16string> shown = texts();
  ASSERT_GE(values.size(), 3u);
  const auto other = static_cast<std::uint32_t>(CtxMapIdToValue(ctx(), paper->item, values[2]));
  ASSERT_NE(other, kPaperA3);
  auto replace = [h](WPARAM i, const char16_t* text, LPARAM data) {
    SendMessageW(h, CB_DELETESTRING, i, 0);
    SendMessageW(h, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text));
    SendMessageW(h, CB_SETITEMDATA, i, data);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::uint32_t value;
    bool kept;
  };
  const Case cases[] = {
      {"the same entries", [] {}, kPaperA3, true},
      {"the same entries, another value", [] {}, other, true},
      {"an entry's text", [&] { replace(1, u"Other", values[1]); }, kPaperA3, false},
      {"an entry's value", [&] { SendMessageW(h, CB_SETITEMDATA, 0, values[0] + 1); }, kPaperA3, false},
      {"an entry more", [&] { SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Extra")); }, kPaperA3, false},
      {"an entry less", [&] { SendMessageW(h, CB_DELETESTRING, values.size() - 1, 0); }, kPaperA3, false},
      {"two entries swapped",
       [&] {
         replace(0, shown[1].c_str(), values[1]);
         replace(1, shown[0].c_str(), values[0]);
       },
       kPaperA3, false},
      {"scrolled", [&] { SendMessageW(h, CB_SETTOPINDEX, 1, 0); }, kPaperA3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(paper, kPaperA3);
    CtlInitControl(ctx(), page(kBasicPage), paper);
    c.change();
    Store(paper, c.value);
    ValidateRect(h, nullptr);
    CtlInitControl(ctx(), page(kBasicPage), paper);
    EXPECT_EQ(Entries(paper), values);
    EXPECT_EQ(texts(), shown);
    EXPECT_EQ(Selection(paper), IndexOf(paper, IdOf(paper, c.value)));
    EXPECT_GE(Selection(paper), 0);
    RECT update{};
    EXPECT_EQ(GetUpdateRect(h, &update, FALSE) != 0, !c.kept);
  }
  // A list the system draws, or a sorted one, is always filled again.
  for (DWORD style : {DWORD{CBS_DROPDOWNLIST | CBS_HASSTRINGS}, kOwnerCombo | CBS_SORT}) {
    SCOPED_TRACE(style);
    DestroyWindow(paper->hwnd);
    paper->hwnd = nullptr;
    paper->savedWndProc = nullptr;
    ControlEntry* again = Make(kBasicPage, kPaperCombo, u"COMBOBOX", style);
    ASSERT_EQ(again, paper);
    Store(paper, kPaperA3);
    CtlInitControl(ctx(), page(kBasicPage), paper);
    const std::vector<std::uint16_t> first = Entries(paper);
    ValidateRect(paper->hwnd, nullptr);
    CtlInitControl(ctx(), page(kBasicPage), paper);
    EXPECT_EQ(Entries(paper), first);
    EXPECT_EQ(Selection(paper), IndexOf(paper, IdOf(paper, kPaperA3)));
    RECT update{};
    EXPECT_NE(GetUpdateRect(paper->hwnd, &update, FALSE), 0);
  }
}

// Choosing the paper that already is the value only tests the alerts: with
// tray 1 as source the tray's information alert shows, nothing is set. A
// choice an alert refuses (a stored job on custom paper) tells the modules
// that the control's value came out otherwise.
TEST_F(ListControlsTest, ChoicesRunTheValueChangeFlow) {
  ControlEntry* paper = Make(kBasicPage, kPaperCombo, u"COMBOBOX", kOwnerCombo);
  ControlEntry* method = Make(kBasicPage, kMethodCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(method, nullptr);
  StoreOf(kBasicPage, kSourceCombo, kSourceTray1);
  // Tray 1 loaded with Legal, which neither default paper (A4, Letter) is.
  CtxSetItemValueId(ctx(), item::kdmTray1Paper, CtxFindValueSymbolByName("KDMTRAY1PAPER_5")->valueId);
  Store(paper, kPaperA3);
  CtlInitControl(ctx(), page(kBasicPage), paper);
  CtlInitControl(ctx(), page(kBasicPage), method);
  DlgClearItemChanges(ctx());
  AnswerBoxes(1);
  EXPECT_EQ(Choose(kBasicPage, paper, IdOf(paper, kPaperA3)), 1);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(ui::MessageBoxes()[0].type & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(paper->item->flags & kItemFlagChangedMask, 0u);
  EXPECT_EQ(Count(UcfEvControlOwnChange), 0);

  // A stored job on custom paper: the warning refuses it.
  Store(paper, kPaperCustom);
  const std::uint64_t normal = Stored(method);
  ui::ResetDriving();
  AnswerBoxes(1);
  EXPECT_EQ(Choose(kBasicPage, method, IdOf(method, kMethodStored)), 1);
  EXPECT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(Stored(method), normal);
  EXPECT_EQ(Count(UcfEvControlOwnChange), 1);
  // Not on the current page: nothing.
  record()->currentPage = 1001;
  EXPECT_EQ(Choose(kBasicPage, method, IdOf(method, kMethodStored)), 0);
  EXPECT_EQ(Stored(method), normal);
}

// The drop-down posts its message only while entry 1, 2 or 3 is selected.
TEST_F(ListControlsTest, DroppingDownPostsItsMessage) {
  ControlEntry* source = Make(kBasicPage, kSourceCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(source, nullptr);
  CtlInitControl(ctx(), page(kBasicPage), source);
  for (int selected : {0, 1, 3, 4}) {
    SendMessageW(source->hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    EXPECT_EQ(CtlOnCommand(ctx(), page(kBasicPage), source, kSourceCombo | (WPARAM{CBN_DROPDOWN} << 16), 0), 0);
    MSG msg{};
    const bool posted = PeekMessageW(&msg, source->hwnd, kMsgComboDropped, kMsgComboDropped, PM_REMOVE) != 0;
    EXPECT_EQ(posted, selected >= 1 && selected <= 3) << selected;
  }
}

// The hidden-functions check list: space and a click toggle the selected
// entry's function bit; a greyed list toggles nothing; the sheet hears of a
// change every time.
TEST_F(ListControlsTest, CheckListToggles) {
  ControlEntry* list = Make(kHiddenFuncPage, kHiddenFuncList, u"LISTBOX", kOwnerList);
  ASSERT_NE(list, nullptr);
  CtlInitControl(ctx(), page(kHiddenFuncPage), list);
  FillCheckList(list);
  ASSERT_GT(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 2);
  SendMessageW(list->hwnd, LB_SETCURSEL, 2, 0);
  const std::uint16_t bit = static_cast<const std::uint16_t*>(list->extra)[2];
  const std::uint64_t before = CtxGetItemValueId(ctx(), bit);
  struct Step {
    UINT message;
    WPARAM wParam;
    bool greyed;
    std::uint64_t want;
  };
  for (const Step& s : {Step{WM_CHAR, VK_SPACE, false, before == 0 ? 1u : 0u},
                        Step{WM_LBUTTONUP, 0, false, before}, Step{WM_CHAR, 'a', false, before},
                        Step{WM_LBUTTONUP, 0, true, before}}) {
    list->state = static_cast<std::uint16_t>(s.greyed ? 1u << kControlStateGreyShift : 0u);
    const int changed = g_sheetChanged;
    EXPECT_EQ(CtlOnMessage(ctx(), page(kHiddenFuncPage), list, s.message, s.wParam, 0), 0);
    EXPECT_EQ(CtxGetItemValueId(ctx(), bit), s.want) << s.message;
    EXPECT_EQ(g_sheetChanged, changed + (s.message == WM_CHAR && s.wParam != VK_SPACE ? 0 : 1)) << s.message;
  }
}

// Entries past the end of the check list's item array (64 functions) have
// no item: selecting one and clicking or pressing space changes no item of
// the context, though the sheet still hears of a change.
TEST_F(ListControlsTest, CheckListEntryPastItsItemsTogglesNothing) {
  ControlEntry* list = Make(kHiddenFuncPage, kHiddenFuncList, u"LISTBOX", kOwnerList);
  ASSERT_NE(list, nullptr);
  CtlInitControl(ctx(), page(kHiddenFuncPage), list);
  SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 70; ++i) FillCheckList(list);
  ASSERT_GT(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 66);
  const auto values = [&] {
    std::vector<std::uint64_t> all;
    for (std::uint32_t id = 1; id <= 0xFFFF; ++id) all.push_back(CtxGetItemValueId(ctx(), static_cast<std::uint16_t>(id)));
    return all;
  };
  const std::vector<std::uint64_t> before = values();
  for (const WPARAM entry : {WPARAM{64}, WPARAM{65}, WPARAM{200}}) {
    SCOPED_TRACE(entry);
    SendMessageW(list->hwnd, LB_SETCURSEL, entry, 0);
    const int changed = g_sheetChanged;
    EXPECT_EQ(CtlOnMessage(ctx(), page(kHiddenFuncPage), list, WM_CHAR, VK_SPACE, 0), 0);
    EXPECT_EQ(CtlOnMessage(ctx(), page(kHiddenFuncPage), list, WM_LBUTTONUP, 0, 0), 0);
    EXPECT_EQ(g_sheetChanged, changed + 2);
    EXPECT_TRUE(values() == before);
  }
}

// The margin dialog's tab control: the first tab's controls show, the
// second's hide; choosing the second swaps them, and refreshes keep the
// first's hidden and the chosen tab's controls shown. Without tab pages
// nothing is shown or hidden.
TEST_F(ListControlsTest, TabsShowOnePageAtATime) {
  PageDescriptor* margin = Show(kMarginPage);
  ASSERT_NE(margin, nullptr);
  ControlEntry* tab = Make(kMarginPage, kMarginTab, WC_TABCONTROLW, 0);
  ASSERT_NE(tab, nullptr);
  const auto* tabs = static_cast<const TabPages*>(CtlGetExtraData(tab, ExtraKind::Tabs));
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count, 2);
  // A window for every control of both tabs.
  std::vector<HWND> first, second;
  for (int t = 0; t < 2; ++t) {
    for (std::int16_t k = 0; k < tabs->pages[t].controlCount; ++k) {
      const std::uint16_t id = tabs->pages[t].controlIds[k];
      HWND w = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame_,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
      (t == 0 ? first : second).push_back(w);
    }
  }
  const auto visible = [](const std::vector<HWND>& windows) {
    int n = 0;
    for (HWND w : windows) n += (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0;
    return n;
  };
  // No tab pages: nothing changes.
  const void* block = std::exchange(tab->extra, nullptr);
  CtlInitControl(ctx(), margin, tab);
  CtlTabShowPage(margin, tab, 1);
  EXPECT_EQ(visible(first), static_cast<int>(first.size()));
  EXPECT_EQ(visible(second), static_cast<int>(second.size()));
  EXPECT_EQ(SendMessageW(tab->hwnd, TCM_GETITEMCOUNT, 0, 0), 0);
  tab->extra = block;

  CtlInitControl(ctx(), margin, tab);
  EXPECT_EQ(SendMessageW(tab->hwnd, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(visible(first), static_cast<int>(first.size()));
  EXPECT_EQ(visible(second), 0);
  SendMessageW(tab->hwnd, TCM_SETCURSEL, 1, 0);
  // The tab's notification reaches it through the page's dialog procedure.
  SetWindowLongPtrW(frame_, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
  NMHDR header{tab->hwnd, kMarginTab, TCN_SELCHANGE};
  EXPECT_EQ(DlgDialogProc(frame_, WM_NOTIFY, kMarginTab, reinterpret_cast<LPARAM>(&header)), FALSE);
  EXPECT_EQ(visible(first), 0);
  EXPECT_EQ(visible(second), static_cast<int>(second.size()));
  for (int flag : {1, 0, 1}) {
    DlgRefreshPage(ctx(), margin, flag);
    EXPECT_EQ(visible(first), 0) << flag;
  }
  // Going from tab to tab with a refresh after each: the refresh hides the
  // other tab's controls and shows the chosen tab's controls without a node
  // of the model (buttons, pictures, texts no rule hides), whichever tab hid
  // them before.
  const auto hiddenStates = [&](int t, bool nodeless) {
    std::vector<int> states;
    for (std::int16_t k = 0; k < tabs->pages[t].controlCount; ++k) {
      const ControlEntry* c = CtxFindControlById(ctx(), margin, static_cast<std::int16_t>(tabs->pages[t].controlIds[k]));
      if (c != nullptr && (!nodeless || c->node == nullptr)) states.push_back(c->state & kControlStateHiddenMask);
    }
    return states;
  };
  ASSERT_FALSE(hiddenStates(0, true).empty());
  ASSERT_FALSE(hiddenStates(1, true).empty());
  for (int shown : {0, 1, 0}) {
    SendMessageW(tab->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(shown), 0);
    EXPECT_EQ(DlgDialogProc(frame_, WM_NOTIFY, kMarginTab, reinterpret_cast<LPARAM>(&header)), FALSE);
    DlgRefreshPage(ctx(), margin, 1);
    const std::vector<int> nodeless = hiddenStates(shown, true), other = hiddenStates(1 - shown, false);
    EXPECT_EQ(nodeless, std::vector<int>(nodeless.size(), 0)) << "tab " << shown;
    EXPECT_EQ(other, std::vector<int>(other.size(), 1)) << "tab " << shown;
  }
}

// The tree lists every page of the context, and under each its controls as
// "symbol：value" or "none"; a list view of that type is left to its module.
TEST_F(ListControlsTest, TheTreeListsEveryPageAndControl) {
  ControlEntry* listView = Make(kAddressPage, kAddressTree, WC_LISTVIEWW, 0);
  ASSERT_NE(listView, nullptr);
  EXPECT_EQ(CtlInitControl(ctx(), page(kAddressPage), listView), 0);
  EXPECT_EQ(SendMessageW(listView->hwnd, LVM_GETITEMCOUNT, 0, 0), 0);
  DestroyWindow(listView->hwnd);
  listView->savedWndProc = nullptr;
  ControlEntry* tree = Make(kAddressPage, kAddressTree, WC_TREEVIEWW, 0);
  CtlInitControl(ctx(), page(kAddressPage), tree);
  const PageTable* pages = ctx()->pages;
  ASSERT_EQ(pages->count, 79);
  const auto text = [&](HTREEITEM item) {
    WCHAR buffer[kUiTextChars] = {};
    TVITEMW get{};
    get.mask = TVIF_TEXT | TVIF_HANDLE;
    get.hItem = item;
    get.pszText = buffer;
    get.cchTextMax = kUiTextChars;
    SendMessageW(tree->hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    return std::u16string(buffer);
  };
  int controls = 0, none = 0;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree->hwnd, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (std::int16_t p = 0; p < pages->count; ++p) {
    ASSERT_NE(item, nullptr) << p;
    const PageDescriptor& shown = pages->rows[p];
    EXPECT_EQ(text(item), std::u16string(shown.name, shown.name + std::char_traits<char>::length(shown.name)));
    auto child = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree->hwnd, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (std::int16_t i = 0; i < shown.controlCount; ++i, ++controls) {
      ASSERT_NE(child, nullptr) << shown.pageId << " " << i;
      const ControlEntry& c = shown.controls[i];
      const SymbolRow* row = CtxFindSymbol(c.symbol);
      std::u16string want = u"none";
      if (row != nullptr) {
        const std::string value = std::to_string(static_cast<std::int32_t>(UiGetControlValue(ctx(), &c)));
        want = std::u16string(row->name, row->name + std::char_traits<char>::length(row->name)) + u"\uFF1A" +
               std::u16string(value.begin(), value.end());
      } else {
        ++none;
      }
      EXPECT_EQ(text(child), want);
      child = reinterpret_cast<HTREEITEM>(
          SendMessageW(tree->hwnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
    }
    EXPECT_EQ(child, nullptr);
    item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree->hwnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(SendMessageW(tree->hwnd, TVM_GETCOUNT, 0, 0), pages->count + controls);
  EXPECT_GT(controls, none);
}

// ---- Drawing ----

class ListDrawingTest : public ListControlsTest {
 protected:
  // Draws entry index of the control into the canvas row.
  void Draw(ControlEntry* c, Canvas& canvas, int index, UINT state = 0) {
    DRAWITEMSTRUCT item{};
    item.CtlType = Combo(c) ? ODT_COMBOBOX : ODT_LISTBOX;
    item.CtlID = c->controlId;
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = c->hwnd;
    item.hDC = canvas.dc;
    item.rcItem = RECT{0, 0, canvas.width, canvas.height};
    item.itemData = static_cast<ULONG_PTR>(
        SendMessageW(c->hwnd, Combo(c) ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    EXPECT_EQ(CtlOnMessage(ctx(), page(current_), c, WM_DRAWITEM, c->controlId, reinterpret_cast<LPARAM>(&item)), 1);
  }
  // The picture alone on the background, as it is placed in the square at
  // the entry's left (placed) or composited at its origin.
  std::vector<COLORREF> PictureAlone(ControlEntry* c, std::uint16_t id, COLORREF background, bool placed,
                                     const RECT& area, int width, int height) {
    Canvas alone(width, height);
    alone.Fill(background);
    const RECT row{0, 0, width, height};
    if (placed) {
      const RECT square{0, 0, height, height};
      HDC saved = std::exchange(record()->paintDC, alone.dc);
      PicPlaceBitmap(ctx(), page(current_), c, nullptr, &square, id, kPicTransparent, 1);
      record()->paintDC = saved;
    } else {
      PicComposite(ctx(), page(current_), c, alone.dc, &row, 0, 0, PicById(id), kPicTransparent, 1);
    }
    return alone.Pixels(area);
  }
  static std::vector<std::string> TextOuts(HDC dc) {
    std::vector<std::string> out;
    for (const std::string& line : plat::dc::DrawLog(dc))
      if (line.rfind("TextOut ", 0) == 0) out.push_back(line);
    return out;
  }
  std::uint16_t current_ = kBasicPage;
};

// The greyed tray: grey text one entry height in, the refusal picture in the
// square at the left; an offered tray: its text from the left edge.
TEST_F(ListDrawingTest, AGreyedComboValue) {
  ControlEntry* source = Make(kBasicPage, kSourceCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(source, nullptr);
  StoreOf(kBasicPage, kPaperCombo, kPaperA3);
  CtlInitControl(ctx(), page(kBasicPage), source);
  const LRESULT lct = IndexOf(source, IdOf(source, kSourceLct));
  ASSERT_GE(lct, 0);
  constexpr int kW = 160, kH = 16;
  Canvas canvas(kW, kH);
  Draw(source, canvas, static_cast<int>(lct));
  std::vector<std::string> texts = TextOuts(canvas.dc);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("TextOut " + std::to_string(kH) + ",", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find(plat::ToUtf8(String(IdOf(source, kSourceLct)))), std::string::npos) << texts[0];
  const RECT square{0, 0, kH, kH};
  EXPECT_EQ(canvas.Pixels(square), PictureAlone(source, 7005, GetSysColor(COLOR_WINDOW), true, square, kW, kH));
  const std::vector<COLORREF> text = canvas.Pixels(RECT{kH, 0, kW, kH});
  EXPECT_NE(std::find(text.begin(), text.end(), GetSysColor(COLOR_GRAYTEXT)), text.end()) << "grey text";

  Canvas plain(kW, kH);
  Draw(source, plain, static_cast<int>(IndexOf(source, IdOf(source, kSourceTray1))));
  texts = TextOuts(plain.dc);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("TextOut 0,", 0), 0u) << texts[0];
  const std::vector<COLORREF> ink = plain.Pixels(RECT{0, 0, kW, kH});
  EXPECT_NE(std::find(ink.begin(), ink.end(), GetSysColor(COLOR_MENUTEXT)), ink.end());
}

// The copy-deterrent colour combo: each colour beside its picture, the
// greyed picture while the combo is greyed.
TEST_F(ListDrawingTest, ValuePicturesFollowTheGreyedState) {
  current_ = kPatternPage;
  ControlEntry* colour = Make(kPatternPage, kPatternColour, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(colour, nullptr);
  constexpr int kW = 160, kH = 16;
  struct Case {
    std::uint16_t value;
    bool greyed;
    std::uint16_t picture;
  };
  for (const Case& k : {Case{13139, false, 7445}, Case{13139, true, 7449}, Case{13137, false, 7447}}) {
    SCOPED_TRACE(k.picture);
    SendMessageW(colour->hwnd, CB_RESETCONTENT, 0, 0);
    SendMessageW(colour->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Colour"));
    SendMessageW(colour->hwnd, CB_SETITEMDATA, 0, k.value);
    colour->state = static_cast<std::uint16_t>(k.greyed ? 1u << kControlStateGreyShift : 0u);
    Canvas canvas(kW, kH);
    Draw(colour, canvas, 0);
    const COLORREF background = GetSysColor(k.greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    const RECT square{0, 0, kH, kH};
    EXPECT_EQ(canvas.Pixels(square), PictureAlone(colour, k.picture, background, true, square, kW, kH));
    const std::vector<std::string> texts = TextOuts(canvas.dc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("TextOut " + std::to_string(kH) + ",", 0), 0u) << texts[0];
  }
}

// While the list is down, drawing the highlighted entry asks for its tip.
TEST_F(ListDrawingTest, TheHighlightedEntrysTip) {
  ControlEntry* source = Make(kBasicPage, kSourceCombo, u"COMBOBOX", kOwnerCombo);
  ASSERT_NE(source, nullptr);
  CtlInitControl(ctx(), page(kBasicPage), source);
  Canvas canvas(160, 16);
  Draw(source, canvas, 2, ODS_SELECTED);
  EXPECT_EQ(record()->tipControlId, 0) << "no tip while the list is up";
  SendMessageW(source->hwnd, CB_SHOWDROPDOWN, TRUE, 0);
  Draw(source, canvas, 2, ODS_SELECTED);
  EXPECT_EQ(record()->tipControlId, kSourceCombo);
  EXPECT_EQ(record()->tipKey, 2);
  DlgForgetPageTooltip(ctx(), frame_);
}

// Check-list entries: 7003 checked, 7001 unchecked; 7004 and 7002 when the
// list is greyed, the text two text heights in.
TEST_F(ListDrawingTest, CheckListPictures) {
  current_ = kHiddenFuncPage;
  ControlEntry* list = Make(kHiddenFuncPage, kHiddenFuncList, u"LISTBOX", kOwnerList);
  ASSERT_NE(list, nullptr);
  CtlInitControl(ctx(), page(kHiddenFuncPage), list);
  FillCheckList(list);
  const std::uint16_t bit = static_cast<const std::uint16_t*>(list->extra)[0];
  constexpr int kW = 160, kH = 16;
  struct Case {
    std::uint64_t checked;
    bool greyed;
    std::uint16_t picture;
  };
  for (const Case& k : {Case{1, false, 7003}, Case{0, false, 7001}, Case{1, true, 7004}, Case{0, true, 7002}}) {
    SCOPED_TRACE(k.picture);
    CtxSetItemValueId(ctx(), bit, k.checked);
    list->state = static_cast<std::uint16_t>(k.greyed ? 1u << kControlStateGreyShift : 0u);
    Canvas canvas(kW, kH);
    Draw(list, canvas, 0);
    const COLORREF background = GetSysColor(k.greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    const RECT square{0, 0, kH, kH};
    EXPECT_EQ(canvas.Pixels(square), PictureAlone(list, k.picture, background, false, square, kW, kH));
    const std::vector<std::string> texts = TextOuts(canvas.dc);
    ASSERT_EQ(texts.size(), 1u);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc, &metrics);
    EXPECT_EQ(texts[0].rfind("TextOut " + std::to_string(2 * metrics.tmHeight) + ",", 0), 0u) << texts[0];
  }
}

// An entry text of 5000 characters (from the test driver's resources) is
// drawn cut to the text buffer, by the combo and by the image list.
TEST_F(ListDrawingTest, ALongEntryTextIsCut) {
  HMODULE strings = LoadLibraryW(u"kvdlsheet.dll");
  ASSERT_NE(strings, nullptr);
  std::vector<WCHAR> longText(6000, 0);
  ASSERT_EQ(LoadStringW(strings, 7040, longText.data(), 6000), 5000);
  FreeLibrary(strings);
  struct Case {
    std::uint16_t id, type;
    const char16_t* cls;
    DWORD style;
  };
  for (const Case& k : {Case{kSourceCombo, 48, u"COMBOBOX", kOwnerCombo}, Case{kPaperCombo, 47, u"LISTBOX", kOwnerList}}) {
    SCOPED_TRACE(k.type);
    ControlEntry* c = Make(kBasicPage, k.id, k.cls, k.style);
    ASSERT_NE(c, nullptr);
    c->controlType = k.type;
    const bool combo = k.type == 48;
    const LRESULT i = SendMessageW(c->hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(longText.data()));
    ASSERT_EQ(i, 0);
    SendMessageW(c->hwnd, combo ? CB_SETITEMDATA : LB_SETITEMDATA, 0, 1);
    Canvas canvas(200, 16);
    Draw(c, canvas, 0);
    const std::vector<std::string> texts = TextOuts(canvas.dc);
    ASSERT_EQ(texts.size(), 1u);
    const std::size_t open = texts[0].find('"');
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(texts[0].size() - open - 2, static_cast<std::size_t>(kUiTextChars - 1));
    c->controlType = 48;
  }
}

}  // namespace
}  // namespace kvdltest
