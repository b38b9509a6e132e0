// The rules and command groups of the sample description: every Judge
// compiles, every reference names a statement that exists, and the groups
// make a PJL job around the KVDL language switch.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/command_groups.h"
#include "code64/settings/model/rule_statements.h"
#include "model_text.h"

namespace {

// Parses a model file from the source tree and follows the links inside the result. CompileSample
// gives each test a freshly parsed model, so the two tests share no state and can run in either
// order. The first test collects statement numbers into sets and then looks up the references held
// by the rows, so the sets must be filled before the rows are walked. The second test descends
// through the command entries and then compares the texts of the job start group with literals.
kvdltest::ParsedModel CompileSample() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  return kvdltest::ParsedModel(MdlParseBuffer(text.data(), text.size()));
}

std::set<std::int32_t> Numbers(const StatementList<RuleStatementNode>& list) {
  std::set<std::int32_t> out;
  for (const RuleStatementNode* s = list.first; s; s = s->next) out.insert(s->number);
  return out;
}

// Row must be the type this list's statements really hold, because the static_cast below checks
// nothing at run time. Callers name it explicitly, since it cannot be deduced from a lambda.
template <typename Row>
void ForRows(const StatementList<RuleStatementNode>& list, const std::function<void(const Row&)>& f) {
  for (const RuleStatementNode* s = list.first; s; s = s->next) {
    for (auto* r = static_cast<const Row*>(s->firstRow); r; r = r->next) f(*r);
  }
}

TEST(SampleRules, EveryReferenceNamesAStatement) {
  auto m = CompileSample();
  ASSERT_NE(m, nullptr);
  std::set<std::int32_t> judges;
  for (const JudgeNode* j = m->judges.first; j; j = j->next) {
    EXPECT_EQ(RuleCheckExpression(j->cells), 1) << j->number;
    judges.insert(j->number);
  }
  // The set drops repeats, so two Judges sharing a number would leave 50 here and fail.
  EXPECT_EQ(judges.size(), 51u);
  const auto items = Numbers(m->items), actions = Numbers(m->actions), transacts = Numbers(m->transacts);
  const auto alerts = Numbers(m->alerts), answers = Numbers(m->alertActions);
  // A reference is 0 (none) or names an existing statement.
  auto check = [](const std::set<std::int32_t>& targets, RuleRef ref, const char* what) {
    // The number is taken out of the reference before the lookup, while the failure message prints
    // the reference as stored.
    if (RuleRefNumber(ref) != 0) {
      EXPECT_TRUE(targets.count(RuleRefNumber(ref))) << what << " " << ref;
    }
  };
  ForRows<ValueRule>(m->items, [&](const ValueRule& r) {
    EXPECT_NE(r.valueId, 0);
    check(judges, r.disabled, "disabled");
    check(judges, r.hidden, "hidden");
    check(judges, r.locked, "locked");
  });
  ForRows<TransactRow>(m->transacts, [&](const TransactRow& r) {
    check(judges, r.condition, "condition");
    // Unlike check, this gives 0 no exemption: a row without an action fails. The alert's
    // condition below is held to the same rule.
    EXPECT_TRUE(actions.count(RuleRefNumber(r.action))) << r.action;
  });
  ForRows<AlertRow>(m->alerts, [&](const AlertRow& r) {
    EXPECT_TRUE(judges.count(RuleRefNumber(r.condition))) << r.condition;
    EXPECT_NE(CtxFindMessage(nullptr, r.messageId), nullptr) << r.messageId;
    EXPECT_NE(r.icon, 0xFFFF);
    EXPECT_NE(r.buttons, 0xFFFF);
    EXPECT_NE(r.timing, 0xFFFF);
    check(answers, r.alertAction, "answers");
  });
  ForRows<AlertActionRow>(m->alertActions, [&](const AlertActionRow& r) {
    EXPECT_NE(r.answer, 0);
    check(transacts, r.transact, "answer");
  });
  int rows = 0;
  std::set<std::string> symbols;
  for (const RuleNode* n = m->ruleNodes.first; n; n = n->next, ++rows) {
    const SymbolRow* s = CtxFindSymbol(n->symbol);
    // ASSERT leaves the test here, because s->name is read in the lines that follow.
    ASSERT_NE(s, nullptr);
    symbols.insert(s->name);
    for (RuleRef j : {n->disabled, n->hidden, n->locked}) check(judges, j, s->name);
    check(items, n->values, s->name);
    check(alerts, n->alerts, s->name);
    check(transacts, n->transacts, s->name);
  }
  EXPECT_EQ(rows, 67);
  EXPECT_TRUE(symbols.count("KPD_DstResolutionBoth"));  // a resolution code sets the dots per inch
  EXPECT_TRUE(symbols.count("KPD_ConditionOption"));
  EXPECT_TRUE(symbols.count("KPD_ConvertDevmode"));
  // A page target and a model default among the assignments.
  bool page = false, mediaDefault = false;
  ForRows<ActionRow>(m->actions, [&](const ActionRow& r) {
    // The flag is kept once set, so one matching row anywhere in the actions is enough.
    page = page || (r.kind == static_cast<std::uint16_t>(ActionTarget::Page) && r.target == 1004);
    mediaDefault = mediaDefault || (r.target == 54 && r.value == CtxFindValueSymbolByName("KDMKDMMEDIATYPE_1")->valueId);
  });
  EXPECT_TRUE(page);
  EXPECT_TRUE(mediaDefault);
}

