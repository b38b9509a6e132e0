// PNG encoding through libpng's writer, into memory, in one pass.
#include "platform/image/png.h"

#include <png.h>
#include <zlib.h>

#include <limits>
#include <new>

namespace plat::image {

// zlib's level of the page pictures' deflate (1 fastest, 9 smallest).
constexpr int kPngLevel = 2;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(adler32_z(1, data, size));
}

namespace {

// The encoder's state, reached from libpng's callbacks.
struct PngSink {
  std::vector<std::uint8_t>* out;
  bool failed = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    sink->failed = true;
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp) {}

// libpng reports errors by a jump back to the setjmp below; warnings are
// dropped (nothing a picture's reader could act on).
void Warn(png_structp, png_const_charp) {}

// Writes the image with png; false when libpng gave up. Only plain data
// lives in this frame, which a jump from libpng leaves.
bool WriteImage(png_structp png, png_infop info, const RgbImage& image, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // One pass with the filter and level fixed: the "up" filter turns the
  // rows a page repeats (blank paper, fills, rules) into zeros and costs one
  // subtraction a byte, where trying every filter on every row costs five
  // passes; a fast deflate level packs those runs nearly as tight as the
  // default level at a fraction of its time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, kPngLevel);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* p = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    std::uint8_t* q = row;
    for (int x = 0; x < image.width; ++x, q += 3) {
      q[0] = static_cast<std::uint8_t>(p[x] >> 16);
      q[1] = static_cast<std::uint8_t>(p[x] >> 8);
      q[2] = static_cast<std::uint8_t>(p[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return {};
  // A row's bytes must fit libpng's signed stride.
  std::size_t stride = 3 * static_cast<std::size_t>(image.width);
  if (stride > static_cast<std::size_t>(std::numeric_limits<png_int_32>::max())) return {};

  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> row(stride);
  PngSink sink{&out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  png_set_write_fn(png, &sink, WriteBytes, FlushNothing);
  const bool written = WriteImage(png, info, image, row.data()) && !sink.failed;
  png_destroy_write_struct(&png, &info);
  if (!written) return {};
  return out;
}

}  // namespace plat::image
