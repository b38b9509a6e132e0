// The Exc handle table, the handle's context and the buffer rule.
#include "exc_handles.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/device_query.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_context.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace {

// The pointers handed out are numbers times this step, never 0 and never
// an address of the process.
constexpr std::uintptr_t kHandleStep = 16;

struct HandleTable {
  std::mutex lock;
  std::uintptr_t lastNumber = 0;
  std::unordered_map<std::uintptr_t, std::shared_ptr<ExcEntry>> live;
};

// The table goes with the module, so unloading the DLL leaves nothing behind.
HandleTable& Table() {
  static HandleTable table;
  return table;
}

constexpr std::uint32_t kJcAttributeUserCode = 1;
constexpr std::uint32_t kJcKindText = 1;
// The user code: 8 characters and a NUL from the library, at most 8 bytes
// and a NUL in the item.
constexpr int kUserCodeChars = 9;
constexpr int kUserCodeBytes = 8;
// Worst case of 8 characters in a double-byte code page, and the NUL.
constexpr int kUserCodeAnsiRoom = 2 * kUserCodeChars + 1;

// The user code of the job-control library into 203, converted to ANSI and
// cut to 8 bytes without splitting a double-byte character.
void StoreUserCode(SettingsContext* ctx, HANDLE printer) {
  WCHAR code[kUserCodeChars] = {};
  if (JcReadAttributeOnce(printer, kJcAttributeUserCode, kJcKindText, code) == 0 || code[0] == 0) return;
  char ansi[kUserCodeAnsiRoom] = {};
  if (WideCharToMultiByte(CP_ACP, 0, code, -1, ansi, kUserCodeAnsiRoom, nullptr, nullptr) <= 0) return;
  ansi[plat::AnsiCutPoint(ansi, kUserCodeBytes)] = '\0';
  SettingsItem* item = CtxFindItem(ctx, item::kdmUserCode);
  if (item != nullptr) CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(ansi));
}

void CloseContext(ExcHandle* h) {
  if (h->context == nullptr) return;
  CtxClose(h->context);
  h->context = nullptr;
  CtxPurgeCache(1);
}

}  // namespace

ExcHandle* ExcRegisterHandle(ExcHandle* handle) {
  auto entry = std::make_shared<ExcEntry>(handle);
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.lastNumber >= UINTPTR_MAX / kHandleStep) return nullptr;
  const std::uintptr_t key = (t.lastNumber + 1) * kHandleStep;
  t.live.emplace(key, std::move(entry));
  ++t.lastNumber;
  return reinterpret_cast<ExcHandle*>(key);
}

namespace {

std::shared_ptr<ExcEntry> FindEntry(ExcHandle* held) {
  if (held == nullptr) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.live.find(reinterpret_cast<std::uintptr_t>(held));
  return it == t.live.end() ? nullptr : it->second;
}

}  // namespace

ExcHandle* ExcFindHandle(ExcHandle* held) {
  std::shared_ptr<ExcEntry> entry = FindEntry(held);
  return entry != nullptr ? entry->handle : nullptr;
}

std::shared_ptr<ExcEntry> ExcUnregisterHandle(ExcHandle* held) {
  if (held == nullptr) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.live.find(reinterpret_cast<std::uintptr_t>(held));
  if (it == t.live.end()) return nullptr;
  std::shared_ptr<ExcEntry> entry = std::move(it->second);
  t.live.erase(it);
  return entry;
}

ExcHandleHold::ExcHandleHold(ExcHandle* held) : entry_(FindEntry(held)) {
  if (entry_ != nullptr) turn_ = std::unique_lock<std::recursive_mutex>(entry_->call);
}

int ExcLiveHandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return static_cast<int>(t.live.size());
}

int ExcResetContext(ExcHandle* h, bool deviceQuery) {
  CloseContext(h);
  CtxHold held(CtxOpen(h->printer, h->printer, nullptr, static_cast<std::int32_t>(CallerKindExc)));
  SettingsContext* ctx = held.get();
  if (ctx == nullptr) return -1;
  BidiUpdateBiDirect(ctx, deviceQuery ? 1 : 0);
  StoreUserCode(ctx, h->printer);
  h->context = held.Take();
  h->options = TblGetPjlKeywords(ctx);
  return 0;
}

int ExcResetHandle(ExcHandle* h, bool newContext) {
  h->slots = PjlSlots{};
  PjlFreeHandleTexts(h);
  return newContext ? ExcResetContext(h, false) : 0;
}

ExcHandle* ExcMakeHandle(const WCHAR* printerName) {
  auto* h = static_cast<ExcHandle*>(MemAllocZero(sizeof(ExcHandle)));
  if (h == nullptr) return nullptr;
  PjlInitHandle(h, nullptr, nullptr);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<WCHAR*>(printerName), &printer, nullptr)) {
    MemFree(h);
    return nullptr;
  }
  h->printer = printer;
  // Released however the context's making ends, unless it is made.
  std::unique_ptr<ExcHandle, void (*)(ExcHandle*)> made(h, ExcReleaseHandle);
  if (ExcResetContext(h, true) != 0) return nullptr;
  return made.release();
}

void ExcReleaseHandle(ExcHandle* h) {
  if (h == nullptr) return;
  ExcResetHandle(h, false);
  CloseContext(h);
  if (h->printer != nullptr) ClosePrinter(h->printer);
  MemFree(h);
}

std::int32_t ExcAnswer(const void* answer, std::size_t n, std::int32_t size, void* buffer, std::int32_t* needed) {
  if (needed != nullptr) *needed = static_cast<std::int32_t>(n);
  if (n == 0) return 0;
  if (buffer == nullptr || size < 0 || static_cast<std::size_t>(size) < n) return 1;
  std::memcpy(buffer, answer, n);
  return 0;
}
