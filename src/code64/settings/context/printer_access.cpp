#include "code64/settings/context/printer_access.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_block.h"
#include "platform/lasterror.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_scope.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutText;

// A spooler record in a zeroed block: zeroSizeOk lets a reported size of 0
// through (the job-control copy); the size reported is returned through
// outSize. Each spooler call reads the spooler's state, so the usual fetch is
// one call into a block of the largest size this fetch has needed before
// (the block may be larger than the record). A larger record, a first fetch
// and every failure take the two-call road: the first call learns the size,
// the second fills a block of that size.
//
// Worst case: the remembered size stays below kMaxRememberedRoom, so no
// block is ever sized by a guess above 64 KB.
constexpr DWORD kMaxRememberedRoom = 64 * 1024;

template <typename Fetch>
BYTE* FetchRecord(Fetch fetch, bool zeroSizeOk, DWORD* outSize) {
  static std::atomic<DWORD> remembered{0};
  const DWORD room = remembered.load(std::memory_order_relaxed);
  // The blocks are freed however a fetch ends, also when it throws.
  using Block = std::unique_ptr<BYTE, void (*)(void*)>;
  if (room != 0) {
    if (Block block(static_cast<BYTE*>(MemAllocZero(room)), MemFree); block != nullptr) {
      DWORD got = 0;
      if (fetch(block.get(), room, &got) && got != 0 && got <= room) {
        if (outSize != nullptr) *outSize = got;
        return block.release();
      }
    }
  }
  DWORD needed = 0;
  if (fetch(nullptr, 0, &needed)) return nullptr;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || (needed == 0 && !zeroSizeOk)) return nullptr;
  Block block(static_cast<BYTE*>(MemAllocZero(needed == 0 ? 1 : needed)), MemFree);
  if (block == nullptr) return nullptr;
  DWORD got = 0;
  if (!fetch(block.get(), needed, &got)) return nullptr;
  for (DWORD seen = room; needed > seen && needed <= kMaxRememberedRoom;) {
    if (remembered.compare_exchange_weak(seen, needed, std::memory_order_relaxed)) break;
  }
  if (outSize != nullptr) *outSize = needed;
  return block.release();
}

BYTE* FetchPrinter(HANDLE printer, DWORD level, bool zeroSizeOk, DWORD* outSize) {
  return FetchRecord(
      [&](BYTE* buf, DWORD size, DWORD* needed) { return GetPrinterW(printer, level, buf, size, needed) != FALSE; },
      zeroSizeOk, outSize);
}

// A work-area name field is filled only while empty, and only with a name
// that fits whole.
void FillName(WCHAR* field, std::size_t cap, const WCHAR* name) {
  if (field[0] != 0 || name == nullptr) return;
  PutText(field, cap, Bounded(name, cap));
}

}  // namespace

BYTE* PrnGetPrinterInfo(HANDLE printer, DWORD level) { return FetchPrinter(printer, level, false, nullptr); }

MemBlock<PRINTER_INFO_2W> PrnHoldPrinterInfo2(HANDLE printer) {
  return MemBlock<PRINTER_INFO_2W>(reinterpret_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(printer, 2)));
}

namespace {

// The record lent by the innermost open scope of this thread, and its handle.
struct LentRecord {
  HANDLE printer = nullptr;
  const PRINTER_INFO_2W* info = nullptr;
};
thread_local LentRecord t_lentRecord;

}  // namespace

PrnCallRecordScope::PrnCallRecordScope(HANDLE printer, const PRINTER_INFO_2W* info)
    : outerPrinter_(t_lentRecord.printer), outerInfo_(t_lentRecord.info) {
  t_lentRecord = LentRecord{printer, info};
}

PrnCallRecordScope::~PrnCallRecordScope() { t_lentRecord = LentRecord{outerPrinter_, outerInfo_}; }

const PRINTER_INFO_2W* PrnCallRecord(HANDLE printer) {
  return printer != nullptr && t_lentRecord.printer == printer ? t_lentRecord.info : nullptr;
}

BYTE* JcGetPrinterInfo(HANDLE printer, DWORD level) { return FetchPrinter(printer, level, true, nullptr); }

BYTE* PrnGetDriverInfo(HANDLE printer, DWORD level) {
  return FetchRecord(
      [&](BYTE* buf, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, level, buf, size, needed) != FALSE;
      },
      false, nullptr);
}

void CtxCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsContext* ctx) {
  if (info == nullptr || ctx == nullptr || ctx->work == nullptr) return;
  SettingsWorkArea* w = ctx->work;
  if (w->serverKind == 0) w->serverKind = info->pServerName != nullptr ? 1 : 2;
  FillName(w->printerName, kPrinterNameChars, info->pPrinterName);
  FillName(w->driverName, kDriverNameChars, info->pDriverName);
  if (!w->attributesKnown) {
    w->printerAttributes = info->Attributes;
    w->attributesKnown = 1;
  }
}

bool CtxFetchPrinterFacts(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return false;
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(ctx->printer);
  if (info == nullptr) return false;
  CtxCachePrinterInfo(info.get(), ctx);
  return true;
}

int CtxIsRemotePrinter(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // A printer whose record cannot be read counts as local from then on.
  if (ctx->work->serverKind == 0 && !CtxFetchPrinterFacts(ctx)) ctx->work->serverKind = 2;
  return ctx->work->serverKind == 1 ? 1 : 0;
}

int PrnIsRemoteHandle(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  int remote = info->pServerName != nullptr ? 1 : 0;
  return remote;
}

int CtxTestPrinterAttribute(std::uint32_t mask, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  if (!ctx->work->attributesKnown && !CtxFetchPrinterFacts(ctx)) return 0;
  return (ctx->work->printerAttributes & mask) != 0 ? 1 : 0;
}

int CtxIsBidiEnabled(SettingsContext* ctx) { return CtxTestPrinterAttribute(kPrinterAttributeEnableBidi, ctx); }

int DmIsDriverTypeAccepted(std::uint64_t driverTypeConstant, BYTE driverType) {
  return driverTypeConstant > 1 || driverType == driverTypeConstant ? 1 : 0;
}

int DmIsSameModel(const DEVMODEW* dm) {
  if (dm == nullptr) return 0;
  return DmGetPrivSignature(dm) == static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstPrivSignature)) &&
                 DmGetMachineID(dm) == static_cast<BYTE>(CtxGetConstNumber(nullptr, DrvConstMachineId)) &&
                 DmIsDriverTypeAccepted(CtxGetConstNumber(nullptr, DrvConstDriverType), DmGetDriverType(dm))
             ? 1
             : 0;
}

int DmIsSameModelSize(const DEVMODEW* dm) {
  return DmIsSameModel(dm) && DmGetPrivSizeField(dm) == DmGetPrivateSize() ? 1 : 0;
}

int DmIsCurrentVersion(const DEVMODEW* dm) {
  return DmIsSameModelSize(dm) &&
                 DmGetPrivVersion(dm) == static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstPrivVersion))
             ? 1
             : 0;
}

const DEVMODEW* PrnDevmodeInRecord(const BYTE* record, DWORD size) {
  if (record == nullptr || size < sizeof(PRINTER_INFO_2W)) return nullptr;
  PRINTER_INFO_2W info;
  std::memcpy(&info, record, sizeof info);
  const auto* at = reinterpret_cast<const BYTE*>(info.pDevMode);
  // The header first, then the sizes it gives: both inside what the spooler
  // filled, so that no copy reads past the record.
  if (at == nullptr || at < record || at > record + size) return nullptr;
  const auto room = static_cast<std::size_t>(record + size - at);
  if (room < offsetof(DEVMODEW, dmFields)) return nullptr;
  WORD publicSize = 0, extra = 0;
  std::memcpy(&publicSize, at + offsetof(DEVMODEW, dmSize), sizeof publicSize);
  std::memcpy(&extra, at + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  return std::size_t{publicSize} + extra <= room ? reinterpret_cast<const DEVMODEW*>(at) : nullptr;
}

BYTE* CtxFetchPrinterDevmode(SettingsContext* ctx, const DEVMODEW** dm) {
  *dm = nullptr;
  if (ctx == nullptr) return nullptr;
  DWORD size = 0;
  BYTE* info = FetchPrinter(ctx->printer, 2, false, &size);
  if (info != nullptr) *dm = PrnDevmodeInRecord(info, size);
  return info;
}

int CtxCopyPrinterDevmode(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  const DEVMODEW* dm = nullptr;
  BYTE* info = CtxFetchPrinterDevmode(ctx, &dm);
  if (info == nullptr) return 0;
  int copied = 0;
  if (dm != nullptr && DmGetSpecVersion(dm) != 0 && dm->dmSize == DmGetPublicSize() &&
      dm->dmDriverExtra == DmGetPrivateSize()) {
    std::memcpy(ctx->block, dm, DmGetTotalSize());
    copied = 1;
  }
  MemFree(info);
  return copied;
}

int CtxLoadPrinterDevmode(SettingsContext* ctx) {
  if (!CtxCopyPrinterDevmode(ctx)) return 0;
  return DmIsSameModelSize(reinterpret_cast<const DEVMODEW*>(ctx->block));
}

int PrnGetData(HANDLE printer, void* buffer, DWORD sizeBytes, const WCHAR* valueName) {
  if (buffer == nullptr || sizeBytes == 0 || valueName == nullptr) return 0;
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), sizeBytes,
                         &needed) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PrnSetData(HANDLE printer, const void* data, DWORD sizeBytes, DWORD type, const WCHAR* valueName) {
  if (valueName == nullptr) return 0;
  // A failure leaves its code as the thread's last error.
  const DWORD status = SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                                       static_cast<LPBYTE>(const_cast<void*>(data)), sizeBytes);
  if (status != ERROR_SUCCESS) SetLastError(status);
  return status == ERROR_SUCCESS ? 1 : 0;
}

