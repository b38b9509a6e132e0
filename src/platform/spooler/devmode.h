// The public DEVMODEW record (220 bytes), its dmFields flags, the mode
// flags of DocumentPropertiesW and the modes of DrvConvertDevMode.
#pragma once
#include <cstddef>

#include "platform/types.h"

// Fixes the byte layout of the settings record that applications, the spooler and printer drivers
// pass to each other, and the flag values that go with it. A reader takes dmSize and dmDriverExtra
// to find the record's extent, then dmFields to learn which members carry a setting. The offset
// assertions stop the build if a member moves, because drivers read the record by position. The
// last two groups of constants are call modes, not record contents: they choose what a call does
// with its input and output records.
inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Size of the public part alone; the driver's private bytes start at this offset and run for
  // dmDriverExtra bytes. With dmSize 220 and dmDriverExtra 100 the whole record takes 320 bytes,
  // so copying sizeof(DEVMODEW) would lose the private settings.
  WORD dmSize;
  WORD dmDriverExtra;
  // A member counts only when its DM_ bit is set here, so changing a member without its bit may
  // leave the change ignored.
  DWORD dmFields;
  // Both views fill the same 16 bytes, from offset 76 to 92: eight SHORTs for a printer, or a
  // POINTL and two DWORDs for a display. Writing dmPosition overwrites dmOrientation through
  // dmPaperWidth, and dmDisplayOrientation overwrites dmScale and dmCopies.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      // Length and width are in tenths of a millimetre, so A4 is 2970 by 2100.
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      // A positive value is a resolution in dots per inch; negative values are the predefined
      // quality levels, so the sign must be kept.
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  // A printer's pages-per-sheet setting and a display's flags share offset 180; DM_NUP or
  // DM_DISPLAYFLAGS in dmFields tells which one is meant.
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// The members add up to 220 with no padding: dmFormName starts at 102 and takes 64 bytes, and the
// WORD at 166 brings the next DWORD to 168, a multiple of four.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// dmFields flags.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
// Belongs to the display view of the first union, as do DM_DISPLAYORIENTATION and
// DM_DISPLAYFIXEDOUTPUT; setting it beside the paper flags would claim the same bytes twice.
inline constexpr DWORD DM_POSITION = 0x00000020;
inline constexpr DWORD DM_NUP = 0x00000040;
inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD DM_ICMMETHOD = 0x00800000;
inline constexpr DWORD DM_ICMINTENT = 0x01000000;
inline constexpr DWORD DM_MEDIATYPE = 0x02000000;
inline constexpr DWORD DM_DITHERTYPE = 0x04000000;
inline constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
inline constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
inline constexpr DWORD DM_DISPLAYFIXEDOUTPUT = 0x20000000;

inline constexpr WORD DM_SPECVERSION = 0x0401;

// Mode flags of DocumentPropertiesW and the driver's DrvDocumentProperties.
inline constexpr DWORD DM_UPDATE = 1;
// These modes share the DM_ prefix with the dmFields flags but are a separate set of numbers.
// DM_IN_BUFFER | DM_OUT_BUFFER is 8 | 2 = 10, which in dmFields would read as DM_PAPERWIDTH |
// DM_PAPERSIZE.
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_ADVANCED = 0x10;
inline constexpr DWORD DM_NOPERMISSION = 0x20;
inline constexpr DWORD DM_USER_DEFAULT = 0x40;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

// Modes of a driver's DrvConvertDevMode.
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
// Asks for the driver's own defaults, so no input record is needed. DriverDefaultDevmode calls
// twice with it: first without an output buffer to learn the size, then with a buffer of that
// size.
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;
