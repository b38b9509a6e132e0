// The property-sheet engine on a printer of the sample model: which pages a
// sheet gets, page initialisation and its guard, the refresh's preset rule
// and guard, lock indicators and context help, and the document and device
// sheets shown through the common property-sheet UI.
#include "code64/ui64/sheet/sheet_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_context.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "platform/ui/render.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// A stand-in of the common UI's ComPropSheet: counts the pages it is given
// and accepts them unless told to refuse.
int g_added = 0;
bool g_refuse = false;
LONG_PTR StubAdd(HANDLE, UINT function, LPARAM page, LPARAM) {
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE || page == 0) return 0;
  if (g_refuse) return 0;
  ++g_added;
  DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(page));
  return 1;
}

class SheetEngineTest : public SheetTest {
 protected:
  std::int32_t AddPages(SettingsContext* ctx, std::uint32_t kind, bool refuse = false) {
    UiRecord* record = UiRecordOf(ctx);
    record->sheetCallback = reinterpret_cast<void*>(&StubAdd);
    record->sheetHandle = reinterpret_cast<HANDLE>(&g_added);
    g_added = 0;
    g_refuse = refuse;
    return DlgAddSheetPages(ctx, kind);
  }
};

TEST_F(SheetEngineTest, PagesOfEachSheet) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  EXPECT_EQ(AddPages(c, kPageDocumentSheet), 7);
  EXPECT_EQ(g_added, 7);
  EXPECT_EQ(AddPages(c, kPageDeviceSheet), 4);
  // Refused pages are not counted.
  EXPECT_EQ(AddPages(c, kPageDocumentSheet, true), 0);
  // Without the language DLL (none in the driver directory) nothing is
  // added, nor without the common UI's handle.
  FreeLibrary(c->resDll);
  c->resDll = nullptr;
  EXPECT_EQ(AddPages(c, kPageDocumentSheet), 0);
  EXPECT_EQ(g_added, 0);
  c->resDll = LoadLibraryW(u"QX36L7us.dll");
  UiRecordOf(c)->sheetHandle = nullptr;
  EXPECT_EQ(DlgAddSheetPages(c, kPageDocumentSheet), 0);
}

// A rule that disables the finishing page's symbol leaves the page out.
TEST(SheetPagesByRule, DisabledPageIsLeftOut) {
  ModelContext model(ReadSourceFile("models/KX5500AA.KPD") +
                     "\n*Exclusive: {\n  KPD_IDD_FINISH Always NULL NULL NULL NULL NULL NULL\n}\n");
  SettingsContext* ctx = model.ctx();
  ASSERT_NE(ctx->model, nullptr);
  ASSERT_EQ(UiRecordCreate(ctx), 1);
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  UiRecordOf(ctx)->sheetCallback = reinterpret_cast<void*>(&StubAdd);
  UiRecordOf(ctx)->sheetHandle = reinterpret_cast<HANDLE>(&g_added);
  g_added = 0;
  g_refuse = false;
  EXPECT_EQ(DlgAddSheetPages(ctx, kPageDocumentSheet), 6);
  FreeLibrary(ctx->resDll);
  ctx->resDll = nullptr;
  UiRecordFree(ctx);
}

TEST_F(SheetEngineTest, InitialisationRunsOncePerContext) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  SettingsItem* start = CtxFindItem(c, item::wdmUIStart);
  CtxWriteItemValueId(c, start, 0);
  DlgInitPage(c, nullptr);
  EXPECT_EQ(CtxReadItemValueId(c, start), 1u);
  EXPECT_EQ(start->flags & kItemFlagChangedMask, 0u);
  ASSERT_NE(UiRecordOf(c)->chapterBuffer, nullptr);
  // Bound: the basic page's paper list to its item and node.
  ControlEntry* paper = CtxFindControlById(c, c.page(1002), 2017);
  ASSERT_NE(paper, nullptr);
  EXPECT_NE(paper->item, nullptr);
  EXPECT_NE(paper->node, nullptr);
  // The behaviour words were set; a second run stops at the guard and leaves
  // what was changed since, and item 989 is not written again.
  SettingsItem* orientation = CtxFindItem(c, item::dmOrientation);
  EXPECT_EQ(orientation->changeBits, 0x1030000u);
  orientation->changeBits = 0;
  BYTE* chapters = UiRecordOf(c)->chapterBuffer;
  DlgInitPage(c, nullptr);
  EXPECT_EQ(orientation->changeBits, 0u);
  EXPECT_EQ(start->flags & kItemFlagChangedMask, 0u);
  EXPECT_EQ(UiRecordOf(c)->chapterBuffer, chapters);
}