int PrnSetBinaryData(HANDLE printer, const void* data, DWORD sizeBytes, const WCHAR* valueName) {
  return PrnSetData(printer, data, sizeBytes, REG_BINARY, valueName);
}

namespace {

// Queries one HKLM value; the value's type goes to outType when asked.
int QueryHklm(const WCHAR* keyPath, const WCHAR* valueName, void* buffer, DWORD sizeBytes, DWORD* outType) {
  if (keyPath == nullptr || buffer == nullptr) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = sizeBytes;
  LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (outType != nullptr) *outType = type;
  return rc == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace

int RegReadHklmValue(const WCHAR* keyPath, const WCHAR* valueName, void* buffer, DWORD sizeBytes) {
  return QueryHklm(keyPath, valueName, buffer, sizeBytes, nullptr);
}

int RegReadDriverValue(const WCHAR* valueName, void* buffer, DWORD sizeBytes) {
  return RegReadHklmValue(kDriverRegKey, valueName, buffer, sizeBytes);
}

int RegIsCompanionToolInstalled(int toolKind, SettingsContext* /*ctx*/) {
  const WCHAR* key = nullptr;
  const WCHAR* value = nullptr;
  switch (toolKind) {
    case CompanionToolJobBinder: key = kJobBinderRegKey, value = kJobBinderRegValue; break;
    case CompanionToolPreview: key = kPreviewRegKey, value = kPreviewRegValue; break;
    default: return 0;
  }
  // Within one entry call the tool is asked once (env_locks.h).
  const int kept = EnvCallKeptToolAnswer(toolKind);
  if (kept >= 0) return kept;
  // A 4-byte buffer: a longer value counts as absent. Only a number counts:
  // a short text such as "0" would otherwise read as a non-zero number.
  DWORD data = 0, type = 0;
  const int answer = QueryHklm(key, value, &data, sizeof data, &type) && type == REG_DWORD && data != 0 ? 1 : 0;
  EnvCallKeepToolAnswer(toolKind, answer);
  return answer;
}

namespace {

constexpr bool IsUnderKey(std::u16string_view key, std::u16string_view parent) {
  return key.size() > parent.size() + 1 && key.substr(0, parent.size()) == parent && key[parent.size()] == u'\\';
}
static_assert(IsUnderKey(kJobBinderRegKey, kCompanionToolsRegKey) && IsUnderKey(kPreviewRegKey, kCompanionToolsRegKey),
              "a missing common key answers for both tools only while both keys lie under it");

}  // namespace

CompanionTools RegReadCompanionTools(SettingsContext* ctx) {
  // The keys are read one after the other: one look at the hive serves them
  // all (registry_scope.h).
  plat::RegistryReadScope oneLook;
  // An answer the call already holds is kept; with neither held, a machine
  // without the tools' common key has neither tool, which one look (one
  // check of the hive) tells. Any other failure of that look leaves the
  // answers to the tools' own reads.
  if (EnvCallKeptToolAnswer(CompanionToolJobBinder) < 0 && EnvCallKeptToolAnswer(CompanionToolPreview) < 0) {
    HKEY key = nullptr;
    const LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCompanionToolsRegKey, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND) {
      EnvCallKeepToolAnswer(CompanionToolJobBinder, 0);
      EnvCallKeepToolAnswer(CompanionToolPreview, 0);
      return {0, 0};
    }
  }
  return {RegIsCompanionToolInstalled(CompanionToolJobBinder, ctx),
          RegIsCompanionToolInstalled(CompanionToolPreview, ctx)};
}
