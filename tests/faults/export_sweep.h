// Allocation-failure sweeps over one export of a driver DLL at a time: a
// clean run counts the allocations the export makes (operator new of the
// whole process and the platform's allocators, through the fault plan's
// allocation point, platform/gdi/allocation_fault.h), then the export runs again with the Nth allocation
// failing, for N over its run. Each faulted run must end in the export's
// failure answer or in the clean run's answer; the process must live (the
// sanitizer build stops it at the first bad memory access) and leak nothing
// (its leak check at the exit of the test program).
//
// The cost is bounded: an export of at most kWholeRun allocations is swept
// over every one; a longer run over its first kHead allocations (finding
// the handle, opening the printer, starting the context: where most failure
// roads branch), points spread evenly over the rest, and its last kTail
// (the steps that hand the result out). For a long run the spread points
// (kMiddle) and the tail (kTail) shrink, so that no sweep runs much more
// than kSweepAllocations allocations' worth (the first installation of a
// printer makes some 55,000; a sweep's runs that fail early are short). A run's allocations in the middle
// are mostly the same few roads repeated (one per settings item or model
// node), so evenly spaced points reach each kind of them; the environment
// variable KVDL_FAULT_SWEEP=all sweeps every allocation instead, for a
// campaign by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/allocation_fault.h"
#include "platform/win32.h"

namespace kvdltest {

// Set while the test plays the system's part inside a swept call (GDI
// making its device for a record the driver handed back): operator new of
// this thread then neither counts nor fails, since that work is not the
// export's. Defined with the fault tests' operator new.
extern thread_local bool t_allocationsUncounted;

class UncountedAllocations {
 public:
  UncountedAllocations() : saved_(t_allocationsUncounted) { t_allocationsUncounted = true; }
  ~UncountedAllocations() { t_allocationsUncounted = saved_; }
  UncountedAllocations(const UncountedAllocations&) = delete;
  UncountedAllocations& operator=(const UncountedAllocations&) = delete;

 private:
  bool saved_;
};

inline constexpr std::uint64_t kWholeRun = 250;
inline constexpr std::uint64_t kHead = 60;
inline constexpr std::uint64_t kMiddle = 70;
inline constexpr std::uint64_t kTail = 20;
inline constexpr std::uint64_t kMinSpread = 10;
inline constexpr std::uint64_t kMinTail = 5;
inline constexpr std::uint64_t kSweepAllocations = 800000;

// The allocations to fail of a run of total allocations, 1-based, ascending.
inline std::vector<std::uint64_t> SweepPoints(std::uint64_t total) {
  std::vector<std::uint64_t> points;
  const char* every = std::getenv("KVDL_FAULT_SWEEP");
  if (total <= kWholeRun || (every != nullptr && std::strcmp(every, "all") == 0)) {
    for (std::uint64_t n = 1; n <= total; ++n) points.push_back(n);
    return points;
  }
  for (std::uint64_t n = 1; n <= kHead; ++n) points.push_back(n);
  // A long run's spread and tail shrink with its length.
  const std::uint64_t middle = std::clamp(kSweepAllocations / total, kMinSpread, kMiddle);
  const std::uint64_t tail = std::clamp(kSweepAllocations / 2 / total, kMinTail, kTail);
  const std::uint64_t first = kHead + 1, last = total - tail;
  for (std::uint64_t i = 0; i < middle; ++i) points.push_back(first + (last - first) * i / middle);
  for (std::uint64_t n = last + 1; n <= total; ++n) points.push_back(n);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// What a run of an export came to, as the test judges its answer.
enum class Outcome { Failed, Succeeded, Wrong };

struct ExportRun {
  std::function<void()> before = [] {};  // per run, not faulted
  std::function<Outcome()> call;          // the export, faulted
  std::function<void()> after = [] {};   // per run, not faulted: releases what the call made
};

struct SweepCount {
  std::uint64_t allocations = 0;
  std::uint64_t runs = 0;
  std::uint64_t failed = 0;
};

// Sweeps one export; the counts show in the test's output.
inline SweepCount SweepExport(const std::string& name, const ExportRun& run) {
  SweepCount count;
  run.before();
  Outcome clean;
  {
    plat::ScopedAllocationFault counting(0);
    clean = run.call();
    count.allocations = plat::AllocationFaultCalls();
  }
  run.after();
  EXPECT_EQ(clean, Outcome::Succeeded) << name << ": the clean run";
  if (clean != Outcome::Succeeded) return count;
  std::vector<std::uint64_t> wrong;
  for (std::uint64_t n : SweepPoints(count.allocations)) {
    run.before();
    Outcome got;
    {
      plat::ScopedAllocationFault fail(n);
      got = run.call();
    }
    run.after();
    ++count.runs;
    if (got == Outcome::Failed) ++count.failed;
    if (got == Outcome::Wrong) wrong.push_back(n);
  }
  std::string listed;
  for (std::size_t i = 0; i < wrong.size() && i < 12; ++i) listed += " " + std::to_string(wrong[i]);
  EXPECT_TRUE(wrong.empty()) << name << ": " << wrong.size() << " runs of " << count.runs
                             << " answered neither failure nor the clean answer, failing allocations" << listed;
  std::printf("%s: %llu allocations, %llu runs, %llu answered failure\n", name.c_str(),
              static_cast<unsigned long long>(count.allocations), static_cast<unsigned long long>(count.runs),
              static_cast<unsigned long long>(count.failed));
  return count;
}

// Sweeps a DLL's entry point: loading it runs DllMain's attach, which must
// refuse (the load failing, nothing left loaded) rather than throw.
inline void SweepEntryPoint(const std::u16string& path) {
  HMODULE loaded = nullptr;
  SweepExport("DllMain", {.call = [&] {
                            loaded = LoadLibraryW(path.c_str());
                            return loaded != nullptr ? Outcome::Succeeded : Outcome::Failed;
                          },
                          .after = [&] {
                            if (loaded != nullptr) FreeLibrary(std::exchange(loaded, nullptr));
                          }});
}

// The outcome of an answer: the failure value, the expected one, or neither.
template <typename T>
Outcome Judge(T got, T failure, T expected) {
  if (got == failure) return Outcome::Failed;
  return got == expected ? Outcome::Succeeded : Outcome::Wrong;
}

}  // namespace kvdltest
