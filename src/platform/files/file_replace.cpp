#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>

#include "platform/memory.h"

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

bool ReadHostFile(const std::string& hostPath, std::string& bytes, DWORD& error) {
  bytes.clear();
  // Opened without blocking, so a FIFO in the file's place cannot stall the
  // open; only a regular file is read (reads of one never block).
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = ErrnoToError(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // Some files hold keys: the bounce buffer is wiped as far as it was used.
  char buf[65536];
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrnoToError(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > used) used = static_cast<std::size_t>(n);
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  SecureZeroMemory(buf, used);
  close(fd);
  return ok;
}

bool ReplaceHostFile(const std::string& hostPath, const std::string& bytes, DWORD& error, unsigned newFileMode) {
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
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ErrnoToError(n < 0 ? errno : ENOSPC);
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && fchmod(fd, mode) != 0) {
    error = ErrnoToError(errno);
    ok = false;
  }
  if (ok && fsync(fd) != 0) {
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
