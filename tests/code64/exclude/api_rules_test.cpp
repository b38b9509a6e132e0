// The settings API's rule and UI tests on printers of the sample model:
// which node speaks for a setting, offered settings and controls, shown
// settings, alerts with a trial value, and the terminal-server modes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api_printer_fixture.h"
#include "code64/exclude/api_rules.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "platform/spooler/devmode.h"

namespace kvdltest {
namespace {

std::uint16_t ItemOf(const char* symbolName) {
  const SymbolRow* row = CtxFindSymbolByName(symbolName);
  return row != nullptr ? row->itemId : 0;
}

// The sample's controls carry control symbols, which have no model node and
// no rule of their own; a control of the context's page copy rebound to the
// punch setting's symbol stands for a control with a node and a rule.
class ApiRulesTest : public ApiPrinterTest {
 protected:
  ControlEntry* ControlOf(std::uint16_t setting, PageDescriptor** page) {
    const ItemControlRow* row = CtxFindItemControl(static_cast<std::int16_t>(setting));
    *page = row != nullptr ? CtxFindPage(ctx_, row->pageId) : nullptr;
    return *page != nullptr ? CtxFindControlById(ctx_, *page, row->controlId) : nullptr;
  }
  std::uint16_t PunchSymbol() {
    const ItemNode* node = MdlFindItemNode(ItemOf("KPD_PunchType"), ctx_);
    return node != nullptr ? static_cast<std::uint16_t>(MdlNodeSymbol(node)) : 0;
  }
};

TEST_F(ApiRulesTest, EffectiveNodeFollowsTheControlOnSheetPages) {
  Open("Office");
  const std::uint16_t punchSymbol = PunchSymbol();
  const ItemNode* punch = MdlFindItemNode(ItemOf("KPD_PunchType"), ctx_);
  ASSERT_NE(punch, nullptr);
  // Settings 13 (page flags 0x11), 128 (0x20) and 65 (0x4) of the item-control table.
  struct Case {
    std::uint16_t setting;
    bool viaControl;
  };
  const Case cases[] = {{13, true}, {128, true}, {65, false}};
  for (const Case& c : cases) {
    PageDescriptor* page = nullptr;
    ControlEntry* control = ControlOf(c.setting, &page);
    ASSERT_NE(control, nullptr) << c.setting;
    // As the sample binds it: the control symbol has no node, the setting's own speaks.
    EXPECT_EQ(ApiGetEffectiveNode(c.setting, ctx_), MdlFindItemNode(c.setting, ctx_)) << c.setting;
    const std::uint16_t symbol = control->symbol;
    control->symbol = punchSymbol;
    EXPECT_EQ(ApiGetEffectiveNode(c.setting, ctx_), c.viaControl ? punch : MdlFindItemNode(c.setting, ctx_))
        << c.setting;
    // Without bits 0 and 5 the page's control never speaks.
    const std::uint32_t flags = page->flags;
    page->flags &= ~static_cast<std::uint32_t>(kPageDocumentSheet | kPageUserSettings);
    EXPECT_EQ(ApiGetEffectiveNode(c.setting, ctx_), MdlFindItemNode(c.setting, ctx_)) << c.setting;
    page->flags = flags;
    control->symbol = symbol;
  }
  // A setting outside the table: its own node.
  const std::uint16_t staple = ItemOf("KPD_FuncSelectStaple");
  ASSERT_EQ(CtxFindItemControl(static_cast<std::int16_t>(staple)), nullptr);
  EXPECT_EQ(ApiGetEffectiveNode(staple, ctx_), MdlFindItemNode(staple, ctx_));
  EXPECT_EQ(ApiGetEffectiveNode(0, ctx_), nullptr);

  // Binding stores the node of the control's symbol in the control entry.
  PageDescriptor* page = nullptr;
  ControlEntry* control = ControlOf(13, &page);
  control->node = nullptr;
  control->symbol = punchSymbol;
  ApiBindControlNode(13, ctx_);
  EXPECT_EQ(control->node, punch);
}

TEST_F(ApiRulesTest, OfferedSettingsAndPageControls) {
  Open("Office");
  // Punching is hidden while no finishing is on.
  const std::uint16_t punch = ItemOf("KPD_PunchType");
  CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectStaple"), 0);
  CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectPunch"), 0);
  EXPECT_EQ(ApiIsItemOffered(ctx_, punch, 0, 0), 1);
  EXPECT_EQ(ApiIsItemOffered(ctx_, punch, 0, kApiTestDisabled), 1);
  EXPECT_EQ(ApiIsItemOffered(ctx_, punch, 0, kApiTestHidden), 0);
  EXPECT_EQ(ApiIsItemOffered(ctx_, 0, 0, 0), 0);

  // A control whose symbol has no rule counts as disabled and hidden.
  PageDescriptor* page = nullptr;
  ControlEntry* control = ControlOf(13, &page);
  ASSERT_NE(control, nullptr);
  const auto pageId = static_cast<std::int16_t>(page->pageId);
  const auto controlId = static_cast<std::int16_t>(control->controlId);
  ASSERT_EQ(RuleFindBySymbol(control->symbol, ctx_), nullptr);
  struct Case {
    std::uint16_t symbol;  // 0: as the sample binds it
    int finishing;
    int answers[4];  // flags 0 to 3
  };
  const std::uint16_t punchSymbol = PunchSymbol();
  const Case cases[] = {
      {0, 0, {1, 0, 0, 0}},
      {punchSymbol, 0, {1, 1, 0, 0}},  // hidden while no finishing is on
      {punchSymbol, 1, {1, 1, 1, 1}},
  };
  const std::uint16_t symbol = control->symbol;
  for (const Case& c : cases) {
    control->symbol = c.symbol != 0 ? c.symbol : symbol;
    CtxSetItemValue(ctx_, ItemOf("KPD_FuncSelectStaple"), static_cast<std::uint64_t>(c.finishing));
    for (std::uint32_t flags = 0; flags < 4; ++flags)
      EXPECT_EQ(ApiIsPageControlEnabled(ctx_, pageId, controlId, flags), c.answers[flags])
          << c.symbol << " finishing " << c.finishing << " flags " << flags;
  }
  control->symbol = symbol;
  EXPECT_EQ(ApiIsPageControlEnabled(ctx_, 0x7FFF, controlId, 0), 0);
  EXPECT_EQ(ApiIsPageControlEnabled(ctx_, pageId, 0x7FFF, 0), 0);
}

TEST_F(ApiRulesTest, ShownSettingsAndPage1006) {
  Open("Office");
  PageDescriptor* page = CtxFindPage(ctx_, 1006);
  ASSERT_NE(page, nullptr) << "no page 1006";
  // A setting bound to a control of page 1006 and not bound on some other page.
  std::uint16_t onPage = 0;
  for (int c = 0; c < page->controlCount && onPage == 0; ++c) {
    const SymbolRow* row = CtxFindSymbol(page->controls[c].symbol);
    if (row == nullptr || row->itemId == 0) continue;
    const ItemNode* node = MdlFindItemNode(row->itemId, ctx_);
    if (node != nullptr && RuleIsDisabled(node, 0, ctx_) == 0) onPage = row->itemId;
  }
  ASSERT_NE(onPage, 0) << "page 1006 shows no enabled setting";
  EXPECT_EQ(ApiIsItemShown(ctx_, onPage), 1);
  EXPECT_EQ(ApiIsItemOnPage(ctx_, onPage, 1006), 1);
  EXPECT_EQ(ApiIsItemOnPage(ctx_, onPage, 0x7FFF), 0);  // no such page
  std::int16_t elsewhere = 0;
  for (int p = 0; p < ctx_->pages->count && elsewhere == 0; ++p) {
    PageDescriptor* other = &ctx_->pages->rows[p];
    if (CtxFindControlBySymbol(ctx_, other, MdlNodeSymbol(MdlFindItemNode(onPage, ctx_))) == nullptr)
      elsewhere = static_cast<std::int16_t>(other->pageId);
  }
  ASSERT_NE(elsewhere, 0);
  EXPECT_EQ(ApiIsItemOnPage(ctx_, onPage, elsewhere), 0);
  // A setting with a node but no control anywhere is not shown.
  std::uint16_t hidden = 0;
  for (std::uint16_t id = 1; id < 1544 && hidden == 0; ++id) {
    const ItemNode* node = MdlFindItemNode(id, ctx_);
    if (node != nullptr && CtxFindControlBySymbol(ctx_, nullptr, MdlNodeSymbol(node)) == nullptr) hidden = id;
  }
  ASSERT_NE(hidden, 0);
  EXPECT_EQ(ApiIsItemShown(ctx_, hidden), 0);
  EXPECT_EQ(ApiIsItemShown(ctx_, 0), 0);
}

TEST_F(ApiRulesTest, AlertWithTrialValue) {
  Open("Office");
  // The paper-lock alert (string 10205) holds for A3 while tray lock 0 is on.
  const std::uint16_t paper = 8;
  const ValueNameRow* a3 = CtxFindValueSymbolByName("KDMPAPERSIZE_8");
  const ValueNameRow* a4 = CtxFindValueSymbolByName("KDMPAPERSIZE_9");
  ASSERT_NE(a3, nullptr);
  ASSERT_NE(a4, nullptr);
  SettingsItem* item = CtxFindItem(ctx_, paper);
  ASSERT_NE(item, nullptr);
  CtxWriteItemValueId(ctx_, item, a4->valueId);
  const std::uint64_t earlier = CtxReadItemValue(ctx_, item);
  CtxWriteItemValueId(ctx_, item, a3->valueId);
  const std::uint64_t trial = CtxReadItemValue(ctx_, item);
  CtxWriteItemValue(ctx_, item, earlier);
  ASSERT_NE(trial, earlier);

  CtxSetItemValue(ctx_, ItemOf("KPD_TrayLock0"), 1);
  EXPECT_EQ(ApiIsAlertActive(ctx_, paper, 10205, trial, 1), 1);
  EXPECT_EQ(CtxReadItemValue(ctx_, item), earlier);  // put back
  EXPECT_EQ(ApiIsAlertActive(ctx_, paper, 10206, trial, 1), 0);  // another string
  EXPECT_EQ(CtxReadItemValue(ctx_, item), trial);  // kept
  CtxWriteItemValue(ctx_, item, earlier);

  CtxSetItemValue(ctx_, ItemOf("KPD_TrayLock0"), 0);
  EXPECT_EQ(ApiIsAlertActive(ctx_, paper, 10205, trial, 1), 0);
  EXPECT_EQ(CtxReadItemValue(ctx_, item), trial);  // no alert: the trial value stays
  // Mode 0 tests the value as it stands.
  CtxSetItemValue(ctx_, ItemOf("KPD_TrayLock0"), 1);
  EXPECT_EQ(ApiIsAlertActive(ctx_, paper, 10205, earlier, 0), 1);
  EXPECT_EQ(CtxReadItemValue(ctx_, item), trial);
}

TEST_F(ApiRulesTest, TerminalServerAndUserMacroModes) {
  Open("Office");
  struct Case {
    int tse, admin, terminal, restricted;
  };
  const Case cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}};
  for (const Case& c : cases) {
    CtxSetTSE(ctx_, c.tse);
    CtxSetAdmin(ctx_, c.admin);
    EXPECT_EQ(ApiIsTerminalServer(ctx_), c.terminal) << c.tse << c.admin;
    EXPECT_EQ(ApiIsRestrictedTerminalUser(ctx_), c.restricted) << c.tse << c.admin;
  }
  const std::uint64_t macro[][3] = {{1, 160, 1}, {0, 160, 0}, {1, 161, 0}};
  for (const auto& m : macro) {
    CtxSetItemValue(ctx_, item::kdmUseUserMacro, m[0]);
    CtxSetItemValue(ctx_, item::kdmUserPrintMacro, m[1]);
    EXPECT_EQ(ApiIsUserPrintMacro160(ctx_), static_cast<int>(m[2])) << m[0] << " " << m[1];
  }
}