// The selected preset's name and comment come from the settings ini, cut to
// their items (36 and 512 bytes and the terminator).
TEST_F(SheetEngineTest, PresetTextsBoundedToTheirItems) {
  const std::u16string name(300, u'n'), comment(1024, u'c');
  {
    UiContext c(printer_);
    ASSERT_NE(c.ctx, nullptr);
    const WCHAR* ini = CtxGetSettingsIniPath(c);
    ASSERT_TRUE(IniWriteString(CtxGetPrinterName(c), u"PresetList0Name", name.c_str(), ini));
    ASSERT_TRUE(IniWriteString(CtxGetPrinterName(c), u"PresetList0Comment", comment.c_str(), ini));
    CtxSetItemValueId(c, item::kdmPresetNo, 119);
    DlgInitPage(c, nullptr);
    const auto* storedName = reinterpret_cast<const char*>(CtxGetItemAddress(c, CtxFindItem(c, item::wdmPresetName)));
    const auto* storedComment =
        reinterpret_cast<const char*>(CtxGetItemAddress(c, CtxFindItem(c, item::wdmPresetComment)));
    ASSERT_NE(storedName, nullptr);
    ASSERT_NE(storedComment, nullptr);
    EXPECT_EQ(std::string(storedName), std::string(36, 'n'));
    EXPECT_EQ(std::string(storedComment), std::string(512, 'c'));
  }
}

TEST_F(SheetEngineTest, RefreshDropsThePresetOnOtherChanges) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  DlgInitPage(c, nullptr);
  PageDescriptor* basic = c.page(1002);
  // The sheet as the user sees it (kdmPresentUIMode 0).
  CtxSetItemValue(c, item::kdmPresentUIMode, 0);
  struct Case {
    std::uint16_t changedItem;  // 0: the item of the preset comment edit
    bool initialising;
    std::uint64_t expected;
  } cases[] = {
      {13, false, 118},   // the paper source
      {925, false, 119},  // the preset name
      {0, false, 119},    // the preset comment
      {13, true, 119},    // a refresh while the page initialises does nothing
  };
  for (const Case& k : cases) {
    CtxSetItemValueId(c, item::kdmPresetNo, 119);
    DlgClearItemChanges(c);
    SettingsItem* item = k.changedItem != 0 ? CtxFindItem(c, k.changedItem)
                                            : CtxFindControlById(c, c.page(1007), 2146)->item;
    ASSERT_NE(item, nullptr);
    item->flags |= kItemFlagChanged;
    UiRecordOf(c)->pageInitInProgress = k.initialising ? 1 : 0;
    DlgRefreshPage(c, basic, 0);
    EXPECT_EQ(CtxGetItemValueId(c, item::kdmPresetNo), k.expected) << k.changedItem << " " << k.initialising;
    EXPECT_EQ(DlgAnyItemChanged(c), k.initialising ? 1 : 0);
  }
  UiRecordOf(c)->pageInitInProgress = 0;
}

