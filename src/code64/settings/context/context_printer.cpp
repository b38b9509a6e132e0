// The printer name of a context and of a printer handle.
#include <cstring>
#include <string>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_context.h"

const WCHAR* CtxGetPrinterName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  if (ctx->work->printerName[0] == 0) CtxFetchPrinterFacts(ctx);
  return ctx->work->printerName;
}

WCHAR* PrnGetPrinterName(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return nullptr;
  WCHAR* copy = nullptr;
  if (info->pPrinterName != nullptr) {
    std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
    copy = static_cast<WCHAR*>(MemAllocZero((n + 1) * sizeof(WCHAR)));
    if (copy != nullptr) std::memcpy(copy, info->pPrinterName, n * sizeof(WCHAR));
  }
  return copy;
}
