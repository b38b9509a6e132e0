// Cache files are outside input: any bytes go through the check of stored
// images; whatever passes is relocated and every node, choice, rule row,
// expression, command entry and text of it is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "code64/settings/model/model_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The image block is 8-aligned, as the cache read allocates it.
  std::vector<std::uint64_t> block((size + 7) / 8);
  if (size != 0) std::memcpy(block.data(), data, size);
  // The size field is made to match (its check is plain), so that mutations
  // reach the records behind the header.
  if (size > kImgHeaderSize && size < kImgMaxSize) ImgWrite<std::uint32_t>(block.data(), kImgSize, std::uint32_t(size));
  if (!MdlValidateImage(block.data(), size)) return 0;
  MdlRelocateImage(block.data());
  MdlWalkImage(block.data());
  return 0;
}
