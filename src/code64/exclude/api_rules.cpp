// The rule and UI tests of the settings API.
#include "api_rules.h"

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/page_fit.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// Page flag bits under which a control's node speaks for its setting.
constexpr std::uint32_t kEffectivePageBits = 0x1 | 0x20;

enum ApiRuleItem : std::uint16_t {
  kItemPaperOutOfLimits = 863,
};
constexpr std::uint64_t kUserPrintMacro160 = 160;

// The setting's page and control from the item-control table; false when
// the table or the context's pages lack one of them.
bool FindItemControl(SettingsContext* ctx, std::uint16_t setting, PageDescriptor** page, ControlEntry** control) {
  const ItemControlRow* row = CtxFindItemControl(static_cast<std::int16_t>(setting));
  // A zero page or control id in the row means the setting has no control, so it stops here before
  // any lookup.
  if (row == nullptr || row->pageId == 0 || row->controlId == 0) return false;
  *page = CtxFindPage(ctx, row->pageId);
  if (*page == nullptr) return false;
  *control = CtxFindControlById(ctx, *page, row->controlId);
  return *control != nullptr;
}

// The item a page's symbol names (0 for the page symbols of the sample).
std::uint16_t PageItem(const PageDescriptor* page) {
  const SymbolRow* row = CtxFindSymbol(page->symbol);
  return row != nullptr ? row->itemId : 0;
}

// The symbol tests answer -1 for a symbol without a rule: that counts as true.
bool SymbolTestHolds(int answer) { return answer != 0; }

// Uses the setting's own node, not the effective one, and looks for a control bound to that node's
// symbol. A null page stands for a search not tied to one page. Value 0 in the rule test asks
// about the whole setting.
int IsShownOn(SettingsContext* ctx, std::uint16_t setting, PageDescriptor* page) {
  const ItemNode* node = MdlFindItemNode(setting, ctx);
  if (node == nullptr) return 0;
  if (CtxFindControlBySymbol(ctx, page, MdlNodeSymbol(node)) == nullptr) return 0;
  return RuleIsDisabled(node, 0, ctx) == 0 ? 1 : 0;
}

// The page geometry of the current settings, as the limit checks read it.
void RecomputeGeometry(SettingsContext* ctx) {
  BYTE* block = ctx->block;
  DmUpdateDstGeometry(block, ctx);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(block);
  // A single one of the two bits is not enough for custom paper; the size code in dmPaperSize then
  // decides the source paper.
  if ((dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    DmSetCustomPaperArea(block, ctx);
  } else {
    DmSetSrcPaper(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::dmPaperSize)), item::dmPaperSize, ctx, block);
  }
  DmSetDstPaper(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize)), item::kdmOutPaperSize, ctx,
                block);
}

}  // namespace

// Prefers the node behind the UI control's symbol and falls back to the setting's own node when
// any step fails: no control, a page without the flag bits, a page item that does not evaluate to
// 0, or a symbol without a node. Callers must still expect null.
const ItemNode* ApiGetEffectiveNode(std::uint16_t setting, SettingsContext* ctx) {
  PageDescriptor* page = nullptr;
  ControlEntry* control = nullptr;
  // The mask is 0x21, so either bit is enough: page flags 0x20 pass, while 0x04 leads to the
  // setting's own node. The page pointer is valid only after FindItemControl returned true, so
  // that call must stay first.
  if (FindItemControl(ctx, setting, &page, &control) && (page->flags & kEffectivePageBits) != 0 &&
      CtxEvalItemNode(ctx, PageItem(page)) == 0) {
    if (const ItemNode* node = MdlLookupSymbolNode(control->symbol, ctx); node != nullptr) return node;
  }
  return MdlFindItemNode(setting, ctx);
}

// Flags 0 checks just model support and the presence of a node; 3 adds both rule tests. The rules
// are asked of the effective node, so a control's node can change the answer for the setting.
int ApiIsItemOffered(SettingsContext* ctx, std::uint16_t setting, std::uint16_t valueId, std::uint32_t flags) {
  if (MdlIsItemSupported(ctx, 0, setting) == 0) return 0;
  const ItemNode* node = ApiGetEffectiveNode(setting, ctx);
  if (node == nullptr) return 0;
  if ((flags & kApiTestDisabled) != 0 && RuleIsDisabled(node, valueId, ctx) != 0) return 0;
  if ((flags & kApiTestHidden) != 0 && RuleIsHidden(node, valueId, ctx) != 0) return 0;
  return 1;
}

