// Window fonts: face mapping, dialog metrics, extents against ABC widths,
// drawing onto a canvas (clip, colour, fallback glyphs, escapement), glyph
// outlines and the family list.
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "platform/fonts/font_canvas.h"

namespace {

using namespace fonttest;

// Turns LOGFONTW requests into fonts with Realize and checks what the font layer then says and
// draws: names, metrics, widths, pixels and outlines. Draw writes into the buffer of a
// PixelCanvas, which the tests read back through Ink, Changed and At. Many checks compare two
// results, such as bold with regular or turned with flat, and others use bounds worked out from
// Extent and Metrics, so no stored images are needed. The tests share nothing but the two
// constants here and can run in any order.
constexpr BYTE kShiftJis = 128;
// Eight characters of one UTF-16 unit each, so the tests may walk the string by char16_t.
const std::u16string kJapanese = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";  // 日本語のテキスト

TEST(WindowFonts, FaceNamesMapOntoTheInstalledLooks) {
  // The first three fields are the request, the last two the expected answer. An unknown face is
  // chosen by pitch and family: 0x10 (roman) gives Times New Roman, while 0x30 (modern) or the
  // fixed pitch bit gives Courier New. The Japanese character set overrides even a known face such
  // as Arial, whereas character set 1 leaves the choice to the face.
  struct Case {
    std::u16string face;
    BYTE charSet;
    BYTE pitchAndFamily;
    std::u16string realized;
    BYTE tmCharSet;
  } cases[] = {
      {u"", 1, 0, u"Arial", 0},
      {u"MS Shell Dlg", 1, 0, u"Microsoft Sans Serif", 0},
      {u"ms shell dlg 2", 0, 0, u"Tahoma", 0},
      {u"Arial", 0, 0, u"Arial", 0},
      {u"No Such Face", 0, 0x10, u"Times New Roman", 0},
      {u"No Such Face", 0, 0x31, u"Courier New", 0},
      {u"No Such Face", 0, 0x01, u"Courier New", 0},
      {u"No Such Face", kShiftJis, 0, u"MS UI Gothic", kShiftJis},
      {u"Arial", kShiftJis, 0, u"MS UI Gothic", kShiftJis},
      {u"MS UI Gothic", 1, 0, u"MS UI Gothic", kShiftJis},
      {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", 1, 0, u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", kShiftJis},
      {u"@MS Gothic", kShiftJis, 0, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", kShiftJis},
      {u"\u660E\u671D", kShiftJis, 0x11, u"\uFF2D\uFF33 \u660E\u671D", kShiftJis},
      {u"DejaVu Sans Mono", 0, 0, u"DejaVu Sans Mono", 0},
  };
  for (const Case& c : cases) {
    LOGFONTW lf = Logfont(c.face, -12, 0, c.charSet);
    lf.lfPitchAndFamily = c.pitchAndFamily;
    FontRef font = Realize(lf);
    ASSERT_TRUE(font);
    EXPECT_EQ(FaceName(*font), c.realized) << std::string(c.face.begin(), c.face.end());
    TEXTMETRICW tm;
    Metrics(*font, &tm);
    EXPECT_EQ(tm.tmCharSet, c.tmCharSet);
    // The font keeps the request as it was made, not the substitute: Arial asked for with the
    // Japanese character set still says Arial here.
    EXPECT_EQ(0, std::memcmp(&Logical(*font), &lf, sizeof lf));
  }
}

TEST(WindowFonts, DefaultHeightIsTheEightPointDialogFont) {
  // A zeroed request has height 0, which stands for the default size. Eight points at 96 dpi are 8
  // * 96 / 72 = 10.67 pixels, hence the -11 below.
  FontRef byDefault = Realize(LOGFONTW{});
  FontRef dialog = Realize(Logfont(u"MS Shell Dlg", -11));
  TEXTMETRICW a, b;
  Metrics(*byDefault, &a);
  Metrics(*dialog, &b);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  EXPECT_EQ(b.tmHeight, 13);
  EXPECT_EQ(b.tmAscent, 10);
  EXPECT_EQ(b.tmDescent, 3);
  // The cell of 13 less the character height of 11 leaves 2.
  EXPECT_EQ(b.tmInternalLeading, 2);
  // The field says 5 although the base unit checked next is 6, because dialogs measure the 52
  // letters instead. The formula rounds the mean width: a total of 286 gives 286 / 26 = 11, and
  // (11 + 1) / 2 = 6.
  EXPECT_EQ(b.tmAveCharWidth, 5);
  // Dialog base units as dialogs compute them: 6 x 13.
  EXPECT_EQ((Extent(*dialog, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx / 26 + 1) / 2, 6);
  EXPECT_GE(b.tmMaxCharWidth, b.tmAveCharWidth);
  EXPECT_EQ(b.tmWeight, 400);
  EXPECT_EQ(b.tmDigitizedAspectX, 96);
  EXPECT_EQ(b.tmPitchAndFamily & 0xF0, 0x20);  // FF_SWISS
  EXPECT_EQ(b.tmPitchAndFamily & 0x06, 0x06);  // vector TrueType
  EXPECT_EQ(Extent(*dialog, u"Ag").cy, 13);
  // A positive height is the cell: the same font again.
  TEXTMETRICW cell;
  // 13 less the internal leading of 2 is 11, the character height that -11 asks for directly.
  Metrics(*Realize(Logfont(u"MS Shell Dlg", 13)), &cell);
  EXPECT_EQ(cell.tmHeight, 13);
  EXPECT_EQ(cell.tmAveCharWidth, b.tmAveCharWidth);
}

TEST(WindowFonts, ExtentsAddUpAndAgreeWithAbcWidths) {
  for (std::u16string face : {u"Arial", u"Times New Roman", u"Courier New", u"MS UI Gothic"}) {
    for (LONG height : {-3, -11, -17, -40}) {
      LOGFONTW lf = Logfont(face, height);
      FontRef font = Realize(lf);
      // AVAWAY is full of pairs that kerning would pull together, and then the sums below would no
      // longer match. The second string adds accents and Japanese, which Arial has to take from
      // another face.
      const std::u16string a = u"Printer AVAWAY", b = u" draws \u00C9t\u00E9 " + kJapanese;
      EXPECT_EQ(Extent(*font, a + b).cx, Extent(*font, a).cx + Extent(*font, b).cx);
      EXPECT_EQ(Extent(*font, u"").cx, 0);
      // A tab is measured like a space; it is not expanded to a tab stop.
      EXPECT_EQ(Extent(*font, u"\t").cx, Extent(*font, u" ").cx);
      TEXTMETRICW tm;
      Metrics(*font, &tm);
      LONG sum = 0;
      for (char16_t c : a) {
        ABC abc;
        ASSERT_TRUE(AbcWidths(*font, c, c, &abc));
        // A and C can be negative where a glyph overhangs its cell. B is unsigned, so it is cast
        // first to keep the sum signed.
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, Extent(*font, std::u16string(1, c)).cx);
        sum += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
      }
      EXPECT_EQ(sum, Extent(*font, a).cx);
      // A range gives the same widths as single characters.
      ABC range[3], one;
      ASSERT_TRUE(AbcWidths(*font, 'A', 'C', range));
      ASSERT_TRUE(AbcWidths(*font, 'B', 'B', &one));
      // The range starts at A, so B is its element 1.
      EXPECT_EQ(range[1].abcA, one.abcA);
      EXPECT_EQ(range[1].abcB, one.abcB);
      EXPECT_EQ(range[1].abcC, one.abcC);
      // A range whose last character comes before its first is refused.
      EXPECT_FALSE(AbcWidths(*font, 'C', 'A', range));
      // With a first character of 0, the subtraction would wrap round. Otherwise the range starts
      // one character too early, and the whole call fails although its second character is
      // covered.
      if (tm.tmFirstChar > 0) {
        EXPECT_FALSE(AbcWidths(*font, tm.tmFirstChar - 1u, tm.tmFirstChar, range));
      }
    }
  }
}

TEST(WindowFonts, StylesChangeWidthsAndInk) {
  LOGFONTW lf = Logfont(u"Arial", -20);
  FontRef regular = Realize(lf);
  lf.lfWeight = 700;
  FontRef bold = Realize(lf);
  EXPECT_GT(Extent(*bold, u"Bold text").cx, Extent(*regular, u"Bold text").cx);
  TEXTMETRICW tm;
  Metrics(*bold, &tm);
  EXPECT_EQ(tm.tmWeight, 700);
  // Japanese bold is emboldened: more ink than the regular face.
  LOGFONTW jlf = Logfont(u"MS UI Gothic", -20);
  PixelCanvas plain(200, 40), heavy(200, 40);
  Draw(*Realize(jlf), plain.canvas, 0, 0, kJapanese, 0);
  jlf.lfWeight = 700;
  Draw(*Realize(jlf), heavy.canvas, 0, 0, kJapanese, 0);
  EXPECT_GT(heavy.Changed(), plain.Changed());
  // Underline runs under the whole advance below the baseline, strike-out
  // through it above; italic leans the upper half right.
  LOGFONTW lined = Logfont(u"Arial", -20);
  lined.lfUnderline = 1;
  lined.lfStrikeOut = 1;
  FontRef underlined = Realize(lined);
  TEXTMETRICW ltm;
  Metrics(*underlined, &ltm);
  // The gaps in this text hold no glyph ink, so only the two lines can fill those columns.
  LONG width = Extent(*underlined, u"i i").cx;
  PixelCanvas lines(100, 40);
  Draw(*underlined, lines.canvas, 10, 5, u"i i", 0);
  // Draw takes the top of the cell, which puts the baseline at 5 + tmAscent. Each column needs a
  // pixel of the pure text colour on both sides of it; a blended edge does not count.
  for (int x = 10; x < 10 + width; ++x) {
    bool below = false, above = false;
    for (int y = 5 + ltm.tmAscent; y < 5 + ltm.tmHeight; ++y) below |= lines.At(x, y) == 0;
    for (int y = 5; y < 5 + ltm.tmAscent; ++y) above |= lines.At(x, y) == 0;
    EXPECT_TRUE(below && above) << x;
  }
  EXPECT_EQ(lines.Ink().left, 10);
  // Ink gives an exclusive right edge, so the lines end exactly with the advance.
  EXPECT_EQ(lines.Ink().right, 10 + width);
  LOGFONTW slanted = Logfont(u"Arial", -20);
  slanted.lfItalic = 1;
  PixelCanvas upright(40, 40), leaning(40, 40);
  Draw(*Realize(Logfont(u"Arial", -20)), upright.canvas, 10, 5, u"l", 0);
  Draw(*Realize(slanted), leaning.canvas, 10, 5, u"l", 0);
  // The slant moves the top of the stem and not its foot, so the ink gets wider. The 2 pixels keep
  // a mere difference in edge smoothing from passing.
  EXPECT_GT(leaning.Ink().right - leaning.Ink().left, upright.Ink().right - upright.Ink().left + 2);
  // A wider lfWidth stretches the run.
  LOGFONTW wide = Logfont(u"Arial", -20);
  // lfWidth is the average character width, and 0 keeps the natural proportions. 30 is more than
  // the character height of 20.
  wide.lfWidth = 30;
  EXPECT_GT(Extent(*Realize(wide), u"Wide").cx, Extent(*regular, u"Wide").cx * 2);
}

TEST(WindowFonts, DrawsInsideTheCellInTheGivenColour) {
  FontRef font = Realize(Logfont(u"Arial", -40));
  const std::u16string text = u"HIx";
  SIZE ext = Extent(*font, text);
  PixelCanvas a(200, 80), b(200, 80);
  Draw(*font, a.canvas, 20, 10, text, 0x0000FF);  // COLORREF red
  Draw(*font, b.canvas, 20, 10, text, 0x0000FF);
  EXPECT_EQ(a.pixels, b.pixels);  // deterministic
  RECT ink = a.Ink();
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 20 + ext.cx);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 10 + ext.cy);
  // The stems of H and I are fully covered: the canvas colour 0xRRGGBB.
  int red = 0;
  // A COLORREF has red in its low byte and the canvas has it in the high one, so 0x0000FF has to
  // arrive as 0xFF0000.
  for (std::uint32_t p : a.pixels) red += p == 0xFF0000;
  EXPECT_GT(red, 100);
  for (std::uint32_t p : a.pixels) {
    // Blends of red over white keep red at 255.
    EXPECT_EQ(p >> 16, 0xFFu);
  }
  // dx spaces the characters as given.
  PixelCanvas spaced(200, 80);
  // One advance for each character: the x starts at 20 + 50 + 50 = 120 instead of right after the
  // natural widths of H and I.
  int dx[] = {50, 50, 50};
  Draw(*font, spaced.canvas, 20, 10, text, 0, dx);
  EXPECT_GT(spaced.Ink().right, ink.right + 50);
}

