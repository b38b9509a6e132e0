// The sample scripts printed end to end: a printer of the sample model added
// as `kvdlhost printer add` adds it (kvdlgr.dll, the output library and the
// filter stand-ins in the driver directory), each script played through a
// printer device context of the page player, and the spool file decoded
// strict, listed against a golden listing, pictured and probed at chosen
// pixels; the output library's log, a chain of two filters and two printers
// printing on two threads at once checked against the same job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "job_stream.h"
#include "platform/gdi/fonts.h"
#include "platform/player/player.h"
#include "platform/text/facts.h"
#include "platform/win32.h"
#include "raster.h"
#include "support/print_machine.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Private DEVMODE items the scripts of this suite set, by their place in the
// DEVMODE (an application's own DEVMODE carries them the same way): the
// pass-through mode (bit 0 of item 704), the page form (item 111) and
// printing as an image, in raster mode (item 174).
struct RawItem {
  const char* name;
  std::size_t offset;
  std::size_t size;
};
constexpr RawItem kRawItems[] = {{"kdmRidIzedir", 224, 4}, {"kdmHFPageForm", 466, 1}, {"kdmImagePrint", 583, 1}};

bool ApplyRawItems(std::vector<BYTE>& devmode, const std::vector<plat::player::SettingValue>& settings,
                   std::string& error) {
  for (const auto& s : settings) {
    const RawItem* item = nullptr;
    for (const RawItem& r : kRawItems)
      if (s.name == r.name) item = &r;
    if (item == nullptr || item->offset + item->size > devmode.size()) {
      error = "no raw item " + s.name;
      return false;
    }
    const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(s.value));
    std::memcpy(devmode.data() + item->offset, &value, item->size);
  }
  return true;
}

