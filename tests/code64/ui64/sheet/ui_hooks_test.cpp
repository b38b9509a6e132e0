// The UI hook chain over a stub module table, the page fix-ups, and the UI
// DLL's module table on a sample context.
#include "code64/ui64/sheet/ui_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet_support.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

// What the stub rows saw: "row:message" per call, and each row's buffer.
std::vector<std::string> g_calls;
std::vector<void*> g_buffers;
std::uint32_t g_answerRow = 99;  // the row that answers 1
std::uint32_t g_answer = 1;

template <int Row>
std::uint32_t Hook(SettingsContext*, PageDescriptor*, ControlEntry*, std::uint32_t message, std::uint64_t,
                   std::int64_t, void* buffer) {
  g_calls.push_back(std::to_string(Row) + ":" + std::to_string(message));
  g_buffers.push_back(buffer);
  return Row == static_cast<int>(g_answerRow) ? g_answer : 0;
}

class HookChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_buffers.clear();
    g_answerRow = 99;
    g_answer = 1;
    rows_[0].onUi = Hook<0>;
    rows_[1].onUi = Hook<1>;  // row 2 has no hook
    rows_[3].onUi = Hook<3>;
    rows_[4].onUi = Hook<4>;
    rows_[4].bufferSize = 8;
    rows_[4].buffer = buffer_;
    ctx()->work->hookList = HookList{rows_, kUcfModuleCount, 0};
  }
  void TearDown() override {
    ctx()->work->hookList = HookList{};
    UcfSetModuleTable(nullptr, 0);
  }
  SettingsContext* ctx() { return ctx_.get(); }

  ItemContext ctx_;
  UcfModule rows_[kUcfModuleCount] = {};
  BYTE buffer_[8] = {};
};

