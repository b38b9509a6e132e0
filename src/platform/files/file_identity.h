// A file's identity as its status gives it, for a caller that keeps what it
// learnt from a file's bytes and wants to know, without reading them again,
// that they cannot have changed.
//
// Any write, truncation, attribute or time change of a file moves its change
// time, which no caller can set; a rename onto the path or a new file brings
// another inode. So while the path leads to a regular file of the same
// device, inode, size, modification and change time, the bytes are those
// that were there when the identity was taken, with two exceptions the
// caller must allow for:
// - the kernel may stamp change times from a coarse clock (a tick of a few
//   milliseconds), so a change within the same tick as the identity was
//   taken can keep the change time; an identity is trusted only when its
//   change time lies a margin (FileIdentitySettled) before the clock read
//   before the identity was taken;
// - a write through a shared writable mapping moves the times only at its
//   first fault after the pages were last written back, so later writes
//   through the same mapping keep the identity.
#pragma once
#include <cstdint>

#include "platform/handles.h"
#include "platform/types.h"

namespace plat {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // host real-time clock, nanoseconds
  std::int64_t changedNs = 0;
  bool regular = false;  // a regular file (no folder, link, pipe or device)
  // The last-write time as GetFileTime gives it.
  ULONGLONG lastWrite = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what a Windows path names now, mapped as a read maps it
// (through the path cache, answering from the stretch's look at its
// notices, read_scope.h). A link as the last component gives a non-regular
// identity. False when the path names nothing or cannot be mapped (the last
// error is left as it was).
bool FileIdentityOfPath(LPCWSTR path, FileIdentity& id);
// The identity of an open file: within the file status scope it was opened
// in, from the status its open read (file_status_scope.h); otherwise read
// from its descriptor now.
bool FileIdentityOfHandle(HANDLE file, FileIdentity& id);
// The host's real-time clock in nanoseconds (the clock change times come
// from).
std::int64_t RealTimeNs();
// Whether an identity taken after the clock read clockNs can be trusted:
// its change time lies at least kFileIdentityMarginNs before clockNs. The
// margin is far above the coarse clock's tick (1-10 ms) and the time
// between the clock read and the status read.
inline constexpr std::int64_t kFileIdentityMarginNs = 100'000'000;
inline bool FileIdentitySettled(const FileIdentity& id, std::int64_t clockNs) {
  return id.changedNs <= clockNs - kFileIdentityMarginNs;
}

}  // namespace plat
