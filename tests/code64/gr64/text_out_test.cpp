// DrvTextOut with the platform's engine fonts: the road each font,
// transform, name and setting takes (font record, glyph strings, positioned
// characters, outlines, downloaded glyphs), the font cache, the opaque box
// and the underline, and a call that cannot finish leaving no text behind;
// everything decoded strictly by kvdldump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code64/gr64/gr_text.h"
#include "draw_fixture.h"
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/fonts.h"
#include "platform/text/facts.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

using V = std::vector<std::uint8_t>;

constexpr std::size_t kSans = 0, kReadOnly = 1, kEditable = 2, kEudc = 8, kMincho = 9;

std::uint16_t U16(const V& r, std::size_t at) { return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8); }
std::int32_t S32(const V& r, std::size_t at) {
  return static_cast<std::int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | std::uint32_t{r[at + 3]} << 24);
}
bool IsText(std::uint8_t op) { return op >= 0x50 && op <= 0x57; }

// A machine of its own for one test whose ANSI code page is the one given.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(UINT codePage) {
    plat::MachineFacts f = plat::Facts();
    f.ansiCodePage = codePage;
    EXPECT_TRUE(plat::SetFacts(f));
  }

 private:
  TestMachine machine_;
};

// An engine font at an em of 32 whose family and face names the test
// chooses (the metrics point at names the test holds).
struct Font {
  Font(std::size_t face, ULONG uniq, double angle = 0, bool mirror = false) : font(face, 32, uniq) {
    const double a = angle * 3.14159265358979323846 / 180, scale = 32.0 / 2048, sx = mirror ? -scale : scale;
    font.xform.matrix = XFORML{static_cast<FLOATL>(sx * std::cos(a)), static_cast<FLOATL>(-scale * std::sin(a)),
                               static_cast<FLOATL>(sx * std::sin(a)), static_cast<FLOATL>(scale * std::cos(a)), 0, 0};
  }
  void Name(std::u16string family, std::u16string face = {}) {
    familyName = std::move(family);
    faceName = face.empty() ? familyName : std::move(face);
    IFIMETRICS* m = font.Metrics();
    auto* base = reinterpret_cast<const char*>(m);
    m->dpwszFamilyName = reinterpret_cast<const char*>(familyName.c_str()) - base;
    m->dpwszFaceName = reinterpret_cast<const char*>(faceName.c_str()) - base;
  }
  plat::FontObject font;
  std::u16string familyName, faceName;
};

class TextOutTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Windows(6, 1);
  }
  void Windows(DWORD major, DWORD minor) {
    pdev_->osVersion.dwMajorVersion = major;
    pdev_->osVersion.dwMinorVersion = minor;
  }
  // The text records of one page of calls, each call with a black brush.
  std::vector<V> Page(const std::function<void()>& calls) {
    out_.clear();
    GrInvalidateGraphicsState(pdev_);
    GrGlyphCacheClear(pdev_);
    BeginPage();
    calls();
    EndPage();
    std::vector<V> text;
    for (V& r : StrictRecords())
      if (IsText(r[0]) || r[0] == 0x10) text.push_back(std::move(r));
    return text;
  }
  BOOL Draw(Font& f, plat::StringObject& s, RECTL* extra = nullptr, RECTL* opaque = nullptr,
            BRUSHOBJ* opaqueBrush = nullptr) {
    return DrvTextOut(&surface_, &s, &f.font, nullptr, extra, opaque, &ink_, opaqueBrush, nullptr,
                      R2_COPYPEN | R2_COPYPEN << 8);
  }
  // Draws the text in the font and returns the page's text records.
  std::vector<V> One(Font& f, std::u16string text = u"Ab", FLONG extraAccel = 0) {
    return Page([&] {
      plat::StringObject s(f.font, text, POINTL{100, 200});
      s.flAccel |= extraAccel;
      EXPECT_TRUE(Draw(f, s));
    });
  }
  static V Ops(const std::vector<V>& records) {
    V ops;
    for (const V& r : records) ops.push_back(r[0]);
    return ops;
  }
  static std::string FaceOf(const V& fontRecord) {
    std::size_t at = fontRecord[0] == 0x50 ? 24 : 32;
    return std::string(reinterpret_cast<const char*>(fontRecord.data() + at));
  }
  plat::BrushObject ink_{0};
};

