// A control's value change run through the sample model's alerts and
// consequences, the item events of consequences, and the sub-dialog
// launcher's undo level, events and sheet notices; message boxes and
// dialogs are answered by scripts of the headless window system.
#include "code64/ui64/sheet/value_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/model_context.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// The events and UI hook codes the feature modules were sent, recorded by a
// spy in front of the UI's row 0.
std::vector<std::uint32_t> g_events;
std::vector<std::pair<std::uint32_t, std::uint16_t>> g_hooks;  // code, control id
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  g_events.push_back(code);
  return UiGetModuleTable()[0].onEvent != nullptr ? UiGetModuleTable()[0].onEvent(ctx, code, payload, buffer) : 0;
}
std::uint32_t SpyUi(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                    std::uint64_t wParam, std::int64_t lParam, void* buffer) {
  if (message == kHookChangeRefused) g_hooks.emplace_back(static_cast<std::uint32_t>(wParam), control != nullptr ? control->controlId : 0);
  auto next = UiGetModuleTable()[0].onUi;
  return next != nullptr ? next(ctx, page, control, message, wParam, lParam, buffer) : 0;
}

// A window standing for the caller's sheet: counts PSM_CHANGED.
int g_changed = 0;
LRESULT SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ValueChangeTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onEvent = &SpyEvent;
    g_spyTable[0].onUi = &SpyUi;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    DlgInstallItemEvents();
    g_events.clear();
    g_hooks.clear();
    g_changed = 0;
  }
  void TearDown() override {
    ui::ResetDriving();
    RuleGetSources().builtInFunc = nullptr;
    SheetTest::TearDown();
  }
  static std::uint16_t ValueId(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }
  static std::uint64_t Value(SettingsContext* ctx, std::uint16_t item) { return CtxGetItemValueId(ctx, item); }
  // The page's control bound to the item, with its node (after page
  // initialisation).
  static ControlEntry* ControlOf(SettingsContext*, PageDescriptor* page, std::uint16_t item) {
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* c = &page->controls[i];
      if (c->item != nullptr && c->item->id == item && c->node != nullptr) return c;
    }
    return nullptr;
  }
  static void Answer(std::vector<int> buttons) {
    std::vector<ui::Step> steps;
    for (int b : buttons) steps.push_back({ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(b)});
    ui::SetScript(steps);
  }
  static int Count(std::uint32_t event) {
    return static_cast<int>(std::count(g_events.begin(), g_events.end(), event));
  }
  static void ExpectNoFailures() {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
  // A paper that tray 1 does not hold: its alert is the information box.
  static std::uint64_t PaperNotInTray1(SettingsContext* ctx, ControlEntry* paper) {
    const auto* node = static_cast<const ItemNode*>(paper->node);
    const std::uint64_t saved = Value(ctx, item::dmPaperSize);
    std::uint64_t found = 0;
    for (const char* name : {"KDMPAPERSIZE_8", "KDMPAPERSIZE_9", "KDMPAPERSIZE_11", "KDMPAPERSIZE_1",
                             "KDMPAPERSIZE_5", "KDMPAPERSIZE_20"}) {
      const ValueNameRow* row = CtxFindValueSymbolByName(name);
      if (row == nullptr) continue;
      CtxSetItemValueId(ctx, item::dmPaperSize, row->valueId);
      if (RuleGetActiveAlert(node, ctx) == 373) {
        found = row->valueId;
        break;
      }
    }
    CtxSetItemValueId(ctx, item::dmPaperSize, saved);
    return found;
  }
};

