// kvdlhost machine init [DIR]
#include <cstdio>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

int MachineInit(const Args& a) {
  if (a.size() > 1) return Usage("machine init takes at most one folder");
  if (a.size() == 1 && a[0].empty()) return Usage("machine init needs a folder, not an empty name");
  std::string dir = a.size() == 1 ? a[0] : plat::MachineRoot();
  if (!plat::MachineInit(dir)) return Fail("cannot lay out a machine in " + dir);
  std::printf("machine laid out in %s\n", plat::MachineRoot().c_str());
  return kOk;
}

}  // namespace kvdlhost
