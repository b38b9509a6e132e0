// Capability queries of the settings API: the status bitmap of capability 0,
// the dispatch that runs before every capability handler (row by id, printer
// reopen, guarded settings, terminal-server refusal, last error), the one way
// a handler asks another capability on the same context, and the room of the
// caller's buffer.
//
// The caller's buffer has no size. The handle remembers, per capability id,
// the count it last answered to a call without a buffer; a later call with a
// buffer writes at most that many elements and answers the number written,
// so a list that grew in between never overruns the application's buffer.
// Without an earlier count the current count is written.
#pragma once
#include <cstdint>

#include "api_handles.h"
#include "code64/settings/context/settings_context.h"

// Ids of KVDLDrvGetCaps answered before the capability tables.
inline constexpr std::uint32_t kCapsStatusBitmap = 0;
inline constexpr std::uint32_t kCapsCollectAll = kKvdlCapsCollectAll;
inline constexpr std::uint32_t kCapsFreeAll = kKvdlCapsFreeAll;

// Bitmap sizes of capability 0: below level 6, and from level 6 on.
inline constexpr std::int32_t kCapsBitmapSmall = 32;
inline constexpr std::int32_t kCapsBitmapLarge = 64;
inline constexpr std::int32_t kCapsBitmapLargeLevel = 6;

// The room of a buffer whose size is not known: the current count is written.
inline constexpr std::int32_t kCapsRoomUnknown = -1;

// Fills buffer (32 bytes below level 6, else 64; may be null) with the bits
// of the status ids of level that are supported; the size in bytes.
std::int32_t ListSupportedStatusBitmap(std::int32_t level, void* buffer);

// Which rules a nested question runs under: those of KVDLDrvGetCaps on the
// context's handle (supported test, row, guards, terminal server, last
// error), or the capability's handler alone.
enum class CapsAskRules : int { Dispatch = 0, HandlerOnly = 1 };

// Asks capability id on ctx from inside another call; buffer holds room
// elements (kCapsRoomUnknown: the current count). The context's two printer
// handles are put back as they were found; under the dispatch rules the
// printer that the outer call opened is reused (one is opened only when the
// context has none). -1 when ctx belongs to no live handle (dispatch rules).
std::int32_t CapsAsk(SettingsContext* ctx, std::uint32_t id, void* buffer, std::int32_t room, CapsAskRules rules);

// KVDLDrvGetCaps: capability 0's bitmap, the all-capabilities record and its
// freeing, else the capability's row run by the dispatch; a call without a
// buffer remembers the count it answered for the handle.
std::int32_t ApiGetCaps(KvdlApiHandle handle, std::uint32_t capabilityId, void* buffer);

// The elements that the buffer of the capability call running on ctx holds
// (kCapsRoomUnknown when no call runs or its room is not known). List
// handlers write at most this many.
std::int32_t CapsRoom(SettingsContext* ctx);
// The lesser of a count and a room (a room below 0 leaves the count).
inline std::int32_t CapsFit(std::int32_t count, std::int32_t room) {
  return room >= 0 && room < count ? room : count;
}

// Forgets the counts a handle remembered (its disable).
void CapsForgetHandle(KvdlApiHandle handle);
