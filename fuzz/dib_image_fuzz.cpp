// Packed DIBs read by kvdlhost (from .bmp files or the DLL's resources):
// decoding stays within the given bytes, and a decoded image draws.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvdlhost::RgbImage image;
  if (size >= 40) (void)kvdlhost::PackedDibSize(data);
  if (!kvdlhost::DecodeDib(data, size, &image)) return 0;
  kvdlhost::RgbImage canvas{64, 64, std::vector<std::uint32_t>(64 * 64, 0xFFFFFF)};
  kvdlhost::Blit(&canvas, image, -3, 5, kvdlhost::Rop::kOr);
  return 0;
}
