/*
 * Runs postfix conditions from the model image on a value stack in the context's work area, and
 * turns the results into disabled and hidden answers, alert ids and assignments. The tests first
 * find a RuleNode from an item node or a symbol, pick the condition of the whole item or of one
 * value, and hand it to RuleEvaluate. Alerts and consequences are linked rows, walked in order.
 * Reading an item may start another evaluation on the same stack, so StackFrame keeps the nested
 * runs apart. An evaluation that cannot finish answers 0, which callers take as a condition that
 * does not hold.
 */
#include "code64/settings/model/rule_evaluator.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_conditions.h"

namespace {

const RuleCell* Cells(const void* record, std::uint64_t offset) {
  return reinterpret_cast<const RuleCell*>(ImgPtr(record, offset));
}

// The value of an item reference by the item's source.
std::int32_t ReadItem(SettingsContext* ctx, SettingsItem* item) {
  const auto id = static_cast<std::uint16_t>(item->id);
  const RuleSources& sources = RuleGetSources();
  // The id ranges are tested before the item's type, so an item in one of them never has its
  // stored value read here, even when no source is set.
  if (id >= kRuleComputedFirst && id <= kRuleComputedLast) {
    return sources.computedItem != nullptr ? sources.computedItem(ctx, id) : 0;
  }
  if (id >= kRuleUcfHookFirst && id <= kRuleUcfHookLast) {
    return sources.ucfHook != nullptr ? sources.ucfHook(ctx, id) : 0;
  }
  if (id >= kRuleCoreHookFirst && id <= kRuleCoreHookLast) return JudgeCoreHook(ctx, id);
  // A text item counts as its length in characters: "A4" gives 2 and an empty text 0, so a
  // condition can test whether a text is filled in.
  if (IsTextKind(ItemTypeKind(item->type))) {
    // The longest text field holds fewer characters than the buffer.
    WCHAR text[kScratchTextChars];
    if (CtxGetItemText(ctx, item, text, kScratchTextChars) == nullptr) return 0;
    std::int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
  }
  return static_cast<std::int32_t>(CtxReadItemValueIdInline(ctx, item));
}

// Both sides are compared as unsigned numbers, so an item value of -1 counts as 4294967295 and is
// greater than any constant cell. The result is 0 or 1, ready to be the operand of a further
// operator.
std::int32_t Compare(RuleOp op, std::uint32_t left, std::uint32_t right) {
  switch (op) {
    case RuleOp::Equal:
      return left == right;
    case RuleOp::NotEqual:
      return left != right;
    case RuleOp::And:
      return left != 0 && right != 0;
    case RuleOp::Or:
      return left != 0 || right != 0;
    case RuleOp::Greater:
      return left > right;
    case RuleOp::Less:
      return left < right;
    case RuleOp::GreaterEqual:
      return left >= right;
    case RuleOp::LessEqual:
      return left <= right;
    default:
      return 0;
  }
}

// One evaluation's frame on the context's stack: every push and pop stays
// between the frame's base and the stack's end, and the top goes back to
// the base however the evaluation ends. The frame keeps its top to itself
// and tells it to the context (Publish) before anything that may start an
// evaluation inside this one, which then starts above this frame's values.
class StackFrame {
 public:
  // The depth is raised even for a frame that turns out not to be usable, because the destructor
  // lowers it in every case.
  explicit StackFrame(SettingsWorkArea* work)
      : work_(work), stack_(work->evalStack), base_(work->evalTop), top_(work->evalTop) {
    ++work_->evalDepth;
  }
  ~StackFrame() {
    work_->evalTop = base_;
    --work_->evalDepth;
  }
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;

  // The depth already includes this frame, so the eighth nested evaluation runs and the ninth is
  // refused. A base equal to the stack size is accepted; the first Push then fails.
  bool Usable() const {
    return work_->evalDepth <= kRuleMaxNesting && base_ >= 0 && base_ <= kRuleStackValues;
  }
  bool Push(std::int32_t v) {
    if (top_ >= kRuleStackValues) return false;
    stack_[top_++] = v;
    return true;
  }
  bool Pop(std::int32_t* v) {
    // Stopping at the base keeps a program with too few operands from consuming the values of the
    // evaluation around it.
    if (top_ <= base_) return false;
    *v = stack_[--top_];
    return true;
  }
  void Publish() { work_->evalTop = static_cast<std::int16_t>(top_); }