Bytes ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Printable(std::string_view text) {
  std::string out;
  char buf[8];
  for (unsigned char c : text) {
    if (c == 0x1B) out += "\\e";
    else if (c < 0x20 || c > 0x7E) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

// The golden listing of a job: its PJL lines by the record that holds them,
// pass-through data by size, and each page's records counted by opcode.
struct Listing : kvdldump::Sink {
  std::string text;
  std::vector<std::string> issues;
  std::map<std::uint8_t, int> ops;
  void OnTextLine(const kvdldump::OuterRecord& r, const kvdldump::PjlLine& line) override {
    text += std::string(kvdldump::RoleName(r.role)) + ": " + Printable(line.body) + "\n";
  }
  void OnPassThrough(std::uint64_t, std::size_t size) override {
    text += "pass-through: " + std::to_string(size) + " bytes\n";
  }
  void OnPageRecord(const kvdldump::OuterRecord&, const kvdldump::PageRecord& r) override { ++ops[r.op]; }
  void OnPageDone(int job, int page) override {
    char buf[16];
    text += "job " + std::to_string(job) + " page " + std::to_string(page) + ":";
    for (const auto& [op, n] : ops) {
      std::snprintf(buf, sizeof buf, " %02X", op);
      text += buf + std::string("x") + std::to_string(n);
    }
    text += "\n";
    ops.clear();
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
};

// What a probe finds in a box of a page picture (inclusive corners): every
// pixel one colour, some ink (a pixel that is not white), or ink and white
// both (a hatch, a pattern, glyphs).
enum class Find { kColour, kInk, kInkAndWhite };
struct Probe {
  int page;
  int left, top, right, bottom;
  Find find;
  std::uint32_t rgb;  // kColour: 0xRRGGBB
  const char* what;
};
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
Probe At(int page, int x, int y, std::uint32_t rgb, const char* what) {
  return {page, x, y, x, y, Find::kColour, rgb, what};
}
Probe Box(int page, int l, int t, int r, int b, Find find, const char* what, std::uint32_t rgb = 0) {
  return {page, l, t, r, b, find, rgb, what};
}

std::string CheckProbe(const Probe& p, const kvdlhost::RgbImage& image) {
  char buf[200];
  if (p.left < 0 || p.top < 0 || p.right >= static_cast<int>(image.width) || p.bottom >= static_cast<int>(image.height))
    return std::string(p.what) + ": outside the picture";
  bool ink = false, white = false;
  for (int y = p.top; y <= p.bottom; ++y)
    for (int x = p.left; x <= p.right; ++x) {
      const std::uint32_t got = image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF;
      if (p.find == Find::kColour && got != p.rgb) {
        std::snprintf(buf, sizeof buf, "%s: page %d at %d,%d is %06X, not %06X", p.what, p.page, x, y, got, p.rgb);
        return buf;
      }
      (got == kWhite ? white : ink) = true;
    }
  if ((p.find == Find::kInk && !ink) || (p.find == Find::kInkAndWhite && !(ink && white)))
    return std::string(p.what) + ": page " + std::to_string(p.page) + (ink ? " has no white" : " has no ink");
  return {};
}

// Draws every page and checks its probes as the page is done, keeping no
// picture: a page at 600 dpi is some 130 MB of pixels.
std::vector<std::string> ProbeFailures(const Bytes& job, const std::vector<Probe>& probes) {
  std::vector<std::string> failures;
  int pagesSeen = 0;
  kvdldump::RasterSink sink({}, [&](int page, const kvdlhost::RgbImage& image) {
    ++pagesSeen;
    for (const Probe& p : probes)
      if (p.page == page)
        if (std::string f = CheckProbe(p, image); !f.empty()) failures.push_back(f);
  });
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
  for (const Probe& p : probes)
    if (p.page > pagesSeen) failures.push_back(std::string(p.what) + ": no page " + std::to_string(p.page));
  return failures;
}

// The pass-through data of a job, as the decoder finds it.
struct PassThrough : kvdldump::Sink {
  const Bytes& job;
  std::string bytes;
  explicit PassThrough(const Bytes& j) : job(j) {}
  void OnPassThrough(std::uint64_t offset, std::size_t size) override {
    bytes.append(reinterpret_cast<const char*>(job.data() + offset), size);
  }
};

class PrintEndToEnd : public MachineTest {
 protected:
  void SetUp() override {
    SYSTEMTIME fixed{2026, 3, 2, 10, 9, 30, 15, 0};
    ASSERT_TRUE(plat::SetTestClock(fixed));
    // The golden listings are of an A4 machine: installation takes the
    // default paper from the user's locale.
    plat::MachineFacts facts = plat::Facts();
    facts.userLcid = 0x0809;
    ASSERT_TRUE(plat::SetFacts(facts));
    AddPrinter("Office");
  }
  void TearDown() override { plat::UseRealClock(); }

  void AddPrinter(const std::string& name) {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_,
                                  "--user admin printer add " + name +
                                      " --model '" KVDL_SOURCE_DIR "/models/KX5500AA.KPD' --driver KX5500AA",
                                  out),
              0)
        << out;
  }
  std::string DriverFile(const std::u16string& name) const {
    return machine_.Host(plat::DriverDirectory() + u"\\" + name);
  }
  static std::string Sample(const std::string& name) {
    return std::string(KVDL_SOURCE_DIR) + "/models/scripts/" + name;
  }

  // Plays a script file on a printer; the job's bytes, or empty when the
  // play failed (the failure is recorded).
  Bytes Print(const std::string& script, const std::vector<plat::player::SettingValue>& settings = {},
              const std::u16string& printer = u"Office") {
    std::ifstream in(script, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::player::Script parsed;
    std::string parseError;
    if (!plat::player::ParseScript(text, parsed, parseError)) {
      ADD_FAILURE() << script << ": " << parseError;
      return {};
    }
    plat::player::PlayOptions options(printer, {});
    options.settings = settings;
    options.applySettings = ApplyRawItems;
    // The job's bytes as the document ends: the printer keeps no printed
    // jobs, so the spooler deletes the spool file once the job printed.
    options.jobCopy = machine_.root() + "/job.bin";
    report_ = {};
    plat::player::PlayError error;
    if (!plat::player::PlayScript(parsed, options, report_, error)) {
      ADD_FAILURE() << script << ": " << error.what << " (" << error.code << ")";
      return {};
    }
    EXPECT_FALSE(std::filesystem::exists(report_.spoolFile)) << script;
    Bytes job = ReadBytes(options.jobCopy);
    EXPECT_EQ(job.size(), report_.bytes) << script;
    return job;
  }

  // The golden listing of tests/dlls/print_golden/NAME.txt.
  static std::string Golden(const std::string& name) {
    std::ifstream in(KVDL_SOURCE_DIR "/tests/dlls/print_golden/" + name + ".txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  PathGuard path_;
  plat::player::PlayReport report_;
};

struct ScriptCase {
  const char* script;
  std::vector<plat::player::SettingValue> settings;
  unsigned pages;
  std::vector<Probe> probes;
};

// Each sample decodes strict-clean, lists as its golden listing and shows
// its drawing at the probed pixels.
TEST_F(PrintEndToEnd, EverySampleDecodesCleanListsAsItsGoldenAndShowsItsDrawing) {
  const ScriptCase cases[] = {
      {"two-pages.kps",
       {{"kdmHFPageForm", "3"}},
       2,
       {At(1, 1000, 500, kBlack, "the filled band"), At(1, 1000, 620, kWhite, "below the filled band"),
        At(1, 1000, 2900, kBlack, "the filled triangle"),
        Box(2, 480, 480, 2460, 1960, Find::kInk, "the stretch inside the clip"),
        Box(2, 0, 0, 470, 470, Find::kColour, "outside the clip", kWhite)}},
      {"roads.kps",
       {},
       7,
       {Box(1, 480, 1080, 960, 1560, Find::kInkAndWhite, "hatch 0"),
        Box(1, 3480, 1080, 3960, 1560, Find::kInkAndWhite, "hatch 5"),
        Box(1, 480, 2780, 760, 3060, Find::kInkAndWhite, "one-bit pattern"),
        Box(1, 4280, 2780, 4560, 3060, Find::kInk, "32-bit pattern"),
        At(1, 1000, 700, kBlack, "the solid fill"),
        At(2, 150, 420, 0xFF0000, "the clipped red transfer"),
        Box(3, 990, 595, 1010, 605, Find::kInk, "the dashed line"),
        Box(3, 1900, 2080, 2000, 2250, Find::kInk, "the curve"),
        At(3, 1400, 3450, kBlack, "the triangle of the figure"),
        At(3, 2100, 3900, kBlack, "the square of the figure"),
        Box(3, 2900, 3800, 3000, 4300, Find::kInk, "the bow tie"),
        Box(4, 972, 1072, 1035, 1135, Find::kInk, "a one-bit picture with its palette"),
        Box(4, 1472, 1072, 1535, 1135, Find::kInk, "a masked picture"),
        Box(5, 472, 2672, 971, 2971, Find::kInkAndWhite, "the mirrored stretch"),
        Box(5, 472, 3072, 721, 3321, Find::kInk, "the masked stretch"),
        Box(6, 472, 300, 1472, 2400, Find::kInkAndWhite, "downloaded glyphs"),
        Box(7, 50, 50, 400, 400, Find::kColour, "outside every clip", kWhite),
        Box(7, 500, 500, 900, 900, Find::kInkAndWhite, "inside the clip")}},
      {"banded.kps",
       {},
       1,
       {At(1, 1000, 1050, kBlack, "the fill band"), At(1, 1000, 1150, kWhite, "below the fill band"),
        Box(1, 300, 1800, 1200, 2100, Find::kInkAndWhite, "the text band")}},
      {"passthrough.kps", {{"kdmRidIzedir", "1"}}, 2, {}},
      {"resetdc.kps",
       {},
       2,
       {At(1, 1000, 500, kBlack, "the first device's fill"), At(2, 1000, 300, kBlack, "the new device's fill")}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    Bytes job = Print(Sample(c.script), c.settings);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(report_.pages, c.pages);
    Listing listing;
    kvdldump::DecodeJobStream(job.data(), job.size(), {}, listing);
    EXPECT_TRUE(listing.issues.empty()) << ::testing::PrintToString(listing.issues);
    const std::string name = std::string(c.script).substr(0, std::strlen(c.script) - 4);
    EXPECT_EQ(listing.text, Golden(name)) << listing.text;
    std::vector<std::string> failures = ProbeFailures(job, c.probes);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  }
}

// Fills, filled paths and pictures drawn in vector mode and in raster mode
// give pictures that differ in at most 0.5% of the pixels of the drawing's
// box (edges of shapes and of scaled pictures); strokes and text are left
// out, as the decoder draws no dashes and draws device-font text with a
// substitute.
TEST_F(PrintEndToEnd, VectorAndRasterPicturesAgree) {
  const std::string script = machine_.root() + "/shapes.kps";
  std::ofstream(script) << "job \"Shapes\"\npage\n"
                           "fill 472 472 2472 972\n"
                           "fill 2672 472 4288 972 mix=7\n"
                           "path fill 472,1200 2472,1200 1472,2600 close\n"
                           "path fill 2672,1200 4288,2600 2672,2600 4288,1200 close winding\n"
                           "image 472 2800 536 2864 64 64 bpp=1\n"
                           "stretch 1472 2800 2496 3824 64 64 bpp=1\n"
                           "blt 2672 2800 3672 3800 rop=0x00\n";
  std::vector<kvdlhost::RgbImage> pages[2];
  const std::vector<plat::player::SettingValue> modes[2] = {{}, {{"kdmImagePrint", "1"}}};
  for (int m = 0; m < 2; ++m) {
    Bytes job = Print(script, modes[m]);
    ASSERT_FALSE(job.empty());
    Listing listing;
    kvdldump::DecodeJobStream(job.data(), job.size(), {}, listing);
    EXPECT_TRUE(listing.issues.empty()) << ::testing::PrintToString(listing.issues);
    kvdldump::RasterSink sink({}, [&](int, const kvdlhost::RgbImage& image) { pages[m].push_back(image); });
    kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
  }
  ASSERT_EQ(pages[0].size(), 1u);
  ASSERT_EQ(pages[1].size(), 1u);
  const kvdlhost::RgbImage &vector = pages[0][0], &raster = pages[1][0];
  ASSERT_EQ(vector.width, raster.width);
  ASSERT_EQ(vector.height, raster.height);
  std::uint64_t differ = 0, inked = 0;
  const RECTL box{472, 472, 4288, 3824};
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * vector.width + x;
      const std::uint32_t v = vector.pixels[at] & 0xFFFFFF, r = raster.pixels[at] & 0xFFFFFF;
      differ += v != r;
      inked += v != kWhite;
    }
  const std::uint64_t area = std::uint64_t(box.right - box.left) * (box.bottom - box.top);
  EXPECT_GT(inked, area / 4);  // the drawing is there to compare
  EXPECT_LE(differ, area / 200) << differ << " of " << area << " pixels differ";
}

// The ink of a box of a page picture: its bounding box (empty when none)
// and the inked pixels.
struct Ink {
  RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  std::size_t pixels = 0;
  bool Empty() const { return pixels == 0; }
};
Ink InkIn(const kvdlhost::RgbImage& image, const RECTL& area) {
  Ink ink;
  for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, image.height); ++y)
    for (LONG x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, image.width); ++x) {
      if ((image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF) == kWhite) continue;
      ++ink.pixels;
      ink.box = RECTL{std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1),
                      std::max(ink.box.bottom, y + 1)};
    }
  return ink;
}

