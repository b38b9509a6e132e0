// DrawTextW's layout: alignment, word breaks, ellipsis, prefixes, tabs,
// single-line placement and the computed rectangle.
#include <string>

#include "platform/fonts/font_canvas.h"

namespace {

using namespace fonttest;

// The alignment a row expects. FlagTable turns it into an x coordinate from the rectangle and the
// measured text width, so the table holds no pixel widths that depend on glyphs.
enum class Align { kLeft, kCenter, kRight };

// One expected line. y is absolute and so includes the rectangle's top of 20. prefix counts in the
// text after the ampersands are removed, and -1 means that no character is marked.
struct Expected {
  std::u16string text;
  Align align;
  LONG y;
  int prefix = -1;
};

// One row of the flag table. height is counted from the top of the rectangle and not from the
// first line, so a bottom-aligned line gives the full 100.
struct Case {
  const char* name;
  std::u16string text;
  UINT format;
  std::vector<Expected> lines;
  int height;
};

class TextLayoutTest : public ::testing::Test {
 protected:
  // Realized from a zeroed LOGFONTW. The literal 13, 26, 33 and 46 in these tests rest on this
  // font's line height.
  FontRef font = Realize(LOGFONTW{});
  // Measures with the same font that the layout gets, so expected positions and rectangle widths
  // follow the font's own metrics.
  LONG Width(std::u16string_view s) const { return Extent(*font, s).cx; }
};

TEST_F(TextLayoutTest, FlagTable) {
  // The vertical rows derive from these numbers. Centring leaves (100 - 13) / 2 = 43 pixels above
  // the line, so y is 63 and the height 43 + 13 = 56. At the bottom the line starts at 120 - 13 =
  // 107.
  const RECT rect{10, 20, 210, 120};  // 200 x 100; the dialog font's lines are 13 high
  const Case cases[] = {
      {"left", u"Plain text", DT_LEFT, {{u"Plain text", Align::kLeft, 20}}, 13},
      {"center", u"Centred", DT_CENTER, {{u"Centred", Align::kCenter, 20}}, 13},
      {"right", u"Right", DT_RIGHT, {{u"Right", Align::kRight, 20}}, 13},
      {"lines", u"one\r\ntwo\nthree\rfour\n", DT_LEFT,
       {{u"one", Align::kLeft, 20}, {u"two", Align::kLeft, 33}, {u"three", Align::kLeft, 46},
        {u"four", Align::kLeft, 59}},
       52},
      {"single line keeps breaks", u"a\nb", DT_SINGLELINE, {{u"a\nb", Align::kLeft, 20}}, 13},
      {"vcenter", u"Middle", DT_SINGLELINE | DT_VCENTER, {{u"Middle", Align::kLeft, 20 + 43}}, 43 + 13},
      {"bottom right", u"Corner", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, {{u"Corner", Align::kRight, 107}}, 100},
      {"vcenter needs single line", u"Top", DT_VCENTER, {{u"Top", Align::kLeft, 20}}, 13},
      {"prefix", u"Save &As", DT_LEFT, {{u"Save As", Align::kLeft, 20, 5}}, 13},
      {"first prefix counts", u"&File &Edit", DT_LEFT, {{u"File Edit", Align::kLeft, 20, 0}}, 13},
      {"doubled ampersand", u"Fish && Chips&", DT_LEFT, {{u"Fish & Chips", Align::kLeft, 20}}, 13},
      {"no prefix", u"Save &As", DT_NOPREFIX, {{u"Save &As", Align::kLeft, 20}}, 13},
      {"hidden prefix", u"Save &As", DT_HIDEPREFIX, {{u"Save As", Align::kLeft, 20}}, 13},
      {"tab unexpanded", u"a\tb", DT_LEFT, {{u"a\tb", Align::kLeft, 20}}, 13},
      {"empty", u"", DT_LEFT, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout layout = LayoutText(*font, c.text, rect, c.format);
    EXPECT_EQ(layout.height, c.height);
    // Must stop the test on a mismatch, because the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(layout.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const Expected& e = c.lines[i];
      const TextLine& got = layout.lines[i];
      EXPECT_EQ(got.text, e.text);
      // Centring halves the leftover width and rounds down: a text 41 pixels wide would start at
      // 10 + 159 / 2 = 89. The 200 is the width of rect and has to change with it.
      LONG x = e.align == Align::kLeft     ? rect.left
               : e.align == Align::kRight ? rect.right - Width(e.text)
                                          : rect.left + (200 - Width(e.text)) / 2;
      EXPECT_EQ(got.origin.x, x) << i;
      EXPECT_EQ(got.origin.y, e.y) << i;
      // "Save &As" gives 5, the place of the A once the ampersand is gone. With DT_HIDEPREFIX the
      // ampersand is still removed, but the index stays -1.
      EXPECT_EQ(got.prefixIndex, e.prefix) << i;
    }
  }
}

TEST_F(TextLayoutTest, WordBreakFillsLinesUpToTheWidth) {
  const std::u16string text = u"The quick brown fox jumps";
  // Exactly the width of three words, so this checks that a line equal to the limit still fits and
  // that the space at the break takes no room.
  const LONG width = Width(u"The quick brown");
  TextLayout layout = LayoutText(*font, text, RECT{0, 0, width, 100}, DT_WORDBREAK);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, u"The quick brown");
  EXPECT_EQ(layout.lines[1].text, u"fox jumps");
  EXPECT_EQ(layout.lines[1].origin.y, 13);
  EXPECT_EQ(layout.height, 26);
  // One pixel less and "brown" moves down.
  layout = LayoutText(*font, text, RECT{0, 0, width - 1, 100}, DT_WORDBREAK);
  // Only a minimum is required, since whether "brown fox jumps" fits on one line depends on the
  // glyph widths. The check after it therefore looks just at how the second line starts.
  ASSERT_GE(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, u"The quick");
  EXPECT_EQ(layout.lines[1].text.substr(0, 5), u"brown");
  // A word wider than the rectangle stands on its own line, uncut.
  layout = LayoutText(*font, u"a Unbreakableword b", RECT{0, 0, 20, 100}, DT_WORDBREAK);
  // "a" and "b" must not join the long word, which gives one line before it and one after it.
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[1].text, u"Unbreakableword");
  // Centred lines are centred one by one.
  layout = LayoutText(*font, text, RECT{0, 0, width, 100}, DT_WORDBREAK | DT_CENTER);
  // The first line fills the width exactly and leaves nothing to share out, so the shorter second
  // line is the one that shows the centring.
  EXPECT_EQ(layout.lines[1].origin.x, (width - Width(u"fox jumps")) / 2);
  // Japanese breaks between characters.
  const std::u16string jp = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";
  // If the eight characters are equally wide, four fit on the first line with a pixel to spare and
  // four go to the second. Joining the lines again shows that no character is lost at a break that
  // has no space.
  layout = LayoutText(*font, jp, RECT{0, 0, Width(jp) / 2 + 1, 100}, DT_WORDBREAK);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text + layout.lines[1].text, jp);
  // A closing mark stays with the character before it.
  const std::u16string sentence = u"\u5370\u5237\u3002\u7D42\u4E86";  // 印刷。終了
  // The rectangle holds just the first two characters, so a break by width alone would put the
  // full stop at the start of the second line.
  layout = LayoutText(*font, sentence, RECT{0, 0, Width(sentence.substr(0, 2)), 100}, DT_WORDBREAK);
  ASSERT_GE(layout.lines.size(), 2u);
  EXPECT_NE(layout.lines[1].text[0], u'\u3002');
  // Explicit breaks still break.
  layout = LayoutText(*font, u"a\nb", RECT{0, 0, 200, 100}, DT_WORDBREAK);
  EXPECT_EQ(layout.lines.size(), 2u);
}