 private:
  SettingsWorkArea* work_;
  std::int32_t* stack_;
  std::int16_t base_;
  int top_;
};

// The disabled or hidden condition of a rule node (value id 0) or of one of
// its values, in *cells (null for none); false when the value has no value
// rule.
bool FindCondition(const RuleNode* rule, std::uint16_t valueId, std::uint64_t conditionField, const RuleCell** cells) {
  if (valueId == 0) {
    *cells = Cells(rule, conditionField);
    return true;
  }
  const ValueRule* value = RuleFindValueEntry(rule, valueId);
  if (value == nullptr) return false;
  // ValueRule keeps disabled and hidden at the same offsets as RuleNode.
  *cells = Cells(value, conditionField);
  return true;
}
static_assert(offsetof(ValueRule, disabled) == offsetof(RuleNode, disabled) &&
              offsetof(ValueRule, hidden) == offsetof(RuleNode, hidden));

// That condition evaluated; -1 when the value has no value rule.
int TestRule(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx, std::uint64_t conditionField) {
  const RuleCell* cells = nullptr;
  if (!FindCondition(rule, valueId, conditionField, &cells)) return -1;
  return RuleEvaluate(cells, ctx) != 0;
}

// Whether the test of a node's field evaluates a condition at all.
bool NodeTestEvaluates(const ItemNode* node, std::uint16_t valueId, std::uint64_t field) {
  const RuleNode* rule = node != nullptr ? MdlNodeRule(node) : nullptr;
  const RuleCell* cells = nullptr;
  return rule != nullptr && FindCondition(rule, valueId, field, &cells) && cells != nullptr;
}

int TestNode(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx, std::uint64_t field) {
  if (node == nullptr) return 0;
  const RuleNode* rule = MdlNodeRule(node);
  if (rule == nullptr) return 0;
  return TestRule(rule, valueId, ctx, field) == 1 ? 1 : 0;
}

// Here -1 means that the symbol has no rule node. A missing value rule, for which TestRule gives
// -1, is turned into 0.
int TestSymbol(std::uint16_t symbol, std::uint16_t valueId, SettingsContext* ctx, std::uint64_t field) {
  const RuleNode* rule = RuleFindBySymbol(symbol, ctx);
  if (rule == nullptr) return -1;
  return TestRule(rule, valueId, ctx, field) == 1 ? 1 : 0;
}

}  // namespace

RuleSources& RuleGetSources() {
  // Starts with null pointers and is created on first use, so a module can fill in its source
  // whatever the order of start-up.
  static RuleSources sources{};
  return sources;
}