// Modes of the font record's kind flags: 0x0008 by name, 0x0200 outlines.
constexpr std::uint16_t kByName = 0x0008, kOutlines = 0x0200;

TEST_F(TextOutTest, EachFontTakesItsRoad) {
  struct Case {
    const char* name;
    std::size_t face;
    const char16_t* family;  // null: the face's own
    DWORD major;
    bool mirror;
    bool outlines;
  };
  const Case cases[] = {
      {"fsType 0", kSans, nullptr, 6, false, false},
      {"read-only embedding", kReadOnly, nullptr, 6, false, true},
      {"editable embedding", kEditable, nullptr, 6, false, false},
      {"editable embedding before Windows 6", kEditable, nullptr, 5, false, true},
      {".tmp family", kSans, u"Font.tmp", 6, false, true},
      {"___ family", kSans, u"Font___1", 6, false, true},
      {"digits family", kSans, u"20240101", 6, false, true},
      {"digits and a letter", kSans, u"2024x", 6, false, false},
      {".tmp before Windows 6", kSans, u"Font.tmp", 5, false, true},
      {".TMP before Windows 6", kSans, u"FONT.TMP", 5, false, true},
      {"___ before Windows 6", kSans, u"Font___1", 5, false, false},
      {"digits before Windows 6", kSans, u"20240101", 5, false, false},
      {"mirrored", kSans, nullptr, 6, true, true},
  };
  ULONG uniq = 1;
  for (const Case& c : cases) {
    Windows(c.major, 0);
    Font f(c.face, uniq++, 0, c.mirror);
    if (c.family) f.Name(c.family);
    auto records = One(f);
    ASSERT_FALSE(records.empty()) << c.name;
    ASSERT_EQ(records[0][0], 0x50) << c.name;
    EXPECT_EQ(U16(records[0], 4) & (kByName | kOutlines), c.outlines ? kOutlines : kByName) << c.name;
    if (c.outlines) {
      ASSERT_EQ(Ops(records), (V{0x50, 0x51, 0x51})) << c.name;
      for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(records[i][2], 1) << c.name;  // outline data follow
      EXPECT_EQ(U16(records[1], 32), u'A') << c.name;
    } else {
      ASSERT_EQ(Ops(records), (V{0x50, 0x52})) << c.name << HexDump(records[1]);
    }
  }

  // A temporary face name counts only for jobs of the API, of a DEVMODE
  // record or of print method 5.
  Windows(6, 1);
  for (std::uint32_t apiUse : {0u, 1u}) {
    pdev_->apiUse = apiUse;
    Font f(kSans, uniq++);
    f.Name(u"Plain", u"Face.tmp");
    auto records = One(f);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(U16(records[0], 4) & (kByName | kOutlines), apiUse ? kOutlines : kByName);
  }
  pdev_->apiUse = 0;
}