TEST(WindowFonts, NothingIsDrawnOutsideTheClip) {
  // Escapement is in tenths of a degree: 900 is a quarter turn and 450 a slanted run, whose
  // clipping follows neither rows nor columns.
  for (LONG escapement : {0, 900, 450}) {
    LOGFONTW lf = Logfont(u"Arial", -30, escapement);
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    FontRef font = Realize(lf);
    constexpr std::uint32_t kFill = 0x123456;
    PixelCanvas pc(80, 60, kFill);
    // Smaller than the canvas on all four sides. The sixteen start points below lie before, inside
    // and past it in both directions, so runs cross its edges.
    pc.canvas.clip = RECT{10, 15, 50, 40};
    for (int x : {-20, 5, 30, 70})
      for (int y : {-30, 0, 20, 50}) Draw(*font, pc.canvas, x, y, u"Clip \u65E5\u672C WWW", 0, nullptr);
    RECT ink = pc.Ink(kFill);
    // Without this, a Draw that did nothing would pass the four bounds below.
    EXPECT_GT(pc.Changed(kFill), 0);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 15);
    EXPECT_LE(ink.right, 50);
    EXPECT_LE(ink.bottom, 40);
  }
  // Runs far outside the canvas, at any angle, draw nothing.
  for (LONG escapement : {0, 900, 450}) {
    LOGFONTW lf = Logfont(u"Arial", -30, escapement);
    lf.lfUnderline = 1;
    FontRef font = Realize(lf);
    PixelCanvas pc(20, 20);
    // Adding any offset to these could overflow 32 bits, so positions have to be worked out in a
    // wider type or rejected first.
    for (int x : {INT32_MIN, INT32_MAX})
      for (int y : {INT32_MIN, 0, INT32_MAX}) {
        Draw(*font, pc.canvas, x, y, u"far", 0);
        std::vector<POINT> points;
        std::vector<BYTE> types;
        // The points are not looked at; the call only has to return for such positions.
        Outline(*font, x, y, u"far", points, types);
      }
    EXPECT_EQ(pc.Changed(), 0);
  }
  // A canvas without pixels or with an empty clip is left alone.
  FontRef font = Realize(LOGFONTW{});
  Canvas none{};
  Draw(*font, none, 0, 0, u"text", 0);
  PixelCanvas empty(20, 20);
  // Right and bottom lie before left and top, so the width is negative and not just zero.
  empty.canvas.clip = RECT{10, 10, 5, 5};
  Draw(*font, empty.canvas, 0, 0, u"text", 0);
  EXPECT_EQ(empty.Changed(), 0);
}

