// Raster mode: pages printed as bands through the output library stand-in,
// each job decoded strictly by kvdldump. The band table of page sizes and
// colours, the page a band starts under EMF spooling, a band that cannot be
// sent failing the job, and the transfer, stretch and text hooks drawing
// into the bands (no record of their own) exactly as the engine draws the
// same calls into one whole-page bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_image.h"
#include "code64/gr64/gr_text.h"
#include "gr_fixture.h"
#include "job_stream.h"
#include "page_records.h"
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/fonts.h"

namespace kvdltest {
namespace {

constexpr LONG kA4Width = 4961;

// The page records of a decoded job, with the images read.
struct PageRecords : kvdldump::Sink {
  std::vector<std::uint8_t> ops;
  std::vector<std::vector<std::uint8_t>> images;
  std::vector<std::string> issues;
  void OnPageRecord(const kvdldump::OuterRecord&, const kvdldump::PageRecord& r) override {
    ops.push_back(r.op);
    if (r.op == static_cast<std::uint8_t>(kvdldump::Op::kImage)) images.emplace_back(r.bytes, r.bytes + r.length);
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
  int Count(kvdldump::Op op) const {
    int n = 0;
    for (std::uint8_t o : ops) n += o == static_cast<std::uint8_t>(op);
    return n;
  }
  static kvdldump::ImageView View(const std::vector<std::uint8_t>& record) {
    kvdldump::PageRecord r;
    r.op = record[0];
    r.bytes = record.data();
    r.length = static_cast<std::uint32_t>(record.size());
    kvdldump::ImageView v;
    EXPECT_TRUE(kvdldump::ReadImage(r, &v));
    return v;
  }
};

// The colours of a job: the record's colour process, DEVMODE colour and
// machine type.
struct Colours {
  std::int16_t colorMode;
  std::uint32_t dmColor;
  std::uint32_t colorMachine;
};
constexpr Colours kMono{1, 1, 0};

class BandTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
    ASSERT_NE(Enable(), nullptr);
  }
  void TearDown() override {
    if (band_) EngUnlockSurface(band_);
    band_ = nullptr;
    if (job_) EndDocPrinter(printer_);
    GrTest::TearDown();
  }
  // The record in raster mode on a page of the size and colours given, its
  // band made and locked, and the document started.
  void Raster(LONG width, LONG height, Colours colours) {
    pdev_->rasterMode = 1;
    pdev_->colorMode = colours.colorMode;
    pdev_->dmColor = colours.dmColor;
    pdev_->colorMachine = colours.colorMachine;
    pdev_->surfaceWidth = width;
    pdev_->surfaceHeight = height;
    HSURF surface = DrvEnableSurface(pdev_);
    ASSERT_NE(surface, nullptr);
    band_ = EngLockSurface(surface);
    ASSERT_NE(band_, nullptr);
    ASSERT_EQ(band_->dhpdev, pdev_);
    DOC_INFO_1W doc{};
    std::u16string name = u"Bands";
    doc.pDocName = name.data();
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job_, 0u);
    ASSERT_TRUE(DrvStartDoc(band_, nullptr, job_));
  }
  // The band loop as GDI runs it; draw(origin) draws into each band. The
  // origins of the bands; an empty list when a band hook failed.
  template <typename Draw>
  std::vector<POINTL> Bands(Draw draw) {
    std::vector<POINTL> origins;
    POINTL origin{7, 7};
    if (!DrvStartBanding(band_, &origin)) return {};
    for (int guard = 0; guard < 100; ++guard) {
      origins.push_back(origin);
      draw(origin);
      if (!DrvNextBand(band_, &origin)) return {};
      if (origin.x == -1 && origin.y == -1) return origins;
    }
    ADD_FAILURE() << "the bands never ended";
    return {};
  }
  std::vector<POINTL> Bands() {
    return Bands([](POINTL) {});
  }
  // Ends the document and the spooler's job; the spool file decoded strict.
  PageRecords Finish() {
    EXPECT_TRUE(DrvEndDoc(band_, 0));
    std::string spool = plat::SpoolJobFile(printer_, job_);
    EndDocPrinter(printer_);
    job_ = 0;
    std::ifstream in(spool, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PageRecords r;
    kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, r);
    EXPECT_TRUE(r.issues.empty()) << ::testing::PrintToString(r.issues);
    return r;
  }

