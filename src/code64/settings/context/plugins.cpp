// The plug-in registry.
#include "code64/settings/context/plugins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/win32.h"

namespace {

// Registry key names hold at most 255 characters.
constexpr DWORD kRegNameChars = 256;
// Narrow paths and their wide forms: 260 units with the terminator.
constexpr int kPathBytes = 260;

// A MemAllocZero copy of a narrow text, or null.
char* DupText(const char* s) {
  // The block is zeroed and one byte longer than the text, so copying n bytes leaves it
  // terminated. The caller owns the copy and releases it with MemFree.
  std::size_t n = std::strlen(s);
  char* p = static_cast<char*>(MemAllocZero(n + 1));
  if (p != nullptr) std::memcpy(p, s, n);
  return p;
}

// Case-insensitive comparison of narrow texts (ASCII letters fold).
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter text; the two are equal only if both ended there, so
  // "ab" does not match "abc".
  return *a == *b;
}

std::u16string Wide(const char* s) { return plat::Widen(s); }

// Appends a pointer to a counted array of pointers (grown by MemAllocZero).
template <typename T>
bool Append(std::uint32_t* count, T*** rows, T* item) {
  // The new array is allocated before anything is changed. On failure the old rows stay valid and
  // the caller still owns item, which it must free.
  T** grown = static_cast<T**>(MemAllocZero((*count + 1) * sizeof(T*)));
  if (grown == nullptr) return false;
  // An empty list has no rows yet, so there is nothing to copy from.
  if (*count != 0) std::memcpy(grown, *rows, *count * sizeof(T*));
  grown[*count] = item;
  MemFree(*rows);
  *rows = grown;
  ++*count;
  return true;
}

bool IdListHas(const PluginIdList* list, const char* id) {
  for (std::uint32_t i = 0; list != nullptr && i < list->count; ++i)
    if (EqualNoCase(list->ids[i], id)) return true;
  return false;
}

bool AddId(PluginIdList** list, const char* id) {
  // The list is created with the first id, so a null list means that none was found. Later calls
  // extend the same list.
  if (*list == nullptr) {
    *list = static_cast<PluginIdList*>(MemAllocZero(sizeof(PluginIdList)));
    if (*list == nullptr) return false;
  }
  char* copy = DupText(id);
  if (copy == nullptr) return false;
  if (!Append(&(*list)->count, &(*list)->ids, copy)) {
    MemFree(copy);
    return false;
  }
  return true;
}

std::u16string KindKey(const char* kind) { return std::u16string(kPluginRegKey) + u"\\" + Wide(kind); }

// Step 1: the subkey names below the kind's key.
PluginIdList* RegistryIds(const char* kind) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KindKey(kind).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return nullptr;
  PluginIdList* ids = nullptr;
  WCHAR name[kRegNameChars];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExW replaces chars with the length of the name it returns, so the full capacity
    // must be set again before each call.
    DWORD chars = kRegNameChars;
    LSTATUS rc = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is passed over, while any other error, including the normal
    // end of the keys, leaves the loop.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    if (chars == 0 || chars > static_cast<DWORD>(kPluginIdMaxChars)) continue;
    name[chars] = 0;
    // Two bytes for each of up to 250 characters and a terminator make 501, enough for a
    // double-byte code page.
    char narrow[kPluginIdMaxChars * 2 + 1];
    StrWideToAnsiN(narrow, sizeof narrow, name, chars);
    // Running out of memory ends the search but keeps the ids gathered so far.
    if (!AddId(&ids, narrow)) break;
  }
  RegCloseKey(key);
  return ids;
}

std::string IniPath(const char* driverDir) { return std::string(driverDir) + "\\" + kPluginIniName; }

// Step 2: the list file's ids that the registry does not list.
PluginIdList* IniIds(const char* kind, const char* driverDir, const PluginIdList* registryIds) {
  std::string ini = IniPath(driverDir);
  // A missing Count reads as 0, and a value that turns negative as an int runs the loop no times
  // either.
  int count = static_cast<int>(GetPrivateProfileIntA(kind, "Count", 0, ini.c_str()));
  if (count > kPluginIniMaxCount) count = kPluginIniMaxCount;
  PluginIdList* ids = nullptr;
  for (int i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "PluginID%d", i);
    // The buffer holds 252 bytes, two more than the longest id. A longer id is cut by the call and
    // reported as 251, so the length test below rejects it instead of using a shortened id.
    char id[kPluginIdMaxChars + 2] = {};
    DWORD n = GetPrivateProfileStringA(kind, key, "", id, sizeof id, ini.c_str());
    // An id the registry already lists is skipped, whatever its letter case, so the registry's
    // entry wins over the list file's.
    if (n == 0 || n > static_cast<DWORD>(kPluginIdMaxChars) || IdListHas(registryIds, id)) continue;
    if (!AddId(&ids, id)) break;
  }
  return ids;
}

