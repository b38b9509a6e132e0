// PJL status queries: the query tree the status monitor sends to the printer.
#pragma once

#include "status/sts_records.h"

// Query flags: what the monitor wants to learn.
enum StsQueryFlag : DWORD {
  kStsQueryOnline = 0x2,
  kStsQueryConfig = 0x4,
  kStsQueryTrays = 0x8,
  kStsQueryOutBins = 0x10,
  kStsQueryEmulations = 0x100,
  kStsQueryModel = 0x400,
  kStsQueryDuplex = 0x20000,
  kStsQueryEngineStatus = 0x80000,
};

// The universal exit sequence that frames every query text.
inline constexpr char kStsUel[] = "\x1b%-12345X";

// Fills the new root of a query tree: the device-ID marker and the PJL text.
DWORD StsBuildQueryText(const StsPrnInfoEx* record, DWORD flags, StsNode* root);

KVDL_EXPORT StsNode* WINAPI PatCreateQueryInfo(StsPrnInfoEx* record, DWORD callTag, DWORD flags);
KVDL_EXPORT StsNode* WINAPI PatCreateEmulUniqQueryInfo(StsPrnInfoEx* record, DWORD callTag, DWORD emulation,
                                                      DWORD ignored);
