// The handles of the Exc family: what an application holds is a number
// handed out as a pointer, found in a process-wide table of live handles
// under its own lock, so a stale or freed handle reaches nothing; making a
// handle's settings context and starting a handle over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "code64/exclude/pjl_engine.h"
#include "code64/export_guard.h"
#include "kvdlexc.h"

// Printer names are converted into this many characters with the NUL; a
// longer name is refused, never cut (a cut name could open another printer).
inline constexpr int kExcPrinterNameChars = 260;

// A live handle's entry: the handle (null once freed) and the turn that
// the call running on it holds, so calls on one handle from several threads
// take turns and a free waits for the running call.
struct ExcEntry {
  explicit ExcEntry(ExcHandle* h) : handle(h) {}
  ExcHandle* handle;
  std::recursive_mutex call;
};

// Registers a handle; the pointer the application holds (null when the
// numbers ran out). Numbers are never reused while the process lives.
ExcHandle* ExcRegisterHandle(ExcHandle* handle);
// The handle behind a live pointer, or null (null, freed and unknown ones).
// Only for a handle the calling thread holds (ExcHandleHold).
ExcHandle* ExcFindHandle(ExcHandle* held);
// Removes a live pointer; its entry, or null when it was not live. The
// entry lives on while a call holds it.
std::shared_ptr<ExcEntry> ExcUnregisterHandle(ExcHandle* held);
int ExcLiveHandleCount();

// A call's hold on a handle: while it lives the handle is not freed and no
// other thread's call runs on it. Empty for null, freed and unknown
// pointers.
class ExcHandleHold {
 public:
  explicit ExcHandleHold(ExcHandle* held);
  ExcHandle* get() const { return entry_ != nullptr ? entry_->handle : nullptr; }
  ExcHandleHold(const ExcHandleHold&) = delete;
  ExcHandleHold& operator=(const ExcHandleHold&) = delete;

 private:
  std::shared_ptr<ExcEntry> entry_;
  std::unique_lock<std::recursive_mutex> turn_;
};

// The frame of an Exc export on a handle: guarded (an exception answers
// failure) and the handle held; body(handle) runs only for a live handle,
// else failure.
template <typename R, typename Body>
R ExcHandleCall(ExcHandle* held, R failure, Body&& body) noexcept {
  return KvdlGuardExport(failure, [&]() -> R {
    ExcHandleHold hold(held);
    if (hold.get() == nullptr) return failure;
    return body(hold.get());
  });
}

// The handle's settings context made anew (the old one closed and every
// parked context destroyed first): the context of the handle's printer, its
// bidirectional flag (with the device query when asked), and the user code
// of the job-control library. 0, or -1 when no context can be had.
int ExcResetContext(ExcHandle* h, bool deviceQuery);
// Nothing recorded, no base and no change text; with newContext also a new
// context (without the device query). 0, or -1 when it cannot be made.
int ExcResetHandle(ExcHandle* h, bool newContext);
// A handle on the named printer (opened by name), or null.
ExcHandle* ExcMakeHandle(const WCHAR* printerName);
// Everything a handle holds released, the handle itself freed.
void ExcReleaseHandle(ExcHandle* h);

// The buffer rule of every Exc export that fills a caller's buffer: needed
// := n, the bytes of the answer with its NULs; a buffer smaller than n, or
// none, gets nothing and the answer is 1; otherwise the answer is copied
// and 0 (an empty answer, n = 0, also gives 0).
std::int32_t ExcAnswer(const void* answer, std::size_t n, std::int32_t size, void* buffer, std::int32_t* needed);
// needed := 0 when given.
inline void ExcClearNeeded(std::int32_t* needed) {
  if (needed != nullptr) *needed = 0;
}
