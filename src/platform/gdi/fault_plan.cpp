// The fault plan: one rule and one call counter per point.
#include "platform/gdi/fault_plan.h"

#include <atomic>
#include <mutex>

namespace plat {
namespace {

struct Slot {
  FaultRule rule;
  std::uint64_t calls = 0;
  bool armed = false;
};

struct Plan {
  std::mutex mutex;
  Slot slots[static_cast<int>(FaultPoint::Count)];
  std::atomic<int> armed{0};  // a quick test for the common, unarmed case
};

Plan& ThePlan() {
  static Plan plan;
  return plan;
}

}  // namespace

void ArmFault(FaultPoint point, const FaultRule& rule) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[static_cast<int>(point)];
  if (!s.armed) ++p.armed;
  s = Slot{rule, 0, true};
}

void DisarmFault(FaultPoint point) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[static_cast<int>(point)];
  if (s.armed) --p.armed;
  s = Slot{};
}

bool FaultHits(FaultPoint point, std::uint64_t size) {
  Plan& p = ThePlan();
  if (p.armed.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard lock(p.mutex);
  Slot& s = p.slots[static_cast<int>(point)];
  if (!s.armed) return false;
  ++s.calls;
  return s.calls == s.rule.failCall || (s.rule.failAboveSize != 0 && size > s.rule.failAboveSize);
}

ULONG FaultShortBy(FaultPoint point) {
  Plan& p = ThePlan();
  if (p.armed.load(std::memory_order_relaxed) == 0) return 0;
  std::lock_guard lock(p.mutex);
  const Slot& s = p.slots[static_cast<int>(point)];
  return s.armed ? s.rule.shortBy : 0;
}

std::uint64_t FaultCalls(FaultPoint point) {
  Plan& p = ThePlan();
  std::lock_guard lock(p.mutex);
  return p.slots[static_cast<int>(point)].calls;
}

}  // namespace plat