// Every item's change mark is set (what a full refresh starts from) and
// cleared, the row's other flag bits kept and rows past the table's end left
// alone, whatever mark each item carried and whatever the table's length
// (the walks go several items at a time).
TEST(ItemChangeMarks, SetAndClearedOnEveryItemOfTheTable) {
  constexpr int kPast = 9;
  for (const int count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 2003}) {
    std::vector<SettingsItem> rows(static_cast<std::size_t>(count + kPast));
    std::vector<std::uint64_t> before;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Every mark (0-3) with other bits of the row's flags beside it.
      rows[i].id = i + 1;
      rows[i].flags = (i % 4) | ((i * 0x9E3779B9u) & 0x3FCu) | (i % 3 == 0 ? 0x8000000000000000u : 0);
      before.push_back(rows[i].flags);
    }
    ItemTable table{static_cast<std::int16_t>(count), rows.data(), nullptr};
    SettingsContext ctx{};
    ctx.items = &table;
    DlgMarkEveryItemChanged(&ctx);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint64_t expected =
          static_cast<int>(i) < count ? (before[i] & ~kItemFlagChangedMask) | kItemFlagChanged : before[i];
      ASSERT_EQ(rows[i].flags, expected) << "marked, " << count << " items, row " << i;
    }
    EXPECT_EQ(DlgAnyItemChanged(&ctx), count > 0 ? 1 : 0) << count;
    DlgClearItemChanges(&ctx);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint64_t expected = static_cast<int>(i) < count ? before[i] & ~kItemFlagChangedMask : before[i];
      ASSERT_EQ(rows[i].flags, expected) << "cleared, " << count << " items, row " << i;
    }
    EXPECT_EQ(DlgAnyItemChanged(&ctx), 0) << count;
  }
  // No table, no context: nothing to do.
  SettingsContext none{};
  DlgMarkEveryItemChanged(&none);
  DlgClearItemChanges(&none);
  DlgMarkEveryItemChanged(nullptr);
  DlgClearItemChanges(nullptr);
}

INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The basic page made from its template without the engine: the window holds
// the context, its duplex switch (which transparencies hide) carries a note.
class PageWindowsTest : public SheetEngineTest {
 protected:
  // Another page of the same frame, its controls bound to their windows.
  PageDescriptor* Open(SettingsContext* ctx, std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
    page->hwnd = CreateDialogParamW(ctx->resDll, MAKEINTRESOURCEW(pageId), frame_, PlainDialog, 0);
    for (std::int16_t i = 0; page->hwnd != nullptr && i < page->controlCount; ++i) {
      page->controls[i].hwnd = GetDlgItem(page->hwnd, page->controls[i].controlId);
    }
    return page;
  }
  void Make(SettingsContext* ctx) {
    DlgInitPage(ctx, nullptr);
    // The page's own template, made without the engine's procedure.
    frame_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    page_ = Open(ctx, 1002);
    ASSERT_NE(page_->hwnd, nullptr);
    SetWindowLongPtrW(page_->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    control_ = CtxFindControlBySymbol(ctx, page_, static_cast<std::int16_t>(CtxFindSymbolByName("KPD_FuncSelectDuplex")->number));
    ASSERT_NE(control_, nullptr);
    control_->hwnd = GetDlgItem(page_->hwnd, control_->controlId);
    ASSERT_NE(control_->hwnd, nullptr);
    control_->infoMessageId = 10043;
  }
  // The test's context, released after the page windows: a lock indicator's
  // procedure reads the context while its window is destroyed.
  UiContext& Context() {
    context_ = std::make_unique<UiContext>(printer_);
    return *context_;
  }
  void TearDown() override {
    if (frame_ != nullptr) DestroyWindow(frame_);
    context_.reset();
    SheetEngineTest::TearDown();
  }
  int Indicators() {
    int n = 0;
    for (HWND w = GetWindow(page_->hwnd, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w != control_->hwnd && GetWindowLongPtrW(w, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control_)) ++n;
    }
    return n;
  }
  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
  PageDescriptor* page_ = nullptr;
  ControlEntry* control_ = nullptr;
};

TEST_F(PageWindowsTest, HiddenWithANoteGetsNoIndicator) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  CtxSetItemValueId(c, CtxFindSymbolByName("KPD_kdmMediaType")->itemId,
                    CtxFindValueSymbolByName("KDMKDMMEDIATYPE_2")->valueId);
  DlgRefreshPage(c, page_, 1);
  EXPECT_EQ(control_->state & kControlStateHiddenMask, 1);
  EXPECT_FALSE(IsWindowVisible(control_->hwnd));
  EXPECT_EQ(Indicators(), 0);
  // Greyed but shown with its note: the indicator stands beside it.
  CtxSetItemValueId(c, CtxFindSymbolByName("KPD_kdmMediaType")->itemId,
                    CtxFindValueSymbolByName("KDMKDMMEDIATYPE_257")->valueId);
  control_->node = nullptr;
  control_->state = 0x4;
  EnableWindow(control_->hwnd, TRUE);
  DlgRefreshPage(c, page_, 1);
  EXPECT_EQ(control_->state, 0x4);
  EXPECT_EQ(Indicators(), 1);
}