// Tray 1 as source and a paper tray 1 does not hold: the information box
// shows and the paper stays, whatever the box answered.
TEST_F(ValueChangeTest, InformationAlertKeepsThePaper) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  PageDescriptor* basic = c.page(1002);
  ControlEntry* paper = CtxFindControlById(c, basic, 2017);
  ASSERT_NE(paper, nullptr);
  CtxSetItemValueId(c, item::dmDefaultSource, ValueId("KDMDEFAULTSOURCE_1"));
  // Tray 1 loaded with Legal, which neither default paper (A4, Letter) is.
  CtxSetItemValueId(c, item::kdmTray1Paper, ValueId("KDMTRAY1PAPER_5"));
  const std::uint64_t size = PaperNotInTray1(c, paper);
  ASSERT_NE(size, 0u) << "no paper of the list is missing from tray 1";
  Answer({IDOK});
  EXPECT_EQ(DlgSetControlValue(c, basic, paper, size), 0);
  EXPECT_EQ(Value(c, item::dmPaperSize), size);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(ui::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
  EXPECT_EQ(ui::MessageBoxes()[0].caption, u"Sample");
  EXPECT_EQ(Count(42), 0);
  EXPECT_TRUE(g_hooks.empty());
  ExpectNoFailures();
}

// Stapling on A3 asks Yes/No: either answer undoes the change in mode 1,
// then the answer's action runs, event 42 and kHookChangeRefused report it.
TEST_F(ValueChangeTest, YesNoAlertUndoesWhateverTheAnswer) {
  for (int answer : {IDYES, IDNO}) {
    UiContext c(printer_);
    DlgInitPage(c, nullptr);
    PageDescriptor* finish = c.page(1004);
    ControlEntry* staple = ControlOf(c, finish, item::kdmFuncSelectStaple);
    ASSERT_NE(staple, nullptr);
    CtxSetItemValueId(c, item::dmPaperSize, ValueId("KDMPAPERSIZE_8"));
    CtxSetItemValueId(c, item::kdmFuncSelectStaple, 0);
    g_events.clear();
    g_hooks.clear();
    ui::ResetDriving();
    Answer({answer});
    EXPECT_EQ(DlgSetControlValue(c, finish, staple, 1), 1) << answer;
    EXPECT_EQ(Value(c, item::kdmFuncSelectStaple), 0u) << answer;
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(Count(42), 1);
    ASSERT_EQ(g_hooks.size(), 1u);
    EXPECT_EQ(g_hooks[0].first, 374u);
    EXPECT_EQ(g_hooks[0].second, staple->controlId);
    ExpectNoFailures();
  }
}

// Mode 0 never sets a value but still refuses.
TEST_F(ValueChangeTest, ModeZeroTestsWithoutSetting) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  PageDescriptor* finish = c.page(1004);
  ControlEntry* staple = ControlOf(c, finish, item::kdmFuncSelectStaple);
  ASSERT_NE(staple, nullptr);
  CtxSetItemValueId(c, item::dmPaperSize, ValueId("KDMPAPERSIZE_8"));
  CtxSetItemValueId(c, item::kdmFuncSelectStaple, 1);
  Answer({IDNO});
  EXPECT_EQ(DlgOnValueChanged(c, finish, staple, 0, 0), 1);
  EXPECT_EQ(Value(c, item::kdmFuncSelectStaple), 1u) << "mode 0 puts nothing back";
  // No page, or a control without node: no test at all.
  EXPECT_EQ(DlgOnValueChanged(c, nullptr, staple, 0, 1), 0);
  ControlEntry bare = *staple;
  bare.node = nullptr;
  EXPECT_EQ(DlgOnValueChanged(c, finish, &bare, 0, 1), 0);
  EXPECT_EQ(Value(c, item::kdmFuncSelectStaple), 0u) << "its set still happens";
  EXPECT_EQ(ui::MessageBoxes().size(), 1u);
  ExpectNoFailures();
}

