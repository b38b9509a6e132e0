// Stand-in of the driver package's bidirectional library. Its init export
// fills the caller's call table; the device it talks to is the printer's
// simulated device description (device_description.h). The answers follow
// the library's conventions: slot 6 gives the needed size for a null buffer
// and the number of 32-bit entries delivered for a buffer (-1 on failure),
// slot 7 the needed size for a null buffer and TRUE when it delivered.
#include <cstring>
#include <new>

#include "device_description.h"

namespace {

using qx4man::Device;

// The call table as the driver hands it over: an 8-byte header and eight
// slots.
struct CallTable {
  std::uint32_t headerSize;
  std::uint32_t headerVersion;
  void* slots[8];
};
static_assert(sizeof(CallTable) == 72);

enum Slot : DWORD { SlotOpen = 0, SlotClose, SlotSession, SlotRequest, SlotModel, SlotUnused, SlotInfo, SlotQuery };

constexpr DWORD kRequestKind = 15;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorNotSupported = 50;
constexpr DWORD kOversizeNeededBytes = 1u << 20;
constexpr std::int32_t kOversizeEntries = 0x10000000;

// One open device.
struct DeviceHandle {
  Device device;
};

DeviceHandle* FromHandle(HANDLE h) { return static_cast<DeviceHandle*>(h); }

// True when the description makes this slot fail (with its error set).
bool Faults(const Device& d, Slot slot) {
  if (d.faultSlot != static_cast<DWORD>(slot)) return false;
  SetLastError(d.faultError);
  return true;
}

// The bytes of an information id; false when the device has none of it.
bool InfoBytes(const Device& d, DWORD id, std::vector<BYTE>& out) {
  std::vector<std::uint32_t> list;
  std::size_t trays = d.trays.size();
  auto perTray = [&](auto field) {
    for (const qx4man::Tray& t : d.trays) list.push_back(field(t));
  };
  switch (id) {
    case 1: perTray([](const qx4man::Tray& t) { return t.id; }); break;
    case 20: perTray([](const qx4man::Tray& t) { return t.paper; }); break;
    case 21: perTray([](const qx4man::Tray& t) { return t.media; }); break;
    case 23: perTray([](const qx4man::Tray& t) { return t.flags; }); break;
    case 2: list = d.options; break;
    case 11:
      if (d.memoryKb == 0) return false;
      list.push_back(d.memoryKb);
      break;
    case 8:
      if (d.systemVersion.empty()) return false;
      out.assign(d.systemVersion.begin(), d.systemVersion.end());
      out.push_back(0);
      return true;
    default:
      SetLastError(kErrorNotSupported);
      return false;
  }
  if (d.shortList == id && id != 1 && trays > 0 && list.size() >= trays) list.resize(trays - 1);
  out.resize(list.size() * 4);
  if (!list.empty()) std::memcpy(out.data(), list.data(), out.size());
  return !out.empty();
}

BOOL OpenDevice(const WCHAR* printerName, HANDLE* device, DWORD* ready) {
  if (device == nullptr || ready == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *device = nullptr;
  *ready = 0;
  auto* h = new (std::nothrow) DeviceHandle;
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!qx4man::LoadDevice(printerName, h->device)) {
    delete h;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (Faults(h->device, SlotOpen)) {
    delete h;
    return FALSE;
  }
  *device = h;
  *ready = h->device.ready ? 1 : 0;
  return TRUE;
}

void CloseDevice(HANDLE device) { delete FromHandle(device); }

BOOL StartSession(HANDLE device, HANDLE* session, DWORD /*mask*/, DWORD* unused) {
  if (device == nullptr || session == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (unused != nullptr) *unused = 0;
  // A session that is already running keeps its handle.
  *session = device;
  return Faults(FromHandle(device)->device, SlotSession) ? FALSE : TRUE;
}

BOOL OpenRequest(HANDLE device, HANDLE* session, DWORD kind, DWORD /*one*/) {
  if (device == nullptr || session == nullptr || kind != kRequestKind) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *session = device;
  return Faults(FromHandle(device)->device, SlotRequest) ? FALSE : TRUE;
}

// Copies the model name without a terminator when it fills the buffer, as a
// device may.
BOOL ModelName(HANDLE device, DWORD /*zero*/, WCHAR* buffer, DWORD chars) {
  if (device == nullptr || buffer == nullptr || chars == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Device& d = FromHandle(device)->device;
  if (Faults(d, SlotModel)) return FALSE;
  std::size_t n = d.model.size() < chars ? d.model.size() : chars;
  std::memcpy(buffer, d.model.data(), n * sizeof(WCHAR));
  if (n < chars) buffer[n] = 0;
  return TRUE;
}

std::int32_t GetInfo(HANDLE session, DWORD id, void* buffer, DWORD size, DWORD* needed) {
  if (session == nullptr || needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const Device& d = FromHandle(session)->device;
  *needed = 0;
  if (Faults(d, SlotInfo)) return -1;
  std::vector<BYTE> bytes;
  if (!InfoBytes(d, id, bytes)) return buffer == nullptr ? 0 : -1;
  *needed = d.oversizeNeeded == id ? kOversizeNeededBytes : static_cast<DWORD>(bytes.size());
  if (buffer == nullptr) return static_cast<std::int32_t>(*needed);
  if (size < bytes.size()) {
    SetLastError(kErrorInsufficientBuffer);
    return -1;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  if (d.oversizeCount == id) return kOversizeEntries;
  return id == 8 ? 1 : static_cast<std::int32_t>(bytes.size() / 4);
}

BOOL Query(HANDLE request, DWORD kind, DWORD subId, void* buffer, DWORD size, DWORD* needed) {
  if (request == nullptr || needed == nullptr || kind != kRequestKind) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Device& d = FromHandle(request)->device;
  *needed = 0;
  if (Faults(d, SlotQuery)) return FALSE;
  std::vector<BYTE> bytes;
  const std::string* text = nullptr;
  switch (subId) {
    case 258:
      if (d.hasMemoryType) {
        bytes.resize(4);
        std::memcpy(bytes.data(), &d.memoryType, 4);
      }
      break;
    case 2: text = &d.emulationVersion; break;
    case 259: text = &d.other; break;
    default:
      SetLastError(kErrorNotSupported);
      return FALSE;
  }
  if (text != nullptr && !text->empty()) {
    bytes.assign(text->begin(), text->end());
    bytes.push_back(0);
  }
  *needed = static_cast<DWORD>(bytes.size());
  if (buffer == nullptr) return TRUE;
  if (size < bytes.size()) {
    SetLastError(kErrorInsufficientBuffer);
    return FALSE;
  }
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return TRUE;
}

}  // namespace

// Fills the call table; FALSE for a null table.
KVDL_EXPORT BOOL WINAPI TarvoInitializeBidiApiV2W(void* address) {
  if (address == nullptr) return FALSE;
  auto* table = static_cast<CallTable*>(address);
  table->headerVersion = 2;
  table->slots[SlotOpen] = reinterpret_cast<void*>(&OpenDevice);
  table->slots[SlotClose] = reinterpret_cast<void*>(&CloseDevice);
  table->slots[SlotSession] = reinterpret_cast<void*>(&StartSession);
  table->slots[SlotRequest] = reinterpret_cast<void*>(&OpenRequest);
  table->slots[SlotModel] = reinterpret_cast<void*>(&ModelName);
  table->slots[SlotUnused] = nullptr;
  table->slots[SlotInfo] = reinterpret_cast<void*>(&GetInfo);
  table->slots[SlotQuery] = reinterpret_cast<void*>(&Query);
  return TRUE;
}
