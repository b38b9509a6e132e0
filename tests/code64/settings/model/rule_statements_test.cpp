// Rule statements: Judges and their names, the rows of Item, Action,
// Transact, Alert, AlertAction and Exclusive statements, references by
// prefix and by name, and the name lists of one compilation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_statements.h"
#include "model_text.h"

namespace {

using kvdltest::CompileModelText;

template <typename T>
std::vector<const T*> Rows(const RuleStatementNode* s) {
  std::vector<const T*> out;
  for (auto* r = s ? static_cast<const T*>(s->firstRow) : nullptr; r != nullptr; r = r->next) out.push_back(r);
  return out;
}

template <typename T>
std::vector<const T*> All(const StatementList<T>& list) {
  std::vector<const T*> out;
  for (const T* n = list.first; n != nullptr; n = n->next) out.push_back(n);
  return out;
}

std::uint16_t ItemOf(const char* symbol) { return CtxFindSymbolByName(symbol)->itemId; }
std::uint16_t SymbolOf(const char* symbol) { return CtxFindSymbolByName(symbol)->number; }
std::uint16_t ValueOf(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }

TEST(RuleStatements, StatementNumbersAndNames) {
  auto m = CompileModelText(
      "*Judge 3=Duplex: KPD_FuncSelectDuplex == 1\n"
      "*Judge J12: KPD_Copies > 1\n"
      "*Judge Judge0: KPD_Copies > 1\n"   // number 0: rejected
      "*Judge -2=Minus: KPD_Copies\n"
      "*Judge 3: KPD_Copies\n"            // a second Judge 3; references name the first
      "*Transact 7=Apply: { Judge3 Action1 Duplex Action1 J12 Action1 NULL Action1 }");
  ASSERT_NE(m, nullptr);
  const auto judges = All(m->judges);
  ASSERT_EQ(judges.size(), 4u);
  EXPECT_EQ(judges[0]->number, 3);
  EXPECT_EQ(judges[1]->number, 12);
  EXPECT_EQ(judges[2]->number, -2);
  EXPECT_EQ(judges[0]->size, 4 * 4);
  // The name lists served the compilation only.
  EXPECT_EQ(m->ruleNames, nullptr);

  const auto transacts = All(m->transacts);
  ASSERT_EQ(transacts.size(), 1u);
  EXPECT_EQ(transacts[0]->number, 7);
  const auto rows = Rows<TransactRow>(transacts[0]);
  ASSERT_EQ(rows.size(), 4u);
  // Judge3 and Judge 3's registered name resolve alike; a prefixed word keeps
  // its kind code, a name gives the number; J12 is neither.
  EXPECT_EQ(rows[0]->condition, 0x10003u);
  EXPECT_EQ(rows[1]->condition, 3u);
  EXPECT_EQ(RuleRefNumber(rows[0]->condition), RuleRefNumber(rows[1]->condition));
  EXPECT_EQ(rows[2]->condition, 0u);
  EXPECT_EQ(rows[3]->condition, 0u);
  EXPECT_EQ(rows[0]->action, 0x30001u);
}

TEST(RuleStatements, ReferenceWords) {
  struct Case {
    const char* word;
    std::uint32_t ref;
  };
  const Case cases[] = {
      {"Judge12", 0x1000C},      {"Item4", 0x20004},     {"Action7", 0x30007},  {"Transact3", 0x40003},
      {"Alert2", 0x50002},       {"AlertAction5", 0x60005}, {"NULL", 0x70000},  {"Duplex", 0x70000},
      {"Judge1x2", 0x1000C},     {"Judge", 0x10000},     {"Judge70000", 0x11170},
  };
  for (const Case& k : cases) EXPECT_EQ(MdlParseReference(k.word), k.ref) << k.word;
}

TEST(RuleStatements, JudgeNamesInExpressions) {
  auto m = CompileModelText(
      "*Judge 1=Duplex: KPD_FuncSelectDuplex == 1\n"
      "*Judge 2=Broken: KPD_Copies ==\n"           // valid: a trailing operator is dropped
      "*Judge 3=Invalid: KPD_Copies KPD_Copies\n"  // invalid, its name stays registered
      "*Judge 4: Duplex && KPD_Copies > 1\n"
      "*Judge 5: Invalid || Duplex\n"
      "*Judge 6: Later\n"
      "*Judge 7=Later: KPD_Copies\n"
      "*Judge 8: Judge1\n"
      "*Judge 9=ItemLike: KPD_Copies\n"
      "*Judge -3=Negative: KPD_Copies\n"
      "*Judge 10: Negative\n"
      "*Transact 1: { Invalid NULL ItemLike NULL }");
  ASSERT_NE(m, nullptr);
  std::vector<std::int32_t> numbers;
  for (const JudgeNode* j : All(m->judges)) numbers.push_back(j->number);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 4, 7, 9, -3, 10}));
  // Judge 4 holds Judge 1 inlined: duplex 1 == copies 1 > && end.
  const JudgeNode* j4 = m->judges.first->next->next;
  ASSERT_EQ(j4->size, 8 * 4);
  EXPECT_EQ(j4->cells[0].value, ItemOf("KPD_FuncSelectDuplex"));
  EXPECT_EQ(j4->cells[4].value, static_cast<std::uint16_t>(RuleOp::And));
  EXPECT_EQ(j4->cells[6].value, static_cast<std::uint16_t>(RuleOp::Greater));
  // A reference by name to the invalid Judge still gives its number; a name
  // that begins with a prefix is read as a prefixed Item reference: no Judge.
  const auto rows = Rows<TransactRow>(m->transacts.first);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->condition, 3u);
  EXPECT_EQ(rows[1]->condition, 0u);
}

