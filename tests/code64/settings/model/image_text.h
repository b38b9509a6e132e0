// Compiled model images built in memory from description text, for the
// image and cache tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/model/model_image.h"
#include "model_text.h"

namespace kvdltest {

struct FlatImage {
  std::vector<std::uint64_t> words;  // 8-aligned storage
  std::uint64_t size = 0;
  std::uint64_t end = 0;  // position after the last record laid
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(words.data()); }
  std::uint64_t U64(std::uint64_t at) const { return ImgRead<std::uint64_t>(words.data(), at); }
  template <typename T>
  T Get(std::uint64_t at) const {
    return ImgRead<T>(words.data(), at);
  }
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(words.data()), size); }
};

// Flattens a compiled description (the parse result is used up).
inline FlatImage Flatten(ParsedModel parsed) {
  FlatImage img;
  if (parsed == nullptr) return img;
  img.size = MdlImageSize(parsed.get());
  img.words.assign((img.size + 7) / 8, 0);
  parsed->header.imageSize = static_cast<std::uint32_t>(img.size);
  img.end = MdlFlattenModel(img.data(), parsed.release());
  return img;
}

inline FlatImage FlattenText(const std::string& lines) { return Flatten(CompileModelText(lines)); }

inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline FlatImage FlattenSample() {
  const std::string text = ReadSourceFile("models/KX5500AA.KPD");
  return Flatten(ParsedModel(MdlParseBuffer(text.data(), text.size())));
}

// Offset of the item node in the slot of the item id.
inline std::uint64_t SlotOf(const FlatImage& img, std::uint32_t itemId) {
  if (itemId >= 1 && itemId <= 696) return img.U64(kImgLowSlots + 8 * (itemId - 1));
  if (itemId >= 10001 && itemId <= 10434) return img.U64(kImgExtSlots + 8 * (itemId - 10001));
  if (itemId >= 697 && itemId <= 1543) return img.U64(kImgHighSlots + 8 * (itemId - 697));
  return 0;
}

}  // namespace kvdltest
