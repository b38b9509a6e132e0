// The capability question behind KVDLDrvGetCaps (api_caps_exports.cpp), the
// status bitmap of capability 0 and the capability dispatch.
#include "api_caps_dispatch.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "api_caps_record.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_tables.h"
#include "api_terminal_server.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// Capabilities that answer 0 without their handler while the guarded setting
// of their row is not shown in the UI and enabled.
constexpr std::uint32_t kGuardedIds[] = {8, 55, 61, 64, 65, 70, 72, 75, 126,
                                         262, 263, 264, 265, 266, 267, 268, 269};
// Capabilities refused in terminal-server mode.
constexpr std::uint32_t kTerminalServerIds[] = {49, 50, 51, 52, 53, 121, 122, 123};

template <std::size_t N>
bool Listed(const std::uint32_t (&ids)[N], std::uint32_t id) {
  for (std::uint32_t x : ids)
    if (x == id) return true;
  return false;
}

// The counts each handle answered to calls without a buffer, by capability
// id. Handles are never reused, and a disable forgets its entry.
struct CountMemory {
  std::mutex lock;
  std::unordered_map<KvdlApiHandle, std::unordered_map<std::uint32_t, std::int32_t>> byHandle;
};
CountMemory& Counts() {
  static CountMemory memory;
  return memory;
}

void RememberCount(KvdlApiHandle handle, std::uint32_t id, std::int32_t count) {
  CountMemory& m = Counts();
  std::lock_guard<std::mutex> hold(m.lock);
  m.byHandle[handle][id] = count > 0 ? count : 0;
}

std::int32_t RememberedRoom(KvdlApiHandle handle, std::uint32_t id) {
  CountMemory& m = Counts();
  std::lock_guard<std::mutex> hold(m.lock);
  auto h = m.byHandle.find(handle);
  if (h == m.byHandle.end()) return kCapsRoomUnknown;
  auto c = h->second.find(id);
  return c == h->second.end() ? kCapsRoomUnknown : c->second;
}

// The capability call running on this thread, innermost first: its context
// and the room of its buffer. Nested questions push their own.
struct CapsFrame {
  SettingsContext* ctx;
  std::int32_t room;
  CapsFrame* outer;
};
thread_local CapsFrame* t_frame = nullptr;

struct FramePush {
  CapsFrame frame;
  FramePush(SettingsContext* ctx, std::int32_t room) : frame{ctx, room, t_frame} { t_frame = &frame; }
  ~FramePush() { t_frame = frame.outer; }
  FramePush(const FramePush&) = delete;
  FramePush& operator=(const FramePush&) = delete;
};

enum class PrinterUse : int { Open = 0, ReuseOpen = 1 };

std::int32_t RunDispatch(ApiHandleRecord* record, KvdlApiHandle handle, std::uint32_t id, void* buffer,
                         std::int32_t room, std::int32_t level, PrinterUse use) {
  const CapabilityItemRow* row = ApiFindCapabilityRowAt(level, id);
  if (row == nullptr || row->enabled == 0 || row->handler == nullptr) return 0;
  SettingsContext* ctx = record->context;
  ApiCallPrinter printer(ctx);
  if (use == PrinterUse::Open || ctx == nullptr || ctx->printer == nullptr) {
    if (!printer.Open(record)) {
      SetApiLastError(handle, KvdlErrGeneral);
      return -1;
    }
  }
  if (row->guardedSetting != 0 && Listed(kGuardedIds, id) &&
      ApiIsItemShown(ctx, static_cast<std::uint16_t>(row->guardedSetting)) == 0)
    return 0;
  if (Listed(kTerminalServerIds, id) && ApiIsTerminalServer(ctx) != 0) return 0;
  FramePush frame(ctx, room);
  ApiLastErrorScope lastError(handle);
  const std::int32_t result = row->handler(ctx, id, buffer);
  if (result == -1) lastError.Failed();
  return result;
}

}  // namespace

