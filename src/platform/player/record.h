// The device record behind a printer DC: the page player's machinery for
// one graphics DLL and its device, driven call by call by the DC's GDI
// calls (src/platform/gdi/printer_dc.cpp), which add the document events
// around them. Failures go to the PlayError given, the first one kept, with
// the script line being served when one is.
#pragma once
#include <memory>
#include <string>

#include "platform/gdi/printer_dc.h"
#include "platform/player/player.h"

namespace plat::player {

class Record {
 public:
  virtual ~Record() = default;
  // Opens the printer, loads its graphics DLL and enables the device and its
  // surface; devmode null: the printer's stored DEVMODE.
  virtual bool Create(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options) = 0;
  // StartDocPrinterW and DrvStartDoc; the job id, 0 on failure.
  virtual DWORD StartDoc(const std::u16string& name) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  // DrvEndDoc (ED_ABORTDOC when aborted) and the spool job's end.
  virtual bool EndDoc(bool abort) = 0;
  // A new device for the DEVMODE (null: the current one); within a document
  // the new device gets DrvStartDoc(null name, job 0).
  virtual bool Reset(const DEVMODEW* devmode) = 0;
  virtual ULONG Escape(ULONG escape, ULONG cjIn, const void* in, ULONG cjOut, void* out) = 0;
  virtual bool Draw(const Command& command) = 0;
  // Disables the device and unloads the DLL; the record only fails after.
  virtual void Close() = 0;
  virtual bool DocumentOpen() const = 0;
  virtual bool PageOpen() const = 0;
  // The script command later failures name (null: none).
  virtual void Serve(const Command* at) = 0;
};

std::unique_ptr<Record> NewRecord(PlayReport& report, PlayError& error);

}  // namespace plat::player
