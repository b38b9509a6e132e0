// Settings of the profile functions' per-process cache of parsed files.
#pragma once

namespace plat::detail {

// The clock tick, in nanoseconds, at which the cache takes files' times
// (1: as the host gives them). A coarser tick plays a file system whose clock
// leaves a change made right after another with the same stamp, so a test
// can show what the cache does where its stamps cannot tell.
void SetProfileStampTick(long long tickNs);

}  // namespace plat::detail
