// The Exc exports of the command texts: a handle on a printer, the command
// base, one update at a time, and the base and the pending change read
// back.
#include <cstring>
#include <memory>
#include <utility>

#include "api_handles.h"
#include "code64/settings/context/mem_helpers.h"
#include "exc_handles.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// A line from the application applies only when its value could stand in a
// written line: a control byte (ESC included) or an inner quote makes it
// apply nothing.
bool ValueMayApply(const char* value) { return PjlIsSafeValue(value) != 0; }

// 1 when every line of text parses, up to the end.
bool AllLinesParse(const char* text) {
  char key[kPjlFieldSize], value[kPjlFieldSize];
  for (std::size_t offset = 0;;) {
    const int n = PjlParseSetLine(text + offset, key, value);
    if (n < 0) return false;
    if (n == 0) return true;
    offset += static_cast<std::size_t>(n);
  }
}

ExcHandle* GetExclusive(const char* printerName) {
  WCHAR name[kExcPrinterNameChars] = {};
  if (!ApiConvertPrinterName(printerName, name, kExcPrinterNameChars)) return nullptr;
  // Released however the registration ends, unless it took the handle.
  std::unique_ptr<ExcHandle, void (*)(ExcHandle*)> h(ExcMakeHandle(name), ExcReleaseHandle);
  if (h == nullptr) return nullptr;
  ExcHandle* held = ExcRegisterHandle(h.get());
  if (held != nullptr) h.release();
  return held;
}

void FreeExclusive(ExcHandle* handle) {
  std::shared_ptr<ExcEntry> entry = ExcUnregisterHandle(handle);
  if (entry == nullptr) return;
  // The call running on the handle ends first.
  std::lock_guard<std::recursive_mutex> turn(entry->call);
  ExcReleaseHandle(std::exchange(entry->handle, nullptr));
}

std::int32_t SetCommandBase(ExcHandle* h, const char* base, std::int32_t* needed) {
  ExcClearNeeded(needed);
  if (ExcResetHandle(h, true) != 0) return -1;
  if (base == nullptr) return -2;
  // The base is kept with its NUL within the layer's text limit; its length
  // is found without reading past that limit.
  const std::size_t length = strnlen(base, static_cast<std::size_t>(kPjlTextMax));
  if (length + 1 > static_cast<std::size_t>(kPjlTextMax)) return -1;
  // A malformed line refuses the whole base before any line is applied, so
  // the handle stays as reset.
  if (!AllLinesParse(base)) return -1;
  char key[kPjlFieldSize], value[kPjlFieldSize];
  for (std::size_t offset = 0;;) {
    const int n = PjlParseSetLine(base + offset, key, value);
    if (n <= 0) break;
    offset += static_cast<std::size_t>(n);
    const PjlOptionRow* row = PjlFindOption(h->options, h->context, key, kPjlUseJob | kPjlUsePrinterOption);
    if (row != nullptr && ValueMayApply(value)) PjlApplySetLine(h, row, key, value, PjlApplyMode::Base);
  }
  if (PjlHasBaseItems(h) != 0) {
    ExcResetHandle(h, true);
    return -2;
  }
  auto* copy = static_cast<char*>(MemAllocZero(length + 1));
  if (copy == nullptr) return -1;
  std::memcpy(copy, base, length);
  h->baseText = copy;
  h->baseLength = static_cast<std::int32_t>(length + 1);
  const int result = PjlBuildChangeText(h, nullptr, 0);
  if (needed != nullptr) *needed = h->changeLength;
  return result;
}

std::int32_t UpdateCommand(ExcHandle* h, const char* line, std::int32_t* needed) {
  if (line == nullptr) return 0;
  ExcClearNeeded(needed);
  MemFree(h->changeText);
  h->changeText = nullptr;
  h->changeLength = 0;
  char key[kPjlFieldSize], value[kPjlFieldSize];
  const int n = PjlParseSetLine(line, key, value);
  if (n < 0) return -1;
  if (n == 0) return 0;
  const PjlOptionRow* row = PjlFindOption(h->options, h->context, key, kPjlUseJob);
  if (row == nullptr || PjlIsOptionApplicable(h, row) == 0 || !ValueMayApply(value)) return 0;
  const int applied = PjlApplySetLine(h, row, key, value, PjlApplyMode::Update);
  const int result = PjlBuildChangeText(h, line, applied);
  if (needed != nullptr) *needed = h->changeLength;
  return result;
}

std::int32_t GetCommandChange(ExcHandle* h, std::int32_t size, char* buffer, std::int32_t* needed) {
  const std::int32_t result =
      ExcAnswer(h->changeText, static_cast<std::size_t>(h->changeLength), size, buffer, needed);
  // A change handed over is consumed.
  if (result == 0 && h->changeText != nullptr) {
    MemFree(h->changeText);
    h->changeText = nullptr;
    h->changeLength = 0;
  }
  return result;
}

}  // namespace

KVDL_EXPORT ExcHandle* ExcGetExclusive(const char* printerName) {
  return KvdlGuardExport(static_cast<ExcHandle*>(nullptr), [&] { return GetExclusive(printerName); });
}

KVDL_EXPORT void ExcFreeExclusive(ExcHandle* handle) {
  KvdlGuardExportVoid([&] { FreeExclusive(handle); });
}

KVDL_EXPORT std::int32_t ExcSetCommandBase(ExcHandle* handle, const char* base, std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1}, [&](ExcHandle* h) { return SetCommandBase(h, base, needed); });
}

KVDL_EXPORT std::int32_t ExcUpdateCommand(ExcHandle* handle, const char* line, std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1}, [&](ExcHandle* h) { return UpdateCommand(h, line, needed); });
}

KVDL_EXPORT std::int32_t ExcGetCommandBase(ExcHandle* handle, std::int32_t size, char* buffer,
                                           std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1}, [&](ExcHandle* h) {
    return ExcAnswer(h->baseText, static_cast<std::size_t>(h->baseLength), size, buffer, needed);
  });
}

KVDL_EXPORT std::int32_t ExcGetCommandChange(ExcHandle* handle, std::int32_t size, char* buffer,
                                             std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1},
                       [&](ExcHandle* h) { return GetCommandChange(h, size, buffer, needed); });
}
