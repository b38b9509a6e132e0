// Printer data: values under a key of the printer (GetPrinterDataW reads the
// driver's key "PrinterDriverData"), each a name, a type and bytes kept
// exactly as written. Key and value names compare without regard to case.
// A connection reads and writes its server printer's values.
#include "platform/api_edge.h"
#include "platform/gdi/fault_plan.h"
#include "platform/spooler/spool_handles.h"
#include "platform/text/text.h"

namespace plat::spool {
namespace {

// The largest value stored (the registry's practical limit for one value).
constexpr DWORD kMaxValueBytes = 1u << 20;

// The name is compared first: most values share the driver's key, so the
// name tells them apart, and a name of another length is passed over
// without a call.
const DataValue* FindValue(const PrinterRecord& p, std::u16string_view key, std::u16string_view name) {
  for (const auto& v : p.data)
    if (v.name.size() == name.size() && WEqualI(v.name, name) && WEqualI(v.key, key)) return &v;
  return nullptr;
}

DWORD GetValue(HANDLE hPrinter, LPCWSTR key, LPCWSTR name, LPDWORD pType, LPBYTE pData, DWORD nSize,
               LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!key || !name || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  StateRef s;
  const PrinterRecord* p = HandlePrinter(*h, s);
  if (!p) return GetLastError();
  const PrinterRecord* o = DataOwner(*s, *p);
  if (!o) return ERROR_INVALID_PRINTER_NAME;
  const DataValue* v = FindValue(*o, key, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (pType) *pType = v->type;
  *pcbNeeded = static_cast<DWORD>(v->bytes.size());
  if (nSize < v->bytes.size() || (!pData && !v->bytes.empty())) return ERROR_MORE_DATA;
  if (!v->bytes.empty()) std::memcpy(pData, v->bytes.data(), v->bytes.size());
  return ERROR_SUCCESS;
}

// Runs an edit of the handle's data owner; needs administer rights.
DWORD EditOwner(HANDLE hPrinter, const std::function<DWORD(PrinterRecord&)>& edit) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  return Update([&](SpoolState& s) -> DWORD {
    PrinterRecord* p = FindPrinter(s, h->name);
    PrinterRecord* o = p ? DataOwner(s, *p) : nullptr;
    return o ? edit(*o) : ERROR_INVALID_PRINTER_NAME;
  });
}

}  // namespace
}  // namespace plat::spool

using namespace plat::spool;

static DWORD GetPrinterDataWBody(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                 LPDWORD pcbNeeded) {
  return GetValue(hPrinter, plat::kPrinterDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

static DWORD GetPrinterDataExWBody(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                   LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return GetValue(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

static DWORD SetPrinterDataWBody(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  if (!pValueName || (!pData && cbData) || cbData > kMaxValueBytes) {
    return PrinterFromHandle(hPrinter) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  }
  if (plat::FaultHits(plat::FaultPoint::SetPrinterData, cbData)) return ERROR_WRITE_FAULT;
  DataValue nv;
  nv.key = plat::kPrinterDriverDataKey;
  nv.name = pValueName;
  nv.type = Type;
  if (cbData) nv.bytes.assign(pData, pData + cbData);
  return EditOwner(hPrinter, [&](PrinterRecord& o) -> DWORD {
    for (auto& v : o.data)
      if (plat::WEqualI(v.key, nv.key) && plat::WEqualI(v.name, nv.name)) {
        v.type = nv.type;
        v.bytes = nv.bytes;
        return ERROR_SUCCESS;
      }
    o.data.push_back(nv);
    return ERROR_SUCCESS;
  });
}

static DWORD DeletePrinterDataWBody(HANDLE hPrinter, LPWSTR pValueName) {
  if (!pValueName) return PrinterFromHandle(hPrinter) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  std::u16string name = pValueName;
  return EditOwner(hPrinter, [&](PrinterRecord& o) -> DWORD {
    auto n = std::erase_if(o.data, [&](const DataValue& v) {
      return plat::WEqualI(v.key, plat::kPrinterDriverDataKey) && plat::WEqualI(v.name, name);
    });
    return n ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

namespace plat {

bool SpoolPrinterDataNames(HANDLE hPrinter, const std::u16string& key, std::vector<std::u16string>& names) {
  names.clear();
  auto h = spool::PrinterFromHandle(hPrinter);
  if (!h) return false;
  spool::StateRef s;
  const spool::PrinterRecord* p = spool::HandlePrinter(*h, s);
  const spool::PrinterRecord* o = p ? spool::DataOwner(*s, *p) : nullptr;
  if (!o) return false;
  for (const auto& v : o->data)
    if (WEqualI(v.key, key)) names.push_back(v.name);
  return true;
}

}  // namespace plat

// The calls run out of memory as Windows' do: failure and ERROR_NOT_ENOUGH_MEMORY, never an exception.
extern "C" DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                 LPDWORD pcbNeeded) {
  return plat::ApiEdgeStatus<DWORD>([&] { return GetPrinterDataWBody(hPrinter, pValueName, pType, pData, nSize, pcbNeeded); });
}

extern "C" DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                   LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return plat::ApiEdgeStatus<DWORD>([&] { return GetPrinterDataExWBody(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded); });
}

extern "C" DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return plat::ApiEdgeStatus<DWORD>([&] { return SetPrinterDataWBody(hPrinter, pValueName, Type, pData, cbData); });
}

extern "C" DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return plat::ApiEdgeStatus<DWORD>([&] { return DeletePrinterDataWBody(hPrinter, pValueName); });
}