// Where a run of text puts its ink by the font's own metrics: the union of
// its glyphs' bits, each at the pen position the run's advances reach, for
// the engine's face at an em of size dots turned by angle degrees (as the
// page player realises it).
RECTL ExpectedInk(std::size_t face, LONG size, int angle, std::u16string_view text, POINTL origin) {
  plat::FontObject font(face, size, 1);
  const double a = angle * 3.14159265358979323846 / 180, s = static_cast<double>(size) / 2048;
  font.xform.matrix = XFORML{static_cast<FLOATL>(s * std::cos(a)), static_cast<FLOATL>(-s * std::sin(a)),
                             static_cast<FLOATL>(s * std::sin(a)), static_cast<FLOATL>(s * std::cos(a)), 0, 0};
  RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  double along = 0;
  for (char16_t c : text) {
    const LONG x = static_cast<LONG>(std::lround(origin.x + std::cos(a) * along));
    const LONG y = static_cast<LONG>(std::lround(origin.y - std::sin(a) * along));
    const plat::FontObject::Glyph* g = font.GetGlyph(c);
    const auto* gb = reinterpret_cast<const GLYPHBITS*>(g->bits.data());
    if (gb->sizlBitmap.cx > 0) {
      box = RECTL{std::min(box.left, x + gb->ptlOrigin.x), std::min(box.top, y + gb->ptlOrigin.y),
                  std::max(box.right, x + gb->ptlOrigin.x + gb->sizlBitmap.cx),
                  std::max(box.bottom, y + gb->ptlOrigin.y + gb->sizlBitmap.cy)};
    }
    along += font.Advance(c);
  }
  return box;
}