TEST_F(TextOutTest, AGlyphStringCarriesCodesAndSteps) {
  Font f(kSans, 1);
  auto records = One(f, u"Ab");
  ASSERT_EQ(Ops(records), (V{0x50, 0x52}));
  const V& s = records[1];
  // Per-glyph steps: 'A' is the font's advance, DejaVu Sans's 1401 of 2048
  // narrowed to Arial's width (x 0.870), 19 pixels at an em of 32; the
  // origin is the first glyph less the ascent (32 × 1901 / 2048 = 29.7, 30).
  EXPECT_EQ(s[2], 0x80);
  EXPECT_EQ(S32(s, 24), 100);
  EXPECT_EQ(S32(s, 28), 200 - 30);
  EXPECT_EQ(U16(s, 32), 2);
  EXPECT_EQ(U16(s, 36), 19);
  EXPECT_EQ(U16(s, 36), f.font.Advance(u'A'));
  EXPECT_EQ(U16(s, 38), 0);
  EXPECT_EQ(U16(s, 40), u'A');
  EXPECT_EQ(U16(s, 42), u'b');

  // Fixed pitch: one advance for all, negative when reversed.
  for (FLONG reversed : {FLONG{0}, SO_REVERSED}) {
    records = Page([&] {
      plat::StringObject t(f.font, u"Mono", POINTL{100, 200});
      t.ulCharInc = 40;
      t.flAccel |= reversed;
      EXPECT_TRUE(Draw(f, t));
    });
    ASSERT_EQ(Ops(records), (V{0x50, 0x52}));
    EXPECT_EQ(records[1][2], 0);
    EXPECT_EQ(static_cast<std::int16_t>(U16(records[1], 36)), reversed ? -40 : 40);
    EXPECT_EQ(U16(records[1], 38), u'M');
  }
}

TEST_F(TextOutTest, StepsBeyondSixteenBitsGoPerCharacter) {
  Font f(kSans, 1);
  struct Case {
    LONG gap;
    LONG charInc;  // fixed pitch when not 0
    V ops;
  };
  const Case cases[] = {
      {30000, 0, {0x50, 0x52}},
      {32767, 0, {0x50, 0x52}},
      {40000, 0, {0x50, 0x51, 0x51}},
      {70000, 0, {0x50, 0x51, 0x51}},
      {-40000, 0, {0x50, 0x51, 0x51}},
      {0, 32767, {0x50, 0x52}},
      {0, 40000, {0x50, 0x51, 0x51}},
  };
  for (const Case& c : cases) {
    auto records = Page([&] {
      plat::StringObject s(f.font, u"AB", POINTL{100, 200});
      if (c.charInc) {
        s.ulCharInc = static_cast<ULONG>(c.charInc);
        s.positions[1].ptl.x = 100 + c.charInc;
      } else {
        s.flAccel = SO_HORIZONTAL;
        s.positions[1].ptl.x = 100 + c.gap;
      }
      EXPECT_TRUE(Draw(f, s));
    });
    EXPECT_EQ(Ops(records), c.ops) << c.gap << " " << c.charInc;
    if (records.size() == 3) {
      // Each character at its own place, less the ascent.
      EXPECT_EQ(S32(records[2], 24), 100 + c.gap + c.charInc);
      EXPECT_EQ(S32(records[2], 28), 200 - 30);
      EXPECT_EQ(U16(records[2], 32), u'B');
    }
  }
}

TEST_F(TextOutTest, RotatedTextGoesPerCharacterShiftedByTheAscent) {
  Font f(kSans, 1, 90);
  auto records = Page([&] {
    plat::StringObject s(f.font, u"Up", POINTL{100, 200});
    s.flAccel = SO_FLAG_DEFAULT_PLACEMENT;
    s.positions[1].ptl = POINTL{100, 176};
    EXPECT_TRUE(Draw(f, s));
  });
  ASSERT_EQ(Ops(records), (V{0x50, 0x51, 0x51}));
  EXPECT_EQ(static_cast<std::int16_t>(U16(records[0], 8)), 90);
  // At 90 degrees the ascent (30) lies along -x.
  const POINTL want[] = {{100 - 30, 200}, {100 - 30, 176}};
  for (int i = 0; i < 2; ++i) {
    const V& r = records[1 + i];
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(S32(r, 24), want[i].x) << i;
    EXPECT_EQ(S32(r, 28), want[i].y) << i;
    EXPECT_EQ(S32(r, 16), want[i].x + 32) << i;  // an em each way
    EXPECT_EQ(S32(r, 20), want[i].y + 32) << i;
  }
}

