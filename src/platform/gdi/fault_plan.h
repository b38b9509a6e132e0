// Deterministic faults the tests can arm at chosen platform calls: fail the
// k-th call, fail calls asking for more than a size, or hand back n fewer
// items than asked. Off unless armed; a ScopedFault undoes its rule.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {

enum class FaultPoint {
  GlobalAlloc,
  EngCreateBitmap,      // size: the bitmap's bytes
  BrushAllocRbrush,     // size: the bytes asked
  ClipGetPath,
  FontGetGlyphs,        // short: fewer glyphs returned
  EngStretchBlt,
  OpenColorProfile,     // size: the profile's bytes
  WriteFile,            // short: bytes left unwritten, reported as written
  SetPrinterData,       // the write fails, the value stays as it was
  Count,
};

struct FaultRule {
  std::uint64_t failCall = 0;       // 1-based call to fail; 0: none
  std::uint64_t failAboveSize = 0;  // fail calls asking for more; 0: none
  ULONG shortBy = 0;                // items to hold back
};

// Arms the rule at the point (call counting starts again) / disarms it.
void ArmFault(FaultPoint point, const FaultRule& rule);
void DisarmFault(FaultPoint point);
// Counts the call and tells whether it must fail.
bool FaultHits(FaultPoint point, std::uint64_t size = 0);
// The items a counted call must hold back.
ULONG FaultShortBy(FaultPoint point);
// The calls counted at the point since it was armed.
std::uint64_t FaultCalls(FaultPoint point);

class ScopedFault {
 public:
  ScopedFault(FaultPoint point, const FaultRule& rule) : point_(point) { ArmFault(point, rule); }
  ~ScopedFault() { DisarmFault(point_); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

 private:
  FaultPoint point_;
};

}  // namespace plat
