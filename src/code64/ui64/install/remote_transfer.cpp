// The transfer of a print server's configuration of a printer: its files
// into the printer's transfer folder in the settings directory, its device
// record into the printer's data, and the client told which export converts
// the printer's DEVMODEs.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/install/install_files.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/install/remote_record.h"
#include "code64/ui64/install/settings_dir.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/files/files.h"
#include "platform/modules/modules.h"
#include "platform/spooler/spooler.h"

namespace {

using kvdl_text::Bounded;

// Compared as plain text, not used as a format, so both percent signs on each side are part of it.
constexpr const WCHAR* kDriverMacro = u"%%Driver%%";
constexpr const WCHAR* kSystemDriveMacro = u"%SYSTEMDRIVE%";
constexpr const WCHAR* kConvertExport = u"DrvConvertDevMode";

// A transfer of one file named by its leaf: the server-side path by the
// remote system's version, the target in the transfer folder.
int TransferLeaf(RemoteConfigRecord* record, const WCHAR* leaf, SettingsContext* ctx) {
  // path1 and path2 are scratch space of the record and overwritten by each call, so the leaf
  // passed in must not point into them.
  if (RcfgFormatServerPath(record->path1, kMaxPathChars, record->remoteOs, leaf) == 0 ||
      RcfgGetTransferPath(record->path2, kMaxPathChars, leaf, ctx) == 0) {
    return 0;
  }
  return RcfgTransferFile(record, record->path1, record->path2, leaf);
}

// The settings files of one list of the transferred settings ini: entries
// below the count whose value is a path to a plain leaf; the first other
// value ends the list. 0 when a transfer failed.
int TransferList(RemoteConfigRecord* record, const WCHAR* ini, const WCHAR* countKey, const char16_t* prefix,
                 std::int32_t max, SettingsContext* ctx) {
  // The ini is a copy of the server's, so its lists stand under the server's name of the printer,
  // not the local one.
  const WCHAR* section = record->serverPrinterName;
  const std::int32_t count = UserListReadCount(ini, section, countKey, max);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatKey(key, prefix, i, u"");
    WCHAR value[kMaxPathChars] = {};
    IniGetString(section, key, u"", value, kMaxPathChars, ini);
    const WCHAR* leaf = RcfgPlainLeafOf(value);
    // Ends the list without failing the transfer: with a count of 5 and an empty entry 2, files 0
    // and 1 are fetched and the answer is 1. ImportList stops at the same entry, so both agree on
    // how many entries count.
    if (leaf == nullptr) break;
    WCHAR name[kMaxPathChars] = {};
    kvdl_text::PutText(name, kMaxPathChars, Bounded(leaf, kMaxPathChars));
    if (TransferLeaf(record, name, ctx) == 0) return 0;
  }
  return 1;
}

// The UI DLL's own file name. A host that runs this code inside its own
// program (no module of the DLL) names the printer driver's configuration
// file: the same DLL as installed.
std::u16string OwnFileName(SettingsContext* ctx) {
  if (UiGetModule() != nullptr) {
    WCHAR module[kMaxPathChars] = {};
    if (GetModuleFileNameW(UiGetModule(), module, kMaxPathChars) == 0) return {};
    return std::u16string(Bounded(StrGetLeafName(module), kMaxPathChars));
  }
  DWORD need = 0;
  // The first call has no buffer and only reports the bytes needed. If need stays 0, it failed for
  // another reason and the name comes back empty.
  GetPrinterDriverW(ctx->printer, nullptr, 2, nullptr, 0, &need);
  std::vector<BYTE> buffer(need);
  if (need == 0 || !GetPrinterDriverW(ctx->printer, nullptr, 2, buffer.data(), need, &need)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // The strings of the driver info lie inside the buffer, so the leaf is copied out before the
  // vector is freed.
  return std::u16string(Bounded(StrGetLeafName(info->pConfigFile), kMaxPathChars));
}

// The driver directory and the UI DLL's own file name.
bool OwnPathInDriverDir(WCHAR* buf, int size, SettingsContext* ctx) {
  const std::u16string leaf = OwnFileName(ctx);
  std::u16string path(Bounded(CtxGetDriverDir(ctx), kMaxPathChars));
  // Either part missing fails here with buf untouched; RcfgTransferAll then counts the transfer as
  // failed.
  if (path.empty() || leaf.empty()) return false;
  if (path.back() != u'\\') path += u'\\';
  path += leaf;
  return kvdl_text::PutPathResult(buf, size, path) > 0;
}

// Writes into the transferred copy of the ini, not the user's own. RcfgTransferAll sets "1" and
// RcfgMarkImported "2"; RcfgImportTransferred goes on only while it reads 1.
int WriteQascomFlg(SettingsContext* ctx, const WCHAR* value) {
  WCHAR ini[kMaxPathChars] = {};
  if (RcfgGetTransferredIni(ini, kMaxPathChars, ctx) == 0) return 0;
  return IniWriteString(kRemoteQascomSection, kRemoteQascomFlg, value, ini) ? 1 : 0;
}

}  // namespace

