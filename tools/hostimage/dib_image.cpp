// Decoding packed DIBs and drawing them with raster operations.
#include "dib_image.h"

#include <cstring>

namespace kvdlhost {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Both sides are held to this limit so the sizes in Layout stay small: the largest image, 4096
// rows of 4096 pixels at 32 bits, takes 64 MB, and no product there can overflow.
constexpr std::int32_t kMaxSide = 4096;

struct DibLayout {
  int width;
  int height;  // rows, always positive
  bool bottomUp;
  int bits;
  std::size_t colours;
  std::size_t stride;
  std::size_t bitsOffset;
  std::size_t total;
};

// Fills l only when it returns true. It reads header bytes up to offset 35 without knowing the
// buffer's size, so the caller must already know that a 40-byte header is there.
bool Layout(const std::uint8_t* dib, DibLayout* l) {
  std::uint32_t headerSize = Le32(dib);
  auto width = static_cast<std::int32_t>(Le32(dib + 4));
  auto height = static_cast<std::int32_t>(Le32(dib + 8));
  std::uint16_t planes = Le16(dib + 12);
  std::uint16_t bits = Le16(dib + 14);
  std::uint32_t compression = Le32(dib + 16);
  std::uint32_t used = Le32(dib + 32);
  if (headerSize < 40 || headerSize > 124 || planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // The range check comes before the sign of height is dropped below, so the most negative 32-bit
  // value never reaches the negation.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
  std::size_t maxColours = bits <= 8 ? std::size_t{1} << bits : 0;
  // For 24 and 32 bits maxColours is 0, so a header of those depths that declares a colour table
  // is refused.
  if (used > maxColours) return false;
  l->width = width;
  l->bottomUp = height > 0;
  l->height = height > 0 ? height : -height;
  l->bits = bits;
  l->colours = bits <= 8 ? (used ? used : maxColours) : 0;
  // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, 32 bytes.
  l->stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  l->bitsOffset = headerSize + 4 * l->colours;
  l->total = l->bitsOffset + l->stride * static_cast<std::size_t>(l->height);
  return true;
}

}  // namespace

std::size_t PackedDibSize(const std::uint8_t* dib) {
  DibLayout l;
  return dib && Layout(dib, &l) ? l.total : 0;
}

bool DecodeDib(const std::uint8_t* dib, std::size_t size, RgbImage* out) {
  DibLayout l;
  // The order matters: the 40 bytes are confirmed before Layout reads them, and l.total within
  // size keeps the table and row reads below inside the buffer.
  if (!dib || size < 40 || !Layout(dib, &l) || l.total > size) return false;
  const std::uint8_t* table = dib + (l.bitsOffset - 4 * l.colours);
  out->width = l.width;
  out->height = l.height;
  out->pixels.assign(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height), 0);
  for (int row = 0; row < l.height; ++row) {
    const std::uint8_t* line = dib + l.bitsOffset + l.stride * static_cast<std::size_t>(row);
    int y = l.bottomUp ? l.height - 1 - row : row;
    for (int x = 0; x < l.width; ++x) {
      std::uint32_t rgb;
      if (l.bits <= 8) {
        std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(l.bits);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and takes
        // the high half of byte 1 (shift 4); x = 3 takes its low half (shift 0).
        unsigned index = (line[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        // A table may hold fewer colours than the depth allows, so an index can point past it.
        // Returning here leaves out sized but only partly filled.
        if (index >= l.colours) return false;
        const std::uint8_t* q = table + 4 * index;  // blue, green, red, reserved
        rgb = std::uint32_t{q[2]} << 16 | std::uint32_t{q[1]} << 8 | q[0];
      } else {
        const std::uint8_t* q = line + static_cast<std::size_t>(x) * static_cast<std::size_t>(l.bits / 8);
        rgb = std::uint32_t{q[2]} << 16 | std::uint32_t{q[1]} << 8 | q[0];
      }
      out->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) + static_cast<std::size_t>(x)] =
          rgb;
    }
  }
  return true;
}

void Blit(RgbImage* dst, const RgbImage& src, int x, int y, Rop rop) {
  for (int sy = 0; sy < src.height; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->height) continue;
    for (int sx = 0; sx < src.width; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->width) continue;
      std::uint32_t s = src.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width) +
                                   static_cast<std::size_t>(sx)];
      std::uint32_t& d =
          dst->pixels[static_cast<std::size_t>(dy) * static_cast<std::size_t>(dst->width) + static_cast<std::size_t>(dx)];
      // A mask drawn with kAnd keeps dst where it is white and blackens it where it is black; an
      // image then drawn with kOr fills the blackened part.
      d = rop == Rop::kCopy ? s : rop == Rop::kAnd ? (d & s) : (d | s);
    }
  }
}

}  // namespace kvdlhost