TEST_F(TextOutTest, OneFontRecordUntilTheFontOrGlyphModeChanges) {
  Font f(kSans, 1), g(kSans, 2);
  auto records = Page([&] {
    plat::StringObject a(f.font, u"One", POINTL{100, 200}), b(f.font, u"Two", POINTL{100, 300});
    EXPECT_TRUE(Draw(f, a));
    EXPECT_TRUE(Draw(f, b));
    plat::StringObject c(f.font, u"Ix", POINTL{100, 400});
    c.flAccel |= SO_GLYPHINDEX_TEXTOUT;
    EXPECT_TRUE(Draw(f, c));
    plat::StringObject d(g.font, u"Other", POINTL{100, 500});
    EXPECT_TRUE(Draw(g, d));
  });
  EXPECT_EQ(Ops(records), (V{0x50, 0x52, 0x52, 0x50, 0x51, 0x51, 0x50, 0x52}));
  // Glyph-index text goes as outlines with the index flag.
  EXPECT_EQ(U16(records[3], 4) & (kOutlines | 0x0010), kOutlines | 0x0010);

  // A new page sends its font again.
  records = One(f);
  EXPECT_EQ(Ops(records), (V{0x50, 0x52}));
}

TEST_F(TextOutTest, EudcTextNamesItsFontAndSendsItEveryTime) {
  pdev_->eudcMode = 1;
  Font f(kSans, 0xAB12);
  auto records = Page([&] {
    for (int i = 0; i < 2; ++i) {
      plat::StringObject s(f.font, u"A\uE000", POINTL{100, 200});
      EXPECT_TRUE(Draw(f, s));
    }
    plat::StringObject plain(f.font, u"A", POINTL{100, 300});
    EXPECT_TRUE(Draw(f, plain));
  });
  ASSERT_EQ(Ops(records), (V{0x50, 0x51, 0x51, 0x50, 0x51, 0x51, 0x50, 0x52}));
  EXPECT_EQ(FaceOf(records[0]), "Arial_ab12");
  EXPECT_EQ(FaceOf(records[3]), "Arial_ab12");
  EXPECT_EQ(U16(records[2], 32), 0xE000);
  EXPECT_EQ(FaceOf(records[6]), "Arial");

  // The EUDC font itself: outlines with eudcMode, by name without.
  Font e(kEudc, 7);
  records = One(e, u"A");
  EXPECT_EQ(Ops(records), (V{0x50, 0x51}));
  EXPECT_EQ(FaceOf(records[0]), "EUDC_7");
  pdev_->eudcMode = 0;
  Font e2(kEudc, 8);
  EXPECT_EQ(Ops(One(e2, u"A")), (V{0x50, 0x52}));
}

TEST_F(TextOutTest, ALongEudcNameKeepsItsSuffixWhole) {
  ScopedCodePage cp932(932);
  pdev_->eudcMode = 1;
  // 128 "明" are 256 bytes in Shift-JIS: the suffix "_fedcba98" needs 9 of
  // the 259 the field holds before its terminator.
  Font f(kSans, 0xFEDCBA98);
  f.Name(std::u16string(128, u'\u660E'));
  plat::StringObject s(f.font, u"\uE000", POINTL{100, 200});
  XFORML m = f.font.xform.matrix;
  GrFontDesc desc{};
  BeginPage();
  ASSERT_EQ(GrTextOutWithFont(pdev_, &s, &f.font, f.font.Metrics(), m, GrTextSizesOf(f.font.Metrics(), m), &desc), 1);
  for (const char* name : {desc.familyName, desc.faceName}) {
    std::string n(name);
    ASSERT_LT(n.size(), std::size_t{kGrFaceBytes});
    ASSERT_GE(n.size(), 9u);
    EXPECT_EQ(n.substr(n.size() - 9), "_fedcba98");
    // Whole double-byte characters before it.
    const std::string kept = n.substr(0, n.size() - 9);
    EXPECT_EQ(kept.size() % 2, 0u);
    for (std::size_t i = 0; i < kept.size(); i += 2) ASSERT_EQ(kept.substr(i, 2), "\x96\xBE") << i;
    EXPECT_EQ(kept.size(), 250u);  // 259 bytes in all
  }
  EndPage();
}

