// PNG output of pictures (window renderings, the host's status pictures and
// page pictures): 8-bit RGB, written and compressed by libpng.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::image {

// An RGB image, one 0xRRGGBB word per pixel, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The checksums of the PNG and zlib formats (zlib's own), for code that
// checks or builds such streams.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size);

// The PNG file bytes of the image (empty for an image without pixels, or
// when it cannot be encoded).
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

}  // namespace plat::image