int ApiIsPageControlEnabled(SettingsContext* ctx, std::int16_t pageId, std::int16_t controlId, std::uint32_t flags) {
  PageDescriptor* page = CtxFindPage(ctx, pageId);
  if (page == nullptr) return 0;
  const ControlEntry* control = CtxFindControlById(ctx, page, controlId);
  // A control without a symbol has no rule to ask, so it is refused even with flags 0.
  if (control == nullptr || control->symbol == 0) return 0;
  // An answer of -1 counts as disabled: with flag 1 set the result is 0, yet the same control
  // passes when flags is 0.
  if ((flags & kApiTestDisabled) != 0 && SymbolTestHolds(RuleIsDisabledBySymbol(control->symbol, 0, ctx))) return 0;
  if ((flags & kApiTestHidden) != 0 && SymbolTestHolds(RuleIsHiddenBySymbol(control->symbol, 0, ctx))) return 0;
  return 1;
}

int ApiIsItemShown(SettingsContext* ctx, std::uint16_t setting) { return IsShownOn(ctx, setting, nullptr); }

int ApiIsItemOnPage(SettingsContext* ctx, std::uint16_t setting, std::int16_t pageId) {
  PageDescriptor* page = CtxFindPage(ctx, pageId);
  // An unknown page must end here, because a null page would make IsShownOn search without a page
  // limit.
  return page != nullptr ? IsShownOn(ctx, setting, page) : 0;
}

void ApiBindControlNode(std::uint16_t setting, SettingsContext* ctx) {
  PageDescriptor* page = nullptr;
  ControlEntry* control = nullptr;
  // The lookup can give null, which is then stored as the control's node; a setting without a
  // control changes nothing.
  if (FindItemControl(ctx, setting, &page, &control)) control->node = MdlLookupSymbolNode(control->symbol, ctx);
}

int ApiIsAlertActive(SettingsContext* ctx, std::uint16_t setting, std::uint16_t stringId, std::uint64_t trial,
                     int mode) {
  // A setting missing from the item table skips the trial write and the restore, but its node's
  // alerts are still tested.
  SettingsItem* item = CtxFindItem(ctx, setting);
  const std::uint64_t earlier = item != nullptr ? CtxReadItemValue(ctx, item) : 0;
  // The trial has to be in the context before RuleGetActiveAlert runs, since that call receives
  // only the node and the context and can see the value no other way.
  if (mode == 1 && item != nullptr) CtxWriteItemValue(ctx, item, trial);
  const ItemNode* node = MdlFindItemNode(setting, ctx);
  if (node == nullptr) return 0;
  const std::uint16_t messageId = RuleGetActiveAlert(node, ctx);
  if (messageId == 0) return 0;
  // The active message must be one of the node's own alert rows.
  bool listed = false;
  MdlAlertView view{};
  // RuleReadAlert fills view.next, so each row must be read before the loop can step on. A row
  // that cannot be read ends the walk with the message unlisted.
  for (const AlertRow* row = RuleFirstAlert(MdlNodeRule(node)); row != nullptr && !listed; row = view.next) {
    if (!RuleReadAlert(row, &view)) break;
    listed = view.messageId == messageId;
  }
  // The alert is matched in two steps: the active message id must be listed, then its message row
  // must carry the caller's string. If message 12 is active with string 300, asking for 301 gives
  // 0.
  const MessageRow* message = listed ? CtxFindMessage(ctx, messageId) : nullptr;
  if (message == nullptr || message->stringId != stringId) return 0;
  if (mode == 1 && item != nullptr) CtxWriteItemValue(ctx, item, earlier);
  return 1;
}

int ApiIsTerminalServer(SettingsContext* ctx) { return CtxGetTSE(ctx) != 0 ? 1 : 0; }

int ApiIsRestrictedTerminalUser(SettingsContext* ctx) {
  // Outside a terminal session the answer is 0 whatever the user's rights, and CtxGetAdmin is not
  // called.
  return ApiIsTerminalServer(ctx) != 0 && CtxGetAdmin(ctx) == 0 ? 1 : 0;
}

int ApiIsUserPrintMacro160(SettingsContext* ctx) {
  // The macro number counts only while the switch is on: a stored 160 with kdmUseUserMacro at 0
  // answers 0.
  return CtxGetItemValue(ctx, item::kdmUseUserMacro) != 0 &&
                 CtxGetItemValue(ctx, item::kdmUserPrintMacro) == kUserPrintMacro160
             ? 1
             : 0;
}

int ApiIsPageWithinLimits(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  RecomputeGeometry(ctx);
  // Compares after the geometry is recomputed, so the block is brought up to date even when this
  // returns early.
  if (CtxGetItemValue(ctx, item::dmPrintQuality) == static_cast<std::uint64_t>(kFitThresholdDpi)) return 1;
  // The scaled page is judged only if the destination page passed.
  return JudgeDstPageWithinLimit(ctx) != 0 && JudgeScaledPageWithinLimit(ctx) != 0 ? 1 : 0;
}

std::int32_t ApiRecheckPaperLimits(SettingsContext* ctx) {
  // Here 0 reads as paper within the limits, while the 0 of ApiIsPageWithinLimits for the same
  // null input reads as not within them.
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  RecomputeGeometry(ctx);
  return JudgeComputedItem(ctx, kItemPaperOutOfLimits);
}
