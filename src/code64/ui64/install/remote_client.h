// The interface of the remote-configuration client (QMBIDISS.dll in the
// system directory), which brings a print server's configuration of a
// printer to a terminal server: its 15 exports as the UI DLL calls them.
// Every call answers 0 on success. Text is UTF-16 where the type says so,
// else narrow text in the ANSI code page. The connection handle is an opaque
// 64-bit value (null: not connected).
#pragma once
#include <cstdint>

#include "platform/text/facts.h"
#include "platform/win32.h"

// The low 8 bits of QMGetServerType's answer.
enum RemoteServerType : BYTE {
  RemoteServerConfigured = 17,
  RemoteServerWithDevmode = 18,  // also serves the printer's DEVMODE
  RemoteServerNoTransfer = 19,   // as 17, but nothing is transferred
};

// Sizes the calls are given.
inline constexpr int kRemoteNameChars = 260;
inline constexpr DWORD kRemoteNameBytes = 520;
inline constexpr DWORD kRemoteServerInfoBytes = 512;
inline constexpr DWORD kRemoteConnectionDataBytes = 514;
inline constexpr int kRemotePathBytes = 260;

extern "C" {
using QMRegFileGetSizeProc = int (*)(void* connection, BYTE serverType, const char* serverPath, DWORD one,
                                     const char* serverPrinterName, DWORD* size);
// Present in the client; the UI DLL does not call it.
using QMRegFileGetDataProc = int (*)(void* connection, BYTE serverType, const char* serverPath, DWORD size,
                                     BYTE* buffer);
using QMGetPrinterDataProc = int (*)(void* connection, BYTE serverType, const char* serverPrinterName,
                                     const char* key, const char* valueName, DWORD size, BYTE* buffer);
using QMGetPrinterDataSizeProc = int (*)(void* connection, BYTE serverType, const char* serverPrinterName,
                                         const char* key, const char* valueName, DWORD* size);
using QMDevmodeProc = int (*)(void* connection, BYTE serverType, const char* serverPrinterName, DWORD size,
                              BYTE* buffer);
using QMDevmodeSizeProc = int (*)(void* connection, BYTE serverType, const char* serverPrinterName, DWORD* size);
// The DLL and its export the client later calls to convert DEVMODEs of the
// printer (DrvConvertDevMode's signature).
using QMSetDevmodeProc = int (*)(BYTE serverType, const WCHAR* printerName, const WCHAR* dllPath,
                                 const WCHAR* exportName, DWORD reserved1, DWORD reserved2);
// Present in the client; the UI DLL does not call it.
using QMSaveDevmodeClearProc = int (*)(BYTE serverType, const WCHAR* printerName);
using QMGetDataFileProc = int (*)(void* connection, BYTE serverType, const char* serverPath, const char* targetPath,
                                  DWORD reserved1, DWORD reserved2, DWORD size);
using QMPrintConfigDisConnectProc = int (*)(void* connection, BYTE* connectionData, BYTE serverType);
using QMPrintConfigConnectProc = int (*)(BYTE serverType, void** connection, BYTE* connectionData);
using QMPrintConfigConnectExProc = int (*)(BYTE serverType, void** connection, BYTE* connectionData,
                                           BYTE* serverInfo, DWORD* unused);
using QMSaveInformationClearProc = int (*)(const WCHAR* printerName, BYTE serverType);
using QMClientOSTypeProc = int (*)(void* connection, BYTE serverType, OSVERSIONINFOW* out);
// nameBytes and infoBytes: the sizes of the two outputs (520 and 512).
using QMGetServerTypeProc = int (*)(const WCHAR* printerName, DWORD nameBytes, DWORD infoBytes,
                                    WCHAR* serverPrinterName, BYTE* serverInfo);
}

// The exports, in the order they are looked up.
enum class RemoteCall : int {
  RegFileGetSize,
  RegFileGetData,
  GetPrinterData,
  GetPrinterDataSize,
  Devmode,
  DevmodeSize,
  SetDevmode,
  SaveDevmodeClear,
  GetDataFile,
  PrintConfigDisConnect,
  PrintConfigConnect,
  PrintConfigConnectEx,
  SaveInformationClear,
  ClientOSType,
  GetServerType,
  Count,
};
inline constexpr int kRemoteCallCount = static_cast<int>(RemoteCall::Count);

struct RemoteCallRow {
  RemoteCall id;
  const char* name;
};
inline constexpr RemoteCallRow kRemoteCallRows[] = {
    {RemoteCall::RegFileGetSize, "QMRegFileGetSize"},
    {RemoteCall::RegFileGetData, "QMRegFileGetData"},
    {RemoteCall::GetPrinterData, "QMGetPrinterData"},
    {RemoteCall::GetPrinterDataSize, "QMGetPrinterDataSize"},
    {RemoteCall::Devmode, "QMDevmode"},
    {RemoteCall::DevmodeSize, "QMDevmodeSize"},
    {RemoteCall::SetDevmode, "QMSetDevmode"},
    {RemoteCall::SaveDevmodeClear, "QMSaveDevmodeClear"},
    {RemoteCall::GetDataFile, "QMGetDataFile"},
    {RemoteCall::PrintConfigDisConnect, "QMPrintConfigDisConnect"},
    {RemoteCall::PrintConfigConnect, "QMPrintConfigConnect"},
    {RemoteCall::PrintConfigConnectEx, "QMPrintConfigConnectEx"},
    {RemoteCall::SaveInformationClear, "QMSaveInformationClear"},
    {RemoteCall::ClientOSType, "QMClientOSType"},
    {RemoteCall::GetServerType, "QMGetServerType"},
};
static_assert(sizeof kRemoteCallRows / sizeof kRemoteCallRows[0] == kRemoteCallCount);
