// The fault plan: one rule and one call counter per point.
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/allocation_fault.h"

#include <atomic>
#include <mutex>
#include <new>

namespace plat {
namespace {

struct Slot {
  FaultRule rule;
  std::uint64_t calls = 0;
  bool armed = false;
};

// The points of fault_plan.h, then the allocation point.
constexpr int kAllocationSlot = static_cast<int>(FaultPoint::Count);

struct Plan {
  std::mutex mutex;
  Slot slots[kAllocationSlot + 1];
};

// A quick test for the common, unarmed case, ready before any constructor
// runs: operator new asks it from the program's first allocation on.
constinit std::atomic<int> g_armed{0};

// Made in place on first use and never destroyed, so that allocations of
// other static objects' destructors can still ask; made without operator
// new, which may be the one asking.
Plan& ThePlan() {
  alignas(Plan) static unsigned char storage[sizeof(Plan)];
  static Plan* plan = new (storage) Plan;
  return *plan;
}

}  // namespace

ULONG FaultShortBy(FaultPoint point) {
  if (g_armed.load(std::memory_order_relaxed) == 0) return 0;
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  const Slot& s = p.slots[static_cast<int>(point)];
  return s.armed ? s.rule.shortBy : 0;
}

std::uint64_t FaultCalls(FaultPoint point) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  return p.slots[static_cast<int>(point)].calls;
}

namespace {

void ArmSlot(int slot, const FaultRule& rule) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[slot];
  if (!s.armed) ++g_armed;
  s = Slot{rule, 0, true};
}

void DisarmSlot(int slot) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[slot];
  if (s.armed) --g_armed;
  s = Slot{};
}

bool SlotHits(int slot, std::uint64_t size) {
  if (g_armed.load(std::memory_order_relaxed) == 0) return false;
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[slot];
  if (!s.armed) return false;
  ++s.calls;
  return s.calls == s.rule.failCall || (s.rule.failAboveSize != 0 && size > s.rule.failAboveSize);
}

}  // namespace

void ArmFault(FaultPoint point, const FaultRule& rule) { ArmSlot(static_cast<int>(point), rule); }
void DisarmFault(FaultPoint point) { DisarmSlot(static_cast<int>(point)); }
bool FaultHits(FaultPoint point, std::uint64_t size) { return SlotHits(static_cast<int>(point), size); }

void ArmAllocationFault(std::uint64_t failCall) { ArmSlot(kAllocationSlot, FaultRule{failCall, 0, 0}); }
void DisarmAllocationFault() { DisarmSlot(kAllocationSlot); }
bool AllocationFaultHits() { return SlotHits(kAllocationSlot, 0); }
std::uint64_t AllocationFaultCalls() {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  return p.slots[kAllocationSlot].calls;
}

}  // namespace plat
