// Calls on files and folders by name: attributes, copy, delete, move, make
// and remove folders.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/api_edge.h"
#include "platform/files/host_fd.h"
#include "platform/sync/clock.h"
#include "platform/files/file_internal.h"
#include "platform/lasterror.h"
#include "platform/text/text.h"

using plat::Fail;

using namespace plat::detail;

namespace {


// Maps a path and reads what it names; false with the last error set when the
// path is refused or names nothing. keep false: the caller is about to remove
// or move the object, so a full mapping does not remember its path. link,
// when given, tells whether the object itself is a symbolic link.
bool StatPath(LPCWSTR path, std::string& host, struct stat& st, bool keep = true, bool* link = nullptr) {
  PathQuery q;
  q.wantStat = true;
  q.keep = keep;
  if (!MapFilePathQuery(path, host, q)) return false;
  if (q.missing) {
    SetLastError(MissingError(host, q));
    return false;
  }
  if (q.haveStat) {
    st = q.st;
  } else if (stat(host.c_str(), &st) != 0) {
    SetLastError(ErrnoError(errno, host));
    return false;
  }
  // What the mapping knew spares the lstat.
  if (link) *link = !q.notLink && IsSymbolicLink(host);
  return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the bytes of one open file into another.
DWORD CopyContents(int from, int to) {
  char buf[65536];
  while (true) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) return ERROR_SUCCESS;
    if (!WriteAll(to, buf, static_cast<std::size_t>(n))) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
  }
}

// The last component of a caller's path as spelt, less trailing dots and
// blanks (the name a rename gives).
std::string LastComponent(LPCWSTR path) {
  std::u16string p(path, plat::WLenMax(path, 32768));
  std::size_t slash = p.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? p : p.substr(slash + 1);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return plat::ToUtf8(name);
}

}  // namespace

extern "C" BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    if (level != GetFileExInfoStandard || !info) return Fail(ERROR_INVALID_PARAMETER);
    std::string host;
    struct stat st;
    bool link = false;
    if (!StatPath(fileName, host, st, true, &link)) return FALSE;
    ObjectInfo oi;
    InfoOf(host, -1, st, LoadStored(host, st.st_ino), oi);
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    out->dwFileAttributes = WithLinkBits(oi.attributes, link);
    out->ftCreationTime = plat::MakeFileTime(oi.creation);
    out->ftLastAccessTime = plat::MakeFileTime(oi.lastAccess);
    out->ftLastWriteTime = plat::MakeFileTime(oi.lastWrite);
    out->nFileSizeHigh = static_cast<DWORD>(oi.size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(oi.size);
    return TRUE;
  });
}

extern "C" DWORD GetFileAttributesW(LPCWSTR fileName) {
  return plat::ApiEdge<DWORD>(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
    std::string host;
    struct stat st;
    bool link = false;
    if (!StatPath(fileName, host, st, true, &link)) return INVALID_FILE_ATTRIBUTES;
    return WithLinkBits(AttributesOf(st, LoadStored(host, st.st_ino)), link);
  });
}

extern "C" BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string host;
    struct stat st;
    if (!StatPath(fileName, host, st)) return FALSE;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!CallerHolds(host, st.st_ino, FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
    if (!ApplyAttributes(host, st, attributes)) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
  });
}

extern "C" BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string src, dst;
    struct stat sst, dstSt;
    if (!StatPath(existingFileName, src, sst)) return FALSE;
    if (!S_ISREG(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!MapFilePath(newFileName, dst)) return FALSE;
    StoredAttributes srcStored = LoadStored(src, sst.st_ino);
    bool exists = stat(dst.c_str(), &dstSt) == 0;
    // A replaced file keeps its security descriptor; a new one inherits from
    // its folder.
    std::string descriptor;
    if (!exists && !MayCreateWithDescriptor(dst, false, nullptr, descriptor)) return FALSE;
    if (exists && !CallerHolds(dst, dstSt.st_ino, FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED);
    if (exists) {
      descriptor = LoadStored(dst, dstSt.st_ino).descriptor;
      if (failIfExists) return Fail(ERROR_FILE_EXISTS);
      if (!S_ISREG(dstSt.st_mode) || ReadOnlyFile(dstSt)) return Fail(ERROR_ACCESS_DENIED);
      // Copying a file onto itself would empty it.
      if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) return Fail(ERROR_SHARING_VIOLATION);
      DWORD guarded = LoadStored(dst, dstSt.st_ino).attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      if (guarded & ~srcStored.attributes) return Fail(ERROR_ACCESS_DENIED);
    }
    plat::HostFd in(open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Fail(ErrnoError(errno, src));
    plat::HostFd out(open(dst.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | (exists ? 0 : O_EXCL), 0666));
    if (!out) return Fail(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoError(errno, dst));
    DWORD err = ERROR_SUCCESS;
    if (exists) {
      if (!TakeTruncateLock(out.get())) err = ERROR_USER_MAPPED_FILE;
      else {
        if (ftruncate(out.get(), 0) != 0) err = ErrnoError(errno, dst);
        ReleaseTruncateLock(out.get());
      }
    }
    if (err == ERROR_SUCCESS) err = CopyContents(in.get(), out.get());
    // The copy keeps the source's last-write time and attributes; a copy
    // whose attributes cannot be stored for want of memory fails, and a new
    // file goes again.
    struct stat made;
    if (err == ERROR_SUCCESS && fstat(out.get(), &made) == 0) {
      timespec times[2] = {timespec{0, UTIME_NOW}, sst.st_mtim};
      (void)futimens(out.get(), times);
      if (ReadOnlyFile(sst)) (void)fchmod(out.get(), made.st_mode & 07555);
      try {
        StoreStored(dst, made.st_ino, StoredAttributes{srcStored.attributes & kStoredFileBits, false, 0, descriptor});
      } catch (const std::bad_alloc&) {
        err = ERROR_NOT_ENOUGH_MEMORY;
      }
    }
    in.reset();
    out.reset();
    if (err != ERROR_SUCCESS) {
      if (!exists) unlink(dst.c_str());
      return Fail(err);
    }
    return TRUE;
  });
}