TEST_F(HookChainTest, RowsInOrderUntilOneAnswers) {
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, nullptr, WM_TIMER, 0, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:275", "1:275", "3:275", "4:275"}));
  // Row 4 gets its own buffer, the others theirs (none).
  EXPECT_EQ(g_buffers.back(), buffer_);
  EXPECT_EQ(g_buffers.front(), nullptr);

  // The first non-zero answer ends the walk and is the chain's answer.
  g_calls.clear();
  g_answerRow = 1;
  g_answer = 7;
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, nullptr, WM_TIMER, 0, 0), 7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:275", "1:275"}));
  // The feature modules' name for the dispatcher is the same function.
  g_calls.clear();
  EXPECT_EQ(UcfSendUiHook(ctx(), nullptr, nullptr, WM_TIMER, 0, 0), 7);
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(HookChainTest, NoModulesReachOnlyTheFixups) {
  ctx()->work->hookList = HookList{};
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(UiRunControlHooks(nullptr, nullptr, nullptr, WM_COMMAND, 1, 0), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(HookChainTest, MeasureItemWithoutContextReachesTheStaticTable) {
  UcfSetModuleTable(rows_, kUcfModuleCount);
  MEASUREITEMSTRUCT measure{};
  g_answerRow = 3;
  EXPECT_EQ(UiRunControlHooks(nullptr, nullptr, nullptr, WM_MEASUREITEM, 2085, reinterpret_cast<std::int64_t>(&measure)),
            1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:44", "1:44", "3:44"}));
  // The static table's rows get no buffers.
  for (void* b : g_buffers) EXPECT_EQ(b, nullptr);
  // Any other message without a context reaches no row.
  g_calls.clear();
  EXPECT_EQ(UiRunControlHooks(nullptr, nullptr, nullptr, WM_DRAWITEM, 2085, 0), 0);
  EXPECT_TRUE(g_calls.empty());
}

// A module that fills a control itself answers 1 to code 272: the type's
// init is skipped. A type missing from the table handles nothing.
TEST_F(HookChainTest, ControlDispatchThroughTheHooks) {
  ControlEntry control{};
  control.controlId = 2001;
  control.controlType = kCtlStatic;
  g_answerRow = 0;
  EXPECT_EQ(CtlInitControl(ctx(), nullptr, &control), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:272"}));

  g_answerRow = 99;
  control.controlType = 7;  // no such row
  ASSERT_EQ(CtlFindType(7), nullptr);
  g_calls.clear();
  EXPECT_EQ(CtlInitControl(ctx(), nullptr, &control), 0);
  CtlRefreshControl(ctx(), nullptr, &control);
  EXPECT_EQ(CtlOnCommand(ctx(), nullptr, &control, 2001, 0), 0);
  EXPECT_EQ(CtlDispatchCommand(ctx(), nullptr, &control, 2001, 0), 0);
  EXPECT_EQ(CtlOnMessage(ctx(), nullptr, &control, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_EQ(CtlDispatchMessage(ctx(), nullptr, &control, WM_LBUTTONUP, 0, 0), 0);
  // The hooks were still asked for each step but the slot calls.
  EXPECT_EQ(g_calls.size(), 4u * 4u);
  // Right-button-down on the preset list and messages to a hidden control
  // reach no hook.
  g_calls.clear();
  EXPECT_EQ(CtlDispatchMessage(ctx(), nullptr, &control, WM_RBUTTONDOWN, 0, 0), 0);
  control.controlId = 2002;
  control.state = 1;
  EXPECT_EQ(CtlDispatchMessage(ctx(), nullptr, &control, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_TRUE(g_calls.empty());
}

// The table has its 34 rows, each type once.
TEST(ControlTypeTable, ThirtyFourRowsEachTypeOnce) {
  const ControlType* rows = CtlGetTypeTable();
  for (int i = 0; i < kControlTypeCount; ++i) {
    EXPECT_EQ(CtlFindType(rows[i].type), &rows[i]) << rows[i].type;
  }
  for (std::uint16_t passive : {1, 4, 5, 6, 21, 24, 44, 45, 46, 64, 65, 83, 101, 102}) {
    EXPECT_EQ(CtlFindType(passive)->refresh, CtlStaticRefresh) << passive;
  }
  EXPECT_EQ(CtlFindType(2)->refresh, CtlInvalidateRefresh);
}

// Event 3 answered by row 0: row 1 and the rules are not asked.
std::vector<int> g_eventRows;
std::uint32_t AnswerLock(SettingsContext*, std::uint32_t code, void* payload, void*) {
  g_eventRows.push_back(0);
  if (code != 3) return 0;
  auto* query = static_cast<UcfControlStateQuery*>(payload);
  query->control->state = static_cast<std::uint16_t>((query->control->state & 0x3) | (1 << 2));
  query->handled = 1;
  return 1;
}
std::uint32_t SeeEvent(SettingsContext*, std::uint32_t, void*, void*) {
  g_eventRows.push_back(1);
  return 0;
}

TEST_F(HookChainTest, LockStateAnsweredByTheFirstRow) {
  rows_[0].onEvent = AnswerLock;
  rows_[1].onEvent = SeeEvent;
  g_eventRows.clear();
  ControlEntry control{};
  control.controlId = 2140;
  EXPECT_EQ(UiEvalLockState(ctx(), nullptr, &control), 1);
  EXPECT_EQ(g_eventRows, std::vector<int>{0});
}

// A control's hit test passes by the rows that still hold the UI table's
// own hook of that row, and asks any other hook: a module's own (the stub
// rows), or one put in a table row's place mid-chain, whose answer is the
// chain's. No other message of a control passes a row by.
TEST_F(HookChainTest, HitTestsPassByOnlyTheTablesOwnHooks) {
  ControlEntry control{};
  control.controlId = 2067;
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, &control, WM_NCHITTEST, 0, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:132", "1:132", "3:132", "4:132"})) << "stub rows";

  UcfModule rows[kUcfModuleCount];
  std::memcpy(rows, UiGetModuleTable(), sizeof rows);
  rows[UcfRowChapters].onUi = Hook<UcfRowChapters>;
  rows[UcfRowJobType].onUi = Hook<UcfRowJobType>;
  ctx()->work->hookList = HookList{rows, kUcfModuleCount, 0};
  g_calls.clear();
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, &control, WM_NCHITTEST, 0, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"4:132", "9:132"})) << "hooks put in the table's rows";
  g_calls.clear();
  g_answerRow = UcfRowChapters;
  EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, &control, WM_NCHITTEST, 0, 0), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"4:132"})) << "the first answer ends the chain";
  g_answerRow = 99;

  for (const UINT message : {WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONUP, WM_PAINT}) {
    EXPECT_EQ(UiRowsLeavingControlMessage(message), 0u) << message;
  }

  // A list longer than the table asks every later row that has a hook; a
  // shorter one is read to its own end. Only rows of the table's own
  // positions are passed by.
  UcfModule longer[kUcfModuleCount + 3] = {};
  std::memcpy(longer, UiGetModuleTable(), sizeof rows);
  longer[kUcfModuleCount].onUi = Hook<10>;  // the next row has no hook
  longer[kUcfModuleCount + 2].onUi = Hook<12>;
  UcfModule shorter[3] = {};
  std::memcpy(shorter, UiGetModuleTable(), sizeof shorter);
  shorter[UcfRowQuality].onUi = Hook<UcfRowQuality>;
  const struct {
    const char* what;
    HookList list;
    std::vector<std::string> calls;
  } lists[] = {
      {"longer than the table", HookList{longer, kUcfModuleCount + 3, 0}, {"10:132", "12:132"}},
      {"shorter than the table", HookList{shorter, 3, 0}, {"2:132"}},
      {"the table's own hooks only", HookList{longer, kUcfModuleCount, 0}, {}},
  };
  for (const auto& l : lists) {
    ctx()->work->hookList = l.list;
    g_calls.clear();
    EXPECT_EQ(UiRunControlHooks(ctx(), nullptr, &control, WM_NCHITTEST, 0, 0), 0) << l.what;
    EXPECT_EQ(g_calls, l.calls) << l.what;
  }
}

// Every row of the UI DLL's table leaves each message the chain passes it by
// for alone, for every control on every page of a sample context, with the
// build's feature switches as they are and with every switch on (pages and
// controls the sample leaves off): each hook answers 0 and the settings
// block, the change flags, the controls' states and a text buffer handed
// with the message stay as they were. The messages the hooks act on are
// never passed by.
TEST_F(SheetTest, EveryModuleLeavesThePassedByMessagesAlone) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NE(c.ctx->pages, nullptr);
  constexpr std::uint32_t kEveryRow = (1u << kUcfModuleCount) - 1;
  WCHAR text[64];
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } passedBy[] = {
      {WM_NCHITTEST, 0, MAKELONG(10, 10)},
      {CB_GETCOUNT, 0, 0},
      {CB_GETCURSEL, 0, 0},
      {CB_GETTOPINDEX, 0, 0},
      {CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)},
      {CB_GETLBTEXTLEN, 1, 0},
      {CB_GETITEMDATA, 2, 0},
  };
  const UINT actedOn[] = {WM_COMMAND,   WM_INITDIALOG, WM_DRAWITEM,     WM_PAINT,       WM_CHAR,     WM_SETFOCUS,
                          WM_LBUTTONUP, CB_SETCURSEL,  CB_ADDSTRING,    CB_RESETCONTENT, CB_SETITEMDATA};
  for (const UINT acted : actedOn) {
    EXPECT_EQ(UiRowsLeavingControlMessage(acted), 0u) << acted;
  }
  ForFeaturesAsBuiltThenAllOn([&](bool allOn) {
    const std::vector<BYTE> block(c.ctx->block, c.ctx->block + kSettingsBlockSize);
    const std::uint32_t flags = c.ctx->work->changeFlags;
    int offered = 0;
    for (const auto& m : passedBy) {
      ASSERT_EQ(UiRowsLeavingControlMessage(m.message), kEveryRow) << m.message;
      for (int p = 0; p < c.ctx->pages->count; ++p) {
        PageDescriptor* page = &c.ctx->pages->rows[p];
        for (std::int16_t i = 0; i < page->controlCount; ++i) {
          ControlEntry* control = &page->controls[i];
          const std::uint16_t state = control->state, tip = control->tipStringId;
          const std::uint32_t controlFlags = control->flags;
          for (int row = 0; row < kUcfModuleCount; ++row) {
            std::fill(std::begin(text), std::end(text), u'x');
            EXPECT_EQ(OfferToRow(c.ctx, row, page, control, m.message, m.wParam, m.lParam), 0)
                << "message " << m.message << " row " << row << " page " << page->pageId << " control "
                << control->controlId << (allOn ? " (every feature on)" : "");
            EXPECT_TRUE(std::all_of(std::begin(text), std::end(text), [](WCHAR ch) { return ch == u'x'; }))
                << "message " << m.message << " row " << row << " control " << control->controlId;
            ++offered;
          }
          EXPECT_TRUE(control->state == state && control->tipStringId == tip && control->flags == controlFlags)
              << "message " << m.message << " page " << page->pageId << " control " << control->controlId;
        }
      }
    }
    EXPECT_GT(offered, 7000);
    EXPECT_EQ(std::memcmp(block.data(), c.ctx->block, kSettingsBlockSize), 0) << (allOn ? "every feature on" : "");
    EXPECT_EQ(c.ctx->work->changeFlags, flags) << (allOn ? "every feature on" : "");
  });
}

