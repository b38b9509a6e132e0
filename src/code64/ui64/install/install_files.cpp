// File utilities of installation.
#include "code64/ui64/install/install_files.h"

#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;

// Creates directories, deletes files by pattern, clears the read-only attribute, copies files by
// mode and writes ini values without changing the file's time. Paths are cut to a bounded length
// and tested before the file system is touched. Deleting and clearing attributes both ask
// EnvIsLinkedName first, so that a linked name is not treated like an ordinary file.
// EnvCopyFileByMode decides whether a copy is due and leaves the copying to EnvCopyFile or
// EnvReplaceWithCopy.
bool HasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

// Directories count too, since only the presence of the name is asked.
bool NameExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The ini opened as the write needs it: read and write, unshared, made when
// missing.
HANDLE OpenIni(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int EnvCreateDirectory(const WCHAR* path) {
  if (path == nullptr) return 0;
  // Makes the last level only; a missing parent ends in 0.
  if (CreateDirectoryW(path, nullptr)) return 1;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

int EnvDeleteMatchingFiles(const WCHAR* pattern) {
  std::u16string_view text = Bounded(pattern, kMaxPathChars);
  std::size_t cut = text.rfind(u'\\');
  if (text.empty() || cut == std::u16string_view::npos) return 0;
  // The search returns bare names, so the folder is kept with its backslash to rebuild full paths:
  // "C:\a\*.dll" gives "C:\a\".
  std::u16string folder(text.substr(0, cut + 1));
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(std::u16string(text).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int any = 0;
  do {
    std::u16string_view name = Bounded(data.cFileName, MAX_PATH);
    // In a do-while loop, continue jumps to the condition, so the search still moves on to the
    // next name.
    if (name == u"." || name == u"..") continue;
    std::u16string path = folder + std::u16string(name);
    if (path.size() >= static_cast<std::size_t>(kMaxPathChars)) continue;
    if (EnvIsLinkedName(path.c_str())) {
      // Only this name goes; what it leads to keeps its attributes.
      if (DeleteFileW(path.c_str())) any = 1;
    } else if (SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
      DeleteFileW(path.c_str());
      any = 1;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return any;
}

int EnvClearReadOnly(const WCHAR* path) {
  if (path == nullptr) return 1;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      EnvIsLinkedName(path))
    return 1;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is masked out and used only when nothing else
  // remains: read-only with hidden (3) leaves hidden (2), read-only alone (1) leaves 0 and becomes
  // normal.
  DWORD kept = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(path, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  return 1;
}

int EnvCopyFileByMode(const WCHAR* target, const WCHAR* source, int mode) {
  // Both paths need a drive letter, so relative and "\\server" paths are refused.
  if (!HasDrive(target) || !HasDrive(source)) return 0;
  std::u16string_view to = Bounded(target, kMaxPathChars), from = Bounded(source, kMaxPathChars);
  if (to.size() >= static_cast<std::size_t>(kMaxPathChars) || from.size() >= static_cast<std::size_t>(kMaxPathChars))
    return 0;
  // A file copied onto itself counts as done. The comparison ignores case and looks at the text of
  // the paths only.
  if (plat::WEqualI(to, from)) return 1;
  if (!EnvFileExists(source)) return 0;
  if (mode == kCopyWhenMissing) {
    if (NameExists(target)) return 1;
    return EnvCopyFile(source, target, 1);
  }
  // A nonzero comparison answers 0 with nothing copied, so in this mode 0 does not always mean a
  // failed copy.
  if (EnvCompareFileTimes(source, target, 0)) return 0;
  return EnvReplaceWithCopy(source, target);
}

int UiSyncDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int copyMode, SettingsContext* ctx,
                       int timeMode) {
  return EnvSyncDriverFileEx(target, sourceName, copyMode, ctx, timeMode);
}

BOOL IniWriteKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath) {
  FILETIME written{};
  bool haveTime = false;
  if (iniPath != nullptr) {
    HANDLE file = OpenIni(iniPath);
    if (file != INVALID_HANDLE_VALUE) {
      haveTime = GetFileTime(file, nullptr, nullptr, &written) != FALSE;
      // Closed before the write: the handle is unshared and would keep the ini writer from opening
      // the file.
      CloseHandle(file);
    }
  }
  BOOL answer = IniWriteString(section, key, value, iniPath);
  // The time is put back only when it was read. The answer remains that of the write, even if
  // restoring the time fails.
  if (haveTime) {
    HANDLE file = OpenIni(iniPath);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, nullptr, nullptr, &written);
      CloseHandle(file);
    }
  }
  return answer;
}
