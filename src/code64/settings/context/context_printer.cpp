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

// The name comes from the printer's PRINTER_INFO_4: the same name as its
// PRINTER_INFO_2 holds, without the DEVMODE, job count and texts a level-2
// record makes the spooler gather (a parked context's lookup asks for it).
// The record is read into a stack buffer first, and only a record too large
// for it takes the heap road.
//
// Worst case: kNameRecordRoom holds the 24-byte record with a 220-character
// printer name and a server name of up to 265 characters.
constexpr std::size_t kNameRecordRoom = 1024;

WCHAR* PrnGetPrinterName(HANDLE printer) {
  alignas(PRINTER_INFO_4W) BYTE room[kNameRecordRoom];
  DWORD needed = 0;
  MemBlock<PRINTER_INFO_4W> held;
  const PRINTER_INFO_4W* info = nullptr;
  if (GetPrinterW(printer, 4, room, sizeof room, &needed) != FALSE) {
    info = reinterpret_cast<const PRINTER_INFO_4W*>(room);
  } else {
    held.reset(reinterpret_cast<PRINTER_INFO_4W*>(PrnGetPrinterInfo(printer, 4)));
    info = held.get();
  }
  if (info == nullptr) return nullptr;
  WCHAR* copy = nullptr;
  if (info->pPrinterName != nullptr) {
    std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
    copy = static_cast<WCHAR*>(MemAllocZero((n + 1) * sizeof(WCHAR)));
    if (copy != nullptr) std::memcpy(copy, info->pPrinterName, n * sizeof(WCHAR));
  }
  return copy;
}
