// kvdlhost status-picture, its PNG encoder (read back with libpng) and DIB
// decoder, and the artwork that the build draws for the printer picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dib_image.h"
#include "png_read.h"
#include "png_writer.h"
#include "support/test_machine.h"

namespace {

using kvdlhost::RgbImage;
using kvdltest::DecodePng;
using kvdltest::ReadAll;

// The raw size of an image's pixel rows in a PNG (a filter byte and three
// bytes a pixel): a compressed file is well below it.
std::size_t RawBytes(const RgbImage& image) {
  return static_cast<std::size_t>(image.height) * (1 + 3 * static_cast<std::size_t>(image.width));
}

std::uint32_t Pixel(const RgbImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

TEST(PngWriter, ChecksumsAndSmallImage) {
  const std::uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(kvdlhost::Crc32(text, 9), 0xCBF43926u);
  const std::uint8_t wiki[] = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
  EXPECT_EQ(kvdlhost::Adler32(wiki, 9), 0x11E60398u);

  RgbImage image{2, 1, {0x102030, 0xFFEEDD}};
  std::vector<std::uint8_t> png = kvdlhost::EncodePng(image);
  RgbImage back;
  ASSERT_TRUE(DecodePng(png, &back)) << kvdltest::HexDump(png.data(), png.size());
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.height, 1);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_TRUE(kvdlhost::EncodePng(RgbImage{2, 2, {1}}).empty());
  EXPECT_TRUE(kvdlhost::EncodePng(RgbImage{0, 0, {}}).empty());

  // A large, plain image comes back exact and compressed.
  RgbImage big{200, 200, std::vector<std::uint32_t>(40000, 0x00FF00)};
  big.pixels[39999] = 0x123456;
  png = kvdlhost::EncodePng(big);
  ASSERT_TRUE(DecodePng(png, &back));
  EXPECT_EQ(back.pixels, big.pixels);
  EXPECT_LT(png.size(), RawBytes(big) / 20);
}

TEST(DibImage, DecodesWithinItsBytesOnly) {
  // A 2 x 2 1-bit DIB, bottom-up: rows padded to 4 bytes.
  std::vector<std::uint8_t> dib(40 + 8 + 8, 0);
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 2;
  dib[12] = 1;
  dib[14] = 1;
  const std::uint8_t table[8] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0};  // red, blue
  std::copy(table, table + 8, dib.begin() + 40);
  dib[48] = 0x40;  // bottom row: red, blue
  dib[52] = 0x80;  // top row: blue, red
  EXPECT_EQ(kvdlhost::PackedDibSize(dib.data()), dib.size());
  RgbImage image;
  ASSERT_TRUE(kvdlhost::DecodeDib(dib.data(), dib.size(), &image));
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}));
  EXPECT_FALSE(kvdlhost::DecodeDib(dib.data(), dib.size() - 1, &image));

  std::vector<std::uint8_t> bad = dib;
  bad[16] = 1;  // compressed
  EXPECT_FALSE(kvdlhost::DecodeDib(bad.data(), bad.size(), &image));
  bad = dib;
  bad[4] = 0xFF;
  bad[5] = 0xFF;  // 65535 wide
  EXPECT_FALSE(kvdlhost::DecodeDib(bad.data(), bad.size(), &image));
  bad = dib;
  bad[32] = 3;  // more colours than 1 bit can index
  EXPECT_EQ(kvdlhost::PackedDibSize(bad.data()), 0u);
}

TEST(DibImage, BlitsWithRasterOperations) {
  RgbImage dst{3, 1, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
  kvdlhost::Blit(&dst, RgbImage{2, 1, {0x000000, 0xFFFFFF}}, 1, 0, kvdlhost::Rop::kAnd);
  kvdlhost::Blit(&dst, RgbImage{2, 1, {0xFF0000, 0x000000}}, 1, 0, kvdlhost::Rop::kOr);
  kvdlhost::Blit(&dst, RgbImage{2, 1, {0x00FF00, 0x00FF00}}, -1, 0, kvdlhost::Rop::kCopy);
  EXPECT_EQ(dst.pixels, (std::vector<std::uint32_t>{0x00FF00, 0xFF0000, 0xFFFFFF}));
}

std::string ArtDir() { return KVDL_STATUS_ART_DIR; }

// The bitmap names of the picture's resource list.
std::vector<std::string> ArtNames() {
  std::ifstream in(ArtDir() + "/bitmaps.rct");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("BITMAP ", 0) == 0) names.push_back(line.substr(7, line.find(' ', 7) - 7));
  return names;
}

