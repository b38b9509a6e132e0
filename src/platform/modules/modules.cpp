// The module loader. Modules are shared objects found by Windows file name,
// or in-process modules registered by tests and the host. One loader lock
// (recursive, as DllMain may load further modules) guards the table.
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/files/file_replace.h"
#include "platform/modules/elf_section.h"
#include "platform/modules/folder_listing.h"
#include "platform/modules/loader_notices.h"
#include "platform/modules/resource_table.h"
#include "platform/files/path_cache.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

namespace {

inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

struct Registered {
  std::u16string fileName;
  std::u16string folder;  // Windows folder it appears in
  std::vector<plat::ModuleExport> exports;
  DllMainProc dllMain = nullptr;
  const void* resources = nullptr;
  std::size_t resourceSize = 0;
};

struct Module {
  std::u16string fileName;   // as found, for GetModuleHandle
  std::u16string winPath;    // for GetModuleFileName
  std::string hostPath;      // empty for in-process modules
  void* dl = nullptr;
  const Registered* reg = nullptr;
  DllMainProc dllMain = nullptr;
  std::vector<char> resources;
  mutable std::unique_ptr<plat::ResourceIndex> resourceIndex;  // built at the first lookup
  int refs = 0;
  bool dataOnly = false;
  bool staysMapped = false;  // a system library's image, kept after the last free
  plat::HostFileStamp file;  // the image file's stamp when staysMapped
  std::uint64_t fileEpoch = 0;  // the notice epoch that vouches for that stamp, or 0
};

std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex mu;
  return mu;
}
std::vector<std::unique_ptr<Module>>& Loaded() {
  static std::vector<std::unique_ptr<Module>> mods;
  return mods;
}
std::vector<std::unique_ptr<Registered>>& RegisteredModules() {
  static std::vector<std::unique_ptr<Registered>> regs;
  return regs;
}

// The image of a system library whose last reference went: kept mapped, as
// Windows keeps a system DLL's image section, so loading it again costs no
// mapping and relocation. It serves again only while its file is the same.
struct ResidentImage {
  void* dl = nullptr;
  DllMainProc dllMain = nullptr;
  std::vector<char> resources;
  plat::HostFileStamp file;
  std::uint64_t epoch = 0;  // the notice epoch that vouches for the stamp, or 0
};

std::map<std::string, ResidentImage>& ResidentImages() {
  static std::map<std::string, ResidentImage> images;
  return images;
}

// The platform's own system libraries. They keep no state of their own (it
// lives in the platform library) or empty it at their detach (UxTheme's open
// theme handles), so a reload finds what a fresh image would.
bool StaysMapped(const std::u16string& fileName) {
  static constexpr const char16_t* kStateless[] = {u"UserEnv.dll", u"compstui.dll", u"comctl32.dll",
                                                  u"shell32.dll", u"ole32.dll",   u"UxTheme.dll"};
  for (const char16_t* s : kStateless)
    if (plat::WEqualI(fileName, s)) return true;
  return false;
}

// The loader's change-notice epoch, read once for one load and only when
// the load asks for it (plat::detail::LoaderNoticeEpoch).
class LoadEpoch {
 public:
  std::uint64_t Get() {
    if (!read_) epoch_ = plat::detail::LoaderNoticeEpoch(), read_ = true;
    return epoch_;
  }

 private:
  bool read_ = false;
  std::uint64_t epoch_ = 0;
};

