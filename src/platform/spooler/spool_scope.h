// A stretch of spooler reads that looks at the store's file once, under the
// rules of every read scope (platform/sync/read_scope.h): any change of the
// store this process makes or learns of, or the lookup caches turned off
// (path_cache.h), makes the next read look again.
#pragma once
#include <cstdint>

namespace plat {

// The generation of the spooler store's state a read by this thread would
// answer from now, looked at as a read looks (the thread's read scope, the
// stretch's notices, else the file): every write gives the store a new
// generation, and the store's reads take a state of the same generation
// for the same state: two equal answers other than 0 name one state. 0 when
// the store cannot be read or was never written.
std::uint64_t SpoolStoreGeneration();

class SpoolReadScope {
 public:
  SpoolReadScope();
  ~SpoolReadScope();
  SpoolReadScope(const SpoolReadScope&) = delete;
  SpoolReadScope& operator=(const SpoolReadScope&) = delete;
};

// Lifts the thread's spooler scope for a wait on another process (a call
// into another program's module): the reads within it, and the first after
// it, look again.
class SpoolReadPause {
 public:
  SpoolReadPause();
  ~SpoolReadPause();
  SpoolReadPause(const SpoolReadPause&) = delete;
  SpoolReadPause& operator=(const SpoolReadPause&) = delete;

 private:
  int depth_;
};

}  // namespace plat
