// The remote-configuration operations installation and the DEVMODE roads
// call: availability, the printer's set-up, clearing a connection's saved
// information, the server's DEVMODE and its server type.
#include "code64/ui64/install/remote_config.h"

#include <cstring>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/install/remote_record.h"
#include "platform/spooler/spool_scope.h"

namespace {

// The feature bit that turns the remote-configuration client on.
constexpr int kFeatureRemoteConfig = 7;

void WriteMarker(HANDLE printer, const WCHAR* name, std::uint32_t value) {
  PrnSetBinaryData(printer, &value, sizeof value, name);
}

}  // namespace

int RcfgIsAvailable(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  return EnvIsTerminalServer(ctx->printer) != 0 && BidiIsRemoteStatusInstalled(ctx) != 0 ? 1 : 0;
}

// Asked by every entry point's renamed-printer test: the process's cached
// terminal-server answer.
int RcfgIsAvailableNoCtx(HANDLE printer) {
  return EnvIsTerminalServerCached(printer) != 0 && BidiIsRemoteStatusInstalled(nullptr) != 0 ? 1 : 0;
}

int InstSetupRemoteStatus(HANDLE, SettingsContext* ctx) {
  if (EnvTestFeatureBit(kFeatureRemoteConfig) == 0) return 0;
  return RcfgSetupPrinter(ctx);
}

int RcfgSetupPrinter(SettingsContext* ctx) {
  switch (BidiGetRemoteStatusMode(ctx)) {
    case 1: return 1;
    case 2: break;
    default: return 0;
  }
  if (RcfgTransferAll(ctx) != 1) return 0;
  WriteMarker(ctx->printer, kRemoteConnectionValue, 1);
  WriteMarker(ctx->printer, kRemoteQascomIni, 1);
  return 1;
}

int RcfgClearSavedInformation(HANDLE, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  RemoteRecordScope scope;
  return RcfgClearServedPrinter(scope.get(), ctx);
}

int RcfgFetchDevMode(HANDLE, SettingsContext* ctx, DEVMODEW* out, std::uint32_t* serverType) {
  if (serverType != nullptr) *serverType = 0;
  if (out == nullptr || RcfgIsAvailable(ctx) == 0) return 0;
  RemoteRecordScope scope;
  RemoteConfigRecord* record = scope.get();
  if (record == nullptr || RcfgLoadClient(record, ctx) == 0) return 0;
  if (RcfgGetServerType(record, CtxGetPrinterName(ctx), nullptr) == 0) return 0;
  if (serverType != nullptr) *serverType = record->serverType;
  if (record->serverType != RemoteServerWithDevmode) return 0;
  auto connect = RcfgProc<QMPrintConfigConnectExProc>(record, RemoteCall::PrintConfigConnectEx);
  auto getSize = RcfgProc<QMDevmodeSizeProc>(record, RemoteCall::DevmodeSize);
  auto getDevmode = RcfgProc<QMDevmodeProc>(record, RemoteCall::Devmode);
  const std::uint32_t total = DmGetTotalSize();
  DWORD unused = 0;
  DWORD size = 0;
  int result = 0;
  if (connect(record->serverType, &record->connection, record->connectionData, record->serverInfo, &unused) == 0 &&
      getSize(record->connection, record->serverType, record->serverPrinterNameAnsi, &size) == 0 && size == total) {
    // The server's bytes reach the caller only when they are a whole
    // DEVMODE of this driver's model.
    auto* buffer = static_cast<BYTE*>(MemAllocZero(total));
    if (buffer != nullptr &&
        getDevmode(record->connection, record->serverType, record->serverPrinterNameAnsi, total, buffer) == 0 &&
        DmIsSameModel(reinterpret_cast<const DEVMODEW*>(buffer)) != 0) {
      // The server's own passwords stay behind: this DEVMODE becomes the
      // printer's stored default.
      CtxClearSecretItems(ctx, buffer, total);
      std::memcpy(out, buffer, total);
      result = 1;
    }
    MemFree(buffer);
  }
  if (record->connection != nullptr) {
    auto disconnect = RcfgProc<QMPrintConfigDisConnectProc>(record, RemoteCall::PrintConfigDisConnect);
    disconnect(record->connection, record->connectionData, record->serverType);
    record->connection = nullptr;
  }
  return result;
}

int RcfgQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* serverType) {
  if (RcfgIsAvailableNoCtx(printer) == 0) return 0;
  // The client is another program's module, which may wait for its server:
  // the spooler reads during and after it look at the store again.
  plat::SpoolReadPause clientCall;
  RemoteRecordScope scope;
  RemoteConfigRecord* record = scope.get();
  if (record == nullptr || RcfgLoadClientNoCtx(record) == 0) return 0;
  if (RcfgGetServerType(record, printerName, nullptr) == 0) return 0;
  if (serverType != nullptr) *serverType = record->serverType;
  return 1;
}
