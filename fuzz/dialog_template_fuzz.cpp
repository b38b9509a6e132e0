// Dialog templates from outside (language resource DLLs): the reader stays
// inside the bytes it is given, and every item's creation data it reports
// lies inside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  plat::ui::DialogTemplate t;
  if (!plat::ui::ReadDialogTemplate(bytes.data(), bytes.size(), t)) return 0;
  unsigned sum = 0;
  for (const plat::ui::DialogItem& item : t.items) {
    sum += static_cast<unsigned>(item.cls.name.size() + item.title.name.size());
    // The size word and the data after it.
    for (std::size_t i = 0; item.data && i < item.dataSize + 2; ++i) sum += item.data[i];
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
