// Printer device contexts (see printer_dc.h): the DC table, the document
// events around the record's calls, and the GDI calls of a printer DC.
#include "platform/gdi/printer_dc.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gdi/dc_internal.h"
#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/player/record.h"
#include "platform/spooler/spooler.h"

namespace plat::gdi {
namespace {

constexpr std::size_t kNoEvent = static_cast<std::size_t>(-1);
constexpr ULONG kStringsEscape = 122;

// One printer DC. Calls on it are serialised by its lock, which the thread
// that holds it may take again (an event handler sends escapes on the DC).
struct PrinterDc {
  std::recursive_mutex lock;
  player::PlayReport report;
  player::PlayError error;
  std::unique_ptr<player::Record> record;
  HANDLE printer = nullptr;  // the DC's own handle, given to the events
  HMODULE config = nullptr;
  PFN_DrvDocumentEvent event = nullptr;
  std::size_t running = kNoEvent;  // the journal row of the event under way
  int depth = 0;                   // calls on the DC under way
  std::atomic<bool> deleted{false};  // read without the lock by IsPrinterDc
  bool released = false;

  // Disables the record and unloads the DLLs, once.
  void Release() {
    if (released) return;
    released = true;
    if (record) record->Close();
    if (config) FreeLibrary(config);
    config = nullptr;
    event = nullptr;
    if (printer) ClosePrinter(printer);
    printer = nullptr;
  }
  ~PrinterDc() { Release(); }
};

// The DC table: a static object, so its rows go with the library.
struct Table {
  std::mutex lock;
  std::map<std::uintptr_t, std::shared_ptr<PrinterDc>> dcs;
};
Table& T() {
  static Table table;
  return table;
}

std::shared_ptr<PrinterDc> Find(HDC h) {
  std::lock_guard<std::mutex> g(T().lock);
  auto it = T().dcs.find(reinterpret_cast<std::uintptr_t>(h));
  return it == T().dcs.end() ? nullptr : it->second;
}

// Runs fn on a live DC under its lock; an unknown, deleted or released DC
// fails with ERROR_INVALID_HANDLE and the failure value.
template <typename R, typename Fn>
R WithDc(HDC h, R failure, Fn fn) {
  std::shared_ptr<PrinterDc> dc = Find(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (dc->deleted || dc->released) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  ++dc->depth;
  R result = fn(*dc);
  --dc->depth;
  // A DeleteDC from inside this call left the release to the outermost one,
  // which keeps the last error the call set.
  if (dc->deleted && dc->depth == 0 && !dc->released) {
    DWORD code = GetLastError();
    dc->Release();
    SetLastError(code);
  }
  return result;
}

// Tells the interface DLL of an event and journals its answer; without the
// export the answer is DOCUMENTEVENT_UNSUPPORTED and nothing is journaled.
int Event(PrinterDc& dc, HDC h, int event, ULONG cbIn, void* in, ULONG cbOut, void* out) {
  if (!dc.event) return DOCUMENTEVENT_UNSUPPORTED;
  dc.report.events.push_back(player::DocumentEventAnswer{event, 0, {}});
  std::size_t row = dc.report.events.size() - 1, outer = dc.running;
  dc.running = row;
  int answer = dc.event(dc.printer, h, event, cbIn, in, cbOut, out);
  dc.running = outer;
  dc.report.events[row].answer = answer;
  return answer;
}

// The events that may stop their call: a failure answer ends it before it
// does anything, with the DLL's last error or ERROR_INVALID_FUNCTION.
bool Refused(int answer) {
  if (answer != DOCUMENTEVENT_FAILURE) return false;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_FUNCTION);
  return true;
}

// False with ERROR_INVALID_HANDLE once an event deleted the DC.
bool Alive(const PrinterDc& dc) {
  if (!dc.deleted) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

HDC CreatePrinterDc(const std::u16string& printer, const DEVMODEW* devmode, const PrinterDcOptions& options,
                    player::PlayError* failure) {
  auto dc = std::make_shared<PrinterDc>();
  auto fail = [&](const std::string& what) -> HDC {
    if (failure && failure->what.empty()) *failure = dc->error.what.empty() ? player::PlayError{what, GetLastError()} : dc->error;
    DWORD code = GetLastError();
    dc->Release();
    SetLastError(code);
    return nullptr;
  };
  std::u16string name = printer;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &dc->printer, &defaults)) {
    dc->printer = nullptr;
    return fail("cannot open the printer");
  }
  // The interface DLL (the driver's configuration file) by its full path;
  // one that does not load or lacks the export gets no events.
  DWORD need = 0;
  GetPrinterDriverW(dc->printer, nullptr, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  if (need && GetPrinterDriverW(dc->printer, nullptr, 2, info.data(), need, &need)) {
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (di->pConfigFile && *di->pConfigFile) dc->config = LoadLibraryW(di->pConfigFile);
    if (dc->config)
      dc->event = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc->config, "DrvDocumentEvent"));
  }

  // CREATEDCPRE may hand back a DEVMODE of its own for the DC.
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  DOCEVENT_CREATEDCPRE pre{nullptr, name.data(), const_cast<DEVMODEW*>(devmode), FALSE};
  DEVMODEW* chosen = nullptr;
  SetLastError(ERROR_SUCCESS);
  if (Refused(Event(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen, &chosen)))
    return fail("DrvDocumentEvent refused CREATEDCPRE");
  if (!chosen) chosen = const_cast<DEVMODEW*>(devmode);
  dc->record = player::NewRecord(dc->report, dc->error);
  if (!dc->record->Create(printer, chosen, options)) return fail("cannot enable the printer's device");

