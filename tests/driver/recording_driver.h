// The recording test driver (kvdlrec.dll): a small printer graphics DLL
// that stands in for the real one while the page player and the output
// components are tested. It answers the engine as a graphics DLL does and
// records every call it gets.
//
// Device: a DEVMODE's dmPelsWidth x dmPelsHeight dots (default 4961 x 7016,
// each at most 20000), dmPrintQuality dpi (default 600); a non-zero
// dmDitherType selects raster mode (a 1-bit banding bitmap of the graphics
// DLL's band height, hooking bit-block transfers, stretches and text),
// otherwise vector mode (a device surface hooking every drawing call).
//
// Output: at DrvStartDoc it binds the output filter chain or QX36L790.DLL of
// the driver directory (appending that directory to PATH), and writes a job
// stream of records (tag, three zero bytes, 32-bit length, payload) in pieces
// of at most 4096 bytes: 0xF3 "@PJL JOB\r\n" at the first page of a record,
// 0xF3 the job-name line on page 1, 0xF4 "@PJL PAGE = N\r\n" and an empty
// 0xF0 per page, 0xF5 the page's recorded drawing as text lines, 0xF1
// "@PJL EOP = N\r\n". A short or failed write latches a failure: the next
// DrvStartPage and every drawing call fail.
//
// Escape 122's rows land in one process-wide table (three rows and an end
// row); it is guarded by a lock so one escape's rows are stored whole.
#pragma once
#include <cstddef>

#include "platform/types.h"

// The log of every device record's calls since the last reset, one line per
// call: "<device> <call> <details>", devices numbered from 1 in the order
// DrvEnablePDEV made them. The text stays valid until the next call.
extern "C" const char* RecDriverLog();
// What the drawing calls were handed, one line per call (same numbering):
// "<device> <call> key=value ...": brushes (iHatch, the pattern's format
// and fjBitmap, its translation's cEntries and flXlate, colour type), the
// ROP4, mask and translation of transfers, LINEATTRS and the PATHDATA
// records of paths, the font's iUniq and the string's flAccel of text.
extern "C" const char* RecDriverDetails();
// Empties the log and the details, numbers devices from 1 again and clears
// the escape-122 texts.
extern "C" void RecDriverReset();
// Copies the escape-122 table (4 rows of 526 bytes) into out; returns the
// bytes copied.
extern "C" std::size_t RecDriverEscapeRows(void* out, std::size_t size);

// The clip objects the drawing calls got, one line "<call> <kind>" each
// (kind: null, trivial, rect or complex). The text stays valid until the
// next call; RecDriverReset empties it.
extern "C" const char* RecDriverClips();

// Adds a line "0 <text>" to the log: another DLL of the job (the test
// printer interface DLL) puts its calls among the driver's.
extern "C" void RecDriverNote(const char* text);

using PFN_RecDriverLog = const char* (*)();
using PFN_RecDriverDetails = const char* (*)();
using PFN_RecDriverClips = const char* (*)();
using PFN_RecDriverReset = void (*)();
using PFN_RecDriverEscapeRows = std::size_t (*)(void*, std::size_t);
using PFN_RecDriverNote = void (*)(const char*);