// Prepares a module about to be mapped from its host file: a system library
// notes the file's stamp and takes its kept image when the file is still the
// same (a stale image is unmapped). A kept image whose file the notices have
// watched, quiet, since its stamp was taken is the same file without a
// stamp. True when mod got a kept image.
bool TakeResidentImage(Module& mod, LoadEpoch& epoch) {
  if (!StaysMapped(mod.fileName)) return false;
  auto& images = ResidentImages();
  auto it = images.find(mod.hostPath);
  const std::uint64_t now = epoch.Get();
  bool same = false;
  if (it != images.end() && now != 0 && it->second.epoch == now) {
    mod.staysMapped = true;
    mod.file = it->second.file;
    mod.fileEpoch = now;
    same = true;
  } else {
    // The watch goes on before the stamp is taken, so a change after the
    // stamp moves the epoch on.
    const bool watched = now != 0 && plat::detail::LoaderWatchFile(mod.hostPath);
    mod.staysMapped = plat::StampHostFile(mod.hostPath, mod.file);
    mod.fileEpoch = watched ? now : 0;
    if (!mod.staysMapped || it == images.end()) return false;
    same = it->second.file == mod.file;
  }
  if (same) {
    mod.dl = it->second.dl;
    mod.dllMain = it->second.dllMain;
    mod.resources = std::move(it->second.resources);
  } else {
    dlclose(it->second.dl);
  }
  images.erase(it);
  return same;
}

// Keeps a system library's image after its last reference; false when the
// module is not one.
bool KeepResidentImage(Module& mod) {
  if (mod.dl == nullptr || !mod.staysMapped) return false;
  ResidentImages()[mod.hostPath] =
      ResidentImage{mod.dl, mod.dllMain, std::move(mod.resources), mod.file, mod.fileEpoch};
  return true;
}

Module* FromHandle(HMODULE h) {
  for (auto& m : Loaded())
    if (reinterpret_cast<HMODULE>(m.get()) == h) return m.get();
  return nullptr;
}

// The running program's folder; read once, as the program stays the same
// file for the life of the process.
const std::string& ProgramFolder() {
  static const std::string folder = [] {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
  }();
  return folder;
}

// A file of the given name beside the program. An answer found while the
// notices watched the folder holds while they stay quiet; any other is looked
// up in the folder's listing (checked against the folder's stamp).
std::string FindInProgramFolder(const std::u16string& name, LoadEpoch& epoch) {
  struct Found {
    std::string host;
    std::uint64_t epoch = 0;
  };
  static std::map<std::u16string, Found> found;
  const std::uint64_t now = epoch.Get();
  auto it = found.find(name);
  if (now != 0 && it != found.end() && it->second.epoch == now) return it->second.host;
  // The watch goes on before the names are read.
  const bool watched = now != 0 && plat::detail::LoaderWatchFolder(ProgramFolder());
  std::string host = plat::detail::FindInListedFolder(ProgramFolder(), name);
  if (watched) found[name] = Found{host, now};
  return host;
}

// The loader maps a path only to read the file it names (or its folder's
// presence): within the thread's stretch of reads the mapping answers from
// the stretch's look at the notices, and it never counts as a change
// (path_cache.h). missing, when given, tells that the path names no object.
bool MapForReading(std::u16string_view winPath, std::string& host, bool* missing = nullptr,
                   struct stat* st = nullptr, bool* haveStat = nullptr) {
  plat::detail::PathQuery q;
  q.readOnly = true;
  q.wantStat = st != nullptr;
  const bool ok = plat::detail::MapPathQuery(winPath, host, q);
  if (missing != nullptr) *missing = q.missing;
  if (haveStat != nullptr) *haveStat = q.haveStat;
  if (st != nullptr && q.haveStat) *st = q.st;
  return ok;
}

// A file of the given name in a folder of the machine, mapped as every path
// is (without regard to case, links kept inside the machine, a repeated miss
// answered by the path cache); only a file counts.
std::string FindInMachineFolder(const std::u16string& dir, const std::u16string& name) {
  std::string host;
  struct stat st;
  bool haveStat = false, missing = false;
  if (!MapForReading(dir + u"\\" + name, host, &missing, &st, &haveStat) || missing) return {};
  if (!haveStat && stat(host.c_str(), &st) != 0) return {};
  return S_ISREG(st.st_mode) ? host : std::string();
}

