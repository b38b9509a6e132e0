// The machine's file-attribute table: any text parses without fault, and what
// it parses to survives a write and a second read unchanged. A kept security
// descriptor is one the descriptor reader accepts, and its own text form
// reads back to the same descriptor.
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
        it->second.stored.creation != row.stored.creation ||
        it->second.stored.descriptor != row.stored.descriptor)
      std::abort();
    if (row.stored.descriptor.empty()) continue;
    plat::detail::FileDescriptor d, again;
    if (!plat::detail::ParseDescriptorText(row.stored.descriptor, d) ||
        !plat::detail::ParseDescriptorText(plat::detail::FormatDescriptorText(d), again) || again.owner != d.owner ||
        again.hasDacl != d.hasDacl || again.dacl.size() != d.dacl.size())
      std::abort();
    for (std::size_t i = 0; i < d.dacl.size(); ++i)
      if (again.dacl[i].flags != d.dacl[i].flags || again.dacl[i].mask != d.dacl[i].mask ||
          again.dacl[i].sid != d.dacl[i].sid)
        std::abort();
  }
  return 0;
}
