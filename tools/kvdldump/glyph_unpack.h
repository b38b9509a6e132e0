// Unpacking of run-length packed glyph bitmaps. A packed bitmap is a run of
// tokens: a control byte (bit 7 repeat, bits 6-3 a count Z of zero bytes
// before the data, bits 2-0 a length N), extension bytes for Z = 15 and then
// for N = 7 (each adds its value; 255 announces one more byte), then the
// data: N + 1 literal bytes, or one byte standing for N + 2 copies. The
// bytes after the last token, up to the raw size, are zero.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvdldump {

// Unpacks into out (raw bytes, the untouched tail zeroed); with out null it
// only checks. Returns the bytes the tokens produce, or -1 when a token is
// cut short or the tokens produce more than rawSize bytes.
std::int64_t UnpackGlyph(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t rawSize);

// The raw bitmap of a glyph record's data (compression 0 raw, 2 packed);
// false when it cannot be had.
bool GlyphBits(const std::uint8_t* data, std::size_t size, int compression, std::size_t rawSize,
               std::vector<std::uint8_t>* raw);

}  // namespace kvdldump