// The file name of a path, within the path's own text.
std::u16string_view FileNameOf(std::u16string_view p) {
  std::size_t s = p.find_last_of(u"\\/");
  return s == std::u16string_view::npos ? p : p.substr(s + 1);
}

std::u16string BaseName(std::u16string_view p) { return std::u16string(FileNameOf(p)); }

// The folder of a path, within the path's own text; empty for a bare name.
std::u16string_view FolderViewOf(std::u16string_view p) {
  std::size_t s = p.find_last_of(u"\\/");
  return s == std::u16string_view::npos ? std::u16string_view() : p.substr(0, s);
}

bool IsPath(std::u16string_view n) { return n.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The platform's own system libraries: built beside the programs, they stand
// for files of the system directory, so a load by their system-directory path
// finds them there too.
bool IsServedSystemDll(const std::u16string& name) {
  static constexpr const char16_t* kServed[] = {u"compstui.dll", u"UxTheme.dll", u"comctl32.dll"};
  const std::u16string_view base = FileNameOf(name);
  bool known = false;
  for (const char16_t* s : kServed) known = known || plat::WEqualI(base, s);
  if (!known) return false;
  std::string a, b;
  return MapForReading(FolderViewOf(name), a) && MapForReading(plat::SystemDirectory(), b) && a == b;
}

// Windows appends ".dll" to a name without an extension.
std::u16string WithExtension(std::u16string n) {
  if (FileNameOf(n).find(u'.') == std::u16string_view::npos) n += u".dll";
  return n;
}

const Registered* FindRegistered(const std::u16string& name, bool isPath) {
  const std::u16string_view base = FileNameOf(name);
  for (auto& r : RegisteredModules()) {
    if (!plat::WEqualI(base, r->fileName)) continue;
    if (!isPath) return r.get();
    const std::u16string folder = r->folder.empty() ? plat::SystemDirectory() : std::u16string();
    const std::u16string_view registeredIn = r->folder.empty() ? std::u16string_view(folder) : r->folder;
    const std::u16string_view want = FolderViewOf(name);
    std::string a, b;
    // A path spelled as the registered folder is mapped once: the two
    // mappings would be one.
    if (want == registeredIn) {
      if (MapForReading(registeredIn, a)) return r.get();
      continue;
    }
    if (MapForReading(registeredIn, a) && MapForReading(want, b) && a == b) return r.get();
  }
  return nullptr;
}

HMODULE Load(LPCWSTR rawName, DWORD flags) {
  if (!rawName || !*rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = WithExtension(rawName);
  bool isPath = IsPath(name);
  bool dataOnly = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());

  // A module named without a folder that the process already holds is the
  // one used, whatever folder it came from, as Windows' loaded-module list
  // answers before any search; only a module mapped to run counts.
  if (!isPath && !dataOnly) {
    for (auto& m : Loaded()) {
      if (!m->dataOnly && plat::WEqualI(m->fileName, name)) {
        ++m->refs;
        return reinterpret_cast<HMODULE>(m.get());
      }
    }
  }

  // Find the module: a registered one, or a file.
  const Registered* reg = FindRegistered(name, isPath);
  LoadEpoch epoch;
  std::string host;
  std::u16string winPath;
  if (!reg) {
    if (isPath && IsServedSystemDll(name)) host = FindInProgramFolder(BaseName(name), epoch);
    if (!host.empty()) {
      winPath = plat::SystemDirectory() + u"\\" + BaseName(name);
    } else if (isPath) {
      // A path the mapping found missing needs no further look.
      bool missing = false;
      if (!MapForReading(name, host, &missing) || missing || access(host.c_str(), R_OK) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      winPath = plat::UnmapPath(host);
    } else {
      host = FindInProgramFolder(name, epoch);
      if (!host.empty()) winPath = u"C:\\Program Files\\KVDL\\" + plat::FromUtf8(host.substr(host.rfind('/') + 1));
      for (const auto& dir : {plat::DriverDirectory(), plat::SystemDirectory()}) {
        if (!host.empty()) break;
        host = FindInMachineFolder(dir, name);
        if (!host.empty()) winPath = plat::UnmapPath(host);
      }
      if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
    }
  } else {
    winPath = (reg->folder.empty() ? plat::SystemDirectory() : reg->folder) + u"\\" + reg->fileName;
  }

  for (auto& m : Loaded()) {
    bool same = reg ? m->reg == reg : (!m->hostPath.empty() && m->hostPath == host);
    if (same && m->dataOnly == dataOnly) {
      ++m->refs;
      return reinterpret_cast<HMODULE>(m.get());
    }
  }

  auto mod = std::make_unique<Module>();
  mod->fileName = reg ? reg->fileName : plat::FromUtf8(host.substr(host.rfind('/') + 1));
  mod->winPath = winPath;
  mod->hostPath = host;
  mod->reg = reg;
  mod->refs = 1;
  mod->dataOnly = dataOnly;
  if (reg) {
    if (reg->resources)
      mod->resources.assign(static_cast<const char*>(reg->resources),
                            static_cast<const char*>(reg->resources) + reg->resourceSize);
    mod->dllMain = dataOnly ? nullptr : reg->dllMain;
  } else if (dataOnly || !TakeResidentImage(*mod, epoch)) {
    // A kept image comes with its resources and entry point; else mapped.
    plat::ReadElfSection(host, plat::kResourceSection, mod->resources);
    if (!dataOnly) {
      mod->dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!mod->dl) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
      }
      mod->dllMain = reinterpret_cast<DllMainProc>(dlsym(mod->dl, "DllMain"));
    }
  }
  Module* raw = mod.get();
  Loaded().push_back(std::move(mod));
  if (raw->dllMain && !raw->dllMain(reinterpret_cast<HINSTANCE>(raw), DLL_PROCESS_ATTACH, nullptr)) {
    // A DLL that refuses to attach is unloaded again without a detach.
    if (raw->dl) dlclose(raw->dl);
    auto& l = Loaded();
    l.erase(std::find_if(l.begin(), l.end(), [raw](auto& m) { return m.get() == raw; }));
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(raw);
}

// The pseudo-module of the running program (GetModuleHandleW(nullptr)).
Module& ProgramModule() {
  static Module prog = [] {
    Module m;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("program");
    m.hostPath = p;
    m.fileName = plat::FromUtf8(p.substr(p.rfind('/') + 1)) + u".exe";
    m.winPath = u"C:\\Program Files\\KVDL\\" + m.fileName;
    m.refs = 1;
    return m;
  }();
  return prog;
}

}  // namespace

