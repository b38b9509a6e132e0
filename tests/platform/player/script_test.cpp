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

// Returns the last command, so a script can open with "page" to make a drawing command legal and
// still yield the command under test. A parse error is recorded as a failure but does not stop the
// test.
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
  // The cases cover unknown words, commands on the wrong side of the first page, wrong operand
  // counts, malformed numbers and missing options. In the 64 MiB case the mask tips the balance:
  // 4096 x 4096 pixels of 4 bytes are exactly 64 MiB already, and a later test accepts that size
  // without a mask.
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
      {"page\nfill 0 0 1 1 brush=hatch:x", "line 2: brush=hatch:N takes a hatch style 0 to 5"},
      {"page\nfill 0 0 1 1 brush=pattern:3:8x8",
       "line 2: brush=pattern:BPP:WxH[:bottomup] takes 1, 4, 8, 16, 24 or 32 bits and a size"},
      {"page\nfill 0 0 1 1 brush=pattern:8:8x8:upside", "line 2: unknown brush 'pattern:8:8x8:upside'"},
      {"page\nfill 0 0 1 1 brush=two:1", "line 2: brush=two:C1,C2 takes two colours"},
      {"page\npath stroke 0,0 1,1 cap=flat", "line 2: unknown cap 'flat'"},
      {"page\npath stroke 0,0 1,1 width=1e3", "line 2: option width: '1e3' is not a number"},
      {"page\npath stroke 0,0 1,1 width=nan", "line 2: option width: 'nan' is not a number"},
      {"page\npath stroke 0,0 1,1 xform=1,0,0", "line 2: xform= takes M11,M12,M21,M22"},
      {"page\npath fill curve 1,1 2,2 3,3", "line 2: curve needs a point before it"},
      {"page\npath fill 0,0 curve 1,1 2,2", "line 2: curve needs its points"},
      {"page\npath fill 0,0 move", "line 2: move needs its points"},
      {"page\nimage 0 0 8 8 8 8", "line 2: bpp= is missing"},
      {"page\nimage 0 0 8 8 8 8 bpp=2", "line 2: bpp= takes 1, 4, 8, 16, 24 or 32"},
      {"page\nimage 0 0 8 8 8 8 bpp=8 palette=rainbow", "line 2: palette= takes grey, colour or short"},
      {"page\nimage 0 0 8 8 8 8 bpp=8 src=1,2,3", "line 2: option src takes L,T,R,B"},
      {"page\nimage 0 0 8 8 4096 4096 bpp=32 mask", "line 2: picture above 64 MiB"},
      {"page\ncopybits 0 0 8 8 8 bpp=1", "line 2: copybits takes L T R B W H"},
      {"page\nreadback 0 0 8", "line 2: readback takes L T R B"},
      {"page\ntext 0 0 10 \"x\" face=99", "line 2: face=99 is not one of the 13 faces"},
      {"page\ntext 0 0 10 \"x\" opaque=1,2", "line 2: option opaque takes L,T,R,B"},
      {"page\nicm", "line 2: icm takes FILE or none"},
      {"setting", "line 1: setting takes 1 to 256 items NAME=VALUE"},
      {"setting kdmImagePrint", "line 1: 'kdmImagePrint' is not a setting NAME=VALUE"},
      {"page\nsetting kdmImagePrint=1", "line 2: setting after the first page"},
  };
  for (const auto& c : cases) {
    // A fresh script and error for each case, so no message can be left over from the one before.
    // The whole text is compared, which pins both the wording and the line number, counted from 1.
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(c.script, s, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(PageScript, NumbersOfAnySizeAreClampedToTheirOperand) {
  // Coordinates are held to 67108864 (1 << 26) either way, even when the digits would not fit in
  // 64 bits. Hex takes a sign too, so -0x10 is -16. The mix ends at 16.
  Command fill = One("page\nfill -99999999999999999999999 0x7FFFFFFFFFFFFFFF 123 -0x10 color=0x1FFFFFF mix=99");
  EXPECT_EQ(fill.rect.left, -(1 << 26));
  EXPECT_EQ(fill.rect.top, 1 << 26);
  EXPECT_EQ(fill.rect.right, 123);
  EXPECT_EQ(fill.rect.bottom, -16);
  EXPECT_EQ(fill.color, 0xFFFFFFu);
  EXPECT_EQ(fill.mix, 16u);
  // A source size runs from 1 to 1024: 0 is raised to 1 and 5000000000 is lowered to 1024. The
  // word halftone gives stretch mode 4.
  Command stretch = One("page\nstretch 0 0 1 1 0 5000000000 halftone");
  EXPECT_EQ(stretch.source.cx, 1);
  EXPECT_EQ(stretch.source.cy, 1024);
  EXPECT_EQ(stretch.stretchMode, 4u);
  // A text that is too long is cut, not refused: 3000 characters become 1024, and the size stops
  // at 2048.
  Command text = One("page\ntext 1 2 99999 \"" + std::string(3000, 'x') + "\"");
  EXPECT_EQ(text.size, 2048);
  EXPECT_EQ(text.text.size(), 1024u);
  // Values are clamped to the range of the DEVMODE field. dmCopies is a signed 16-bit field, so
  // 70000 becomes 32767 where plain truncation would give 4464; dmPelsWidth is unsigned, so -5
  // becomes 0 and not a huge width. Fields are described by their offset and size in DEVMODEW.
  Command dm = One("devmode dmCopies=70000 dmPelsWidth=-5");
  ASSERT_EQ(dm.fields.size(), 2u);
  EXPECT_EQ(dm.fields[0].value, 32767);
  EXPECT_EQ(dm.fields[0].offset, offsetof(DEVMODEW, dmCopies));
  EXPECT_EQ(dm.fields[1].value, 0);
  EXPECT_EQ(dm.fields[1].size, 4u);
}

// Paths, styles, patterns and pictures are held to their limits.
TEST(PageScript, PathsPatternsAndPicturesKeepTheirLimits) {
  std::string figures = "page\npath fill";
  // Each move starts a new figure, so 65 of them are one too many, while their 130 points are far
  // below the point limit.
  for (int i = 0; i < 65; ++i) figures += " move " + std::to_string(i) + ",0 1,1";
  Script s;
  std::string error;
  EXPECT_FALSE(ParseScript(figures, s, error));
  EXPECT_EQ(error, "line 2: path takes at most 64 figures and 4096 points");
  std::string points = "page\npath fill 0,0";
  // One start point and 1366 curves of three points make 4099, over the limit of 4096.
  for (int i = 0; i < 1366; ++i) points += " curve 1,1 2,2 3,3";
  EXPECT_FALSE(ParseScript(points, s, error));  // 1 + 3 x 1365 points is the most
  EXPECT_EQ(error, "line 2: path takes at most 64 figures and 4096 points");
  // The text of one curve is 18 characters, so cutting them off leaves 1365 curves and exactly
  // 4096 points, which must pass.
  EXPECT_TRUE(ParseScript(points.substr(0, points.size() - 18), s, error)) << error;
  std::string style = "page\npath stroke 0,0 1,1 style=1";
  // Together with the first 1 this makes 33 elements, one above the limit.
  for (int i = 0; i < 32; ++i) style += ",1";
  EXPECT_FALSE(ParseScript(style, s, error));
  EXPECT_EQ(error, "line 2: style= takes at most 32 elements");

  // A pattern's sides are held to 1 to 256, so 999999x0 becomes 256 by 1. The suffix bottomup
  // belongs to the brush value, while hosticm is a word of its own that also ends up in the brush.
  Command brush = One("page\nfill 0 0 1 1 brush=pattern:32:999999x0:bottomup hosticm");
  EXPECT_EQ(brush.brush.kind, plat::player::BrushKind::Pattern);
  EXPECT_EQ(brush.brush.size.cx, 256);
  EXPECT_EQ(brush.brush.size.cy, 1);
  EXPECT_TRUE(brush.brush.bottomUp);
  EXPECT_TRUE(brush.brush.hostIcm);
  // Picture sides run from 1 to 4096, a larger range than a pattern's. The source rectangle has
  // the same limits as page coordinates, and the raster operation ends at 16 bits.
  Command image = One("page\nimage 0 0 1 1 99999 -5 bpp=1 mask rop=0x1FFFF src=-99999999999,0,1,1");
  EXPECT_EQ(image.picture.size.cx, 4096);
  EXPECT_EQ(image.picture.size.cy, 1);
  EXPECT_EQ(image.rop4, ROP4{0xFFFF});
  EXPECT_EQ(image.picture.src.left, -(1 << 26));
  // With a mask and no rop= the default is 0xAACC: the low byte CC copies the source where the
  // mask is set, and the high byte AA keeps the destination where it is clear.
  EXPECT_EQ(One("page\nimage 0 0 1 1 8 8 bpp=8 mask").rop4, ROP4{0xAACC});
  // 4096 x 4096 at 32 bits is 64 MiB: allowed; hatch styles are clamped.
  EXPECT_EQ(One("page\ncopybits 0 0 1 1 4096 4096 bpp=32").picture.size.cy, 4096);
  // A number out of range is clamped to the last style, 5, whereas something that is not a number,
  // such as hatch:x, is refused.
  EXPECT_EQ(One("page\nfill 0 0 1 1 brush=hatch:99").brush.hatch, 5u);
  // Each operand has its own range: width stops at 4096, a negative miter rises to 0, a style
  // element stops at 65536 and a matrix element at -4096. Fractions such as 0.25 are kept.
  Command line = One("page\npath stroke 0,0 1,1 width=99999.5 miter=-3 style=0.25,70000 xform=-9999,0.5,0,1");
  EXPECT_EQ(line.stroke.width, 4096.0f);
  EXPECT_EQ(line.stroke.miter, 0.0f);
  EXPECT_EQ(line.stroke.style, (std::vector<float>{0.25f, 65536.0f}));
  EXPECT_EQ(line.stroke.xform[0], -4096.0f);
  Command text = One("page\ntext 0 0 10 \"x\" angle=-90 fixed=-4 opaque=1,2,3,4 bg=0x123456 mix=0");
  // An angle wraps around instead of being clamped, so -90 becomes 270. The mix is clamped from
  // below to 1, which with the 99 tested earlier gives a range of 1 to 16.
  EXPECT_EQ(text.textOptions.angle, 270);
  EXPECT_EQ(text.textOptions.fixed, 0);
  EXPECT_TRUE(text.textOptions.opaque);
  EXPECT_EQ(text.textOptions.opaqueRect.bottom, 4);
  EXPECT_EQ(text.textOptions.background, 0x123456u);
  EXPECT_EQ(text.mix, 1u);
  Command setting = One("setting kdmImagePrint=1 kdmFoo=a=b");
  ASSERT_EQ(setting.settings.size(), 2u);
  EXPECT_EQ(setting.settings[1].name, "kdmFoo");
  // An item is split at its first equals sign, so the value may contain more of them.
  EXPECT_EQ(setting.settings[1].value, "a=b");
  // The word none is stored as an empty file name, not as a file called none.
  EXPECT_EQ(One("icm none").file, "");
  EXPECT_EQ(One("icm C:\\x.icm").file, "C:\\x.icm");
}

TEST(PageScript, EscapeInputsHaveTheirBytes) {
  struct Case {
    const char* line;
    std::vector<BYTE> bytes;
  };
  // Numbers are stored low byte first, so -3 is FD FF FF FF. A text gets a zero byte at its end
  // and a wtext a zero 16-bit unit. A passthrough has a 16-bit count in front instead and no
  // terminator: "PJL" is 3, 0 and its three letters.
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
  // An output size above 65536 is lowered to it, which bounds the buffer a script can ask for.
  EXPECT_EQ(out.outSize, 65536u);

  // Rows of 526 bytes: value id, string id, the text in UTF-16, then an end row.
  Command rows = One("escape 122 rows 731 15000 \"Ab\" 733 15001 \"\"");
  // Two triples give three rows, 1578 bytes, because the end row is added to them.
  ASSERT_EQ(rows.data.size(), 3u * 526);
  std::vector<BYTE> head(rows.data.begin(), rows.data.begin() + 10);
  // 731 is 0x02DB and 15000 is 0x3A98, both stored low byte first; the text follows directly and
  // ends with a zero unit.
  EXPECT_EQ(head, (std::vector<BYTE>{0xDB, 0x02, 0x98, 0x3A, 'A', 0, 'b', 0, 0, 0}))
      << kvdltest::HexDump(head.data(), head.size());
  // The second row starts at byte 526 with 733 (0x02DD), and its string id 15001 (0x3A99) follows
  // two bytes later.
  EXPECT_EQ(rows.data[526], 0xDD);
  EXPECT_EQ(rows.data[528], 0x99);
  // The end row must be zero throughout, not just in its ids.
  for (std::size_t i = 2 * 526; i < rows.data.size(); ++i) ASSERT_EQ(rows.data[i], 0) << i;
  // A text longer than a row holds is cut to 260 characters.
  Command longRow = One("escape 122 rows 1 2 \"" + std::string(400, 'z') + "\"");
  EXPECT_EQ(longRow.data[4 + 2 * 259], 'z');
  // Character 260 would start at byte 524, the last unit of the row. It stays zero, so even a cut
  // text is terminated inside its row.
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
  EXPECT_EQ(p.stroke.width, 7.0f);
  // The words close and winding and the option width=7 stand among the points without breaking the
  // figure. The first point becomes a move even without the keyword, and the two that follow
  // become lines.
  ASSERT_EQ(p.segments.size(), 3u);
  EXPECT_EQ(p.segments[0].kind, plat::player::SegmentKind::Move);
  EXPECT_EQ(p.segments[2].kind, plat::player::SegmentKind::Line);
  EXPECT_EQ(p.segments[2].points[0].x, 5);
  EXPECT_EQ(p.segments[2].points[0].y, 6);
}

}  // namespace