  SURFOBJ* band_ = nullptr;
  DWORD job_ = 0;
};

struct BandCase {
  const char* name;
  LONG height;
  Colours colours;
  ULONG bandFormat;
  std::size_t bands;
  LONG lastBandAt;
  int recordBits;
};

// A4 at 600 dpi: a stride of 624 bytes gives 512-line bands whatever the
// depth; a page of whole bands gets one more, empty, below it; a job
// without colour sends 24-bit bands as 8-bit grey.
TEST_F(BandTest, BandTable) {
  const BandCase cases[] = {
      {"one bit, 7016 lines", 7016, kMono, BMF_1BPP, 14, 6656, 1},
      {"one bit, 14 whole bands", 7168, kMono, BMF_1BPP, 15, 7168, 1},
      {"colour", 600, {2, 2, 1}, BMF_24BPP, 2, 512, 24},
      {"24-bit band, machine without colour", 600, {1, 2, 0}, BMF_24BPP, 2, 512, 8},
      {"24-bit band, job in black and white", 600, {2, 1, 1}, BMF_24BPP, 2, 512, 8},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Raster(kA4Width, c.height, c.colours);
    EXPECT_EQ(band_->iBitmapFormat, c.bandFormat);
    EXPECT_EQ(band_->sizlBitmap.cx, kA4Width);
    EXPECT_EQ(band_->sizlBitmap.cy, 512);
    ASSERT_TRUE(DrvStartPage(band_));
    std::vector<POINTL> origins = Bands();
    ASSERT_EQ(origins.size(), c.bands);
    for (std::size_t i = 0; i < origins.size(); ++i) {
      EXPECT_EQ(origins[i].x, 0);
      EXPECT_EQ(origins[i].y, static_cast<LONG>(512 * i));
    }
    EXPECT_EQ(origins.back().y, c.lastBandAt);
    EXPECT_EQ(pdev_->bandCount, static_cast<std::int32_t>(c.bands));
    EXPECT_FALSE(pdev_->flags & GrFlagPageOpen);

    PageRecords r = Finish();
    EXPECT_EQ(r.Count(kvdldump::Op::kPageStart), 1);
    EXPECT_EQ(r.Count(kvdldump::Op::kPageEnd), 1);
    ASSERT_EQ(r.images.size(), c.bands);
    for (std::size_t i = 0; i < r.images.size(); ++i) {
      kvdldump::ImageView v = PageRecords::View(r.images[i]);
      EXPECT_EQ(v.bits, c.recordBits);
      EXPECT_EQ(v.width, static_cast<std::uint32_t>(kA4Width));
      EXPECT_EQ(v.rows, 512u);
      EXPECT_EQ(v.box[0], 0);
      EXPECT_EQ(v.box[1], static_cast<std::int32_t>(512 * i));
      EXPECT_EQ(v.box[2], kA4Width);
      EXPECT_EQ(v.box[3], 512);
      EXPECT_FALSE(v.palette);
      if (c.recordBits == 1) {
        EXPECT_EQ(v.stride, 624u);
      }
      // Every band was sent white.
      const std::uint64_t used = (std::uint64_t{v.width} * static_cast<std::uint64_t>(v.bits) + 7) / 8 - 1;
      for (std::uint32_t row : {0u, v.rows - 1})
        for (std::uint64_t at : {std::uint64_t{0}, used})
          ASSERT_EQ(v.rowBytes[row * v.stride + at], 0xFF) << "band " << i << " row " << row;
    }
  }
}