TEST(RuleStatements, ItemRows) {
  auto m = CompileModelText(
      "*Item 4: {KDMRIDIZEDIR_OFF NULL Judge2 NULL}\n"
      "*Item 5: { KDMPAPERSIZE_9 Judge1 NULL Judge3 KDMPAPERSIZE_1 NULL NULL NULL }\n"
      "*Item 6: { {KDMPAPERSIZE_9 Judge1 NULL Judge3} {KDMPAPERSIZE_1 NULL NULL NULL} }\n"
      "*Item 7: { UNKNOWN_VALUE Judge1 Judge1 Judge1 }\n"
      "*Item 0: { KDMPAPERSIZE_9 NULL NULL NULL }");
  ASSERT_NE(m, nullptr);
  const auto items = All(m->items);
  ASSERT_EQ(items.size(), 4u);
  // The value is hidden while Judge 2 holds.
  auto r4 = Rows<ValueRule>(items[0]);
  ASSERT_EQ(r4.size(), 1u);
  EXPECT_EQ(r4[0]->valueId, ValueOf("KDMRIDIZEDIR_OFF"));
  EXPECT_EQ(r4[0]->disabled, 0u);
  EXPECT_EQ(r4[0]->hidden, 0x10002u);
  EXPECT_EQ(r4[0]->locked, 0u);
  // Rows are counted by tokens: one pair of braces or two inner pairs alike.
  for (const RuleStatementNode* s : {items[1], items[2]}) {
    auto rows = Rows<ValueRule>(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->valueId, ValueOf("KDMPAPERSIZE_9"));
    EXPECT_EQ(rows[0]->disabled, 0x10001u);
    EXPECT_EQ(rows[0]->locked, 0x10003u);
    EXPECT_EQ(rows[1]->valueId, ValueOf("KDMPAPERSIZE_1"));
  }
  EXPECT_EQ(Rows<ValueRule>(items[3])[0]->valueId, 0u);
}

