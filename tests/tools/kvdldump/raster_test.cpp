// Page pictures: pixel probes on pages drawn from hand-made page records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "decode_helpers.h"
#include "raster.h"

namespace {

using kvdltest::Append;
using kvdltest::Bytes;

std::map<int, kvdlhost::RgbImage> Draw(const Bytes& stream, std::uint64_t maxPixels = 1 << 20) {
  std::map<int, kvdlhost::RgbImage> pages;
  kvdldump::RasterOptions options;
  options.maxPixels = maxPixels;
  kvdldump::RasterSink sink(options, [&](int page, const kvdlhost::RgbImage& image) { pages[page] = image; });
  kvdldump::DecodeJobStream(stream.data(), stream.size(), {}, sink);
  return pages;
}

std::uint32_t At(const kvdlhost::RgbImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST(KvdlDumpRaster, FilledRectangleTakesTheColourRecord) {
  Bytes records = kvdltest::Colour(0x01, {0x0000FF});  // bytes FF 00 00: red first
  Append(records, kvdltest::Rect(1, 10, 5, 20, 15));
  auto pages = Draw(kvdltest::OnePageJob(records));
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[1];
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  EXPECT_EQ(At(p, 10, 5), 0xFF0000u);
  EXPECT_EQ(At(p, 19, 14), 0xFF0000u);
  EXPECT_EQ(At(p, 20, 14), kWhite);  // right and bottom edges are outside
  EXPECT_EQ(At(p, 19, 15), kWhite);
  EXPECT_EQ(At(p, 9, 5), kWhite);
}

TEST(KvdlDumpRaster, OneBitCheckerboardBrush) {
  // 16 x 16 pattern, rows of two bytes, bit 7 the left pixel.
  Bytes pattern;
  for (int y = 0; y < 16; ++y) pattern.insert(pattern.end(), 2, y % 2 ? 0x55 : 0xAA);
  Bytes records = kvdltest::Colour(0x09, {0x0000FF, 0xFF0000});  // red on blue
  Append(records, kvdltest::Brush(0x80, 16, pattern));
  Append(records, kvdltest::Rect(1, 0, 0, 32, 32));
  auto p = Draw(kvdltest::OnePageJob(records))[1];
  EXPECT_EQ(At(p, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(p, 1, 0), 0x0000FFu);
  EXPECT_EQ(At(p, 0, 1), 0x0000FFu);
  EXPECT_EQ(At(p, 17, 17), 0xFF0000u);  // the pattern tiles from the page origin
  // Transparent background: clear bits leave the page as it was.
  Bytes transparent = kvdltest::Colour(0x01, {0x000000});
  Append(transparent, kvdltest::Mix(1));
  Append(transparent, kvdltest::Brush(0x80, 16, pattern));
  Append(transparent, kvdltest::Rect(1, 0, 0, 32, 32));
  auto q = Draw(kvdltest::OnePageJob(transparent))[1];
  EXPECT_EQ(At(q, 0, 0), 0u);
  EXPECT_EQ(At(q, 1, 0), kWhite);
}

TEST(KvdlDumpRaster, GlyphBitsAtTheirBox) {
  // Two rows: 10000001, 01000000 (packed: literal of two bytes).
  Bytes records = kvdltest::GlyphImage(0x53, 0x08, 65, 30, 20, 8, 2, Bytes{0x01, 0x81, 0x40}, 2);
  Append(records, kvdltest::GlyphImage(0x53, 0x48, 65, 40, 30, 8, 2, {}, 0));
  auto p = Draw(kvdltest::OnePageJob(records))[1];
  EXPECT_EQ(At(p, 30, 20), 0u);
  EXPECT_EQ(At(p, 37, 20), 0u);
  EXPECT_EQ(At(p, 31, 20), kWhite);
  EXPECT_EQ(At(p, 31, 21), 0u);
  EXPECT_EQ(At(p, 30, 21), kWhite);
  // The held glyph is drawn again at the second box.
  EXPECT_EQ(At(p, 40, 30), 0u);
  EXPECT_EQ(At(p, 41, 31), 0u);
  EXPECT_EQ(At(p, 41, 30), kWhite);
}

TEST(KvdlDumpRaster, GlyphRunPlacesDefinedGlyphs) {
  Bytes records = kvdltest::GlyphDef(0x08, 66, 1, 1, Bytes{0x80}, 0);
  Append(records, kvdltest::GlyphRun(0x08, 5, 6, {{0, 0, 66}, {3, 1, 66}}));
  auto p = Draw(kvdltest::OnePageJob(records))[1];
  EXPECT_EQ(At(p, 5, 6), 0u);
  EXPECT_EQ(At(p, 8, 7), 0u);
  EXPECT_EQ(At(p, 6, 6), kWhite);
}

// The printer's bytes of the black and white mixes: on fills and glyph bits
// ROP 0xFF paints black and 0x00 white, on images both read as the table.
TEST(KvdlDumpRaster, BlackAndWhiteRopsOfFills) {
  Bytes records = kvdltest::Colour(0x01, {0x0000FF});
  Append(records, kvdltest::Rop(0xFF));
  Append(records, kvdltest::Rect(1, 0, 0, 4, 4));
  Append(records, kvdltest::GlyphImage(0x57, 0x08, 65, 10, 0, 8, 1, Bytes{0x80}, 0));
  Append(records, kvdltest::Image(4, false, {}, 20, 0, 1, 1, 1, 1, Bytes{0x00, 0xFF, 0x00, 0}));
  Append(records, kvdltest::Rect(1, 30, 0, 34, 4));
  Append(records, kvdltest::Rop(0x00));
  Append(records, kvdltest::Rect(1, 31, 0, 32, 4));
  Append(records, kvdltest::GlyphImage(0x57, 0x08, 65, 32, 0, 8, 1, Bytes{0x80}, 0));
  Append(records, kvdltest::Image(4, false, {}, 33, 0, 1, 1, 1, 1, Bytes{0x00, 0xFF, 0x00, 0}));
  auto p = Draw(kvdltest::OnePageJob(records))[1];
  EXPECT_EQ(At(p, 0, 0), 0u);         // BLACKNESS fill
  EXPECT_EQ(At(p, 10, 0), 0u);        // glyph bit
  EXPECT_EQ(At(p, 20, 0), kWhite);    // image: 0xFF is all ones
  EXPECT_EQ(At(p, 31, 0), kWhite);    // WHITENESS fill on black
  EXPECT_EQ(At(p, 32, 0), kWhite);    // glyph bit
  EXPECT_EQ(At(p, 33, 0), 0u);        // image: 0x00 is all zeros
  EXPECT_EQ(At(p, 30, 0), 0u);        // untouched black
}

TEST(KvdlDumpRaster, ImagesClipsAndRops) {
  // 24-bit image: pixels are blue, green, red bytes.
  Bytes records = kvdltest::Image(4, false, {}, 2, 2, 2, 1, 2, 1, Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0});
  // 1-bit image with palette entries (blue, green, red): 0 white, 1 green.
  Append(records, kvdltest::Image(0, true, {0xFF, 0xFF, 0xFF, 0, 0xFF, 0}, 10, 10, 4, 1, 4, 1, Bytes{0x50, 0, 0, 0}));
  // A clip rectangle limits the next fill; a clip reset lifts it.
  Append(records, kvdltest::Rect(5, 20, 20, 22, 22));
  Append(records, kvdltest::Rect(1, 18, 18, 30, 30));
  Append(records, Bytes{0x37, 0, 0, 0});
  // XOR with white (ROP 0x66, source invert of the destination).
  Append(records, kvdltest::Colour(0x01, {0xFFFFFF}));
  Append(records, kvdltest::Rop(0x66));
  Append(records, kvdltest::Rect(1, 40, 40, 42, 41));
  Append(records, kvdltest::Rect(1, 41, 40, 42, 41));
  auto p = Draw(kvdltest::OnePageJob(records))[1];
  EXPECT_EQ(At(p, 2, 2), 0x0000FFu);
  EXPECT_EQ(At(p, 3, 2), 0x00FF00u);
  EXPECT_EQ(At(p, 10, 10), kWhite);
  EXPECT_EQ(At(p, 11, 10), 0x00FF00u);
  EXPECT_EQ(At(p, 13, 10), 0x00FF00u);
  EXPECT_EQ(At(p, 20, 20), 0u);
  EXPECT_EQ(At(p, 19, 19), kWhite);
  EXPECT_EQ(At(p, 22, 22), kWhite);
  EXPECT_EQ(At(p, 40, 40), 0u);
  EXPECT_EQ(At(p, 41, 40), kWhite);
}

TEST(KvdlDumpRaster, FilledPathAndLargePagesScaled) {
  // A 28.4 triangle (0,0) (32,0) (0,32), filled alternate.
  Bytes path = {0x12, 0, 1, 0};
  kvdltest::Put32(path, 28 + 12 + 24);
  for (int v : {0, 0, 32, 32, 9, 2, 0, 0, 0, 512, 0, 0, 0, 512}) kvdltest::PutS32(path, v);
  auto p = Draw(kvdltest::OnePageJob(path))[1];
  EXPECT_EQ(At(p, 2, 2), 0u);
  EXPECT_EQ(At(p, 30, 30), kWhite);
  // A page of 4000 x 3000 dots drawn into at most 1 Mpixel is scaled by 4.
  Bytes rect = kvdltest::Rect(1, 400, 400, 800, 800);
  auto big = Draw(kvdltest::OnePageJob(rect, 4000, 3000))[1];
  EXPECT_EQ(big.width, 1000);
  EXPECT_EQ(big.height, 750);
  EXPECT_EQ(At(big, 100, 100), 0u);
  EXPECT_EQ(At(big, 99, 99), kWhite);
}

// Two nested squares drawn the same way round: the inner one is a hole
// when filled alternate, and filled when filled winding.
TEST(KvdlDumpRaster, PathFillRules) {
  auto squares = [](unsigned kind) {
    Bytes b = {0x12, 0, static_cast<std::uint8_t>(kind | 0x18), 0};
    kvdltest::Put32(b, 28 + 2 * (12 + 3 * 12));
    for (int v : {0, 0, 40, 40, 2 * 12 + 1}) kvdltest::PutS32(b, v);
    for (int size : {40, 20}) {
      const int o = (40 - size) / 2 * 16, e = o + size * 16;
      for (int v : {3, o, o, 0, e, o, 0, e, e, 0, o, e}) kvdltest::PutS32(b, v);
    }
    return b;
  };
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(squares(1))).All(), "");
  auto alternate = Draw(kvdltest::OnePageJob(squares(1 | 0x08)))[1];
  auto winding = Draw(kvdltest::OnePageJob(squares(2 | 0x08)))[1];
  EXPECT_EQ(At(alternate, 5, 20), 0u);
  EXPECT_EQ(At(alternate, 20, 20), kWhite);
  EXPECT_EQ(At(winding, 20, 20), 0u);
  EXPECT_EQ(At(winding, 45, 20), kWhite);
}