// The UI DLL's table: ten rows, every UI hook present and answering 0 until
// the feature pages fill it; the chapter row keeps an 8-byte buffer.
TEST(UiModuleTable, TenRowsOfTheUi) {
  const UcfModule* rows = UiGetModuleTable();
  for (int i = 0; i < kUcfModuleCount; ++i) {
    EXPECT_NE(rows[i].onUi, nullptr) << i;
    EXPECT_EQ(rows[i].bufferSize, i == UcfRowChapters ? 8 : 0) << i;
    if (rows[i].onUi != nullptr) {
      EXPECT_EQ(rows[i].onUi(nullptr, nullptr, nullptr, WM_COMMAND, 1, 0, nullptr), 0u) << i;
    }
  }
  // The library's handlers serve unchanged where the UI adds nothing.
  EXPECT_EQ(rows[UcfRowQuality].onEvent, UcfQualityOnEvent);
  EXPECT_EQ(rows[UcfRowCustomSize].onEvent, UcfCustomSizeOnEvent);
  EXPECT_EQ(rows[UcfRowFonts].onEvent, UcfFontsOnEvent);
}

}  // namespace
}  // namespace kvdltest

namespace kvdltest {
namespace {

// A spy row in the UI DLL's table: it notes the contexts whose sends reach
// it and the page messages its UI hook sees.
std::vector<SettingsContext*> g_spyEvents;
std::vector<std::uint32_t> g_spyMessages;
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t, void*, void*) {
  g_spyEvents.push_back(ctx);
  return 0;
}
std::uint32_t SpyCommand(SettingsContext* ctx, std::uint16_t, void*) {
  g_spyEvents.push_back(ctx);
  return 0;
}
std::uint32_t SpyUi(SettingsContext*, PageDescriptor* page, ControlEntry*, std::uint32_t message, std::uint64_t,
                    std::int64_t, void*) {
  if (page != nullptr) g_spyMessages.push_back(message);
  return 0;
}

using SeparateTablesTest = SheetTest;

// The settings API DLL links its own copy of the library with its own
// table: a context it makes never reaches the UI's rows.
TEST_F(SeparateTablesTest, ApiDllContextsNeverReachTheUiRows) {
  UcfModule spy[kUcfModuleCount] = {};
  spy[0] = UcfModule{0, nullptr, SpyCommand, SpyUi, SpyEvent};
  UcfSetModuleTable(spy, kUcfModuleCount);
  g_spyEvents.clear();
  g_spyMessages.clear();
  {
    UiContext c(printer_);
    ASSERT_NE(c.ctx, nullptr);
    EXPECT_FALSE(g_spyEvents.empty()) << "event 1 of the UI context";
    OfferToChain(c, c.page(1001), nullptr, WM_TIMER, 0, 0);
    EXPECT_EQ(g_spyMessages, std::vector<std::uint32_t>{WM_TIMER});
  }
  g_spyEvents.clear();
  HMODULE api = LoadLibraryW(u"kvdlexc.dll");
  ASSERT_NE(api, nullptr) << GetLastError();
  using Enable = std::uint32_t (*)(const char*);
  using Disable = std::int32_t (*)(std::uint32_t);
  using GetDevmode = std::int32_t (*)(std::uint32_t, std::uint32_t, DEVMODEW*);
  auto enable = reinterpret_cast<Enable>(GetProcAddress(api, "KVDLDrvEnable"));
  auto disable = reinterpret_cast<Disable>(GetProcAddress(api, "KVDLDrvDisable"));
  auto getDevmode = reinterpret_cast<GetDevmode>(GetProcAddress(api, "KVDLDrvGetDevmode"));
  ASSERT_TRUE(enable != nullptr && disable != nullptr && getDevmode != nullptr);
  const std::uint32_t handle = enable("Sample");
  EXPECT_NE(handle, 0u);
  std::vector<BYTE> devmode(4096);
  getDevmode(handle, 0, reinterpret_cast<DEVMODEW*>(devmode.data()));
  disable(handle);
  FreeLibrary(api);
  EXPECT_TRUE(g_spyEvents.empty());
  EXPECT_EQ(g_spyMessages.size(), 1u);
}

}  // namespace
}  // namespace kvdltest
