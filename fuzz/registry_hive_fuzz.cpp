// Registry hive files: any text parses without fault, and what it parses to
// writes out to text that parses back to the same tree.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  auto first = plat::hive::ParseHive(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = plat::hive::SerialiseHive(*first);
  auto second = plat::hive::ParseHive(text);
  if (plat::hive::SerialiseHive(*second) != text) std::abort();
  return 0;
}
