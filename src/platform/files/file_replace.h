// Whole-file reads and crash-safe whole-file replacement on host paths, for
// the platform's own stores (ini files, registry hives).
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/types.h"

namespace plat {

// Reads a host file whole. False with ERROR_FILE_NOT_FOUND when it does not
// exist, ERROR_ACCESS_DENIED when it is no regular file (a FIFO, a device:
// refused without waiting), ERROR_NOT_ENOUGH_MEMORY when no room can be had
// for its bytes, another error code when it cannot be read.
bool ReadHostFile(const std::string& hostPath, std::string& bytes, DWORD& error);

// Whether a replacement waits until the new contents are on the disk before
// it takes the old file's place. The stores Windows itself writes back
// lazily (the registry's hives, the spooler's state, ini files, copied
// files) are replaced without waiting: the rename still makes the change
// whole for every process at once, and a crashed process leaves the old or
// the new file, never a mixture; only a crash of the whole machine may lose
// the last changes, as on Windows. Key files wait (a lost key loses what it
// protects).
enum class HostFlush { kLazy, kToDisk };

// Replaces a host file with new contents: writes a temporary file in the same
// folder and renames it over the old one, so a crash or a full disk leaves
// either the old or the new file, never a mixture. A file that exists
// read-only is refused (ERROR_ACCESS_DENIED); the old file's permissions are
// kept; a new file gets newFileMode (0600 for a file only its owner may
// read). False with the error code on failure.
bool ReplaceHostFile(const std::string& hostPath, const std::string& bytes, DWORD& error,
                     unsigned newFileMode = 0644, HostFlush flush = HostFlush::kLazy);

// Replaces the host file to with a copy of the regular file from, the same
// way (a process that has the old file open or loaded keeps it). The bytes
// are copied by the kernel, not through this process's memory.
bool CopyHostFile(const std::string& from, const std::string& to, DWORD& error);

// An advisory lock between processes and threads, held for the object's
// lifetime, on a lock file or folder that already exists or is made:
// exclusive, or shared with other shared holders (readers).
class HostLock {
 public:
  explicit HostLock(const std::string& hostPath, bool folder, bool shared = false);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What identifies one version of a file: a rewrite through ReplaceHostFile
// changes the inode, any change moves the times.
struct HostFileStamp {
  unsigned long long dev = 0, ino = 0;
  long long size = 0, mtimeNs = 0, ctimeNs = 0;
  bool operator==(const HostFileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
  }
};
// False when the file does not exist.
bool StampHostFile(const std::string& hostPath, HostFileStamp& out);
// The stamp of a status already read.
void StampFromStat(const struct stat& st, HostFileStamp& out);
// Now on the wall clock, in nanoseconds.
long long HostNowNs();
// A file changed this close to the moment it was read may change again within
// the file system's timestamp granularity without its stamp changing; such a
// stamp must not be trusted to mean "unchanged" later.
bool StampIsRacy(const HostFileStamp& stamp, long long readAtNs);

// The folder part of a host path ("/a/b" for "/a/b/c").
std::string HostParent(const std::string& hostPath);

// The error code of an errno value from a file operation. A missing file is
// ERROR_FILE_NOT_FOUND and a missing folder ERROR_PATH_NOT_FOUND as far as
// errno tells them apart; the file calls refine that by looking at the path
// (detail::ErrnoError). Errors without a closer match are ERROR_ACCESS_DENIED.
DWORD ErrnoToError(int err);

}  // namespace plat