TEST(RuleStatements, ActionRows) {
  auto m = CompileModelText(
      "*OpenUI *KPD_kdmMediaType: PickOne\n"
      "*DefaultKPD_kdmMediaType: KDMKDMMEDIATYPE_2\n"
      "*KPD_kdmMediaType KDMKDMMEDIATYPE_1: \"a\"\n"
      "*KPD_kdmMediaType KDMKDMMEDIATYPE_2: \"b\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_Copies: Numeric\n"
      "*NumericValue: \"0 3 1 999\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_FuncSelectDuplex: Boolean|String\n"
      "*DefaultKPD_FuncSelectDuplex: True\n"
      "*CloseUI\n"
      "*Action 1: { KPD_Copies 5 KPD_IDD_BASIC 0 KPD_NoSuchItem 7 KPD_PaperSize KDMPAPERSIZE_9 }\n"
      "*Action 2: { KPD_Copies Default KPD_kdmMediaType Default KPD_PaperSize Default KPD_IDD_BASIC Default }\n"
      "*Action 3: { KPD_Copies -1 KPD_Copies 2 }\n"
      "*Action 4: { KPD_Copies 70000 KPD_Copies Words }\n"
      "*Action 5: { KPD_FuncSelectDuplex Default }");
  ASSERT_NE(m, nullptr);
  const auto actions = All(m->actions);
  ASSERT_EQ(actions.size(), 5u);
  struct Want {
    std::uint16_t target;
    ActionTarget kind;
    std::int32_t value;
  };
  const std::uint16_t copies = ItemOf("KPD_Copies");
  const std::vector<std::vector<Want>> want = {
      {{copies, ActionTarget::Item, 5},
       {1002, ActionTarget::Page, 0},
       {0, ActionTarget::Item, 7},
       {ItemOf("KPD_PaperSize"), ActionTarget::Item, ValueOf("KDMPAPERSIZE_9")}},
      // Defaults as compiled so far: no node for the paper size, none for a page.
      {{copies, ActionTarget::Item, 3},
       {ItemOf("KPD_kdmMediaType"), ActionTarget::Item, ValueOf("KDMKDMMEDIATYPE_2")},
       {ItemOf("KPD_PaperSize"), ActionTarget::Item, 0},
       {1002, ActionTarget::Page, 0}},
      // The minus sign is a value of its own (0) and shifts the rest.
      {{copies, ActionTarget::Item, 0}, {0, ActionTarget::Item, 0}, {0, ActionTarget::Item, 0}},
      {{copies, ActionTarget::Item, 70000}, {copies, ActionTarget::Item, 0}},
      // A combined kind keeps the record of the kind its data was laid as.
      {{ItemOf("KPD_FuncSelectDuplex"), ActionTarget::Item, 1}},
  };
  for (std::size_t s = 0; s < want.size(); ++s) {
    const auto rows = Rows<ActionRow>(actions[s]);
    ASSERT_EQ(rows.size(), want[s].size()) << s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]->target, want[s][i].target) << s << "/" << i;
      EXPECT_EQ(rows[i]->kind, static_cast<std::uint16_t>(want[s][i].kind)) << s << "/" << i;
      EXPECT_EQ(rows[i]->value, want[s][i].value) << s << "/" << i;
    }
  }
}

TEST(RuleStatements, AlertAndAlertActionRows) {
  auto m = CompileModelText(
      "*Alert 1: { Judge2 KPD_Msg372Message MB_ICONEXCLAMATION MB_YESNO AlertAtOnce AlertAction3\n"
      "            NULL KPD_NoMessage MB_ICONSTOP MB_OK AlertDialog NULL\n"
      "            Judge2 KPD_Msg373Message MB_ICONHAND MB_ABORT AlertLater Transact1 }\n"
      "*AlertAction 3: { IDYESBUTTON Transact4 KPD_IDD_FINISH KPD_NoControl IDNOBUTTON NULL NoPage 0 }");
  ASSERT_NE(m, nullptr);
  const auto alerts = Rows<AlertRow>(m->alerts.first);
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0]->condition, 0x10002u);
  EXPECT_EQ(alerts[0]->messageId, 372);
  EXPECT_EQ(alerts[0]->icon, 48);
  EXPECT_EQ(alerts[0]->buttons, 4);
  EXPECT_EQ(alerts[0]->timing, 0);
  EXPECT_EQ(alerts[0]->alertAction, 0x60003u);
  EXPECT_EQ(alerts[1]->messageId, 0);
  EXPECT_EQ(alerts[1]->icon, 16);
  EXPECT_EQ(alerts[1]->buttons, 0);
  EXPECT_EQ(alerts[1]->timing, 3);
  // Unknown words give 0xFFFF; a reference of another kind none.
  EXPECT_EQ(alerts[2]->messageId, 373);
  EXPECT_EQ(alerts[2]->icon, 0xFFFF);
  EXPECT_EQ(alerts[2]->buttons, 0xFFFF);
  EXPECT_EQ(alerts[2]->timing, 0xFFFF);
  EXPECT_EQ(alerts[2]->alertAction, 0u);

  const auto answers = Rows<AlertActionRow>(m->alertActions.first);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]->answer, 6);
  EXPECT_EQ(answers[0]->transact, 0x40004u);
  EXPECT_EQ(answers[0]->pageId, 1004);
  EXPECT_EQ(answers[0]->controlId, 0);
  EXPECT_EQ(answers[1]->answer, 7);
  EXPECT_EQ(answers[1]->transact, 0u);
  EXPECT_EQ(answers[1]->pageId, 0);
}

