// Printer handles: OpenPrinterW, ClosePrinter and the handle table. Rights
// are fixed when a handle is opened, from the identity of the opening
// thread: an administrator gets every right asked for, other users the use
// rights only.
#include "platform/spooler/spool_handles.h"

#include <memory>
#include <mutex>

#include "platform/api_edge.h"

#include "platform/text/facts.h"
#include "platform/handles.h"
#include "platform/text/text.h"

namespace plat::spool {
namespace {

// Printer handles are rows of the process handle table (HandleKind::Printer)
// holding a shared pointer, so a thread that found a handle keeps its object
// while another thread closes it. The mutex orders taking a copy of the
// pointer against its deletion.
std::mutex g_handleMutex;
using HandleRef = std::shared_ptr<PrinterHandle>;

BOOL ClosePrinterRow(void* object) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  delete static_cast<HandleRef*>(object);
  return TRUE;
}

constexpr ACCESS_MASK kAdminRights = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE |
                                     SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE;
constexpr ACCESS_MASK kUserRights = PRINTER_READ;

// The specific rights a request stands for (generic rights mapped as the
// spooler maps them; no request means use).
ACCESS_MASK MapRequest(ACCESS_MASK want, ACCESS_MASK allowed) {
  if (want == 0) return PRINTER_ACCESS_USE;
  ACCESS_MASK out = want & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (want & GENERIC_READ) out |= PRINTER_READ;
  if (want & GENERIC_WRITE) out |= PRINTER_WRITE;
  if (want & GENERIC_EXECUTE) out |= PRINTER_EXECUTE;
  if (want & GENERIC_ALL) out |= PRINTER_ALL_ACCESS;
  if (want & MAXIMUM_ALLOWED) out |= allowed;
  return out;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<PrinterHandle> h) {
  return plat::NewHandle(plat::HandleKind::Printer, ClosePrinterRow,
                         std::make_unique<HandleRef>(std::move(h)).release());
}

std::shared_ptr<PrinterHandle> FromHandle(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto* ref = static_cast<HandleRef*>(plat::HandleObject(h, plat::HandleKind::Printer));
  return ref ? *ref : nullptr;
}

std::shared_ptr<PrinterHandle> PrinterFromHandle(HANDLE h) {
  auto p = FromHandle(h);
  if (p && p->server) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return p;
}

const PrinterRecord* HandlePrinter(const PrinterHandle& h, StateRef& state) {
  state = Snapshot();
  if (!state) return nullptr;
  const PrinterRecord* p = FindPrinter(*state, h.name);
  if (!p) SetLastError(ERROR_INVALID_PRINTER_NAME);
  return p;
}

std::vector<BYTE> CopyDevmode(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  const BYTE* b = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(b, b + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace plat::spool

using namespace plat::spool;

namespace {

BOOL OpenPrinterBody(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW* pDefault) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  auto h = std::make_shared<PrinterHandle>();
  bool admin = plat::CurrentUserIsAdmin();
  ACCESS_MASK allowed = admin ? kAdminRights : kUserRights;
  ACCESS_MASK want = MapRequest(pDefault ? pDefault->DesiredAccess : 0, allowed);
  if (!pPrinterName || !*pPrinterName) {
    h->server = true;
  } else {
    StateRef state = Snapshot();
    if (!state) return FALSE;
    const PrinterRecord* p = FindPrinter(*state, pPrinterName);
    if (!p || !DataOwner(*state, *p)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    h->name = p->name;
  }
  if (want & ~allowed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  h->granted = want;
  if (pDefault) {
    h->devmode = CopyDevmode(pDefault->pDevMode);
    if (pDefault->pDatatype) h->datatype = pDefault->pDatatype;
  }
  HANDLE out = AddHandle(std::move(h));
  if (!out) return FALSE;
  *phPrinter = out;
  return TRUE;
}

}  // namespace

extern "C" BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW* pDefault) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return OpenPrinterBody(pPrinterName, phPrinter, pDefault); });
}

extern "C" BOOL ClosePrinter(HANDLE hPrinter) {
  auto h = FromHandle(hPrinter);
  if (!h) return FALSE;
  EndHandleJob(*h);
  return plat::CloseHandleOf(hPrinter, plat::HandleKind::Printer);  // fails when closed meanwhile
}