TEST(WindowFonts, JapaneseDrawsWithTheFallbackFace) {
  FontRef arial = Realize(Logfont(u"Arial", -16));
  FontRef gothic = Realize(Logfont(u"MS UI Gothic", -16));
  // Arial lacks the glyphs: they come from the Japanese face, same advances.
  EXPECT_EQ(Extent(*arial, kJapanese).cx, Extent(*gothic, kJapanese).cx);
  PixelCanvas a(300, 30), g(300, 30);
  Draw(*arial, a.canvas, 0, 0, kJapanese, 0);
  Draw(*gothic, g.canvas, 0, 0, kJapanese, 0);
  EXPECT_GT(a.Changed(), 150);
  // The same glyphs, on each font's own baseline.
  EXPECT_EQ(a.Ink().right - a.Ink().left, g.Ink().right - g.Ink().left);
  // A count of pixels does not depend on where they are, so it matches although the baselines
  // differ.
  EXPECT_EQ(a.Changed(), g.Changed());
  // Each character has ink within its own advance.
  int x = 0;
  for (char16_t c : kJapanese) {
    int advance = Extent(*arial, std::u16string(1, c)).cx;
    int ink = 0;
    // Looks only at the columns of this character. x adds up the single advances, which is where
    // Draw placed it because extents are additive.
    for (int col = x; col < x + advance; ++col)
      for (int y = 0; y < 30; ++y) ink += a.At(col, y) != kWhite;
    EXPECT_GT(ink, 10);
    x += advance;
  }
  // A character no face has still draws the missing-glyph box.
  PixelCanvas missing(40, 30);
  // This character takes a surrogate pair, so two UTF-16 units have to be read as one.
  Draw(*arial, missing.canvas, 0, 0, u"\U0010FFFD", 0);
  EXPECT_GT(missing.Changed(), 0);
}