std::string Show(const RECTL& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Every page of the job drawn; onPage sees each picture while it lasts.
void EachPage(const Bytes& job, const std::function<void(int, const kvdlhost::RgbImage&)>& onPage) {
  kvdldump::RasterSink sink({}, onPage);
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, sink);
}

// The letter's greeting, in Arial by name, is drawn by the picture with its
// substitute where the font's metrics put it: the ink's box is the glyphs'
// box at their advances (to a dot).
TEST_F(PrintEndToEnd, TheLetterShowsItsGreetingWhereTheFontPutsIt) {
  Bytes job = Print(Sample("two-pages.kps"), {{"kdmHFPageForm", "3"}});
  ASSERT_FALSE(job.empty());
  const RECTL want = ExpectedInk(0, 100, 0, u"Dear reader,", POINTL{472, 900});
  ASSERT_LT(want.left, want.right);
  bool seen = false;
  EachPage(job, [&](int page, const kvdlhost::RgbImage& image) {
    if (page != 1) return;
    seen = true;
    // Between the filled band (to 600) and the rule (at 1000).
    const Ink ink = InkIn(image, RECTL{400, 650, 4500, 990});
    EXPECT_NEAR(ink.box.left, want.left, 1) << Show(ink.box) << " want " << Show(want);
    EXPECT_NEAR(ink.box.top, want.top, 1) << Show(ink.box) << " want " << Show(want);
    EXPECT_NEAR(ink.box.right, want.right, 1) << Show(ink.box) << " want " << Show(want);
    EXPECT_NEAR(ink.box.bottom, want.bottom, 1) << Show(ink.box) << " want " << Show(want);
  });
  EXPECT_TRUE(seen);
}