int RcfgTransferFile(RemoteConfigRecord* record, const WCHAR* source, const WCHAR* target, const WCHAR* fileName) {
  if (record == nullptr || source == nullptr || target == nullptr) return 0;
  auto getSize = RcfgProc<QMRegFileGetSizeProc>(record, RemoteCall::RegFileGetSize);
  auto getData = RcfgProc<QMGetDataFileProc>(record, RemoteCall::GetDataFile);
  if (getSize == nullptr || getData == nullptr) return 0;
  // The client takes ANSI paths, so both are converted into the record's buffers.
  StrWideToAnsiN(record->source, sizeof record->source, source, kMaxPathChars);
  StrWideToAnsiN(record->target, sizeof record->target, target, kMaxPathChars);
  const bool driverFile = kvdl_text::StartsWithI(Bounded(source, kMaxPathChars), kDriverMacro);
  DWORD size = 0;
  int answer =
      getSize(record->connection, record->serverType, record->source, 1,
              driverFile ? record->serverPrinterNameAnsi : nullptr, &size);
  if (answer != 0) return 0;
  // A size of 0 is no failure: answer is still 0 from the size call, so the result is 1 without a
  // data call. Only the flag file is then created empty on this side.
  if (size > 0) {
    answer = getData(record->connection, record->serverType, record->source, record->target, 0, 0, size);
  } else if (fileName != nullptr && kvdl_text::StartsWithI(Bounded(fileName, kMaxPathChars), kBidiFlagFile)) {
    RcfgCreateEmptyFile(target, nullptr);
  }
  return answer == 0 ? 1 : 0;
}

