// kvdltestprog: a program of the simulated machine for the tests of
// CreateProcessW. It writes a record into kvdlprog.txt in its working
// directory:
//   user=<the identity it runs as>
//   cwd=<its working directory as a Windows path>
//   arg=<each argument after its own name>
// appends its own file name as a line to kvdlruns.txt there (so a folder
// shows which programs ran in it, in order), and then carries out its
// arguments in order:
//   exit N             ends with exit code N
//   write NAME TEXT    writes TEXT into NAME in the working directory
//   hang               sleeps until it is ended
// It ends with exit code 0 after the last argument. A program whose file
// name begins with "hang" hangs after its record whatever its arguments
// (for callers that give none).
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  // The working directory comes back from the host resolved, so the machine
  // folder is compared resolved too.
  char resolved[PATH_MAX];
  if (realpath(plat::MachineRoot().c_str(), resolved)) plat::SetMachineRoot(resolved);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 100;

  std::ofstream record("kvdlprog.txt", std::ios::binary | std::ios::trunc);
  record << "user=" << plat::ToUtf8(plat::CurrentUserName()) << "\n";
  record << "cwd=" << plat::ToUtf8(plat::UnmapPath(cwd)) << "\n";
  for (int i = 1; i < argc; ++i) record << "arg=" << argv[i] << "\n";
  record.close();
  if (!record) return 101;
  std::string self = argc > 0 ? argv[0] : "";
  self = self.substr(self.rfind('/') + 1);
  std::ofstream runs("kvdlruns.txt", std::ios::binary | std::ios::app);
  runs << self << "\n";
  runs.close();
  if (self.rfind("hang", 0) == 0)
    for (;;) pause();

  for (int i = 1; i < argc; ++i) {
    std::string verb = argv[i];
    if (verb == "exit" && i + 1 < argc) return std::atoi(argv[i + 1]);
    if (verb == "write" && i + 2 < argc) {
      std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
      out << argv[i + 2];
      if (!out) return 102;
      i += 2;
    } else if (verb == "hang") {
      for (;;) pause();
    }
  }
  return 0;
}
