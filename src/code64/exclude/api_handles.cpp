// The handle table, the per-handle last error and the printer of one call.
#include "api_handles.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "api_levels.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/model/model_readers.h"
#include "platform/win32.h"

namespace {

// Handle numbers count up and are never reused, so a stale handle never
// reaches another context.
struct HandleTable {
  // Held for one table operation at a time; ApiHandleHold waits for a record's call mutex after
  // releasing it, so a long call does not block other lookups.
  std::mutex lock;
  std::uint32_t lastNumber = 0;
  std::unordered_map<KvdlApiHandle, std::shared_ptr<ApiHandleRecord>> byHandle;
  std::unordered_map<const SettingsContext*, KvdlApiHandle> byContext;
};

// The table goes with the module, so unloading the DLL leaves nothing behind.
HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

KvdlApiHandle ApiRegisterHandle(std::shared_ptr<ApiHandleRecord> record) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // One more step would wrap to 0, the value for no handle, and then hand out numbers already
  // used.
  if (t.lastNumber == UINT32_MAX) return 0;
  const KvdlApiHandle h = t.lastNumber + 1;
  // Both entries or neither: a failed insert leaves the table as it was.
  auto byContext = t.byContext.emplace(record->context, h);
  try {
    t.byHandle.emplace(h, std::move(record));
  } catch (...) {
    t.byContext.erase(byContext.first);
    throw;
  }
  t.lastNumber = h;
  return h;
}

namespace {

// The shared_ptr is copied under the lock, so the caller's share keeps the record alive if another
// thread then unregisters the handle.
std::shared_ptr<ApiHandleRecord> FindRecord(KvdlApiHandle handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byHandle.find(handle);
  return it == t.byHandle.end() ? nullptr : it->second;
}

}  // namespace

ApiHandleRecord* ApiFindHandle(KvdlApiHandle handle) { return FindRecord(handle).get(); }

std::shared_ptr<ApiHandleRecord> ApiUnregisterHandle(KvdlApiHandle handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byHandle.find(handle);
  if (it == t.byHandle.end()) return nullptr;
  std::shared_ptr<ApiHandleRecord> record = std::move(it->second);
  t.byHandle.erase(it);
  // The context pointer is the key, so this must run before ApiReleaseRecord sets it to null, or
  // the reverse entry would stay behind.
  t.byContext.erase(record->context);
  return record;
}

// A release may finish while this waits for its turn, which is why get() tests the context
// afterwards. turn_ is declared after record_ and so destroyed first: the mutex is unlocked before
// the record holding it can be freed.
ApiHandleHold::ApiHandleHold(KvdlApiHandle handle) : record_(FindRecord(handle)) {
  if (record_ != nullptr) turn_ = std::unique_lock<std::recursive_mutex>(record_->call);
}

KvdlApiHandle ApiHandleOfContext(const SettingsContext* ctx) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byContext.find(ctx);
  return it == t.byContext.end() ? 0 : it->second;
}

int ApiLiveHandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return static_cast<int>(t.byHandle.size());
}

ApiState* ApiGetState(KvdlApiHandle handle) {
  ApiHandleRecord* r = ApiFindHandle(handle);
  if (r == nullptr || r->context == nullptr || r->context->work == nullptr) return nullptr;
  return r->context->work->apiState;
}

// At level 8 the code is dropped and the result is 0; from level 9 on it is stored if the handle
// has a state.
int SetApiLastError(KvdlApiHandle handle, std::int32_t code) {
  if (ApiGetCurrentLevel() < kApiLastErrorLevel) return 0;
  ApiState* s = ApiGetState(handle);
  if (s == nullptr) return 0;
  s->lastError = code;
  return 1;
}

// The reverse lookup has released the table lock before ApiGetState takes it again, which matters
// because that mutex is not recursive. A context without a handle yields 0, and nothing is stored.
void ApiStoreContextLastError(SettingsContext* ctx, std::int32_t code) {
  SetApiLastError(ApiHandleOfContext(ctx), code);
}

int ApiReopenPrinter(ApiHandleRecord* record, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  // Cleared before the other checks, so a failure leaves null and ~ApiCallPrinter has nothing to
  // close.
  if (printer != nullptr) *printer = nullptr;
  if (record == nullptr || printer == nullptr || record->context == nullptr || record->context->work == nullptr)
    return 0;
  SettingsContext* ctx = record->context;
  if (ctx->work->printerName[0] == 0) return 0;
  HANDLE h = nullptr;
  if (!OpenPrinterW(ctx->work->printerName, &h, defaults)) return 0;
  ctx->printer = h;
  ctx->printer2 = h;
  *printer = h;
  return 1;
}

