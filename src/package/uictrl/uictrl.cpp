// Stand-in of a UI-control plug-in: it takes over settings functions of the
// driver's property sheets. Which functions it claims comes from an ini file
// beside the plug-in with the same base name (KVDLUICT.ini for KVDLUICT.DLL),
// section "Claims": "CopyGuard" (function 1) and "WaterMark" (function 2),
// non-zero to claim. A copy of the DLL under another name reads its own ini.
//
// UICTRLGetInterface(256, out interface) answers non-zero with the interface;
// slots in order: 0 and 1 version and name queries, 2 open(printer handle,
// out instance) non-zero when opened, 3 close(instance), 4 ask(instance,
// function id, out claimed) non-zero when answered.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "package/common/module_files.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kInterfaceVersion = 256;
constexpr DWORD kFunctionCopyGuard = 1;
constexpr DWORD kFunctionWaterMark = 2;

struct UiCtrlInterface {
  DWORD (*version)();
  const char* (*name)();
  BOOL (*open)(HANDLE printer, void** instance);
  void (*close)(void* instance);
  BOOL (*ask)(void* instance, DWORD function, DWORD* claimed);
};

HINSTANCE g_module = nullptr;

struct Instance {
  HANDLE printer;
  std::u16string ini;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::set<Instance*>& Instances() {
  static std::set<Instance*> s;
  return s;
}

// The ini path beside this module: its path with the extension replaced.
std::u16string IniPath() { return package::BesideModule(g_module, u".ini"); }

DWORD Version() { return kInterfaceVersion; }
const char* Name() { return "KVDL UI control"; }

BOOL Open(HANDLE printer, void** instance) {
  if (instance == nullptr) return FALSE;
  *instance = nullptr;
  if (printer == nullptr) return FALSE;
  auto* i = new Instance{printer, IniPath()};
  std::lock_guard<std::mutex> lock(Lock());
  Instances().insert(i);
  *instance = i;
  return TRUE;
}

void Close(void* instance) {
  std::lock_guard<std::mutex> lock(Lock());
  auto* i = static_cast<Instance*>(instance);
  if (Instances().erase(i)) delete i;
}

BOOL Ask(void* instance, DWORD function, DWORD* claimed) {
  if (claimed == nullptr) return FALSE;
  *claimed = 0;
  std::u16string ini;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto* i = static_cast<Instance*>(instance);
    if (!Instances().count(i)) return FALSE;
    ini = i->ini;
  }
  const WCHAR* key = function == kFunctionCopyGuard ? u"CopyGuard" : function == kFunctionWaterMark ? u"WaterMark" : nullptr;
  if (key == nullptr || ini.empty()) return FALSE;
  *claimed = GetPrivateProfileIntW(u"Claims", key, 0, ini.c_str()) != 0 ? 1 : 0;
  return TRUE;
}

const UiCtrlInterface kInterface = {Version, Name, Open, Close, Ask};

}  // namespace

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

KVDL_EXPORT BOOL WINAPI UICTRLGetInterface(DWORD version, void** iface) {
  if (iface == nullptr) return FALSE;
  *iface = version == kInterfaceVersion ? const_cast<UiCtrlInterface*>(&kInterface) : nullptr;
  return *iface != nullptr;
}

KVDL_EXPORT BOOL WINAPI UICTRLDisposeInterface(void* iface) { return iface == &kInterface; }
