// Watches on the files the profile writer has just put in place.
//
// A file changed within the file system's clock tick may change again
// without its stamp changing, so the profile cache reads such a file again
// at every use until its stamp is old enough to vouch for it. A file this
// process has just written is spared that while a watch on the file itself
// (its inode, not its name) shows that nobody has written to it, cut it,
// changed its metadata or links, renamed or removed it since its bytes were
// checked; the stamp, taken again at each use, shows that the path still
// names that file. A rename over the path changes the file's link count,
// which the watch reports, so the inode number cannot be given to another
// file unnoticed.
//
// Writes through a shared mapping of the file are not reported by the host;
// the profile cache's freshness checks never covered them (a mapped write
// to a page already dirty leaves the times as they are).
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/files/file_replace.h"

namespace plat::detail {

struct WrittenFileWatch {
  int wd = -1;                     // the host's watch number, -1: none
  unsigned long long serial = 0;   // which watch of that number
  bool active() const { return wd >= 0; }
};

// Watches the file now at host and checks that it holds bytes: true, with
// the file's status, when the watch is in place over a file holding exactly
// those bytes (a change made between the write and the watch is seen in the
// bytes, a change after it by the watch). False when notices are not to be
// had (lookup caches off, no inotify) or the file differs.
bool WatchWrittenFile(const std::string& host, const std::string& bytes, struct stat& st,
                      WrittenFileWatch& watch);
// Whether nothing has touched the watched file since the watch began; reads
// the pending notices. False for no watch.
bool WrittenFileUntouched(const WrittenFileWatch& watch);
// Ends a watch and resets it.
void EndWrittenFileWatch(WrittenFileWatch& watch);

}  // namespace plat::detail