// A stroke along the points (whole dots), drawn with a solid pen of the
// given width.
Bytes Stroke(int width, const std::vector<std::pair<int, int>>& points) {
  Bytes b = {0x33, 0, static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8), 0xFF, 0xFF, 0xFF, 0xFF};
  const int segments = static_cast<int>(points.size()) - 1;
  Bytes path = {0x12, 0, 0, 0};
  kvdltest::Put32(path, static_cast<std::uint32_t>(28 + 12 + 12 * segments));
  int l = points[0].first, t = points[0].second, r = l, bottom = t;
  for (auto [x, y] : points) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), bottom = std::max(bottom, y);
  for (int v : {l, t, r, bottom, 3 + 3 * segments, segments, points[0].first * 16, points[0].second * 16}) kvdltest::PutS32(path, v);
  for (int i = 1; i <= segments; ++i)
    for (int v : {0, points[static_cast<std::size_t>(i)].first * 16, points[static_cast<std::size_t>(i)].second * 16}) kvdltest::PutS32(path, v);
  Append(b, path);
  return b;
}

// Strokes are the area the square pen sweeps: a pen as wide as the largest
// line width covers the whole page at once, and a thin stroke covers the
// pixels whose centres its pen passes.
TEST(KvdlDumpRaster, StrokesFillTheAreaThePenSweeps) {
  const Bytes wide = Stroke(32767, {{0, 0}, {1, 0}});
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(wide)).All(), "");
  auto full = Draw(kvdltest::OnePageJob(wide))[1];
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {30, 20}}) EXPECT_EQ(At(full, x, y), 0u) << x << "," << y;
  // Width 4 from (10, 20) to (30, 20): rows 18-21, columns 8-31.
  auto line = Draw(kvdltest::OnePageJob(Stroke(4, {{10, 20}, {30, 20}})))[1];
  EXPECT_EQ(At(line, 8, 18), 0u);
  EXPECT_EQ(At(line, 31, 21), 0u);
  EXPECT_EQ(At(line, 7, 20), kWhite);
  EXPECT_EQ(At(line, 32, 20), kWhite);
  EXPECT_EQ(At(line, 20, 17), kWhite);
  EXPECT_EQ(At(line, 20, 22), kWhite);
  // A diagonal of width 2 leaves no gap along its length.
  auto diagonal = Draw(kvdltest::OnePageJob(Stroke(2, {{5, 5}, {40, 40}})))[1];
  for (int i = 5; i <= 40; ++i) EXPECT_EQ(At(diagonal, i, i), 0u) << i;
  EXPECT_EQ(At(diagonal, 20, 30), kWhite);
  // One stroke paints each pixel once: an XOR pen along a line that doubles
  // back inverts the pixels it covers once.
  Bytes xorPen = kvdltest::Colour(0x01, {0xFFFFFF});
  Append(xorPen, kvdltest::Rop(0x66));
  Append(xorPen, Stroke(3, {{10, 10}, {20, 10}, {10, 10}, {20, 12}}));
  auto once = Draw(kvdltest::OnePageJob(xorPen))[1];
  EXPECT_EQ(At(once, 15, 10), 0u);
  EXPECT_EQ(At(once, 19, 11), 0u);
}