TEST_F(TextOutTest, DownloadSendsGlyphsOrTheResidentTypefaceByName) {
  ScopedCodePage cp932(932);
  pdev_->textAsBitmap = 1;
  Font mincho(kMincho, 1);
  auto records = One(mincho, u"\u660E\u671D");
  ASSERT_EQ(Ops(records), (V{0x50, 0x52}));
  EXPECT_EQ(U16(records[0], 4) & kByName, kByName);
  EXPECT_EQ(FaceOf(records[0]), "\x96\xBE\x92\xA9");
  // Its vertical form too.
  Font vertical(11, 2);
  EXPECT_EQ(Ops(One(vertical, u"\u660E", SO_VERTICAL))[0], 0x50);

  Font plain(kSans, 3);
  records = One(plain, u"ABA");
  EXPECT_EQ(Ops(records), (V{0x56, 0x54, 0x54, 0x55}));

  // A job that cannot take downloads goes by the printer-font road.
  pdev_->apiUse = 1;
  Font again(kSans, 4);
  EXPECT_EQ(Ops(One(again, u"ABA")), (V{0x50, 0x52}));
}

TEST_F(TextOutTest, OpaqueBoxAndUnderlinesAreFills) {
  Font f(kSans, 1);
  plat::BrushObject grey(0xC0C0C0);
  RECTL box{90, 160, 300, 220};
  RECTL emptyBox{90, 160, 90, 220};
  RECTL lines[] = {{100, 204, 150, 206}, {100, 190, 150, 192}, {0, 0, 0, 0}, {1, 1, 5, 5}};
  auto records = Page([&] {
    plat::StringObject s(f.font, u"Ab", POINTL{100, 200});
    EXPECT_TRUE(Draw(f, s, lines, &box, &grey));
    EXPECT_TRUE(Draw(f, s, nullptr, &emptyBox, &grey));
  });
  ASSERT_EQ(Ops(records), (V{0x10, 0x50, 0x52, 0x10, 0x10, 0x52}));
  const RECTL want[] = {box, lines[0], lines[1]};
  for (int i = 0; i < 3; ++i) {
    const V& r = records[i == 0 ? 0 : 2 + i];
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(S32(r, 8), want[i].left) << i;
    EXPECT_EQ(S32(r, 20), want[i].bottom) << i;
  }

  // The box in the opaque brush's colour, the text and its lines in the
  // foreground's.
  out_.clear();
  GrInvalidateGraphicsState(pdev_);
  BeginPage();
  plat::BrushObject red(0xFF0000);
  plat::StringObject s(f.font, u"Ab", POINTL{100, 200});
  ASSERT_TRUE(DrvTextOut(&surface_, &s, &f.font, nullptr, lines, &box, &red, &grey, nullptr, R2_COPYPEN));
  EndPage();
  V colours;
  for (const V& r : StrictRecords())
    if (r[0] == 0x30) colours.insert(colours.end(), r.begin() + 4, r.begin() + 7);
  EXPECT_EQ(colours, (V{0xC0, 0xC0, 0xC0, 0xFF, 0, 0}));
}

