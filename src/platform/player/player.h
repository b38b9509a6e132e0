// The page player: plays a page script through a printer device context
// (CreateDCW, StartDocW, StartPage, EndPage, EndDoc, ExtEscape, ResetDCW,
// DeleteDC; see platform/gdi/printer_dc.h for the document events around
// them), whose record drives the graphics DLL the way the graphics engine
// does, building every engine object itself.
//
// Order of calls: DrvEnableDriver (the hooks are found by index),
// DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface; escapes as they come;
// at the first page StartDocPrinterW and DrvStartDoc; per page DrvStartPage,
// the drawing, and DrvSendPage - or, when the surface is a banding bitmap,
// DrvStartBanding and DrvNextBand until the origin is (-1,-1), the page's
// drawing played again for each band shifted by the band's origin and
// clipped to it. A drawing call goes to the driver's hook when the surface
// hooks it, else to the engine's own function; a path hook that answers
// FALSE hands the path back, and the engine draws it (DDI_ERROR fails the
// play). ResetDC: DrvEnablePDEV and
// DrvCompletePDEV of the new record, DrvResetPDEV(old, new),
// DrvDisableSurface and DrvDisablePDEV of the old one, DrvEnableSurface of
// the new one, and within a document DrvStartDoc(null name, job 0) on it.
// Escape lines are ExtEscape calls on the DC. At the end DrvEndDoc (ED_ABORTDOC after a failure),
// EndDocPrinter, DrvDisableSurface, DrvDisablePDEV.
//
// The player loads the DLL by its full path and never depends on PATH.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/player/script.h"
#include "platform/types.h"

namespace plat::player {

// Puts driver items (by field name) on a DEVMODE: the whole DEVMODE with its
// private part, changed in place. False with error naming the item and the
// reason; the play then stops before any call into the graphics DLL.
using SettingsApplier =
    std::function<bool(std::vector<BYTE>& devmode, const std::vector<SettingValue>& settings, std::string& error)>;

struct PlayOptions {
  PlayOptions() = default;
  PlayOptions(std::u16string printerName, std::u16string graphicsDll)
      : printer(std::move(printerName)), driverPath(std::move(graphicsDll)) {}
  std::u16string printer;     // opened for use; its stored DEVMODE is the base
  std::u16string driverPath;  // the graphics DLL; empty: the printer's driver path
  // Applies the script's setting lines (and any the caller adds) to the base
  // DEVMODE; a script with settings is refused without one.
  SettingsApplier applySettings;
  std::vector<SettingValue> settings;  // applied before the script's own
  // A host file that receives a copy of the job's bytes at the document's
  // end, before the spooler prints the job and (unless the printer keeps
  // printed jobs) deletes its spool file; empty: none.
  std::string jobCopy;
};

// An escape line's answer: ExtEscape's result and its output buffer.
struct EscapeAnswer {
  ULONG escape = 0;
  int result = 0;
  std::vector<BYTE> output;
};

// A document event the interface DLL answered, with the escape-122 block it
// sent on the DC while handling it (empty when none).
struct DocumentEventAnswer {
  int event = 0;
  int answer = 0;
  std::vector<BYTE> escape122;
};

struct PlayReport {
  DWORD jobId = 0;
  // Host path of the job's spool file, when a document ran; the spooler
  // deletes it when the job has printed (unless the printer keeps printed
  // jobs) or failed.
  std::string spoolFile;
  std::uint64_t bytes = 0;  // the job's size at its end
  ULONG pages = 0;
  ULONG bands = 0;
  std::uint64_t calls = 0;  // calls into the graphics DLL
  GDIINFO gdi{};            // what DrvEnablePDEV filled for the current device
  DEVINFO devinfo{};
  std::vector<EscapeAnswer> escapes;
  std::vector<DocumentEventAnswer> events;
};

// What stopped a play: the call (or setting-up step) that failed, with the
// script line it served, and the last error it left.
struct PlayError {
  std::string what;
  DWORD code = 0;
};

bool PlayScript(const Script& script, const PlayOptions& options, PlayReport& report, PlayError& error);

}  // namespace plat::player