extern "C" BOOL DeleteFileW(LPCWSTR fileName) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string host;
    struct stat st;
    if (!StatPath(fileName, host, st, false)) return FALSE;
    // A symbolic link goes by itself: its target's read-only bit does not
    // hold it, and the target stays.
    if (S_ISDIR(st.st_mode) || (ReadOnlyFile(st) && !IsSymbolicLink(host))) return Fail(ERROR_ACCESS_DENIED);
    if (!CallerHolds(host, st.st_ino, kRightDelete)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(host.c_str()) != 0) return Fail(ErrnoError(errno, host));
    ForgetStored(host);
    return TRUE;
  });
}

extern "C" BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    if (!newFileName || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return Fail(ERROR_INVALID_PARAMETER);
    std::string src, dst;
    struct stat sst, dstSt;
    if (!StatPath(existingFileName, src, sst, false)) return FALSE;
    if (!MapFilePath(newFileName, dst)) return FALSE;
    if (IsVolumeRoot(src) || IsVolumeRoot(dst)) return Fail(ERROR_ACCESS_DENIED);
    if (!CallerHolds(src, sst.st_ino, kRightDelete)) return Fail(ERROR_ACCESS_DENIED);
    if (dst == src) {
      // The same entry under another spelling: the rename changes its case.
      std::string renamed = src.substr(0, src.rfind('/') + 1) + LastComponent(newFileName);
      if (renamed != src && rename(src.c_str(), renamed.c_str()) != 0) return Fail(ErrnoError(errno, src));
      if (renamed != src) MoveStored(src, renamed);
      return TRUE;
    }
    if (stat(dst.c_str(), &dstSt) == 0) {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(dstSt.st_mode) || S_ISDIR(sst.st_mode) || ReadOnlyFile(dstSt)) return Fail(ERROR_ACCESS_DENIED);
      if (!CallerHolds(dst, dstSt.st_ino, kRightDelete)) return Fail(ERROR_ACCESS_DENIED);
    } else if (!CallerMayCreate(dst, S_ISDIR(sst.st_mode))) {
      return Fail(ERROR_ACCESS_DENIED);
    }
    if (rename(src.c_str(), dst.c_str()) != 0) return Fail(ErrnoError(errno, dst));
    MoveStored(src, dst);
    return TRUE;
  });
}

extern "C" BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string host, descriptor;
    if (!MapFilePath(pathName, host)) return FALSE;
    if (!MayCreateWithDescriptor(host, true, security, descriptor)) return FALSE;
    if (mkdir(host.c_str(), 0777) != 0) return Fail(ErrnoError(errno, host));
    // A folder whose security descriptor cannot be stored for want of
    // memory goes again: it would stand open to everyone.
    struct stat made;
    if (!descriptor.empty() && stat(host.c_str(), &made) == 0) {
      try {
        StoreStored(host, made.st_ino, StoredAttributes{0, false, 0, descriptor});
      } catch (const std::bad_alloc&) {
        rmdir(host.c_str());
        throw;
      }
    }
    return TRUE;
  });
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR pathName) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string host;
    struct stat st, lst;
    if (!StatPath(pathName, host, st, false)) return FALSE;
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (IsVolumeRoot(host)) return Fail(ERROR_ACCESS_DENIED);
    if (LoadStored(host, st.st_ino).attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (!CallerHolds(host, st.st_ino, kRightDelete)) return Fail(ERROR_ACCESS_DENIED);
    // A link to a folder is removed itself, like a Windows junction.
    bool link = lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if ((link ? unlink(host.c_str()) : rmdir(host.c_str())) != 0) return Fail(ErrnoError(errno, host));
    ForgetStored(host);
    return TRUE;
  });
}