// A registry text value as narrow text when shorter than 252 bytes; null
// otherwise.
char* RegText(HKEY key, const WCHAR* valueName) {
  DWORD type = 0, size = 0;
  // This first query fetches only the type and the size, so an unsuitable value is turned away
  // before a buffer is filled.
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return nullptr;
  // A wide text of more than 252 characters cannot be shorter than 252 bytes
  // in narrow form either (at least one byte per character), so it is not
  // read at all.
  if (size > 2 * kPluginRegTextBytes) return nullptr;
  // A value of at most 504 bytes fills 252 units; the extra unit stays zero. Registry texts may be
  // stored without a terminator.
  WCHAR wide[kPluginRegTextBytes + 1] = {};
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(wide), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return nullptr;
  // size now holds the bytes actually read, and the text ends at its terminator or at that count,
  // whichever comes first.
  std::size_t chars = plat::WLenMax(wide, size / sizeof(WCHAR));
  std::string narrow = plat::Narrow(std::u16string_view(wide, chars));
  // The narrow form is measured with its terminator: 250 bytes count as 251 and pass, 251 count as
  // 252 and are refused.
  if (narrow.size() + 1 >= static_cast<std::size_t>(kPluginRegTextBytes)) return nullptr;
  return DupText(narrow.c_str());
}

DWORD RegDword(HKEY key, const WCHAR* valueName) {
  DWORD type = 0, value = 0, size = sizeof value;
  // A missing value, another type or another size reads as 0, so callers cannot tell it from a
  // stored 0.
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return 0;
  return value;
}

void FreeRecord(PluginRecord* r) {
  // Accepting null lets the failure paths hand over a record that was never allocated.
  if (r == nullptr) return;
  MemFree(r->id);
  MemFree(r->name);
  MemFree(r->installPath);
  MemFree(r);
}

// Keeps an install path only when it is safe to load from.
void SetInstallPath(PluginRecord* r, char* path) {
  // Takes ownership of path: it either ends up in the record or is freed here. A refused path
  // leaves the record listed with a null installPath, and the code that uses plug-ins passes such
  // records over.
  if (path != nullptr && !PlugIsSafeInstallPath(path)) {
    MemFree(path);
    path = nullptr;
  }
  r->installPath = path;
}

// Step 3: a record from a registry subkey; null when it does not open (or
// memory runs out: *failed).
PluginRecord* RegistryRecord(const char* kind, const char* id, bool* failed) {
  HKEY key = nullptr;
  std::u16string path = KindKey(kind) + u"\\" + Wide(id);
  // A subkey that does not open returns null without setting *failed, so PlugEnumerate leaves out
  // this plug-in and goes on. Running out of memory sets *failed and ends the whole enumeration.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  auto* r = static_cast<PluginRecord*>(MemAllocZero(sizeof(PluginRecord)));
  if (r != nullptr && (r->id = DupText(id)) != nullptr) {
    // A missing or overlong Name leaves the field null and is no failure.
    r->name = RegText(key, u"Name");
    SetInstallPath(r, RegText(key, u"InstallPath"));
    r->forceRaw = RegDword(key, u"ForceRAW");
    r->perPrinter = RegDword(key, u"PerPrinter");
  } else {
    FreeRecord(r);
    r = nullptr;
    *failed = true;
  }
  RegCloseKey(key);
  return r;
}

// Step 4: a record from the list file's section of the id.
PluginRecord* IniRecord(const char* id, const char* driverDir) {
  std::string ini = IniPath(driverDir);
  auto* r = static_cast<PluginRecord*>(MemAllocZero(sizeof(PluginRecord)));
  // Null from here means only that memory ran out, so no separate failure flag is needed and the
  // caller treats null as a failure.
  if (r == nullptr || (r->id = DupText(id)) == nullptr) {
    FreeRecord(r);
    return nullptr;
  }
  char text[kPluginRegTextBytes] = {};
  if (GetPrivateProfileStringA(id, "Name", "", text, sizeof text, ini.c_str()) > 0) r->name = DupText(text);
  char value[kPluginIniPathMaxChars + 2] = {};
  DWORD n = GetPrivateProfileStringA(id, "InstallPath", "", value, sizeof value, ini.c_str());
  // As with the ids, the buffer is two bytes longer than the limit, so a cut value reports 251 and
  // is refused. The value is relative to the driver directory: "plug\a.dll" below C:\drv becomes
  // C:\drv\plug\a.dll before it is checked.
  if (n > 0 && n <= static_cast<DWORD>(kPluginIniPathMaxChars))
    SetInstallPath(r, DupText((std::string(driverDir) + "\\" + value).c_str()));
  r->forceRaw = GetPrivateProfileIntA(id, "ForceRAW", 0, ini.c_str());
  r->perPrinter = GetPrivateProfileIntA(id, "PerPrinter", 0, ini.c_str());
  return r;
}

