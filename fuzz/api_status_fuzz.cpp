// Status records of any bytes from an application, on a handle of the
// sample printer: KVDLDrvSetStatus with any status id, record version and
// mode, and KVDLDrvGetStatus with the input fields its records carry
// (items 1, 50, 56, 63, 67 read a selector or a name from the record).
// Every record lies in a buffer of exactly the size the item announces for
// its version, so a read or write past it is caught; a refused set leaves
// the handle's settings block byte-identical; the answers are the ones the
// calls may give.
//
// Input: byte 0 picks the call (bit 0: set, else get), the API level
// (bits 1-2) and the set's mode (bits 3-4); byte 1 the status id (bit 7:
// one of the items with input fields, else any item of the tables); byte 2
// the version a get asks for; the rest is the record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_tables.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_block.h"
#include "fuzz_machine.h"
#include "platform/win32.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

constexpr std::int32_t kLevels[] = {5, 9, 12, 16};
constexpr std::uint32_t kInputFieldItems[] = {1, 50, 56, 63, 67};
// A record whose item announces no size (no get handler) is handed over in
// a buffer this large: the largest record of the status items is 824 bytes.
constexpr std::size_t kUnannouncedRecordSize = 1024;

KvdlApiHandle g_handle = 0;

struct Api {
  KvdlApiHandle handle = 0;
  std::vector<std::uint32_t> ids;  // every status id of the tables
  std::int32_t level = 0;
};

// A handle on printer "F" of the sample model, made once; the handle and the
// process state are taken down at exit.
Api MakeApi() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-api-status-fuzz");
  kvdlfuzz::AddFuzzPrinterOfModel(KVDL_SOURCE_DIR "/models/KX5500AA.KPD");
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  ApiResetProcessState();
  Api api;
  api.handle = g_handle = KVDLDrvEnable("F");
  if (api.handle == 0) std::abort();
  const ApiTables* tables = ApiShippedTables();
  for (int i = 0; i < tables->statusLowCount; ++i) api.ids.push_back(tables->statusLow[i].id);
  for (int i = 0; i < tables->statusHighCount; ++i) api.ids.push_back(tables->statusHigh[i].id);
  std::atexit([] {
    KVDLDrvDisable(g_handle);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  });
  return api;
}

void UseLevel(Api& api, std::int32_t level) {
  if (api.level == level) return;
  ApiSetRequestedLevel(kApiMaxLevel);
  ApiBuildSupportedBitmaps(level);
  ApiSetCurrentLevel(level);
  api.level = level;
}

const BYTE* Block(KvdlApiHandle handle) {
  const ApiHandleRecord* record = ApiFindHandle(handle);
  if (record == nullptr || record->context == nullptr || record->context->block == nullptr) std::abort();
  return record->context->block;
}

// The record size the item announces for version (0: its current one), or
// -1.
std::int32_t AnnouncedSize(KvdlApiHandle handle, std::uint32_t id, std::uint32_t version) {
  return KVDLDrvGetStatus(handle, id, nullptr, version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Api api = MakeApi();
  if (size < 3) return 0;
  UseLevel(api, kLevels[(data[0] >> 1) & 3]);
  const std::uint32_t id = (data[1] & 0x80) != 0 ? kInputFieldItems[(data[1] & 0x7f) % std::size(kInputFieldItems)]
                                                 : api.ids[data[1] % api.ids.size()];
  const std::uint8_t* bytes = data + 3;
  const std::size_t count = size - 3;

  if ((data[0] & 1) == 0) {
    // A get: the asked version's record, its input fields from the input.
    const std::uint32_t version = data[2] % 5;
    const std::int32_t need = AnnouncedSize(api.handle, id, version);
    if (need <= 0) return 0;
    std::vector<BYTE> record(static_cast<std::size_t>(need));
    std::memcpy(record.data(), bytes, std::min(count, record.size()));
    const std::int32_t result = KVDLDrvGetStatus(api.handle, id, record.data(), version);
    if (result != -1 && result != need) std::abort();
    return 0;
  }

  // A set: the record as large as the version it claims (the item's current
  // layout for a newer or unknown one).
  std::uint32_t claimed = 0;
  std::memcpy(&claimed, bytes, std::min(count, sizeof claimed));
  std::int32_t need = claimed >= 1 && claimed <= static_cast<std::uint32_t>(kApiMaxRecordVersions) ? AnnouncedSize(api.handle, id, claimed) : -1;
  if (need <= 0) need = AnnouncedSize(api.handle, id, 0);
  const std::size_t recordSize = need > 0 ? static_cast<std::size_t>(need) : kUnannouncedRecordSize;
  std::vector<BYTE> record(recordSize);
  std::memcpy(record.data(), bytes, std::min(count, record.size()));
  ChangedItemsBitmap changed{};
  const std::int32_t mode = (data[0] >> 3) & 3;
  const std::vector<BYTE> before(Block(api.handle), Block(api.handle) + kSettingsBlockSize);
  const std::int32_t result = KVDLDrvSetStatus(api.handle, id, record.data(), changed.bits, mode);
  if (result < -1 || result > kApiMaxRecordVersions) std::abort();
  if (result == -1 && std::memcmp(before.data(), Block(api.handle), kSettingsBlockSize) != 0) std::abort();
  return 0;
}
