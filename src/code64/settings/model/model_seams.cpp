// The model readers and the rule evaluator behind the settings core's
// seams and the context's build steps.
#include "code64/settings/model/model_seams.h"

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/finisher_items.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/page_fit.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// Goes from name to symbol row to symbol number, which is what the rule search takes. A null or
// unknown name ends in null without a search.
const void* FindRuleNodeBySymbol(SettingsContext* ctx, const char* symbolName) {
  const SymbolRow* symbol = symbolName != nullptr ? CtxFindSymbolByName(symbolName) : nullptr;
  return symbol != nullptr ? RuleFindBySymbol(symbol->number, ctx) : nullptr;
}

// The seams pass nodes as untyped pointers. The cast back is unchecked, so the caller must hand in
// an ItemNode here.
int IsDisabled(const void* node, std::uint16_t valueId, SettingsContext* ctx) {
  return RuleIsDisabled(static_cast<const ItemNode*>(node), valueId, ctx);
}

// Takes a RuleNode, not the ItemNode of IsDisabled. Both arrive as const void*, so the compiler
// will not notice if the two are swapped.
int IsRuleNodeDisabled(const void* ruleNode, std::uint16_t valueId, SettingsContext* ctx) {
  return RuleIsRuleNodeDisabled(static_cast<const RuleNode*>(ruleNode), valueId, ctx);
}

const void* FindItemNode(std::uint16_t itemId, SettingsContext* ctx) { return MdlFindItemNode(itemId, ctx); }

int ReadNode(const void* node, MdlNodeView* view) {
  return MdlReadNodeView(static_cast<const ItemNode*>(node), view) ? 1 : 0;
}

int ReadChoice(const void* choice, MdlNodeChoice* out) {
  return MdlReadChoiceView(static_cast<const ChoiceEntry*>(choice), out) ? 1 : 0;
}

void Apply(const void* node, SettingsContext* ctx) { RuleApply(static_cast<const ItemNode*>(node), ctx); }

// Side 0 is the source page; any other value is judged as the destination.
std::uint32_t FitPageResolution(SettingsContext* ctx, int side) { return JudgeFitPageResolution(ctx, side); }

// The numeric record of a control's node: its bound node, else the node of
// the item its symbol names.
bool ReadControlNumeric(SettingsContext* ctx, const ControlEntry* control, NumericValueRecord* range) {
  if (control == nullptr) return false;
  const auto* node = static_cast<const ItemNode*>(control->node);
  if (node == nullptr) {
    const SymbolRow* symbol = CtxFindSymbol(control->symbol);
    // Item id 0 counts as no item: nothing is searched and node stays null.
    if (symbol != nullptr && symbol->itemId != 0) node = MdlFindItemNode(symbol->itemId, ctx);
  }
  return MdlReadNumericRecord(node, range);
}

}  // namespace

// The outputs are written only after the record was read, so a result of 0 leaves the caller's
// variables as they were. Either pointer may be null when only the other bound is wanted.
int MdlGetControlNodeRange(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                           std::int32_t* maximum) {
  NumericValueRecord range{};
  if (!ReadControlNumeric(ctx, control, &range)) return 0;
  if (minimum != nullptr) *minimum = range.minimum;
  if (maximum != nullptr) *maximum = range.maximum;
  return 1;
}

// Finds its record the same way as the range reader above, so default and range come from one
// node. A null value pointer turns the call into a plain test for a numeric record.
int MdlGetControlNodeDefault(SettingsContext* ctx, const ControlEntry* control, std::int32_t* value) {
  NumericValueRecord range{};
  if (!ReadControlNumeric(ctx, control, &range)) return 0;
  if (value != nullptr) *value = range.defaultValue;
  return 1;
}

// Fills the shared seam table through the reference. Functions whose signature already suits a
// seam are stored directly; the others go in through the wrappers above, which cast nodes and turn
// bool into 1 or 0. Code that calls through a seam finds these functions only after this has run.
void MdlInstallSeams() {
  SettingsSeams& seams = CtxSeams();
  seams.findRuleNodeBySymbol = FindRuleNodeBySymbol;
  seams.ruleIsDisabled = IsDisabled;
  seams.ruleNodeIsDisabled = IsRuleNodeDisabled;
  seams.mdlGetUiResDllName = MdlGetUiResDllName;
  seams.mdlFindItemNode = FindItemNode;
  seams.mdlGetItemDefault = MdlGetItemDefault;
  seams.mdlReadNode = ReadNode;
  seams.mdlReadChoice = ReadChoice;
  seams.ruleApply = Apply;
  seams.mdlGetControlNodeRange = MdlGetControlNodeRange;
  seams.judgeFitPageResolution = FitPageResolution;
  seams.judgeFinishFeed = JudgeFinishFeedKind;
  JudgeInstallComputedItems();
}
