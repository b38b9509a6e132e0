// Engine services beside drawing: local time, code pages, text conversion,
// resources, and colour profiles and transforms held in memory.
#pragma once
#include "platform/gdi/engine_types.h"

using HPROFILE = void*;
using HTRANSFORM = void*;

struct PROFILE {
  DWORD dwType;  // PROFILE_FILENAME or PROFILE_MEMBUFFER
  PVOID pProfileData;
  DWORD cbDataSize;
};
static_assert(sizeof(PROFILE) == 24);
inline constexpr DWORD PROFILE_FILENAME = 1;
inline constexpr DWORD PROFILE_MEMBUFFER = 2;
inline constexpr DWORD PROFILE_READ = 1;
inline constexpr DWORD PROFILE_READWRITE = 2;

struct CIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;  // 2.30 fixed point
};
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};
struct LOGCOLORSPACEW {
  DWORD lcsSignature;
  DWORD lcsVersion;
  DWORD lcsSize;
  LONG lcsCSType;
  LONG lcsIntent;
  CIEXYZTRIPLE lcsEndpoints;
  DWORD lcsGammaRed;
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[MAX_PATH];
};
static_assert(sizeof(LOGCOLORSPACEW) == 588);
inline constexpr DWORD LCS_SIGNATURE = 0x50534F43;  // "PSOC"
inline constexpr LONG LCS_sRGB = 0x73524742;        // "sRGB"

struct GRAYCOLOR {
  WORD gray;
};
struct RGBCOLOR {
  WORD red, green, blue;
};
union COLOR {
  GRAYCOLOR gray;
  RGBCOLOR rgb;
  struct {
    DWORD reserved1;
    PVOID reserved2;
  } reserved;
};
static_assert(sizeof(COLOR) == 16);
enum COLORTYPE : int { COLOR_GRAY = 1, COLOR_RGB = 2, COLOR_XYZ = 3, COLOR_Yxy = 4, COLOR_Lab = 5, COLOR_3_CHANNEL = 6, COLOR_CMYK = 7 };

extern "C" {
// The local time of the platform clock.
void EngQueryLocalTime(ENG_TIME_FIELDS* ptf);
void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage);
// UTF-16 text (BytesInUnicodeString bytes) to the ANSI code page, at most
// MaxBytesInMultiByteString bytes, no terminator added.
void EngUnicodeToMultiByteN(CHAR* MultiByteString, ULONG MaxBytesInMultiByteString, ULONG* BytesInMultiByteString,
                            WCHAR* UnicodeString, ULONG BytesInUnicodeString);
// The data of a resource of the module, with its size.
PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize);

// A profile held in memory (PROFILE_MEMBUFFER): the data must carry an ICC
// header (128 bytes, "acsp" at offset 36) whose big-endian size fits the
// buffer; the profile keeps a copy. Null with ERROR_INVALID_PARAMETER
// otherwise, ERROR_NOT_SUPPORTED for profiles named by file. Matrix/TRC
// profiles (RGB: rXYZ, gXYZ, bXYZ, rTRC, gTRC, bTRC; gray: kTRC; XYZ
// connection space) are read for transforms.
HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode, DWORD dwCreationMode);
BOOL CloseColorProfile(HPROFILE hProfile);
// A transform from the logical colour space (taken as sRGB) to the
// destination device (the target's when no destination is given): through
// CIE XYZ (D50) and the inverse of the device's colorants and tone curves.
// A destination of a kind not modelled hands colours on unchanged.
HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile, HPROFILE hTargetProfile,
                                 DWORD dwFlags);
BOOL DeleteColorTransform(HTRANSFORM hxform);
// Colours (COLOR_RGB or COLOR_GRAY, 16 bits a channel) through the
// transform into device colours of either type; a gray output of an RGB
// device is the mean of its three channels.
BOOL TranslateColors(HTRANSFORM hColorTransform, COLOR* paInputColors, DWORD nColors, COLORTYPE ctInput,
                     COLOR* paOutputColors, COLORTYPE ctOutput);
}
