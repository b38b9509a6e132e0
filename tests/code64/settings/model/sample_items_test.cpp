// The sample printer's description against what the settings API and the
// pages need of it: every statement compiles, every item of the
// expectations file has a node of a kind that fits its use, each rule road
// answers as the description's comments say, and the consequences settle.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/model_lexer.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/model/rule_statements.h"
#include "model_context.h"

namespace {

using kvdltest::ModelContext;
using kvdltest::ReadSourceFile;

// Every statement of the sample is read and accepted: none is refused or
// skipped as malformed.
TEST(SampleItems, EveryStatementIsAccepted) {
  // The text sits in a local because the reader is given just a pointer and a length; the bytes
  // have to stay valid until MdlCloseReader below.
  const std::string text = ReadSourceFile("models/KX5500AA.KPD");
  ModelStatement* st = MdlNewStatement();
  ModelParseResult* result = MdlNewParseResult();
  ModelFileReader* reader = MdlOpenMemoryReader(text.data(), text.size());
  ASSERT_NE(reader, nullptr);
  int statements = 0;
  LexResult lex;
  // An Invalid result keeps the loop going on purpose: the body then stops at its ASSERT and says
  // how far the reading got. If the loop ended there, only the EndOfData check below would fail,
  // with no hint of the place.
  while ((lex = MdlReadStatement(reader, st)) == LexResult::Statement || lex == LexResult::Invalid) {
    // Counted before the checks, so the number in the failure message includes the statement just
    // read.
    ++statements;
    ASSERT_EQ(lex, LexResult::Statement) << "malformed statement after " << statements;
    // An EXPECT, not an ASSERT, so one run reports every refused statement with its keyword and
    // option instead of stopping at the first.
    EXPECT_EQ(MdlDispatchStatement(result, st), DispatchResult::Accepted)
        << "*" << st->keyword.text << " " << st->option.text << ": refused";
  }
  // The loop ends on any result other than Statement and Invalid. Only EndOfData shows that the
  // whole text was read and that reading did not break off halfway.
  EXPECT_EQ(lex, LexResult::EndOfData);
  // A floor on the count: an empty or cut-off sample would run the loop few times or not at all
  // and otherwise pass.
  EXPECT_GT(statements, 300);
  // The name lists and the page area tails are released through the parse result, so both calls
  // must come before MdlFreeParseResult.
  RuleFreeNameLists(result);
  MdlFreePageAreaTails(result);
  MdlCloseReader(reader);
  MdlFreeParseResult(result);
  MdlFreeStatement(st);
}

// One row of the expectations file. The use word picks the checks the row gets: none, picture,
// button and choices have branches of their own in the test, and the other words go to KindFits.
// The line number and the users word serve the failure messages only.
struct Expectation {
  int line;
  std::uint16_t id;
  std::string symbol, use, users;
};

// Splits each row on white space into id, symbol, use and users, so no field can hold a blank. A
// row "5 SYM list page" gives id 5, symbol SYM, use list and users page. Trailing fields that are
// absent stay empty, and a first field that is not a number leaves id 0 and all three strings
// empty, because the failed stream reads nothing more.
std::vector<Expectation> ReadExpectations() {
  std::istringstream in(ReadSourceFile("tests/code64/settings/model/sample_items.txt"));
  std::vector<Expectation> out;
  std::string text;
  // The counter steps in the loop header, so skipped blank and comment rows count too and the
  // reported number matches the row's place in the file.
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    Expectation e{line, 0, "", "", ""};
    int id = 0;
    fields >> id >> e.symbol >> e.use >> e.users;
    // Ids must lie in 0 to 65535; the cast wraps a larger one, so 65536 would become 0.
    e.id = static_cast<std::uint16_t>(id);
    out.push_back(e);
  }
  return out;
}

// A list is recognised from the full kind, the other uses by comparing the base of the kind. An
// unknown use word gives false, so a misspelt word in the expectations file fails its row instead
// of slipping through.
bool KindFits(std::uint16_t kind, const std::string& use) {
  const std::uint16_t base = KindBase(kind);
  if (use == "list") return KindIsList(kind);
  if (use == "switch") return base == KindWord(ModelKind::Boolean);
  if (use == "range") return base == KindWord(ModelKind::Numeric);
  if (use == "text") return base == KindWord(ModelKind::String);
  return false;
}

