// The all-capabilities record: collected on a handle's settings context by
// asking every capability of a supported status item under the dispatch
// rules, and freed only through the process-wide registry of the records
// handed out.
#pragma once
#include <cstdint>

#include "api_handles.h"
#include "kvdlexc.h"

// The last byte a record may use: its address travels in a signed 32-bit
// result, so it lies below 2 GB.
inline constexpr std::uintptr_t kAllCapsHighestAddress = 0x7FFFFFFF;

// Collects the record for the handle of record: its address (below 2 GB),
// or null when a capability failed (last error 100, nothing left allocated)
// or memory ran out (last error untouched). The record is registered as live.
AllCapsRecord* CollectAllCaps(ApiHandleRecord* record, KvdlApiHandle handle);
// Frees a record the registry holds and forgets it: 1; null: 1; any other
// pointer: -1, nothing freed.
std::int32_t FreeAllCaps(const void* record);
// The records handed out and not yet freed (leak checks of tests).
std::int32_t AllCapsLiveCount();
