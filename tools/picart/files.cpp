// The .bmp and .cur writers of the picture tool.
#include "files.h"

#include <cstdio>

namespace picart {
namespace {

// Low byte first, whatever the host's byte order, as both file formats require; bits above the
// lower 16 are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 goes out as 44 33 22 11.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// BITMAPINFOHEADER of an uncompressed picture at 72 dpi.
void PutInfoHeader(std::vector<std::uint8_t>& b, int width, int height, int bits, std::uint32_t imageSize,
                   std::uint32_t colours) {
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  // A positive height tells readers that the rows run bottom-up, the order PutRows writes them in.
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, imageSize);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
}

// Bottom-up rows of `bits`-bit indexes, each padded to 4 bytes.
void PutRows(std::vector<std::uint8_t>& b, int width, int height, int bits, const std::vector<int>& indexes) {
  // Rounds the row's bits up to whole 32-bit words: 14 pixels of 4 bits are 56 bits, (56 + 31) /
  // 32 * 4 = 8 bytes.
  std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      unsigned v = static_cast<unsigned>(indexes[static_cast<std::size_t>(y * width + x)]);
      int bit = x * bits;
      // The leftmost pixel takes the high bits: with 4 bits, x = 0 shifts by 4 and x = 1 by 0. An
      // index must fit in `bits` bits, or it spills into its neighbour's.
      row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
}

bool WriteFile(const std::vector<std::uint8_t>& b, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first so that the file is closed even after a short write; its own failure, such
  // as a failed flush, also counts.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WritePicture(const stsart::Canvas& canvas, int bits, const std::vector<Rgb>& table, int clearIndex,
                  const std::string& path) {
  const int w = canvas.width(), h = canvas.height();
  std::vector<int> indexes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indexes.push_back(canvas.At(x, y) == stsart::kClear ? clearIndex : canvas.At(x, y));
  // Must follow the same row padding as PutRows, since the size is written ahead of the rows.
  std::uint32_t imageSize = static_cast<std::uint32_t>((w * bits + 31) / 32 * 4 * h);
  // File header, info header and 4 bytes per table entry: 118 for 16 colours, 1078 for 256.
  std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(table.size());
  std::vector<std::uint8_t> b{'B', 'M'};
  Put32(b, offset + imageSize);
  Put32(b, 0);
  Put32(b, offset);
  PutInfoHeader(b, w, h, bits, imageSize, static_cast<std::uint32_t>(table.size()));
  for (const Rgb& rgb : table) {
    // Entries are stored blue, green, red and a zero byte, the reverse of Rgb's order.
    b.push_back(rgb[2]);
    b.push_back(rgb[1]);
    b.push_back(rgb[0]);
    b.push_back(0);
  }
  PutRows(b, w, h, bits, indexes);
  return WriteFile(b, path);
}

bool WriteCursor(const stsart::Canvas& canvas, int hotX, int hotY, const std::string& path) {
  constexpr int kSide = 32;
  // The colour (XOR) rows: 1 white, 0 black; the mask (AND) rows: 1 where
  // the screen shows through.
  std::vector<int> colour, mask;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int c = canvas.At(x, y);
      // A clear pixel must get colour 0: with its mask bit set, a 1 would invert the screen
      // instead of leaving it.
      colour.push_back(c != stsart::kClear && c != stsart::kBlack ? 1 : 0);
      mask.push_back(c == stsart::kClear ? 1 : 0);
    }
  }
  // Both halves: 2 x 32 rows of 4 bytes (32 one-bit pixels).
  constexpr std::uint32_t kImageSize = 2 * kSide * 4;
  // Built before the directory entry, which needs its size.
  std::vector<std::uint8_t> image;
  // The height counts colour and mask rows together, though the cursor shows only 32.
  PutInfoHeader(image, kSide, 2 * kSide, 1, kImageSize, 2);
  Put32(image, 0x000000);
  Put32(image, 0xFFFFFF);
  PutRows(image, kSide, kSide, 1, colour);
  PutRows(image, kSide, kSide, 1, mask);

  std::vector<std::uint8_t> b;
  Put16(b, 0);
  Put16(b, 2);  // a cursor file
  Put16(b, 1);
  b.push_back(kSide);
  b.push_back(kSide);
  b.push_back(0);
  b.push_back(0);
  Put16(b, static_cast<unsigned>(hotX));
  Put16(b, static_cast<unsigned>(hotY));
  Put32(b, static_cast<std::uint32_t>(image.size()));
  Put32(b, 6 + 16);
  b.insert(b.end(), image.begin(), image.end());
  return WriteFile(b, path);
}

}  // namespace picart
