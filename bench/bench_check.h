// The check every benchmark makes on what it times: a failed call marks the
// run failed (it reports the reason, never a figure) and ends the loop.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

namespace kvdlbench {

// ok, or false with the run marked failed because of what.
inline bool Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

// For a batch whose members cost seconds[i] for units[i] units each (every
// units[i] > 0): the slowest member's time per unit against the batch's
// mean time per unit.
inline double SlowestToMean(const double* seconds, const int* units, std::size_t n) {
  double total = 0, slowest = 0;
  int all = 0;
  for (std::size_t i = 0; i < n; ++i) {
    total += seconds[i];
    all += units[i];
    slowest = std::max(slowest, seconds[i] / units[i]);
  }
  return total > 0 ? slowest / (total / all) : 0;
}

}  // namespace kvdlbench
