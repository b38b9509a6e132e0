// Shared inside the file area (files*.cpp, file_*.cpp): path checks, error
// mapping, the attribute table and the file object behind a file handle. The
// profile API, which rewrites ini files whole, also keeps their attribute
// rows.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_security.h"
#include "platform/files/files.h"
#include "platform/files/path_cache.h"

namespace plat::detail {

// The object behind a file handle.
struct FileObject {
  int fd = -1;
  DWORD access = 0;   // generic rights expanded to FILE_* rights
  std::string host;   // host path at open time
  bool folder = false;
  bool link = false;  // a symbolic link itself (FILE_FLAG_OPEN_REPARSE_POINT)
  // The status the open read, kept for the file status scope it was opened
  // in (file_status_scope.h); scope 0: none kept.
  std::uint64_t statusScope = 0;
  struct stat keptStatus {};
};
// The file object of a handle, or null with ERROR_INVALID_HANDLE.
FileObject* FileFromHandle(HANDLE h);
// Keeps the status the open of a file for reading only read from its
// descriptor, when the calling thread is within a file status scope.
void KeepOpenStatus(FileObject& f, const struct stat& st);
// Whether f's kept status answers the calling thread: f was opened within
// the thread's current outermost file status scope, which still lives.
bool KeptStatusServes(const FileObject& f);

// Maps a caller's Windows path for a file call (null, empty and overlong
// paths refused); false with the last error set.
bool MapFilePath(LPCWSTR path, std::string& host);
// MapFilePath with what the query asks of the path cache (path_cache.h).
bool MapFilePathQuery(LPCWSTR path, std::string& host, PathQuery& q);
// Opens a caller's path through the path cache in one call beneath the
// machine folder: the descriptor, or -1 (last error untouched) when the path
// is not cached or the open fails, and the caller takes the full way.
// missingError, when given, receives the error of a path cached as missing
// (0 otherwise).
int OpenCachedFile(LPCWSTR path, std::string& host, int flags, struct stat& st,
                   std::uint32_t* missingError = nullptr);
// Whether a host path is the root folder of a drive or a UNC share (never
// removed, renamed or replaced).
bool IsVolumeRoot(const std::string& host);
// The error for a host path that does not exist: ERROR_FILE_NOT_FOUND when
// its folder exists, ERROR_PATH_NOT_FOUND otherwise.
DWORD MissingError(const std::string& host);
// The error for a path a mapping found missing: the one the path cache knew,
// else MissingError.
DWORD MissingError(const std::string& host, const PathQuery& q);
// A Windows error for a failed host call on host: plat::ErrnoToError, with a
// missing path told apart by MissingError.
DWORD ErrnoError(int err, const std::string& host);

ULONGLONG FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(ULONGLONG ft);

// One row of the attribute table.
struct StoredAttributes {
  DWORD attributes = 0;  // the stored bits only (kStoredFileBits / kStoredFolderBits)
  bool hasCreation = false;
  ULONGLONG creation = 0;
  std::string descriptor;  // the security descriptor's text form; empty: none kept
};

// A file's security descriptor as kept: SIDs in text form ("S-1-5-18").
struct FileAce {
  BYTE flags = 0;
  ACCESS_MASK mask = 0;
  std::string sid;
};
struct FileDescriptor {
  std::string owner;     // empty: not set
  bool hasDacl = false;  // false: no DACL (every access)
  std::vector<FileAce> dacl;
};
// Longest descriptor text and most entries a DACL may have: a kept
// descriptor beyond them is damaged and refused.
inline constexpr std::size_t kMaxDescriptorText = 4096;
inline constexpr std::size_t kMaxAces = 64;
// The text form: "o=<sid>" and "d=<ace>,<ace>..." joined by ';', each ace
// "<flags hex>/<mask hex>/<sid>". Parsing checks every length and number and
// refuses the whole text on any fault.
bool ParseDescriptorText(std::string_view text, FileDescriptor& out);
std::string FormatDescriptorText(const FileDescriptor& d);
// The descriptor a new object at host takes (see file_security.h): its text
// in text (empty when none is kept), or false with the last error set for
// security attributes that are refused.
bool DescriptorForNew(const std::string& host, bool folder, const SECURITY_ATTRIBUTES* sa, std::string& text);
// Rights a change needs on an object (FILE_WRITE_DATA, FILE_WRITE_ATTRIBUTES
// and these), checked against its kept DACL.
inline constexpr ACCESS_MASK kRightAddFile = 0x0002;          // FILE_ADD_FILE, on a folder
inline constexpr ACCESS_MASK kRightAddSubfolder = 0x0004;     // FILE_ADD_SUBDIRECTORY
inline constexpr ACCESS_MASK kRightDelete = 0x00010000;       // DELETE
// Whether the calling identity holds every right of need on the object at
// host (inode ino): an object without a kept DACL grants everything, as
// Windows does for a null DACL; otherwise the rights come from the entries
// (not inherit-only) whose SID stands for the caller: Everyone, Users, its
// own, Administrators for an administrator, SYSTEM for the spooler. So a
// plain user may not change a file that only administrators may write, as
// on Windows (a system folder's files), whatever the host's own user.
bool CallerHolds(const std::string& host, ino_t ino, ACCESS_MASK need);
// Whether the caller may make a new file or folder at host: the rights to
// add one to its folder (a missing folder is left to the call's own error).
bool CallerMayCreate(const std::string& host, bool folder);
// CallerMayCreate, then DescriptorForNew, reading the folder once: false
// with the last error set (ERROR_ACCESS_DENIED when the caller may not add
// to the folder).
bool MayCreateWithDescriptor(const std::string& host, bool folder, const SECURITY_ATTRIBUTES* sa, std::string& text);
inline constexpr DWORD kStoredFileBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
inline constexpr DWORD kStoredFolderBits = kStoredFileBits | FILE_ATTRIBUTE_READONLY;

// The whole attribute table, read once (for listing a folder).
struct AttributeTable {
  struct Row {
    ino_t ino = 0;
    StoredAttributes stored;
  };
  std::map<std::string, Row> rows;  // by path relative to the machine folder
  StoredAttributes Find(const std::string& host, ino_t ino) const;
};
AttributeTable LoadAttributeTable();
// The table's text form (one row a line, see file_attributes.cpp); parsing
// skips malformed rows.
void ParseAttributeTable(std::string_view data, AttributeTable& table);
std::string FormatAttributeTable(const AttributeTable& table);

// The row of one object (an empty row when none is stored, or when the row
// belongs to an earlier object of that name: rows carry the inode number).
StoredAttributes LoadStored(const std::string& host, ino_t ino);
// Replaces the row of one object; a row with nothing in it is removed. False
// when the table could not be written.
bool StoreStored(const std::string& host, ino_t ino, const StoredAttributes& stored);
// Drops the rows of an object and of everything below it (deleted), or moves
// them to a new name (renamed).
void ForgetStored(const std::string& host);
void MoveStored(const std::string& from, const std::string& to);
// Writes the table of toRoot, a copy of the machine folder fromRoot made
// just now (plat::CopyMachine), from fromRoot's table: each row of an object
// still there moves to the copy of that object (its inode), rows of objects
// gone are left out. False with error set when the table cannot be read or
// written.
bool CopyAttributeTable(const std::string& fromRoot, const std::string& toRoot, DWORD& error);

// What GetFileAttributesExW and the find calls report about an object.
struct ObjectInfo {
  DWORD attributes = 0;
  ULONGLONG creation = 0, lastAccess = 0, lastWrite = 0;
  ULONGLONG size = 0;
};
// The Windows attributes of a host object from its mode and stored row.
DWORD AttributesOf(const struct stat& st, const StoredAttributes& stored);
// Fills info for an object; fd >= 0 reads through the descriptor.
void InfoOf(const std::string& host, int fd, const struct stat& st, const StoredAttributes& stored,
            ObjectInfo& info);
// Whether a regular file is read-only (its owner-write bit is clear).
inline bool ReadOnlyFile(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

// Whether a host path's last component is a symbolic link, and attributes
// with the link's bit (FILE_ATTRIBUTE_REPARSE_POINT) added when it is.
bool IsSymbolicLink(const std::string& host);
DWORD WithLinkBits(DWORD attributes, bool link);

// Applies SetFileAttributesW's bits to an existing object.
bool ApplyAttributes(const std::string& host, const struct stat& st, DWORD attributes);

// Whether a file is mapped by a live mapping or view of any process: such a
// file may grow but not shrink (ERROR_USER_MAPPED_FILE). Takes the
// descriptor's exclusive lock when it is not; ReleaseTruncateLock gives it
// back.
bool TakeTruncateLock(int fd);
void ReleaseTruncateLock(int fd);

}  // namespace plat::detail
