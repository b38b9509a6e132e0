// kvdlhost load NAME...: loads DLLs through the loader and lists their exports.
#include <cstdio>

#include "host.h"
#include "platform/win32.h"

namespace {

int LoadOne(const std::string& name) {
  std::u16string wname = plat::FromUtf8(name);
  HMODULE m = LoadLibraryW(wname.c_str());
  if (!m) return kvdlhost::Fail("cannot load " + name + " (error " + std::to_string(GetLastError()) + ")");
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  std::printf("%s: attached, %s\n", name.c_str(), plat::ToUtf8(std::u16string_view(path, n)).c_str());
  for (const auto& e : plat::ModuleExportNames(m)) std::printf("  %s\n", e.c_str());
  FreeLibrary(m);
  std::printf("%s: detached\n", name.c_str());
  return 0;
}

int LoadCmd(const kvdlhost::Args& a) {
  if (a.empty()) return kvdlhost::Usage("usage: load NAME...");
  int rc = 0;
  for (const auto& n : a) rc |= LoadOne(n);
  return rc;
}

int DemoCmd(const kvdlhost::Args& a) {
  if (!a.empty()) return kvdlhost::Usage("usage: demo");
  if (!plat::MachineInit(plat::MachineRoot())) return kvdlhost::Fail("cannot lay out the machine");
  std::printf("machine: %s\n", plat::MachineRoot().c_str());
  int rc = 0;
  for (const char* dll : {"kvdlui.dll", "kvdlgr.dll", "kvdlexc.dll", "stsdat64.dll"}) rc |= LoadOne(dll);
  return rc;
}

}  // namespace

HOST_COMMAND("load", "  load NAME...              load DLLs by file name, list their exports, free them", LoadCmd);
HOST_COMMAND("demo", "  demo                      lay out the machine and load every driver DLL", DemoCmd);
