// Page scripts are outside input: every mistake is refused with its line,
// numbers of any size are clamped, and escape inputs have exact bytes.
#include <gtest/gtest.h>

#include "platform/player/script.h"
#include "support/test_machine.h"

namespace {

using plat::player::Command;
using plat::player::ParseScript;
using plat::player::Script;
using plat::player::Verb;

Command One(const std::string& text) {
  Script s;
  std::string error;
  EXPECT_TRUE(ParseScript(text, s, error)) << error;
  return s.commands.empty() ? Command{} : s.commands.back();
}

struct BadCase {
  const char* script;
  const char* error;
};

TEST(PageScript, RefusesMistakesWithTheirLine) {
  const BadCase cases[] = {
      {"page\nbogus 1", "line 2: unknown command 'bogus'"},
      {"fill 0 0 1 1", "line 1: fill outside a page"},
      {"page\njob \"x\"", "line 2: job after the first page"},
      {"page\ndevmode dmCopies=2", "line 2: devmode after the first page"},
      {"job \"open", "line 1: unclosed quote"},
      {"page\nfill 0 0 1", "line 2: fill takes L T R B"},
      {"page\nfill 0 0 x 1", "line 2: 'x' is not a number"},
      {"page\nfill 0 0 1 1 colour=3", "line 2: unknown option colour"},
      {"page\nfill 0 0 1 1 color=red", "line 2: option color: 'red' is not a number"},
      {"devmode dmFoo=1", "line 1: 'dmFoo=1' is not a DEVMODE field setting"},
      {"escape 1 hex ABC", "line 1: hex needs pairs of hex digits"},
      {"escape 1 float 2", "line 1: unknown escape input 'float'"},
      {"escape 122 rows 731 15000", "line 1: rows takes up to 64 triples ID SID \"TEXT\""},
      {"page\npath zigzag 1,1", "line 2: unknown path operation 'zigzag'"},
      {"page\npath fill 1;1", "line 2: '1;1' is not a point X,Y"},
      {"page\nclip 1 2 3", "line 2: clip takes none or up to 1024 rectangles L T R B"},
      {"page\nstretch 0 0 1 1 2", "line 2: stretch takes L T R B SW SH"},
      {"page\ntext 0 0 10", "line 2: text takes X Y SIZE \"TEXT\""},
      {"passthrough 1 2 3", "line 1: passthrough takes \"TEXT\" or hex DIGITS"},
  };
  for (const auto& c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(c.script, s, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(PageScript, NumbersOfAnySizeAreClampedToTheirOperand) {
  Command fill = One("page\nfill -99999999999999999999999 0x7FFFFFFFFFFFFFFF 123 -0x10 color=0x1FFFFFF mix=99");
  EXPECT_EQ(fill.rect.left, -(1 << 26));
  EXPECT_EQ(fill.rect.top, 1 << 26);
  EXPECT_EQ(fill.rect.right, 123);
  EXPECT_EQ(fill.rect.bottom, -16);
  EXPECT_EQ(fill.color, 0xFFFFFFu);
  EXPECT_EQ(fill.mix, 16u);
  Command stretch = One("page\nstretch 0 0 1 1 0 5000000000 halftone");
  EXPECT_EQ(stretch.source.cx, 1);
  EXPECT_EQ(stretch.source.cy, 1024);
  EXPECT_EQ(stretch.stretchMode, 4u);
  Command text = One("page\ntext 1 2 99999 \"" + std::string(3000, 'x') + "\"");
  EXPECT_EQ(text.size, 256);
  EXPECT_EQ(text.text.size(), 1024u);
  Command dm = One("devmode dmCopies=70000 dmPelsWidth=-5");
  ASSERT_EQ(dm.fields.size(), 2u);
  EXPECT_EQ(dm.fields[0].value, 32767);
  EXPECT_EQ(dm.fields[0].offset, offsetof(DEVMODEW, dmCopies));
  EXPECT_EQ(dm.fields[1].value, 0);
  EXPECT_EQ(dm.fields[1].size, 4u);
}

TEST(PageScript, EscapeInputsHaveTheirBytes) {
  struct Case {
    const char* line;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"escape 17 int -3", {0xFD, 0xFF, 0xFF, 0xFF}},
      {"escape 8 short 19", {19, 0}},
      {"escape 9 hex 00ff10", {0x00, 0xFF, 0x10}},
      {"escape 111 text \"a\\\"b\"", {'a', '"', 'b', 0}},
      {"escape 121 wtext \"C:\"", {'C', 0, ':', 0, 0, 0}},
      {"passthrough \"PJL\"", {3, 0, 'P', 'J', 'L'}},
      {"passthrough hex 1b45", {2, 0, 0x1B, 0x45}},
  };
  for (const auto& c : cases) {
    Command e = One(c.line);
    EXPECT_EQ(e.data, c.bytes) << c.line << "\n" << kvdltest::HexDump(e.data.data(), e.data.size());
  }
  Command out = One("escape 20 out=99999999");
  EXPECT_EQ(out.escape, 20u);
  EXPECT_EQ(out.outSize, 65536u);

  // Rows of 526 bytes: value id, string id, the text in UTF-16, then an end row.
  Command rows = One("escape 122 rows 731 15000 \"Ab\" 733 15001 \"\"");
  ASSERT_EQ(rows.data.size(), 3u * 526);
  std::vector<BYTE> head(rows.data.begin(), rows.data.begin() + 10);
  EXPECT_EQ(head, (std::vector<BYTE>{0xDB, 0x02, 0x98, 0x3A, 'A', 0, 'b', 0, 0, 0}))
      << kvdltest::HexDump(head.data(), head.size());
  EXPECT_EQ(rows.data[526], 0xDD);
  EXPECT_EQ(rows.data[528], 0x99);
  for (std::size_t i = 2 * 526; i < rows.data.size(); ++i) ASSERT_EQ(rows.data[i], 0) << i;
  // A text longer than a row holds is cut to 260 characters.
  Command longRow = One("escape 122 rows 1 2 \"" + std::string(400, 'z') + "\"");
  EXPECT_EQ(longRow.data[4 + 2 * 259], 'z');
  EXPECT_EQ(longRow.data[4 + 2 * 260], 0);
}

TEST(PageScript, CommentsBlankLinesAndOptionsAnywhere) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("# heading\n\n  page  \r\npath strokefill close 1,2 3,4 winding width=7 5,6\n", s, error))
      << error;
  ASSERT_EQ(s.commands.size(), 2u);
  const Command& p = s.commands[1];
  EXPECT_EQ(p.verb, Verb::Path);
  EXPECT_EQ(p.line, 4);
  EXPECT_TRUE(p.close);
  EXPECT_EQ(p.fillMode, FLONG{FP_WINDINGMODE});
  EXPECT_EQ(p.width, 7u);
  ASSERT_EQ(p.points.size(), 3u);
  EXPECT_EQ(p.points[2].x, 5);
  EXPECT_EQ(p.points[2].y, 6);
}

}  // namespace