TEST_F(TextOutTest, ArgumentsDroppedDrawingAndMissingBrushes) {
  Font f(kSans, 1);
  plat::StringObject s(f.font, u"A", POINTL{100, 200});
  BeginPage();
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&surface_, nullptr, &f.font, nullptr, nullptr, nullptr, &ink_, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FONTOBJ foreign{};
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&surface_, &s, &foreign, nullptr, nullptr, nullptr, &ink_, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SURFOBJ stranger{};
  EXPECT_FALSE(DrvTextOut(&stranger, &s, &f.font, nullptr, nullptr, nullptr, &ink_, nullptr, nullptr, R2_COPYPEN));
  EXPECT_FALSE(DrvTextOut(&surface_, &s, &f.font, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R2_COPYPEN));
  pdev_->dropDrawing = 1;
  EXPECT_TRUE(DrvTextOut(&surface_, &s, &f.font, nullptr, nullptr, nullptr, &ink_, nullptr, nullptr, R2_COPYPEN));
  pdev_->dropDrawing = 0;
  pdev_->flags |= GrFlagOutputFailed;
  EXPECT_FALSE(DrvTextOut(&surface_, &s, &f.font, nullptr, nullptr, nullptr, &ink_, nullptr, nullptr, R2_COPYPEN));
  pdev_->flags &= ~GrFlagOutputFailed;
  EndPage();
  for (const V& r : StrictRecords()) EXPECT_FALSE(IsText(r[0])) << HexDump(r);
  EXPECT_EQ(DrvGetGlyphMode(pdev_, &f.font), FO_GLYPHBITS);
}

// Each allocation of a call failed in turn, until the call passes: it
// either writes all its text or none, and a failed call leaves no font
// remembered.
TEST_F(TextOutTest, AFailedReservationLeavesNoPartialText) {
  struct Road {
    const char* name;
    std::size_t face;
    double angle;
    std::uint32_t textAsBitmap;
    std::size_t glyphs;
  };
  const Road roads[] = {{"outlines", kReadOnly, 0, 0, 60},
                        {"positioned", kSans, 90, 0, 600},
                        {"glyph string", kSans, 0, 0, 6000},
                        {"download", kSans, 0, 1, 300}};
  for (const Road& road : roads) {
    pdev_->textAsBitmap = road.textAsBitmap;
    std::u16string text;
    for (std::size_t i = 0; i < road.glyphs; ++i) text += static_cast<char16_t>(u'A' + i % 40);
    bool failedOnce = false, passed = false;
    for (std::uint64_t k = 1; k < 400 && !passed; ++k) {
      Font f(road.face, static_cast<ULONG>(k), road.angle);
      BOOL ok = TRUE;
      auto records = Page([&] {
        FillFirstBlock();
        plat::StringObject s(f.font, text, POINTL{100, 200});
        if (road.angle) s.flAccel = SO_FLAG_DEFAULT_PLACEMENT;
        plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{k, 0, 0});
        ok = Draw(f, s);
      });
      if (ok) {
        passed = true;
        EXPECT_FALSE(records.empty()) << road.name;
      } else {
        failedOnce = true;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << road.name << " " << k;
        EXPECT_TRUE(records.empty()) << road.name << " " << k << ": " << int{records[0][0]};
        EXPECT_EQ(pdev_->graphicsState.fontSelected, 0) << road.name;
      }
    }
    EXPECT_TRUE(passed) << road.name;
    // The glyph senders find another way when a buffer cannot be had.
    if (!road.textAsBitmap) {
      EXPECT_TRUE(failedOnce) << road.name;
    }
  }
}

// An outline the buffer its curve count sizes cannot hold fails the text.
TEST_F(TextOutTest, OutlineBuffersFollowTheCurveCount) {
  std::size_t size = 0;
  std::uint8_t* b = GrAllocOutlineBuffer(pdev_, 3, &size);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(size, 136u);
  GrPoolFree(pdev_->pool, b);
  EXPECT_EQ(GrAllocOutlineBuffer(pdev_, 0xFFFFFFFF, &size), nullptr);
  EXPECT_EQ(size, 0u);

  // A glyph whose path claims fewer curves than it holds.
  Font f(kReadOnly, 1);
  plat::FontObject::Glyph* g = f.font.GetGlyph(u'A');
  ASSERT_NE(g, nullptr);
  const ULONG real = g->path->cCurves;
  g->path->cCurves = 1;
  BOOL ok = TRUE;
  auto records = Page([&] {
    plat::StringObject s(f.font, u"BA", POINTL{100, 200});
    ok = Draw(f, s);
  });
  g->path->cCurves = real;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace kvdltest