TEST_F(TextLayoutTest, EndEllipsisCutsWhatDoesNotFit) {
  const std::u16string text = u"Letter (8.5 x 11 in) from the multi-purpose tray";
  // The width of a head without dots. The dots need room too, so the text that is kept must be
  // shorter than this head.
  const LONG width = Width(u"Letter (8.5 x 11");
  // The added ampersand marks the first letter. It must be gone before measuring and cutting, as
  // the result is compared with text, which lacks it.
  TextLayout layout = LayoutText(*font, u"&" + text, RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
  ASSERT_EQ(layout.lines.size(), 1u);
  const std::u16string& got = layout.lines[0].text;
  // Keeps size() - 3 below from wrapping around, and asks for at least one character before the
  // dots.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got.substr(got.size() - 3), u"...");
  EXPECT_EQ(text.substr(0, got.size() - 3), got.substr(0, got.size() - 3));
  EXPECT_LE(Width(got), width);
  // The result keeps size() - 3 characters, so size() - 2 is one more. If 12 were kept, 13 and the
  // dots must be too wide.
  EXPECT_GT(Width(text.substr(0, got.size() - 2) + u"..."), width);  // the longest head that fits
  EXPECT_EQ(layout.lines[0].prefixIndex, 0);
  // Text that fits is left whole; a prefix cut away is gone.
  layout = LayoutText(*font, u"Short", RECT{0, 0, width, 20}, DT_END_ELLIPSIS);
  EXPECT_EQ(layout.lines[0].text, u"Short");
  // The marked x stands at the very end, beyond the cut, so no index may point at it.
  layout = LayoutText(*font, text + u" &x", RECT{0, 0, width, 20}, DT_END_ELLIPSIS | DT_SINGLELINE);
  EXPECT_EQ(layout.lines[0].prefixIndex, -1);
  // With word breaks only the last line is cut.
  layout = LayoutText(*font, u"Fits Averyveryverylongword", RECT{0, 0, Width(u"Fits") + 2, 40},
                      DT_WORDBREAK | DT_END_ELLIPSIS);
  // Two spare pixels after "Fits" leave no room for the second word, which moves down and is then
  // too wide for its own line.
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, u"Fits");
  EXPECT_EQ(layout.lines[1].text.substr(layout.lines[1].text.size() - 3), u"...");
}

