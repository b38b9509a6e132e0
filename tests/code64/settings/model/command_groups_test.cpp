// Command groups and command strings: blocks, entries of every kind, Else
// and ElseIf parts, and the nesting limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/command_groups.h"
#include "model_text.h"

namespace {

using kvdltest::CompileModelText;

// Compiles small model texts and compares the resulting command groups and command strings with a
// compact text form. Render and RenderEntries call each other to print a block tree: a block shows
// its condition number, its entries and, after a bar, its Else entries. GroupOf wraps one group
// value in a model and renders the chosen slot, so a case is a pair of input and expected text.
// The remaining tests read the compiled model directly to check replacement, string storage and
// the depth limit.
std::string Render(const CommandBlock* b);

std::string RenderEntries(const CommandEntry* e) {
  std::string out;
  for (; e != nullptr; e = e->next) {
    if (!out.empty()) out += ' ';
    // Entries are linked through a common CommandEntry head, and the kind tells which larger
    // struct it really is. A cast is valid only under its matching case label.
    switch (e->kind) {
      case CommandEntryKind::Item: {
        auto* i = reinterpret_cast<const CommandItemEntry*>(e);
        out += std::string("G:") + CtxFindSymbol(i->symbol)->name + ":" + std::to_string(i->variant);
        break;
      }
      case CommandEntryKind::String:
        out += "S" + std::to_string(reinterpret_cast<const CommandStringEntry*>(e)->number);
        break;
      case CommandEntryKind::Nested:
        out += Render(reinterpret_cast<const CommandNestedEntry*>(e)->block);
        break;
      case CommandEntryKind::Fonts:
        out += "F";
        break;
      default:
        out += "E";
        break;
    }
  }
  return out;
}

// (condition: entries | else entries)
std::string Render(const CommandBlock* b) {
  // A null block is an empty slot or a group the parser refused, and prints differently from a
  // block without entries, which would be "(0: )".
  if (b == nullptr) return "none";
  std::string out = "(" + std::to_string(b->condition) + ": " + RenderEntries(b->entries);
  if (b->elseEntries != nullptr) out += " | " + RenderEntries(b->elseEntries);
  return out + ")";
}

std::string GroupOf(const std::string& value, CommandGroupSlot slot = CommandGroupSlot::JobStart) {
  // Declares Judge 4 under the name Duplex, so a Command that names Duplex renders with condition
  // 4, just as one that names Judge4 does.
  auto m = CompileModelText("*Judge 4=Duplex: KPD_Copies\n*CommandGroup: " + value);
  if (m == nullptr) return "no model";
  // The blocks are reached through the model, so they are turned into a string while m is still
  // alive.
  return Render(m->header.commandGroups[static_cast<int>(slot)]);
}

TEST(CommandGroups, BlocksAndEntries) {
  struct Case {
    const char* value;
    const char* group;
  };
  // Condition 0 stands for an unconditional block, which is what the outer braces and NULL give.
  // In "(0: (3: F | (4: S6 | S7)) S8)" the ElseIf became a nested block in the Else part of 3, the
  // final Else went to that inner block, and S8 is back at the outer level.
  const Case cases[] = {
      {"JobStart { Type : StringType 12 }", "(0: S12)"},
      // The group word consumes a brace that stops it; the block's brace is
      // sought after it.
      {"JobStart{Type : FontType}", "none"},
      {"JobStart{ Type : FontType } { Type : StringType 2 }", "(0: S2)"},
      // The colon stops the keyword and is consumed with it; no other colon follows.
      {"JobStart { Type: StringType 12 }", "none"},
      {"JobStart { Type : StringType 0 Type : StringType J7 }", "(0: S7)"},
      {"JobStart { Type : GroupType *KPD_DstResolutionBoth 2\n Type : GroupType KPD_Copies\n }",
       "(0: G:KPD_DstResolutionBoth:2 G:KPD_Copies:0)"},
      // An unknown item skips the rest of its line.
      {"JobStart { Type : GroupType *KPD_NoSuchItem Type : FontType\n Type : StringType 3 }", "(0: S3)"},
      // An unknown type word is dropped; its number then ends the block.
      {"JobStart { Type : OtherType 1 Type : FontType }", "none"},
      {"JobStart { Type : OtherType Type : FontType }", "(0: F)"},
      {"JobStart { Command : Judge3 { Type : FontType } Else { Type : StringType 5 } }",
       "(0: (3: F | S5))"},
      {"JobStart { Command : Duplex { Type : FontType } Else { Type : StringType 5 } }",
       "(0: (4: F | S5))"},
      // Unconditional: the Else is not read, and ends the outer block.
      {"JobStart { Command : NULL { Type : FontType } Else { Type : StringType 5 } }", "(0: (0: F))"},
      {"JobStart { Command : Judge3 { Type : FontType } ElseIf : Judge4 { Type : StringType 6 } "
       "Else { Type : StringType 7 } Type : StringType 8 }",
       "(0: (3: F | (4: S6 | S7)) S8)"},
      {"JobStart { Command : Judge3 { } Type : FontType }", "(0: F)"},
      {"JobStart { Command : Judge3 Type : FontType }", "(0: E)"},
      // A word that ends at a closing brace consumes it: the block goes on.
      {"JobStart { Command : NULL { Type : StringType 1} Type : StringType 2 } Type : FontType",
       "(0: (0: S1 S2) F)"},
      {"JobEnd { Type : FontType }", "none"},
      {"NoGroup { Type : FontType }", "none"},
      {"JobStart Type : FontType", "none"},
      {"", "none"},
  };
  for (const Case& k : cases) EXPECT_EQ(GroupOf(k.value), k.group) << k.value;
}

TEST(CommandGroups, GroupSlotsAndReplacement) {
  // JobStart appears twice and the later group replaces the earlier one, so its slot shows S6 and
  // not S1. The other four slots are untouched by that.
  auto m = CompileModelText(
      "*CommandGroup: JobStart { Type : StringType 1 }\n"
      "*CommandGroup: JobEnd { Type : StringType 2 }\n"
      "*CommandGroup: PageStart { Type : StringType 3 }\n"
      "*CommandGroup: PageEnd { Type : StringType 4 }\n"
      "*CommandGroup: DocReset { Type : StringType 5 }\n"
      "*CommandGroup: JobStart { Type : StringType 6 }");
  ASSERT_NE(m, nullptr);
  const ModelHeader& h = m->header;
  EXPECT_EQ(Render(h.commandGroups[static_cast<int>(CommandGroupSlot::JobStart)]), "(0: S6)");
  EXPECT_EQ(Render(h.commandGroups[static_cast<int>(CommandGroupSlot::JobEnd)]), "(0: S2)");
  EXPECT_EQ(Render(h.commandGroups[static_cast<int>(CommandGroupSlot::PageStart)]), "(0: S3)");
  EXPECT_EQ(Render(h.commandGroups[static_cast<int>(CommandGroupSlot::PageEnd)]), "(0: S4)");
  EXPECT_EQ(Render(h.commandGroups[static_cast<int>(CommandGroupSlot::DocReset)]), "(0: S5)");
}

TEST(CommandGroups, CommandStrings) {
  // Angle brackets hold hex bytes, a doubled percent sign gives one, and percent-quote gives a
  // quote. Numbers 5 and 6 leave no node, as one text is empty and the other has no quotes. The
  // repeated number 1 is kept as a second node.
  auto m = CompileModelText(
      "*CommandString 1: \"<1B>%%-12345X@PJL<0D 0A>\"\n"
      "*CommandString 0: \"zero\"\n"
      "*CommandString 5: \"\"\n"
      "*CommandString 6: no text\n"
      "*CommandString 1: \"second\"\n"
      "*CommandString S7: \"A%\"B<1B 45>C\"");
  ASSERT_NE(m, nullptr);
  std::vector<std::pair<std::int32_t, std::string>> got;
  for (const CommandStringNode* n = m->commandStrings.first; n != nullptr; n = n->next) {
    // The size counts the terminator: "zero" has size 5.
    EXPECT_EQ(n->size, static_cast<std::int32_t>(std::strlen(n->text) + 1));
    got.emplace_back(n->number, n->text);
  }
  // The last literal is split because a hex escape takes every hex digit that follows; written in
  // one piece, E and C would become part of the escape.
  const std::vector<std::pair<std::int32_t, std::string>> want = {
      {1, "\x1b%-12345X@PJL\r\n"}, {0, "zero"}, {1, "second"}, {7, "A\"B\x1b" "EC"}};
  EXPECT_EQ(got, want);
  // With two nodes numbered 1, the lookup returns the first one in the list.
  EXPECT_STREQ(MdlFindCommandString(m.get(), 1)->text, "\x1b%-12345X@PJL\r\n");
  EXPECT_EQ(MdlFindCommandString(m.get(), 5), nullptr);
}

// Nested Command blocks and ElseIf chains recurse: past the limit the group
// is invalid and the earlier group stays.
TEST(CommandGroups, NestingIsCapped) {
  // Builds depth Command blocks inside each other. The braces of JobStart itself are not counted,
  // so exactly kCommandMaxDepth blocks still compile.
  auto nested = [](int depth) {
    std::string v = "JobStart { ";
    for (int i = 0; i < depth; ++i) v += "Command : Judge1 { ";
    v += "Type : FontType ";
    for (int i = 0; i < depth; ++i) v += "} ";
    return v + "}";
  };
  // Each ElseIf nests one level deeper than the one before, and the leading Command already uses
  // one level. That is why a chain must have fewer than kCommandMaxDepth links.
  auto chain = [](int links) {
    std::string v = "JobStart { Command : Judge1 { Type : FontType } ";
    for (int i = 0; i < links; ++i) v += "ElseIf : Judge2 { Type : FontType } ";
    return v + "}";
  };
  // The depth of 5000 checks that the parser stops at the limit instead of recursing as deep as
  // the text asks.
  for (int depth : {1, kCommandMaxDepth, kCommandMaxDepth + 1, 5000}) {
    EXPECT_EQ(GroupOf(nested(depth)) != "none", depth <= kCommandMaxDepth) << depth;
  }
  for (int links : {1, kCommandMaxDepth - 1, kCommandMaxDepth, 5000}) {
    EXPECT_EQ(GroupOf(chain(links)) != "none", links < kCommandMaxDepth) << links;
  }
  auto m = CompileModelText("*CommandGroup: JobStart { Type : FontType }\n*CommandGroup: " + nested(100));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Render(m->header.commandGroups[0]), "(0: F)");
}

}  // namespace
