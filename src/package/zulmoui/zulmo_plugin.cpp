// Stand-in of the ZulmoUI plug-in: a UI plug-in of the driver package that
// adds a page of its own ("Tint Block", template 100 of this DLL) to the
// device property sheet. It shows the printer it serves and whether the
// model prints in colour.
//
// TBUIGetInterface(256, out table) answers 0 with the interface table;
// another version answers 0x20000001. TBUIDisposeInterface(table) answers 0.
// Entries: 0 query(instance) -> 256; 1 create(out instance) -> 0;
// 2 release(instance) -> 0; 3 get page(parameters, out page, instance) -> 0
// with a property-sheet page handle, 87 for a bad argument or record, 31
// without a page.
//
// Machine switches (zulmo_switches.h) make entry 3 fail, entry 1 give no
// instance or TBUIGetInterface refuse. The journal (ZULMOUI.log beside the
// DLL), one line per call:
//   attach                        detach
//   GetInterface VERSION -> R     dispose
//   query -> 256                  create -> instance|null
//   page printer="NAME" record=HEX -> R   (HEX: the 40 bytes received)
//   release
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "code64/ui64/pages/zulmo/zulmo_interface.h"
#include "package/common/module_files.h"
#include "package/zulmoui/zulmo_switches.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kNotSupported = 0x20000001;
// Entry 3 without a page (a switch, or the page could not be made).
constexpr DWORD kPageFailed = 31;
constexpr WORD kPageTemplate = 100;
constexpr int kPrinterText = 1001;
constexpr int kColourText = 1002;
// Printer names hold at most 260 characters with the terminator.
constexpr std::size_t kMaxPrinterChars = 260;

HINSTANCE g_module = nullptr;

// One instance: what its page shows.
struct Instance {
  std::u16string printer;
  bool colour = false;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::set<Instance*>& Instances() {
  static std::set<Instance*> s;
  return s;
}
bool Live(Instance* i) {
  std::lock_guard<std::mutex> lock(Lock());
  return Instances().count(i) != 0;
}

bool Switch(const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kZulmoSwitchKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const bool on = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD && value != 0;
  RegCloseKey(key);
  return on;
}

void Journal(const std::string& line) {
  if (Switch(kZulmoSwitchJournal)) package::AppendLine(package::BesideModule(g_module, u".log"), line);
}

std::string Hex(const void* bytes, std::size_t n) {
  std::string text;
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", static_cast<const BYTE*>(bytes)[i]);
    text += two;
  }
  return text;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* instance = reinterpret_cast<Instance*>(reinterpret_cast<const PROPSHEETPAGEW*>(lp)->lParam);
  if (Live(instance)) {
    SetDlgItemTextW(page, kPrinterText, instance->printer.c_str());
    SetDlgItemTextW(page, kColourText, instance->colour ? u"yes" : u"no");
  }
  return TRUE;
}

DWORD Query(void*) {
  Journal("query -> 256");
  return kZulmoInterfaceVersion;
}

DWORD Create(void** instance) {
  if (instance == nullptr) return ERROR_INVALID_PARAMETER;
  *instance = nullptr;
  if (!Switch(kZulmoSwitchNullInstance)) {
    auto* i = new Instance;
    std::lock_guard<std::mutex> lock(Lock());
    Instances().insert(i);
    *instance = i;
  }
  Journal(std::string("create -> ") + (*instance != nullptr ? "instance" : "null"));
  return ERROR_SUCCESS;
}

DWORD Release(void* instance) {
  Journal("release");
  std::lock_guard<std::mutex> lock(Lock());
  auto* i = static_cast<Instance*>(instance);
  if (Instances().erase(i) != 0) delete i;
  return ERROR_SUCCESS;
}

DWORD GetPage(const ZulmoPageParams* params, HPROPSHEETPAGE* page, void* instance) {
  if (page != nullptr) *page = nullptr;
  auto* i = static_cast<Instance*>(instance);
  std::string printer;
  DWORD rc = ERROR_SUCCESS;
  if (params == nullptr || page == nullptr || !Live(i) || params->size != kZulmoParamsSize ||
      params->printerName == nullptr) {
    rc = ERROR_INVALID_PARAMETER;
  } else {
    std::u16string name(params->printerName, plat::WLenMax(params->printerName, kMaxPrinterChars));
    printer = plat::ToUtf8(name);
    if (Switch(kZulmoSwitchFailPage)) {
      rc = kPageFailed;
    } else {
      i->printer = name;
      i->colour = params->colour != 0;
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = g_module;
      psp.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
      psp.pfnDlgProc = PageProc;
      psp.lParam = reinterpret_cast<LPARAM>(i);
      *page = CreatePropertySheetPageW(&psp);
      if (*page == nullptr) rc = kPageFailed;
    }
  }
  Journal("page printer=\"" + printer + "\" record=" + (params != nullptr ? Hex(params, kZulmoParamsSize) : "-") +
          " -> " + std::to_string(rc));
  return rc;
}

const ZulmoInterface kInterface = {Query, Create, Release, GetPage};

}  // namespace

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    Journal("attach");
  } else if (reason == DLL_PROCESS_DETACH) {
    Journal("detach");
  }
  return TRUE;
}

KVDL_EXPORT DWORD WINAPI TBUIGetInterface(DWORD version, ZulmoInterface** table) {
  if (table == nullptr) return ERROR_INVALID_PARAMETER;
  *table = version == kZulmoInterfaceVersion && !Switch(kZulmoSwitchRefuseVersion)
               ? const_cast<ZulmoInterface*>(&kInterface)
               : nullptr;
  const DWORD rc = *table != nullptr ? ERROR_SUCCESS : kNotSupported;
  Journal("GetInterface " + std::to_string(version) + " -> " + std::to_string(rc));
  return rc;
}

KVDL_EXPORT DWORD WINAPI TBUIDisposeInterface(ZulmoInterface* table) {
  Journal("dispose");
  return table == &kInterface ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}
