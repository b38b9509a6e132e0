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
// otherwise, ERROR_NOT_SUPPORTED for profiles named by file.
HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode, DWORD dwCreationMode);
BOOL CloseColorProfile(HPROFILE hProfile);
// A transform from the colour space to the destination through the target
// profile (either profile may be null for the target). Colours pass
// through it unchanged: the stand-in keeps no colour science.
HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile, HPROFILE hTargetProfile,
                                 DWORD dwFlags);
BOOL DeleteColorTransform(HTRANSFORM hxform);
}