namespace {

// A load that runs out of memory fails as Windows' does, with
// ERROR_NOT_ENOUGH_MEMORY; nothing of it stays in the table.
HMODULE LoadOrFail(LPCWSTR fileName, DWORD flags) {
  try {
    return Load(fileName, flags);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace

extern "C" HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadOrFail(fileName, 0); }
extern "C" HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD flags) { return LoadOrFail(fileName, flags); }
extern "C" HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string w = plat::Widen(fileName);
  return LoadOrFail(w.c_str(), 0);
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = FromHandle(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->refs > 0) return TRUE;
  if (m->dllMain) m->dllMain(module, DLL_PROCESS_DETACH, nullptr);
  if (m->dl && !KeepResidentImage(*m)) dlclose(m->dl);
  auto& l = Loaded();
  l.erase(std::find_if(l.begin(), l.end(), [m](auto& p) { return p.get() == m; }));
  return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = FromHandle(module);
  if (!m || m->dataOnly) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!procName || IS_INTRESOURCE(procName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* addr = nullptr;
  if (m->reg) {
    for (const auto& e : m->reg->exports)
      if (std::strcmp(e.name, procName) == 0) addr = e.address;
  } else if (m->dl) {
    addr = dlsym(m->dl, procName);
  }
  if (!addr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(addr);
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return reinterpret_cast<HMODULE>(&ProgramModule());
  std::u16string want = BaseName(WithExtension(moduleName));
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  for (auto& m : Loaded())
    if (!m->dataOnly && plat::WEqualI(m->fileName, want)) return reinterpret_cast<HMODULE>(m.get());
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

namespace {
const Module* AnyModule(HMODULE h) {
  if (!h || reinterpret_cast<Module*>(h) == &ProgramModule()) return &ProgramModule();
  return FromHandle(h);
}
}  // namespace

// Copies as Windows does: a short buffer gets a truncated, terminated name,
// the return value is the buffer size and the last error 122.
extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD cch) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  const Module* m = AnyModule(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buf || cch == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::size_t n = plat::WCopy(buf, cch, m->winPath);
  if (n < m->winPath.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return cch;
  }
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(n);
}

extern "C" DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD cch) {
  WCHAR wide[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(module, wide, MAX_PATH * 4);
  if (n == 0 || !buf || cch == 0) return 0;
  std::string s = plat::Narrow(std::u16string_view(wide, n));
  std::size_t k = std::min<std::size_t>(s.size(), cch - 1);
  std::memcpy(buf, s.data(), k);
  buf[k] = 0;
  if (k < s.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return cch;
  }
  return static_cast<DWORD>(k);
}

namespace plat {

void RegisterModule(std::u16string_view fileName, std::vector<ModuleExport> exports, DllMainProc dllMain,
                    const void* resources, std::size_t resourceSize, std::u16string_view folder) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  UnregisterModule(fileName);
  if (exports.empty() && !resources) return;
  auto r = std::make_unique<Registered>();
  r->fileName = std::u16string(fileName);
  r->folder = std::u16string(folder);
  r->exports = std::move(exports);
  r->dllMain = dllMain;
  r->resources = resources;
  r->resourceSize = resourceSize;
  RegisteredModules().push_back(std::move(r));
}

void UnregisterModule(std::u16string_view fileName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  auto& regs = RegisteredModules();
  for (auto it = regs.begin(); it != regs.end(); ++it) {
    if (!WEqualI((*it)->fileName, fileName)) continue;
    // Modules still loaded from it lose their registration, not their state.
    for (auto& m : Loaded())
      if (m->reg == it->get()) {
        m->reg = nullptr;
        m->dllMain = nullptr;
      }
    regs.erase(it);
    return;
  }
}

std::string ModuleHostPath(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  const Module* m = AnyModule(module);
  return m ? m->hostPath : std::string();
}

std::vector<std::string> ModuleExportNames(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::vector<std::string> names;
  const Module* m = AnyModule(module);
  if (!m) return names;
  if (m->reg) {
    for (const auto& e : m->reg->exports) names.push_back(e.name);
  } else if (!m->hostPath.empty()) {
    std::vector<std::string> all;
    ReadElfExports(m->hostPath, all);
    for (auto& n : all)
      if (m->dl && dlsym(m->dl, n.c_str())) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const void* ModuleResources(HMODULE module, std::size_t* size) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  const Module* m = AnyModule(module);
  if (!m || m->resources.empty()) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = m->resources.size();
  return m->resources.data();
}

const void* ModuleResources(HMODULE module, std::size_t* size, const ResourceIndex** index) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  *index = nullptr;
  const Module* m = AnyModule(module);
  if (!m || m->resources.empty()) {
    if (size) *size = 0;
    return nullptr;
  }
  if (!m->resourceIndex) {
    m->resourceIndex = std::make_unique<ResourceIndex>(ResourceBlob(m->resources.data(), m->resources.size()));
  }
  *index = m->resourceIndex.get();
  if (size) *size = m->resources.size();
  return m->resources.data();
}

int ModuleRefCount(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  const Module* m = FromHandle(module);
  return m ? m->refs : 0;
}

}  // namespace plat