// The driver directory in narrow text without its trailing backslash.
std::string NarrowDriverDir(SettingsContext* ctx) {
  char dir[kPathBytes];
  StrWideToAnsi(dir, CtxGetDriverDir(ctx), kPathBytes);
  std::string d(dir);
  // IniPath and IniRecord add their own backslash, so a trailing one here would be doubled.
  if (!d.empty() && d.back() == '\\') d.pop_back();
  return d;
}

}  // namespace

bool PlugIsSafeInstallPath(const char* path) {
  if (path == nullptr) return false;
  WCHAR wide[kPathBytes];
  std::size_t n = std::strlen(path);
  // One of the 260 units is needed for the terminator, so 259 bytes is the longest path accepted.
  if (n >= static_cast<std::size_t>(kPathBytes)) return false;
  // The checks run on the wide form because in a double-byte code page the second byte of a
  // character can have the value of a backslash.
  StrAnsiToWideN(wide, kPathBytes, path, n);
  std::u16string_view p(wide);
  // "C:\p\a.dll" passes; "C:a.dll", which depends on the drive's current folder, and
  // "\\host\a.dll" do not.
  bool drive = p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
               p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
  // The search starts behind the drive's own colon. A further one, as in "C:\a.dll:x", would name
  // an alternate data stream of the file.
  if (!drive || p.find(u':', 2) != std::u16string_view::npos) return false;
  // No component may be "..".
  std::size_t start = 3;
  while (start <= p.size()) {
    std::size_t end = p.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = p.size();
    if (p.substr(start, end - start) == u"..") return false;
    start = end + 1;
  }
  return true;
}

int PlugFreeList(PluginList* list) {
  if (list == nullptr) return 1;
  // Each record goes first, then the array holding the pointers, then the list itself.
  for (std::uint32_t i = 0; i < list->count; ++i) FreeRecord(list->rows[i]);
  MemFree(list->rows);
  MemFree(list);
  return 1;
}

int PlugFreeIdList(PluginIdList* list) {
  if (list == nullptr) return 1;
  for (std::uint32_t i = 0; i < list->count; ++i) MemFree(list->ids[i]);
  MemFree(list->ids);
  MemFree(list);
  return 1;
}

PluginList* PlugEnumerate(const char* kind, const char* driverDir) {
  if (kind == nullptr || driverDir == nullptr) return nullptr;
  // The registry is read first because IniIds needs its ids to leave out duplicates.
  PluginIdList* regIds = RegistryIds(kind);
  PluginIdList* iniIds = IniIds(kind, driverDir, regIds);
  PluginList* list = nullptr;
  bool failed = false;
  // With no ids at all the list stays null and failed stays false, so null is also the normal
  // answer for no plug-ins.
  if ((regIds != nullptr || iniIds != nullptr) &&
      (list = static_cast<PluginList*>(MemAllocZero(sizeof(PluginList)))) == nullptr)
    failed = true;
  for (std::uint32_t i = 0; !failed && regIds != nullptr && i < regIds->count; ++i) {
    PluginRecord* r = RegistryRecord(kind, regIds->ids[i], &failed);
    // When Append fails, the record is in no list yet and must be freed here; PlugFreeList would
    // not reach it.
    if (r != nullptr && !Append(&list->count, &list->rows, r)) {
      FreeRecord(r);
      failed = true;
    }
  }
  for (std::uint32_t i = 0; !failed && iniIds != nullptr && i < iniIds->count; ++i) {
    PluginRecord* r = IniRecord(iniIds->ids[i], driverDir);
    if (r == nullptr || !Append(&list->count, &list->rows, r)) {
      FreeRecord(r);
      failed = true;
    }
  }
  // The records hold their own copies of the ids, so both id lists can go whatever the outcome.
  PlugFreeIdList(regIds);
  PlugFreeIdList(iniIds);
  // The result is all or nothing: after a failure the rows already built are dropped too.
  if (failed) {
    PlugFreeList(list);
    return nullptr;
  }
  return list;
}

