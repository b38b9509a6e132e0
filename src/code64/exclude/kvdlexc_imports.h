// The exports of kvdlexc.dll found by name, as an application that loads the
// library takes them: one table for every program of this project that
// drives the DLL from outside (kvdlhost, the DLL tests).
#pragma once

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"

#include <type_traits>

struct KvdlExcImports {
  decltype(&KVDLDrvCheckAPIVer) check = nullptr;
  decltype(&KVDLDrvEnable) enable = nullptr;
  decltype(&KVDLDrvInit) init = nullptr;
  decltype(&KVDLDrvDisable) disable = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
  decltype(&KVDLDrvGetDevmode) devmode = nullptr;
  decltype(&KVDLDrvGetDevmodeEx) devmodeEx = nullptr;
  decltype(&KVDLDrvSaveQualityData) saveQuality = nullptr;
  decltype(&KVDLDrvRestoreQualityData) restoreQuality = nullptr;
  decltype(&KVDLDrvGetStatus) get = nullptr;
  decltype(&KVDLDrvGetCaps) caps = nullptr;
  decltype(&KVDLDrvSetStatus) set = nullptr;
  decltype(&ExcGetExclusive) excGet = nullptr;
  decltype(&ExcFreeExclusive) excFree = nullptr;
  decltype(&ExcSetCommandBase) base = nullptr;
  decltype(&ExcUpdateCommand) update = nullptr;
  decltype(&ExcGetCommandChange) change = nullptr;
  decltype(&ExcGetCommandBase) showBase = nullptr;
  decltype(&ExcGetCommandValue) values = nullptr;
  decltype(&ExcGetPrinterOption) printerOption = nullptr;
  decltype(&ExcGetPrinterValue) printerValue = nullptr;
  decltype(&ExcGetWaterMarkList) watermarks = nullptr;
  decltype(&ExcGetIniFileName) iniName = nullptr;
  decltype(&ExcGetDriverDevmode) driverDevmode = nullptr;

  // Finds every export in dll; the name of the first one it lacks, or null
  // when all are there.
  const char* FindAll(HMODULE dll) {
    const char* missing = nullptr;
    auto find = [&](auto& f, const char* name) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(GetProcAddress(dll, name));
      if (f == nullptr && missing == nullptr) missing = name;
    };
    find(check, "KVDLDrvCheckAPIVer");
    find(enable, "KVDLDrvEnable");
    find(init, "KVDLDrvInit");
    find(disable, "KVDLDrvDisable");
    find(lastError, "KVDLDrvGetLastError");
    find(devmode, "KVDLDrvGetDevmode");
    find(devmodeEx, "KVDLDrvGetDevmodeEx");
    find(saveQuality, "KVDLDrvSaveQualityData");
    find(restoreQuality, "KVDLDrvRestoreQualityData");
    find(get, "KVDLDrvGetStatus");
    find(caps, "KVDLDrvGetCaps");
    find(set, "KVDLDrvSetStatus");
    find(excGet, "ExcGetExclusive");
    find(excFree, "ExcFreeExclusive");
    find(base, "ExcSetCommandBase");
    find(update, "ExcUpdateCommand");
    find(change, "ExcGetCommandChange");
    find(showBase, "ExcGetCommandBase");
    find(values, "ExcGetCommandValue");
    find(printerOption, "ExcGetPrinterOption");
    find(printerValue, "ExcGetPrinterValue");
    find(watermarks, "ExcGetWaterMarkList");
    find(iniName, "ExcGetIniFileName");
    find(driverDevmode, "ExcGetDriverDevmode");
    return missing;
  }
};
