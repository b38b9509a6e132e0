// Menu templates from outside (language resource DLLs): the reader stays
// inside the bytes it is given, in both formats, and never nests deeper than
// its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/menu_template.h"

namespace {

int Depth(const std::vector<plat::ui::MenuTemplateItem>& items) {
  int deepest = 0;
  for (const plat::ui::MenuTemplateItem& item : items)
    if (item.popup) deepest = std::max(deepest, Depth(item.items));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so any read past them is caught.
  std::vector<BYTE> bytes(data, data + size);
  plat::ui::MenuTemplate t;
  if (!plat::ui::ReadMenuTemplate(bytes.data(), bytes.size(), t)) return 0;
  if (Depth(t.items) > plat::ui::kMaxMenuDepth) __builtin_trap();
  return 0;
}