TEST(SampleRules, CommandGroupsMakeAPjlJob) {
  auto m = CompileSample();
  ASSERT_NE(m, nullptr);
  // Every entry names a fixed text or an item node (of its variant) of the model.
  std::function<void(const CommandEntry*)> walk = [&](const CommandEntry* e) {
    // A null list ends at once, so a block with an empty branch needs no special case.
    for (; e; e = e->next) {
      if (e->kind == CommandEntryKind::String) {
        // The kind decides which record the entry really is, so it has to be tested before the
        // cast.
        EXPECT_NE(MdlFindCommandString(m.get(), static_cast<std::int32_t>(reinterpret_cast<const CommandStringEntry*>(e)->number)), nullptr);
      } else if (e->kind == CommandEntryKind::Item) {
        auto* i = reinterpret_cast<const CommandItemEntry*>(e);
        EXPECT_NE(MdlFindTreeNodeByVariant(i->symbol, static_cast<std::uint16_t>(i->variant), m.get()), nullptr) << i->symbol;
      } else if (e->kind == CommandEntryKind::Nested) {
        const CommandBlock* b = reinterpret_cast<const CommandNestedEntry*>(e)->block;
        EXPECT_NE(RuleFindJudgeByNumber(m.get(), static_cast<std::int32_t>(b->condition)), nullptr);
        walk(b->entries);
        walk(b->elseEntries);
      }
    }
  };
  for (const CommandBlock* group : m->header.commandGroups) {
    ASSERT_NE(group, nullptr);
    walk(group->entries);
  }
  // Valid only for String entries, as the cast does not look at the kind.
  auto text = [&](const CommandEntry* e) {
    return std::string(MdlFindCommandString(m.get(), static_cast<std::int32_t>(reinterpret_cast<const CommandStringEntry*>(e)->number))->text);
  };
  const CommandEntry* first = m->header.commandGroups[static_cast<int>(CommandGroupSlot::JobStart)]->entries;
  const CommandEntry* last = first;
  while (last->next) last = last->next;
  // The hex escape ends at the percent sign, which is no hex digit, so the text starts with the
  // ESC byte of the universal exit sequence.
  EXPECT_EQ(text(first), "\x1b%-12345X@PJL\r\n");
  EXPECT_EQ(text(first->next), "@PJL JOB\r\n");
  // What follows this command goes to the language it names, so it has to close the group. The
  // search for last stays on the top level and does not enter nested blocks.
  EXPECT_EQ(text(last), "@PJL ENTER LANGUAGE=KVDL\r\n");
}

}  // namespace
