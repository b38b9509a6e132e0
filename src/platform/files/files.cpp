// File handles: CreateFileW and the calls that work on an open file.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/sync/clock.h"
#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/files/host_fd.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

using plat::Fail;

namespace plat::detail {
namespace {

constexpr DWORD kMaximumAllowed = 0x02000000;

// Generic rights become the specific rights they stand for.
DWORD ExpandAccess(DWORD access) {
  if (access & GENERIC_READ) access |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) access |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) access |= FILE_EXECUTE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  if (access & (GENERIC_ALL | kMaximumAllowed)) access |= FILE_ALL_ACCESS;
  return access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | kMaximumAllowed);
}

BOOL CloseFileObject(void* object) {
  auto* f = static_cast<FileObject*>(object);
  int rc = close(f->fd);
  delete f;
  if (rc != 0 && errno != EINTR) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}


HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// How a descriptor was opened, for its handle.
struct OpenedAs {
  DWORD access = 0;
  bool folder = false;
  bool link = false;                     // a symbolic link itself
  const struct stat* status = nullptr;   // the open's own status, kept for a file status scope
};

// The handle of a descriptor just opened, which it takes over: when the
// handle cannot be made for want of memory the descriptor closes and the
// answer is INVALID_HANDLE_VALUE with ERROR_NOT_ENOUGH_MEMORY.
HANDLE FileHandle(HostFd fd, const std::string& host, const OpenedAs& as) {
  std::unique_ptr<FileObject> object;
  try {
    object = std::make_unique<FileObject>();
    object->host = host;
  } catch (const std::bad_alloc&) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
  }
  object->fd = fd.release();
  object->access = as.access;
  object->folder = as.folder;
  object->link = as.link;
  if (as.status) KeepOpenStatus(*object, *as.status);
  HANDLE h = NewHandle(HandleKind::File, CloseFileObject, object.release());
  return h ? h : INVALID_HANDLE_VALUE;
}

// A file handle open for the given rights (ERROR_ACCESS_DENIED without them,
// ERROR_INVALID_FUNCTION for a folder when data is moved).
FileObject* FileFor(HANDLE h, DWORD rights, bool data) {
  FileObject* f = FileFromHandle(h);
  if (!f) return nullptr;
  if (data && f->folder) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  if (rights && !(f->access & rights)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return f;
}

// Moves the file pointer to an absolute position given by a move method.
bool Seek(const FileObject& f, LONGLONG distance, DWORD method, LONGLONG& pos) {
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f.fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f.fd, &st) == 0 ? st.st_size : -1;
  } else if (method != FILE_BEGIN) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (base < 0) return Fail(ERROR_INVALID_HANDLE);
  if (__builtin_add_overflow(base, distance, &pos)) return Fail(ERROR_INVALID_PARAMETER);
  if (pos < 0) return Fail(ERROR_NEGATIVE_SEEK);
  return true;
}