TEST(WindowFonts, EscapementTurnsTheRun) {
  const std::u16string text = u"Vertical";
  FontRef flat = Realize(Logfont(u"Arial", -20));
  FontRef up = Realize(Logfont(u"Arial", -20, 900));
  FontRef down = Realize(Logfont(u"Arial", -20, 2700));
  SIZE ext = Extent(*up, text);
  EXPECT_EQ(ext.cx, Extent(*flat, text).cx);  // the advance is along the baseline
  PixelCanvas f(200, 200), u(200, 200), d(200, 200);
  Draw(*flat, f.canvas, 50, 100, text, 0);
  // The start points leave room on the canvas: this run climbs from 150, the next one descends
  // from 30.
  Draw(*up, u.canvas, 50, 150, text, 0);
  Draw(*down, d.canvas, 100, 30, text, 0);
  RECT fi = f.Ink(), ui = u.Ink(), di = d.Ink();
  // 900: reads upwards from the reference point, the cell's top at the left.
  EXPECT_GT(ui.bottom - ui.top, 2 * (ui.right - ui.left));
  EXPECT_GE(ui.left, 50);
  // Turned by 90 degrees, the cell's height runs along x and the advance along y, so ext.cy limits
  // the width and ext.cx the height.
  EXPECT_LE(ui.right, 50 + ext.cy);
  EXPECT_LE(ui.bottom, 150);
  EXPECT_GE(ui.top, 150 - ext.cx);
  // The turned ink is the flat ink with its sides swapped. The glyphs meet the pixel grid
  // differently, hence the allowance of 2.
  EXPECT_NEAR(ui.bottom - ui.top, fi.right - fi.left, 2);
  EXPECT_NEAR(ui.right - ui.left, fi.bottom - fi.top, 2);
  // 2700: reads downwards, the cell's top at the right.
  EXPECT_GT(di.bottom - di.top, 2 * (di.right - di.left));
  // The cell now extends to the left of the reference point, from 100 down to 100 - ext.cy.
  EXPECT_LE(di.right, 100);
  EXPECT_GE(di.left, 100 - ext.cy);
  EXPECT_GE(di.top, 30);
  EXPECT_LE(di.bottom, 30 + ext.cx);
}

