// The page player: plays a page script through a printer graphics DLL the
// way the graphics engine drives one, building every engine object itself.
//
// Order of calls: DrvEnableDriver (the hooks are found by index),
// DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface; escapes as they come;
// at the first page StartDocPrinterW and DrvStartDoc; per page DrvStartPage,
// the drawing, and DrvSendPage - or, when the surface is a banding bitmap,
// DrvStartBanding and DrvNextBand until the origin is (-1,-1), the page's
// drawing played again for each band shifted by the band's origin and
// clipped to it. A drawing call goes to the driver's hook when the surface
// hooks it, else to the engine's own function. ResetDC: DrvEnablePDEV and
// DrvCompletePDEV of the new record, DrvResetPDEV(old, new),
// DrvDisableSurface and DrvDisablePDEV of the old one, DrvEnableSurface of
// the new one. At the end DrvEndDoc (ED_ABORTDOC after a failure),
// EndDocPrinter, DrvDisableSurface, DrvDisablePDEV.
//
// The player loads the DLL by its full path and never depends on PATH.
#pragma once
#include <cstdint>
#include <string>

#include "platform/player/script.h"
#include "platform/types.h"

namespace plat::player {

struct PlayOptions {
  std::u16string printer;     // opened for use; its stored DEVMODE is the base
  std::u16string driverPath;  // the graphics DLL; empty: the printer's driver path
};

struct PlayReport {
  DWORD jobId = 0;
  std::string spoolFile;    // host path of the job's spool file, when a document ran (deleted when it failed)
  std::uint64_t bytes = 0;  // its size after the job
  ULONG pages = 0;
  ULONG bands = 0;
  std::uint64_t calls = 0;  // calls into the graphics DLL
};

// What stopped a play: the call (or setting-up step) that failed, with the
// script line it served, and the last error it left.
struct PlayError {
  std::string what;
  DWORD code = 0;
};

bool PlayScript(const Script& script, const PlayOptions& options, PlayReport& report, PlayError& error);

}  // namespace plat::player
