// kvdlhost machine init [DIR]
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"

namespace kvdlhost {

// Takes the folder from the argument or from plat::MachineRoot(), then has plat::MachineInit lay
// it out.
int MachineInit(const Args& a) {
  if (a.size() > 1) return Usage("machine init takes at most one folder");
  if (a.size() == 1 && a[0].empty()) return Usage("machine init needs a folder, not an empty name");
  std::string dir = a.size() == 1 ? a[0] : plat::MachineRoot();
  // An existing object that is no folder cannot hold a machine.
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return Fail("cannot lay out a machine in " + dir + ": it exists and is not a folder");
  // The stat above leaves ENOENT behind for a folder not yet made. Clearing errno keeps that out
  // of the failure message, which omits the code when errno is still 0.
  errno = 0;
  if (!plat::MachineInit(dir)) {
    const int e = errno;
    return e ? Fail("cannot lay out a machine in " + dir, plat::ErrnoToError(e)) : Fail("cannot lay out a machine in " + dir);
  }
  std::printf("machine laid out in %s\n", plat::MachineRoot().c_str());
  return kOk;
}

}  // namespace kvdlhost