// One line per item a later part names; a node of a fitting kind for each
// item with a symbol, and no symbol for the items marked none.
TEST(SampleItems, EveryExpectedItemHasAFittingNode) {
  const auto expected = ReadExpectations();
  // Without this floor an empty expectations file would leave the loop below with nothing to check
  // and no failure from its rows.
  ASSERT_GT(expected.size(), 300u);
  ModelContext m("");
  ASSERT_NE(m.ctx()->model, nullptr);
  // Counts the rows that reach the end of the loop body, that is, items found through their id.
  // Rows for none, picture, button and choices leave by continue and are not counted.
  int described = 0;
  for (const Expectation& e : expected) {
    // Looked up ahead of the branches and not asserted yet, because for a none row a null symbol
    // is a valid outcome.
    const SymbolRow* symbol = CtxFindSymbolByName(e.symbol.c_str());
    // A none row passes when its name is unknown or when the name belongs to a different item; it
    // fails only if the symbol carries this very id.
    if (e.use == "none") {
      EXPECT_TRUE(symbol == nullptr || symbol->itemId != e.id) << "line " << e.line << ": item " << e.id << " has a symbol";
      continue;
    }
    // These rows name controls that hold no setting of their own. Their symbol and node both carry
    // item id 0, so the node has to be found by symbol name; the lookup by item id used further
    // down cannot tell them apart.
    if (e.use == "picture" || e.use == "button") {
      ASSERT_NE(symbol, nullptr) << "line " << e.line << ": " << e.symbol;
      const ItemNode* node = m.Node(e.symbol.c_str());
      if (node == nullptr) {
        // A missing node is recorded and the loop moves on, so one run lists them all. A missing
        // symbol, by contrast, ends the test at the ASSERT above.
        ADD_FAILURE() << "line " << e.line << ": no node for control " << e.id << " " << e.symbol;
        continue;
      }
      EXPECT_EQ(symbol->itemId, 0) << "line " << e.line;
      EXPECT_EQ(MdlNodeItemId(node), 0) << "line " << e.line;
      if (e.use == "picture") {
        // This has to be an ASSERT: the node's data is read as a chain of ChoiceEntry just below,
        // and that cast holds only for a list kind.
        ASSERT_TRUE(KindIsList(MdlNodeKind(node))) << "line " << e.line;
        int pictures = 0;
        // The data pointer is the head of the chain and a null entry ends it. The count goes up in
        // the loop header together with the step to the next entry.
        for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c), ++pictures) {
          // The picture names are looked up under item id 0, matching the control's own item id,
          // and each must start with the four characters IDB_.
          const ValueNameRow* v = CtxFindValueSymbol(0, MdlChoiceValueId(c));
          ASSERT_NE(v, nullptr) << "line " << e.line << ": picture " << MdlChoiceValueId(c);
          EXPECT_EQ(std::strncmp(v->name, "IDB_", 4), 0) << "line " << e.line << ": " << v->name;
        }
        // With fewer than two pictures the control would have nothing to switch between when a
        // setting changes.
        EXPECT_GE(pictures, 2) << "line " << e.line;
      }
      continue;
    }
    // A list control's node: the values it offers, read by value id.
    if (e.use == "choices") {
      ASSERT_NE(symbol, nullptr) << "line " << e.line << ": " << e.symbol;
      const ItemNode* node = m.Node(e.symbol.c_str());
      if (node == nullptr) {
        ADD_FAILURE() << "line " << e.line << ": no node for control " << e.id << " " << e.symbol;
        continue;
      }
      // Unlike the picture and button controls, a list control's symbol is tied to an item, so its
      // item id must not be 0. It is not compared with the row's id.
      EXPECT_NE(symbol->itemId, 0) << "line " << e.line;
      ASSERT_TRUE(KindIsList(MdlNodeKind(node))) << "line " << e.line;
      int values = 0;
      for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c), ++values) {
        // Value id 0 is what the rule queries in RuleRoads pass to ask about a node as a whole, so
        // a choice with that id could not be asked about by itself.
        EXPECT_NE(MdlChoiceValueId(c), 0) << "line " << e.line;
      }
      EXPECT_GE(values, 4) << "line " << e.line;
      continue;
    }
    ASSERT_NE(symbol, nullptr) << "line " << e.line << ": " << e.symbol;
    EXPECT_EQ(symbol->itemId, e.id) << "line " << e.line;
    // Here the node is sought by the item id of the row, not by symbol name. Together with the
    // check above this ties name, id and node to each other.
    const ItemNode* node = MdlFindNodeSlot(e.id, m.ctx());
    if (node == nullptr) {
      ADD_FAILURE() << "line " << e.line << ": no node for " << e.symbol << " (" << e.users << ")";
      continue;
    }
    EXPECT_TRUE(KindFits(MdlNodeKind(node), e.use))
        << "line " << e.line << ": " << e.symbol << " kind 0x" << std::hex << MdlNodeKind(node) << " for " << e.use;
    ++described;
  }
  // Keeps the file from passing with rows that are mostly none or controls: over 200 rows must
  // have led to a node through their item id.
  EXPECT_GT(described, 200);
}

// Settings of a rule road: symbol and value id (a value name) or stored
// number (a number).
struct Setting {
  const char* symbol;
  const char* value;
};

// At most three settings; a null symbol ends them.
using Settings = Setting[3];

// Writes the settings in table order. Entries left out of an initialiser are null and end the
// loop; a full array of three ends by its size. The value is tried as a value name first and is
// parsed as a number only if no such name exists, so a misspelt name ends in an exception from
// std::stoul. A failed ASSERT leaves just this function: the caller carries on with what was set
// so far, and the failure stays recorded.
void Apply(ModelContext& m, const Settings& settings) {
  for (const Setting& s : settings) {
    if (s.symbol == nullptr) break;
    const SymbolRow* row = CtxFindSymbolByName(s.symbol);
    ASSERT_NE(row, nullptr) << s.symbol;
    if (const ValueNameRow* v = CtxFindValueSymbolByName(s.value)) {
      // A named value goes in by its value id, while the branch below stores the plain number.
      CtxWriteItemValueId(m.ctx(), m.item(row->itemId), v->valueId);
    } else {
      CtxSetItemValue(m.ctx(), row->itemId, std::stoul(s.value));
    }
  }
}

// Every item of the model at its default, as a fresh context of the model.
void AtDefaults(ModelContext& m) {
  // Several nodes may share an item id. Only the node that the slot lookup returns for the id, and
  // only if its variant is 0, writes the default, so an item is written at most once.
  for (const ItemNode* n = MdlFirstNode(m.ctx()); n != nullptr; n = MdlNodeNext(n)) {
    if (MdlNodeVariant(n) == 0 && MdlFindNodeSlot(MdlNodeItemId(n), m.ctx()) == n) {
      CtxSetItemValueId(m.ctx(), MdlNodeItemId(n), MdlGetItemDefault(MdlNodeItemId(n), m.ctx()));
    }
  }
}

