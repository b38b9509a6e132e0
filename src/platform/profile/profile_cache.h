// Settings of the profile functions' per-process cache of parsed files.
#pragma once

namespace plat::detail {

// The clock tick, in nanoseconds, at which the cache takes files' times
// (1: as the host gives them). A coarser tick plays a file system whose clock
// leaves a change made right after another with the same stamp, so a test
// can show what the cache does where its stamps cannot tell.
void SetProfileStampTick(long long tickNs);

// Turns the cache of parsed files on or off (on by default). Off, every read
// reads and parses its file again and nothing is kept: what a benchmark
// compares the cached reads with.
void SetProfileParseCacheEnabled(bool enabled);

}  // namespace plat::detail
