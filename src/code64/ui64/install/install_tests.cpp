// Installation tests and the frame of the installation check.
#include "code64/ui64/install/install_tests.h"

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/remote_client.h"
#include "code64/ui64/install/remote_config.h"
#include "platform/spooler/spool_scope.h"
#include "platform/text/facts.h"

namespace {

bool ReadVersion(OSVERSIONINFOEXW& v) {
  v = {};
  // GetVersionExW tells the extended structure from the short one by this size and fails when it
  // is not set.
  v.dwOSVersionInfoSize = sizeof(v);
  return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)) != FALSE;
}

}  // namespace

int PrnIsLocal(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  // A failed fetch also answers 0, so 0 does not prove that the printer is remote.
  if (info == nullptr) return 0;
  int local = PrnInfoIsRemote(info.get()) ? 0 : 1;
  return local;
}

int PrnInfoIsRemote(const PRINTER_INFO_2W* info) {
  return info != nullptr && info->pServerName != nullptr && info->pServerName[0] != 0 ? 1 : 0;
}

int InstHasClientName(HANDLE printer) {
  WCHAR name[kInstClientNameChars];
  // The buffer is not initialised; name[0] is looked at only after the read has answered 1.
  return InstReadPrinterText(printer, u"ClientName", name, kInstClientNameChars) == 1 && name[0] != 0 ? 1 : 0;
}

int InstHasClientName(SettingsContext* ctx) { return ctx != nullptr ? InstHasClientName(ctx->printer) : 0; }

int InstIsServerConfigured(HANDLE printer, const WCHAR* printerName) {
  BYTE type = 0;
  return RcfgQueryServerType(printer, printerName, &type) == 1 && type == RemoteServerConfigured ? 1 : 0;
}

int InstIsRenamedPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  // The record's own fields are tested first, so a null or remote record costs no read of printer
  // data.
  if (info == nullptr || PrnInfoIsRemote(info) || InstHasClientName(printer)) return 0;
  if (InstIsServerConfigured(printer, info->pPrinterName)) return 0;
  WCHAR stored[kInstPrinterNameChars];
  // A printer without a stored name counts as renamed; stored is compared only after a successful
  // read.
  if (InstReadPrinterNameData(printer, stored, nullptr) == 0) return 1;
  // Stored "Office" against "OFFICE" gives 0, against "Office (Copy 1)" gives 1.
  return kvdl_text::EqualI(stored, kvdl_text::Bounded(info->pPrinterName, kInstPrinterNameChars)) ? 0 : 1;
}

MemBlock<PRINTER_INFO_2W> InstFetchRenameCheck(HANDLE printer, int* renamed) {
  *renamed = 0;
  // The record and the data values are read one after the other, waiting
  // for nothing in between (the remote-configuration client is asked
  // outside the scope): one look at the store serves them all.
  plat::SpoolReadScope oneLook;
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info != nullptr) *renamed = InstIsRenamedPrinter(printer, info.get());
  return info;
}

int InstReadAdminChange(HANDLE printer, std::uint32_t* value) {
  std::uint32_t v = 0;
  // On a failed read *value keeps what the caller put there, which is how a failure can be told
  // from a stored 0.
  if (!PrnGetData(printer, &v, sizeof(v), u"AdminChange")) return 0;
  if (value != nullptr) *value = v;
  return v != 0 ? 1 : 0;
}

int UiIsOsAfterXp() {
  OSVERSIONINFOEXW v;
  // XP is 5.1 and Server 2003 is 5.2, so both answer 0; Vista, 6.0, is the first to answer 1.
  return ReadVersion(v) && v.dwMajorVersion > 5 ? 1 : 0;
}

int UiIsWin2000BeforeSp4() {
  OSVERSIONINFOEXW v;
  // Windows 2000 is version 5.0. Service pack 3 gives 1, service pack 4 gives 0, and so does a
  // failed version read.
  return ReadVersion(v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0 && v.wServicePackMajor < 4 ? 1 : 0;
}
