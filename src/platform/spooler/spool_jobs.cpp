// Jobs: a document printed through a printer handle is a job from
// StartDocPrinterW to EndDocPrinter (or ClosePrinter). Jobs live in the
// process that prints them; GetJobW answers levels 1 and 2. WritePrinter
// appends the job's bytes to its spool file. A job that ends is printed at
// once (the stand-in has no device to wait for), and as on Windows its
// spool file is then deleted unless the printer keeps printed jobs
// (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS); an aborted job's file always goes.
// Small writes are gathered in the
// job's buffer, and a full buffer goes to the job's file writer, which puts
// it into the file on its own thread: a driver sends its job in pieces of a
// few KiB, and neither a system call per piece nor the file system's time
// for the bytes is the printing program's to pay. Everything taken is in
// the file before anything shows the file (SpoolJobFile, GetJobW) and at the
// end of the job; a failed file write fails the next call that hands bytes
// over or waits for them (a WritePrinter, or EndDocPrinter) and every later
// write of the job, so no write failure is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/spooler/spool_file_writer.h"
#include "platform/spooler/spool_handles.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat::spool {
namespace {

// What GetJobW tells of a job.
struct JobInfo {
  DWORD id = 0;
  std::u16string printer;  // the printer that owns the queue (a connection's server printer)
  std::u16string printerName, user, machine, document, datatype, driverName;
  std::vector<BYTE> devmode;
  SYSTEMTIME submitted{};
  DWORD status = JOB_STATUS_SPOOLING;
  std::uint64_t bytes = 0;  // bytes accepted by WritePrinter, gathered ones included
};

struct Job : JobInfo {
  std::string spoolFile;  // host path
  std::unique_ptr<SpoolFileWriter> file;  // the open file, from StartDocPrinterW until the job ends
  std::vector<BYTE> gathered;  // accepted bytes not yet handed to the file
  DWORD failure = 0;           // the error of a failed file write; sticks to the job
};

// Writes below this size are gathered; the buffer holds at most this much.
constexpr std::size_t kGatherBytes = 256 * 1024;

std::mutex g_jobMutex;
DWORD g_nextJob = 1;
std::map<DWORD, Job>& Jobs() {
  static std::map<DWORD, Job> jobs;
  return jobs;
}

SYSTEMTIME NowUtc() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  return st;
}


// Creates the job's spool file in the spool folder, named by the process and
// the job id so that jobs of several processes never share a file. -1 with
// the last error set when it cannot be made.
int CreateSpoolFile(DWORD jobId, std::string& hostPath) {
  std::string folder;
  if (!plat::MapPath(plat::SystemDirectory() + u"\\spool\\PRINTERS", folder)) return -1;
  mkdir(folder.c_str(), 0755);
  hostPath = folder + "/" + std::to_string(getpid()) + "-" + std::to_string(jobId) + ".SPL";
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) SetLastError(ERROR_CANNOT_MAKE);
  return fd;
}

// Hands the gathered bytes to the file writer and, when asked to, waits
// until the file holds them. A failure sticks to the job and is answered
// again by every later write and by the job's end. Call with g_jobMutex held.
DWORD FlushJob(Job& job, bool wait = true) {
  if (job.failure == ERROR_SUCCESS && !job.gathered.empty()) job.failure = job.file->Hand(job.gathered);
  if (job.failure == ERROR_SUCCESS && wait) job.failure = job.file->Finish();
  job.gathered.clear();
  return job.failure;
}

// How a job ends: printed (its spool file deleted), printed on a printer
// that keeps printed jobs (the file stays), or aborted (deleted unwritten).
enum class JobEnd { Printed, PrintedAndKept, Aborted };

