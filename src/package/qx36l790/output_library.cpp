// Stand-in of the output library of the driver package: it takes a job's
// bytes from the graphics DLL (or the last output filter) and hands them to
// the spooler with WritePrinter on the printer handle the document was
// started with, whose job is the one the spooler started.
//
// Test settings, read at every start of a document from QX36L790.ini beside
// the DLL, section "Test" (all 0 when absent):
//   FailStartDoc=1  the start-doc calls fail (null output handle,
//                   ERROR_INVALID_PRINTER_STATE)
//   FailWrite=k     the k-th write of the document fails: nothing is written,
//                   FALSE with ERROR_WRITE_FAULT
//   ShortWrite=k    the k-th write passes ShortBy bytes (default 1) fewer to
//                   the spooler and reports that count, with TRUE
//   Log=1           every call appends a line to QX36L790.log beside the DLL:
//                   "StartDocEx job=J -> H", "StartPage H", "Write H N -> W",
//                   "EndPage H", "EndDoc H", "Close H" (H the output handle,
//                   N bytes asked, W reported written, "-> FAIL" on failure)
// To leave exports out, a test registers an in-process module of this name
// with the exports it wants.
#include <map>
#include <mutex>
#include <string>

#include "package/common/module_files.h"
#include "package/qx36l790/output_exports.h"
#include "platform/win32.h"

namespace {

HINSTANCE g_module = nullptr;

struct Knobs {
  bool failStartDoc = false;
  UINT failWrite = 0;
  UINT shortWrite = 0;
  UINT shortBy = 1;
  bool log = false;
};

struct Output {
  HANDLE printer = nullptr;
  Knobs knobs;
  UINT writes = 0;
  std::u16string logFile;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<UINT_PTR, Output>& Outputs() {
  static std::map<UINT_PTR, Output> outputs;
  return outputs;
}
UINT_PTR g_nextOutput = 1;

Knobs ReadKnobs(const std::u16string& ini) {
  Knobs k;
  if (ini.empty()) return k;
  k.failStartDoc = GetPrivateProfileIntW(u"Test", u"FailStartDoc", 0, ini.c_str()) != 0;
  k.failWrite = GetPrivateProfileIntW(u"Test", u"FailWrite", 0, ini.c_str());
  k.shortWrite = GetPrivateProfileIntW(u"Test", u"ShortWrite", 0, ini.c_str());
  k.shortBy = GetPrivateProfileIntW(u"Test", u"ShortBy", 1, ini.c_str());
  k.log = GetPrivateProfileIntW(u"Test", u"Log", 0, ini.c_str()) != 0;
  return k;
}

void Log(const Output& o, const std::string& line) {
  if (o.knobs.log) package::AppendLine(o.logFile, line);
}

HANDLE StartDoc(const char* call, HANDLE printer, DWORD jobId) {
  Output o;
  o.printer = printer;
  o.knobs = ReadKnobs(package::BesideModule(g_module, u".ini"));
  o.logFile = package::BesideModule(g_module, u".log");
  std::string line = std::string(call) + " job=" + std::to_string(jobId);
  if (o.knobs.failStartDoc || printer == nullptr) {
    Log(o, line + " -> FAIL");
    SetLastError(o.knobs.failStartDoc ? ERROR_INVALID_PRINTER_STATE : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(Lock());
  UINT_PTR id = g_nextOutput++;
  Log(o, line + " -> " + std::to_string(id));
  Outputs()[id] = o;
  return reinterpret_cast<HANDLE>(id);
}

// Runs a call on a live output handle; FALSE with ERROR_INVALID_HANDLE for
// any other handle.
template <typename Fn>
BOOL WithOutput(HANDLE output, Fn fn) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Outputs().find(reinterpret_cast<UINT_PTR>(output));
  if (it == Outputs().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return fn(it->second);
}

std::string Id(HANDLE output) { return std::to_string(reinterpret_cast<UINT_PTR>(output)); }

// A call that only logs itself on a live handle.
BOOL LogCall(HANDLE output, const char* call) {
  return WithOutput(output, [&](Output& o) {
    Log(o, std::string(call) + " " + Id(output));
    return TRUE;
  });
}

}  // namespace

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

KVDL_EXPORT HANDLE WINAPI DrvSplStartDocEx(HANDLE printer, DWORD jobId) { return StartDoc("StartDocEx", printer, jobId); }
KVDL_EXPORT HANDLE WINAPI DrvSplStartDoc(HANDLE printer, DWORD jobId) { return StartDoc("StartDoc", printer, jobId); }

KVDL_EXPORT BOOL WINAPI DrvSplStartPage(HANDLE output) { return LogCall(output, "StartPage"); }
KVDL_EXPORT BOOL WINAPI DrvSplEndPage(HANDLE output) { return LogCall(output, "EndPage"); }

KVDL_EXPORT BOOL WINAPI DrvSplWritePrinter(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  return WithOutput(output, [&](Output& o) {
    // The log line is made only when there is a log: a job's every piece
    // comes through here.
    auto line = [&] { return "Write " + Id(output) + " " + std::to_string(count); };
    UINT k = ++o.writes;
    if (written == nullptr || (bytes == nullptr && count > 0) || k == o.knobs.failWrite) {
      if (o.knobs.log) Log(o, line() + " -> FAIL");
      bool badCall = written == nullptr || (bytes == nullptr && count > 0);
      SetLastError(badCall ? ERROR_INVALID_PARAMETER : ERROR_WRITE_FAULT);
      return FALSE;
    }
    DWORD pass = count;
    if (k == o.knobs.shortWrite) pass = o.knobs.shortBy < count ? count - o.knobs.shortBy : 0;
    DWORD done = 0;
    BOOL ok = WritePrinter(o.printer, bytes, pass, &done);
    *written = done;
    if (o.knobs.log) Log(o, line() + (ok ? " -> " + std::to_string(done) : " -> FAIL"));
    return ok;
  });
}

KVDL_EXPORT BOOL WINAPI DrvSplEndDoc(HANDLE output) { return LogCall(output, "EndDoc"); }

// Forgets the output handle.
KVDL_EXPORT BOOL WINAPI DrvSplClose(HANDLE output) {
  return WithOutput(output, [&](Output& o) {
    Log(o, "Close " + Id(output));
    Outputs().erase(reinterpret_cast<UINT_PTR>(output));
    return TRUE;
  });
}