int PlugIsZulmoListed(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  DWORD count = 0;
  if (!PrnGetData(ctx->printer, &count, sizeof count, kPluginIdCountValue)) return 0;
  std::u16string zulmo = Wide(kZulmoPluginId);
  for (DWORD i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PluginID%u", static_cast<unsigned>(i));
    // The buffer has 131 units but only 260 bytes, 130 units, are offered to the call, so the last
    // unit stays zero and ends the text.
    WCHAR id[kPluginIdValueBytes / sizeof(WCHAR) + 1] = {};
    // An entry that cannot be read ends the search with 0; later entries are not tried.
    if (!PrnGetData(ctx->printer, id, kPluginIdValueBytes, Wide(name).c_str())) return 0;
    // This comparison is exact, while PlugGetZulmoPath ignores letter case.
    if (zulmo == id) return 1;
  }
  return 0;
}

int PlugGetZulmoPath(SettingsContext* ctx, char* buffer) {
  if (ctx == nullptr) return 0;
  // The temporary string with the directory lives until the call has returned, so its c_str()
  // stays valid throughout.
  PluginList* list = PlugEnumerate(kPluginKindZulmo, NarrowDriverDir(ctx).c_str());
  int found = 0;
  for (std::uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    const PluginRecord* r = list->rows[i];
    if (!EqualNoCase(r->id, kZulmoPluginId)) continue;
    // The first row with the id decides, and the search ends there even when it has no install
    // path. A null buffer asks only whether there is one.
    if (r->installPath != nullptr) {
      if (buffer != nullptr) {
        // Clearing 260 bytes and copying at most 259 keeps the result terminated.
        std::memset(buffer, 0, kPathBytes);
        std::strncpy(buffer, r->installPath, kPathBytes - 1);
      }
      found = 1;
    }
    break;
  }
  PlugFreeList(list);
  return found;
}

void PlugApplyUiControlFlags(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  PluginList* list = PlugEnumerate(kPluginKindUiControl, NarrowDriverDir(ctx).c_str());
  bool claimed[2] = {false, false};
  // Indexes match claimed: 0 is the copy guard, 1 the watermark.
  const std::uint32_t functions[2] = {UiCtrlFunctionCopyGuard, UiCtrlFunctionWaterMark};
  for (std::uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    const PluginRecord* r = list->rows[i];
    if (r->installPath == nullptr) continue;
    HMODULE module = LoadLibraryW(Wide(r->installPath).c_str());
    if (module == nullptr) continue;
    auto get = reinterpret_cast<UiCtrlGetInterfaceProc>(GetProcAddress(module, kUiCtrlGetExport));
    auto dispose = reinterpret_cast<UiCtrlDisposeInterfaceProc>(GetProcAddress(module, kUiCtrlDisposeExport));
    void* raw = nullptr;
    UiControlInterface* iface = nullptr;
    // The interface is requested only when both exports exist, because one that was handed out
    // must also be given back.
    if (get != nullptr && dispose != nullptr && get(kUiCtrlVersion, &raw) &&
        (iface = static_cast<UiControlInterface*>(raw)) != nullptr) {
      void* instance = nullptr;
      BOOL opened = iface->open(ctx->printer, &instance);
      if (opened && instance != nullptr) {
        for (int f = 0; f < 2; ++f) {
          std::uint32_t answer = 0;
          // A function already claimed is not asked about again, so one claim from any plug-in is
          // enough. answer starts at 0 for each question, so a call that succeeds without setting
          // it claims nothing.
          if (!claimed[f] && iface->ask(instance, functions[f], &answer) && answer != 0) claimed[f] = true;
        }
      }
      // The order is close, dispose, then FreeLibrary, since the first two run code inside the
      // module.
      if (opened) iface->close(instance);
      dispose(iface);
    }
    FreeLibrary(module);
  }
  PlugFreeList(list);
  // Both claim items are written on each run, so a claim from an earlier run does not linger. The
  // function's own switch is only turned off on a claim and is not turned back on here.
  CtxSetItemValue(ctx, item::kdmFunc2SelectUICtrlCopyGuard, claimed[0] ? 1 : 0);
  if (claimed[0]) CtxSetItemValue(ctx, item::kdmFuncSelectCopyProtect, 0);
  CtxSetItemValue(ctx, item::kdmFunc2SelectUICtrlWaterMark, claimed[1] ? 1 : 0);
  if (claimed[1]) CtxSetItemValue(ctx, item::kdmFuncSelectWaterMark, 0);
}
