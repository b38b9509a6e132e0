// kvdlhost load NAME...: loads DLLs through the loader and lists their exports.
#include <algorithm>
#include <cstdio>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

// Load passes its names to LoadDll one at a time; a DLL is loaded, reported and released before
// the next name is tried, and a failure does not end the run.
int LoadDll(const std::string& name, bool listExports) {
  std::u16string wname = plat::FromUtf8(name);
  HMODULE m = LoadLibraryW(wname.c_str());
  if (!m) return Fail("cannot load " + name, GetLastError());
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  std::vector<std::string> exports = plat::ModuleExportNames(m);
  std::printf("%s: attached, %s, %zu export%s\n", name.c_str(), plat::ToUtf8(std::u16string_view(path, n)).c_str(),
              exports.size(), exports.size() == 1 ? "" : "s");
  if (listExports)
    for (const auto& e : exports) std::printf("  %s\n", e.c_str());
  FreeLibrary(m);
  std::printf("%s: detached\n", name.c_str());
  return kOk;
}

int Load(const Args& a) {
  if (a.empty()) return Usage("load needs at least one DLL name");
  int rc = kOk;
  // The highest code so far is kept, so a later success does not hide an earlier failure.
  for (const auto& n : a) rc = std::max(rc, LoadDll(n, true));
  return rc;
}

}  // namespace kvdlhost
