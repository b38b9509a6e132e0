// The model compiler: value readers, kind words, item nodes with their
// choices, defaults, variants and Identity items, the per-value statements
// (papers, trays, fonts) and the header statements, and the sample
// descriptions.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_values.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Lets a Result release the whole parse result through MdlFreeParseResult when it leaves scope, so
// a failed ASSERT that returns early leaks nothing. unique_ptr does not call the deleter for null.
struct FreeResult {
  void operator()(ModelParseResult* r) const { MdlFreeParseResult(r); }
};
using Result = std::unique_ptr<ModelParseResult, FreeResult>;

// Compiles lines joined with CR LF (the last one ends with CR LF too).
Result Compile(std::initializer_list<const char*> lines) {
  std::string text;
  // Each line gets its own CR LF, so a list split over two array entries reaches the parser as one
  // value running over a line end. The text is gone once Compile returns, so whatever the tests
  // read later must be held by the result itself.
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return Result(MdlParseBuffer(text.data(), text.size()));
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps CR LF and bytes above 0x7F as they are in the file. A file that cannot be
  // opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Symbol and ValueId dereference the lookup unchecked, so they may be given just names that the
// symbol tables hold.
std::uint16_t Symbol(const char* name) { return CtxFindSymbolByName(name)->number; }
std::uint16_t ValueId(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }

std::string SymbolName(std::int16_t number) {
  // Nodes keep the symbol as a signed number while the lookup takes an unsigned one. A number
  // without a row is shown in decimal, so a summary can still be compared.
  const SymbolRow* row = CtxFindSymbol(static_cast<std::uint16_t>(number));
  return row ? row->name : std::to_string(number);
}

// "SYMBOL kind/variant/default: VALUE VALUE ..." per node, one per line.
std::string Summary(const ModelParseResult* r) {
  std::string s;
  // Follows the node list in its own order, so comparing a summary also checks the order of the
  // nodes, and repeated declarations and variants each get a line. The kind is printed in
  // hexadecimal, the variant and default in decimal.
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    char head[64];
    std::snprintf(head, sizeof head, " %X/%d/%u:", n->kind, n->variant, n->defaultValue);
    s += SymbolName(n->symbol) + head;
    // The data pointer means a choice list for this shape alone. Numeric, string and boolean nodes
    // keep a single record there, and walking it as a list would follow garbage.
    if (NodeShapeOf(n->kind) == NodeDataShape::Choices) {
      for (auto* c = static_cast<const ChoiceEntry*>(n->data); c; c = c->next) {
        // The name is looked up by item id and value id together. A value id without a name is
        // printed as a number.
        const ValueNameRow* row =
            CtxFindValueSymbol(static_cast<std::int16_t>(n->itemId), static_cast<std::uint16_t>(c->valueId));
        s += " " + (row ? std::string(row->name) : std::to_string(c->valueId));
      }
    }
    s += "\n";
  }
  return s;
}

// Returns the node number nth, counted from 0, among those with this symbol, or null. Variants and
// repeated declarations count too: for a base and one variant, nth 0 is the base and 1 the
// variant.
const ItemNode* Node(const ModelParseResult* r, const char* symbol, int nth = 0) {
  std::uint16_t number = Symbol(symbol);
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    // nth is lowered only when the symbol matches, because && skips the right side otherwise;
    // nodes of other items do not use up the count.
    if (static_cast<std::uint16_t>(n->symbol) == number && nth-- == 0) return n;
  }
  return nullptr;
}

// Steps index entries down the choice list and gives null when the list is shorter. The node must
// exist and be of a kind whose data is a choice list.
const ChoiceEntry* Choice(const ItemNode* n, int index) {
  auto* c = static_cast<const ChoiceEntry*>(n->data);
  while (c && index-- > 0) c = c->next;
  return c;
}

// Building a std::string from null is undefined, so an absent text becomes a visible word that
// also compares cleanly.
std::string Text(const char* s) { return s ? s : "(none)"; }

// A value field holding text, ready for the readers.
struct Field {
  explicit Field(const std::string& text) : bytes(text) {
    f.capacity = static_cast<std::uint32_t>(bytes.size());
    f.length = static_cast<std::uint32_t>(bytes.size());
    // The field points into this object's own string. A Field must therefore not be copied or
    // moved: the copy's pointer would still lead to the source's bytes.
    f.text = bytes.data();
    // Comes after the length and text are set, since it prepares the field for the readers, which
    // then move one shared position through it.
    MdlBeginRead(&f);
  }
  std::string bytes;
  StatementField f{};
};