TEST(KvdlDumpRaster, CommandWritesOnePngPerPage) {
  const auto dir = std::filesystem::temp_directory_path() / ("kvdldump_png_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto job = dir.string() + ".bin";
  Bytes stream = kvdltest::OnePageJob(kvdltest::Rect(1, 0, 0, 4, 4));
  const Bytes second = kvdltest::OnePageJob({});
  Append(stream, Bytes(second.begin() + 8 + 19, second.end()));
  {
    std::ofstream out(job, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  }
  const std::string tool = std::string(KVDLDUMP_PATH);
  EXPECT_EQ(std::system((tool + " " + job + " --strict --png " + dir.string()).c_str()), 0);
  for (const char* name : {"page-001.png", "page-002.png"}) {
    std::ifstream in(dir / name, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG") << name;
  }
  // --strict fails on a broken rule; a missing file is exit code 2.
  stream[1] = 1;
  {
    std::ofstream out(job, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  }
  EXPECT_EQ(WEXITSTATUS(std::system((tool + " " + job + " --strict 2>/dev/null").c_str())), 1);
  EXPECT_EQ(WEXITSTATUS(std::system((tool + " " + job + " >/dev/null").c_str())), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((tool + " " + dir.string() + "/none.bin 2>/dev/null").c_str())), 2);
  std::filesystem::remove_all(dir);
  std::filesystem::remove(job);
}

}  // namespace