TEST_F(TextLayoutTest, ExpandedTabsGivePiecesAtTabStops) {
  TEXTMETRICW tm;
  Metrics(*font, &tm);
  const LONG stop = 8 * tm.tmAveCharWidth;
  TextLayout layout = LayoutText(*font, u"Name\tValue\t\tEnd &x", RECT{5, 0, 400, 20}, DT_EXPANDTABS);
  // With expanded tabs each entry is a piece between tabs and not a row of text. The empty piece
  // between the two adjacent tabs gives no entry.
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].text, u"Name");
  EXPECT_EQ(layout.lines[0].origin.x, 5);
  EXPECT_EQ(layout.lines[1].text, u"Value");
  // Tab stops count from the left edge of the rectangle, hence the 5, and not from zero.
  EXPECT_EQ(layout.lines[1].origin.x, 5 + stop);
  EXPECT_EQ(layout.lines[2].text, u"End x");
  // Value starts at the first stop. Dividing its end by the stop gives the stops already passed;
  // the first tab moves to the next one and the second tab one further, hence + 2. With a stop of
  // 40 and a width of 30: 70 / 40 = 1, plus 2 is 3, so x is 5 + 120 = 125.
  EXPECT_EQ(layout.lines[2].origin.x, 5 + ((stop + Width(u"Value")) / stop + 2) * stop);
  // Counted within the piece "End x" and not within the whole string.
  EXPECT_EQ(layout.lines[2].prefixIndex, 4);
  // DT_TABSTOP takes the stop in characters from bits 8-15.
  layout = LayoutText(*font, u"a\tb", RECT{0, 0, 400, 20}, DT_EXPANDTABS | DT_TABSTOP | (2 << 8));
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[1].origin.x, 2 * tm.tmAveCharWidth);
}

TEST_F(TextLayoutTest, CalcRectMeasuresWithoutLines) {
  // The rectangle is one pixel each way, so the bounds can only come from the text: left and top
  // are kept, right and bottom are computed.
  TextLayout layout = LayoutText(*font, u"Short\nA longer line", RECT{10, 20, 11, 21}, DT_CALCRECT);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.bounds.left, 10);
  EXPECT_EQ(layout.bounds.top, 20);
  EXPECT_EQ(layout.bounds.right, 10 + Width(u"A longer line"));
  EXPECT_EQ(layout.bounds.bottom, 20 + 26);
  EXPECT_EQ(layout.height, 26);
  // Word breaks wrap at the given width and report the widest line.
  const LONG width = Width(u"The quick brown") + 3;
  layout = LayoutText(*font, u"The quick brown fox", RECT{0, 0, width, 0}, DT_CALCRECT | DT_WORDBREAK);
  // The bounds shrink to the widest line, so the three spare pixels of the given width are not
  // reported.
  EXPECT_EQ(layout.bounds.right, Width(u"The quick brown"));
  EXPECT_EQ(layout.bounds.bottom, 26);
  // The same layout drawn gives the same height.
  EXPECT_EQ(LayoutText(*font, u"The quick brown fox", RECT{0, 0, width, 0}, DT_WORDBREAK).height, 26);
}

TEST_F(TextLayoutTest, LinesDrawnFromTheLayoutStayInsideTheRectangle) {
  // Leaves a margin of four pixels on each side of the 100 x 44 canvas.
  const RECT rect{4, 4, 96, 40};
  PixelCanvas pc(100, 44);
  pc.canvas.clip = rect;
  TextLayout layout = LayoutText(*font, u"Drawn in a box &with words that wrap", rect,
                                 DT_WORDBREAK | DT_CENTER | DT_END_ELLIPSIS);
  for (const TextLine& line : layout.lines) Draw(*font, pc.canvas, line.origin.x, line.origin.y, line.text, 0);
  RECT ink = pc.Ink();
  // Makes sure that something was drawn, so that the edge checks below compare a real ink box.
  EXPECT_GT(pc.Changed(), 0);
  EXPECT_GE(ink.left, rect.left);
  EXPECT_GE(ink.top, rect.top);
  EXPECT_LE(ink.right, rect.right);
  EXPECT_LE(ink.bottom, rect.bottom);
}

}  // namespace
