// The UI DLL's context wrappers.
#include "code64/ui64/entry/context_wrappers.h"

// Turns requests to open or release a settings context into single calls of CtxCreate and
// CtxRelease, with fixed values for the arguments a wrapper does not take; the openers differ in
// whether build flags, extra argument and printer record come from the caller.
SettingsContext* CtxOpenWithFlags(HANDLE printer, HANDLE printer2, void* data, std::uint16_t buildFlags,
                                  std::int32_t kind) {
  return CtxCreate(printer, printer2, data, buildFlags, kind, 0, nullptr);
}

SettingsContext* CtxOpenWithInfo(HANDLE printer, HANDLE printer2, void* data, std::int32_t kind,
                                 const PRINTER_INFO_2W* info) {
  return CtxCreate(printer, printer2, data, 0, kind, 0, info);
}

SettingsContext* CtxOpenWithInfoEx(HANDLE printer, HANDLE printer2, void* data, std::int32_t kind,
                                   std::int32_t extra, const PRINTER_INFO_2W* info) {
  return CtxCreate(printer, printer2, data, 0, kind, extra, info);
}

void CtxReleaseAs(SettingsContext* ctx, std::uint16_t releaseType) { CtxRelease(ctx, releaseType); }
