// The checks every benchmark makes: on what it times (Check: a failed call
// marks the run failed, reporting the reason, and ends the loop) and on the
// bound it states (Bound: the measured figure against its bound, the run
// failed with the figure when the bound is missed). Every bound checked is
// also kept for the report of the run it belongs to (bench_main.cpp writes
// them for tools/bench-report), so no bound lives only in a comment.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kvdlbench {

// ok, or false with the run marked failed because of what.
inline bool Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

enum class Side { AtLeast, AtMost };

// One bound checked in a run: what the figure compares, the counter that
// holds it, the bound and the figure measured.
struct BoundRow {
  std::string compares;
  std::string counter;
  Side side;
  double bound;
  double measured;
  bool met;
};

// The bounds checked by the benchmark invocation running now. A benchmark
// function is invoked again for each trial iteration count before the run
// that is reported; each invocation starts its own list, so the reporter
// finds the reported run's bounds only.
struct PendingBounds {
  const void* state = nullptr;
  std::int64_t iterations = -1;
  std::vector<BoundRow> rows;
};
inline PendingBounds g_pendingBounds;

// The bound's text as the report shows it: "ratio >= 0.3".
inline std::string BoundText(const std::string& counter, Side side, double bound) {
  char text[64];
  std::snprintf(text, sizeof text, " %s %g", side == Side::AtLeast ? ">=" : "<=", bound);
  return counter + text;
}

// The measured figure held to its bound: it becomes counters[counter] and a
// row of the report; a miss marks the run failed with a message naming the
// figure, the bound and what was compared. compares says what the figure
// compares, e.g. "made header record vs ready-made text, records/s".
inline bool Bound(benchmark::State& state, const char* counter, double measured, Side side, double bound,
                  const char* compares) {
  if (g_pendingBounds.state != &state || g_pendingBounds.iterations != static_cast<std::int64_t>(state.max_iterations)) {
    g_pendingBounds = PendingBounds{&state, static_cast<std::int64_t>(state.max_iterations), {}};
  }
  // A figure that is not a number (a time of zero divided) never meets a bound.
  const bool met = side == Side::AtLeast ? measured >= bound : measured <= bound;
  g_pendingBounds.rows.push_back(BoundRow{compares, counter, side, bound, measured, met});
  state.counters[counter] = measured;
  if (!met) {
    char figure[48];
    std::snprintf(figure, sizeof figure, "%.4g", measured);
    const std::string why = counter + std::string(" = ") + figure + " misses the bound " +
                            BoundText(counter, side, bound) + " (" + compares + ")";
    state.SkipWithError(why.c_str());
  }
  return met;
}

inline bool AtLeast(benchmark::State& state, const char* counter, double measured, double bound,
                    const char* compares) {
  return Bound(state, counter, measured, Side::AtLeast, bound, compares);
}
inline bool AtMost(benchmark::State& state, const char* counter, double measured, double bound,
                   const char* compares) {
  return Bound(state, counter, measured, Side::AtMost, bound, compares);
}

// The median of a few measured figures (the list is reordered).
inline double Median(std::vector<double> figures) {
  if (figures.empty()) return 0;
  std::sort(figures.begin(), figures.end());
  const std::size_t n = figures.size();
  return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

// The median over rounds of a ratio whose two sides are measured side by
// side in each round (ratio() returns one round's figure): a change in the
// machine's load between rounds moves single rounds, not the median.
template <typename Round>
double MedianOfRounds(int rounds, Round ratio) {
  std::vector<double> figures;
  for (int i = 0; i < rounds; ++i) figures.push_back(ratio());
  return Median(std::move(figures));
}

// For a batch whose members cost seconds[i] for units[i] units each (every
// units[i] > 0): the slowest member's time per unit against the batch's
// mean time per unit; slowestAt, when given, gets the slowest member's index.
inline double SlowestToMean(const double* seconds, const int* units, std::size_t n, std::size_t* slowestAt = nullptr) {
  double total = 0, slowest = 0;
  int all = 0;
  for (std::size_t i = 0; i < n; ++i) {
    total += seconds[i];
    all += units[i];
    if (seconds[i] / units[i] > slowest) {
      slowest = seconds[i] / units[i];
      if (slowestAt != nullptr) *slowestAt = i;
    }
  }
  return total > 0 ? slowest / (total / all) : 0;
}

}  // namespace kvdlbench