TEST(WindowFonts, GlyphOutlinesAreClosedFigures) {
  LOGFONTW lf = Logfont(u"Arial", -40);
  // One glyph with a hole, one with straight edges, and a run that mixes a descender with a
  // character from the fallback face.
  for (std::u16string text : {u"O", u"A", u"g\u65E5"}) {
    // The path already holds one PT_MOVETO (6), so the new figures start at index 1.
    std::vector<POINT> points{{1, 1}};
    std::vector<BYTE> types{6};
    Outline(*Realize(lf), 10, 20, text, points, types);
    ASSERT_EQ(points.size(), types.size());
    ASSERT_GT(points.size(), 4u);
    EXPECT_EQ(points[0].x, 1);  // appended to what the path held
    int figures = 0;
    std::size_t start = 1;
    for (std::size_t i = 1; i < types.size(); ++i) {
      // Bit 0 is PT_CLOSEFIGURE and can accompany a line (2) or a curve (4), so it is masked off
      // to get the kind.
      BYTE kind = types[i] & ~1;
      // start is the index at which a figure must begin: 1 at first, then the one after each
      // closing point. A figure left open would make the next PT_MOVETO fail the kind check.
      if (i == start) {
        EXPECT_EQ(types[i], 6);
        ++figures;
        continue;
      }
      EXPECT_TRUE(kind == 2 || kind == 4);
      EXPECT_GE(points[i].x, 10);
      EXPECT_GE(points[i].y, 20);
      EXPECT_LE(points[i].y, 20 + Extent(*Realize(lf), text).cy);
      // The closing point repeats the first point of its figure, so the outline is closed by its
      // coordinates as well as by the flag.
      if (types[i] & 1) {
        EXPECT_EQ(points[i].x, points[start].x);
        EXPECT_EQ(points[i].y, points[start].y);
        start = i + 1;
      }
    }
    EXPECT_EQ(start, types.size()) << "the last figure is closed";
    // An O needs its outer and its inner contour.
    EXPECT_GE(figures, text == u"O" ? 2 : 1);
  }
  // Underline adds its band as a four-point figure.
  lf.lfUnderline = 1;
  std::vector<POINT> points;
  std::vector<BYTE> types;
  Outline(*Realize(lf), 0, 0, u"-", points, types);
  // At least four points for the hyphen and four for the band.
  ASSERT_GE(types.size(), 8u);
  EXPECT_EQ(types[types.size() - 4], 6);
  // 3 is a PT_LINETO with the close flag, so the band comes last and is closed.
  EXPECT_EQ(types.back(), 3);
}

