// The settings directory of installation.
#include "code64/ui64/install/settings_dir.h"

#include <string>
#include <string_view>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/dir_security.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/install_tests.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutPathResult;

using KnownFolderPathProc = HRESULT (*)(const void*, DWORD, HANDLE, LPWSTR*);
using TaskMemFreeProc = void (*)(LPVOID);

// FOLDERID_LocalAppDataLow {A520A1A4-1780-4FF6-BD18-167343C5AF16}.
constexpr BYTE kLocalAppDataLowId[16] = {0xA4, 0xA1, 0x20, 0xA5, 0x80, 0x17, 0xF6, 0x4F,
                                         0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16};

// The first three characters of the system directory are its drive root: "C:\Windows\System32"
// gives "C:\", and the folder name is added to that. A shorter text has no root to take and gives
// an empty path.
std::u16string DefaultDir() {
  std::u16string sys = kvdl_text::SystemDirText();
  if (sys.size() < 3) return {};
  return sys.substr(0, 3) + kSettingsFolderName;
}

// Hidden, owner and access on the directory itself, once it stands as a
// folder of its own.
int PrepareDir(std::u16string_view found) {
  if (found.empty()) return 0;
  std::u16string dir(found);
  if (!EnvCreateDirectory(dir.c_str())) return 0;
  // The attributes are read back because the creation step also accepts a name that already
  // exists. Without this test a file or a link of that name would be hidden and given the new
  // owner and access.
  DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      EnvIsLinkedName(dir.c_str()))
    return 0;
  // This call sets the attributes as a whole rather than adding one, so a read-only or system mark
  // on an existing folder is dropped.
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_HIDDEN);
  EnvSetDirOwner(dir.c_str(), DirApplySelfOnly);
  EnvSetDirAccess(dir.c_str(), DirApplySelfOnly);
  // The answer says that the folder stands. The results of the three calls above do not enter into
  // it.
  return 1;
}

// A path made full and comparable: "." and ".." resolved, no trailing
// backslash, case folded. Empty when it cannot be made.
std::u16string Canonical(const WCHAR* path) {
  WCHAR full[kMaxPathChars] = {};
  DWORD n = GetFullPathNameW(path, kMaxPathChars, full, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs instead of a length,
  // so a number at or above the capacity is a failure just as 0 is.
  if (n == 0 || n >= static_cast<DWORD>(kMaxPathChars)) return {};
  std::u16string out(full, n);
  for (WCHAR& c : out) c = c == u'/' ? u'\\' : plat::WFold(c);
  while (out.size() > 3 && out.back() == u'\\') out.pop_back();
  // Stripping stops at three characters, so a root such as "C:\" keeps its backslash. Within
  // relies on that when the outer path is a root.
  return out;
}

// Whether one path is the other or lies inside it.
bool Within(const std::u16string& inner, const std::u16string& outer) {
  // A common beginning is not enough, since the match must end at a separator: "C:\AB" begins with
  // "C:\A" but the next character is "B", so it lies outside. Both paths must be Canonical results
  // and not empty, as back() needs a character.
  if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || outer.back() == u'\\' || inner[outer.size()] == u'\\';
}

}  // namespace

int PrnGetSettingsDirEx(WCHAR* buffer, int size, HANDLE printer, const PRINTER_INFO_2W* info) {
  return PrnGetSettingsDirFor(buffer, size, printer, PrnInfoIsRemote(info) != 0);
}

int EnvGetDefaultSettingsDir(WCHAR* buffer, int size) { return PutPathResult(buffer, size, DefaultDir()); }

int EnvGetUserProfileDirNoFallback(WCHAR* buffer, int size, HANDLE printer) {
  return EnvGetUserProfileDirEx(buffer, size, printer, 1);
}

int EnvGetLocalAppDataLow(WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  // Both functions are looked up at run time, so a library or export that is not there leads to
  // the answer 0.
  auto known = shell != nullptr ? reinterpret_cast<KnownFolderPathProc>(GetProcAddress(shell, "SHGetKnownFolderPath"))
                                : nullptr;
  auto release = ole != nullptr ? reinterpret_cast<TaskMemFreeProc>(GetProcAddress(ole, "CoTaskMemFree")) : nullptr;
  int answer = 0;
  // The answer is asked for only when it can be freed again.
  if (known != nullptr && release != nullptr) {
    LPWSTR path = nullptr;
    if (known(kLocalAppDataLowId, 0, nullptr, &path) == S_OK && path != nullptr) {
      std::u16string_view text = Bounded(path, kMaxPathChars);
      // The strict comparison leaves room for the terminator: a size of 10 takes at most 9
      // characters.
      if (text.size() < static_cast<std::size_t>(size) && text.size() < static_cast<std::size_t>(kMaxPathChars))
        answer = kvdl_text::PutText(buffer, static_cast<std::size_t>(size), text) ? 1 : 0;
    }
    // The path is released whether or not the call succeeded, as SHGetKnownFolderPath asks of its
    // caller; CoTaskMemFree accepts null.
    release(path);
  }
  // The libraries go last, because both function pointers lead into them.
  if (ole != nullptr) FreeLibrary(ole);
  if (shell != nullptr) FreeLibrary(shell);
  return answer;
}