// A band of a page wider than the engine's coordinates, or of more bytes
// than its 32-bit size holds, is refused rather than wrapped.
TEST_F(BandTest, BandsBeyondTheEnginesLimitsAreRefused) {
  struct Case {
    const char* name;
    LONG width;
    Colours colours;
  } cases[] = {
      {"wider than the coordinates", (1 << 27) + 1, kMono},
      {"24-bit band above 4 GB", 50'000'000, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdev_->rasterMode = 1;
    pdev_->colorMode = c.colours.colorMode;
    pdev_->dmColor = c.colours.dmColor;
    pdev_->surfaceWidth = c.width;
    pdev_->surfaceHeight = 7016;
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(pdev_), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// With EMF spooling GDI may send no DrvStartPage: the first band of each
// page starts it, once. A page GDI started is not started again.
TEST_F(BandTest, EmfSpoolingStartsThePageAtTheFirstBand) {
  Raster(kA4Width, 600, kMono);
  pdev_->emfSpool = 1;
  pdev_->startPageSeen = 0;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    POINTL origin{};
    ASSERT_TRUE(DrvStartBanding(band_, &origin));
    EXPECT_TRUE(pdev_->flags & GrFlagPageOpen);
    EXPECT_EQ(pdev_->pageCount, page);
    EXPECT_EQ(pdev_->startPageSeen, 0);
    ASSERT_TRUE(DrvNextBand(band_, &origin));
    ASSERT_EQ(origin.y, 512);
    ASSERT_TRUE(DrvNextBand(band_, &origin));
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, -1);
  }
  // GDI's own start: the band leaves the page as it is.
  ASSERT_TRUE(DrvStartPage(band_));
  ASSERT_EQ(Bands().size(), 2u);
  EXPECT_EQ(pdev_->pageCount, 3);

  PageRecords r = Finish();
  EXPECT_EQ(r.Count(kvdldump::Op::kPageStart), 3);
  EXPECT_EQ(r.Count(kvdldump::Op::kPageEnd), 3);
  EXPECT_EQ(r.images.size(), 6u);
}

// A band whose record cannot be reserved is not lost quietly: DrvNextBand
// fails and the job stays failed, every later hook refusing at once.
TEST_F(BandTest, ABandNotSentFailsTheJob) {
  Raster(kA4Width, 600, kMono);
  ASSERT_TRUE(DrvStartPage(band_));
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  {
    plat::ScopedFault noBlock(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 1, 0});
    EXPECT_FALSE(DrvNextBand(band_, &origin));
  }
  EXPECT_TRUE(pdev_->flags & GrFlagOutputFailed);

  plat::BrushObject black(0x000000);
  RECTL rect{10, 10, 100, 100}, source{0, 0, 8, 8};
  plat::FontObject font(0, 200, 1);
  plat::StringObject text(font, u"A", POINTL{100, 300});
  struct Later {
    const char* name;
    std::function<BOOL()> call;
  } later[] = {
      {"NextBand", [&] { return DrvNextBand(band_, &origin); }},
      {"StartBanding", [&] { return DrvStartBanding(band_, &origin); }},
      {"StartPage", [&] { return DrvStartPage(band_); }},
      {"BitBlt", [&] { return DrvBitBlt(band_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &black,
                                        nullptr, 0xF0F0); }},
      {"StretchBlt", [&] { return DrvStretchBlt(band_, band_, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                                                &source, nullptr, COLORONCOLOR); }},
      {"TextOut", [&] { return DrvTextOut(band_, &text, &font, nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                                          R2_COPYPEN << 8 | R2_COPYPEN); }},
  };
  for (const Later& l : later) EXPECT_FALSE(l.call()) << l.name;
}