TEST(RuleStatements, ExclusiveRowsAndBraces) {
  auto m = CompileModelText(
      "*Exclusive: { KPD_Copies Judge1 Judge2 Item3 Alert4 Transact5 Transact6 Judge7 }\n"
      "*Exclusive: { KPD_ConditionOption NULL NULL Item8 NULL NULL NULL NULL\n"
      "              KPD_ConvertDevmode NULL NULL NULL NULL Transact9 NULL NULL } trailing words\n"
      "*Transact 1: { Judge1 Action1 } { Judge2 Action2 }");
  ASSERT_NE(m, nullptr);
  const auto nodes = All(m->ruleNodes);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->symbol, SymbolOf("KPD_Copies"));
  EXPECT_EQ(nodes[0]->disabled, 0x10001u);
  EXPECT_EQ(nodes[0]->hidden, 0x10002u);
  EXPECT_EQ(nodes[0]->values, 0x20003u);
  EXPECT_EQ(nodes[0]->alerts, 0x50004u);
  EXPECT_EQ(nodes[0]->transacts, 0x40005u);
  EXPECT_EQ(nodes[0]->transacts2, 0x40006u);
  EXPECT_EQ(nodes[0]->locked, 0x10007u);
  // The second statement's rows follow the first's.
  EXPECT_EQ(nodes[1]->symbol, SymbolOf("KPD_ConditionOption"));
  EXPECT_EQ(nodes[1]->values, 0x20008u);
  EXPECT_EQ(nodes[2]->symbol, SymbolOf("KPD_ConvertDevmode"));
  EXPECT_EQ(nodes[2]->transacts, 0x40009u);
  // Without an outer pair of braces the first closing brace ends the value.
  EXPECT_EQ(Rows<TransactRow>(m->transacts.first).size(), 1u);
}

// Values that the lexer cannot deliver (it keeps braces balanced) are still
// refused by the row reader: braces that never close, a stray closing brace.
TEST(RuleStatements, UnbalancedRowsAreRejected) {
  auto m = CompileModelText("");
  ASSERT_NE(m, nullptr);
  struct Case {
    int (*handler)(ModelParseResult*, ModelStatement*);
    const char* option;
    const char* value;
    int accepted;
  };
  const Case cases[] = {
      {RuleOnItem, "8", "{ KDMPAPERSIZE_9 Judge1", 0},
      {RuleOnItem, "8", "} KDMPAPERSIZE_9 Judge1 NULL NULL }", 0},
      {RuleOnExclusive, "", "{ KPD_Copies NULL NULL NULL NULL NULL NULL NULL", 0},
      {RuleOnAction, "9", "{ KPD_Copies 1 }", 1},
      {RuleOnAction, "9", "", 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(kvdltest::RunStatement(k.handler, m.get(), k.option, k.value), k.accepted) << k.value;
  }
  EXPECT_EQ(All(m->items).size(), 0u);
  EXPECT_EQ(All(m->ruleNodes).size(), 0u);
  EXPECT_EQ(All(m->actions).size(), 1u);
}

// Inlined Judges that double per line stop at the cell limit: the Judge
// past it is rejected, and so is every Judge that names it.
TEST(RuleStatements, DoublingJudgesAreRejected) {
  std::string text = "*Judge 1=J1: KPD_Copies > 1\n";
  for (int i = 2; i <= 14; ++i) {
    text += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": J" + std::to_string(i - 1) + " && J" +
            std::to_string(i - 1) + "\n";
  }
  auto m = CompileModelText(text);
  ASSERT_NE(m, nullptr);
  std::int32_t last = 0;
  for (const JudgeNode* j : All(m->judges)) {
    EXPECT_LE(j->size, static_cast<std::int32_t>(kRuleMaxCells * sizeof(RuleCell)));
    last = j->number;
  }
  // Judge n has 2^(n+1) - 1 cells before its end cell: Judge 11 fills the
  // limit, Judge 12 would pass it, and 13 and 14 name a missing Judge.
  EXPECT_EQ(last, 11);
}

// Two compilations at once keep their own names: each thread registers its
// own name for Judge 1 and must find it, and only it.
TEST(RuleStatements, NameListsBelongToOneCompilation) {
  auto run = [](const std::string& name, const std::string& other, int* failures) {
    const std::string text = "*Judge 1=" + name + ": KPD_Copies > 1\n*Transact 2: { " + name + " Action1 " + other +
                             " Action1 }";
    for (int i = 0; i < 200; ++i) {
      auto m = CompileModelText(text);
      const auto rows = Rows<TransactRow>(m ? m->transacts.first : nullptr);
      if (rows.size() != 2 || rows[0]->condition != 1 || rows[1]->condition != 0) ++*failures;
    }
  };
  int failuresA = 0, failuresB = 0;
  std::thread a(run, "Alpha", "Beta", &failuresA);
  std::thread b(run, "Beta", "Alpha", &failuresB);
  a.join();
  b.join();
  EXPECT_EQ(failuresA, 0);
  EXPECT_EQ(failuresB, 0);
}

}  // namespace