// The OK/Cancel warning on the media list: OK keeps the transparency and
// its action turns duplex off; Cancel puts the media back and its action
// makes it plain.
TEST_F(ValueChangeTest, OkCancelWarningOnAList) {
  const std::uint64_t transparency = ValueId("KDMKDMMEDIATYPE_2");
  for (int answer : {IDOK, IDCANCEL}) {
    UiContext c(printer_);
    DlgInitPage(c, nullptr);
    PageDescriptor* basic = c.page(1002);
    ControlEntry* media = ControlOf(c, basic, item::kdmMediaType);
    if (media == nullptr) {
      for (std::int16_t i = 0; i < c->pages->count && media == nullptr; ++i) {
        media = ControlOf(c, &c->pages->rows[i], item::kdmMediaType), basic = &c->pages->rows[i];
      }
    }
    ASSERT_NE(media, nullptr);
    CtxSetItemValueId(c, item::kdmFuncSelectDuplex, 1);
    CtxSetItemValueId(c, item::kdmMediaType, ValueId("KDMKDMMEDIATYPE_1"));
    ui::ResetDriving();
    Answer({answer});
    const int refused = DlgSetControlValue(c, basic, media, transparency);
    if (answer == IDOK) {
      EXPECT_EQ(refused, 0);
      EXPECT_EQ(Value(c, item::kdmMediaType), transparency);
      EXPECT_EQ(Value(c, item::kdmFuncSelectDuplex), 0u);
    } else {
      EXPECT_EQ(refused, 1);
      EXPECT_EQ(Value(c, item::kdmMediaType), ValueId("KDMKDMMEDIATYPE_1"));
      EXPECT_EQ(Value(c, item::kdmFuncSelectDuplex), 1u);
    }
    ExpectNoFailures();
  }
}

