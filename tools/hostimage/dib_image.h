// Packed device-independent bitmaps (BITMAPINFOHEADER, colour table, bits)
// decoded into RGB images, and drawing them with the raster operations of
// the status picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "png_writer.h"

namespace kvdlhost {

// The number of bytes a packed DIB occupies according to its header, or 0
// when the header is not one this decoder reads (uncompressed 1, 4, 8, 24
// or 32 bits per pixel, sizes up to 4096 x 4096). The header's 40 bytes
// must be readable.
std::size_t PackedDibSize(const std::uint8_t* dib);

// Decodes a packed DIB of size bytes; false when it is not readable within
// those bytes.
bool DecodeDib(const std::uint8_t* dib, std::size_t size, RgbImage* out);

// Raster operations of the picture: copy, and (mask), or (image over mask).
enum class Rop { kCopy, kAnd, kOr };

// Draws src onto dst with its top-left corner at (x, y), clipped to dst.
void Blit(RgbImage* dst, const RgbImage& src, int x, int y, Rop rop);

}  // namespace kvdlhost
