// The exports of the output library QX36L790.DLL that a graphics DLL binds
// by name: a document is started with the printer handle and job id and
// gives an output handle that the other calls take.
#pragma once
#include "platform/types.h"

inline constexpr const char* kOutputStartDocEx = "DrvSplStartDocEx";
inline constexpr const char* kOutputStartDoc = "DrvSplStartDoc";
inline constexpr const char* kOutputStartPage = "DrvSplStartPage";
inline constexpr const char* kOutputWritePrinter = "DrvSplWritePrinter";
inline constexpr const char* kOutputEndPage = "DrvSplEndPage";
inline constexpr const char* kOutputEndDoc = "DrvSplEndDoc";
inline constexpr const char* kOutputClose = "DrvSplClose";

// Null on failure.
using PFN_DrvSplStartDoc = HANDLE (*)(HANDLE printer, DWORD jobId);
using PFN_DrvSplOutputCall = BOOL (*)(HANDLE output);  // start page, end page, end doc, close
// Non-zero when all count bytes went out; *written tells how many did.
using PFN_DrvSplWritePrinter = BOOL (*)(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written);
