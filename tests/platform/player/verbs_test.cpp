// The page-script verbs against the recording test driver: what each verb
// hands the driver's hooks (brushes and their realization, translations,
// fonts and strings, line attributes, path records, ROP4s), the stretch
// that reaches a device surface through DrvCopyBits, and the settings
// applier.
#include <cstring>

#include "platform/player/player_fixture.h"

namespace {

using playertest::PlayerTest;
using Strings = std::vector<std::string>;

class VerbTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    details_ = reinterpret_cast<PFN_RecDriverDetails>(GetProcAddress(driver_, "RecDriverDetails"));
    ASSERT_NE(details_, nullptr);
  }
  // The device's detail lines of one call, without the device number.
  Strings Details(const std::string& call) {
    Strings out;
    for (const auto& line : playertest::Lines(details_())) {
      std::string rest = line.substr(line.find(' ') + 1);
      if (rest.rfind(call + " ", 0) == 0) out.push_back(rest);
    }
    return out;
  }
  // The log lines of device 1 that begin with the call's name.
  Strings LogOf(const std::string& call) {
    Strings out;
    for (const auto& line : Calls(1))
      if (line.rfind(call + " ", 0) == 0) out.push_back(line);
    return out;
  }
  void PlayOk(const std::string& script) {
    plat::player::PlayReport report;
    plat::player::PlayError error;
    ASSERT_TRUE(Play(script, report, error)) << script << "\n" << error.what << " " << error.code;
  }
  PFN_RecDriverDetails details_ = nullptr;
};

struct VerbCase {
  const char* page;    // the page's drawing
  const char* call;    // the driver call looked at
  bool inLog;          // the main log (else the details)
  const char* expect;  // a part of its first line
};

// One vector page per case; the driver's words for what it was handed.
TEST_F(VerbTest, EachVerbHandsTheDriverWhatItAsks) {
  const VerbCase cases[] = {
      // Hatched brushes: the style as iHatch with the 8x8 1-bit hatch bitmap
      // and its two-colour translation; other brushes carry no hatch.
      {"fill 0 0 10 10 brush=hatch:3", "RealizeBrush", true, "RealizeBrush hatch=3 format=1 size=8x8 fj=0x1 xlate=2/0x2"},
      {"blt 0 0 10 10 rop=0xF0 brush=hatch:5", "RealizeBrush", true, "RealizeBrush hatch=5 format=1"},
      {"fill 0 0 10 10 brush=two:0xFF0000,0x00FF00", "RealizeBrush", true,
       "RealizeBrush hatch=none format=1 size=8x8 fj=0x1 xlate=2/0x2"},
      // Patterns: their format, top-down flag and translation.
      {"fill 0 0 10 10 brush=pattern:8:16x4", "RealizeBrush", true,
       "RealizeBrush hatch=none format=3 size=16x4 fj=0x1 xlate=256/0x2"},
      {"fill 0 0 10 10 brush=pattern:4:3x5:bottomup", "RealizeBrush", true,
       "RealizeBrush hatch=none format=2 size=3x5 fj=0x0 xlate=16/0x2"},
      {"fill 0 0 10 10 brush=pattern:24:256x256", "RealizeBrush", true,
       "RealizeBrush hatch=none format=5 size=256x256 fj=0x1 xlate=0/0x0"},
      {"path fill 0,0 10,0 10,10 brush=pattern:1:8x8", "FillPath", false, "brush=pattern"},
      {"text 10 50 20 \"A\" brush=hatch:0", "TextOut", false, "brush=pattern"},
      // Text: flAccel of the placements, the fixed advance, opaque box,
      // underline and strike-out rectangles, and the mix.
      {"text 10 50 20 \"Ab\"", "TextOut", false, "accel=0x3 inc=0 mix=0xD0D"},
      {"text 10 50 20 \"Ab\" glyphindex", "TextOut", false, "accel=0x103 inc=0"},
      {"text 10 50 20 \"Ab\" fixed=30", "TextOut", false, "accel=0x3 inc=30"},
      {"text 10 50 20 \"Ab\" vertical", "TextOut", false, "accel=0x5"},
      {"text 10 50 20 \"Ab\" mirror", "TextOut", false, "accel=0xB"},
      {"text 10 50 20 \"Ab\" angle=45", "TextOut", false, "accel=0x1"},
      {"text 10 50 16 \"Ab\" face=3 mix=6 opaque=0,0,100,60 bg=0xFFFFFF underline strike", "TextOut", false,
       "face=4 accel=0x3 inc=0 mix=0x606 opaque=0 0 100 60 bg=0x1 extra=10 50 29 51 extra=10 45 29 46"},
      // Lines: LINEATTRS of geometric and cosmetic strokes, the transform,
      // and path records with Bezier curves.
      {"path stroke 0,0 100,0 width=2.5 style=4,2.5 startgap cap=butt join=miter miter=3", "StrokePath", false,
       "fl=0xD width=2.5 join=2 cap=2 miter=3 style=4,2.5"},
      {"path stroke 0,0 100,0 style=3,1", "StrokePath", false, "fl=0x8 width=1 join=0 cap=0 miter=10 style=3,1"},
      {"path stroke 0,0 100,0 width=1 xform=2,0,0.5,2", "StrokePath", false, "xform=2,0,0.5,2"},
      {"path fill 0,0 curve 10,0 10,10 0,10 move 20,20 30,20 30,30 close", "FillPath", false,
       "records=0x1B:4,0xB:3"},
      // Pictures: the source's format and translation, masks and ROP4s.
      {"image 0 0 8 8 8 8 bpp=8", "BitBlt", false, "BitBlt rop=CCCC source=3 xlate=256/0x2"},
      {"image 0 0 8 8 8 8 bpp=8 mask", "BitBlt", false, "BitBlt rop=AACC source=3 mask xlate=256/0x2"},
      {"image 0 0 8 8 8 8 bpp=4 palette=short mask rop=0xF0CC brush=hatch:1", "BitBlt", false,
       "BitBlt rop=F0CC source=2 mask xlate=8/0x2 brush=pattern"},
      {"image 0 0 8 8 8 8 bpp=1 palette=colour src=2,2,6,6", "BitBlt", false, "source=1 xlate=2/0x2"},
      // The target is cut so that the source stays within the picture.
      {"image 0 0 8 8 8 8 bpp=1 src=2,3,6,6", "BitBlt", true, "BitBlt 0 0 6 5 rop=CCCC"},
      {"image 0 0 8 8 8 8 bpp=1 src=-2,0,6,6", "BitBlt", true, "BitBlt 2 0 8 8 rop=CCCC"},
      {"stretch 0 0 40 40 8 8 bpp=16 mask", "StretchBlt", false, "StretchBlt source=4 mask xlate=0/0x0"},
      {"stretch 0 0 40 40 8 8", "StretchBlt", false, "StretchBlt source=1 xlate=2/0x2"},
      {"copybits 0 0 4 4 4 4 bpp=32", "CopyBits", false, "CopyBits source=6 size=4x4 xlate=0/0x0"},
      {"readback 5 6 15 26", "CopyBits", true, "CopyBits from 5 6 15 26"},
      // A stretch with a ROP4 the device does not hook: the engine draws it
      // and hands the pixels over through DrvCopyBits.
      {"stretchrop 10 20 50 40 4 4 bpp=8 rop=0xCCCC", "CopyBits", true, "CopyBits 10 20 50 40"},
      {"clip 0 0 30 30\nstretchrop 10 20 50 40 4 4 bpp=8 rop=0xCCCC", "CopyBits", false,
       "CopyBits source=1 size=20x10 clip=0 0 30 30"},
  };
  for (const auto& c : cases) {
    reset_();
    PlayOk(std::string("page\n") + c.page + "\n");
    Strings lines = c.inLog ? LogOf(c.call) : Details(c.call);
    ASSERT_FALSE(lines.empty()) << c.page << "\n" << log_() << details_();
    EXPECT_NE(lines.front().find(c.expect), std::string::npos) << c.page << "\n" << lines.front();
  }
}