std::int32_t ListSupportedStatusBitmap(std::int32_t level, void* buffer) {
  const std::int32_t size = level < kCapsBitmapLargeLevel ? kCapsBitmapSmall : kCapsBitmapLarge;
  if (buffer == nullptr) return size;
  auto* bits = static_cast<std::uint8_t*>(buffer);
  std::memset(bits, 0, static_cast<std::size_t>(size));
  // Ids past the size's last bit are never written, whatever the level's
  // bounds say.
  ApiWalkStatusIds(level, [&](std::uint32_t id) {
    if (id <= 8u * static_cast<std::uint32_t>(size) && ApiIsItemSupported(ApiItemKind::Status, id) != 0)
      bits[KvdlBitmapByte(id)] |= KvdlBitmapMask(id);
    return true;
  });
  return size;
}

std::int32_t CapsAsk(SettingsContext* ctx, std::uint32_t id, void* buffer, std::int32_t room, CapsAskRules rules) {
  if (rules == CapsAskRules::HandlerOnly) {
    // The handler is the row's at any level.
    const CapabilityItemRow* row = ApiFindCapabilityRowAt(kApiMaxLevel, id);
    if (row == nullptr || row->handler == nullptr) return 0;
    // The context's printer handles are put back whatever the handler does.
    ApiCallPrinter printer(ctx);
    FramePush frame(ctx, room);
    return row->handler(ctx, id, buffer);
  }
  const KvdlApiHandle handle = ApiHandleOfContext(ctx);
  ApiHandleRecord* record = ApiFindHandle(handle);
  if (record == nullptr) return -1;
  if (ApiIsItemSupported(ApiItemKind::Capability, id) == 0) return 0;
  return RunDispatch(record, handle, id, buffer, room, ApiGetCurrentLevel(), PrinterUse::ReuseOpen);
}

std::int32_t CapsRoom(SettingsContext* ctx) {
  return t_frame != nullptr && t_frame->ctx == ctx ? t_frame->room : kCapsRoomUnknown;
}

void CapsForgetHandle(KvdlApiHandle handle) {
  CountMemory& m = Counts();
  std::lock_guard<std::mutex> hold(m.lock);
  m.byHandle.erase(handle);
}

std::int32_t ApiGetCaps(KvdlApiHandle handle, std::uint32_t capabilityId, void* buffer) {
  // Freeing the all-capabilities record takes a non-zero handle but uses no
  // more of it: the record belongs to the process, and one whose handle was
  // disabled since the collect (on another thread, say) must still go back.
  // Only records handed out and not yet freed are taken.
  if (capabilityId == kCapsFreeAll)
    return handle != 0 ? KvdlGuardExport(std::int32_t{-1}, [&] { return FreeAllCaps(buffer); }) : -1;
  return ApiHandleCall(handle, std::int32_t{-1}, [&](ApiHandleRecord* record) -> std::int32_t {
    // The level is read once: the bitmap's size and the rows follow it.
    const std::int32_t level = ApiGetCurrentLevel();
    if (capabilityId == kCapsStatusBitmap) return ListSupportedStatusBitmap(level, buffer);
    // The all-capabilities record: its address below 2 GB as the result (0
    // on failure).
    if (capabilityId == kCapsCollectAll) {
      // A record that cannot be collected, memory running out too, answers 0.
      return KvdlGuardExport(std::int32_t{0}, [&] {
        const AllCapsRecord* all = CollectAllCaps(record, handle);
        return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(all));
      });
    }
    if (ApiIsItemSupported(ApiItemKind::Capability, capabilityId) == 0) return 0;
    const std::int32_t room = buffer != nullptr ? RememberedRoom(handle, capabilityId) : kCapsRoomUnknown;
    const std::int32_t result = RunDispatch(record, handle, capabilityId, buffer, room, level, PrinterUse::Open);
    // A count that failed (memory running out, say) tells nothing of the
    // room of the caller's next buffer: what was remembered stays.
    if (buffer == nullptr && result >= 0) RememberCount(handle, capabilityId, result);
    return result;
  });
}