ApiCallPrinter::ApiCallPrinter(SettingsContext* ctx)
    : ctx_(ctx),
      printer_(ctx != nullptr ? ctx->printer : nullptr),
      printer2_(ctx != nullptr ? ctx->printer2 : nullptr) {}

ApiCallPrinter::~ApiCallPrinter() {
  if (opened_ != nullptr) ClosePrinter(opened_);
  if (ctx_ != nullptr) {
    ctx_->printer = printer_;
    ctx_->printer2 = printer2_;
  }
}

// Any failure of the first try, not just refused access, leads to the second, which asks for the
// default access.
bool ApiCallPrinter::Open(ApiHandleRecord* record, ApiPrinterAccess access) {
  if (access == ApiPrinterAccess::FullFirst) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (ApiReopenPrinter(record, &opened_, &all) != 0) return true;
  }
  return ApiReopenPrinter(record, &opened_, nullptr) != 0;
}

bool ApiCallPrinter::OpenByName(WCHAR* name) {
  if (OpenPrinterW(name, &opened_, nullptr)) return true;
  opened_ = nullptr;
  return false;
}

ApiLastErrorScope::ApiLastErrorScope(KvdlApiHandle handle)
    : handle_(handle), exceptions_(std::uncaught_exceptions()) {
  if (ApiState* s = ApiGetState(handle)) {
    saved_ = s->lastError;
    kept_ = true;
  }
  SetApiLastError(handle_, KvdlErrGeneral);
}

ApiLastErrorScope::~ApiLastErrorScope() {
  // Counts are compared, not tested for zero, because the scope may be built during unwinding:
  // built with 1 exception in flight, a normal exit sees 1 and restores, while a new exception
  // makes it 2 and the failure code stays.
  if (!failed_ && kept_ && std::uncaught_exceptions() == exceptions_) SetApiLastError(handle_, saved_);
}

void ApiGetDriverIniPath(HANDLE printer, WCHAR* out, int size) {
  if (out == nullptr || size <= 0) return;
  out[0] = 0;
  const WCHAR* name = CtxGetConstText(CtxGetTemplate(), DrvConstDriverIniName);
  if (name == nullptr || name[0] == 0) return;
  std::u16string path;
  // name[0] is not the terminator here, so name[1] can be read; a drive letter and colon mark a
  // full path, used as it stands.
  if (name[1] == u':') {
    path = name;
  } else {
    // The directory part, with its final backslash, of the driver file; the
    // bare file name when the driver information cannot be read.
    if (MemBlock<> info(PrnGetDriverInfo(printer, 3)); info != nullptr) {
      // Points into the block that info owns, so the directory is copied into path before info
      // goes out of scope.
      const WCHAR* driverPath = reinterpret_cast<DRIVER_INFO_3W*>(info.get())->pDriverPath;
      if (driverPath != nullptr) {
        std::u16string_view p(driverPath);
        // For C:\drv\x.dll the cut is 6, and the first 7 characters, C:\drv\, are kept.
        const std::size_t cut = p.rfind(u'\\');
        if (cut != std::u16string_view::npos) path = std::u16string(p.substr(0, cut + 1));
      }
    }
    path += name;
  }
  // The NUL needs room too: with size 260 a path of 259 characters fits, and one of 260 leaves out
  // empty.
  if (path.size() + 1 > static_cast<std::size_t>(size)) return;
  std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
}

int ApiConvertPrinterName(const char* name, WCHAR* out, int size) {
  if (name == nullptr || name[0] == 0 || out == nullptr || size <= 0) return 0;
  // With length -1 the count includes the NUL: ABC gives 4, so size must be at least 4.
  const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, nullptr, 0);
  if (n <= 0 || n > size) return 0;
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, out, size) == n ? 1 : 0;
}

void ApiMarkLoadShareValues(SettingsContext* ctx) {
  LoadShareValueRow* rows = ApiTablesInUse()->loadShare;
  for (int i = 0; i < ApiTablesInUse()->loadShareCount; ++i) {
    if (RuleIsValueDisabledStrict(item::kdmLoadShare, rows[i].valueId, ctx) == 0)
      rows[i].offered.store(1, std::memory_order_release);
  }
}

void ApiReleaseRecord(ApiHandleRecord* record) {
  if (record == nullptr) return;
  if (SettingsContext* ctx = record->context) {
    if (ctx->work != nullptr && ctx->work->apiState != nullptr) {
      // The state is reached through the work area, so it is freed and unlinked before CtxClose
      // takes the context.
      ApiState* s = ctx->work->apiState;
      MemFree(s->constraintSnapshot);
      MemFree(s->qualityCopy);
      MemFree(s);
      ctx->work->apiState = nullptr;
    }
    // From here on a call that waited for its turn gets null from get(), and a second release does
    // nothing.
    record->context = nullptr;
    CtxClose(ctx);
  }
}
