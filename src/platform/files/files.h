// Files, folders, searches and file mappings of the simulated machine. Every
// path is a Windows path that plat::MapPath maps into the machine folder
// (names match without regard to case; "..", devices and links leading out
// are refused). Handles come from the process handle table (handles.h) and
// are closed with CloseHandle; searches with FindClose.
//
// Attributes: read-only is the host file's owner-write bit, so it holds for
// every process; hidden, system, archive and the other stored bits, the
// read-only bit of folders and creation times set with SetFileTime live in
// the machine's attribute table (<machine>/fileattrs.txt). As on Windows,
// a read-only file cannot be opened for writing, replaced or deleted
// (ERROR_ACCESS_DENIED).
//
// Deliberate differences from Windows (the profile calls' own are in
// profile.h): sharing modes are accepted but not enforced, so a second open
// of a file never fails with ERROR_SHARING_VIOLATION; FILE_FLAG_DELETE_ON_CLOSE
// is accepted and has no effect (the file stays after the last close).
#pragma once
#include "platform/handles.h"
#include "platform/security/security.h"
#include "platform/types.h"

// Access rights (CreateFileW dwDesiredAccess; the generic and standard
// rights are in security.h).
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_EA = 0x0008;
inline constexpr DWORD FILE_WRITE_EA = 0x0010;
inline constexpr DWORD FILE_EXECUTE = 0x0020;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr DWORD FILE_GENERIC_READ = 0x00120089;
inline constexpr DWORD FILE_GENERIC_WRITE = 0x00120116;
inline constexpr DWORD FILE_ALL_ACCESS = 0x001F01FF;

// Sharing (accepted, not enforced: see above).
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

// File attributes.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
inline constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x00000200;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
inline constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x00000800;
inline constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
inline constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
inline constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x00004000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// CreateFileW flags (accepted; only FILE_FLAG_BACKUP_SEMANTICS, which lets a
// folder be opened, and FILE_FLAG_OPEN_REPARSE_POINT (links.h) change
// anything here: see above).
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
inline constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;

// SetFilePointer(Ex) move methods and results.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// MoveFileExW flags.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// File-mapping protection and view access.
inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD SEC_COMMIT = 0x08000000;
inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;
// Views start at multiples of the allocation granularity.
inline constexpr DWORD kAllocationGranularity = 0x10000;

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;  // bytes transferred
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    } s;
    PVOID Pointer;
  } u;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
static_assert(sizeof(OVERLAPPED) == 32 && offsetof(OVERLAPPED, u) == 16 && offsetof(OVERLAPPED, hEvent) == 24);

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, ftLastWriteTime) == 20 && offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28 &&
              offsetof(WIN32_FIND_DATAW, cFileName) == 44 && offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36 && offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow) == 32);

extern "C" {
// Opens or creates a file (or, with FILE_FLAG_BACKUP_SEMANTICS, opens a
// folder for its times). CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with last error ERROR_ALREADY_EXISTS, otherwise last error is 0.
// Errors: ERROR_FILE_EXISTS (CREATE_NEW), ERROR_FILE_NOT_FOUND (the folder
// exists, the file not), ERROR_PATH_NOT_FOUND (the folder is missing),
// ERROR_ACCESS_DENIED (a folder, a read-only file opened for writing, a
// hidden or system file replaced by CREATE_ALWAYS without naming those
// attributes). Share flags and the template are accepted and ignored; a new
// file takes the descriptor of its security attributes and inherits from its
// folder (file_security.h).
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to toRead bytes at the file pointer (0 bytes read at the end is
// success). With an OVERLAPPED the transfer starts at its offset.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// Moves the file pointer; distanceHigh (optional) carries the upper 32 bits in
// and out. INVALID_SET_FILE_POINTER with ERROR_NEGATIVE_SEEK before the start.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod);
// Cuts or extends the file at the file pointer.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// INVALID_FILE_SIZE on failure (check GetLastError when sizeHigh is given).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Creation, last-access and last-write times; null pointers are skipped (and
// on SetFileTime so are the values 0xFFFFFFFF'FFFFFFFF and 0xFFFFFFFF'FFFFFFFE).
// SetFileTime needs a handle opened with write access.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// INVALID_FILE_ATTRIBUTES on failure. A file without other attributes reports
// FILE_ATTRIBUTE_NORMAL.
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info);
// Sets read-only, hidden, system, archive, temporary, offline and
// not-content-indexed; FILE_ATTRIBUTE_NORMAL clears them all.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);

// Copies contents, attributes and last-write time. ERROR_FILE_EXISTS when
// failIfExists and the target exists; ERROR_ACCESS_DENIED when the target is
// read-only or a folder.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
// ERROR_ACCESS_DENIED for a read-only file or a folder.
BOOL DeleteFileW(LPCWSTR fileName);
// Renames a file or folder (also across folders and drives of the machine).
// ERROR_ALREADY_EXISTS when the target exists, unless
// MOVEFILE_REPLACE_EXISTING lets a file replace a writable file.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when the
// parent folder is missing. The security attributes as for CreateFileW.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file, ERROR_ACCESS_DENIED for a
// read-only folder.
BOOL RemoveDirectoryW(LPCWSTR pathName);

// Lists the entries of a folder whose names match the last component of the
// pattern ('*' any run of characters, '?' one character, without regard to
// case; "*.*" matches every name). "." and ".." are listed in folders below a
// drive's root, as on Windows. ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder is missing; FindNextFileW ends with
// ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE find);

// The short form of an existing absolute path: each name that is not a
// valid 8.3 name replaced by its alias (short_names.h); aliases in the path
// are accepted, as every call of this layer accepts them. The length
// written, or the size needed (terminator included) when cch is too small;
// 0 with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a path that does
// not exist, ERROR_INVALID_NAME for one that is not absolute.
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD cch);

// A mapping of an open file (file must not be INVALID_HANDLE_VALUE: mappings
// of the paging file are not offered). A zero maximum size maps the whole
// file; an empty file then fails with ERROR_FILE_INVALID. PAGE_READWRITE
// needs a file opened for reading and writing and extends the file to the
// maximum size. The name is ignored.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
// A view of a mapping; zero bytes maps to the end of the mapping. The offset
// must be a multiple of kAllocationGranularity (ERROR_MAPPED_ALIGNMENT). The
// view stays valid after the mapping and file handles are closed, until
// UnmapViewOfFile. FILE_MAP_WRITE needs a PAGE_READWRITE mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

// The temporary folder (TMP, TEMP, USERPROFILE, then the Windows folder),
// ending with a backslash. Returns the length without the NUL, or the size
// needed with the NUL when buf is too small.
DWORD GetTempPathW(DWORD cch, LPWSTR buf);
// Makes "<path>\<up to 3 prefix chars><hex number>.TMP" in tempFileName (at
// least MAX_PATH characters). unique 0: picks a number, creates the empty
// file and returns the number; otherwise only forms the name. Returns 0 on
// failure (ERROR_DIRECTORY when path is not a folder).
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);
}
