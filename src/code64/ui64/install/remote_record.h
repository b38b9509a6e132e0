// The record of one remote-configuration operation and the steps the
// transfer and the import are made of: loading the client, the transfer
// folder and its paths, the file table, single file transfers and the
// import into the user's settings ini.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/remote_client.h"

// One operation's state (one zeroed allocation).
struct RemoteConfigRecord {
  FARPROC client[kRemoteCallCount];  // by RemoteCall
  HMODULE module;
  BYTE serverType;
  WCHAR serverPrinterName[kRemoteNameChars];
  char serverPrinterNameAnsi[kRemoteNameChars];
  BYTE serverInfo[kRemoteServerInfoBytes];
  BYTE connectionData[kRemoteConnectionDataBytes];
  void* connection;
  OSVERSIONINFOW remoteOs;
  char source[kRemotePathBytes];
  char target[kRemotePathBytes];
  WCHAR path1[kMaxPathChars];
  WCHAR path2[kMaxPathChars];
};

// A client export of the record by id (null before a load).
template <typename Proc>
Proc RcfgProc(const RemoteConfigRecord* record, RemoteCall id) {
  return reinterpret_cast<Proc>(record->client[static_cast<int>(id)]);
}

// 1 when QMBIDISS.dll of the system directory loaded and all 15 exports were
// found (the module stays loaded until RcfgUnloadClient), else 0 with nothing
// loaded.
int RcfgLoadClient(RemoteConfigRecord* record, SettingsContext* ctx);
int RcfgLoadClientNoCtx(RemoteConfigRecord* record);
// Frees the module; 1.
int RcfgUnloadClient(RemoteConfigRecord* record);
// The record allocated zeroed and freed (the client unloaded) at the end of
// a scope.
class RemoteRecordScope {
 public:
  RemoteRecordScope();
  ~RemoteRecordScope();
  RemoteRecordScope(const RemoteRecordScope&) = delete;
  RemoteRecordScope& operator=(const RemoteRecordScope&) = delete;
  RemoteConfigRecord* get() const { return record_; }

 private:
  RemoteConfigRecord* record_;
};

// QMGetServerType for the printer name: the type's low 8 bits into the
// record with the server-side name (both forms); 19 becomes 17 with
// *noTransfer := 1. 0 when the call failed or the server-side name is not
// a plain leaf (then the type is 0).
int RcfgGetServerType(RemoteConfigRecord* record, const WCHAR* printerName, int* noTransfer);
// The client loaded into the record, the server type of the context's
// printer asked and the server's saved information for it cleared: 1 for a
// printer a server configures and transfers to, else 0.
int RcfgClearServedPrinter(RemoteConfigRecord* record, SettingsContext* ctx);

// Drops the characters a folder name may not hold ("*/<>?\|, ':' and those
// below 0x20). 1 when the cleaned text was stored; 0 when the text was not
// shorter than size (left unchanged) or a buffer could not be had.
int StrRemoveUnsafeChars(WCHAR* text, int size);
// 1 when the name can stand alone as a file or folder name in a folder: not
// empty, none of the characters StrRemoveUnsafeChars drops, not "." or "..",
// not ending in a dot or a blank, not a device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension).
int RcfgIsPlainLeaf(const WCHAR* name);
// The leaf of a path when the path climbs nowhere ("." or ".." parts) and
// the leaf is plain; null otherwise.
const WCHAR* RcfgPlainLeafOf(const WCHAR* path);

// The printer's transfer folder: the machine settings directory and the
// printer name without its unsafe characters. 0 when the name cleans to no
// plain leaf, loses a ':' or a control character, or the path does not fit.
int RcfgGetTransferFolder(WCHAR* buf, int size, SettingsContext* ctx);
// The transfer folder's file of the leaf; 0 when the path does not fit.
int RcfgGetTransferPath(WCHAR* buf, int size, const WCHAR* leaf, SettingsContext* ctx);
// The transferred copy of the settings ini.
int RcfgGetTransferredIni(WCHAR* buf, int size, SettingsContext* ctx);
// The server-side path of a file: "%SystemDrive%\_kvdl\leaf" for a remote
// major version above 4, else "%SystemRoot%\leaf".
int RcfgFormatServerPath(WCHAR* buf, int size, const OSVERSIONINFOW& os, const WCHAR* leaf);

// The file table: files that come with a handler that imports them.
using RemoteFileHandler = int (*)(const WCHAR* path, RemoteConfigRecord* record, SettingsContext* ctx);
struct RemoteFileRow {
  const WCHAR* fileName;
  RemoteFileHandler handler;
};
const RemoteFileRow* RcfgFileTable(int* count);

// One file from the server: its size, then its data into the target (a size
// of 0 for the flag file: an empty target). 1 when the last client call
// answered 0.
int RcfgTransferFile(RemoteConfigRecord* record, const WCHAR* source, const WCHAR* target, const WCHAR* fileName);
// Only inside the machine settings directory: the file deleted and made
// again empty; 1 when it could be created.
int RcfgCreateEmptyFile(const WCHAR* target, SettingsContext* ctx);
// The file table's files, the settings ini and the settings files of its
// preset and quality lists into the transfer folder; 1, 0 on a failure.
int RcfgTransferFiles(RemoteConfigRecord* record, SettingsContext* ctx);
// The device items from the server's printer data into the printer's data,
// and the preset lists marked for a refresh; 1.
int RcfgRefreshAfterTransfer(RemoteConfigRecord* record, SettingsContext* ctx);
// Each row's handler on its transferred file; 1.
int RcfgRunFileHandlers(RemoteConfigRecord* record, SettingsContext* ctx);
// The transferred settings ini's lists into the context's own (per-user)
// settings ini, the presets and quality sets saved as the user's. 0 for the
// machine settings ini (nothing imported), else 1.
int RcfgImportSettings(RemoteConfigRecord* record, SettingsContext* ctx);
// QascomIni = 2 in printer data and QascomFlg "2" in the transferred
// settings ini: the import is done.
int RcfgMarkImported(SettingsContext* ctx);