// The name must exist in the value table: the row found is dereferenced directly.
std::uint64_t ValueIdOf(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }

// Which question a road puts to its node. Disabled and Hidden ask about the node as a whole,
// ValueDisabled and ValueHidden about one of its values, Alert about the message it raises, and
// Consequence about a setting after the node's rules were applied.
enum class Answer { Disabled, Hidden, ValueDisabled, ValueHidden, Alert, Consequence };

// One row of kRoads, traced: "duplex type hidden while duplex is off" sets KPD_FuncSelectDuplex to
// 0, finds the node of KPD_DuplexType and, the answer being Hidden, expects RuleIsHidden to return
// 1. The row after it sets 1 and expects 0.
struct Road {
  const char* name;
  Settings settings;
  // This need not be an item the settings touch. The two stapling roads for transparencies use the
  // same settings but ask the media type node and the stapling node in turn, since either choice
  // must switch stapling off.
  const char* symbol;  // the node asked
  Answer answer;
  const char* value;       // ValueDisabled, ValueHidden: the value; Consequence: the item set, then its value
  const char* setValue;    // Consequence: the value the consequence leaves
  // Not read for Consequence, where setValue holds the expected outcome.
  std::int32_t expected;   // 1/0 for the flags, the message's string id for Alert
};

// The rule roads of the sample, each with the settings that open it and one
// that keeps it closed.
const Road kRoads[] = {
    {"N-up type 3 on a custom paper becomes type 1", {{"KPD_NUPType", "KDMNUPTYPE_3"}, {"KPD_PaperSize", "KDMPAPERSIZE_256"}},
     "KPD_NUPType", Answer::Consequence, "KPD_NUPType", "KDMNUPTYPE_1", 1},
    {"N-up type 3 on A4 stays", {{"KPD_NUPType", "KDMNUPTYPE_3"}, {"KPD_PaperSize", "KDMPAPERSIZE_9"}}, "KPD_NUPType",
     Answer::Consequence, "KPD_NUPType", "KDMNUPTYPE_3", 1},
    {"duplex type hidden while duplex is off", {{"KPD_FuncSelectDuplex", "0"}}, "KPD_DuplexType", Answer::Hidden, nullptr,
     nullptr, 1},
    {"duplex type shown while duplex is on", {{"KPD_FuncSelectDuplex", "1"}}, "KPD_DuplexType", Answer::Hidden, nullptr,
     nullptr, 0},
    {"stapling off for transparencies (media chosen)",
     {{"KPD_FuncSelectDuplex", "0"}, {"KPD_FuncSelectStaple", "1"}, {"KPD_kdmMediaType", "KDMKDMMEDIATYPE_2"}},
     "KPD_kdmMediaType", Answer::Consequence, "KPD_FuncSelectStaple", "0", 1},
    {"stapling off for transparencies (stapling chosen)",
     {{"KPD_FuncSelectDuplex", "0"}, {"KPD_FuncSelectStaple", "1"}, {"KPD_kdmMediaType", "KDMKDMMEDIATYPE_2"}},
     "KPD_FuncSelectStaple", Answer::Consequence, "KPD_FuncSelectStaple", "0", 1},
    {"stapling stays on plain paper", {{"KPD_FuncSelectStaple", "1"}, {"KPD_kdmMediaType", "KDMKDMMEDIATYPE_1"}},
     "KPD_FuncSelectStaple", Answer::Consequence, "KPD_FuncSelectStaple", "1", 1},
    {"staple type disabled while stapling is off", {{"KPD_FuncSelectStaple", "0"}}, "KPD_StapleType",
     Answer::Disabled, nullptr, nullptr, 1},
    {"staple type enabled while stapling is on", {{"KPD_FuncSelectStaple", "1"}}, "KPD_StapleType",
     Answer::Disabled, nullptr, nullptr, 0},
    {"cover tray list stays without the extra tray", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_CoverInputTray",
     Answer::Disabled, nullptr, nullptr, 0},
    {"cover tray of the extra tray left out without it", {{"KPD_SourceOptionTypeBank", "0"}},
     "KPD_CoverInputTray", Answer::ValueDisabled, "KDMCOVERINPUTTRAY_2", nullptr, 1},
    {"cover tray 256 left out without the extra tray", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_CoverInputTray",
     Answer::ValueDisabled, "KDMCOVERINPUTTRAY_256", nullptr, 1},
    {"cover tray of the extra tray offered with it", {{"KPD_SourceOptionTypeBank", "1"}}, "KPD_CoverInputTray",
     Answer::ValueDisabled, "KDMCOVERINPUTTRAY_2", nullptr, 0},
    {"cover tray 1 offered without the extra tray", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_CoverInputTray",
     Answer::ValueDisabled, "KDMCOVERINPUTTRAY_1", nullptr, 0},
    {"sort type hidden with the mailbox", {{"KPD_OutputOptionTypeMailbox2", "1"}}, "KPD_SortType", Answer::Hidden,
     nullptr, nullptr, 1},
    {"sort type shown without the mailbox", {{"KPD_OutputOptionTypeMailbox2", "0"}}, "KPD_SortType", Answer::Hidden,
     nullptr, nullptr, 0},
    {"load share 16 disabled without storage", {{"KPD_OutputOptionTypeHDD", "0"}}, "KPD_LoadShare",
     Answer::ValueDisabled, "KDMLOADSHARE_16", nullptr, 1},
    {"load share 17 disabled without storage", {{"KPD_OutputOptionTypeHDD", "0"}}, "KPD_LoadShare",
     Answer::ValueDisabled, "KDMLOADSHARE_17", nullptr, 1},
    {"load share 18 disabled without storage", {{"KPD_OutputOptionTypeHDD", "0"}}, "KPD_LoadShare",
     Answer::ValueDisabled, "KDMLOADSHARE_18", nullptr, 1},
    {"load share 18 offered with storage", {{"KPD_OutputOptionTypeHDD", "1"}}, "KPD_LoadShare", Answer::ValueDisabled,
     "KDMLOADSHARE_18", nullptr, 0},
    {"load share 1 offered without storage", {{"KPD_OutputOptionTypeHDD", "0"}}, "KPD_LoadShare",
     Answer::ValueDisabled, "KDMLOADSHARE_1", nullptr, 0},
    {"paper size under the tray lock", {{"KPD_TrayLock0", "1"}, {"KPD_PaperSize", "KDMPAPERSIZE_8"}}, "KPD_PaperSize",
     Answer::Alert, nullptr, nullptr, 10205},
    {"paper size without the tray lock", {{"KPD_TrayLock0", "0"}, {"KPD_PaperSize", "KDMPAPERSIZE_8"}},
     "KPD_PaperSize", Answer::Alert, nullptr, nullptr, 0},
    {"a preset on tray 1 under its lock", {{"KPD_TrayLock0", "1"}, {"KPD_DefaultSource", "KDMDEFAULTSOURCE_1"}},
     "KPD_PresetNo", Answer::Alert, nullptr, nullptr, 17018},
    {"a preset on tray 1 without its lock", {{"KPD_TrayLock0", "0"}, {"KPD_DefaultSource", "KDMDEFAULTSOURCE_1"}},
     "KPD_PresetNo", Answer::Alert, nullptr, nullptr, 0},
    {"a preset on another tray under tray 1's lock",
     {{"KPD_TrayLock0", "1"}, {"KPD_DefaultSource", "KDMDEFAULTSOURCE_2"}}, "KPD_PresetNo", Answer::Alert, nullptr,
     nullptr, 0},
    {"stored job with a custom paper", {{"KPD_PrnMethod", "KDMPRNMETHOD_3"}, {"KPD_PaperSize", "KDMPAPERSIZE_256"}},
     "KPD_PrnMethod", Answer::Alert, nullptr, nullptr, 10075},
    {"secure job without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_1"}}, "KPD_PrnMethod", Answer::Alert, nullptr,
     nullptr, 10003},
    {"proof job without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_2"}}, "KPD_PrnMethod", Answer::Alert, nullptr,
     nullptr, 10004},
    {"stored job on A4 without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_3"}, {"KPD_PaperSize", "KDMPAPERSIZE_9"}},
     "KPD_PrnMethod", Answer::Alert, nullptr, nullptr, 12025},
    {"merge job without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_5"}}, "KPD_PrnMethod", Answer::Alert, nullptr,
     nullptr, 12026},
    {"held job without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_7"}}, "KPD_PrnMethod", Answer::Alert, nullptr,
     nullptr, 12031},
    {"normal job without a user ID", {{"KPD_PrnMethod", "KDMPRNMETHOD_0"}}, "KPD_PrnMethod", Answer::Alert, nullptr,
     nullptr, 0},
    {"portrait preview in portrait", {{"KPD_Orientation", "KDMORIENTATION_1"}}, "KPD_IDC_BASIC_STATIC_PREVIEW",
     Answer::ValueHidden, "IDB_PREVIEW_PORTRAIT", nullptr, 0},
    {"landscape preview left out in portrait", {{"KPD_Orientation", "KDMORIENTATION_1"}},
     "KPD_IDC_BASIC_STATIC_PREVIEW", Answer::ValueHidden, "IDB_PREVIEW_LANDSCAPE", nullptr, 1},
    {"landscape preview in landscape", {{"KPD_Orientation", "KDMORIENTATION_2"}}, "KPD_IDC_BASIC_STATIC_PREVIEW",
     Answer::ValueHidden, "IDB_PREVIEW_LANDSCAPE", nullptr, 0},
    {"portrait preview left out in landscape", {{"KPD_Orientation", "KDMORIENTATION_2"}},
     "KPD_IDC_BASIC_STATIC_PREVIEW", Answer::ValueHidden, "IDB_PREVIEW_PORTRAIT", nullptr, 1},
    {"the printer always pictured", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER", nullptr, 0},
    {"no extra tray pictured without it", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_BANK", nullptr, 1},
    {"the extra tray pictured", {{"KPD_SourceOptionTypeBank", "1"}}, "KPD_IDC_BASIC_BMP_PRINTER", Answer::ValueHidden,
     "IDB_PRINTER_BANK", nullptr, 0},
    {"no folding unit pictured without it", {{"KPD_OutputOptionTypeCFUnit", "0"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_CFUNIT", nullptr, 1},
    {"the folding unit pictured", {{"KPD_OutputOptionTypeCFUnit", "1"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_CFUNIT", nullptr, 0},
    {"no finisher pictured without one", {{"KPD_OutputOptionTypeFin2000NA", "0"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_FINISHER", nullptr, 1},
    {"the finisher pictured (punching left)", {{"KPD_OutputOptionTypeFin2000NE", "1"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_FINISHER", nullptr, 0},
    {"the finisher pictured (no punch)", {{"KPD_OutputOptionTypeFin2000NoPunch", "1"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_FINISHER", nullptr, 0},
    {"no mailbox pictured without it", {{"KPD_OutputOptionTypeMailbox2", "0"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_MAILBOX", nullptr, 1},
    {"the mailbox pictured", {{"KPD_OutputOptionTypeMailbox2", "1"}}, "KPD_IDC_BASIC_BMP_PRINTER",
     Answer::ValueHidden, "IDB_PRINTER_MAILBOX", nullptr, 0},
    {"the preset delete button asks first", {}, "KPD_IDC_MAINTENANCE_BUTTON_PRESET_DELETE", Answer::Alert, nullptr,
     nullptr, 17017},
    {"tray 1 always listed", {{"KPD_SourceOptionTypeBank", "0"}}, "KPD_IDC_OPTION_CHOICE_SOURCE",
     Answer::ValueDisabled, "KDMDEFAULTSOURCE_1", nullptr, 0},
    {"tray 3 left out without the paper feed unit", {{"KPD_SourceOptionTypeBank", "0"}},
     "KPD_IDC_OPTION_CHOICE_SOURCE", Answer::ValueDisabled, "KDMDEFAULTSOURCE_2", nullptr, 1},
    {"tray 4 left out without the paper feed unit", {{"KPD_SourceOptionTypeBank", "0"}},
     "KPD_IDC_OPTION_CHOICE_SOURCE", Answer::ValueDisabled, "KDMDEFAULTSOURCE_256", nullptr, 1},
    {"tray 4 listed with the paper feed unit", {{"KPD_SourceOptionTypeBank", "1"}}, "KPD_IDC_OPTION_CHOICE_SOURCE",
     Answer::ValueDisabled, "KDMDEFAULTSOURCE_256", nullptr, 0},
    {"large-capacity tray left out without it", {{"KPD_SourceOptionTypeLCT1", "0"}}, "KPD_IDC_OPTION_CHOICE_SOURCE",
     Answer::ValueDisabled, "KDMDEFAULTSOURCE_11", nullptr, 1},
    {"large-capacity tray listed with it", {{"KPD_SourceOptionTypeLCT1", "1"}}, "KPD_IDC_OPTION_CHOICE_SOURCE",
     Answer::ValueDisabled, "KDMDEFAULTSOURCE_11", nullptr, 0},
    {"page sample while the whole page is adjusted", {{"KPD_AdjustMode", "KDMADJUSTMODE_0"}},
     "KPD_IDC_USER_QUALITY_SAMPLE", Answer::ValueHidden, "IDB_SAMPLE_PAGE", nullptr, 0},
    {"text sample left out while the whole page is adjusted", {{"KPD_AdjustMode", "KDMADJUSTMODE_0"}},
     "KPD_IDC_USER_QUALITY_SAMPLE", Answer::ValueHidden, "IDB_SAMPLE_TEXT", nullptr, 1},
    {"text sample while text is adjusted", {{"KPD_AdjustMode", "KDMADJUSTMODE_1"}, {"KPD_AdjustObject", "KDMADJUSTOBJECT_0"}},
     "KPD_IDC_USER_QUALITY_SAMPLE", Answer::ValueHidden, "IDB_SAMPLE_TEXT", nullptr, 0},
    {"page sample left out while text is adjusted",
     {{"KPD_AdjustMode", "KDMADJUSTMODE_1"}, {"KPD_AdjustObject", "KDMADJUSTOBJECT_0"}}, "KPD_IDC_USER_QUALITY_SAMPLE",
     Answer::ValueHidden, "IDB_SAMPLE_PAGE", nullptr, 1},
    {"image stamp's Default puts its scale back", {{"KPD_WmFontScale", "50"}}, "KPD_IDC_STAMP_IMAGE_BUTTON_DEFAULT",
     Answer::Consequence, "KPD_WmFontScale", "100", 1},
    {"overlay's Default puts its pages back", {{"KPD_WmPage", "2"}}, "KPD_IDC_OVERLAY_BUTTON_DEFAULT",
     Answer::Consequence, "KPD_WmPage", "0", 1},
    {"page sample while images are adjusted",
     {{"KPD_AdjustMode", "KDMADJUSTMODE_1"}, {"KPD_AdjustObject", "KDMADJUSTOBJECT_2"}}, "KPD_IDC_USER_QUALITY_SAMPLE",
     Answer::ValueHidden, "IDB_SAMPLE_PAGE", nullptr, 0},
};

// Each road gets a context of its own, so no road sees what an earlier one set. Settings a road
// does not name stay at the model's defaults; the roads without a user ID, for instance, set none
// and count on the default. Two of them show precedence: KDMPRNMETHOD_3 gives message 10075 with
// KDMPAPERSIZE_256 but 12025 with KDMPAPERSIZE_9.
TEST(SampleItems, RuleRoads) {
  for (const Road& r : kRoads) {
    SCOPED_TRACE(r.name);
    ModelContext m("");
    ASSERT_NE(m.ctx()->model, nullptr);
    // Defaults come before the road's settings; the other way round they would overwrite them.
    AtDefaults(m);
    Apply(m, r.settings);
    const ItemNode* node = m.Node(r.symbol);
    ASSERT_NE(node, nullptr);
    switch (r.answer) {
      case Answer::Disabled:
        // Value id 0 asks about the node as a whole, not about one of its choices.
        EXPECT_EQ(RuleIsDisabled(node, 0, m.ctx()), r.expected);
        break;
      case Answer::Hidden:
        EXPECT_EQ(RuleIsHidden(node, 0, m.ctx()), r.expected);
        break;
      case Answer::ValueDisabled:
        // ValueIdOf returns 64 bits and the rule query takes 16, so a value named in a road must
        // have an id below 65536.
        EXPECT_EQ(RuleIsDisabled(node, static_cast<std::uint16_t>(ValueIdOf(r.value)), m.ctx()), r.expected);
        break;
      case Answer::ValueHidden:
        EXPECT_EQ(RuleIsHidden(node, static_cast<std::uint16_t>(ValueIdOf(r.value)), m.ctx()), r.expected);
        break;
      case Answer::Alert: {
        // The rule returns a message id of the model, 0 for no alert, while the table holds string
        // ids. The message row translates between them, so 10205 is compared with row->stringId
        // and not with the id returned here.
        const std::uint16_t message = RuleGetActiveAlert(node, m.ctx());
        if (r.expected == 0) {
          EXPECT_EQ(message, 0);
        } else {
          const MessageRow* row = CtxFindMessage(m.ctx(), message);
          ASSERT_NE(row, nullptr) << message;
          EXPECT_EQ(row->stringId, r.expected) << row->name;
        }
        break;
      }
      case Answer::Consequence: {
        // Applying the node's rules changes the settings in the context; the dialog id it returns
        // is of no interest here.
        RuleApply(node, m.ctx());
        const SymbolRow* target = CtxFindSymbolByName(r.value);
        const ValueNameRow* v = CtxFindValueSymbolByName(r.setValue);
        // setValue is a value name or, failing that, a number taken as the value id itself. For
        // the image stamp's button KPD_WmFontScale is first set to 50, the button's rules run, and
        // "100" must then match the id read back.
        const std::uint64_t want = v != nullptr ? v->valueId : std::stoul(r.setValue);
        EXPECT_EQ(CtxGetItemValueId(m.ctx(), target->itemId), want);
        break;
      }
    }
  }
}

// The Default buttons the pages press: each puts the settings of its page
// with a number or a value list back to the model's defaults. Every setting
// is moved off its default first, so each one the button misses shows.
TEST(SampleItems, DefaultButtonsRestoreTheirPages) {
  struct Button {
    const char* symbol;
    std::vector<const char*> settings;
  };
  const Button buttons[] = {
      {"KPD_IDC_EDIT_BUTTON_DEFAULT", {"KPD_FuncSelectWaterMark", "KPD_WmID"}},
      {"KPD_IDC_FINISH_BUTTON_DEFAULT",
       {"KPD_FuncSelectStaple", "KPD_StapleType", "KPD_FuncSelectPunch", "KPD_PunchType", "KPD_FuncSelectSort",
        "KPD_SortType"}},
      {"KPD_IDC_OPTION_BUTTON_DEFAULT",
       {"KPD_SourceOptionTypeBank", "KPD_OutputOptionTypeCFUnit", "KPD_OutputOptionTypeMailbox2",
        "KPD_OutputOptionTypeHDD", "KPD_OutputOptionTypeFin2000NA", "KPD_OutputOptionTypeFin2000EU",
        "KPD_OutputOptionTypeFin2000NE", "KPD_OutputOptionTypeFin2000NoPunch", "KPD_MachineTypeColor"}},
      {"KPD_IDC_FREESIZE_BUTTON_DEFAULT", {"KPD_FreeSizeWidth", "KPD_FreeSizeLength"}},
      {"KPD_IDC_STAMP_CHAR_BUTTON_DEFAULT", {"KPD_WmColorR", "KPD_WmColorG", "KPD_WmColorB"}},
      {"KPD_IDC_MARGIN_BUTTON_DEFAULT",
       {"KPD_ShiftMarginX", "KPD_ShiftMarginY", "KPD_MarginOdd", "KPD_MarginEven", "KPD_HFFuncSelectDate",
        "KPD_HFFuncSelectPage", "KPD_HFFuncSelectString", "KPD_HFFontPoint"}},
      {"KPD_IDC_TTF_BUTTON_DEFAULT", {"KPD_TTFont"}},
      {"KPD_IDC_FREE_BUTTON_DEFAULT",
       {"KPD_PaperFreeSizeWidth", "KPD_PaperFreeSizeLength", "KPD_PaperFreeSizeOrient", "KPD_PrintFreeSizeWidth",
        "KPD_PrintFreeSizeLength", "KPD_PrintFreeSizeOrient", "KPD_FreeSizeWidth", "KPD_FreeSizeLength"}},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.symbol);
    // A fresh context per button: settings moved for one button cannot be put back, or left
    // astray, by another.
    ModelContext m("");
    AtDefaults(m);
    for (const char* symbol : b.settings) {
      const std::uint16_t id = CtxFindSymbolByName(symbol)->itemId;
      const ItemNode* node = m.Node(symbol);
      ASSERT_NE(node, nullptr) << symbol;
      const std::uint64_t def = MdlGetItemDefault(id, m.ctx());
      // One above the default does for a plain number. Lists and switches replace it below,
      // because there the result might not be a value the item can take.
      std::uint64_t other = def + 1;
      if (KindIsList(MdlNodeKind(node))) {
        const auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node));
        while (c != nullptr && MdlChoiceValueId(c) == def) c = MdlChoiceNext(c);
        ASSERT_NE(c, nullptr) << symbol << ": one value only";
        other = MdlChoiceValueId(c);
      } else if (KindBase(MdlNodeKind(node)) == KindWord(ModelKind::Boolean)) {
        // A switch is flipped. With a default of 1 the sum above would give 2, which is neither on
        // nor off.
        other = def == 0 ? 1 : 0;
      }
      CtxSetItemValueId(m.ctx(), id, other);
      // Proves that the move took effect. A write that left the default in place would make the
      // check after the button press pass without the button doing anything.
      ASSERT_NE(CtxGetItemValueId(m.ctx(), id), def) << symbol;
    }
    const ItemNode* button = m.Node(b.symbol);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(MdlNodeItemId(button), 0);
    // One press after all settings have been moved, so the loop below tests the button's whole
    // reach at once and not setting by setting.
    RuleApply(button, m.ctx());
    for (const char* symbol : b.settings) {
      const std::uint16_t id = CtxFindSymbolByName(symbol)->itemId;
      EXPECT_EQ(CtxGetItemValueId(m.ctx(), id), MdlGetItemDefault(id, m.ctx())) << symbol;
    }
  }
}

// Buttons that open a dialog (a page target) or raise a command of a
// feature module (stored in KPD_BuiltInFunc when no sheet takes the command,
// as here).
TEST(SampleItems, ButtonsOpenTheirDialogsAndRaiseTheirCommands) {
  // What one press must give: the dialog comes back as the return value of RuleApply, the command
  // is left in KPD_BuiltInFunc. The papers table further down reuses this type with a value name
  // in symbol.
  struct Button {
    const char* symbol;
    std::uint16_t dialog;   // 0: none
    std::uint32_t command;  // 0: none
  };
  const Button buttons[] = {
      {"KPD_IDC_PRINTQUALITY_BUTTON_USER", 1021, 0},   {"KPD_IDC_USER_ICMMODE_BUTTON_ADD", 4011, 0},
      {"KPD_IDC_USER_ICMMODE_BUTTON_MODIFY", 4012, 114}, {"KPD_IDC_USER_ICMMODE_BUTTON_DELETE", 0, 112},
      {"KPD_IDC_CMM_BUTTON_REFERENCE", 4003, 0},        {"KPD_IDC_CMMMOD_BUTTON_REFERENCE", 4003, 0},
      {"KPD_IDC_CMM_BUTTON_OK", 0, 123},                {"KPD_IDC_CMMMOD_BUTTON_OK", 0, 122},
      {"KPD_IDC_PRESET_BUTTON_MAINTENANCE", 1007, 0},   {"KPD_IDC_BASIC_BUTTON_MAINTENANCE", 1007, 0},
      {"KPD_IDC_EDIT_BUTTON_MAINTENANCE", 1007, 0},     {"KPD_IDC_FINISH_BUTTON_MAINTENANCE", 1007, 0},
      {"KPD_IDC_OTHERS_BUTTON_MAINTENANCE", 1007, 0},   {"KPD_IDC_CVRMARK_BUTTON_MAINTENANCE", 1007, 0},
      {"KPD_IDC_MASTERPRINT_BUTTON_MAINTENANCE", 1007, 0}, {"KPD_IDC_MASTERPRINT2_BUTTON_MAINTENANCE", 1007, 0},
      {"KPD_IDC_MAINTENANCE_BUTTON_PRESET_LOAD", 4001, 0}, {"KPD_IDC_MAINTENANCE_BUTTON_PRESET_SAVE", 1032, 0},
      {"KPD_IDC_USER_QUALITY_BUTTON_STATUS", 1020, 0},  {"KPD_IDC_USER_OTHERS_BUTTON_STATUS", 1020, 0},
      {"KPD_IDC_CHAPTER_BUTTON_ADD", 0, 300},           {"KPD_IDC_CHAPTER_BUTTON_DELL", 0, 301},
      {"KPD_IDC_CHAPTER_BUTTON_DELLALL", 0, 302},       {"KPD_IDC_INIT_BUTTON_VERSION", 1025, 0},
      {"KPD_IDC_LIMITATION_BUTTON_STATUS", 4032, 0},    {"KPD_IDC_MARGIN_BUTTON_UNIT", 1013, 0},
  };
  // The symbol lookup needs no context, so the id is fetched once for all the buttons.
  const std::uint16_t builtIn = CtxFindSymbolByName("KPD_BuiltInFunc")->itemId;
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.symbol);
    ModelContext m("");
    const ItemNode* button = m.Node(b.symbol);
    ASSERT_NE(button, nullptr);
    // Cleared before the press, so that an expected command of 0 really means that the press
    // raised none.
    CtxSetItemValue(m.ctx(), builtIn, 0);
    // A button may do both: KPD_IDC_USER_ICMMODE_BUTTON_MODIFY has to return 4012 and leave 114
    // behind, whereas KPD_IDC_CHAPTER_BUTTON_ADD returns 0 and leaves 300.
    EXPECT_EQ(RuleApply(button, m.ctx()), b.dialog);
    EXPECT_EQ(CtxGetItemValue(m.ctx(), builtIn), b.command);
  }  // The covers page's chapter switch opens the chapter dialog once ticked.
  // This one context serves all the remaining checks of the test, so settings made for one step
  // are still there in the next. Each step therefore writes the settings it depends on.
  ModelContext m("");
  const ItemNode* chapters = m.Node("KPD_IDC_CVRMARK_CHOICE_CHAPTER");
  ASSERT_NE(chapters, nullptr);
  // The off state is tried first: a rule that opened its dialog regardless of the switch would
  // pass the second check but not this one.
  CtxSetItemValue(m.ctx(), 69, 0);
  EXPECT_EQ(RuleApply(chapters, m.ctx()), 0);
  CtxSetItemValue(m.ctx(), 69, 1);
  EXPECT_EQ(RuleApply(chapters, m.ctx()), 1044);
  // The basic page's Margin and Mark paper checks open the margin dialog and
  // the covers page once ticked: the check's own node, as the sheet finds
  // it, not its item's.
  const struct {
    const char* check;
    const char* item;
    std::uint16_t dialog;
  } checks[] = {{"KPD_IDC_BASIC_CHECK_MARGIN", "KPD_FuncSelectMargin", 1024},
                {"KPD_IDC_BASIC_CHECK_MARK", "KPD_FuncSelectMark", 1042}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.check);
    const SymbolRow* symbol = CtxFindSymbolByName(c.check);
    ASSERT_NE(symbol, nullptr);
    // Found by the symbol's number, because the check and its item each have a node and a lookup
    // through the item could return the other one.
    const ItemNode* check = MdlFindNodeBySymbol(symbol->number, m.ctx());
    ASSERT_NE(check, nullptr);
    // If both names led to the same node, the checks below would say nothing about the check's own
    // rules.
    ASSERT_NE(check, m.Node(c.item));
    CtxSetItemValue(m.ctx(), symbol->itemId, 0);
    EXPECT_EQ(RuleApply(check, m.ctx()), 0);
    CtxSetItemValue(m.ctx(), symbol->itemId, 1);
    EXPECT_EQ(RuleApply(check, m.ctx()), c.dialog);
  }
  // The custom paper opens the size input dialog bound to the paper's size
  // (command 200); the first and the last stored size open the custom-size
  // dialog; a standard paper opens nothing.
  const ItemNode* paper = m.Node("KPD_PaperSize");
  ASSERT_NE(paper, nullptr);
  const std::uint16_t paperItem = CtxFindSymbolByName("KPD_PaperSize")->itemId;
  // The dialog and command columns are those of the buttons above; the first row is the paper that
  // must trigger neither.
  const Button papers[] = {{"KDMPAPERSIZE_9", 0, 0},
                           {"KDMPAPERSIZE_256", 1041, 200},
                           {"KDMPAPERSIZE_384", 1017, 0},
                           {"KDMPAPERSIZE_393", 1017, 0}};
  for (const Button& p : papers) {
    SCOPED_TRACE(p.symbol);
    CtxSetItemValueId(m.ctx(), paperItem, ValueIdOf(p.symbol));
    // Needed in every round because the context is shared: the 200 left by KDMPAPERSIZE_256 would
    // otherwise still be there when KDMPAPERSIZE_384 is expected to show 0.
    CtxSetItemValue(m.ctx(), builtIn, 0);
    EXPECT_EQ(RuleApply(paper, m.ctx()), p.dialog);
    EXPECT_EQ(CtxGetItemValue(m.ctx(), builtIn), p.command);
  }
  // A print type other than normal printing opens the print type dialog.
  const ItemNode* printType = m.Node("KPD_PrnMethod");
  ASSERT_NE(printType, nullptr);
  const std::uint16_t printTypeItem = CtxFindSymbolByName("KPD_PrnMethod")->itemId;
  // Both values are set explicitly, normal printing first, so the result does not hang on the
  // model's default print type. The paper is still KDMPAPERSIZE_393 from the last round above.
  CtxSetItemValueId(m.ctx(), printTypeItem, ValueIdOf("KDMPRNMETHOD_0"));
  EXPECT_EQ(RuleApply(printType, m.ctx()), 0);
  CtxSetItemValueId(m.ctx(), printTypeItem, ValueIdOf("KDMPRNMETHOD_3"));
  EXPECT_EQ(RuleApply(printType, m.ctx()), 1019);
}

// Applying every item's and every button's consequences over and over
// settles: no two consequences set each other's settings back and forth.
// Started from the model's defaults and from the settings of every road.
TEST(SampleItems, ConsequencesReachAFixedPoint) {
  // All three entries are null, so Apply writes nothing and this start is the plain defaults.
  const Settings none = {};
  std::vector<const Settings*> starts = {&none};
  // Pointers suffice here: kRoads lives as long as the program and none until the end of the test.
  for (const Road& r : kRoads) starts.push_back(&r.settings);
  for (const Settings* start : starts) {
    ModelContext m("");
    AtDefaults(m);
    Apply(m, *start);
    std::vector<const ItemNode*> nodes;
    // The index runs over the context's items, and an index without a node is skipped. Controls
    // have item id 0 and are gathered by the walk over the node chain that follows.
    for (std::int32_t i = 0; i < m.ctx()->items->count; ++i) {
      if (const ItemNode* n = MdlFindNodeByIndex(m.ctx(), i)) nodes.push_back(n);
    }
    // The nodes of controls: the Default buttons' consequences.
    for (const ItemNode* n = MdlFirstNode(m.ctx()); n != nullptr; n = MdlNodeNext(n)) {
      if (MdlNodeItemId(n) == 0) nodes.push_back(n);
    }
    // Guards against a pass with hardly any rules run: with an empty node list the first round
    // would change nothing and count as settled.
    ASSERT_GT(nodes.size(), 200u);
    std::vector<BYTE> before(kSettingsBlockSize);
    bool settled = false;
    // A consequence can change a setting that a node earlier in the list depends on, which then
    // reacts one round later. A chain may thus need several rounds, plus one that changes nothing
    // to confirm the end: at most seven changing rounds and a quiet eighth.
    for (int round = 0; round < 8 && !settled; ++round) {
      // The whole settings block is copied before each round, so a change to any byte of it
      // counts, not just to the settings a road names.
      std::memcpy(before.data(), m.ctx()->block, kSettingsBlockSize);
      for (const ItemNode* n : nodes) RuleApply(n, m.ctx());
      // Settled means that a full round over all nodes left the block byte for byte as it was at
      // the start of that round.
      settled = std::memcmp(before.data(), m.ctx()->block, kSettingsBlockSize) == 0;
    }
    EXPECT_TRUE(settled);
  }
}

}  // namespace