// Realised fonts are kept for the job: one iUniq per face, size, angle and
// mirror, the same on every page and band.
TEST_F(VerbTest, OneFontOfTheJobForEachFaceSizeAngleAndMirror) {
  PlayOk("page\ntext 10 50 20 \"a\"\ntext 10 90 20 \"b\"\ntext 10 90 20 \"c\" angle=90\n"
         "page\ntext 10 50 20 \"d\"\ntext 10 50 20 \"e\" mirror\ntext 10 50 21 \"f\"\n"
         "text 10 50 20 \"g\" face=1\ntext 10 50 20 \"h\" angle=450\n");
  Strings fonts;
  for (const auto& line : Details("TextOut")) fonts.push_back(line.substr(0, line.find(" face=")));
  EXPECT_EQ(fonts, (Strings{"TextOut font=1", "TextOut font=1", "TextOut font=2", "TextOut font=1", "TextOut font=3",
                            "TextOut font=4", "TextOut font=5", "TextOut font=2"}));
}

// hosticm marks brushes and translations only while a colour profile is in
// force; a profile that cannot be found stops the play at its line.
TEST_F(VerbTest, HostIcmFollowsTheProfileInForce) {
  machine_.WriteFile(plat::DriverDirectory() + u"\\sample.icm", "profile");
  std::string profile = plat::ToUtf8(plat::DriverDirectory()) + "\\sample.icm";
  PlayOk("page\nicm " + profile + "\nfill 0 0 5 5 brush=hatch:0 hosticm\nimage 0 0 4 4 4 4 bpp=8 hosticm\n"
         "icm none\nfill 0 0 5 5 brush=hatch:0 hosticm\n");
  Strings realized = LogOf("RealizeBrush");
  ASSERT_EQ(realized.size(), 2u);
  EXPECT_NE(realized[0].find("xlate=2/0x22"), std::string::npos) << realized[0];
  EXPECT_NE(realized[1].find("xlate=2/0x2"), std::string::npos) << realized[1];
  Strings fills = Details("FillPath");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_NE(fills[0].find("colortype=0x2"), std::string::npos) << fills[0];
  EXPECT_EQ(fills[1].find("colortype"), std::string::npos) << fills[1];
  EXPECT_NE(Details("BitBlt").at(0).find("xlate=256/0x22"), std::string::npos);

  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(Play("page\nicm \"C:\\\\nowhere\\\\none.icm\"\n", report, error));
  EXPECT_EQ(error.what, "colour profile C:\\nowhere\\none.icm cannot be found (line 2)");
}