int RcfgCreateEmptyFile(const WCHAR* target, SettingsContext*) {
  std::u16string path(Bounded(target, kMaxPathChars));
  // CreateFileW expands no variables, so the leading macro is replaced by the first two characters
  // of the Windows directory: with "C:\Windows", "%SystemDrive%\x\f.ini" becomes "C:\x\f.ini". The
  // comparison ignores case.
  if (kvdl_text::StartsWithI(path, kSystemDriveMacro)) {
    WCHAR windows[kMaxPathChars] = {};
    if (GetWindowsDirectoryW(windows, kMaxPathChars) < 2) return 0;
    path.replace(0, std::u16string_view(kSystemDriveMacro).size(), std::u16string_view(windows, 2));
  }
  if (path.empty()) return 0;
  // OPEN_ALWAYS keeps the contents of a file that exists, so it is this deletion that makes the
  // result empty.
  EnvDeleteFile(path.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int RcfgTransferFiles(RemoteConfigRecord* record, SettingsContext* ctx) {
  if (record == nullptr || ctx == nullptr) return 0;
  WCHAR folder[kMaxPathChars] = {};
  // The order matters: the transfer folder lies inside the settings directory, which must be there
  // before the folder can be created.
  if (CtxPrepareSettingsDir(ctx) == 0 || RcfgGetTransferFolder(folder, kMaxPathChars, ctx) == 0 ||
      EnvCreateDirectory(folder) == 0) {
    return 0;
  }
  int rows = 0;
  const RemoteFileRow* table = RcfgFileTable(&rows);
  for (int i = 0; i < rows; ++i) {
    if (TransferLeaf(record, table[i].fileName, ctx) == 0) return 0;
  }
  WCHAR iniLeaf[kMaxPathChars] = {};
  kvdl_text::PutText(iniLeaf, kMaxPathChars, Bounded(StrGetLeafName(CtxGetSettingsIniPath(ctx)), kMaxPathChars));
  // The ini has to arrive before the lists, because both TransferList calls read their counts and
  // file names from the local copy.
  if (TransferLeaf(record, iniLeaf, ctx) == 0) return 0;
  WCHAR ini[kMaxPathChars] = {};
  if (RcfgGetTransferredIni(ini, kMaxPathChars, ctx) == 0) return 0;
  if (TransferList(record, ini, u"Count", u"PresetList", kUserListMaxPresets, ctx) == 0) return 0;
  return TransferList(record, ini, u"QualityCount", u"QualityList", kUserListMaxQuality, ctx);
}

int RcfgRefreshAfterTransfer(RemoteConfigRecord* record, SettingsContext* ctx) {
  if (record == nullptr || ctx == nullptr) return 0;
  // The sync gets the client's two printer-data exports as callbacks together with the open
  // connection, so this must run before RcfgTransferAll disconnects and while the client is still
  // loaded.
  ConfigTransferRecord transfer{};
  transfer.connection = record->connection;
  transfer.flag = record->serverType;
  transfer.printerName = record->serverPrinterNameAnsi;
  transfer.sizeCallback = RcfgProc<QMGetPrinterDataSizeProc>(record, RemoteCall::GetPrinterDataSize);
  transfer.dataCallback = RcfgProc<QMGetPrinterDataProc>(record, RemoteCall::GetPrinterData);
  SyncLoadAreaEx(ctx->printer, ctx, SyncAreaDevice, kSyncModeImport, &transfer);
  std::uint32_t one = 1;
  // The refresh mark is set twice, as a 4-byte value in the printer's data and as "1" in the
  // printer's section of the settings ini.
  PrnSetBinaryData(ctx->printer, &one, sizeof one, kPresetRefreshValue);
  IniWriteString(CtxGetPrinterName(ctx), kPresetRefreshValue, u"1", CtxGetSettingsIniPath(ctx));
  return 1;
}

int RcfgTransferAll(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR folder[kMaxPathChars] = {};
  // The folder itself is not used here. A printer name that can have none is turned away before
  // the client is loaded and the server's saved information cleared.
  if (RcfgGetTransferFolder(folder, kMaxPathChars, ctx) == 0) return 0;
  RemoteRecordScope scope;
  RemoteConfigRecord* record = scope.get();
  if (RcfgClearServedPrinter(record, ctx) == 0) return 0;
  // The exports fetched from here on need no null test: RcfgClearServedPrinter answers 1 only
  // after a load that found all of them.
  auto connect = RcfgProc<QMPrintConfigConnectExProc>(record, RemoteCall::PrintConfigConnectEx);
  auto osType = RcfgProc<QMClientOSTypeProc>(record, RemoteCall::ClientOSType);
  DWORD unused = 0;
  int result = 0;
  // The version query needs the connection, and its answer decides the form of the server-side
  // paths, so it comes before any file.
  if (connect(record->serverType, &record->connection, record->connectionData, record->serverInfo, &unused) == 0 &&
      osType(record->connection, record->serverType, &record->remoteOs) == 0) {
    result = RcfgTransferFiles(record, ctx) == 1 && RcfgRefreshAfterTransfer(record, ctx) == 1 ? 1 : 0;
  }
  // Tests the pointer and not the result, so a connection is also closed after a failed version
  // query or transfer. The record starts zeroed, so null means that none was handed out.
  if (record->connection != nullptr) {
    auto disconnect = RcfgProc<QMPrintConfigDisConnectProc>(record, RemoteCall::PrintConfigDisConnect);
    // A failed disconnect turns a finished transfer into a failure, and the two steps below are
    // then skipped.
    if (disconnect(record->connection, record->connectionData, record->serverType) != 0) result = 0;
    record->connection = nullptr;
  }
  // Runs after the disconnect, as the call takes no connection: it names the server type, the
  // local printer, the DLL's path in the driver directory and the export that converts.
  if (result == 1) {
    auto setDevmode = RcfgProc<QMSetDevmodeProc>(record, RemoteCall::SetDevmode);
    WCHAR own[kMaxPathChars] = {};
    if (!OwnPathInDriverDir(own, kMaxPathChars, ctx) ||
        setDevmode(record->serverType, CtxGetPrinterName(ctx), own, kConvertExport, 0, 0) != 0) {
      result = 0;
    }
  }
  // Comes last, so a transfer that stopped at any earlier step does not write the "1" that the
  // import looks for.
  if (result == 1) WriteQascomFlg(ctx, u"1");
  return result;
}

int RcfgMarkImported(SettingsContext* ctx) {
  std::uint32_t two = 2;
  // With 2 in the printer's data, the next RcfgImportTransferred stops at its pending test, before
  // it loads the client. The answer returned is that of the ini write alone.
  PrnSetBinaryData(ctx->printer, &two, sizeof two, kRemoteQascomIni);
  return WriteQascomFlg(ctx, u"2");
}
