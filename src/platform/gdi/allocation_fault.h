// The allocation point of the fault plan: every allocation of the process
// counted as one series, the platform's allocators (GlobalAlloc,
// GlobalReAlloc, LocalAlloc, VirtualAlloc2) and operator new in a program
// whose own operator new asks it (the fault tests'), so that a test can
// fail the Nth allocation of a call, wherever it is made. Off unless armed;
// a ScopedAllocationFault undoes its rule.
#pragma once
#include <cstdint>

namespace plat {

// Arms the point: failCall (1-based) fails, 0 only counts; counting starts
// again. Disarm turns it off.
void ArmAllocationFault(std::uint64_t failCall);
void DisarmAllocationFault();
// Counts an allocation and tells whether it must fail.
bool AllocationFaultHits();
// The allocations counted since the point was armed.
std::uint64_t AllocationFaultCalls();

class ScopedAllocationFault {
 public:
  explicit ScopedAllocationFault(std::uint64_t failCall) { ArmAllocationFault(failCall); }
  ~ScopedAllocationFault() { DisarmAllocationFault(); }
  ScopedAllocationFault(const ScopedAllocationFault&) = delete;
  ScopedAllocationFault& operator=(const ScopedAllocationFault&) = delete;
};

}  // namespace plat
