// Plug-in install paths come from the registry and KVDLPLUG.ini: whatever the
// bytes, the check stays inside them, and a path it accepts is an absolute
// local drive path without a ".." component or a second ':'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code64/settings/context/plugins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  path = path.c_str();  // narrow text ends at its first NUL
  if (!PlugIsSafeInstallPath(path.c_str())) return 0;
  if (path.size() < 3 || path.size() >= 260 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) std::abort();
  if (path.find(':', 2) != std::string::npos) std::abort();
  std::string p = path.substr(2) + "\\";
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.find("\\..\\") != std::string::npos) std::abort();
  return 0;
}