// A text script in faces 0 to 7, at 8 to 200 points (67 to 1667 dots at
// 600 dpi), turned a quarter, bold and italic, shows its words: each line's
// ink lies where its face's glyphs put it, and two different letters leave
// different ink.
TEST_F(PrintEndToEnd, TextInEveryFaceSizeAndAngleShowsItsWords) {
  struct Line {
    std::size_t face;
    LONG size;
    int angle;
    const char16_t* text;
    POINTL at;
  };
  const Line lines[] = {
      {0, 67, 0, u"Face 0 at 8 points", {300, 300}},
      {1, 100, 0, u"Face 1 serif outlines", {300, 500}},
      {2, 150, 0, u"Face 2", {300, 750}},
      {3, 200, 0, u"Face 3", {300, 1050}},
      {4, 250, 0, u"Face 4 bold italic", {300, 1400}},
      {5, 120, 0, u"Face 5 mono", {300, 1650}},
      {6, 120, 0, u"Face 6 bitmap", {300, 1850}},
      {7, 120, 0, u"Face 7 symbol", {300, 2050}},
      {0, 200, 90, u"Turned up", {4500, 3000}},
      {0, 300, 0, u"OQ", {3000, 1100}},
      {0, 1667, 0, u"Ag", {300, 5900}},
  };
  std::string script = "job \"Faces\"\ndevmode dmPrintQuality=600\npage\n";
  for (const Line& l : lines) {
    std::string text(l.text, l.text + std::char_traits<char16_t>::length(l.text));
    script += "text " + std::to_string(l.at.x) + " " + std::to_string(l.at.y) + " " + std::to_string(l.size) + " \"" +
              text + "\" face=" + std::to_string(l.face) + " angle=" + std::to_string(l.angle) + "\n";
  }
  const std::string file = machine_.root() + "/faces.kps";
  std::ofstream(file) << script;
  Bytes job = Print(file);
  ASSERT_FALSE(job.empty());
  Listing listing;
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, listing);
  EXPECT_TRUE(listing.issues.empty()) << ::testing::PrintToString(listing.issues);
  bool seen = false;
  EachPage(job, [&](int, const kvdlhost::RgbImage& image) {
    seen = true;
    for (const Line& l : lines) {
      SCOPED_TRACE(std::to_string(l.face) + " " + std::to_string(l.size) + " " + std::to_string(l.angle));
      const RECTL want = ExpectedInk(l.face, l.size, l.angle, l.text, l.at);
      // Each line alone in the box its glyphs take, widened by a margin
      // no neighbour reaches.
      const Ink ink = InkIn(image, RECTL{want.left - 20, want.top - 20, want.right + 20, want.bottom + 20});
      ASSERT_FALSE(ink.Empty());
      // Outlines are filled by the picture's own scan converter: a dot of
      // difference at an edge.
      EXPECT_NEAR(ink.box.left, want.left, 2) << Show(ink.box) << " want " << Show(want);
      EXPECT_NEAR(ink.box.top, want.top, 2) << Show(ink.box) << " want " << Show(want);
      EXPECT_NEAR(ink.box.right, want.right, 2) << Show(ink.box) << " want " << Show(want);
      EXPECT_NEAR(ink.box.bottom, want.bottom, 2) << Show(ink.box) << " want " << Show(want);
    }
    // The O and the Q: the same ink where the O is, more below it for the
    // Q's tail; cut at their advances, the two cells' ink differs.
    plat::FontObject font(0, 300, 1);
    const LONG o = font.Advance(u'O');
    const RECTL cellO{3000, 1100 - font.Ascent(), 3000 + o, 1100 + font.Descent()};
    const RECTL cellQ{3000 + o, cellO.top, 3000 + o + font.Advance(u'Q'), cellO.bottom};
    std::vector<bool> inkO, inkQ;
    for (LONG y = cellO.top; y < cellO.bottom; ++y)
      for (LONG x = 0; x < o; ++x) {
        inkO.push_back((image.pixels[static_cast<std::size_t>(y) * image.width + cellO.left + x] & 0xFFFFFF) != kWhite);
        inkQ.push_back((image.pixels[static_cast<std::size_t>(y) * image.width + cellQ.left + x] & 0xFFFFFF) != kWhite);
      }
    EXPECT_NE(inkO, inkQ);
    EXPECT_GT(InkIn(image, cellQ).box.bottom, InkIn(image, cellO).box.bottom);
  });
  EXPECT_TRUE(seen);
}

