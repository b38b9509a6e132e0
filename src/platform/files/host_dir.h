// An open host folder, closed when its scope ends: also when reading its
// names runs out of memory part way, so no folder stays open behind a
// failed call.
#pragma once
#include <dirent.h>

#include <memory>

namespace plat {

struct HostDirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using HostDir = std::unique_ptr<DIR, HostDirCloser>;

}  // namespace plat
