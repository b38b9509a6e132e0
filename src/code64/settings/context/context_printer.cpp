// Printer facts of a context: PRINTER_INFO_2, the names and the driver
// directory.
#include "code64/settings/context/context_printer.h"

#include <cstring>
#include <string>

#include "code64/settings/context/mem_helpers.h"
#include "platform/lasterror.h"
#include "platform/text.h"

namespace {

// Two-call spooler query into a zero-filled block; null on any failure.
template <typename Query>
BYTE* FetchBlock(Query query) {
  DWORD need = 0;
  if (query(nullptr, 0, &need) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) return nullptr;
  auto* block = static_cast<BYTE*>(MemAllocZero(need));
  if (block == nullptr) return nullptr;
  if (!query(block, need, &need)) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

std::size_t Length(const WCHAR* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

// Copies src into a field of cap characters, cut and terminated.
void CopyField(WCHAR* dst, std::size_t cap, const WCHAR* src) {
  std::size_t n = Length(src, cap - 1);
  std::memcpy(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
}

}  // namespace

PRINTER_INFO_2W* CtxFetchPrinterInfo2(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  return reinterpret_cast<PRINTER_INFO_2W*>(FetchBlock(
      [&](BYTE* buf, DWORD size, DWORD* need) { return GetPrinterW(printer, 2, buf, size, need) != FALSE; }));
}

void CtxFillPrinterFacts(SettingsContext* ctx, const PRINTER_INFO_2W* info) {
  if (ctx == nullptr || ctx->work == nullptr || info == nullptr) return;
  SettingsWorkArea* w = ctx->work;
  if (w->serverKind == 0) w->serverKind = info->pServerName != nullptr ? 1 : 2;
  if (w->printerName[0] == 0 && info->pPrinterName != nullptr) {
    CopyField(w->printerName, kPrinterNameChars, info->pPrinterName);
  }
  if (w->driverName[0] == 0 && info->pDriverName != nullptr) {
    CopyField(w->driverName, kDriverNameChars, info->pDriverName);
  }
  if (w->attributesKnown == 0) {
    w->printerAttributes = info->Attributes;
    w->attributesKnown = 1;
  }
}

int CtxQueryDriverDir(HANDLE printer, WCHAR* buf, int cap) {
  if (buf == nullptr || cap <= 0) return 0;
  buf[0] = 0;
  if (printer == nullptr) return 0;
  BYTE* block = FetchBlock([&](BYTE* b, DWORD size, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 3, b, size, need) != FALSE;
  });
  if (block == nullptr) return 0;
  const WCHAR* path = reinterpret_cast<DRIVER_INFO_3W*>(block)->pDriverPath;
  int ok = 0;
  if (path != nullptr) {
    // The folder keeps its final backslash.
    std::size_t len = std::char_traits<WCHAR>::length(path);
    while (len > 0 && path[len - 1] != u'\\') --len;
    if (len > 0 && len < static_cast<std::size_t>(cap)) {
      std::memcpy(buf, path, len * sizeof(WCHAR));
      buf[len] = 0;
      ok = 1;
    }
  }
  MemFree(block);
  return ok;
}

const WCHAR* CtxGetPrinterName(SettingsContext* ctx) {
  static const WCHAR kEmpty[1] = {0};
  if (ctx == nullptr || ctx->work == nullptr) return kEmpty;
  if (ctx->work->printerName[0] == 0) {
    PRINTER_INFO_2W* info = CtxFetchPrinterInfo2(ctx->printer);
    CtxFillPrinterFacts(ctx, info);
    MemFree(info);
  }
  return ctx->work->printerName;
}

WCHAR* PrnGetPrinterName(HANDLE printer) {
  PRINTER_INFO_2W* info = CtxFetchPrinterInfo2(printer);
  if (info == nullptr) return nullptr;
  WCHAR* copy = nullptr;
  if (info->pPrinterName != nullptr) {
    std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
    copy = static_cast<WCHAR*>(MemAllocZero((n + 1) * sizeof(WCHAR)));
    if (copy != nullptr) std::memcpy(copy, info->pPrinterName, n * sizeof(WCHAR));
  }
  MemFree(info);
  return copy;
}
