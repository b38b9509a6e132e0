// Cursor resources from outside (language resource DLLs): the group and
// image readers stay inside the bytes they are given and report only sizes
// they checked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/cursor_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  std::vector<plat::ui::CursorDirEntry> entries;
  if (plat::ui::ReadCursorGroup(bytes.data(), bytes.size(), entries)) (void)plat::ui::BestCursorEntry(entries);
  plat::ui::CursorImage image;
  if (plat::ui::ReadCursorImage(bytes.data(), bytes.size(), image) &&
      (image.width <= 0 || image.width > 256 || image.height <= 0 || image.height > 256))
    __builtin_trap();
  return 0;
}
