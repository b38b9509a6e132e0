// The wrappers through which every entry point of the UI DLL opens and
// releases its settings context, and the installation scope that marks the
// contexts an installation step makes.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// Build flags given, no extra argument, the printer record fetched.
SettingsContext* CtxOpenWithFlags(HANDLE printer, HANDLE printer2, void* data, std::uint16_t buildFlags,
                                  std::int32_t kind);
// Build flags 0, the caller's PRINTER_INFO_2 (null: fetched).
SettingsContext* CtxOpenWithInfo(HANDLE printer, HANDLE printer2, void* data, std::int32_t kind,
                                 const PRINTER_INFO_2W* info);
// As CtxOpenWithInfo with an extra argument (the request mode).
SettingsContext* CtxOpenWithInfoEx(HANDLE printer, HANDLE printer2, void* data, std::int32_t kind,
                                   std::int32_t extra, const PRINTER_INFO_2W* info);
void CtxReleaseAs(SettingsContext* ctx, std::uint16_t releaseType);

// While an object lives, the contexts its thread makes carry
// CallerFlagInstalling. Scopes nest; other threads are not affected. Every
// installation road holds one instead of setting a flag by hand.
class InstallScope {
 public:
  InstallScope() { CtxEnterInstallScope(); }
  ~InstallScope() { CtxLeaveInstallScope(); }
  InstallScope(const InstallScope&) = delete;
  InstallScope& operator=(const InstallScope&) = delete;
};