// A numeric edit's box waits for message 32769, which carries the value to
// put back: OK keeps the change, Cancel restores it with the refusal steps.
TEST_F(ValueChangeTest, NumericEditAlertAnswerDecides) {
  const std::uint64_t transparency = ValueId("KDMKDMMEDIATYPE_2");
  const std::uint64_t plain = ValueId("KDMKDMMEDIATYPE_1");
  for (int answer : {IDOK, IDCANCEL}) {
    UiContext c(printer_);
    DlgInitPage(c, nullptr);
    PageDescriptor* page = nullptr;
    ControlEntry* media = nullptr;
    for (std::int16_t i = 0; i < c->pages->count && media == nullptr; ++i) {
      page = &c->pages->rows[i];
      media = ControlOf(c, page, item::kdmMediaType);
    }
    ASSERT_NE(media, nullptr);
    media->controlType = 63;
    CtxSetItemValueId(c, item::kdmFuncSelectDuplex, 1);
    CtxSetItemValueId(c, item::kdmMediaType, plain);
    g_events.clear();
    g_hooks.clear();
    ui::ResetDriving();
    // Nothing shows and nothing is refused at the change itself.
    EXPECT_EQ(DlgSetControlValue(c, page, media, transparency), 0);
    EXPECT_TRUE(ui::MessageBoxes().empty());
    EXPECT_EQ(Value(c, item::kdmMediaType), transparency);
    MSG posted{};
    ASSERT_TRUE(PeekMessageW(&posted, nullptr, kMsgShowAlert, kMsgShowAlert, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(LOWORD(posted.wParam), media->controlId);
    Answer({answer});
    DlgShowPendingAlert(c, page, posted.wParam, posted.lParam);
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    if (answer == IDOK) {
      EXPECT_EQ(Value(c, item::kdmMediaType), transparency);
      EXPECT_EQ(Value(c, item::kdmFuncSelectDuplex), 0u) << "OK's action";
      EXPECT_TRUE(g_hooks.empty());
    } else {
      EXPECT_EQ(Value(c, item::kdmMediaType), plain) << "the refused value goes back";
      EXPECT_EQ(Value(c, item::kdmFuncSelectDuplex), 1u);
      EXPECT_EQ(Count(42), 1);
      ASSERT_EQ(g_hooks.size(), 1u);
      EXPECT_EQ(g_hooks[0].first, 372u);
    }
    ExpectNoFailures();
  }
}

// An alert whose message id is not in the message table shows no box and,
// its answer 0 matching no keep rule, undoes the change.
TEST_F(ValueChangeTest, MissingMessageShowsNothingAndUndoes) {
  UiContext c(printer_);
  DlgInitPage(c, nullptr);
  PageDescriptor* page = nullptr;
  ControlEntry* media = nullptr;
  for (std::int16_t i = 0; i < c->pages->count && media == nullptr; ++i) {
    page = &c->pages->rows[i];
    media = ControlOf(c, page, item::kdmMediaType);
  }
  ASSERT_NE(media, nullptr);
  // Copies of the node, its rule record and its alert row, the row naming a
  // message the table does not hold.
  const auto* node = static_cast<const ItemNode*>(media->node);
  const RuleNode* rule = MdlNodeRule(node);
  ASSERT_NE(rule, nullptr);
  alignas(8) BYTE rowCopy[sizeof(AlertRow)], ruleCopy[sizeof(RuleNode)], nodeCopy[sizeof(ItemNode)];
  std::memcpy(rowCopy, ImgPtr(rule, offsetof(RuleNode, alerts)), sizeof rowCopy);
  ImgWrite<std::uint16_t>(rowCopy, offsetof(AlertRow, messageId), 999);
  std::memcpy(ruleCopy, rule, sizeof ruleCopy);
  ImgWrite<std::uintptr_t>(ruleCopy, offsetof(RuleNode, alerts), reinterpret_cast<std::uintptr_t>(rowCopy));
  std::memcpy(nodeCopy, node, sizeof nodeCopy);
  ImgWrite<std::uintptr_t>(nodeCopy, kNodeRule, reinterpret_cast<std::uintptr_t>(ruleCopy));
  ControlEntry control = *media;
  control.node = nodeCopy;
  EXPECT_EQ(DlgShowAlert(c, reinterpret_cast<const AlertRow*>(rowCopy), nullptr), 0);
  CtxSetItemValueId(c, item::kdmFuncSelectDuplex, 1);
  CtxSetItemValueId(c, item::kdmMediaType, ValueId("KDMKDMMEDIATYPE_1"));
  EXPECT_EQ(DlgSetControlValue(c, page, &control, ValueId("KDMKDMMEDIATYPE_2")), 1);
  EXPECT_EQ(Value(c, item::kdmMediaType), ValueId("KDMKDMMEDIATYPE_1"));
  EXPECT_TRUE(ui::MessageBoxes().empty());
  ExpectNoFailures();
}

// Item events: 2 marks every page changed, 1, 3 and 4 the paper follow-up,
// any other code goes to the modules' commands; a consequence assigning
// item 1018 raises one.
TEST_F(ValueChangeTest, ItemEvents) {
  UiContext c(printer_);
  CtxClearChangeFlags(c, 0x10000000);
  DlgRaiseItemEvent(c, 2);
  EXPECT_NE(CtxGetChangeFlags(c) & 0x10000000, 0u);
  DlgRaiseItemEvent(nullptr, 2);
  ModelContext model(ReadSourceFile("models/KX5500AA.KPD") +
                     "\n*Action 90=RaiseAll: { KPD_BuiltInFunc 2 }\n*Transact 90=RaiseOnCopies: { NULL RaiseAll }\n"
                     "*Exclusive: {\n  KPD_Copies NULL NULL NULL NULL RaiseOnCopies NULL NULL\n}\n");
  SettingsContext* ctx = model.ctx();
  ASSERT_NE(ctx->model, nullptr);
  CtxClearChangeFlags(ctx, 0x10000000);
  const ItemNode* copies = MdlFindItemNode(CtxFindSymbolByName("KPD_Copies")->itemId, ctx);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(DlgResolveConflict(ctx, nullptr, copies, 0), 0);
  EXPECT_NE(CtxGetChangeFlags(ctx) & 0x10000000, 0u) << "item 1018's assignment raised event 2";
}

// The launcher over a caller page whose sheet counts PSM_CHANGED.
class LauncherTest : public ValueChangeTest {
 protected:
  void SetUp() override {
    ValueChangeTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &SheetProc;
    wc.lpszClassName = u"LauncherSheet";
    RegisterClassW(&wc);
    sheet_ = CreateWindowExW(0, u"LauncherSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    caller_ = CreateWindowExW(0, u"LauncherSheet", u"", WS_CHILD, 0, 0, 300, 200, sheet_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(sheet_);
    ValueChangeTest::TearDown();
  }
  // The basic page stands as the caller, bound to the child window.
  void Call(SettingsContext* ctx) {
    DlgInitPage(ctx, nullptr);
    UiRecordOf(ctx)->currentPage = 1002;
    CtxFindPage(ctx, 1002)->hwnd = caller_;
  }
  static void PushCall(std::vector<ui::Step>& steps, ui::Expect expect, std::function<void()> call) {
    steps.push_back({expect, ui::Call(std::move(call))});
  }
  HWND sheet_ = nullptr;
  HWND caller_ = nullptr;
};

// Cancelling a dialog that changed settings puts them back exactly, sends
// event 34 and leaves the sheet unmarked.
TEST_F(LauncherTest, CancelRestoresTheSettings) {
  UiContext c(printer_);
  Call(c);
  const std::vector<BYTE> before(c->block, c->block + CtxGetSettingsBlockSize());
  std::vector<ui::Step> steps;
  const ui::Expect rotation = ui::ModalWindow(ui::ModalKind::Dialog, 1012);
  PushCall(steps, rotation, [&c]() {
    CtxSetItemValueId(c, item::kdmFuncSelectDuplex, 1);
    CtxSetItemValueId(c, item::dmPaperSize, ValueId("KDMPAPERSIZE_8"));
  });
  steps.push_back({rotation, ui::PressCancel()});
  ui::SetScript(steps);
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 1012, caller_), IDCANCEL);
  ExpectNoFailures();
  EXPECT_EQ(ui::StepsLeft(), 0u);
  EXPECT_EQ(std::memcmp(before.data(), c->block, before.size()), 0);
  EXPECT_EQ(Count(34), 1);
  EXPECT_EQ(Count(35), 0);
  EXPECT_EQ(g_changed, 0);
  EXPECT_EQ(UiRecordOf(c)->currentPage, 1002);
  EXPECT_EQ(PrsPopUndo(c, 0), 1) << "only page initialisation's level is left";
  EXPECT_EQ(PrsPopUndo(c, 0), 0);
}

// Accepting keeps the settings and marks the caller's sheet changed, but
// not for the status and version dialogs.
TEST_F(LauncherTest, AcceptKeepsAndMarksTheSheet) {
  struct Case {
    std::uint16_t dialog;
    int changed;
  };
  for (const Case& k : {Case{1012, 1}, Case{1020, 0}, Case{1025, 0}}) {
    UiContext c(printer_);
    Call(c);
    g_events.clear();
    g_changed = 0;
    ui::ResetDriving();
    std::vector<ui::Step> steps;
    const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, k.dialog);
    PushCall(steps, dialog, [&c]() { CtxSetItemValueId(c, item::kdmFuncSelectDuplex, 1); });
    steps.push_back({dialog, ui::PressOk()});
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(c, 4, k.dialog, caller_), IDOK) << k.dialog;
    ExpectNoFailures();
    EXPECT_EQ(Value(c, item::kdmFuncSelectDuplex), 1u) << k.dialog;
    EXPECT_EQ(Count(35), 1) << k.dialog;
    EXPECT_EQ(Count(34), 0) << k.dialog;
    EXPECT_EQ(g_changed, k.changed) << k.dialog;
  }
}

