// The graphics DLL's escapes: the channel through which applications and
// the UI DLL reach a job while it is open.
#pragma once
#include <cstddef>

#include "code64/gr64/gr_pdev.h"

enum GrEscape : ULONG {
  GrEscQuerySupport = 8,
  GrEscSetCopyCount = 17,
  GrEscPassThrough = 19,
  GrEscLanguageName = 20,
  GrEscPrintArea = 42,
  GrEscUserCode = 111,
  GrEscOwnerName = 112,
  GrEscJobPassword = 113,
  GrEscUserId = 114,
  GrEscDocumentName = 115,
  GrEscTelNo = 116,
  GrEscTelLine = 117,
  GrEscStoredPassword = 118,
  GrEscDefaultSource = 119,
  GrEscPrnMethod = 120,
  GrEscSettingsIniPath = 121,
  GrEscTextTable = 122,
  GrEscAuthUserName = 123,
  GrEscAuthNetworkKey = 124,
  GrEscAuthPassword = 125,
  GrEscApiUseFlag = 126,
  GrEscLibraryVersion = 140,
  GrEscOutputDllName = 141,
};

// The graphics library's version text escape 140 answers.
inline constexpr char kGrLibraryVersion[] = "VORDEX.LIB MASTER 1.66.05";
// Escape 141's answer holds at most this many bytes with its terminator.
inline constexpr std::size_t kGrOutputDllNameMax = 128;

// 8, 17, 20, 42, 111 to 126, 140 and 141; 19 only in pass-through mode.
bool GrIsEscapeSupported(const GrPdev* pdev, ULONG number);
// Flushes the page buffer, then writes the bytes as they are. 1 or 0.
int GrWritePassThrough(GrOutputStream* stream, const void* bytes, std::size_t count);
// Reads only within cjIn input bytes and writes only within cjOut output
// bytes. 0 for an invalid record (ERROR_INVALID_PARAMETER) or an escape not
// supported.
ULONG DrvEscape(SURFOBJ* pso, ULONG number, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