// The band hooks refuse a call without an origin to answer in.
TEST_F(BandTest, BandHooksNeedAnOrigin) {
  Raster(kA4Width, 600, kMono);
  ASSERT_TRUE(DrvStartPage(band_));
  SetLastError(0);
  EXPECT_FALSE(DrvStartBanding(band_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(DrvNextBand(band_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// An engine bitmap of the band's size and format, white.
class Bitmap {
 public:
  Bitmap(LONG width, LONG height, ULONG format) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    if (so_) std::memset(so_->pvBits, 0xFF, so_->cjBits);
  }
  ~Bitmap() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  SURFOBJ* so() const { return so_; }
  int Dot(LONG x, LONG y) const {
    const auto* row = static_cast<const std::uint8_t*>(so_->pvScan0) + std::int64_t{y} * so_->lDelta;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// A stretch on a one-bit raster page is halftoned whatever mode GDI asks
// for; a colour page keeps the mode. A picture shrunk to a quarter shows
// which: a white dot in the middle of each black 4 x 4 cell is what a
// plain stretch keeps, and what halftoning averages away.
TEST_F(BandTest, StretchesOfAOneBitJobAreHalftoned) {
  struct Case {
    const char* name;
    Colours colours;
    ULONG format;
    ULONG engineMode;
  } cases[] = {
      {"one bit", kMono, BMF_1BPP, HALFTONE},
      {"colour", {2, 2, 1}, BMF_24BPP, COLORONCOLOR},
  };
  Bitmap grey(64, 64, BMF_8BPP);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x)
      static_cast<std::uint8_t*>(grey.so()->pvScan0)[y * grey.so()->lDelta + x] =
          (x % 4 == 1 || x % 4 == 2) && (y % 4 == 1 || y % 4 == 2) ? 0xFF : 0x00;
  std::vector<ULONG> ramp(256);
  for (ULONG i = 0; i < 256; ++i) ramp[i] = i | i << 8 | i << 16;
  plat::XlateObject xlate{std::span<const ULONG>(ramp)};
  RECTL to{100, 100, 116, 116}, from{0, 0, 64, 64};
  POINTL htOrigin{0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Raster(kA4Width, 600, c.colours);
    ASSERT_EQ(band_->iBitmapFormat, c.format);
    std::memset(band_->pvBits, 0xFF, band_->cjBits);
    ASSERT_TRUE(DrvStretchBlt(band_, grey.so(), nullptr, nullptr, &xlate, nullptr, &htOrigin, &to, &from, nullptr,
                              COLORONCOLOR));
    Bitmap engine(kA4Width, 512, c.format), plain(kA4Width, 512, c.format);
    ASSERT_TRUE(EngStretchBlt(engine.so(), grey.so(), nullptr, nullptr, &xlate, nullptr, &htOrigin, &to, &from,
                              nullptr, c.engineMode));
    ASSERT_TRUE(EngStretchBlt(plain.so(), grey.so(), nullptr, nullptr, &xlate, nullptr, &htOrigin, &to, &from,
                              nullptr, COLORONCOLOR));
    ASSERT_EQ(band_->cjBits, engine.so()->cjBits);
    EXPECT_EQ(std::memcmp(band_->pvBits, engine.so()->pvBits, band_->cjBits), 0);
    if (c.engineMode == HALFTONE) {
      EXPECT_NE(std::memcmp(engine.so()->pvBits, plain.so()->pvBits, band_->cjBits), 0);
    }
  }
}

// The three hooked calls on a one-bit raster page draw into the bands and
// write no record of their own; the band records, put together, are the
// engine's drawing of the same calls into one whole-page bitmap, dot for
// dot. The text has a pattern brush and no brush origin: the engine's
// origin is then (0, 0).
TEST_F(BandTest, HookedDrawingGoesIntoTheBands) {
  constexpr LONG kHeight = 1100;
  Raster(kA4Width, kHeight, kMono);
  // An 8 x 8 pattern of diagonal stripes, set bits black.
  Bitmap stripes(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 8; ++y) static_cast<std::uint8_t*>(stripes.so()->pvScan0)[y * stripes.so()->lDelta] =
                                   static_cast<std::uint8_t>(0xF0F0F0F0u >> y);
  ULONG stripeColours[2] = {0xFFFFFF, 0x000000};
  plat::XlateObject stripeXlate{std::span<const ULONG>(stripeColours)};
  plat::BrushObject patterned(stripes.so(), &stripeXlate);
  plat::BrushObject black(0x000000);
  // A 32 x 16 checker of 4-dot squares.
  Bitmap checker(32, 16, BMF_1BPP);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 4; ++x)
      static_cast<std::uint8_t*>(checker.so()->pvScan0)[y * checker.so()->lDelta + x] = (y / 4) % 2 ? 0x0F : 0xF0;
  ULONG checkerColours[2] = {0x000000, 0xFFFFFF};
  plat::XlateObject checkerXlate{std::span<const ULONG>(checkerColours)};
  plat::FontObject font(0, 200, 1);
  const double scale = font.EmHeight() / 2048.0;
  font.xform.matrix = XFORML{static_cast<FLOATL>(scale), 0, 0, static_cast<FLOATL>(scale), 0, 0};
  constexpr MIX kCopy = R2_COPYPEN << 8 | R2_COPYPEN;

  // Each call crosses a band's edge.
  const RECTL fill{100, 400, 4861, 600};
  const RECTL stretchTo{300, 450, 2300, 1050}, stretchFrom{0, 0, 32, 16};
  const POINTL textAt{300, 560};
  auto draw = [&](SURFOBJ* target, POINTL at, bool hooks) {
    RECTL f{fill.left - at.x, fill.top - at.y, fill.right - at.x, fill.bottom - at.y};
    RECTL to{stretchTo.left - at.x, stretchTo.top - at.y, stretchTo.right - at.x, stretchTo.bottom - at.y};
    RECTL from = stretchFrom;
    POINTL htOrigin{-at.x, -at.y};
    plat::StringObject text(font, u"Bands", POINTL{textAt.x - at.x, textAt.y - at.y});
    POINTL zero{0, 0};
    if (hooks) {
      EXPECT_TRUE(DrvBitBlt(target, nullptr, nullptr, nullptr, nullptr, &f, nullptr, nullptr, &black, nullptr, 0xF0F0));
      EXPECT_TRUE(DrvStretchBlt(target, checker.so(), nullptr, nullptr, &checkerXlate, nullptr, &htOrigin, &to, &from,
                                nullptr, COLORONCOLOR));
      EXPECT_TRUE(DrvTextOut(target, &text, &font, nullptr, nullptr, nullptr, &patterned, nullptr, nullptr, kCopy));
    } else {
      EXPECT_TRUE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &f, nullptr, nullptr, &black, nullptr, 0xF0F0));
      EXPECT_TRUE(EngStretchBlt(target, checker.so(), nullptr, nullptr, &checkerXlate, nullptr, &htOrigin, &to, &from,
                                nullptr, HALFTONE));
      EXPECT_TRUE(EngTextOut(target, &text, &font, nullptr, nullptr, nullptr, &patterned, nullptr, &zero, kCopy));
    }
  };
  ASSERT_TRUE(DrvStartPage(band_));
  ASSERT_EQ(Bands([&](POINTL at) { draw(band_, at, true); }).size(), 3u);
  PageRecords r = Finish();

  // Page start, the copy ROP of the first band, the three band images and
  // the page end.
  const std::vector<std::uint8_t> ops = {0x60, 0x31, 0x20, 0x20, 0x20, 0x61};
  EXPECT_EQ(r.ops, ops) << HexDump(r.ops.data(), r.ops.size());
  ASSERT_EQ(r.images.size(), 3u);

  Bitmap engine(kA4Width, 3 * 512, BMF_1BPP);
  ASSERT_NE(engine.so(), nullptr);
  draw(engine.so(), POINTL{0, 0}, false);
  std::uint64_t differ = 0, ink = 0;
  for (const auto& record : r.images) {
    kvdldump::ImageView v = PageRecords::View(record);
    ASSERT_EQ(v.bits, 1);
    for (std::uint32_t row = 0; row < v.rows; ++row) {
      const std::uint8_t* bits = v.rowBytes + row * v.stride;
      for (LONG x = 0; x < kA4Width; ++x) {
        int dot = (bits[x / 8] >> (7 - x % 8)) & 1;
        ink += dot == 0;
        differ += dot != engine.Dot(x, v.box[1] + static_cast<LONG>(row));
      }
    }
  }
  EXPECT_GT(ink, 4761u * 200);
  EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace kvdltest