// A greyed control keeps exactly one indicator over refreshes: a refresh
// that finds its window enabled makes one unless one stands (made by an
// earlier refresh), makes it anew when it was destroyed meanwhile, and
// destroys it when the note went; a second greyed control keeps its own.
TEST_F(PageWindowsTest, IndicatorsStayOnePerControlOverRefreshes) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  control_->node = nullptr;
  control_->state = 0x4;
  ControlEntry* other = nullptr;
  for (std::int16_t i = 0; other == nullptr && i < page_->controlCount; ++i) {
    ControlEntry* k = &page_->controls[i];
    if (k != control_ && k->hwnd != nullptr && k->controlType == control_->controlType) other = k;
  }
  ASSERT_NE(other, nullptr);
  other->node = nullptr;
  other->state = 0x4;
  other->infoMessageId = 10043;
  auto indicatorsOf = [&](const ControlEntry* owner) {
    std::vector<HWND> found;
    for (HWND w = GetWindow(page_->hwnd, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w != owner->hwnd && GetWindowLongPtrW(w, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(owner)) {
        found.push_back(w);
      }
    }
    return found;
  };
  struct Step {
    const char* name;
    std::uint16_t note;
    bool enable;        // the control's window enabled before the refresh
    bool destroyFirst;  // the control's indicator destroyed before the refresh
    std::size_t expected;
  } steps[] = {
      {"made", 10043, true, false, 1},
      {"found again", 10043, true, false, 1},
      {"kept", 10043, false, false, 1},
      {"made anew", 10043, true, true, 1},
      {"note gone", 0, false, false, 0},
      {"note back", 10043, true, false, 1},
  };
  for (const Step& step : steps) {
    control_->infoMessageId = step.note;
    if (step.destroyFirst) {
      for (HWND w : indicatorsOf(control_)) DestroyWindow(w);
    }
    if (step.enable) EnableWindow(control_->hwnd, TRUE);
    EnableWindow(other->hwnd, TRUE);
    DlgRefreshPage(c, page_, 1);
    EXPECT_EQ(indicatorsOf(control_).size(), step.expected) << step.name;
    EXPECT_EQ(indicatorsOf(other).size(), 1u) << step.name;
  }
}

TEST_F(PageWindowsTest, HelpOnlyForShownEnabledControls) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  ui::ResetDriving();
  for (std::uint16_t state : {0x1, 0x4}) {
    control_->state = state;
    DlgShowControlHelp(page_->hwnd, control_->hwnd, WM_HELP);
  }
  EXPECT_TRUE(ui::HelpCalls().empty());
  control_->state = 0;
  DlgShowControlHelp(page_->hwnd, control_->hwnd, WM_HELP);
  ASSERT_EQ(ui::HelpCalls().size(), 1u);
  EXPECT_EQ(ui::HelpCalls()[0].command, HELP_WM_HELP);
  ui::ResetDriving();
}

// A preset list standing beyond the preset count falls back to the first
// entry; the stamp list is not rebuilt while no watermark is on.
TEST_F(PageWindowsTest, ReinitialisationLists) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  ControlEntry* presets = CtxFindControlById(c, Open(c, 1001), 2001);
  ASSERT_NE(presets->hwnd, nullptr);
  ASSERT_EQ(PrsGetPresetCount(c), 0);
  CtxWriteItemValueId(c, presets->item, 120);
  DlgRefreshPresetControls(c);
  EXPECT_EQ(CtxReadItemValueId(c, presets->item), 119u);

  ControlEntry* stamps = CtxFindControlById(c, Open(c, 1003), 2089);
  ASSERT_NE(stamps->hwnd, nullptr);
  CtxSetItemValueId(c, item::kdmFuncSelectWaterMark, 0);
  ASSERT_EQ(PrsCurrentStampIndex(c), -1);
  SendMessageW(stamps->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kept"));
  DlgRefreshStampControls(c);
  EXPECT_EQ(SendMessageW(stamps->hwnd, CB_GETCOUNT, 0, 0), 1);
}

