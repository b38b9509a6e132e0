// Support of the property-sheet tests: a printer of the sample model with a
// context made as the UI DLL makes one (its feature modules installed from
// the UI's table, the English language DLL, a UI record), ways to offer a
// message to one module row's UI hook or to the whole chain, and the check
// every feature page runs: its hook leaves other controls' commands alone.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "platform/win32.h"

namespace kvdltest {

class SheetTest : public SampleUiTest {
 protected:
  void SetUp() override {
    SampleUiTest::SetUp();
    UiInstallModuleTable();
  }
  void TearDown() override {
    UcfSetModuleTable(nullptr, 0);
    SampleUiTest::TearDown();
  }

  // A full UI context of the printer with the English language DLL.
  struct UiContext : Context {
    explicit UiContext(HANDLE printer) : Context(printer) {
      if (ctx != nullptr && ctx->resDll == nullptr) ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
    }
    UiRecord* record() const { return UiRecordOf(ctx); }
    PageDescriptor* page(std::uint16_t id) const { return CtxFindPage(ctx, static_cast<std::int16_t>(id)); }
  };
};

// One row's UI hook with the row's buffer; 0 for a row without one.
inline std::int64_t OfferToRow(SettingsContext* ctx, int row, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  const HookList& hooks = ctx->work->hookList;
  if (row < 0 || row >= hooks.count || hooks.rows[row].onUi == nullptr) return 0;
  return hooks.rows[row].onUi(ctx, page, control, message, wParam, lParam, hooks.rows[row].buffer);
}
inline std::int64_t OfferToChain(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  return UiRunControlHooks(ctx, page, control, message, wParam, lParam);
}

// Offers each control of the page a WM_COMMAND (BN_CLICKED) of an id no
// control of the page has; the row's hook must answer 0 to every one.
inline void ExpectForeignCommandsIgnored(SettingsContext* ctx, int row, PageDescriptor* page) {
  ASSERT_NE(page, nullptr);
  std::uint16_t foreign = 0xFFF0;
  while (CtxFindControlById(ctx, page, static_cast<std::int16_t>(foreign)) != nullptr) --foreign;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    ControlEntry* control = &page->controls[i];
    EXPECT_EQ(OfferToRow(ctx, row, page, control, WM_COMMAND, foreign, 0), 0)
        << "row " << row << " page " << page->pageId << " control " << control->controlId;
  }
}

// A sheet run through the common property-sheet UI: SheetRunCallback opens
// the context as the UI DLL does (with the English language DLL), marks it
// the document sheet when asked, posts changeFlags and adds the pages of
// kind; its destroy step releases the context.
struct SheetRun {
  HANDLE printer = nullptr;
  std::uint32_t kind = kPageDocumentSheet;
  std::uint32_t changeFlags = 0;
  bool documentSheet = false;
  SettingsContext* ctx = nullptr;
  std::int32_t added = 0;
};
// The run SheetRunCallback serves; a test sets it around DlgRunCommonSheet.
inline SheetRun* g_sheetRun = nullptr;

inline LONG SheetRunCallback(PROPSHEETUI_INFO* info, LPARAM) {
  if (info == nullptr || g_sheetRun == nullptr) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_sheetRun->ctx = CtxOpenWithInfo(g_sheetRun->printer, g_sheetRun->printer, nullptr,
                                        static_cast<std::int32_t>(CallerKindUi), nullptr);
      if (g_sheetRun->ctx == nullptr) return -1;
      if (g_sheetRun->ctx->resDll == nullptr) g_sheetRun->ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
      UiRecord* record = UiRecordOf(g_sheetRun->ctx);
      if (g_sheetRun->documentSheet) record->sheetKind = UiSheetKind::Document;
      record->sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
      record->sheetHandle = info->hComPropSheet;
      if (g_sheetRun->changeFlags != 0) CtxAddChangeFlags(g_sheetRun->ctx, g_sheetRun->changeFlags);
      g_sheetRun->added = DlgAddSheetPages(g_sheetRun->ctx, g_sheetRun->kind);
      return g_sheetRun->added > 0 ? 1 : -1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      CtxReleaseAs(g_sheetRun->ctx, CtxReleaseDestroy);
      g_sheetRun->ctx = nullptr;
      return 1;
    default:
      return 1;
  }
}

// Runs body twice: with the features as built (allOn false), then with
// feature 0 and every feature bit on; the switches are as they were after.
inline void ForFeaturesAsBuiltThenAllOn(const std::function<void(bool allOn)>& body) {
  const int featureWas = EnvSwitchFeature0(0);
  std::uint32_t bitsWere[2] = {};
  for (int bit = 0; bit < 64; ++bit) {
    bitsWere[bit / 32] |= static_cast<std::uint32_t>(EnvTestFeatureBit(bit)) << (bit % 32);
  }
  auto setAll = [&](bool allOn) {
    EnvSwitchFeature0(allOn ? 1 : featureWas);
    for (int bit = 0; bit < 64; ++bit) {
      EnvSwitchFeatureBit(bit, allOn ? 1 : static_cast<int>((bitsWere[bit / 32] >> (bit % 32)) & 1));
    }
  };
  for (const bool allOn : {false, true}) {
    setAll(allOn);
    body(allOn);
  }
  setAll(false);
}

}  // namespace kvdltest
