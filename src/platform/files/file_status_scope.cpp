// The file status scope: which scope of the thread is live, and the status a
// handle opened within it keeps.
#include "platform/files/file_status_scope.h"

#include <atomic>

#include "platform/files/file_internal.h"

namespace plat {
namespace {

// Every outermost scope of any thread takes a number of its own, so a handle
// opened in one scope (or by another thread) never serves in another.
std::atomic<std::uint64_t> g_lastScope{0};

struct ThreadScope {
  unsigned depth = 0;
  std::uint64_t number = 0;  // 0 while no scope lives
};
thread_local ThreadScope t_scope;

}  // namespace

FileStatusScope::FileStatusScope() {
  if (t_scope.depth++ == 0) t_scope.number = g_lastScope.fetch_add(1, std::memory_order_relaxed) + 1;
}

FileStatusScope::~FileStatusScope() {
  if (--t_scope.depth == 0) t_scope.number = 0;
}

void detail::KeepOpenStatus(FileObject& f, const struct stat& st) {
  if (t_scope.number == 0) return;
  f.statusScope = t_scope.number;
  f.keptStatus = st;
}

std::uint64_t detail::FileStatusScopeNumber() { return t_scope.number; }

bool detail::KeptStatusServes(const FileObject& f) { return f.statusScope != 0 && f.statusScope == t_scope.number; }

}  // namespace plat
