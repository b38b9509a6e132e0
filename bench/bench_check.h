// The check every benchmark makes on what it times: a failed call marks the
// run failed (it reports the reason, never a figure) and ends the loop.
#pragma once
#include <benchmark/benchmark.h>

namespace kvdlbench {

// ok, or false with the run marked failed because of what.
inline bool Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

}  // namespace kvdlbench
