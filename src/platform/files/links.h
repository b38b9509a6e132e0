// Symbolic and hard links inside the machine. A symbolic link's target is a
// Windows path of the machine (absolute, or relative to the link's folder);
// a link whose target lies outside the machine folder cannot be made, and
// one placed from the host is refused when a path leads through it (as
// MapPath says). GetFileAttributesW and the find calls report a symbolic
// link with FILE_ATTRIBUTE_REPARSE_POINT (and FILE_ATTRIBUTE_DIRECTORY when
// it leads to a folder); every other call follows it, except CreateFileW
// with FILE_FLAG_OPEN_REPARSE_POINT, which opens the link itself, and
// DeleteFileW and RemoveDirectoryW, which remove the link and leave its
// target. Making a symbolic link needs an administrator, unless
// SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE is given (developer mode is on
// on this machine); otherwise ERROR_PRIVILEGE_NOT_HELD.
#pragma once
#include "platform/files/files.h"
#include "platform/types.h"

inline constexpr DWORD SYMBOLIC_LINK_FLAG_DIRECTORY = 0x1;
inline constexpr DWORD SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE = 0x2;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

extern "C" {
// ERROR_ALREADY_EXISTS when the link's name exists, ERROR_PATH_NOT_FOUND when
// its folder is missing, ERROR_ACCESS_DENIED for a target outside the machine.
BOOLEAN CreateSymbolicLinkW(LPCWSTR symlinkFileName, LPCWSTR targetFileName, DWORD flags);
// A second name of an existing file (not a folder: ERROR_ACCESS_DENIED).
// ERROR_ALREADY_EXISTS when the new name exists.
BOOL CreateHardLinkW(LPCWSTR fileName, LPCWSTR existingFileName, LPSECURITY_ATTRIBUTES security);
// Attributes, times, size, link count and the file's index (its inode) and
// volume of an open handle.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
}

namespace plat {
// The target of a symbolic link as a Windows path (for kvdlhost); empty when
// the path is not a symbolic link of the machine.
std::u16string SymbolicLinkTarget(const std::u16string& winPath);
}  // namespace plat
