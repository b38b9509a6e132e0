// Per-process state that a child of fork starts afresh.
//
// Another thread may have held the state's lock at the fork (it never comes
// back in the child) and left the state half changed, and an inotify instance
// the state holds is shared with the parent, whose notices reading the shared
// queue would steal. So the child gets a new State; the old one is left as
// it is apart from that instance, which is closed.
#pragma once
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace plat::detail {

// The process's one State (default-constructed at first use; State has an
// int notifyFd, -1 when it holds no inotify instance).
// Once made, the state is found by one load: std::call_once would set two
// thread-local pointers of the C++ runtime on every call, and this is asked
// for on every path lookup and notice check. The child's handler swaps the
// pointer before any code of the child runs, so the load finds its state.
template <typename State>
State& ForkFreshState() {
  static std::atomic<State*> current{nullptr};
  if (State* made = current.load(std::memory_order_acquire)) return *made;
  static std::once_flag once;
  std::call_once(once, [] {
    current = new State;
    pthread_atfork(nullptr, nullptr, [] {
      State* old = current.load();
      if (old != nullptr && old->notifyFd >= 0) close(old->notifyFd);
      current = new State;
    });
  });
  return *current.load();
}

}  // namespace plat::detail