// The user-settings group opens as one sheet at the page asked for; the
// detail pages as one sheet in table order.
TEST_F(LauncherTest, NestedSheets) {
  UiContext c(printer_);
  Call(c);
  std::vector<std::uint16_t> shown;
  int tabs = 0;
  const ui::Expect sheet = ui::ModalWindow(ui::ModalKind::PropertySheet);
  auto look = [&]() {
    shown.push_back(UiRecordOf(c)->currentPage);
    tabs = static_cast<int>(SendMessageW(GetDlgItem(ui::InnermostModal().window, kPropSheetTabId), TCM_GETITEMCOUNT, 0, 0));
  };
  std::vector<ui::Step> steps;
  PushCall(steps, sheet, look);
  steps.push_back({sheet, ui::PressCancel()});
  ui::SetScript(steps);
  DlgOpenSubDialog(c, 4, 1021, caller_);
  ExpectNoFailures();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 1021);
  EXPECT_EQ(tabs, 4);

  shown.clear();
  steps.clear();
  ui::ResetDriving();
  for (int i = 0; i < 4; ++i) {
    steps.push_back({sheet, ui::Select(kPropSheetTabId, i)});
    PushCall(steps, sheet, look);
  }
  steps.push_back({sheet, ui::PressCancel()});
  ui::SetScript(steps);
  DlgOpenSubDialog(c, 0x10, 1003, caller_);
  ExpectNoFailures();
  EXPECT_EQ(shown, (std::vector<std::uint16_t>{1002, 1003, 1004, 1005}));
  EXPECT_EQ(tabs, 4);
  EXPECT_EQ(UiRecordOf(c)->currentPage, 1002);
}

