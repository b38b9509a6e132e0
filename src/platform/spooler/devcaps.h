// The capability indexes of DeviceCapabilities, their answer constants, and
// the record the spooler hands a driver's DevQueryPrintEx.
#pragma once
#include "platform/spooler/devmode.h"
#include "platform/types.h"

// DeviceCapabilities indexes (fwCapability / iDevCap).
inline constexpr WORD DC_FIELDS = 1;
inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_PAPERSIZE = 3;
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
inline constexpr WORD DC_PAPERNAMES = 16;
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
inline constexpr WORD DC_BINADJUST = 19;
inline constexpr WORD DC_EMF_COMPLIANT = 20;
inline constexpr WORD DC_DATATYPE_PRODUCED = 21;
inline constexpr WORD DC_COLLATE = 22;
inline constexpr WORD DC_MANUFACTURER = 23;
inline constexpr WORD DC_MODEL = 24;
inline constexpr WORD DC_PERSONALITY = 25;
inline constexpr WORD DC_PRINTRATE = 26;
inline constexpr WORD DC_PRINTRATEUNIT = 27;
inline constexpr WORD DC_PRINTERMEM = 28;
inline constexpr WORD DC_MEDIAREADY = 29;
inline constexpr WORD DC_STAPLE = 30;
inline constexpr WORD DC_PRINTRATEPPM = 31;
inline constexpr WORD DC_COLORDEVICE = 32;
inline constexpr WORD DC_NUP = 33;

// DC_TRUETYPE answer bits.
inline constexpr DWORD DCTT_BITMAP = 0x1;
inline constexpr DWORD DCTT_DOWNLOAD = 0x2;
inline constexpr DWORD DCTT_SUBDEV = 0x4;

// DC_PRINTRATEUNIT answers.
inline constexpr DWORD PRINTRATEUNIT_PPM = 1;
inline constexpr DWORD PRINTRATEUNIT_CPS = 2;
inline constexpr DWORD PRINTRATEUNIT_LPM = 3;
inline constexpr DWORD PRINTRATEUNIT_IPM = 4;

// The job the spooler asks about: its printer and DEVMODE, and where a
// refusal's message would go (cchErrorStr characters; cchNeeded the length
// a message needs).
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
