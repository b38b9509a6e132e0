#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <new>


namespace plat {

DWORD ErrnoToError(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EIO:
      return ERROR_WRITE_FAULT;
    default:
      return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EISDIR, ELOOP, EINVAL, ...
  }
}

std::string HostParent(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool StampHostFile(const std::string& hostPath, HostFileStamp& out) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  StampFromStat(st, out);
  return true;
}

void StampFromStat(const struct stat& st, HostFileStamp& out) {
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.size = st.st_size;
  out.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  out.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
}

long long HostNowNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool StampIsRacy(const HostFileStamp& stamp, long long readAtNs) {
  // Well above the coarse clock tick of common file systems.
  constexpr long long kWindowNs = 100000000;
  return readAtNs - stamp.mtimeNs < kWindowNs || readAtNs - stamp.ctimeNs < kWindowNs;
}

namespace {

// Opens a host file for reading whole: without blocking, so a FIFO in the
// file's place cannot stall the open, and only a regular file (reads of one
// never block). -1 with the error code otherwise.
int OpenRegularFile(const std::string& hostPath, struct stat& st, DWORD& error) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = ErrnoToError(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size, DWORD& error) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ErrnoToError(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the rest of file in to out by the kernel (sendfile); where the
// kernel cannot, through a buffer.
bool CopyFileBytes(int in, int out, DWORD& error) {
  for (;;) {
    ssize_t n = sendfile(out, in, nullptr, 1 << 30);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOSYS) {
      error = ErrnoToError(errno);
      return false;
    }
    break;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrnoToError(errno);
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(out, buf, static_cast<std::size_t>(n), error)) return false;
  }
}

// The whole-file replacement: fill writes the new contents into a temporary
// file in the target's folder, which then gets the mode, is flushed when
// asked and renamed over the target.
template <typename Fill>
bool ReplaceThroughTemporary(const std::string& hostPath, unsigned newFileMode, HostFlush flush, DWORD& error,
                             Fill fill) {
  mode_t mode = static_cast<mode_t>(newFileMode & 07777);
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0) {
    // A read-only file is refused whoever the host's user is (access()
    // lets the superuser write it).
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || access(hostPath.c_str(), W_OK) != 0) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    mode = st.st_mode & 07777;
  }
  std::string dir = HostParent(hostPath);
  std::string name = hostPath.substr(hostPath.rfind('/') + 1);
  std::string tmp = dir + "/." + name.substr(0, 200) + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    error = ErrnoToError(errno);
    return false;
  }
  bool ok = fill(fd, error);
  if (ok && fchmod(fd, mode) != 0) {
    error = ErrnoToError(errno);
    ok = false;
  }
  if (ok && flush == HostFlush::kToDisk && fsync(fd) != 0) {
    error = ErrnoToError(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = ErrnoToError(errno);
    ok = false;
  }
  if (ok && rename(tmp.c_str(), hostPath.c_str()) != 0) {
    error = ErrnoToError(errno);
    ok = false;
  }
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool ReadHostFile(const std::string& hostPath, std::string& bytes, DWORD& error) {
  bytes.clear();
  struct stat st;
  int fd = OpenRegularFile(hostPath, st, error);
  if (fd < 0) return false;
  // Read straight into the result, sized by the file's size plus one byte
  // that shows whether the file has grown meanwhile (then the room doubles).
  // Some files hold keys: no copy of the bytes is left elsewhere.
  // Room that cannot be had fails the read (the file closed, nothing kept)
  // as a read that runs out of memory does.
  std::size_t used = 0;
  bool ok = true;
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = ErrnoToError(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    ok = false;
  }
  bytes.resize(ok ? used : 0);
  close(fd);
  return ok;
}

bool ReplaceHostFile(const std::string& hostPath, const std::string& bytes, DWORD& error, unsigned newFileMode,
                     HostFlush flush) {
  return ReplaceThroughTemporary(hostPath, newFileMode, flush, error, [&](int fd, DWORD& err) {
    return WriteAll(fd, bytes.data(), bytes.size(), err);
  });
}

bool CopyHostFile(const std::string& from, const std::string& to, DWORD& error) {
  struct stat st;
  int in = OpenRegularFile(from, st, error);
  if (in < 0) return false;
  bool ok = ReplaceThroughTemporary(to, 0644, HostFlush::kLazy, error,
                                    [&](int fd, DWORD& err) { return CopyFileBytes(in, fd, err); });
  close(in);
  return ok;
}

HostLock::HostLock(const std::string& hostPath, bool folder, bool shared) {
  fd_ = folder ? open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
               : open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (flock(fd_, shared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

HostLock::~HostLock() {
  if (fd_ >= 0) close(fd_);  // closing the descriptor drops the lock
}

}  // namespace plat