// The reported length counts the sign and the digits taken and is 0 when no digit follows, which
// tells "no number" apart from a real zero.
TEST(ModelValues, SignedDecimal) {
  struct Case {
    const char* text;
    std::int32_t value;
    int length;
  };
  // The wrapped values can be checked by hand: 2^31 becomes INT32_MIN and 2^32 becomes 0. 10^23
  // leaves -19 * 2^23 = -159383552 modulo 2^32, so the 23 nines, one less, give -159383553, and
  // the negated text gives the opposite sign.
  const Case cases[] = {
      {"123", 123, 3},
      {"-45x", -45, 3},
      {"x1", 0, 0},
      {"-", 0, 0},
      {"", 0, 0},
      {"2147483647", 2147483647, 10},
      {"2147483648", INT32_MIN, 10},
      {"-2147483648", INT32_MIN, 11},
      {"4294967296", 0, 10},
      // Any run of digits is taken; the number is kept modulo 2^32.
      {"99999999999999999999999", -159383553, 23},
      {"-99999999999999999999999", 159383553, 24},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a parser that failed to write the length would be noticed.
    int length = -1;
    EXPECT_EQ(MdlParseSignedDecimal(c.text, &length), c.value) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

TEST(ModelValues, WordsDigitsAndTables) {
  // Empty text passes because it holds no byte that is not a digit; callers that need a number
  // must test for emptiness themselves. A minus sign counts as a non-digit.
  EXPECT_EQ(MdlIsDecimalText(""), 1);
  EXPECT_EQ(MdlIsDecimalText("0123"), 1);
  EXPECT_EQ(MdlIsDecimalText("12a"), 0);
  EXPECT_EQ(MdlIsDecimalText("-1"), 0);
  // The number may start anywhere in the word: letters before it are skipped, a minus right before
  // the digits is taken as the sign, and the first run of digits ends the search.
  EXPECT_EQ(MdlNumberInWord("Judge12=KPD_Name"), 12);
  EXPECT_EQ(MdlNumberInWord("a-5b"), -5);
  EXPECT_EQ(MdlNumberInWord("1 2"), 1);
  // 99999999999 - 23 * 4294967296 = 1215752191, the same wrapping modulo 2^32 as in the signed
  // reader.
  EXPECT_EQ(MdlNumberInWord("99999999999"), 1215752191);
  const char hex[] = "09AFaf";
  const int values[] = {0, 9, 10, 15, 10, 15};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(MdlHexDigitValue(static_cast<BYTE>(hex[i])), values[i]);
  // A byte that is no hexadecimal digit gives 0, just like the digit '0', so the result alone
  // cannot tell the two apart.
  EXPECT_EQ(MdlHexDigitValue('g'), 0);
  EXPECT_EQ(MdlLookupWord(MdlItemKindTable(), "FontTbl"), 0x401u);
  EXPECT_EQ(MdlLookupWord(MdlItemKindTable(), "pickone"), 1u);
  EXPECT_EQ(MdlLookupWord(MdlStringCharsetTable(), "Capital"), 8u);
  EXPECT_EQ(MdlLookupWord(MdlStringCharsetTable(), "Other"), 1u);
  EXPECT_EQ(MdlLookupWord(MdlStringDisplayTable(), "ShowSmall"), 0x400u);
  EXPECT_EQ(MdlLookupWord(MdlStringDisplayTable(), nullptr), 0u);
  int rows = 0;
  // The word table ends with a row whose word is null, and the loop relies on that row; it is not
  // among the ten counted.
  for (const ModelWordRow* r = MdlItemKindTable(); r->word; ++r) ++rows;
  EXPECT_EQ(rows, 10);
  // The keyword table is bounded by this constant, so its last row is number 22. The row numbers
  // matter: the dispatcher stores them in lastKeywordRow.
  EXPECT_EQ(kModelKeywordCount, 23);
  EXPECT_STREQ(MdlKeywordTable()[0].keyword, "FileVersion");
  EXPECT_STREQ(MdlKeywordTable()[22].keyword, "ExcDepDLLName");
}

TEST(ModelValues, ReadingWordsAndNumbers) {
  // One value is read from front to back by every call below, so each expectation depends on the
  // position the call before it left. The leading blank and asterisk are skipped before Word1.
  Field v(" *Word1|next {x} -12 7\"");
  char stop = 0;
  EXPECT_STREQ(MdlReadNextWord(&v.f, &stop), "Word1");
  EXPECT_EQ(stop, '|');
  EXPECT_STREQ(MdlReadNextWord(&v.f, &stop), "next");
  EXPECT_EQ(stop, ' ');
  // A word stop right away gives an empty word.
  EXPECT_STREQ(MdlReadNextWord(&v.f, &stop), "");
  EXPECT_EQ(stop, '{');
  // Moves behind the brace, over the x inside it, so the next read starts at the blank before -12.
  EXPECT_TRUE(MdlSkipPastChar(&v.f, '}'));
  EXPECT_EQ(MdlReadNextInt(&v.f, &stop), -12);
  EXPECT_EQ(stop, ' ');
  EXPECT_EQ(MdlReadNextInt(&v.f, &stop), 7);
  // The value holds a single quote, and the next read reports it again: the number reader leaves
  // the byte that stops it in place, unlike the word reader.
  EXPECT_EQ(stop, '"');
  // No number here: nothing is consumed.
  EXPECT_EQ(MdlReadNextInt(&v.f, &stop), 0);
  EXPECT_EQ(stop, '"');
  // A search that fails still uses up the rest of the value, as the following read shows: null
  // means the end, whereas an empty string means that a stop byte came first.
  EXPECT_FALSE(MdlSkipPastChar(&v.f, '!'));
  EXPECT_EQ(MdlReadNextWord(&v.f, &stop), nullptr);
  EXPECT_EQ(stop, '\0');
  // A word cut short by the end of the value is still returned, with a NUL as its stop byte.
  Field last("tail");
  EXPECT_STREQ(MdlReadNextWord(&last.f, &stop), "tail");
  EXPECT_EQ(stop, '\0');
  EXPECT_TRUE(MdlAtEnd(&last.f));
}

TEST(ModelValues, QuotedTexts) {
  struct Case {
    const char* value;
    const char* text;  // null: no text
    char stop;
  };
  // In the first case %\" gives a quote and <1B 45> gives two bytes, so the text is A, quote, B,
  // 0x1B, 0x45, C. The expected literal is split before the C because C++ would otherwise read it
  // as a third hexadecimal digit. The stop is the byte behind the closing quote, and an empty pair
  // of quotes gives null just as no quotes do.
  const Case cases[] = {
      {"\"A%\"B<1B 45>C\"", "A\"B\x1B\x45" "C", '\0'},
      {"x \"plain\" rest", "plain", ' '},
      {"\"\"", nullptr, '\0'},
      {"no quote", nullptr, '\0'},
      {"\"%%25\"", "%25", '\0'},
      {"\"two\r\nlines\"}", "twolines", '}'},
      // Odd digits and other bytes in hex mode are skipped alone.
      {"\"<4 1 4142 4>\"", "AB", '\0'},
      {"\"<414>Z\"", "AZ", '\0'},
      {"\"open to the end", "open to the end", '\0'},
      // '>' ends hexadecimal mode only; elsewhere it is copied.
      {"\"%<1B>\"", "<1B>", '\0'},
      {"\"@PJL SET X=A>B\"", "@PJL SET X=A>B", '\0'},
      {"\"a>b<41>c>\"", "a>bAc>", '\0'},
  };
  for (const Case& c : cases) {
    Field v(c.value);
    // No case expects 'x', so the check also catches a reader that leaves the stop byte unwritten.
    char stop = 'x';
    char* text = MdlCopyQuotedText(&v.f, &stop);
    EXPECT_EQ(Text(text), Text(c.text)) << c.value;
    EXPECT_EQ(stop, c.stop) << c.value;
    // The text is an allocated copy owned by the caller. For the cases without a text this passes
    // null.
    MemFree(text);
  }
  Field w("\"QX36L7us.dll\"");
  char stop = 0;
  // The wide form follows the same ownership rule; its result is released by the caller through
  // MemFree.
  WCHAR* wide = MdlCopyQuotedTextWide(&w.f, &stop);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(plat::ToUtf8(wide), "QX36L7us.dll");
  MemFree(wide);
}

TEST(ModelCompiler, KindWords) {
  struct Case {
    const char* value;
    std::uint16_t kind;
  };
  // Words joined by a bar are ORed: PickOne 0x1 with TypeUnknown 0x2000 gives 0x2001, and Boolean
  // 0x4 with String 0x10 gives 0x14, the junk before the bar being skipped. Words must match as a
  // whole, so PickSlotPickSlotX is unknown and ends as 0x1, like Bogus.
  const Case cases[] = {
      {"PickOne|PickPage", 0x101},   {"PickOne | TypeUnknown", 0x2001}, {"Numeric", 0x8},
      {"Bogus", 0x1},                {"PickSlotPickSlotX", 0x1},       {"Boolean junk|String", 0x14},
      {"String", 0x10},              {"FontTbl", 0x401},               {"TypeUnknown", 0x2000},
  };
  for (const Case& c : cases) {
    std::string open = std::string("*OpenUI *KPD_ColorMode: ") + c.value;
    Result r = Compile({open.c_str(), "*CloseUI"});
    ASSERT_NE(r->header.firstNode, nullptr) << c.value;
    EXPECT_EQ(r->header.firstNode->kind, c.kind) << c.value;
  }
}

TEST(ModelCompiler, DispatchAnswers) {
  // Statements are fed straight to the dispatcher here, without the text reader, so the answer to
  // each one and the state between them can be seen.
  Result r(MdlNewParseResult());
  ModelStatement* st = MdlNewStatement();
  auto dispatch = [&](const char* keyword, const char* option, const char* value) {
    // One statement object serves all calls, and appending adds to what a field holds, so every
    // field is cleared first. The qualifier stays empty throughout.
    MdlClearField(&st->keyword);
    MdlClearField(&st->option);
    MdlClearField(&st->qualifier);
    MdlClearField(&st->value);
    for (const char* p = keyword; *p; ++p) MdlFieldAppend(&st->keyword, *p, 1024);
    for (const char* p = option; *p; ++p) MdlFieldAppend(&st->option, *p, 1024);
    for (const char* p = value; *p; ++p) MdlFieldAppend(&st->value, *p, 1024);
    return MdlDispatchStatement(r.get(), st);
  };
  EXPECT_EQ(dispatch("Bogus", "", "x"), DispatchResult::Rejected);
  EXPECT_EQ(r->lastKeywordRow, 0);
  EXPECT_EQ(dispatch("OpenUI", "*KPD_Color", "PickOne"), DispatchResult::Accepted);
  // OpenUI is row 2 of the keyword table. The key is kept without its asterisk, and value lines
  // are matched against it.
  EXPECT_EQ(r->lastKeywordRow, 2);
  EXPECT_STREQ(r->openKey, "KPD_Color");
  // A second OpenUI is refused while an item is open and leaves the first one open, which is why
  // the next value line for KPD_Color is accepted.
  EXPECT_EQ(dispatch("OpenUI", "*KPD_Orientation", "PickOne"), DispatchResult::Rejected);
  EXPECT_EQ(dispatch("KPD_Color", "KDMCOLOR_1", "\"gray\""), DispatchResult::Accepted);
  // An unknown value name is accepted but adds no choice; the summary at the end lists KDMCOLOR_1
  // alone.
  EXPECT_EQ(dispatch("KPD_Color", "KDMNOSUCHNAME", "\"x\""), DispatchResult::Accepted);
  // The text behind the value name is ignored.
  EXPECT_EQ(dispatch("DefaultKPD_Color", "", "KDMCOLOR_1 trailing"), DispatchResult::Accepted);
  EXPECT_EQ(dispatch("CloseUI", "", ""), DispatchResult::Accepted);
  EXPECT_EQ(r->openKey, nullptr);
  EXPECT_EQ(r->lastKeywordRow, 0);
  // Value lines without an open item are just unknown keywords.
  EXPECT_EQ(dispatch("KPD_Color", "KDMCOLOR_2", "\"x\""), DispatchResult::Rejected);
  // The item name needs its asterisk, and in the next line it must also be a known symbol. Neither
  // refusal opens an item or adds a node.
  EXPECT_EQ(dispatch("OpenUI", "KPD_Color", "PickOne"), DispatchResult::Rejected);
  EXPECT_EQ(dispatch("OpenUI", "*KPD_NoSuchItem", "PickOne"), DispatchResult::Rejected);
  // CloseUI is accepted even when nothing is open.
  EXPECT_EQ(dispatch("CloseUI", "", ""), DispatchResult::Accepted);
  EXPECT_EQ(Summary(r.get()), "KPD_Color 1/0/0: KDMCOLOR_1\n");
  // The statement is not part of the parse result, so the Result does not release it.
  MdlFreeStatement(st);
}

TEST(ModelCompiler, DefaultsBecomePositions) {
  // A default may come before the choices it names: it is held as a value id and turned into a
  // position at CloseUI. KDMDEFAULTSOURCE_4 is the third choice and becomes 2. The default of
  // KPD_Color names a value that is not among its choices and becomes 0.
  Result r = Compile({
      "*OpenUI *KPD_DefaultSource: PickOne",
      "*DefaultKPD_DefaultSource: KDMDEFAULTSOURCE_4",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"a\"",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_3: \"b\"",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_4: \"c\"",
      "*CloseUI",
      "*OpenUI *KPD_Color: PickOne",
      "*DefaultKPD_Color: KDMORIENTATION_1",
      "*KPD_Color KDMCOLOR_1: \"first\"",
      "*KPD_Color KDMCOLOR_1: \"second\"",
      "*KPD_Color KDMCOLOR_2: \"\"",
      "*KPD_Color KDMCOLOR_1: \"third\"",
      "*CloseUI",
      "*OpenUI *KPD_Orientation: PickOne",
      "*DefaultKPD_Orientation: KDMORIENTATION_2",
      "*KPD_Orientation KDMORIENTATION_2: \"x\"",
  });
  EXPECT_EQ(Summary(r.get()),
            "KPD_DefaultSource 1/0/2: KDMDEFAULTSOURCE_1 KDMDEFAULTSOURCE_3 KDMDEFAULTSOURCE_4\n"
            "KPD_Color 1/0/0: KDMCOLOR_1 KDMCOLOR_2\n"
            // Still open at the end: the default stays a value id.
            "KPD_Orientation 1/0/" + std::to_string(ValueId("KDMORIENTATION_2")) + ": KDMORIENTATION_2\n");
  const ItemNode* color = Node(r.get(), "KPD_Color");
  // A value declared again keeps its first command and place: neither \"second\" nor \"third\"
  // replaces \"first\" or adds a choice. An empty text is stored as null.
  EXPECT_EQ(Text(Choice(color, 0)->command), "first");
  EXPECT_EQ(Choice(color, 1)->command, nullptr);
  // The slots start at item id 1, so item 15 lies at index 14.
  EXPECT_EQ(r->header.lowSlots[15 - 1], color);
}

TEST(ModelCompiler, NodesSlotsAndVariants) {
  // The number 3 makes no variant because no KPD_Color exists yet. The later number 2 makes one
  // that starts with the base's choices, default and commands, so declaring KDMCOLOR_1 again
  // inside it changes nothing.
  Result r = Compile({
      "*OpenUI *KPD_Color 3: PickOne",  // no earlier declaration: ordinary
      "*KPD_Color KDMCOLOR_1: \"one\"",
      "*KPD_Color KDMCOLOR_2: \"two\"",
      "*DefaultKPD_Color: KDMCOLOR_2",
      "*OptionCommand: { \"base first\" \"base second\" }",
      "*CloseUI",
      "*OpenUI *KPD_Color 2: PickOne",
      "*OptionCommand: { \"variant\" }",
      "*KPD_Color KDMCOLOR_1: \"again\"",
      "*CloseUI",
      "*OpenUI *KPD_Color x: PickOne",  // variant number 0: skipped
      "*DefaultKPD_Color: KDMCOLOR_1",  // nothing is open: rejected
      "*CloseUI",
  });
  EXPECT_EQ(Summary(r.get()),
            "KPD_Color 1/0/1: KDMCOLOR_1 KDMCOLOR_2\n"
            "KPD_Color 1/2/1: KDMCOLOR_1 KDMCOLOR_2\n");
  const ItemNode* base = Node(r.get(), "KPD_Color", 0);
  const ItemNode* variant = Node(r.get(), "KPD_Color", 1);
  // The list is shared, not copied. Code that frees nodes must release it once, and a change made
  // through one node shows in the other.
  EXPECT_EQ(variant->data, base->data);
  EXPECT_EQ(Text(Choice(base, 0)->command), "one");
  // The variant replaced the command pair it borrowed; the base keeps its own.
  EXPECT_EQ(Text(base->commands->first), "base first");
  EXPECT_EQ(Text(base->commands->second), "base second");
  EXPECT_EQ(Text(variant->commands->first), "variant");
  // The pair is replaced as a whole: with one text given, the second is null and is not taken over
  // from the base.
  EXPECT_EQ(variant->commands->second, nullptr);
  // A variant takes no slot.
  EXPECT_EQ(r->header.lowSlots[15 - 1], base);
}

TEST(ModelCompiler, TwoDeclarationsOfOneItem) {
  Result r = Compile({
      "*OpenUI *KPD_Color: PickOne",
      "*KPD_Color KDMCOLOR_1: \"one\"",
      "*CloseUI",
      "*OpenUI *KPD_Color: PickOne",
      "*KPD_Color KDMCOLOR_2: \"two\"",
      "*CloseUI",
  });
  // Both nodes stay in the list; the values of the second declaration go
  // to the first node of the item, which keeps the slot (as in the image).
  EXPECT_EQ(Summary(r.get()), "KPD_Color 1/0/0: KDMCOLOR_1 KDMCOLOR_2\nKPD_Color 1/0/0:\n");
  EXPECT_EQ(r->header.lowSlots[15 - 1], Node(r.get(), "KPD_Color", 0));
}

TEST(ModelCompiler, BaseReplacesAPairItsVariantBorrows) {
  // Two ordinary nodes: OptionCommand of the second goes to the first (the
  // node of the open symbol and variant), which gives the old pair up to
  // the variant that borrowed it.
  Result again = Compile({
      "*OpenUI *KPD_Color: PickOne",
      "*OptionCommand: { \"old\" }",
      "*CloseUI",
      "*OpenUI *KPD_Color 5: PickOne",
      "*CloseUI",
      "*OpenUI *KPD_Color: PickOne",
      "*OptionCommand: { \"new\" }",
      "*CloseUI",
  });
  // The list holds the base, variant 5 and a second ordinary node, in that order. The variant
  // keeps the pair it borrowed, so \"old\" must not be freed when the base takes \"new\".
  EXPECT_EQ(Text(Node(again.get(), "KPD_Color", 0)->commands->first), "new");
  EXPECT_EQ(Text(Node(again.get(), "KPD_Color", 1)->commands->first), "old");
  // This node was the last one opened, yet it stays without commands, since the lookup stops at
  // the first node with its symbol and variant.
  EXPECT_EQ(Node(again.get(), "KPD_Color", 2)->commands, nullptr);
}

TEST(ModelCompiler, IdentityItemsShareTheChoices) {
  // The source item must come first and be closed, so that its default is already a position when
  // the Identity item takes it over.
  Result r = Compile({
      "*OpenUI *KPD_PaperSize: PickPage",
      "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"",
      "*KPD_PaperSize KDMPAPERSIZE_1: \"LT\"",
      "*DefaultKPD_PaperSize: KDMPAPERSIZE_1",
      "*CloseUI",
      "*OpenUI *KPD_OutPaperSize: Identity  *KPD_PaperSize",
      "*CloseUI",
      "*OpenUI *KPD_kdmMediaType: Identity *KPD_NoSuchItem",
      "*CloseUI",
  });
  const ItemNode* paper = Node(r.get(), "KPD_PaperSize");
  const ItemNode* out = Node(r.get(), "KPD_OutPaperSize");
  ASSERT_NE(out, nullptr);
  // 0x1000 marks an Identity item and is ORed onto the source's kind 0x101.
  EXPECT_EQ(out->kind, 0x1101);
  // With that mark set, the variant field holds the symbol number of the source item and no
  // variant number. Code that looks for variants has to test the mark first.
  EXPECT_EQ(out->variant, static_cast<std::int16_t>(Symbol("KPD_PaperSize")));
  EXPECT_EQ(out->data, paper->data);
  // KDMPAPERSIZE_1 is the second choice of the source, hence position 1.
  EXPECT_EQ(out->defaultValue, 1);
  EXPECT_EQ(r->header.lowSlots[46 - 1], out);
  // An unknown source still leaves a node, but one with the bare mark, no kind of its own and 0 in
  // the variant field.
  EXPECT_EQ(Node(r.get(), "KPD_kdmMediaType")->kind, 0x1000);
  EXPECT_EQ(Node(r.get(), "KPD_kdmMediaType")->variant, 0);
}

TEST(ModelCompiler, IdListValueLines) {
  // The first list mixes bare names with entries in braces, runs over a line end and repeats
  // KDMSTAPLETYPE_33, which is added once. In the third list the stray x ends the reading after
  // KDMSTAPLETYPE_66, so 67 is missing. A word other than IDList adds nothing.
  Result r = Compile({
      "*OpenUI *KPD_StapleType: PickOne",
      "*KPD_StapleType: IDList { KDMSTAPLETYPE_33 {KDMSTAPLETYPE_34\"c34\"}",
      "  {KDMSTAPLETYPE_49 \"c49\" } KDMSTAPLETYPE_33 }",
      // The word consumes the brace that stops it; no list brace follows.
      "*KPD_StapleType: IDList{KDMSTAPLETYPE_50 KDMNOSUCH KDMSTAPLETYPE_65}",
      "*KPD_StapleType: IDList { {KDMSTAPLETYPE_66 \"c66\" x} KDMSTAPLETYPE_67 }",
      "*KPD_StapleType: List { KDMSTAPLETYPE_68 }",
      "*CloseUI",
  });
  EXPECT_EQ(Summary(r.get()),
            "KPD_StapleType 1/0/0: KDMSTAPLETYPE_33 KDMSTAPLETYPE_34 KDMSTAPLETYPE_49 KDMSTAPLETYPE_66\n");
  const ItemNode* n = Node(r.get(), "KPD_StapleType");
  // A bare name has no command; only an entry in braces can carry one.
  EXPECT_EQ(Choice(n, 0)->command, nullptr);
  EXPECT_EQ(Text(Choice(n, 1)->command), "c34");
  EXPECT_EQ(Text(Choice(n, 2)->command), "c49");
  EXPECT_EQ(Text(Choice(n, 3)->command), "c66");
}

// A word consumes the byte that stops it: a brace or quote written right
// after a word is not the one the statement then looks for.
TEST(ModelCompiler, StopBytesAreConsumedWithTheirWord) {
  // The 7 takes the opening quote with it, so the numbers behind are not found. IDList{ likewise
  // takes the list's brace, while the blank in \"IDList {{\" is what ends that word and leaves
  // both braces to be read.
  Result r = Compile({
      "*OpenUI *KPD_Copies: Numeric",
      "*NumericValue: 7\"1 2 3 4\"",
      "*CloseUI",
      "*DeviceFonts: IDList{ {\"A\" 1} }",
      "*FontCartridge: IDList {{\"B\" 2} }",
  });
  auto* n = static_cast<const NumericValueRecord*>(Node(r.get(), "KPD_Copies")->data);
  ASSERT_NE(n, nullptr);
  // The leading number is kept, and the record exists with zeros in the other fields.
  EXPECT_EQ(n->lead, 7);
  EXPECT_EQ(n->number1, 0);
  EXPECT_EQ(n->defaultValue, 0);
  EXPECT_EQ(n->maximum, 0);
  EXPECT_EQ(r->header.deviceFontCount, 0);
  ASSERT_EQ(r->header.fontCartridgeCount, 1);
  EXPECT_STREQ(r->header.fontCartridges[0]->name, "B");
}

TEST(ModelCompiler, ValueRecords) {
  // The numbers in quotes fill number1, default, minimum, maximum and number5 to number8 in that
  // order; a ninth is ignored and missing ones stay 0, as the maximum of KPD_ScaleH does.
  Result r = Compile({
      "*OpenUI *KPD_FuncSelectSort: Boolean",
      "*DefaultKPD_FuncSelectSort: True",
      "*KPD_FuncSelectSort True: \"on\"",
      "*KPD_FuncSelectSort False: \"off\"",
      "*KPD_FuncSelectSort Other: \"other\"",
      "*CloseUI",
      "*OpenUI *KPD_Copies: Numeric",
      "*NumericValue: 7 \"1 2 3 4 5 6 7 8 9\"",
      "*CloseUI",
      "*OpenUI *KPD_ScaleH: Numeric",
      "*NumericValue: \"0 100 25 \"",
      "*CloseUI",
      "*OpenUI *KPD_DeviceName: String",
      "*StringValue: 32 ASCII | Password",
      "*CloseUI",
      "*OpenUI *KPD_HFString: String",
      "*StringValue: 32 ASCII|Password",
      "*CloseUI",
      // Statements for another kind's record are ignored.
      "*OpenUI *KPD_Color: PickOne",
      "*KPD_Color KDMCOLOR_1: \"gray\"",
      "*NumericValue: \"1 2 3 4\"",
      "*StringValue: 8 ASCII",
      "*CloseUI",
  });
  auto* b = static_cast<const BooleanValueRecord*>(Node(r.get(), "KPD_FuncSelectSort")->data);
  // A boolean keeps its default in the record as 1 for True, not as a position in a list.
  EXPECT_EQ(b->defaultValue, 1);
  EXPECT_EQ(Text(b->trueText), "on");
  EXPECT_EQ(Text(b->otherText), "other");
  auto* n = static_cast<const NumericValueRecord*>(Node(r.get(), "KPD_Copies")->data);
  EXPECT_EQ(n->lead, 7);
  EXPECT_EQ(n->number1, 1);
  EXPECT_EQ(n->defaultValue, 2);
  EXPECT_EQ(n->minimum, 3);
  EXPECT_EQ(n->maximum, 4);
  EXPECT_EQ(n->number5, 5);
  EXPECT_EQ(n->number8, 8);
  auto* scale = static_cast<const NumericValueRecord*>(Node(r.get(), "KPD_ScaleH")->data);
  EXPECT_EQ(scale->defaultValue, 100);
  EXPECT_EQ(scale->minimum, 25);
  EXPECT_EQ(scale->maximum, 0);
  auto* s = static_cast<const StringValueRecord*>(Node(r.get(), "KPD_DeviceName")->data);
  EXPECT_EQ(s->maxLength, 32);
  // With \"ASCII | Password\" the blank ends the charset word and the bar is still there to
  // introduce the display word, giving 0x100. In \"ASCII|Password\" the bar is consumed as the
  // stop byte, so the display stays 0.
  EXPECT_EQ(s->charset, 2);
  EXPECT_EQ(s->display, 0x100);
  auto* s2 = static_cast<const StringValueRecord*>(Node(r.get(), "KPD_HFString")->data);
  EXPECT_EQ(s2->charset, 2);
  EXPECT_EQ(s2->display, 0);
  EXPECT_EQ(Summary(r.get()).find("KPD_Color 1/0/0: KDMCOLOR_1\n") != std::string::npos, true);
  // The choice list is intact after NumericValue and StringValue, which shows that neither put its
  // own record in the data pointer of a PickOne node.
  EXPECT_EQ(Text(Choice(Node(r.get(), "KPD_Color"), 0)->command), "gray");
}

TEST(ModelCompiler, PrintableAreasOfPapersTakingTurnsKeepTheirOrder) {
  std::vector<std::string> lines = {"*OpenUI *KPD_PaperSize: PickPage", "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"",
                                    "*KPD_PaperSize KDMPAPERSIZE_1: \"LT\""};
  // The papers alternate on purpose: each new area must go to the end of its own paper's list, not
  // behind the area added last. The first number names the paper and the second the round.
  for (int i = 1; i <= 4; ++i) {
    for (const char* paper : {"9", "1"}) {
      lines.push_back(std::string("*PageValue KPD_PaperSize KDMPAPERSIZE_") + paper + ": 600 KDMORIENTATION_1 \"" +
                      paper + " " + std::to_string(i) + "\"");
    }
  }
  lines.push_back("*CloseUI");
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  Result r(MdlParseBuffer(text.data(), text.size()));
  const ItemNode* paper = Node(r.get(), "KPD_PaperSize");
  for (int c = 0; c < 2; ++c) {
    std::string order;
    // A page entry starts with the plain choice entry as its head, so a choice pointer may be read
    // as a page entry, provided that the item is of the PickPage kind.
    for (const PageArea* a = reinterpret_cast<const PageChoiceEntry*>(Choice(paper, c))->areas; a; a = a->next)
      order += std::to_string(a->x) + ":" + std::to_string(a->y) + " ";
    EXPECT_EQ(order, c == 0 ? "9:1 9:2 9:3 9:4 " : "1:1 1:2 1:3 1:4 ");
  }
}

TEST(ModelCompiler, PapersTraysAndFontPairs) {
  // Of the PageValue lines the first three are kept. The others are dropped for an unknown
  // orientation, a resolution of 0, an unknown condition item, having neither numbers nor
  // condition, or lacking the qualifier that names the paper.
  Result r = Compile({
      "*OpenUI *KPD_PaperSize: PickPage",
      "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"",
      "*KPD_PaperSize KDMPAPERSIZE_1: \"LT\"",
      "*PageMMValue KPD_PaperSize KDMPAPERSIZE_9: \"2100 2970\"",
      "*PageMMValue KPD_PaperSize KDMPAPERSIZE_1: \"2159\"",
      "*PageMMValue KPD_PaperSize KDMPAPERSIZE_8: \"2970 4200\"",  // no such choice
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMORIENTATION_1 \"1 2 3 4 5 6\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMORIENTATION_1 KPD_Color KDMCOLOR_2 \"7 8 9 10 11 12\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: KDMPAPERSIZE_1 KDMORIENTATION_2 KPD_Color True\"13 14\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMNOSUCH \"1 1 1 1 1 1\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 0 KDMORIENTATION_1 \"1 1 1 1 1 1\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMORIENTATION_1 KPD_NoSuch X \"1\"",
      "*PageValue KPD_PaperSize KDMPAPERSIZE_9: 300 KDMORIENTATION_2",  // no numbers, no condition
      "*PageValue KPD_PaperSize: 600 KDMORIENTATION_1 \"1 1 1 1 1 1\"",  // no qualifier
      "*CloseUI",
      "*OpenUI *KPD_DefaultSource: PickSlot",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"T1\"",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_3: \"T2\"",
      "*KPD_DefaultSource KDMDEFAULTSOURCE_4: \"MP\"",
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_1: {KDMPAPERSIZE_9 KDMPAPERSIZE_1}",
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_3: {  KDMPAPERSIZE_9",
      "  KDMPAPERSIZE_1  }",
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_4: { KDMPAPERSIZE_9 }",
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_4: { KDMPAPERSIZE_9 KDMNOSUCH }",
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_4: { }",
      // Page statements on a tray item have no place to go.
      "*PageMMValue KPD_DefaultSource KDMDEFAULTSOURCE_1: \"1 2\"",
      "*CloseUI",
      "*OpenUI *KPD_TTFont: FontTbl",
      "*KPD_TTFont KDMTTFONT_1: \"\"",
      "*KPD_TTFont KDMTTFONT_2: \"\"",
      "*TTFS KPD_TTFont KDMTTFONT_1: IDList { {\"Arial\" \"Univers\"}",
      "  {\"Times\" \"CG Times\"} {\"Half\"} {\"Never\" \"Read\"} }",
      "*TTFS KPD_TTFont KDMTTFONT_2: IDList { {\"A\" \"B\"} }",
      "*TTFS KPD_TTFont KDMTTFONT_2: IDList { {\"C\" \"D\"} {\"E\" \"F\"} }",
      "*TTFS KPD_TTFont KDMTTFONT_2: List { {\"G\" \"H\"} }",
      "*CloseUI",
  });
  const ItemNode* paper = Node(r.get(), "KPD_PaperSize");
  auto* a4 = reinterpret_cast<const PageChoiceEntry*>(Choice(paper, 0));
  auto* lt = reinterpret_cast<const PageChoiceEntry*>(Choice(paper, 1));
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  // One number fills the width and leaves the length at 0.
  EXPECT_EQ(lt->width, 2159);
  EXPECT_EQ(lt->length, 0);
  std::string rows;
  for (const PageArea* a = a4->areas; a; a = a->next) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%u %u %u %u: %d %d %d %d %d %d\n", a->resolution, a->orientation, a->condSymbol,
                  a->condValue, a->x, a->y, a->width, a->height, a->extra1, a->extra2);
    rows += buf;
  }
  auto row = [](unsigned res, unsigned orient, unsigned sym, unsigned val, const char* nums) {
    return std::to_string(res) + " " + std::to_string(orient) + " " + std::to_string(sym) + " " +
           std::to_string(val) + ": " + nums + "\n";
  };
  // In the third row the resolution is given by a value name and stored as its id, and the
  // condition value True is stored as 1. The quote written right behind True still opens the
  // numbers here, unlike after the leading number of NumericValue; the four missing numbers are 0.
  EXPECT_EQ(rows, row(600, ValueId("KDMORIENTATION_1"), 0, 0, "1 2 3 4 5 6") +
                      row(600, ValueId("KDMORIENTATION_1"), Symbol("KPD_Color"), ValueId("KDMCOLOR_2"),
                          "7 8 9 10 11 12") +
                      row(ValueId("KDMPAPERSIZE_1"), ValueId("KDMORIENTATION_2"), Symbol("KPD_Color"), 1,
                          "13 14 0 0 0 0"));

  const ItemNode* source = Node(r.get(), "KPD_DefaultSource");
  std::uint16_t a4id = ValueId("KDMPAPERSIZE_9"), ltid = ValueId("KDMPAPERSIZE_1");
  // Both trays must hold the same papers, since blanks and line ends inside the braces make no
  // difference.
  for (int i = 0; i < 2; ++i) {
    auto* tray = reinterpret_cast<const SlotChoiceEntry*>(Choice(source, i));
    ASSERT_EQ(tray->paperCount, 2) << i;
    EXPECT_EQ(tray->papers[0], a4id);
    EXPECT_EQ(tray->papers[1], ltid);
  }
  auto* mp = reinterpret_cast<const SlotChoiceEntry*>(Choice(source, 2));
  // After three statements for this tray one paper remains: the unknown name adds none, and the
  // empty list does not clear the tray.
  ASSERT_EQ(mp->paperCount, 1);
  EXPECT_EQ(mp->papers[0], a4id);

  const ItemNode* fonts = Node(r.get(), "KPD_TTFont");
  auto* f1 = reinterpret_cast<const FontChoiceEntry*>(Choice(fonts, 0));
  // The entry with a single name ends the list, so the pair behind it is not read and two pairs
  // remain.
  ASSERT_EQ(f1->pairCount, 2);
  EXPECT_STREQ(f1->faces[1], "Times");
  EXPECT_STREQ(f1->deviceFonts[1], "CG Times");
  auto* f2 = reinterpret_cast<const FontChoiceEntry*>(Choice(fonts, 1));
  // A later statement replaces the pairs of an earlier one instead of adding to them: A and B are
  // gone, and C with D comes first. The last statement, which says List, changes nothing.
  ASSERT_EQ(f2->pairCount, 2);
  EXPECT_STREQ(f2->faces[0], "C");
  EXPECT_STREQ(f2->deviceFonts[1], "F");
}

// Statements whose numbers the compiled model cannot hold are refused, not
// wrapped or cut: each is dropped like any rejected statement (the node
// keeps what it had), and the compilation keeps the first one's line and
// reason and the count of them. The statements around it stay.
TEST(ModelCompiler, UnrepresentableStatementsAreRefusedWithTheirLine) {
  struct Case {
    const char* statement;  // line 3, inside an item of the kind it needs
    const char* open;       // line 2
    const char* reason;     // part of the reason; null: accepted
  };
  // The limits are tested from both sides where that matters: -2147483648 and 2147483647 pass
  // while 2147483648 does not, and 32767 passes as a string length. A missing maximum is stored as
  // 0 but does not count as lying below the minimum.
  const Case cases[] = {
      {"*NumericValue: \"0 1 12345678901234567890 999\"", "*OpenUI *KPD_Copies: Numeric", "-2147483648 to 2147483647"},
      {"*NumericValue: \"0 1 2147483648 999\"", "*OpenUI *KPD_Copies: Numeric", "-2147483648 to 2147483647"},
      {"*NumericValue: \"0 1 -2147483648 2147483647\"", "*OpenUI *KPD_Copies: Numeric", nullptr},
      {"*NumericValue: \"0 1 999 1\"", "*OpenUI *KPD_Copies: Numeric", "minimum of NumericValue lies above"},
      {"*NumericValue: \"0 1 999\"", "*OpenUI *KPD_Copies: Numeric", nullptr},  // no maximum: none
      {"*NumericValue: \"40000 1 1 999\"", "*OpenUI *KPD_Copies: Numeric", "-32768 to 32767"},
      {"*NumericValue: 99999 \"0 1 1 999\"", "*OpenUI *KPD_Copies: Numeric", "-32768 to 32767"},
      {"*StringValue: 4294967295 MultiByte", "*OpenUI *KPD_OwnerName: String", "0 to 32767"},
      {"*StringValue: -1 MultiByte", "*OpenUI *KPD_OwnerName: String", "0 to 32767"},
      {"*StringValue: 32767 MultiByte", "*OpenUI *KPD_OwnerName: String", nullptr},
      {"*PageValue KPD_PaperSize KDMPAPERSIZE_9: 65536 KDMORIENTATION_1 \"1 2 3 4 5 6\"",
       "*OpenUI *KPD_PaperSize: PickPage\r\n*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"", "1 to 65535"},
      {"*PageValue KPD_PaperSize KDMPAPERSIZE_9: 600 KDMORIENTATION_1 \"1 2 3 4294967296 5 6\"",
       "*OpenUI *KPD_PaperSize: PickPage\r\n*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"", "PageValue lies outside"},
      {"*PageMMValue KPD_PaperSize KDMPAPERSIZE_9: \"2100 99999999999\"",
       "*OpenUI *KPD_PaperSize: PickPage\r\n*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"", "PageMMValue lies outside"},
      {"*OpenUI *KPD_Copies 70000: Numeric", "*OpenUI *KPD_Copies: Numeric\r\n*CloseUI", "variant number"},
      {"*DeviceFonts: IDList { {\"Courier\" 1} {\"Gothic\" 4294967296} }", "*% fonts", "font number"},
      {"*Judge 70000=Big: KPD_Copies > 1", "*% rules", "rule statement"},
      {"*Judge 1=Big: KPD_Copies > 70000", "*% rules", "rule expression"},
      {"*Action 1: { KPD_Copies 99999999999 }", "*% rules", "value of an Action"},
      {"*CommandString 99999999999: \"x\"", "*% texts", "CommandString"},
      {"*CommandGroup: JobStart { Type : GroupType *KPD_Copies 70000 }", "*% groups", "CommandGroup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Result r = Compile({"*FileVersion: \"1\"", c.open, c.statement, "*CloseUI", "*OpenUI *KPD_DuplexType: PickOne",
                        "*KPD_DuplexType KDMDUPLEXTYPE_1: \"d\"", "*CloseUI"});
    ASSERT_NE(r, nullptr);
    ASSERT_NE(Node(r.get(), "KPD_DuplexType"), nullptr) << "a later declaration stays";
    if (c.reason == nullptr) {
      EXPECT_EQ(r->refusalCount, 0u) << (r->refusal ? r->refusal : "");
      continue;
    }
    // Exactly one also means that the unknown keywords and spare CloseUI lines of the frame are
    // not counted as refusals.
    ASSERT_EQ(r->refusalCount, 1u);
    ASSERT_NE(r->refusal, nullptr);
    EXPECT_NE(std::string(r->refusal).find(c.reason), std::string::npos) << r->refusal;
    // The open statement may take two lines: the refused one follows them.
    const std::uint64_t line = std::string(c.open).find("\r\n") != std::string::npos ? 4 : 3;
    EXPECT_EQ(r->refusalLine, line);
  }
  // A refused NumericValue leaves the range declared before it.
  Result kept = Compile({"*OpenUI *KPD_Copies: Numeric", "*NumericValue: \"0 1 1 999\"",
                         "*NumericValue: \"0 1 99999999999 999\"", "*CloseUI"});
  const auto* range = static_cast<const NumericValueRecord*>(Node(kept.get(), "KPD_Copies")->data);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->minimum, 1);
  EXPECT_EQ(range->maximum, 999);
  // Only the first refusal's line is kept; all are counted; a line end of
  // CR LF counts once, a lone LF or CR once each.
  const std::string text = "*OpenUI *KPD_Copies: Numeric\r\n\n\r*NumericValue: \"0 1 9 1\"\n*NumericValue: \"0 1 8 1\"\n";
  Result two(MdlParseBuffer(text.data(), text.size()));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->refusalCount, 2u);
  EXPECT_EQ(two->refusalLine, 4u);
}

// A list of half a million entries compiles whole, and a declaration after
// it keeps its choices and default.
TEST(ModelCompiler, AHugeIdListLeavesTheLaterDeclarations) {
  std::string list;
  // Just two different values alternate, so the reader passes half a million entries while the
  // choice list should stay two long. Bare names and entries in braces are both covered.
  for (int i = 0; i < 500000; ++i) list += i % 2 == 0 ? " KDMSHIFTDIR_0" : " {KDMSHIFTDIR_1 \"x\"}";
  std::string fonts;
  for (int i = 0; i < 500000; ++i) fonts += " {\"F" + std::to_string(i) + "\" " + std::to_string(i) + "}";
  const std::string text = "*OpenUI *KPD_ShiftDir: PickOne\r\n*KPD_ShiftDir: IDList {" + list +
                           " }\r\n*CloseUI\r\n*DeviceFonts: IDList {" + fonts +
                           " }\r\n*OpenUI *KPD_DuplexType: PickOne\r\n*DefaultKPD_DuplexType: KDMDUPLEXTYPE_3\r\n"
                           "*KPD_DuplexType: IDList { KDMDUPLEXTYPE_1 KDMDUPLEXTYPE_3 }\r\n*CloseUI\r\n";
  Result r(MdlParseBuffer(text.data(), text.size()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->refusalCount, 0u);
  EXPECT_EQ(r->header.deviceFontCount, 500000);
  const ItemNode* duplex = Node(r.get(), "KPD_DuplexType");
  ASSERT_NE(duplex, nullptr);
  // KDMDUPLEXTYPE_3 is the second choice, hence position 1; the default still becomes a position
  // after the huge lists.
  EXPECT_EQ(duplex->defaultValue, 1);
  EXPECT_EQ(Summary(r.get()).find("KPD_DuplexType 1/0/1: KDMDUPLEXTYPE_1 KDMDUPLEXTYPE_3\n") != std::string::npos, true)
      << Summary(r.get()).substr(0, 400);
}

TEST(ModelCompiler, HeaderStatements) {
  // FileVersion takes its value as written, quotes included, and the later statement wins. For
  // ExcDepDLLName the second statement has no quotes and clears the name that the first had set.
  Result r = Compile({
      "*FileVersion: 1.0",
      "*FileVersion: \"a version of many characters\"",
      "*UIResDLLName: \"QX36L7us.dll\"",
      "*ExcDepDLLName: \"first.dll\"",
      "*ExcDepDLLName: second.dll",
      "*DeviceFonts: IDList { {\"Courier\" 1} {\"Gothic\" 2}",
      "  {\"Line\"} { 7 } {\"Never\" 5} }",
      "*FontCartridge: IDList { {\"OCR\" 101} }",
      "*FontCartridge: IDList {",
      "  {\"OCR-A\" 102} {\"OCR-B\" -3} }",
  });
  // The version is cut to 14 characters, counting the opening quote and the trailing blank; with
  // the terminator that fills the 15 characters the probe test provides.
  EXPECT_EQ(plat::ToUtf8(r->header.fileVersion), "\"a version of ");
  EXPECT_EQ(plat::ToUtf8(r->header.uiResDllName), "QX36L7us.dll");
  EXPECT_EQ(r->header.excDepDllName, nullptr);
  // An entry without its name ends the list.
  ASSERT_EQ(r->header.deviceFontCount, 3);
  EXPECT_STREQ(r->header.deviceFonts[1]->name, "Gothic");
  EXPECT_EQ(r->header.deviceFonts[1]->fontNumber, 2u);
  EXPECT_STREQ(r->header.deviceFonts[2]->name, "Line");
  // An entry without a number gets font number 0 and stays in the list.
  EXPECT_EQ(r->header.deviceFonts[2]->fontNumber, 0u);
  // The second FontCartridge statement replaces the first, so \"OCR\" is gone. A negative number
  // is kept by its bits in the unsigned field.
  ASSERT_EQ(r->header.fontCartridgeCount, 2);
  EXPECT_STREQ(r->header.fontCartridges[0]->name, "OCR-A");
  EXPECT_EQ(r->header.fontCartridges[1]->fontNumber, static_cast<std::uint32_t>(-3));
  // A DeviceFonts value that is no IDList still clears the earlier list: the count returns to 0
  // and the pointer to null.
  Result cleared = Compile({"*DeviceFonts: IDList { {\"A\" 1} }", "*DeviceFonts: none"});
  EXPECT_EQ(cleared->header.deviceFontCount, 0);
  EXPECT_EQ(cleared->header.deviceFonts, nullptr);
}

// Font names are unescaped in place inside the value and copied together
// once the list is read: each keeps its own bytes and terminator, the
// entries' reserved word is zero again (it holds the length meanwhile), and
// the names outlive the value, which later statements overwrite.
TEST(ModelCompiler, FontListNamesOutliveTheirStatement) {
  // This value is far longer than the font lists before it, so names that still pointed into the
  // value buffer would now read as w characters.
  const std::string later = "*UIResDLLName: \"" + std::string(3000, 'w') + "\"";
  Result r = Compile({
      "*DeviceFonts: IDList { {\"A%\"B\" 1} {\"<43 44>E\" 2} {\"x y\" 3} {\"N\"} {\"Z\" 7} }",
      "*FontCartridge: IDList { {\"Cart\" 9} {\"\" 10} {\"Never\" 11} }",
      later.c_str(),
  });
  struct Row {
    const char* name;
    std::uint32_t number;
  };
  // Unescaping shortens the names: A%\"B loses the percent sign, and <43 44>E becomes the three
  // bytes CDE.
  const Row device[] = {{"A\"B", 1}, {"CDE", 2}, {"x y", 3}, {"N", 0}, {"Z", 7}};
  ASSERT_EQ(r->header.deviceFontCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(r->header.deviceFonts[i]->name, device[i].name) << i;
    EXPECT_EQ(r->header.deviceFonts[i]->fontNumber, device[i].number) << i;
    EXPECT_EQ(r->header.deviceFonts[i]->zero, 0u) << i;
  }
  // An empty name ends the list after the entries before it.
  ASSERT_EQ(r->header.fontCartridgeCount, 1);
  EXPECT_STREQ(r->header.fontCartridges[0]->name, "Cart");
  EXPECT_EQ(r->header.fontCartridges[0]->zero, 0u);
}

TEST(ModelCompiler, RunsOutOfMemoryWithoutLeaksOrFaults) {
  std::string text = ReadFile(KVDL_SOURCE_DIR "/models/KX5500AA.KPD");
  Result whole(MdlParseBuffer(text.data(), text.size()));
  ASSERT_NE(whole, nullptr);
  // The summary of an undisturbed run is the reference; a run under failing memory must either
  // equal it or give no result.
  const std::string expected = Summary(whole.get());
  // Every allocation in turn fails once; the compilation answers none or
  // the whole model, never a truncated one that would be used and cached.
  for (int n = 0; n < 4000; n += 7) {
    MemFailAllocationsAfter(n);
    Result r(MdlParseBuffer(text.data(), text.size()));
    // Switched off before anything is checked, so the expectations and the release of the result
    // run with a working allocator.
    MemFailAllocationsAfter(-1);
    if (!r) {
      // A null result has to leave this error code, by which a caller can tell lack of memory from
      // other failures.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
      continue;
    }
    EXPECT_EQ(r->header.deviceFontCount, whole->header.deviceFontCount) << n;
    EXPECT_EQ(r->header.fontCartridgeCount, whole->header.fontCartridgeCount) << n;
    EXPECT_EQ(Summary(r.get()), expected) << n;
    break;
  }
}

// A quoted text costs its own length: a long font list compiles whole.
TEST(ModelCompiler, LongFontListsCompileWhole) {
  std::string text = "*DeviceFonts: IDList {";
  const int count = 16000;
  // Name and number carry the same index, so checking the last entry shows that no entry before it
  // was lost or shifted.
  for (int i = 0; i < count; ++i) text += " {\"Font number " + std::to_string(i) + "\" " + std::to_string(i) + "}";
  text += " }\r\n";
  Result r(MdlParseBuffer(text.data(), text.size()));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->header.deviceFontCount, count);
  EXPECT_STREQ(r->header.deviceFonts[count - 1]->name, "Font number 15999");
  EXPECT_EQ(r->header.deviceFonts[count - 1]->fontNumber, 15999u);
}

TEST(ModelSamples, TheSampleDescriptionHasEveryNode) {
  std::string text = ReadFile(KVDL_SOURCE_DIR "/models/KX5500AA.KPD");
  ASSERT_GT(text.size(), 1000u);
  // The sample must keep CR LF line ends, so a checkout that converts them fails here with a clear
  // cause.
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  Result r(MdlParseBuffer(text.data(), text.size()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(plat::ToUtf8(r->header.fileVersion), "7.62");
  EXPECT_EQ(plat::ToUtf8(r->header.uiResDllName), "QX36L7us.dll");
  EXPECT_GT(r->header.deviceFontCount, 0);
  EXPECT_GT(r->header.fontCartridgeCount, 0);
  // Every public DEVMODE field item with a symbol, and the items the
  // readers and capability lists use.
  const int items[] = {1, 7, 8, 9, 10, 12, 13, 14, 15, 17, 27, 28, 29, 38, 89, 90, 96, 97, 98, 99, 120, 121, 152, 340, 341};
  // MdlHeaderSlot gives the address of the slot for an item id; the slot itself is null when no
  // node was stored for that item.
  for (int id : items) EXPECT_NE(*MdlHeaderSlot(&r->header, id), nullptr) << id;
  std::uint32_t kinds = 0;
  bool variant = false, identity = false, unknown = false, conditioned = false;
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    for (std::uint16_t k : {0x1, 0x2, 0x4, 0x8, 0x10, 0x101, 0x201, 0x401})
      if (KindBase(n->kind) == k) kinds |= 1u << (k == 0x101 ? 8 : k == 0x201 ? 9 : k == 0x401 ? 10 : std::countr_zero(k));
    // An Identity node counts only with data, that is when its source item was found.
    identity |= (n->kind & 0x1000) != 0 && n->data != nullptr;
    unknown |= (n->kind & 0x2000) != 0;
    // Identity nodes are left out because their variant field holds a symbol number and would pass
    // for a variant.
    variant |= n->variant != 0 && !(n->kind & 0x1000) && n->commands != nullptr;
  }
  // 0x1F for the five single-bit kinds and 0x700 for the other three: the sample uses all eight.
  EXPECT_EQ(kinds, 0x71Fu);
  EXPECT_TRUE(identity);
  EXPECT_TRUE(unknown);
  EXPECT_TRUE(variant);
  const ItemNode* paper = *MdlHeaderSlot(&r->header, 8);
  EXPECT_EQ(paper->kind, 0x101);
  for (auto* c = static_cast<const PageChoiceEntry*>(paper->data); c; c = reinterpret_cast<const PageChoiceEntry*>(c->head.next))
    for (const PageArea* a = c->areas; a; a = a->next) conditioned |= a->condSymbol != 0;
  EXPECT_TRUE(conditioned);
  auto* a4 = static_cast<const PageChoiceEntry*>(paper->data);
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  const ItemNode* res = *MdlHeaderSlot(&r->header, 152);
  int codes = 0;
  for (auto* c = static_cast<const ChoiceEntry*>(res->data); c; c = c->next) ++codes;
  EXPECT_EQ(codes, 4);
  auto* tray1 = reinterpret_cast<const SlotChoiceEntry*>(Choice(*MdlHeaderSlot(&r->header, 13), 1));
  EXPECT_GT(tray1->paperCount, 2);
  auto* fonts = reinterpret_cast<const FontChoiceEntry*>((*MdlHeaderSlot(&r->header, 180))->data);
  EXPECT_GT(fonts->pairCount, 0);
}

// The tests below read descriptions by path, so each one first places its fixture on the test
// machine's own drive.
class ModelFixtureTest : public kvdltest::MachineTest {
 protected:
  std::u16string Install(const char* fixture) {
    std::u16string path = u"C:\\models\\" + plat::FromUtf8(fixture);
    // The file is copied byte for byte. A misspelt fixture name would give an empty file here, and
    // the test would fail only later.
    machine_.WriteFile(path, ReadFile(std::string(KVDL_SOURCE_DIR "/tests/code64/settings/models/") + fixture));
    return path;
  }
};

TEST_F(ModelFixtureTest, ProbeTakesTheFirstFileVersionTheHeaderTheLast) {
  std::u16string path = Install("TWOVERS.KPD");
  WCHAR version[15] = {};
  // The probe and the full parse differ for a file with two FileVersion statements: 7.62 here
  // against 7.63 below. Code that compares the two answers must allow for that.
  MdlProbeFileVersion(path.c_str(), version);
  EXPECT_EQ(plat::ToUtf8(version), "7.62");
  Result r(MdlParseDataFile(path.c_str()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(plat::ToUtf8(r->header.fileVersion), "7.63");
}

TEST_F(ModelFixtureTest, InvalidFormsCompileToTheReducedModel) {
  // The path is a temporary, but it lives until the end of the whole expression, so the pointer is
  // valid during the call.
  Result r(MdlParseDataFile(Install("INVALID.KPD").c_str()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Summary(r.get()),
            "KPD_Orientation 1/0/1: KDMORIENTATION_1 KDMORIENTATION_2\n"
            "KPD_Color 1/0/0: KDMCOLOR_1\n"
            "KPD_Copies 8/0/0:\n");
  EXPECT_EQ(plat::ToUtf8(r->header.fileVersion), "1.0");
  auto* copies = static_cast<const NumericValueRecord*>(Node(r.get(), "KPD_Copies")->data);
  EXPECT_EQ(copies->maximum, 999);
  // Braces inside quotes are ordinary text and do not open a list.
  EXPECT_EQ(Text(Choice(Node(r.get(), "KPD_Color"), 0)->command), "{A B}");
}

TEST_F(ModelFixtureTest, ShiftJisDescriptionKeepsItsTrailBytes) {
  plat::MachineFacts facts = plat::Facts();
  // The parser follows the machine's ANSI code page. Under 932 the byte 0x83 leads a two-byte
  // character, so the 0x7D behind it belongs to the name and does not close the list.
  facts.ansiCodePage = 932;
  ASSERT_TRUE(plat::SetFacts(facts));
  Result r(MdlParseDataFile(Install("SJIS.KPD").c_str()));
  // Set back before any check on the result, because a failing ASSERT would leave the test with
  // 932 still in force.
  facts.ansiCodePage = 1252;
  ASSERT_TRUE(plat::SetFacts(facts));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->header.deviceFontCount, 2);
  // "マルゴシック" and "明朝": the first has the trail byte '}' (0x83 0x7D).
  EXPECT_STREQ(r->header.deviceFonts[0]->name, "\x83\x7D\x83\x8B\x83\x53\x83\x56\x83\x62\x83\x4E");
  EXPECT_EQ(r->header.deviceFonts[1]->fontNumber, 2u);
  EXPECT_EQ(Summary(r.get()), "KPD_Color 1/0/1: KDMCOLOR_1 KDMCOLOR_2\n");
  // Read as a single-byte code page the same file loses those statements.
  Result plain(MdlParseDataFile(Install("SJIS.KPD").c_str()));
  EXPECT_EQ(plain->header.deviceFontCount, 0);
}

}  // namespace