// A model that disables page 1021 starts the group at its first page.
TEST_F(LauncherTest, DisabledStartPageStartsTheGroupAtItsFirst) {
  machine_.WriteFile(plat::DriverDirectory() + u"\\KX5500AA.KPD",
                     SampleModelText() + "\n*Exclusive: {\n  KPD_IDD_DIALOG_USER_PQC Always NULL NULL NULL NULL NULL NULL\n}\n");
  UiContext c(printer_);
  Call(c);
  std::uint16_t first = 0;
  int tabs = 0;
  const ui::Expect sheet = ui::ModalWindow(ui::ModalKind::PropertySheet);
  std::vector<ui::Step> steps;
  PushCall(steps, sheet, [&]() {
    first = UiRecordOf(c)->currentPage;
    tabs = static_cast<int>(SendMessageW(GetDlgItem(ui::InnermostModal().window, kPropSheetTabId), TCM_GETITEMCOUNT, 0, 0));
  });
  steps.push_back({sheet, ui::PressCancel()});
  ui::SetScript(steps);
  DlgOpenSubDialog(c, 4, 1021, caller_);
  ExpectNoFailures();
  EXPECT_EQ(first, 1038);
  EXPECT_EQ(tabs, 3);
}

// A consequence that opened a follow-up dialog does not run again for its
// node while the dialog is open; the dialog's closing clears the guard.
TEST_F(LauncherTest, FollowUpGuard) {
  machine_.WriteFile(plat::DriverDirectory() + u"\\KX5500AA.KPD",
                     SampleModelText() +
                         "\n*Action 90=ShowRotation: { KPD_IDD_DIALOG_ROTATION 0 }\n"
                         "*Transact 90=OpenRotation: { NULL ShowRotation }\n"
                         "*Exclusive: {\n  KPD_Copies NULL NULL NULL NULL OpenRotation NULL NULL\n}\n");
  UiContext c(printer_);
  Call(c);
  PageDescriptor* basic = c.page(1002);
  const void* copies = MdlFindItemNode(CtxFindSymbolByName("KPD_Copies")->itemId, c);
  ASSERT_NE(copies, nullptr);
  int inner = -1;
  const ui::Expect rotation = ui::ModalWindow(ui::ModalKind::Dialog, 1012);
  std::vector<ui::Step> steps;
  PushCall(steps, rotation, [&]() { inner = DlgResolveConflict(c, basic, copies, 0); });
  steps.push_back({rotation, ui::PressCancel()});
  steps.push_back({rotation, ui::PressCancel()});
  ui::SetScript(steps);
  EXPECT_EQ(DlgResolveConflict(c, basic, copies, 0), 1);
  EXPECT_EQ(inner, 0) << "guarded while the dialog is open";
  EXPECT_EQ(UiRecordOf(c)->followUpOpen, 0) << "Cancel cleared the guard";
  EXPECT_EQ(DlgResolveConflict(c, basic, copies, 0), 1);
  ExpectNoFailures();
  EXPECT_EQ(ui::StepsLeft(), 0u);
}