// Operands are pushed and operators replace them with their result. For the cells 3, 5, Less, End
// the stack holds 3 and 5, Less pops 5 as right and 3 as left and pushes 1, and End returns 1.
// Each early return leaves through the frame's destructor, which restores the stack top.
std::int32_t RuleEvaluate(const RuleCell* cells, SettingsContext* ctx) {
  if (cells == nullptr || ctx == nullptr || ctx->work == nullptr || ctx->work->evalStack == nullptr) return 0;
  StackFrame frame(ctx->work);
  if (!frame.Usable()) return 0;
  const SettingsItem* lastItem = nullptr;
  std::int32_t lastValue = 0;
  for (std::size_t i = 0; i < kRuleMaxCells; ++i) {
    const RuleCell cell = cells[i];
    switch (static_cast<RuleCellKind>(cell.kind)) {
      case RuleCellKind::ItemRef: {
        SettingsItem* item = CtxFindItem(ctx, cell.value);
        // A missing item ends the whole condition with 0, not just its own operand: negating a
        // missing item also gives 0, not 1.
        if (item == nullptr) return 0;
        // Consecutive references to one item reuse its value, even with constants and operators
        // between them. In X, 1, Equal, X, 2, Equal, Or, End the item is read once. Only the
        // latest item is remembered, so X, Y, X reads X twice.
        if (item != lastItem) {
          // The read may run a nested evaluation, which takes its base from the context. Without
          // this it would start at the old top and overwrite the values already pushed here.
          frame.Publish();
          lastValue = ReadItem(ctx, item);
          lastItem = item;
        }
        if (!frame.Push(lastValue)) return 0;
        break;
      }
      case RuleCellKind::Constant:
        if (!frame.Push(cell.value)) return 0;
        break;
      case RuleCellKind::Operator: {
        const auto op = static_cast<RuleOp>(cell.value);
        std::int32_t left = 0, right = 0;
        // Returns the top value without checking for others below it; RuleCheckExpression is what
        // requires exactly one.
        if (op == RuleOp::End) return frame.Pop(&right) ? right : 0;
        if (op == RuleOp::Not) {
          if (!frame.Pop(&right) || !frame.Push(right == 0)) return 0;
        } else if (cell.value >= 1 && cell.value <= 9) {
          // The right operand was pushed last and so comes off first; swapping the two would
          // reverse the four ordering comparisons.
          if (!frame.Pop(&right) || !frame.Pop(&left)) return 0;
          if (!frame.Push(Compare(op, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right)))) return 0;
        }
        break;
      }
      default:
        break;
    }
  }
  // Reached only when kRuleMaxCells cells went by without an end cell.
  return 0;
}

int RuleIsDisabled(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx) {
  return TestNode(node, valueId, ctx, offsetof(RuleNode, disabled));
}

int RuleIsHidden(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx) {
  return TestNode(node, valueId, ctx, offsetof(RuleNode, hidden));
}

bool RuleDisabledTestEvaluates(const ItemNode* node, std::uint16_t valueId) {
  return NodeTestEvaluates(node, valueId, offsetof(RuleNode, disabled));
}

bool RuleHiddenTestEvaluates(const ItemNode* node, std::uint16_t valueId) {
  return NodeTestEvaluates(node, valueId, offsetof(RuleNode, hidden));
}

int RuleIsDisabledBySymbol(std::uint16_t symbol, std::uint16_t valueId, SettingsContext* ctx) {
  return TestSymbol(symbol, valueId, ctx, offsetof(RuleNode, disabled));
}

int RuleIsHiddenBySymbol(std::uint16_t symbol, std::uint16_t valueId, SettingsContext* ctx) {
  return TestSymbol(symbol, valueId, ctx, offsetof(RuleNode, hidden));
}

int RuleIsRuleNodeDisabled(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx) {
  if (rule == nullptr) return 0;
  return TestRule(rule, valueId, ctx, offsetof(RuleNode, disabled)) == 1 ? 1 : 0;
}

int RuleIsDisabledStrict(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx) {
  if (rule == nullptr) return 1;
  // Any result but 0 counts, so the -1 of a missing value rule means disabled. A value rule that
  // exists but has no disabled condition still answers 0.
  return TestRule(rule, valueId, ctx, offsetof(RuleNode, disabled)) != 0 ? 1 : 0;
}

std::uint16_t RuleGetActiveAlert(const ItemNode* node, SettingsContext* ctx) {
  const RuleNode* rule = node != nullptr ? MdlNodeRule(node) : nullptr;
  if (rule == nullptr) return 0;
  // The link to the next row sits at offset 0 of each row. The order of the rows is their
  // priority, as later alerts are not evaluated once one holds. A row without a condition is
  // skipped, whereas in RuleApplyTransacts such a row applies.
  for (const std::uint8_t* row = ImgPtr(rule, offsetof(RuleNode, alerts)); row != nullptr; row = ImgPtr(row, 0)) {
    const RuleCell* condition = Cells(row, offsetof(AlertRow, condition));
    if (condition != nullptr && RuleEvaluate(condition, ctx) != 0) {
      return ImgRead<std::uint16_t>(row, offsetof(AlertRow, messageId));
    }
  }
  return 0;
}

