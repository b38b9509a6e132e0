// The run-length packer of glyph bitmaps. Each token is a control byte (bit 7
// repeat, bits 6-3 the zero bytes before the data, bits 2-0 the length),
// extension bytes for the fields that reach 15 and 7, then the data: the
// literal bytes, or one byte that stands for length + 2 copies.
#include <cstdint>
#include <cstring>

#include "code64/gr64/gr_text.h"

namespace {

// Writes into output without ever passing its capacity.
struct PackOutput {
  std::uint8_t* at;
  std::size_t capacity;
  std::size_t used = 0;
  bool Put(std::uint8_t byte) {
    if (used >= capacity) return false;
    at[used++] = byte;
    return true;
  }
  // The extension of a field: 255 announces one more byte.
  bool PutExtension(std::size_t value) {
    for (; value >= 255; value -= 255) {
      if (!Put(255)) return false;
    }
    return Put(static_cast<std::uint8_t>(value));
  }
  bool PutBytes(const std::uint8_t* bytes, std::size_t n) {
    if (n > capacity - used) return false;
    std::memcpy(at + used, bytes, n);
    used += n;
    return true;
  }
};

// The bytes equal to data[i] that follow it.
std::size_t EqualAfter(const std::uint8_t* data, std::size_t n, std::size_t i) {
  std::size_t j = i + 1;
  while (j < n && data[j] == data[i]) ++j;
  return j - i - 1;
}

// Whether a run worth a repeat token starts at i: four equal bytes, or three
// equal bytes followed by a zero byte.
bool RunStarts(const std::uint8_t* data, std::size_t n, std::size_t i) {
  if (i + 3 >= n || data[i + 1] != data[i] || data[i + 2] != data[i]) return false;
  return data[i + 3] == data[i] || data[i + 3] == 0;
}

}  // namespace

std::int64_t CmdPackGlyphBitmap(const std::uint8_t* data, std::size_t n, std::uint8_t* output, std::size_t capacity) {
  PackOutput out{output, capacity};
  std::size_t i = 0;
  while (i < n) {
    std::size_t start = i;
    while (i < n && data[i] == 0) ++i;
    if (i == n) break;  // trailing zeros are not written
    std::size_t zeros = i - start;

    // A repeat token for three or more equal bytes, else a literal up to
    // the next zero byte or run.
    bool repeat = EqualAfter(data, n, i) >= 2;
    std::size_t length = 0;
    std::size_t field = 0;
    if (repeat) {
      length = EqualAfter(data, n, i) + 1;
      field = length - 2;
    } else {
      std::size_t j = i + 1;
      while (j < n && data[j] != 0 && !RunStarts(data, n, j)) ++j;
      length = j - i;
      field = length - 1;
    }

    auto control = static_cast<std::uint8_t>((repeat ? 0x80 : 0) | (zeros >= 15 ? 15 : zeros) << 3 |
                                             (field >= 7 ? 7 : field));
    if (!out.Put(control)) return -1;
    if (zeros >= 15 && !out.PutExtension(zeros - 15)) return -1;
    if (field >= 7 && !out.PutExtension(field - 7)) return -1;
    if (!(repeat ? out.Put(data[i]) : out.PutBytes(data + i, length))) return -1;
    i += length;
  }
  return static_cast<std::int64_t>(out.used);
}

std::uint32_t CmdCompressGlyph(GrPdev*, const std::uint8_t* bits, std::uint8_t* output, std::size_t capacity,
                               std::uint32_t rows, std::uint32_t rowBytes) {
  std::uint64_t n = std::uint64_t{rows} * rowBytes;
  if (n > SIZE_MAX) return 0;
  std::int64_t packed = CmdPackGlyphBitmap(bits, static_cast<std::size_t>(n), output, capacity);
  return packed > 0 && packed <= UINT32_MAX ? static_cast<std::uint32_t>(packed) : 0;
}
