// File identities (file_identity.h) from a path mapped as a read maps it, or
// from an open handle's descriptor.
#include "platform/files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/files/file_internal.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

std::int64_t Nanoseconds(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void FromStatus(const struct stat& st, FileIdentity& id) {
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedNs = Nanoseconds(st.st_mtim);
  id.changedNs = Nanoseconds(st.st_ctim);
  id.regular = S_ISREG(st.st_mode);
  id.lastWrite = detail::FileTimeFromTimespec(st.st_mtim);
}

}  // namespace

bool FileIdentityOfPath(LPCWSTR path, FileIdentity& id) {
  const DWORD error = GetLastError();
  detail::PathQuery q;
  q.wantStat = true;
  q.readOnly = true;
  std::string host;
  struct stat st {};
  bool ok = detail::MapFilePathQuery(path, host, q) && !q.missing;
  // A mapping the path cache answered brings the object's own status; any
  // other is asked of the host path, never through a link at its end.
  if (ok && q.haveStat) st = q.st;
  else if (ok) ok = fstatat(AT_FDCWD, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  SetLastError(error);
  if (ok) FromStatus(st, id);
  return ok;
}

bool FileIdentityOfHandle(HANDLE file, FileIdentity& id) {
  const DWORD error = GetLastError();
  detail::FileObject* f = detail::FileFromHandle(file);
  struct stat st {};
  const bool ok = f != nullptr && (detail::KeptStatusServes(*f) ? (st = f->keptStatus, true) : fstat(f->fd, &st) == 0);
  SetLastError(error);
  if (ok) FromStatus(st, id);
  return ok;
}

std::int64_t RealTimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Nanoseconds(ts);
}

}  // namespace plat
