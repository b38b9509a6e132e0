// The settings API's handles: a process-wide table, under its own lock, from
// a handle number to its record and from a settings context back to its
// handle; the per-handle state and last-error code; the printer of one
// call.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "api_levels.h"
#include "code64/export_guard.h"
#include "code64/settings/context/settings_context.h"
#include "kvdlexc.h"

struct ApiState {
  BYTE* constraintSnapshot;  // (highest high status id of the requested level) x 64 bytes
  std::int32_t snapshotIds;
  BYTE* qualityCopy;  // a whole settings block
  std::int32_t lastError;
};

inline constexpr int kApiSnapshotBytesPerId = 64;

struct ApiHandleRecord {
  explicit ApiHandleRecord(SettingsContext* ctx) : context(ctx) {}
  SettingsContext* context;  // its work area holds the device name and the ApiState; null once released
  // Held by the call running on the handle (and by its release), so calls
  // on one handle from several threads take turns and a disable waits for
  // the running call; a nested call on the same thread passes.
  std::recursive_mutex call;
};

// Registers a record; its new handle, never reused while the process lives
// (0 when the numbers ran out).
KvdlApiHandle ApiRegisterHandle(std::shared_ptr<ApiHandleRecord> record);
// The record of a live handle, or null (handle 0 and unknown handles). Only
// for a handle the calling thread holds (ApiHandleHold): another thread's
// disable may free any other.
ApiHandleRecord* ApiFindHandle(KvdlApiHandle handle);
// Removes a live handle; its record, or null when it was not live. The
// record lives on while a call holds it.
std::shared_ptr<ApiHandleRecord> ApiUnregisterHandle(KvdlApiHandle handle);

// A call's hold on a handle: while it lives the record is not freed and no
// other thread's call or disable runs on it. Empty for handle 0, unknown
// handles and a handle released while this call waited its turn.
class ApiHandleHold {
 public:
  explicit ApiHandleHold(KvdlApiHandle handle);
  ApiHandleRecord* get() const { return record_ != nullptr && record_->context != nullptr ? record_.get() : nullptr; }
  ApiHandleHold(const ApiHandleHold&) = delete;
  ApiHandleHold& operator=(const ApiHandleHold&) = delete;

 private:
  std::shared_ptr<ApiHandleRecord> record_;
  std::unique_lock<std::recursive_mutex> turn_;
};
// The handle whose record owns ctx, or 0.
KvdlApiHandle ApiHandleOfContext(const SettingsContext* ctx);
// The number of live handles.
int ApiLiveHandleCount();

// The frame of an export's call on a handle: guarded (an exception answers
// failure), the process's level and bitmaps taken once for the whole call,
// the handle held; body(record) runs only for a live handle, else failure.
template <typename R, typename Body>
R ApiHandleCall(KvdlApiHandle handle, R failure, Body&& body) noexcept {
  return KvdlGuardExport(failure, [&]() -> R {
    ApiCallView view;
    ApiHandleHold held(handle);
    if (held.get() == nullptr) return failure;
    return body(held.get());
  });
}

// The ApiState of a live handle, or null.
ApiState* ApiGetState(KvdlApiHandle handle);

// Stores code as the handle's last error when the handle is live, the current
// level is 9 or above and the handle has an ApiState: 1; 0 otherwise.
int SetApiLastError(KvdlApiHandle handle, std::int32_t code);
// The settings library's device query reports through this (codes 200 to 202).
void ApiStoreContextLastError(SettingsContext* ctx, std::int32_t code);

// Opens the printer of the record's stored device name and makes it both
// printer handles of the context for the call; 1, or 0 when the record, its
// work area or name is missing or the printer cannot be opened. The caller
// closes the printer before it returns.
int ApiReopenPrinter(ApiHandleRecord* record, HANDLE* printer, PRINTER_DEFAULTSW* defaults);

// How ApiCallPrinter::Open asks for the printer.
enum class ApiPrinterAccess : int {
  Defaults = 0,   // the spooler's default access
  FullFirst = 1,  // full access (the status setter writes printer data), the default when refused
};

// The printer of one call, closed when the scope ends. Open reopens a
// handle's printer and makes it the context's two printer handles for the
// call (ApiReopenPrinter); the context's handles are put back as they were
// found, so the context keeps no printer open between calls and a nested
// call leaves its caller's printer in place. OpenByName opens a printer that
// no handle's context holds yet (the exports that take a printer name). A
// null context (no handle yet) has nothing to put back. Open once.
class ApiCallPrinter {
 public:
  explicit ApiCallPrinter(SettingsContext* ctx = nullptr);
  ~ApiCallPrinter();
  ApiCallPrinter(const ApiCallPrinter&) = delete;
  ApiCallPrinter& operator=(const ApiCallPrinter&) = delete;

  bool Open(ApiHandleRecord* record, ApiPrinterAccess access = ApiPrinterAccess::Defaults);
  bool OpenByName(WCHAR* name);
  // The printer this scope opened, or null.
  HANDLE handle() const { return opened_; }

 private:
  SettingsContext* ctx_;
  HANDLE printer_;
  HANDLE printer2_;
  HANDLE opened_ = nullptr;
};

// The dispatchers' last-error discipline: the saved code is replaced by 100
// while the handler runs and put back unless the call is marked failed (or
// an exception leaves it), so the last error names the most recent failure.
class ApiLastErrorScope {
 public:
  explicit ApiLastErrorScope(KvdlApiHandle handle);
  ~ApiLastErrorScope();
  ApiLastErrorScope(const ApiLastErrorScope&) = delete;
  ApiLastErrorScope& operator=(const ApiLastErrorScope&) = delete;
  void Failed() { failed_ = true; }

 private:
  KvdlApiHandle handle_;
  int exceptions_;
  std::int32_t saved_ = 0;
  bool kept_ = false;
  bool failed_ = false;
};

// The driver-directory ini path of an open printer (the driver constants'
// file name, under the driver file's directory); empty when no name fits.
void ApiGetDriverIniPath(HANDLE printer, WCHAR* out, int size);

// Converts an ANSI printer name into out (size characters with the NUL); 0
// when it is null, empty or does not fit: a cut name could name another
// printer.
int ApiConvertPrinterName(const char* name, WCHAR* out, int size);

// Marks the load-share rows whose values the context's model rules do not
// disable; marks are only ever set.
void ApiMarkLoadShareValues(SettingsContext* ctx);

// Frees a record's ApiState and closes its context (the release of a
// partly built handle too); the record stays, with no context.
void ApiReleaseRecord(ApiHandleRecord* record);
