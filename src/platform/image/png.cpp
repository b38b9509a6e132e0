// PNG encoding through libpng's memory writer.
#include "platform/image/png.h"

#include <png.h>
#include <zlib.h>

#include <limits>

namespace plat::image {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(adler32_z(1, data, size));
}

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return {};
  // A row's bytes must fit libpng's signed stride.
  std::size_t stride = 3 * static_cast<std::size_t>(image.width);
  if (stride > static_cast<std::size_t>(std::numeric_limits<png_int_32>::max())) return {};

  // The pixels as R, G, B bytes, rows top to bottom.
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint32_t p : image.pixels) {
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }

  // The first call measures, the second writes.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  auto rowStride = static_cast<png_int_32>(stride);
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), rowStride, nullptr)) {
    png_image_free(&png);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), rowStride, nullptr)) {
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace plat::image
