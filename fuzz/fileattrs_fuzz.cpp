// The machine's file-attribute table: any text parses without fault, and what
// it parses to survives a write and a second read unchanged.
#include <cstdlib>
#include <string_view>

#include "platform/files/file_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using plat::detail::AttributeTable;
  AttributeTable first, second;
  plat::detail::ParseAttributeTable(std::string_view(reinterpret_cast<const char*>(data), size), first);
  plat::detail::ParseAttributeTable(plat::detail::FormatAttributeTable(first), second);
  if (first.rows.size() != second.rows.size()) std::abort();
  for (const auto& [key, row] : first.rows) {
    auto it = second.rows.find(key);
    if (it == second.rows.end() || it->second.ino != row.ino ||
        it->second.stored.attributes != row.stored.attributes ||
        it->second.stored.hasCreation != row.stored.hasCreation ||
        it->second.stored.creation != row.stored.creation)
      std::abort();
  }
  return 0;
}