bool SeekTo(const FileObject& f, LONGLONG pos) {
  if (lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return Fail(ERROR_INVALID_PARAMETER);
  return true;
}

// Opens an existing object for CreateFileW.
HANDLE OpenExisting(const std::string& host, const struct stat& st, DWORD access, DWORD disposition,
                    DWORD flagsAndAttributes, int openFlags) {
  bool wantWrite = access & (FILE_WRITE_DATA | FILE_APPEND_DATA);
  // Changing an object needs the rights its DACL grants the caller.
  ACCESS_MASK need = access & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES);
  if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) need |= FILE_WRITE_DATA;
  if (need != 0 && !CallerHolds(host, st.st_ino, need)) return FailHandle(ERROR_ACCESS_DENIED);
  if (S_ISDIR(st.st_mode)) {
    // A folder opens only for its times and attributes, with backup semantics.
    if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
        (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
      return FailHandle(ERROR_ACCESS_DENIED);
    HostFd fd(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return FailHandle(ErrnoError(errno, host));
    HANDLE h = FileHandle(std::move(fd), host, {.access = access, .folder = true});
    if (h != INVALID_HANDLE_VALUE) SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  }
  if (!S_ISREG(st.st_mode)) return FailHandle(ERROR_ACCESS_DENIED);  // no devices or pipes
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (ReadOnlyFile(st) && (wantWrite || truncate)) return FailHandle(ERROR_ACCESS_DENIED);
  DWORD requested = flagsAndAttributes & kStoredFileBits;
  // Only a replacement reads the attribute table: replacing a hidden or
  // system file must name those attributes again.
  StoredAttributes stored;
  if (disposition == CREATE_ALWAYS) {
    stored = LoadStored(host, st.st_ino);
    if (stored.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~requested)
      return FailHandle(ERROR_ACCESS_DENIED);
  }
  HostFd fd(open(host.c_str(), openFlags));
  if (!fd) return FailHandle(ErrnoError(errno, host));
  if (truncate) {
    // A file that a live view maps cannot shrink (a view past the end would
    // fault on access).
    bool locked = TakeTruncateLock(fd.get());
    bool cut = locked && (ftruncate(fd.get(), 0) == 0 || ::truncate(host.c_str(), 0) == 0);
    if (locked) ReleaseTruncateLock(fd.get());
    if (!cut) return FailHandle(locked ? ERROR_ACCESS_DENIED : ERROR_USER_MAPPED_FILE);
  }
  if (disposition == CREATE_ALWAYS) {
    // The requested attributes join those the file had.
    if ((flagsAndAttributes & FILE_ATTRIBUTE_READONLY) && fchmod(fd.get(), st.st_mode & 07555) != 0)
      return FailHandle(ERROR_ACCESS_DENIED);
    if (requested & ~stored.attributes) {
      stored.attributes |= requested;
      StoreStored(host, st.st_ino, stored);
    }
  }
  HANDLE h = FileHandle(std::move(fd), host, {.access = access});
  if (h != INVALID_HANDLE_VALUE)
    SetLastError(disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

FileObject* FileFromHandle(HANDLE h) { return static_cast<FileObject*>(HandleObject(h, HandleKind::File)); }

}  // namespace plat::detail

using namespace plat::detail;

namespace {

HANDLE CreateFileBody(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  DWORD access = ExpandAccess(desiredAccess);
  bool wantRead = access & FILE_READ_DATA;
  bool wantWrite = access & (FILE_WRITE_DATA | FILE_APPEND_DATA);
  if (disposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA)) return FailHandle(ERROR_INVALID_PARAMETER);
  std::string host;
  struct stat st;
  bool linkItself = flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT;
  if (disposition == OPEN_EXISTING && !(access & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES)) &&
      !linkItself) {
    // An existing file opened without changing it: when its path is cached, one
    // open beneath the machine folder checks and opens it. Without blocking,
    // so a pipe put in its place is seen (and refused below) before a read.
    // A path cached as missing answers at once, with the error its entry
    // knows.
    std::uint32_t missingError = 0;
    plat::HostFd fd(OpenCachedFile(fileName, host, O_RDONLY | O_NONBLOCK | O_NOCTTY, st, &missingError));
    if (fd && S_ISREG(st.st_mode)) {
      // The status came from the new descriptor itself: within a file status
      // scope it answers the size and time questions that follow.
      HANDLE h = FileHandle(std::move(fd), host, {.access = access, .status = &st});
      if (h != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
      return h;
    }
    fd.reset();
    if (missingError != 0) return FailHandle(missingError);
  }
  PathQuery q;
  q.wantStat = true;
  if (!MapFilePathQuery(fileName, host, q)) return INVALID_HANDLE_VALUE;
  const bool haveStat = q.haveStat, missing = q.missing;
  if (haveStat) st = q.st;

  // A symbolic link opened as itself: a handle for its information only.
  if (linkItself && (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS) && IsSymbolicLink(host)) {
    plat::HostFd fd(open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return FailHandle(ErrnoError(errno, host));
    HANDLE h = FileHandle(std::move(fd), host, {.access = access, .link = true});
    if (h != INVALID_HANDLE_VALUE) SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  }
  int openFlags = O_CLOEXEC | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
  if ((access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA)) openFlags |= O_APPEND;
  // A path the mapping found missing needs no stat to tell so.
  if (haveStat || (!missing && stat(host.c_str(), &st) == 0)) {
    if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
    return OpenExisting(host, st, access, disposition, flagsAndAttributes, openFlags);
  }
  if (missing) errno = ENOENT;
  if (errno != ENOENT && errno != ENOTDIR) return FailHandle(ErrnoError(errno, host));
  if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return FailHandle(MissingError(host, q));

  // The new file's descriptor is settled before it is made, so refused
  // security attributes leave nothing behind.
  std::string descriptor;
  if (!MayCreateWithDescriptor(host, false, security, descriptor)) return INVALID_HANDLE_VALUE;
  plat::HostFd fd(open(host.c_str(), openFlags | O_CREAT | O_EXCL, 0666));
  if (!fd) return FailHandle(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoError(errno, host));
  // A file made by a call that then runs out of memory goes again, so the
  // failed call leaves the folder as it was.
  struct Made {
    const std::string& host;
    bool kept = false;
    ~Made() {
      if (!kept) unlink(host.c_str());
    }
  } made{host};
  // A new file takes the requested attributes; the handle may still write
  // to a file created read-only.
  DWORD requested = flagsAndAttributes & kStoredFileBits;
  if ((flagsAndAttributes & FILE_ATTRIBUTE_READONLY) || requested || !descriptor.empty()) {
    struct stat madeSt;
    if (fstat(fd.get(), &madeSt) == 0) {
      if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) (void)fchmod(fd.get(), madeSt.st_mode & 07555);
      if (requested || !descriptor.empty())
        StoreStored(host, madeSt.st_ino, StoredAttributes{requested, false, 0, descriptor});
    }
  }
  HANDLE h = FileHandle(std::move(fd), host, {.access = access});
  if (h == INVALID_HANDLE_VALUE) return h;
  made.kept = true;
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

extern "C" HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  return plat::ApiEdge<HANDLE>(INVALID_HANDLE_VALUE, [&] {
    return CreateFileBody(fileName, desiredAccess, shareMode, security, disposition, flagsAndAttributes, templateFile);
  });
}

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  FileObject* f = FileFor(file, FILE_READ_DATA, true);
  if (!f) return FALSE;
  if (!buffer && toRead) return Fail(ERROR_NOACCESS);
  if (overlapped) {
    LONGLONG pos = static_cast<LONGLONG>((static_cast<ULONGLONG>(overlapped->u.s.OffsetHigh) << 32) |
                                         overlapped->u.s.Offset);
    if (pos < 0 || !SeekTo(*f, pos)) return Fail(ERROR_INVALID_PARAMETER);
  }
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(f->fd, out + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(ERROR_READ_FAULT);
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    // A read at an offset past the end reports the end of the file.
    if (done == 0 && toRead > 0) return Fail(ERROR_HANDLE_EOF);
  }
  return TRUE;
}

extern "C" BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  FileObject* f = FileFor(file, FILE_WRITE_DATA | FILE_APPEND_DATA, true);
  if (!f) return FALSE;
  if (!buffer && toWrite) return Fail(ERROR_NOACCESS);
  if (overlapped) {
    LONGLONG pos = static_cast<LONGLONG>((static_cast<ULONGLONG>(overlapped->u.s.OffsetHigh) << 32) |
                                         overlapped->u.s.Offset);
    if (pos < 0 || !SeekTo(*f, pos)) return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto* in = static_cast<const char*>(buffer);
  // A write the tests cut short (a full disk seen part-way): the bytes held
  // back are not written and the count says so.
  if (plat::FaultHits(plat::FaultPoint::WriteFile, toWrite)) return Fail(ERROR_DISK_FULL);
  toWrite -= std::min<DWORD>(toWrite, plat::FaultShortBy(plat::FaultPoint::WriteFile));
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, in + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return Fail(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  return TRUE;
}

extern "C" BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod) {
  FileObject* f = FileFor(file, 0, false);
  LONGLONG pos = 0;
  if (!f || !Seek(*f, distance.QuadPart, moveMethod, pos) || !SeekTo(*f, pos)) return FALSE;
  if (newPointer) newPointer->QuadPart = pos;
  return TRUE;
}

extern "C" DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  FileObject* f = FileFor(file, 0, false);
  if (!f) return INVALID_SET_FILE_POINTER;
  // Without distanceHigh the distance is a signed 32-bit value and the
  // result must fit 32 bits.
  LONGLONG dist = distanceHigh ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                       static_cast<DWORD>(distance))
                               : distance;
  LONGLONG pos = 0;
  if (!Seek(*f, dist, moveMethod, pos)) return INVALID_SET_FILE_POINTER;
  if (!distanceHigh && pos > 0xFFFFFFFELL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (!SeekTo(*f, pos)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
  // INVALID_SET_FILE_POINTER is also a valid low part: callers then check
  // the last error, which must say success.
  if (static_cast<DWORD>(pos) == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

extern "C" BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = FileFor(file, FILE_WRITE_DATA, true);
  if (!f) return FALSE;
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  struct stat st;
  if (pos < 0 || fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
  if (pos < st.st_size) {
    if (!TakeTruncateLock(f->fd)) return Fail(ERROR_USER_MAPPED_FILE);
    int rc = ftruncate(f->fd, pos);
    int err = errno;
    ReleaseTruncateLock(f->fd);
    if (rc != 0) return Fail(ErrnoError(err, f->host));
  } else if (pos > st.st_size && ftruncate(f->fd, pos) != 0) {
    return Fail(ErrnoError(errno, f->host));
  }
  return TRUE;
}

extern "C" BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = FileFor(file, FILE_WRITE_DATA | FILE_APPEND_DATA, false);
  if (!f) return FALSE;
  if (fdatasync(f->fd) != 0 && errno != EINVAL) return Fail(ERROR_WRITE_FAULT);
  return TRUE;
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  FileObject* f = FileFor(file, 0, false);
  struct stat st;
  if (!f) return FALSE;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  if (KeptStatusServes(*f)) {
    size->QuadPart = static_cast<LONGLONG>(f->keptStatus.st_size);
    return TRUE;
  }
  if (fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
  size->QuadPart = f->folder ? 0 : st.st_size;
  return TRUE;
}

extern "C" DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
  if (static_cast<DWORD>(size.QuadPart) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart);
}

extern "C" BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    FileObject* f = FileFor(file, 0, false);
    struct stat st;
    if (!f) return FALSE;
    // A read may move the last-access time, so only the last-write time alone
    // comes from a kept status.
    if (lastWrite && !creation && !lastAccess && KeptStatusServes(*f)) {
      *lastWrite = plat::MakeFileTime(FileTimeFromTimespec(f->keptStatus.st_mtim));
      return TRUE;
    }
    if (fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
    // Only the creation time needs the attribute table and the birth time; the
    // others are in the status.
    if (creation) {
      ObjectInfo info;
      InfoOf(f->host, f->fd, st, LoadStored(f->host, st.st_ino), info);
      *creation = plat::MakeFileTime(info.creation);
    }
    if (lastAccess) *lastAccess = plat::MakeFileTime(FileTimeFromTimespec(st.st_atim));
    if (lastWrite) *lastWrite = plat::MakeFileTime(FileTimeFromTimespec(st.st_mtim));
    return TRUE;
  });
}

extern "C" BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                            const FILETIME* lastWrite) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    FileObject* f = FileFor(file, FILE_WRITE_ATTRIBUTES, false);
    if (!f) return FALSE;
    // Null and the two all-ones markers leave a time as it is.
    auto given = [](const FILETIME* ft) { return ft && ft->dwHighDateTime != 0xFFFFFFFFu; };
    timespec times[2];
    times[0] = given(lastAccess) ? TimespecFromFileTime(plat::FileTimeValue(*lastAccess)) : timespec{0, UTIME_OMIT};
    times[1] = given(lastWrite) ? TimespecFromFileTime(plat::FileTimeValue(*lastWrite)) : timespec{0, UTIME_OMIT};
    if (futimens(f->fd, times) != 0) return Fail(ErrnoError(errno, f->host));
    if (given(creation)) {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
      StoredAttributes stored = LoadStored(f->host, st.st_ino);
      stored.hasCreation = true;
      stored.creation = plat::FileTimeValue(*creation);
      if (!StoreStored(f->host, st.st_ino, stored)) return Fail(ERROR_WRITE_FAULT);
    }
    return TRUE;
  });
}