  HDC h = dc::ReserveDcHandle();
  {
    std::lock_guard<std::mutex> t(T().lock);
    T().dcs[reinterpret_cast<std::uintptr_t>(h)] = dc;
  }
  ++dc->depth;
  Event(*dc, h, DOCUMENTEVENT_CREATEDCPOST, sizeof chosen, &chosen, 0, nullptr);
  --dc->depth;
  if (dc->deleted) {
    dc->Release();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}

bool IsPrinterDc(HDC h) {
  std::shared_ptr<PrinterDc> dc = Find(h);
  return dc && !dc->deleted;
}

BOOL DeletePrinterDc(HDC h, player::PlayReport* report, player::PlayError* failure) {
  return WithDc(h, FALSE, [&](PrinterDc& dc) -> BOOL {
    Event(dc, h, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    if (dc.deleted) {  // the event deleted it already
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dc.deleted = true;
    {
      std::lock_guard<std::mutex> t(T().lock);
      T().dcs.erase(reinterpret_cast<std::uintptr_t>(h));
    }
    if (dc.depth == 1) dc.Release();
    if (report) *report = dc.report;
    if (failure) *failure = dc.error;
    return TRUE;
  });
}

bool PrinterDcDraw(HDC h, const player::Command& command) {
  return WithDc(h, false, [&](PrinterDc& dc) { return dc.record->Draw(command); });
}

void PrinterDcServe(HDC h, const player::Command* at) {
  WithDc(h, 0, [&](PrinterDc& dc) {
    dc.record->Serve(at);
    return 0;
  });
}

}  // namespace plat::gdi

using plat::gdi::PrinterDc;
using plat::gdi::WithDc;

extern "C" int StartDocW(HDC h, const DOCINFOW* doc) {
  return WithDc(h, SP_ERROR, [&](PrinterDc& dc) -> int {
    DOCINFOW info{sizeof(DOCINFOW), nullptr, nullptr, nullptr, 0};
    if (doc) info = *doc;
    DOCINFOW* given = &info;
    SetLastError(ERROR_SUCCESS);
    if (plat::gdi::Refused(plat::gdi::Event(dc, h, DOCUMENTEVENT_STARTDOCPRE, sizeof given, &given, 0, nullptr)) ||
        !plat::gdi::Alive(dc))
      return SP_ERROR;
    DWORD job = dc.record->StartDoc(info.lpszDocName ? info.lpszDocName : u"");
    if (!job) return SP_ERROR;
    LONG jobId = static_cast<LONG>(job);
    plat::gdi::Event(dc, h, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr);
    return plat::gdi::Alive(dc) ? static_cast<int>(job) : SP_ERROR;
  });
}

extern "C" int StartPage(HDC h) {
  return WithDc(h, SP_ERROR, [&](PrinterDc& dc) -> int {
    plat::gdi::Event(dc, h, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr);
    return plat::gdi::Alive(dc) && dc.record->StartPage() ? 1 : SP_ERROR;
  });
}

extern "C" int EndPage(HDC h) {
  return WithDc(h, SP_ERROR, [&](PrinterDc& dc) -> int {
    plat::gdi::Event(dc, h, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
    return plat::gdi::Alive(dc) && dc.record->EndPage() ? 1 : SP_ERROR;
  });
}

extern "C" int EndDoc(HDC h) {
  return WithDc(h, SP_ERROR, [&](PrinterDc& dc) -> int {
    plat::gdi::Event(dc, h, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr);
    if (!plat::gdi::Alive(dc)) return SP_ERROR;
    // An open page is ended first, as GDI does.
    bool ok = !dc.record->PageOpen() || dc.record->EndPage();
    ok = dc.record->EndDoc(!ok) && ok;
    plat::gdi::Event(dc, h, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
    return ok && plat::gdi::Alive(dc) ? 1 : SP_ERROR;
  });
}

extern "C" int AbortDoc(HDC h) {
  return WithDc(h, SP_ERROR, [&](PrinterDc& dc) -> int {
    plat::gdi::Event(dc, h, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
    return plat::gdi::Alive(dc) && dc.record->EndDoc(true) ? 1 : SP_ERROR;
  });
}

extern "C" HDC ResetDCW(HDC h, const DEVMODEW* devmode) {
  return WithDc(h, static_cast<HDC>(nullptr), [&](PrinterDc& dc) -> HDC {
    DEVMODEW* given = const_cast<DEVMODEW*>(devmode);
    DEVMODEW* chosen = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (plat::gdi::Refused(
            plat::gdi::Event(dc, h, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof chosen, &chosen)) ||
        !plat::gdi::Alive(dc))
      return nullptr;
    if (!chosen) chosen = given;
    bool ok = dc.record->Reset(chosen);
    plat::gdi::Event(dc, h, DOCUMENTEVENT_RESETDCPOST, sizeof chosen, &chosen, 0, nullptr);
    return ok && plat::gdi::Alive(dc) ? h : nullptr;
  });
}

extern "C" int ExtEscape(HDC h, int escape, int cjIn, LPCSTR in, int cjOut, LPSTR out) {
  return WithDc(h, -1, [&](PrinterDc& dc) -> int {
    if (cjIn < 0 || cjOut < 0 || (cjIn && !in) || (cjOut && !out)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    // The escape-122 block an event handler sends joins its journal row.
    if (dc.running != plat::gdi::kNoEvent && static_cast<ULONG>(escape) == plat::gdi::kStringsEscape && in)
      dc.report.events[dc.running].escape122.assign(reinterpret_cast<const BYTE*>(in),
                                                    reinterpret_cast<const BYTE*>(in) + cjIn);
    return static_cast<int>(dc.record->Escape(static_cast<ULONG>(escape), static_cast<ULONG>(cjIn), in,
                                              static_cast<ULONG>(cjOut), out));
  });
}