// Whether the printer the handle names keeps printed jobs: the attribute of
// the printer that owns the queue (a connection's server printer).
bool KeepsPrintedJobs(const PrinterHandle& h) {
  StateRef s;
  const PrinterRecord* p = HandlePrinter(h, s);
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  return o != nullptr && (o->attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
}

// A printer whose attribute cannot be read for want of memory keeps the
// job's file: the end of a job never throws, and never loses what it printed.
JobEnd PrintedEnd(const PrinterHandle& h) {
  try {
    return KeepsPrintedJobs(h) ? JobEnd::PrintedAndKept : JobEnd::Printed;
  } catch (const std::bad_alloc&) {
    return JobEnd::PrintedAndKept;
  }
}

// Ends a job as end says. The error of the last flush, or of an earlier
// one. Call with g_jobMutex held.
DWORD EraseJob(DWORD id, JobEnd end) {
  auto it = Jobs().find(id);
  if (it == Jobs().end()) return ERROR_SUCCESS;
  const DWORD failure = end == JobEnd::Aborted ? ERROR_SUCCESS : FlushJob(it->second);
  // The writer finishes what it was handed before the file is closed.
  it->second.file.reset();
  if (end != JobEnd::PrintedAndKept && !it->second.spoolFile.empty()) unlink(it->second.spoolFile.c_str());
  Jobs().erase(it);
  return failure;
}

}  // namespace

// A handle without a job reads nothing, so closing it allocates nothing.
void EndHandleJob(PrinterHandle& h) {
  std::unique_lock<std::mutex> lock(g_jobMutex);
  if (!h.job) return;
  lock.unlock();
  const JobEnd end = PrintedEnd(h);
  lock.lock();
  if (h.job) EraseJob(h.job, end);
  h.job = 0;
}

DWORD JobCount(const std::u16string& printerName) {
  std::lock_guard<std::mutex> lock(g_jobMutex);
  DWORD n = 0;
  for (const auto& [id, job] : Jobs())
    if (WEqualI(job.printer, printerName)) ++n;
  return n;
}

}  // namespace plat::spool

using namespace plat::spool;

static DWORD StartDocPrinterWBody(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
  DOC_INFO_1W in;
  std::memcpy(&in, pDocInfo, sizeof in);
  StateRef s;
  const PrinterRecord* p = HandlePrinter(*h, s);
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  if (!o) return Fail(ERROR_INVALID_PRINTER_NAME);
  Job job;
  job.printer = o->name;
  job.printerName = p->name;
  job.user = plat::CurrentUserName();
  job.machine = u"\\\\" + plat::Facts().computerName;
  if (in.pDocName) job.document = in.pDocName;
  job.datatype = in.pDatatype ? std::u16string(in.pDatatype) : !h->datatype.empty() ? h->datatype : o->datatype;
  job.driverName = o->driverName;
  job.devmode = h->devmode.empty() ? o->devmode : h->devmode;
  job.submitted = NowUtc();
  {
    std::lock_guard<std::mutex> lock(g_jobMutex);
    if (h->job) return Fail(ERROR_INVALID_PRINTER_STATE);  // one document at a time per handle
    job.id = g_nextJob++;
    const int fd = CreateSpoolFile(job.id, job.spoolFile);
    if (fd < 0) return 0;
    job.file = std::make_unique<SpoolFileWriter>(fd);
    h->job = job.id;
    Jobs()[job.id] = std::move(job);
  }
  return h->job;
}

static BOOL EndDocPrinterBody(HANDLE hPrinter) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  // Asked before the job lock: the spooler's state is read on its own.
  const JobEnd end = PrintedEnd(*h);
  std::lock_guard<std::mutex> lock(g_jobMutex);
  if (!h->job) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD failure = EraseJob(h->job, end);
  h->job = 0;
  return failure == ERROR_SUCCESS ? TRUE : Fail(failure);
}

static BOOL AbortPrinterBody(HANDLE hPrinter) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> lock(g_jobMutex);
  if (!h->job) return Fail(ERROR_SPL_NO_STARTDOC);
  EraseJob(h->job, JobEnd::Aborted);
  h->job = 0;
  return TRUE;
}