// In pass-through mode page 1 is the application's bytes, whole and alone.
TEST_F(PrintEndToEnd, ThePassThroughBytesArePageOne) {
  Bytes job = Print(Sample("passthrough.kps"), {{"kdmRidIzedir", "1"}});
  ASSERT_FALSE(job.empty());
  PassThrough raw(job);
  kvdldump::DecodeJobStream(job.data(), job.size(), {}, raw);
  EXPECT_EQ(raw.bytes, "@PJL COMMENT = \"pass-through\"\r\n\x1B" "E");
}


// The output library's log agrees with the spool file: what it wrote is the
// file, and it heard one page start and one page end a page.
TEST_F(PrintEndToEnd, TheOutputLogAgreesWithTheSpoolFile) {
  std::ofstream(DriverFile(u"QX36L790.ini")) << "[Test]\r\nLog=1\r\n";
  for (const char* script : {"two-pages.kps", "roads.kps", "resetdc.kps"}) {
    SCOPED_TRACE(script);
    std::filesystem::remove(DriverFile(u"QX36L790.log"));
    Bytes job = Print(Sample(script));
    ASSERT_FALSE(job.empty());
    std::ifstream in(DriverFile(u"QX36L790.log"));
    std::uint64_t written = 0;
    unsigned starts = 0, ends = 0;
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find('\r'));
      if (line.rfind("Write ", 0) == 0) {
        std::size_t arrow = line.find(" -> ");
        ASSERT_NE(arrow, std::string::npos) << line;
        written += std::stoull(line.substr(arrow + 4));
      }
      starts += line.rfind("StartPage ", 0) == 0;
      ends += line.rfind("EndPage ", 0) == 0;
    }
    EXPECT_EQ(written, job.size());
    EXPECT_EQ(starts, report_.pages);
    EXPECT_EQ(ends, report_.pages);
  }
}

// Two output filters in the plug-in list pass the job on unchanged: the
// bytes are those of the job printed without them.
TEST_F(PrintEndToEnd, AChainOfTwoFiltersSpoolsTheSameBytes) {
  for (const char* script : {"two-pages.kps", "roads.kps"}) {
    SCOPED_TRACE(script);
    std::filesystem::remove(DriverFile(u"KVDLPLUG.ini"));
    Bytes direct = Print(Sample(script));
    ASSERT_FALSE(direct.empty());
    std::filesystem::copy_file(DriverFile(u"KVDLFILT.DLL"), DriverFile(u"KVDLFIL2.DLL"),
                               std::filesystem::copy_options::skip_existing);
    std::ofstream(DriverFile(u"KVDLPLUG.ini"))
        << "[iKVDLFilter]\r\nCount=2\r\nPluginID0=first\r\nPluginID1=second\r\n[first]\r\nInstallPath=KVDLFILT.DLL\r\n"
           "[second]\r\nInstallPath=KVDLFIL2.DLL\r\n";
    for (const char16_t* ini : {u"KVDLFILT.ini", u"KVDLFIL2.ini"})
      std::ofstream(DriverFile(ini)) << "[Test]\r\nLog=1\r\n";
    Bytes filtered = Print(Sample(script));
    // Both filters saw the job.
    for (const char16_t* log : {u"KVDLFILT.log", u"KVDLFIL2.log"}) {
      std::ifstream in(DriverFile(log));
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(all.find(" bytes=" + std::to_string(filtered.size()) + " "), std::string::npos) << all;
      std::filesystem::remove(DriverFile(log));
    }
    ASSERT_EQ(filtered.size(), direct.size());
    EXPECT_TRUE(filtered == direct);
  }
}

