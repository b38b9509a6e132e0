// Small file operations of settings files and installer presets.
#include <string>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/files/files.h"
#include "platform/files/links.h"
#include "platform/text/machine.h"
#include "platform/sync/sync.h"
#include "platform/text/text.h"

namespace {

using kvdl_text::Bounded;

HANDLE OpenForReading(const WCHAR* path) {
  if (path == nullptr) return INVALID_HANDLE_VALUE;
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LastWriteTime(const WCHAR* path, ULONGLONG& out) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written{};
  bool ok = GetFileTime(file, nullptr, nullptr, &written) != FALSE;
  CloseHandle(file);
  out = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return ok;
}

}  // namespace

int EnvFileExists(const WCHAR* path) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int EnvIsPathGone(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 1;
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0;
}

int EnvDeleteFile(const WCHAR* path) {
  if (path == nullptr || !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  DeleteFileW(path);
  return 1;
}

int EnvCopyFile(const WCHAR* source, const WCHAR* target, int failIfExists) {
  if (source == nullptr || target == nullptr) return 0;
  return CopyFileW(source, target, failIfExists ? TRUE : FALSE) &&
                 SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL) &&
                 SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE)
             ? 1
             : 0;
}

int EnvIsLinkedName(const WCHAR* path) {
  if (path == nullptr) return 0;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
  // The name itself is opened (never what a link leads to) and asked how many
  // names its file has; a folder always counts one.
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  // Closed however the question ends.
  struct Opened {
    HANDLE h;
    ~Opened() { CloseHandle(h); }
  } opened{h};
  BY_HANDLE_FILE_INFORMATION info{};
  bool plain = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
               info.nNumberOfLinks <= 1;
  return plain ? 0 : 1;
}

int EnvDeleteFileNoFollow(const WCHAR* path) {
  if (path == nullptr || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
  if (!EnvIsLinkedName(path)) return EnvDeleteFile(path);
  return DeleteFileW(path) ? 1 : 0;
}

int EnvReplaceWithCopy(const WCHAR* source, const WCHAR* target) {
  if (source == nullptr || target == nullptr) return 0;
  if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) EnvDeleteFileNoFollow(target);
  return EnvCopyFile(source, target, 1);
}

int EnvCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode) {
  ULONGLONG a = 0, b = 0;
  if (!LastWriteTime(first, a) || !LastWriteTime(second, b)) return 0;
  return (mode == 0 ? a == b : b >= a) ? 1 : 0;
}

int EnvReadFileBytes(HANDLE file, void* buffer, DWORD count) {
  DWORD done = 0;
  if (!ReadFile(file, buffer, count, &done, nullptr) || done != count) return -1;
  return static_cast<int>(count);
}

int EnvWriteFileBytes(HANDLE file, const void* buffer, DWORD count) {
  DWORD done = 0;
  if (!WriteFile(file, buffer, count, &done, nullptr) || done != count) return -1;
  return static_cast<int>(count);
}

int EnvSyncDriverFile(const WCHAR* target, const WCHAR* sourceName, int type, SettingsContext* ctx) {
  return EnvSyncDriverFileEx(target, sourceName, type, ctx, 0);
}

int EnvSyncDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int type, SettingsContext* ctx,
                        int timeMode) {
  if (target == nullptr || ctx == nullptr) return 0;
  std::u16string_view name = sourceName != nullptr && sourceName[0] != 0 ? Bounded(sourceName, kMaxPathChars)
                                                                          : Bounded(StrGetLeafName(target), kMaxPathChars);
  std::u16string source(Bounded(CtxGetDriverDir(ctx), kMaxPathChars));
  if (source.empty()) return 0;
  source += name;

  // A relative target lies in the system directory and always compares by
  // "not older".
  std::u16string dest(Bounded(target, kMaxPathChars));
  if (dest.size() < 2 || dest[1] != u':') {
    std::u16string sys = kvdl_text::SystemDirText();
    if (sys.empty()) return 0;
    dest = sys + u"\\" + dest;
    timeMode = 1;
  }
  if (source.size() >= kMaxPathChars || dest.size() >= kMaxPathChars) return 0;
  if (plat::WEqualI(source, dest)) return 1;

  if (type == 1) {
    if (!EnvFileExists(source.c_str())) return 0;
    if (EnvFileExists(dest.c_str())) return 1;
    return EnvCopyFile(source.c_str(), dest.c_str(), 1);
  }
  // The target may lie in a folder every user writes in: it is replaced by a
  // new copy, never written through.
  if (!EnvFileExists(source.c_str()) || EnvCompareFileTimes(source.c_str(), dest.c_str(), timeMode)) return 0;
  return EnvReplaceWithCopy(source.c_str(), dest.c_str());
}