bool LoadBmp(const std::string& name, RgbImage* image) {
  std::vector<std::uint8_t> file = ReadAll(ArtDir() + "/" + name + ".bmp");
  return file.size() > 14 && file[0] == 'B' && file[1] == 'M' &&
         kvdlhost::DecodeDib(file.data() + 14, file.size() - 14, image);
}

TEST(StatusArtwork, EveryBitmapFitsItsMask) {
  std::vector<std::string> names = ArtNames();
  ASSERT_EQ(names.size(), 73u);
  for (const std::string& name : names) {
    RgbImage image;
    ASSERT_TRUE(LoadBmp(name, &image)) << name;
    bool mask = name.size() > 2 && name.compare(name.size() - 2, 2, "_B") == 0;
    if (name.rfind("BM_POINT_", 0) == 0 && !mask) {
      EXPECT_EQ(image.width, 12) << name;
      EXPECT_EQ(image.height, 10) << name;
    }
    if (name == "BM_BASE" || mask) continue;
    // An image drawn with SRCPAINT must be black wherever its mask lets the
    // background through, and its mask must have the image's size.
    RgbImage maskImage;
    ASSERT_TRUE(LoadBmp(name + "_B", &maskImage)) << name;
    ASSERT_EQ(maskImage.width, image.width) << name;
    ASSERT_EQ(maskImage.height, image.height) << name;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      EXPECT_TRUE(maskImage.pixels[i] == 0 || maskImage.pixels[i] == 0xFFFFFF) << name;
      if (maskImage.pixels[i] == 0xFFFFFF) {
        ASSERT_EQ(image.pixels[i], 0u) << name << " pixel " << i;
      }
    }
  }
}

TEST(StatusPictureCommand, WritesThePictureAsPng) {
  kvdltest::TestMachine machine;
  std::string out = machine.root() + "/picture.png";
  std::string cmd = kvdltest::BinDir() + "/kvdlhost --machine " + machine.root() + " status-picture 40370 --devices 33,101 --out " + out + " > " +
                    machine.root() + "/stdout.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  RgbImage image;
  std::vector<std::uint8_t> png = ReadAll(out);
  ASSERT_TRUE(DecodePng(png, &image));
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.height, 172);
  EXPECT_LT(png.size(), RawBytes(image) / 4) << "the picture is not compressed";
  EXPECT_EQ(Pixel(image, 0, 0), 0xFFFFFFu);             // window background
  EXPECT_EQ(Pixel(image, 172, 47), 0xE02820u);          // the output-tray marker
  EXPECT_EQ(Pixel(image, 63, 19 + 4), 0xE02820u);       // the finisher marker moved up over the bank
  EXPECT_NE(Pixel(image, 63, 31 + 4), 0xE02820u);

  std::vector<std::uint8_t> listing = ReadAll(machine.root() + "/stdout.txt");
  std::string text(listing.begin(), listing.end());
  EXPECT_NE(text.find("BM_FIN1_B_B       0,0    mask"), std::string::npos) << text;
  EXPECT_EQ(text.find("no part of the printer picture shows"), std::string::npos) << text;

  // A code no part of the picture stands for is named, not passed over.
  std::string said;
  ASSERT_EQ(kvdltest::RunHost(machine.root(), "status-picture 99999 40370 --out '" + out + "'", said), 0) << said;
  EXPECT_NE(said.find("status 99999: no part of the printer picture shows it\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("status 40370:"), std::string::npos) << said;

  // Bad usage.
  std::string bad = kvdltest::BinDir() + "/kvdlhost --machine " + machine.root() + " status-picture 40x70 --out " + out + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
  bad = kvdltest::BinDir() + "/kvdlhost --machine " + machine.root() + " status-picture 40370 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

}  // namespace