static BOOL WritePrinterBody(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_jobMutex);
  auto it = h->job ? Jobs().find(h->job) : Jobs().end();
  if (it == Jobs().end()) return Fail(ERROR_SPL_NO_STARTDOC);
  // The whole buffer is taken or the call fails. A small write is gathered;
  // a full buffer is handed to the file writer first, and a large write is
  // written after it.
  Job& job = it->second;
  if (job.gathered.size() + cbBuf > kGatherBytes) FlushJob(job, false);
  if (job.failure != ERROR_SUCCESS) return Fail(job.failure);
  const BYTE* p = static_cast<const BYTE*>(pBuf);
  if (cbBuf >= kGatherBytes) {
    job.failure = job.file->WriteNow(p, cbBuf);
    if (job.failure != ERROR_SUCCESS) return Fail(job.failure);
  } else {
    if (job.gathered.capacity() < kGatherBytes) job.gathered.reserve(kGatherBytes);
    job.gathered.insert(job.gathered.end(), p, p + cbBuf);
  }
  job.bytes += cbBuf;
  *pcWritten = cbBuf;
  return TRUE;
}

static BOOL GetJobWBody(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  StateRef s;
  const PrinterRecord* p = HandlePrinter(*h, s);
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  if (!o) return Fail(ERROR_INVALID_PRINTER_NAME);
  JobInfo job;
  {
    std::lock_guard<std::mutex> lock(g_jobMutex);
    auto it = Jobs().find(JobId);
    if (it == Jobs().end() || !plat::WEqualI(it->second.printer, o->name)) return Fail(ERROR_INVALID_PARAMETER);
    FlushJob(it->second);
    job = it->second;
  }
  if (Level == 1)
    return PackInto(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_1W), [&](Packer& pk, BYTE* out) {
      JOB_INFO_1W r{};
      r.JobId = job.id;
      r.pPrinterName = pk.Text(job.printerName);
      r.pMachineName = pk.Text(job.machine);
      r.pUserName = pk.Text(job.user);
      r.pDocument = pk.Text(job.document);
      r.pDatatype = pk.Text(job.datatype);
      r.Status = job.status;
      r.Priority = 1;
      r.Position = 1;
      r.Submitted = job.submitted;
      if (out) std::memcpy(out, &r, sizeof r);
    });
  DWORD size = job.bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(job.bytes);
  return PackInto(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_2W), [&](Packer& pk, BYTE* out) {
    JOB_INFO_2W r{};
    r.JobId = job.id;
    r.pDevMode = reinterpret_cast<DEVMODEW*>(pk.Blob(job.devmode));
    r.pPrinterName = pk.Text(job.printerName);
    r.pMachineName = pk.Text(job.machine);
    r.pUserName = pk.Text(job.user);
    r.pDocument = pk.Text(job.document);
    r.pNotifyName = pk.Text(job.user);
    r.pDatatype = pk.Text(job.datatype);
    r.pPrintProcessor = pk.Text(o->printProcessor);
    r.pDriverName = pk.Text(job.driverName);
    r.Status = job.status;
    r.Priority = 1;
    r.Position = 1;
    r.Size = size;
    r.Submitted = job.submitted;
    if (out) std::memcpy(out, &r, sizeof r);
  });
}

namespace plat {

std::string SpoolJobFile(HANDLE hPrinter, DWORD jobId) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return {};
  std::lock_guard<std::mutex> lock(g_jobMutex);
  auto it = Jobs().find(jobId);
  if (it == Jobs().end() || jobId != h->job) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  FlushJob(it->second);
  return it->second.spoolFile;
}

}  // namespace plat

// The calls run out of memory as Windows' do: failure and ERROR_NOT_ENOUGH_MEMORY, never an exception.
extern "C" DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return plat::ApiEdge<DWORD>(DWORD{0}, [&] { return StartDocPrinterWBody(hPrinter, Level, pDocInfo); });
}

extern "C" BOOL EndDocPrinter(HANDLE hPrinter) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return EndDocPrinterBody(hPrinter); });
}

extern "C" BOOL AbortPrinter(HANDLE hPrinter) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return AbortPrinterBody(hPrinter); });
}

extern "C" BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return WritePrinterBody(hPrinter, pBuf, cbBuf, pcWritten); });
}

extern "C" BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return GetJobWBody(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded); });
}