// Banded pages replay the new verbs in every band and draw them into the
// band through the engine.
TEST_F(VerbTest, BandedPagesDrawEveryVerb) {
  PlayOk("devmode dmDitherType=1 dmPelsWidth=1000 dmPelsHeight=1200\npage\n"
         "fill 0 0 100 700 brush=pattern:8:4x4\nimage 0 0 64 64 64 64 bpp=24\nstretchrop 0 0 50 50 4 4 bpp=4 "
         "rop=0xCCCC\ncopybits 0 600 20 620 20 20 bpp=1\nreadback 0 0 10 10\n"
         "path stroke 0,0 curve 100,0 100,100 0,100 width=3.5 style=5,5\ntext 10 650 40 \"band\" vertical\n");
  Strings nextBand = LogOf("NextBand");
  ASSERT_EQ(nextBand.size(), 2u);  // the page's band and the empty one below
  EXPECT_EQ(nextBand[0].find(" ink=0"), std::string::npos) << nextBand[0];
}

// A script's setting lines and the caller's settings reach the applier
// before the driver is called; without an applier, or when it refuses, the
// play stops before DrvEnablePDEV.
TEST_F(VerbTest, SettingsGoThroughTheApplierBeforeTheDevice) {
  plat::player::Script script;
  std::string parseError;
  ASSERT_TRUE(plat::player::ParseScript("setting kdmImagePrint=1 kdmCopies=3\npage\n", script, parseError));
  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(plat::player::PlayScript(script, {kPrinter, {}}, report, error));
  EXPECT_EQ(error.what, "settings need a settings applier (line 1)");
  EXPECT_EQ(error.code, DWORD{ERROR_NOT_SUPPORTED});
  EXPECT_EQ(std::string(log_()), "");

  plat::player::PlayOptions options(kPrinter, {});
  options.settings = {{"kdmFirst", "7"}};
  Strings seen;
  options.applySettings = [&](std::vector<BYTE>& devmode, const std::vector<plat::player::SettingValue>& settings,
                              std::string& why) {
    for (const auto& s : settings) seen.push_back(s.name + "=" + s.value);
    if (seen.front() == "kdmRefuse=1") {
      why = "item kdmRefuse is not known";
      return false;
    }
    // The applier's changes are what DrvEnablePDEV gets.
    DWORD copies = 5;
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmCopies), &copies, 2);
    return true;
  };
  ASSERT_TRUE(plat::player::PlayScript(script, options, report, error)) << error.what;
  EXPECT_EQ(seen, (Strings{"kdmFirst=7", "kdmImagePrint=1", "kdmCopies=3"}));
  EXPECT_EQ(Calls(1).at(0), "EnablePDEV 4961x7016 vector copies=5");

  reset_();
  options.settings = {{"kdmRefuse", "1"}};
  seen.clear();
  EXPECT_FALSE(plat::player::PlayScript(script, options, report, error));
  EXPECT_EQ(error.what, "item kdmRefuse is not known (line 1)");
  EXPECT_EQ(std::string(log_()), "");
}

// The report carries each escape's answer and what DrvEnablePDEV filled.
TEST_F(VerbTest, TheReportHoldsEscapeAnswersAndTheDeviceInfo) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("escape 8 int 19 out=4\nescape 8 int 20\npassthrough \"abc\"\npage\n", report, error)) << error.what;
  ASSERT_EQ(report.escapes.size(), 3u);
  EXPECT_EQ(report.escapes[0].escape, 8u);
  EXPECT_EQ(report.escapes[0].result, 1);
  EXPECT_EQ(report.escapes[0].output.size(), 4u);
  EXPECT_EQ(report.escapes[1].result, 0);
  EXPECT_EQ(report.escapes[2].escape, 19u);
  EXPECT_EQ(report.escapes[2].result, 3);
  EXPECT_EQ(report.gdi.ulHorzRes, 4961u);
  EXPECT_EQ(report.gdi.ulLogPixelsX, 600u);
  EXPECT_EQ(report.devinfo.flGraphicsCaps, 0x1Fu);
  EXPECT_EQ(report.devinfo.iDitherFormat, BMF_1BPP);
}

}  // namespace
