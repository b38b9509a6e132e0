// The device query's reads against a bidirectional library whose every
// answer (needed sizes, counts, list entries, texts, results and errors)
// comes from the input: no answer may move a read or write outside its
// buffer or item, and a failed full query must give the device record back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/ucf_events.h"
#include "platform/win32.h"

namespace {

// The input, taken in order; zeros once it is used up.
struct Stream {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  template <typename T>
  T Take() {
    T v{};
    std::size_t n = size - pos < sizeof v ? size - pos : sizeof v;
    std::memcpy(&v, data + pos, n);
    pos += n;
    return v;
  }
  void Fill(void* buffer, DWORD bytes) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t n = size - pos < bytes ? size - pos : bytes;
    std::memcpy(out, data + pos, n);
    std::memset(out + n, 0, bytes - n);
    pos += n;
  }
};
Stream g_in;

// Sizes reach past the cap now and then.
DWORD TakeSize() { return g_in.Take<std::uint32_t>() % (2 * kBidiMaxAnswerBytes + 8); }
void TakeError() { SetLastError(g_in.Take<std::uint8_t>() % 2 ? 102 : 5); }

BOOL Open(const WCHAR*, HANDLE*, DWORD*) { return FALSE; }
void Close(HANDLE) {}
BOOL Session(HANDLE, HANDLE* session, DWORD, DWORD*) {
  *session = reinterpret_cast<HANDLE>(1);
  if (g_in.Take<std::uint8_t>() % 4 != 0) return TRUE;
  TakeError();
  return FALSE;
}
BOOL Request(HANDLE, HANDLE*, DWORD, DWORD) {
  if (g_in.Take<std::uint8_t>() % 4 != 0) return TRUE;
  TakeError();
  return FALSE;
}
BOOL Model(HANDLE, DWORD, WCHAR*, DWORD) { return FALSE; }
std::int32_t Info(HANDLE, DWORD, void* buffer, DWORD size, DWORD* needed) {
  if (buffer == nullptr) {
    *needed = TakeSize();
    return g_in.Take<std::uint8_t>() == 0xFF ? -1 : static_cast<std::int32_t>(*needed);
  }
  g_in.Fill(buffer, size);
  *needed = TakeSize();
  return g_in.Take<std::int32_t>();
}
BOOL Query(HANDLE, DWORD, DWORD, void* buffer, DWORD size, DWORD* needed) {
  if (buffer != nullptr) g_in.Fill(buffer, size);
  *needed = TakeSize();
  if (g_in.Take<std::uint8_t>() % 2) return TRUE;
  TakeError();
  return FALSE;
}

// The modules: extended data is asked for; chapter questions from the input.
void Events(SettingsContext*, std::uint32_t code, void* payload) {
  if (code == UcfEvReadExtendedData) static_cast<UcfReadExtendedDataEvent*>(payload)->answer = 1;
  if (code == UcfEvChapterTrayFlags) static_cast<UcfChapterTrayFlagsEvent*>(payload)->answer = g_in.Take<std::uint8_t>() % 2;
  if (code == UcfEvChapterDefaultTray) *static_cast<UcfChapterDefaultTrayEvent*>(payload)->mask |= g_in.Take<std::uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  CtxSeams().ucfSendEvent = Events;
  g_in = Stream{data + 1, size - 1, 0};
  const BidiCallTable table{sizeof(BidiCallTable), 2, Open, Close, Session, Request, Model, nullptr, Info, Query};

  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  std::vector<BYTE> before(CtxGetDeviceRecord(&ctx), CtxGetDeviceRecord(&ctx) + CtxGetDeviceRecordSize());
  std::uint32_t flags = data[0] % 2 ? kBidiQueryLight : 0;
  int ok = BidiReadDevice(table, reinterpret_cast<HANDLE>(1), flags, &ctx);
  if (!ok && flags == 0 && std::memcmp(before.data(), CtxGetDeviceRecord(&ctx), before.size()) != 0) std::abort();
  MemFree(ctx.block);
  return 0;
}
