// A fixture's set-up through kvdlhost (its `printer add`), run once per test
// program, or once per batch of tests each forked in a process of its own:
// later tests that start from the same machine get a copy of the machine the
// first run left. A sanitized `printer add` costs more than a second of CPU,
// and the sanitizer build runs a program's suites in batches.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/machine_copy.h"
#include "platform/win32.h"
#include "support/set_up_share.h"
#include "support/test_machine.h"

namespace kvdltest {

// Runs kvdlhost on the machine for a test's set-up, with arguments already
// quoted for the shell, as RunHost does. Run once per test program for each
// start (once per batch when the batch forks each test, SetUpShare): a later
// test whose machine holds the same folders and files (names, modes, bytes),
// with the same environment and arguments (the first machine's folder in
// them standing for the later test's own), gets a copy of the machine that
// first run left (plat::CopyMachine) and the first run's output instead of
// another run (a run that failed is not kept); a program running a single
// test on its own (CTest's one process a test), or a machine that already
// holds an attribute table, just runs it. For set-up whose result depends
// on nothing else, before the process has opened anything of the machine
// (the copy's content is moved into the machine folder, which the process
// sees as another process's change); a test of the command itself runs it
// with RunHost.
int SetUpHost(const TestMachine& machine, const std::string& args, std::string* out = nullptr);
inline int SetUpHost(const TestMachine& machine, const std::string& args, std::string& out) {
  return SetUpHost(machine, args, &out);
}

}  // namespace kvdltest