// The page preview repaints when a stamp setting it draws changes while the
// stamp is on: the stamp kind alone (text or image) as well as a slot item;
// nothing marks it while the stamp is off.
TEST_F(PageWindowsTest, PreviewRepaintsForTheStampItsDraws) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  ControlEntry* preview = CtxFindControlById(c, page_, 2039);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->hwnd, nullptr);
  constexpr std::uint16_t kStampOn = 60, kStampAngle = 944;
  struct Case {
    const char* name;
    std::uint64_t on;
    std::uint16_t item;
    std::uint64_t value;
    bool repainted;
  } cases[] = {
      {"kind, stamp on", 1, item::kdmWmKind, 2, true},
      {"angle, stamp on", 1, kStampAngle, 45, true},
      {"kind, stamp off", 0, item::kdmWmKind, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CtxSetItemValueId(c, kStampOn, k.on);
    CtxSetItemValueId(c, item::kdmWmKind, 1);
    CtxSetItemValueId(c, kStampAngle, 0);
    DlgRefreshPage(c, page_, 1);
    ValidateRect(preview->hwnd, nullptr);
    CtxSetItemValueId(c, k.item, k.value);
    DlgRefreshPage(c, page_, 0);
    RECT update{};
    EXPECT_EQ(GetUpdateRect(preview->hwnd, &update, FALSE) != 0, k.repainted);
  }
}

// The layout page's stamp switch takes its label while the overlay button
// is offered.
TEST_F(PageWindowsTest, FixupsAtInitialisation) {
  UiContext& c = Context();
  ASSERT_NE(c.ctx, nullptr);
  ASSERT_NO_FATAL_FAILURE(Make(c));
  PageDescriptor* layout = Open(c, 1003);
  HWND label = GetDlgItem(layout->hwnd, 2088);
  ASSERT_NE(label, nullptr);
  SetWindowTextW(label, u"before");
  // Only WM_INITDIALOG of the page itself.
  DlgPageInitFixups(c, layout, CtxFindControlById(c, layout, 2088), WM_INITDIALOG, 0, 0);
  DlgPageInitFixups(c, layout, nullptr, WM_PAINT, 0, 0);
  WCHAR text[64] = {};
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(std::u16string(text), u"before");
  WCHAR expected[64] = {};
  ResLoadString(c, 563, expected, 64, 0);
  EXPECT_EQ(DlgPageInitFixups(c, layout, nullptr, WM_INITDIALOG, 0, 0), 0);
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(std::u16string(text), std::u16string(expected));
}

// ---- The sheets through the common property-sheet UI ----

class CommonSheetTest : public SheetEngineTest {
 protected:
  void TearDown() override {
    g_sheetRun = nullptr;
    ui::ResetDriving();
    SheetEngineTest::TearDown();
  }
  // Runs the sheet; each step runs at its own idle point while the sheet is
  // shown (so what one posts is handled before the next), then Cancel closes
  // it.
  LONG Run(SheetRun& run, const std::vector<std::function<void(HWND sheet)>>& steps) {
    run.printer = printer_;
    g_sheetRun = &run;
    ui::ResetDriving();
    std::vector<ui::Step> script;
    for (const auto& step : steps) {
      script.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::PropertySheet),
                                ui::Call([&step] { step(GetActiveWindow()); })});
    }
    script.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressCancel()});
    ui::SetScript(script);
    DWORD result = 0;
    LONG answer = DlgRunCommonSheet(nullptr, SheetRunCallback, 0, &result);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    return answer;
  }
};