TEST(WindowFonts, FamiliesListEachFamilyOnce) {
  // An empty name asks for one entry per family; a family name, as further down, asks for its
  // styles.
  std::vector<FamilyEntry> all = Families(u"");
  std::set<std::u16string> names;
  for (const FamilyEntry& e : all) {
    std::u16string name(e.lf.lfFaceName);
    EXPECT_TRUE(names.insert(name).second) << "listed twice";
    EXPECT_EQ(e.fontType, 4u);
    // Realize accepts names with a leading @, but the list leaves them out.
    EXPECT_NE(name[0], u'@');
    // The height is the positive cell height, so an entry can be passed straight back to Realize.
    EXPECT_EQ(e.lf.lfHeight, e.tm.tmHeight);
    // Each listed name realizes as itself.
    EXPECT_EQ(FaceName(*Realize(e.lf)), name);
  }
  for (std::u16string want : {u"Arial", u"Tahoma", u"Times New Roman", u"Courier New", u"MS UI Gothic",
                              u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", u"DejaVu Sans"})
    EXPECT_TRUE(names.count(want));
  EXPECT_FALSE(names.count(u"MS Shell Dlg"));  // an alias, not a family
  std::vector<FamilyEntry> styles = Families(u"Arial");
  ASSERT_EQ(styles.size(), 4u);
  std::set<std::pair<LONG, BYTE>> kinds;
  for (const FamilyEntry& e : styles) {
    EXPECT_EQ(std::u16string(e.lf.lfFaceName), u"Arial");
    kinds.insert({e.lf.lfWeight, e.lf.lfItalic});
  }
  // Four different pairs of weight and italic, so no style is listed twice.
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_EQ(Families(u"arial").size(), 4u);
  EXPECT_TRUE(Families(u"No Such Family").empty());
  // Realize maps this alias to a face, but Families has no styles for it.
  EXPECT_TRUE(Families(u"MS Shell Dlg").empty());
}

TEST(WindowFonts, ExtremeSizesStayBounded) {
  // INT32_MIN has no positive counterpart in 32 bits, so turning a negative height into a size
  // needs care. Escapement, width and weight are set to extremes as well.
  for (LONG height : {LONG{INT32_MIN}, LONG{INT32_MAX}, LONG{-1}, LONG{1}}) {
    LOGFONTW lf = Logfont(u"Arial", height, INT32_MIN);
    lf.lfWidth = INT32_MIN;
    lf.lfWeight = INT32_MAX;
    FontRef font = Realize(lf);
    TEXTMETRICW tm;
    Metrics(*font, &tm);
    EXPECT_GE(tm.tmHeight, 1);
    // However large the request, the cell is held to 1400 pixels, which bounds the memory and time
    // a glyph can take.
    EXPECT_LE(tm.tmHeight, 1400);
    PixelCanvas pc(16, 16);
    Draw(*font, pc.canvas, 0, 0, u"x", 0);
  }
}

TEST(WindowFonts, LargeGlyphsDrawTheSameEachTime) {
  FontRef font = Realize(Logfont(u"Arial", -300));
  PixelCanvas first(600, 400), again(600, 400);
  Draw(*font, first.canvas, 0, 0, u"Wg", 0);
  // Whatever the first draw left behind in the font must not change the second.
  Draw(*font, again.canvas, 0, 0, u"Wg", 0);
  EXPECT_GT(first.Changed(), 10000);
  EXPECT_EQ(first.pixels, again.pixels);
}

TEST(WindowFonts, ThreadsShareFontsSafely) {
  FontRef font = Realize(Logfont(u"Tahoma", -13));
  // Drawn before any thread starts, as the result that the others have to match.
  PixelCanvas expected(200, 20);
  Draw(*font, expected.canvas, 0, 0, u"Shared text \u65E5\u672C", 0);
  std::vector<std::thread> threads;
  // Each copy points its canvas at its own pixels through the copy constructor. The vector does
  // not grow afterwards, so each thread can write to its own element.
  std::vector<PixelCanvas> results(4, PixelCanvas(200, 20));
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        // Rounds 0, 2 and 4 ask for -13 and rounds 1 and 3 for -14, so the threads realize and
        // measure the same two fonts at the same time.
        FontRef mine = Realize(Logfont(u"Tahoma", -13 - round % 2));
        Extent(*mine, u"other sizes too");
      }
      Draw(*Realize(Logfont(u"Tahoma", -13)), results[t].canvas, 0, 0, u"Shared text \u65E5\u672C", 0);
    });
  }
  // The results may be read only after each thread has finished writing.
  for (auto& th : threads) th.join();
  for (const PixelCanvas& r : results) EXPECT_EQ(r.pixels, expected.pixels);
}

}  // namespace