// A preset chosen by a consequence is applied and list 2001 follows; when
// the alert's refusal chose it, the hook hears of list 2001.
TEST_F(LauncherTest, PresetFollowsConsequencesAndRefusals) {
  machine_.WriteFile(plat::DriverDirectory() + u"\\KX5500AA.KPD",
                     SampleModelText() +
                         "\n*Action 91=PickPreset: { KPD_PresetNo KDMPRESETNO_1 }\n"
                         "*Transact 91=PresetOnCopies: { NULL PickPreset }\n"
                         "*Judge 90=CopiesMany: KPD_Copies > 5\n"
                         "*AlertAction 90=CopiesAnswers: { IDNOBUTTON PresetOnCopies NULL NULL }\n"
                         "*Alert 90=CopiesAlert: { CopiesMany KPD_Msg374Message MB_ICONQUESTION MB_YESNO AlertAtOnce "
                         "CopiesAnswers }\n"
                         "*Exclusive: {\n  KPD_Copies NULL NULL NULL CopiesAlert PresetOnCopies NULL NULL\n}\n");
  UiContext c(printer_);
  Call(c);
  PageDescriptor* preset = c.page(1001);
  ControlEntry* edit = nullptr;
  for (std::int16_t i = 0; i < c->pages->count && edit == nullptr; ++i) edit = ControlOf(c, &c->pages->rows[i], 12);
  ASSERT_NE(edit, nullptr);
  // The copies as a spin bar would set them: the box shows at once.
  ControlEntry spin = *edit;
  spin.controlType = 23;
  ControlEntry* copies = &spin;
  ControlEntry* list = CtxFindControlById(c, preset, 2001);
  ASSERT_NE(list, nullptr);
  list->hwnd = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 100, 100, sheet_, nullptr, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));

  CtxSetItemValueId(c, item::kdmPresetNo, 119);
  EXPECT_EQ(DlgSetControlValue(c, preset, copies, 2), 0);
  EXPECT_EQ(Value(c, item::kdmPresetNo), 120u);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 1);

  CtxSetItemValueId(c, item::kdmPresetNo, 119);
  SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
  Answer({IDNO});
  EXPECT_EQ(DlgSetControlValue(c, preset, copies, 9), 1);
  EXPECT_EQ(Value(c, item::dmCopies), 2u);
  EXPECT_EQ(Value(c, item::kdmPresetNo), 120u);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(g_hooks.size(), 1u);
  EXPECT_EQ(g_hooks[0].second, 2001);
  ExpectNoFailures();
}

TEST(FilePages, ExtensionsAndFiles) {
  PageDescriptor settings{};
  settings.flags = 0x200;
  PageDescriptor overlay{};
  overlay.pageId = 1037;
  overlay.flags = 0x4;
  EXPECT_EQ(DlgIsFilePage(&settings), 1);
  EXPECT_EQ(DlgIsNotFilePage(&overlay), 1);
  struct Case {
    const PageDescriptor* page;
    const char16_t* name;
    int expected;
  };
  const Case cases[] = {
      {&settings, u".QsT", 1}, {&settings, u".qst", 1}, {&settings, u"xqst", 0}, {&settings, u".qsd", 0},
      {&settings, u".q", 0},   {&overlay, u".QPO", 1},  {&overlay, u".qst", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(DlgHasPageExtension(k.page, k.name), k.expected) << plat::ToUtf8(k.name);
  EXPECT_EQ(DlgHasPatternExtension(u"*.*", u"abcd"), 1);
  EXPECT_EQ(DlgHasPatternExtension(u"*.qst", u".QST"), 1);
  EXPECT_EQ(DlgHasPatternExtension(u"*.qst", u".Qs"), 0);
}

TEST_F(ValueChangeTest, FileExistsOpensTheWidePath) {
  const std::u16string path = plat::DriverDirectory() + u"\\\u00fcber\u20ac\u4e2d.qpo";
  machine_.WriteFile(path, "x");
  EXPECT_EQ(DlgFileExists(path.c_str()), 1);
  EXPECT_EQ(DlgFileExists((path + u"x").c_str()), 0);
  EXPECT_EQ(DlgFileExists(u""), 0);
}

}  // namespace
}  // namespace kvdltest