int PrnPrepareSettingsDir(HANDLE printer) {
  WCHAR dir[kMaxPathChars] = {};
  int n = PrnFindSettingsDir(dir, kMaxPathChars, printer);
  // A failed search gives length 0 and so an empty text, which PrepareDir refuses before it
  // touches the disk.
  return PrepareDir(Bounded(dir, static_cast<std::size_t>(n)));
}

int CtxPrepareSettingsDir(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR dir[kMaxPathChars] = {};
  int n = CtxFindSettingsDir(dir, kMaxPathChars, ctx);
  return PrepareDir(Bounded(dir, static_cast<std::size_t>(n)));
}

int PrnSecureSettingsDir(HANDLE printer) {
  WCHAR dir[kMaxPathChars] = {};
  if (PrnFindSettingsDir(dir, kMaxPathChars, printer) == 0) return 0;
  // The flag 0, unlike the DirApplySelfOnly of PrepareDir, takes in the files directly in the
  // directory as well.
  EnvSetDirOwner(dir, 0);
  return EnvSetDirAccess(dir, 0);
}

void InstSecureSettingsDir(SettingsContext* ctx) {
  // Systems before Windows 2000 kept no settings directory of this form.
  if (ctx != nullptr && EnvIsNT5OrLater()) PrnSecureSettingsDir(ctx->printer);
}

int EnvRemoveDefaultSettingsDir(HANDLE printer, void*) {
  WCHAR dir[kMaxPathChars] = {}, live[kMaxPathChars] = {};
  if (EnvGetDefaultSettingsDir(dir, kMaxPathChars) == 0 || PrnFindSettingsDir(live, kMaxPathChars, printer) == 0)
    return 0;
  // The tree goes only when the settings in use lie wholly outside it.
  std::u16string defaultPath = Canonical(dir), livePath = Canonical(live);
  // Within is asked in both directions: settings inside the default tree would be deleted with it,
  // and a default tree inside the live directory is part of what is in use. A path that could not
  // be made canonical also stops the removal.
  if (defaultPath.empty() || livePath.empty() || Within(livePath, defaultPath) || Within(defaultPath, livePath))
    return 0;
  // A link is handled here because EnvRemoveTree answers 0 for one. RemoveDirectoryW then takes
  // away the link and leaves its target alone.
  DWORD attributes = GetFileAttributesW(dir);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return RemoveDirectoryW(dir) ? 1 : 0;
  if (EnvRemoveTree(dir) != 1) return 0;
  // RemoveDirectoryW takes only an empty directory, so anything EnvRemoveTree had to leave behind
  // makes the answer 0.
  return RemoveDirectoryW(dir) ? 1 : 0;
}

int EnvRemoveTree(const WCHAR* dir) {
  std::u16string_view text = Bounded(dir, kMaxPathChars);
  if (text.empty() || text.size() >= static_cast<std::size_t>(kMaxPathChars)) return 0;
  std::u16string base(text);
  if (EnvIsLinkedName(base.c_str())) return 0;
  if (base.back() != u'\\') base += u'\\';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((base + u"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    std::u16string_view name = Bounded(data.cFileName, MAX_PATH);
    // Entering "." or ".." would send the recursion back into this folder or up into its parent.
    // In this loop, continue still goes on to FindNextFileW.
    if (name == u"." || name == u"..") continue;
    std::u16string path = base + std::u16string(name);
    if (path.size() >= static_cast<std::size_t>(kMaxPathChars)) continue;
    DWORD attributes = data.dwFileAttributes;
    // This test must come before the plain directory test, since a link to a directory carries
    // both attributes and would otherwise have its target emptied.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link goes itself; what it leads to is never entered.
      if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The answer is not needed: if something is left inside, the next call fails, the folder
      // stays and the walk goes on with the next entry.
      EnvRemoveTree(path.c_str());
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return 1;
}
