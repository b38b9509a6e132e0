// The folder in which the children of a program that runs each test in a
// process of its own (--each-in-own-process) keep the machines their
// fixtures' set-ups left (SetUpHost), so that a later child whose machine
// starts as an earlier one's did gets a copy instead of another run. Each
// child is a fresh process; only the folder outlives it.
#pragma once
#include <string>

namespace kvdltest {

// Made before the first child is forked (a fresh folder under TMPDIR, or
// /tmp), removed with what it holds after the last has ended; a share made
// while another is in force (a test of the share inside a batch) stands in
// for it until then. A child started anew (exec) does not see it and runs
// its set-up.
class SetUpShare {
 public:
  SetUpShare();
  ~SetUpShare();
  SetUpShare(const SetUpShare&) = delete;
  SetUpShare& operator=(const SetUpShare&) = delete;

 private:
  std::string outer_;
};

}  // namespace kvdltest