// The job-control library's passwords reach the job's settings but never
// the spool file, in 8-bit or UTF-16 text; the owner name does, as the
// model's header asks.
TEST_F(PrintEndToEnd, PasswordsNeverReachTheSpoolFile) {
  const std::pair<int, std::string> attributes[] = {
      {2, "Owner Zed"}, {3, "Jpw4711q"}, {8, "Spw4711q"}, {10, "Lpw4711q"}, {11, "Npw4711q"}};
  for (const auto& [attribute, text] : attributes) {
    std::string out;
    ASSERT_EQ(RunHost(machine_.root(), "job-control Office set " + std::to_string(attribute) + " '" + text + "'", out),
              0)
        << out;
  }
  for (const char* script : {"two-pages.kps", "resetdc.kps"}) {
    SCOPED_TRACE(script);
    Bytes job = Print(Sample(script));
    ASSERT_FALSE(job.empty());
    auto holds = [&](const std::string& text, bool wide) {
      std::string needle;
      for (char ch : text) {
        needle += ch;
        if (wide) needle += '\0';
      }
      return std::search(job.begin(), job.end(), needle.begin(), needle.end()) != job.end();
    };
    EXPECT_TRUE(holds("@PJL SET OWNER = \"Owner Zed\"\r\n", false));
    for (const auto& [attribute, text] : attributes) {
      if (attribute == 2) continue;
      EXPECT_FALSE(holds(text, false)) << text;
      EXPECT_FALSE(holds(text, true)) << text;
    }
  }
}

// Two printers printing on two threads at once each make a whole job that
// decodes clean. The escape-122 table is shared by the process, so which
// job's texts a header shows is not pinned.
TEST_F(PrintEndToEnd, TwoPrintersOnTwoThreadsEachMakeAWholeJob) {
  AddPrinter("Second");
  std::ifstream in(Sample("two-pages.kps"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::player::Script script;
  std::string parseError;
  ASSERT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
  constexpr int kRounds = 3;
  struct Run {
    std::u16string printer;
    std::vector<Bytes> jobs;
    std::vector<std::string> errors;
  };
  Run runs[2] = {{u"Office", {}, {}}, {u"Second", {}, {}}};
  auto print = [&](Run& run) {
    for (int i = 0; i < kRounds; ++i) {
      plat::player::PlayOptions options(run.printer, {});
      options.jobCopy = machine_.root() + "/" + plat::ToUtf8(run.printer) + ".bin";
      plat::player::PlayReport report;
      plat::player::PlayError error;
      if (!plat::player::PlayScript(script, options, report, error)) run.errors.push_back(error.what);
      else run.jobs.push_back(ReadBytes(options.jobCopy));
    }
  };
  std::thread first(print, std::ref(runs[0])), second(print, std::ref(runs[1]));
  first.join();
  second.join();
  for (const Run& run : runs) {
    EXPECT_TRUE(run.errors.empty()) << ::testing::PrintToString(run.errors);
    ASSERT_EQ(run.jobs.size(), static_cast<std::size_t>(kRounds));
    for (const Bytes& job : run.jobs) {
      Listing listing;
      kvdldump::DecodeSummary s = kvdldump::DecodeJobStream(job.data(), job.size(), {}, listing);
      EXPECT_TRUE(listing.issues.empty()) << ::testing::PrintToString(listing.issues);
      EXPECT_EQ(s.pages, 2);
      EXPECT_EQ(s.jobs, 1);
    }
  }
}

}  // namespace
}  // namespace kvdltest
