// Reading pictures the host wrote back in the tests: a file's bytes, and a
// PNG decoded with libpng into RGB pixels.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_writer.h"

namespace kvdltest {

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a PNG back with libpng and returns its pixels as RGB.
inline ::testing::AssertionResult DecodePng(const std::vector<std::uint8_t>& png, kvdlhost::RgbImage* image) {
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&read, png.data(), png.size()))
    return ::testing::AssertionFailure() << "not a PNG: " << read.message;
  read.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(read));
  if (!png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr))
    return ::testing::AssertionFailure() << "cannot decode: " << read.message;
  image->width = static_cast<int>(read.width);
  image->height = static_cast<int>(read.height);
  image->pixels.clear();
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    image->pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  return ::testing::AssertionSuccess();
}

}  // namespace kvdltest