// Rows run in order and assignments take effect at once, so a later condition sees what earlier
// rows have set. Reordering rows can therefore change the outcome.
std::uint16_t RuleApplyTransacts(const TransactRow* first, SettingsContext* ctx) {
  const RuleCell* previous = nullptr;
  bool previousHeld = true;
  for (const std::uint8_t* row = reinterpret_cast<const std::uint8_t*>(first); row != nullptr; row = ImgPtr(row, 0)) {
    const RuleCell* condition = Cells(row, offsetof(TransactRow, condition));
    bool holds;
    if (condition == nullptr) {
      // Conditions are matched by address, not by content. Only a failure is reused: a condition
      // that held is evaluated again, since the actions of its row may have changed the items it
      // reads.
      holds = true;
    } else if (condition == previous && !previousHeld) {
      // Nothing has changed since the same condition failed.
      holds = false;
    } else {
      holds = RuleEvaluate(condition, ctx) != 0;
    }
    previous = condition;
    previousHeld = holds;
    if (!holds) continue;
    for (const std::uint8_t* a = ImgPtr(row, offsetof(TransactRow, action)); a != nullptr; a = ImgPtr(a, 0)) {
      const auto target = ImgRead<std::uint16_t>(a, offsetof(ActionRow, target));
      const auto kind = static_cast<ActionTarget>(ImgRead<std::uint16_t>(a, offsetof(ActionRow, kind)));
      const auto value = ImgRead<std::int32_t>(a, offsetof(ActionRow, value));
      // A page action ends the whole run: remaining actions and rows are skipped, while
      // assignments already made stay.
      if (kind == ActionTarget::Page) return target;
      if (kind != ActionTarget::Item) continue;
      if (target == item::wdmBuiltInFunc && RuleGetSources().builtInFunc != nullptr) {
        RuleGetSources().builtInFunc(ctx, value);
      } else {
        // The cast keeps the bits of a negative value, so -1 is passed on as 0xFFFFFFFF.
        CtxSetItemOrString(ctx, target, static_cast<std::uint32_t>(value));
      }
    }
  }
  return 0;
}

std::uint16_t RuleApply(const ItemNode* node, SettingsContext* ctx) {
  const RuleNode* rule = node != nullptr ? MdlNodeRule(node) : nullptr;
  if (rule == nullptr) return 0;
  return RuleApplyTransacts(reinterpret_cast<const TransactRow*>(ImgPtr(rule, offsetof(RuleNode, transacts))), ctx);
}

std::uint16_t RuleApplyBySymbol(std::uint16_t symbol, std::uint32_t, SettingsContext* ctx) {
  const RuleNode* rule = RuleFindBySymbol(symbol, ctx);
  if (rule == nullptr) return 0;
  return RuleApplyTransacts(reinterpret_cast<const TransactRow*>(ImgPtr(rule, offsetof(RuleNode, transacts))), ctx);
}

// The row number is only a position in the item table; the item id found there selects the node.
// Row numbers below 0 or from count upwards give null.
const ItemNode* MdlFindNodeByIndex(SettingsContext* ctx, std::int32_t row) {
  if (ctx == nullptr || ctx->items == nullptr || row < 0 || row >= ctx->items->count) return nullptr;
  return MdlFindItemNode(static_cast<std::uint16_t>(ctx->items->rows[row].id), ctx);
}

// Only the first id of the range has a value; the others answer 0. Where just the low byte is
// tested, a stored 0x100 counts as zero.
std::int32_t JudgeCoreHook(SettingsContext* ctx, std::uint16_t itemId) {
  if (itemId != kRuleCoreHookFirst) return 0;
  return (CtxGetItemValue(ctx, item::kdmFrontFunc) & 0x100) != 0 && CtxGetItemValue(ctx, item::kdmAPIUseFlag) == 0 &&
         (CtxGetItemValue(ctx, item::kdmRidIzedir) & 1) == 0 && (CtxGetItemValue(ctx, item::kdmPreviewPrint) & 0xFF) != 0 &&
         (CtxGetItemValue(ctx, item::kdmVLInstalled) & 0xFF) != 0;
}
