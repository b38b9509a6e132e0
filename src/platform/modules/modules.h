// The module loader: the driver DLLs and the package's outside components are
// shared objects named as on Windows ("kvdlui.dll"), loaded by file name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

extern "C" {
// A bare file name is looked for, without regard to case, in the folder of
// the running program, then the driver directory, then the system directory;
// a path is taken as given, except that the platform's own system libraries
// (compstui.dll, UxTheme.dll, comctl32.dll), built beside the program, are
// found there also by their system-directory path. DllMain(DLL_PROCESS_ATTACH) runs on the first
// load, DLL_PROCESS_DETACH when the last reference is freed.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD cch);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD cch);
}

namespace plat {

// An export of an in-process module.
struct ModuleExport {
  const char* name;
  void* address;
};

// Registers an in-process module under a file name (for example a stand-in of
// an outside component inside a test). It loads like a file of that name
// found in the given Windows folder (the system directory when empty), takes
// part in reference counting, and may carry a resource blob (see
// resources.h). Registering a name again replaces it; an empty export list
// removes it.
void RegisterModule(std::u16string_view fileName, std::vector<ModuleExport> exports,
                    DllMainProc dllMain = nullptr, const void* resources = nullptr,
                    std::size_t resourceSize = 0, std::u16string_view folder = {});
void UnregisterModule(std::u16string_view fileName);

// The host path a loaded module came from (empty for in-process modules).
std::string ModuleHostPath(HMODULE module);

// Exported function names of a loaded module, sorted.
std::vector<std::string> ModuleExportNames(HMODULE module);

// The resource blob a module carries, or null.
const void* ModuleResources(HMODULE module, std::size_t* size);
// The same with the module's resource index, built at the first call and
// kept while the module stays loaded (null without a blob).
class ResourceIndex;
const void* ModuleResources(HMODULE module, std::size_t* size, const ResourceIndex** index);

// Reference count of a loaded module (0 when not loaded).
int ModuleRefCount(HMODULE module);

}  // namespace plat