// Each page in turn: its controls show the rules' hidden and greyed states,
// and the pages come in the table's order.
TEST_F(CommonSheetTest, DocumentSheetShowsItsSevenPages) {
  SheetRun run;
  std::vector<std::uint16_t> shown;
  int checked = 0, hiddenSeen = 0;
  ui::Image picture;
  std::vector<std::function<void(HWND)>> steps;
  for (WPARAM i = 0; i < 7; ++i) {
    steps.push_back([i](HWND sheet) { SendMessageW(sheet, PSM_SETCURSEL, i, 0); });
    steps.push_back([&](HWND) {
      SettingsContext* ctx = run.ctx;
      PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(UiRecordOf(ctx)->currentPage));
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->hwnd, nullptr);
      shown.push_back(page->pageId);
      EXPECT_EQ(UiRecordOf(ctx)->pageInitInProgress, 0);
      for (std::int16_t k = 0; k < page->controlCount; ++k) {
        ControlEntry* control = &page->controls[k];
        if (control->hwnd == nullptr || control->node == nullptr) continue;
        const int hidden = UiIsValueDisabled(ctx, static_cast<const ItemNode*>(control->node), control->controlId);
        ++checked;
        hiddenSeen += hidden;
        EXPECT_EQ(control->state & 0x3, hidden) << page->pageId << "/" << control->controlId;
        EXPECT_EQ(IsWindowVisible(control->hwnd) != 0, hidden == 0) << page->pageId << "/" << control->controlId;
        const bool grey = (control->state & 0xC) != 0;
        if (control->controlId != 2164) {
          EXPECT_EQ(IsWindowEnabled(control->hwnd) != 0, !grey) << page->pageId << "/" << control->controlId;
        }
      }
    });
  }
  steps.push_back([&](HWND sheet) { ASSERT_TRUE(ui::Render(sheet, picture)); });
  LONG answer = Run(run, steps);
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_EQ(run.added, 7);
  EXPECT_EQ(shown, (std::vector<std::uint16_t>{1001, 1002, 1003, 1004, 1005, 1006, 1010}));
  EXPECT_GT(picture.width, 0);
  EXPECT_GT(checked, 100);
  EXPECT_GT(hiddenSeen, 0);
}

TEST_F(CommonSheetTest, DeviceSheetPagesInTableOrder) {
  SheetRun run;
  run.kind = kPageDeviceSheet;
  std::vector<std::uint16_t> shown;
  Run(run, {[&](HWND sheet) {
    for (WPARAM i = 0; i < 4; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, i, 0);
      shown.push_back(UiRecordOf(run.ctx)->currentPage);
    }
  }});
  EXPECT_EQ(run.added, 4);
  EXPECT_EQ(shown, (std::vector<std::uint16_t>{1011, 1009, 1008, 1015}));
}

std::u16string Text(HWND hwnd) {
  WCHAR text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}
RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

TEST_F(CommonSheetTest, PresetButtons) {
  // The update bit alone turns OK into the update button.
  SheetRun update;
  update.changeFlags = kChangePresetUpdate;
  Run(update, {[&](HWND sheet) {
    EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(sheet, kPresetRegisterId), nullptr);
    HWND ok = GetDlgItem(sheet, kPresetUpdateId);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Text(ok), u"Update Preset");
    // OK saves the preset first; the first page's initialisation keeps that.
    EXPECT_NE(CtxGetChangeFlags(update.ctx) & kChangePresetBeforeOk, 0u);
    EXPECT_EQ(CtxGetChangeFlags(update.ctx) & kChangePresetUpdate, 0u);
  }});
  // Both bits: a register button left of the widened OK, which becomes the
  // update button.
  SheetRun both;
  both.changeFlags = kChangePresetUpdate | kChangePresetRegister;
  Run(both, {[&](HWND sheet) {
    HWND ok = GetDlgItem(sheet, kPresetUpdateId);
    HWND cancel = GetDlgItem(sheet, IDCANCEL);
    HWND reg = GetDlgItem(sheet, kPresetRegisterId);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(Text(reg), u"Save as Preset");
    RECT o = ScreenRect(ok), c = ScreenRect(cancel), r = ScreenRect(reg);
    EXPECT_EQ(o.right - o.left, (c.right - c.left) * 4 / 3);
    EXPECT_EQ(r.left, 2 * o.left - c.left);
    EXPECT_EQ(r.top, o.top);
    EXPECT_EQ(r.right - r.left, o.right - o.left);
  }});
}

}  // namespace
}  // namespace kvdltest
