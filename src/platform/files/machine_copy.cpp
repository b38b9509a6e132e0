#include "platform/files/machine_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "platform/files/file_internal.h"
#include "platform/files/file_replace.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

// One copy in progress: the two roots and the copies of files with several
// names, by the original's device and inode, so their other names become
// links to the same copy.
struct MachineCopy {
  std::string from, to;
  std::map<std::pair<dev_t, ino_t>, std::string> linked;
};

// Gives the copy at to the original's access and write times.
bool CopyTimes(const std::string& to, const struct stat& st, int flags) {
  const timespec times[2] = {st.st_atim, st.st_mtim};
  return utimensat(AT_FDCWD, to.c_str(), times, flags) == 0 || Fail(ErrnoToError(errno));
}

bool CopyObject(MachineCopy& copy, const std::string& rel);

// A folder: made writable for its content first, its own mode and times
// given last (adding the content moves the times).
bool CopyFolder(MachineCopy& copy, const std::string& rel, const struct stat& st) {
  const std::string to = copy.to + rel;
  if (mkdir(to.c_str(), 0700) != 0) return Fail(ErrnoToError(errno));
  DIR* dir = opendir((copy.from + rel).c_str());
  if (!dir) return Fail(ErrnoToError(errno));
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names)
    if (!CopyObject(copy, rel + "/" + name)) return false;
  if (chmod(to.c_str(), st.st_mode & 07777) != 0) return Fail(ErrnoToError(errno));
  return CopyTimes(to, st, 0);
}

bool CopyObject(MachineCopy& copy, const std::string& rel) {
  const std::string from = copy.from + rel, to = copy.to + rel;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return Fail(ErrnoToError(errno));
  if (S_ISDIR(st.st_mode)) return CopyFolder(copy, rel, st);
  if (S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = readlink(from.c_str(), target, sizeof target - 1);
    if (n < 0) return Fail(ErrnoToError(errno));
    target[n] = '\0';
    if (symlink(target, to.c_str()) != 0) return Fail(ErrnoToError(errno));
    return CopyTimes(to, st, AT_SYMLINK_NOFOLLOW);
  }
  // The machine holds no FIFOs, sockets or devices.
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_NOT_SUPPORTED);
  if (st.st_nlink > 1) {
    auto [it, first] = copy.linked.try_emplace({st.st_dev, st.st_ino}, to);
    if (!first) return link(it->second.c_str(), to.c_str()) == 0 || Fail(ErrnoToError(errno));
  }
  DWORD error = 0;
  if (!CopyHostFile(from, to, error)) return Fail(error);
  if (chmod(to.c_str(), st.st_mode & 07777) != 0) return Fail(ErrnoToError(errno));
  return CopyTimes(to, st, 0);
}

}  // namespace

bool CopyMachine(const std::string& fromRoot, const std::string& toRoot) {
  struct stat st;
  if (lstat(toRoot.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (stat(fromRoot.c_str(), &st) != 0) return Fail(ErrnoToError(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  MachineCopy copy{fromRoot, toRoot, {}};
  if (!CopyFolder(copy, "", st)) return false;
  // The table's rows name their objects by inode, which the copies do not
  // share; the table is written last, so its own times are the copy's.
  DWORD error = 0;
  if (!detail::CopyAttributeTable(fromRoot, toRoot, error)) return Fail(error);
  // Rewriting the table moved the root folder's times back to now.
  return CopyTimes(toRoot, st, 0);
}

}  // namespace plat