TEST_F(ApiRulesTest, PageLimitsFollowTheResolutionAndThePaper) {
  Open("Office");
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  const ValueNameRow* a4 = CtxFindValueSymbolByName("KDMPAPERSIZE_9");
  ASSERT_NE(a4, nullptr);
  struct Case {
    std::uint64_t quality;
    bool custom;  // a 900 mm square custom paper, else A4
    int within;
  };
  const Case cases[] = {{600, true, 1}, {1200, false, 1}, {1200, true, 0}};
  for (const Case& c : cases) {
    CtxSetItemValue(ctx_, item::dmPrintQuality, c.quality);
    if (c.custom) {
      dm->dmPaperWidth = 9000;
      dm->dmPaperLength = 9000;
      dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
      dm->dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
      CtxSetItemValueId(ctx_, item::dmPaperSize, a4->valueId);
    }
    EXPECT_EQ(ApiIsPageWithinLimits(ctx_), c.within) << c.quality << (c.custom ? " custom" : " A4");
  }
}

// The recheck recomputes the source paper from the DEVMODE as the limits
// test does; the out-of-limits item it answers with is computed as 0 for
// every paper, so even a paper the limits test refuses passes.
TEST_F(ApiRulesTest, PaperRecheckRecomputesTheSourcePaper) {
  Open("Office");
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  const ValueNameRow* a4 = CtxFindValueSymbolByName("KDMPAPERSIZE_9");
  ASSERT_NE(a4, nullptr);
  CtxSetItemValue(ctx_, item::dmPrintQuality, 1200);
  struct Case {
    bool custom;  // a 900 mm square custom paper, else A4
  };
  std::uint64_t width[2] = {};
  for (const Case& c : {Case{false}, Case{true}}) {
    if (c.custom) {
      dm->dmPaperWidth = 9000;
      dm->dmPaperLength = 9000;
      dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
      dm->dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
      CtxSetItemValueId(ctx_, item::dmPaperSize, a4->valueId);
    }
    CtxSetItemValue(ctx_, item::kdmSrcPaperWidthDot, 0);
    EXPECT_EQ(ApiRecheckPaperLimits(ctx_), 0) << c.custom;
    width[c.custom ? 1 : 0] = CtxGetItemValue(ctx_, item::kdmSrcPaperWidthDot);
  }
  EXPECT_NE(width[0], 0u);
  EXPECT_GT(width[1], 2 * width[0]);  // 900 mm against A4's 210 mm
}

}  // namespace
}  // namespace kvdltest
