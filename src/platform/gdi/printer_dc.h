// Printer device contexts: what an application's GDI does with a printer.
// CreateDCW on a printer name loads the printer's graphics DLL by its full
// path and enables a device record through the page player's machinery;
// the document calls reach the graphics DLL's hooks in the player's order.
// When the printer's interface DLL (the driver's configuration file)
// exports DrvDocumentEvent, it is told of each stage, as GDI tells it:
//   CreateDCW  1 CREATEDCPRE (no DC yet) .. enabling .. 2 CREATEDCPOST
//   ResetDCW   3 RESETDCPRE .. the reset .. 4 RESETDCPOST
//   StartDocW  5 STARTDOCPRE .. StartDocPrinterW, DrvStartDoc .. 13 STARTDOCPOST
//   StartPage  6 STARTPAGE .. DrvStartPage
//   EndPage    7 ENDPAGE .. DrvSendPage (or the bands)
//   EndDoc     8 ENDDOCPRE .. DrvEndDoc, EndDocPrinter .. 12 ENDDOCPOST
//   AbortDoc   9 ABORTDOC .. DrvEndDoc(ED_ABORTDOC), AbortPrinter
//   DeleteDC   10 DELETEDC .. the record disabled
// An answer of DOCUMENTEVENT_FAILURE (-1) to 1, 3 or 5 fails the GDI call
// before it does anything; every other answer lets it go on.
// ExtEscape hands the escape to the record's DrvEscape and returns its
// answer.
//
// A deleted or unknown DC fails every call with ERROR_INVALID_HANDLE; DC
// values are never reused, and a record stays alive while a call on it
// runs, so a DeleteDC from inside an event leaves the running call a closed
// record that fails, never a freed one.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/engine_types.h"
#include "platform/spooler/devmode.h"

inline constexpr int SP_ERROR = -1;

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

// Document events of the printer interface DLL.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1, DOCUMENTEVENT_CREATEDCPOST = 2, DOCUMENTEVENT_RESETDCPRE = 3,
                     DOCUMENTEVENT_RESETDCPOST = 4, DOCUMENTEVENT_STARTDOC = 5, DOCUMENTEVENT_STARTDOCPRE = 5,
                     DOCUMENTEVENT_STARTPAGE = 6, DOCUMENTEVENT_ENDPAGE = 7, DOCUMENTEVENT_ENDDOC = 8,
                     DOCUMENTEVENT_ENDDOCPRE = 8, DOCUMENTEVENT_ABORTDOC = 9, DOCUMENTEVENT_DELETEDC = 10,
                     DOCUMENTEVENT_ESCAPE = 11, DOCUMENTEVENT_ENDDOCPOST = 12, DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr int DOCUMENTEVENT_FAILURE = -1, DOCUMENTEVENT_UNSUPPORTED = 0, DOCUMENTEVENT_SUCCESS = 1;

// pvIn of CREATEDCPRE; pvOut is a DEVMODEW* the DLL may point at a DEVMODE
// of its own, which the DC then uses.
struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};

using PFN_DrvDocumentEvent = int (*)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut);

extern "C" {
// Documents. Each returns a positive value (StartDocW: the job id) or
// SP_ERROR with the last error set.
int StartDocW(HDC dc, const DOCINFOW* doc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// A new DEVMODE for the DC between pages; the DC itself is returned.
HDC ResetDCW(HDC dc, const DEVMODEW* devmode);
// The driver's answer to an escape (0: not handled); -1 for a DC that is no
// printer DC.
int ExtEscape(HDC dc, int escape, int cjIn, LPCSTR in, int cjOut, LPSTR out);
}

namespace plat::player {
struct Command;
struct PlayReport;
struct PlayError;
}  // namespace plat::player

namespace plat::gdi {

// What CreateDCW cannot say: another graphics DLL than the printer's, a
// change made to the base DEVMODE (the printer's stored one, or the one
// given) before DrvEnablePDEV (a change that answers false, with the
// reason, fails CreateDCW), and a host file that receives a copy of the
// job's bytes when the document ends, before the spooler prints the job
// (and deletes its spool file unless the printer keeps printed jobs).
struct PrinterDcOptions {
  std::u16string driverPath;
  std::function<bool(std::vector<BYTE>& devmode, std::string& why)> adjustDevmode;
  std::string jobCopy;
};

// CreateDCW's road for a printer, with the options; failure (when given)
// gets what stopped it.
HDC CreatePrinterDc(const std::u16string& printer, const DEVMODEW* devmode, const PrinterDcOptions& options,
                    player::PlayError* failure = nullptr);
// Whether a handle is a live printer DC.
bool IsPrinterDc(HDC dc);
// DeleteDC of a printer DC: DELETEDC, an open document aborted, the record
// disabled and the DLLs unloaded. report and failure (when given) get what
// the DC's record did (calls, pages, the device, the document events) and
// the first failure it met.
BOOL DeletePrinterDc(HDC dc, player::PlayReport* report = nullptr, player::PlayError* failure = nullptr);
// The page player's drawing on the DC's open page (banded pages are kept
// and played at EndPage).
bool PrinterDcDraw(HDC dc, const player::Command& command);
// The script command the DC's next calls serve, named in their failures.
void PrinterDcServe(HDC dc, const player::Command* at);

}  // namespace plat::gdi
