// kvdlhost machine init [DIR]
#include <cstdio>

#include "host.h"
#include "platform/win32.h"

namespace {

int MachineCmd(const kvdlhost::Args& a) {
  if (a.empty() || a[0] != "init" || a.size() > 2) return kvdlhost::Usage("usage: machine init [DIR]");
  std::string dir = a.size() == 2 ? a[1] : plat::MachineRoot();
  if (!plat::MachineInit(dir)) return kvdlhost::Fail("cannot lay out a machine in " + dir);
  std::printf("machine laid out in %s\n", plat::MachineRoot().c_str());
  return 0;
}

}  // namespace

HOST_COMMAND("machine", "  machine init [DIR]        lay out a machine folder (drives, facts)", MachineCmd);
