/*
 * Expands run-length packed glyph bitmaps into a buffer of known raw size. GlyphBits sizes and
 * clears the buffer, then either copies plain data or hands packed data to UnpackGlyph, which
 * checks each run against both the input left and the room left before writing it.
 */
#include "glyph_unpack.h"

#include <algorithm>
#include <cstring>

namespace kvdldump {
namespace {

// Adds the extension bytes of a field at its maximum; false when the input ends.
bool ReadExtension(const std::uint8_t* in, std::size_t size, std::size_t* pos, std::uint64_t* field) {
  // A byte of 255 means another follows: a field of 15 with extension bytes 255 and 3 becomes 273.
  while (true) {
    if (*pos >= size) return false;
    std::uint8_t b = in[(*pos)++];
    *field += b;
    if (b != 255) return true;
  }
}

}  // namespace

// Returns the bytes produced, or -1 on malformed input. With a null out it only checks and counts.
std::int64_t UnpackGlyph(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t rawSize) {
  std::size_t pos = 0;
  std::uint64_t written = 0;
  while (pos < size) {
    const std::uint8_t control = in[pos++];
    const bool repeat = (control & 0x80) != 0;
    std::uint64_t zeros = (control >> 3) & 0x0F;
    std::uint64_t n = control & 0x07;
    if (zeros == 15 && !ReadExtension(in, size, &pos, &zeros)) return -1;
    if (n == 7 && !ReadExtension(in, size, &pos, &n)) return -1;
    // Control 0x92 has the repeat bit, zeros = 2 and n = 2: two zero bytes, then the next input
    // byte four times, 6 bytes in all.
    const std::uint64_t dataBytes = repeat ? 1 : n + 1;
    const std::uint64_t produced = zeros + (repeat ? n + 2 : n + 1);
    if (size - pos < dataBytes || produced > rawSize - written) return -1;
    if (out) {
      std::memset(out + written, 0, zeros);
      if (repeat)
        std::memset(out + written + zeros, in[pos], n + 2);
      else
        std::memcpy(out + written + zeros, in + pos, n + 1);
    }
    pos += dataBytes;
    written += produced;
  }
  if (out && written < rawSize) std::memset(out + written, 0, rawSize - written);
  return static_cast<std::int64_t>(written);
}

bool GlyphBits(const std::uint8_t* data, std::size_t size, int compression, std::size_t rawSize,
               std::vector<std::uint8_t>* raw) {
  raw->assign(rawSize, 0);
  if (rawSize == 0) return compression == 0 || (compression == 2 && size == 0);
  if (compression == 2) return UnpackGlyph(data, size, raw->data(), rawSize) >= 0;
  if (compression != 0) return false;
  // Short plain data is still copied, with zeros after it, but the result is false.
  std::memcpy(raw->data(), data, std::min(size, rawSize));
  return size >= rawSize;
}

}  // namespace kvdldump
