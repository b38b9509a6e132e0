// The installation check: a connection's first use, a shared client
// folder's settings version, and the frame that runs them before an entry
// point works on a printer.
#include "code64/ui64/install/install_check.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/item_reads.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/install/install_printer.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/install_user.h"
#include "code64/ui64/install/list_migration.h"
#include "code64/ui64/install/settings_dir.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "platform/profile/profile_scope.h"
#include "platform/registry/registry_scope.h"
#include "platform/spooler/spool_scope.h"
#include "platform/text/machine.h"
#include "platform/win32.h"

namespace {

// Contexts made inside the check: the caller holds the driver mutex.
constexpr std::uint16_t kCheckFlags = CtxFlagNoMutex | CtxFlagNoAdminCheck;
constexpr std::int32_t kUiKind = static_cast<std::int32_t>(CallerKindUi);
constexpr std::uint32_t kImportFlags = 0x1000;
constexpr const WCHAR* kBatchDoneKey = u"BatchInstallDone";
constexpr const WCHAR* kQstVersionKey = u"QstVersion";
// Version texts read back ("7.62"; room for a longer value).
constexpr int kVersionChars = 32;

const WCHAR* DriverVersionText() {
  const WCHAR* version = CtxGetConstText(nullptr, DrvConstModelVersion);
  return version != nullptr ? version : u"";
}

std::u16string ReadText(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  WCHAR buf[kVersionChars] = {};
  IniGetString(section, key, u"", buf, kVersionChars, ini);
  return buf;
}

bool SameVersionText(const WCHAR* ini, const WCHAR* section) {
  return kvdl_text::EqualI(ReadText(ini, section, kInstVersionKey), DriverVersionText());
}

// The rebuilt lock default when administrator locks with the default lock
// are in force.
void RebuildLockDefaultIfOn(SettingsContext* ctx) {
  if (UiIsAdminLockOn(ctx) != 0 && CtxIsDefaultLocked(ctx) != 0) CtxRebuildLockDefault(ctx);
}

// A connection installed under an older driver version: its driver files
// imported again and the user lists refreshed.
int ReimportDriverFiles(HANDLE printer) {
  SettingsContext* ctx = CtxOpenWithFlags(printer, printer, nullptr, kCheckFlags, kUiKind);
  if (ctx == nullptr) return 0;
  InstImportDriverFiles(ctx, kImportFlags);
  PageRefreshUserLists(printer, ctx);
  InstSecureSettingsDir(ctx);
  CtxClose(ctx);
  return 1;
}

// The printer's name from the record, or fetched.
std::u16string NameOf(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (info != nullptr) return std::u16string(kvdl_text::Bounded(info->pPrinterName, kPrinterNameChars));
  WCHAR* name = PrnGetPrinterName(printer);
  std::u16string text(kvdl_text::Bounded(name, kPrinterNameChars));
  MemFree(name);
  return text;
}

// The record given or lent by the entry call, or else the only fields the
// check and the steps it runs read of it (the printer's name, whether it has
// a server name) fetched at level 4, without the DEVMODE and the other texts
// a level-2 copy packs: a PRINTER_INFO_2W holding the name, the server name
// and the attributes, every other field null. A record too large for the
// room here is fetched at level 2 into a block freed with this holder.
struct PrinterRecord {
  const PRINTER_INFO_2W* info = nullptr;
  BYTE* owned = nullptr;
  PRINTER_INFO_2W names{};
  // Worst case: the 24-byte level-4 record and its two names; 512 bytes
  // hold names of up to 240 characters together (a connection's name and
  // its server's), larger records take the level-2 fetch.
  alignas(PRINTER_INFO_4W) BYTE room[512];
  PrinterRecord(HANDLE printer, const PRINTER_INFO_2W* given)
      : info(given != nullptr ? given : PrnCallRecord(printer)) {
    if (info != nullptr) return;
    DWORD needed = 0;
    if (GetPrinterW(printer, 4, room, sizeof room, &needed) != FALSE) {
      const auto* short4 = reinterpret_cast<const PRINTER_INFO_4W*>(room);
      names.pPrinterName = short4->pPrinterName;
      names.pServerName = short4->pServerName;
      names.Attributes = short4->Attributes;
      info = &names;
      return;
    }
    owned = PrnGetPrinterInfo(printer, 2);
    info = reinterpret_cast<const PRINTER_INFO_2W*>(owned);
  }
  PrinterRecord(const PrinterRecord&) = delete;
  PrinterRecord& operator=(const PrinterRecord&) = delete;
  ~PrinterRecord() { MemFree(owned); }
};

// The marks of the process's last connection found installed and current,
// with the parsed settings ini they were read from: while a read of that ini
// would answer from that same parse (never changed once made), the same
// section's marks are as they were, whichever thread reads. Only that answer
// is kept; any other leads to a step that writes. One copy for the process
// (not one a thread: a thread's copy holding the parse would keep this DLL
// mapped until the thread ends), its own lock guarding it.
class KeptMarks {
 public:
  bool Hold(const std::shared_ptr<const void>& now, const WCHAR* iniPath, const WCHAR* name) {
    using kvdl_text::Bounded;
    std::lock_guard<std::mutex> guard(lock_);
    return now != nullptr && content_ == now && Bounded(ini_, kMaxPathChars) == Bounded(iniPath, kMaxPathChars) &&
           Bounded(section_, kPrinterNameChars) == Bounded(name, kPrinterNameChars);
  }
  // Keeps the marks of section name in iniPath as found current in now's
  // parse; a path or name that does not fit keeps nothing.
  void Keep(const std::shared_ptr<const void>& now, const WCHAR* iniPath, const WCHAR* name) {
    std::lock_guard<std::mutex> guard(lock_);
    content_ = nullptr;
    if (kvdl_text::PutText(ini_, kMaxPathChars, kvdl_text::Bounded(iniPath, kMaxPathChars)) &&
        kvdl_text::PutText(section_, kPrinterNameChars, kvdl_text::Bounded(name, kPrinterNameChars))) {
      content_ = now;
    }
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    content_ = nullptr;
  }

 private:
  std::mutex lock_;
  std::shared_ptr<const void> content_;
  WCHAR ini_[kMaxPathChars] = {};
  WCHAR section_[kPrinterNameChars] = {};
};
KeptMarks g_keptMarks;

// The first-use step on the connection's machine settings ini; untouched
// tells whether it found the connection current and changed nothing.
// stretch: the caller's stretch of reads, ended once the marks are read.
int FirstUse(HANDLE printer, const WCHAR* printerName, const WCHAR* ini, bool* untouched = nullptr,
             std::optional<plat::SpoolReadScope>* stretch = nullptr) {
  const WCHAR* version = DriverVersionText();
  {
    // The installation and the read-modify-write of the machine settings
    // ini under the driver mutex: another process's check of the same
    // connection waits for it. An installation writes the marks before it
    // is done, so they are read only under the mutex. A stretch of reads of
    // the caller goes on past a take of the mutex that waited for nothing,
    // with nobody holding it since the stretch looked (read_scope.h).
    EnvDriverMutexScope lock(nullptr);
    bool installed = false, current = false;
    {
      // Both marks read one after the other under the mutex every writer of
      // them takes: one look at the ini serves both, and a parse the marks
      // were found current in before answers for them.
      plat::ProfileReadScope oneLook;
      const std::shared_ptr<const void> content = plat::ProfileContentNow(ini);
      if (g_keptMarks.Hold(content, ini, printerName)) {
        installed = current = true;
      } else {
        g_keptMarks.Forget();
        installed = IniGetInt(printerName, kBatchDoneKey, 0, ini) != 0;
        current = installed && SameVersionText(ini, printerName);
        if (current && content != nullptr && plat::ProfileContentNow(ini) == content) {
          g_keptMarks.Keep(content, ini, printerName);
        }
      }
    }
    if (stretch != nullptr) stretch->reset();
    if (installed) {
      if (current) {
        if (untouched != nullptr) *untouched = true;
        return 1;
      }
      if (ReimportDriverFiles(printer) == 0) return 0;
      return IniWriteString(printerName, kInstVersionKey, version, ini) != FALSE ? 1 : 0;
    }
    if (EnvIsTerminalServerCached(printer) != 0) {
      const bool marked = InstWriteBatchInstallDone(ini, printerName, 1) != 0;
      return marked && IniWriteString(printerName, kInstVersionKey, version, ini) != FALSE ? 1 : 0;
    }
    {
      InstallScope scope;
      if (InstInstallPrinter(printer, nullptr, InstKindConnectionCheck) == 0) return 0;
    }
    if (InstWriteStamps(printer, InstStampInstalled, InstStampMachine) == 0) return 0;
    // Marked as installed, so that the next entry point does not install
    // the connection again.
    if (InstWriteBatchInstallDone(ini, printerName, 1) == 0) return 0;
    // Outside terminal-server mode there is no user's copy to set up.
    return IniWriteString(printerName, kInstVersionKey, version, ini) != FALSE ? 1 : 0;
  }
}

// What a connection's settings ini is found from when its printer data
// holds no client folder value: the spooler store's state (that value's
// absence) and the machine hive's tree (the settings folder value), in the
// machine folder in use. Not known when either store gives no sign.
struct IniSources {
  std::uint64_t storeGeneration = 0;
  std::uint64_t hiveVersion = 0;
  std::uint64_t rootGeneration = 0;
  static IniSources Now() {
    return {plat::SpoolStoreGeneration(), plat::RegistryMachineTreeVersion(), plat::MachineRootGeneration()};
  }
  bool Known() const { return storeGeneration != 0 && hiveVersion != 0; }
  bool operator==(const IniSources&) const = default;
};

// The settings ini of the thread's last checked connection that has no
// client folder value, with the sources it was found from: while they are
// as they were, the same handle to the same printer finds that ini again.
// The name is compared too, so that a handle value given again for another
// printer (as Windows may) never finds this one's ini. Only such an ini is
// kept: it follows from the registry value or the system drive alone, never
// from a folder on disk or a user's profile.
struct KeptConnectionIni {
  HANDLE printer = nullptr;
  IniSources sources;
  WCHAR name[kPrinterNameChars] = {};
  WCHAR ini[kMaxPathChars] = {};
  bool Holds(HANDLE handle, const WCHAR* printerName, const IniSources& now) const {
    return now.Known() && printer == handle && sources == now &&
           kvdl_text::Bounded(name, kPrinterNameChars) == kvdl_text::Bounded(printerName, kPrinterNameChars);
  }
};
thread_local KeptConnectionIni t_keptIni;

bool ClientValueAbsent(HANDLE printer) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(kSettingsDirClientValue), &type, nullptr, 0, &needed) ==
         ERROR_FILE_NOT_FOUND;
}

// EnvGetConnectionIniPath, answered from the kept ini while its sources
// hold. A new answer is kept only when both stores gave the same sign
// before and after it was found, so every read it made saw those states.
int ConnectionIniPath(WCHAR* ini, HANDLE printer, const WCHAR* printerName, int* clientResolved) {
  const IniSources before = IniSources::Now();
  if (t_keptIni.Holds(printer, printerName, before)) {
    *clientResolved = 0;
    return kvdl_text::PutText(ini, kMaxPathChars, kvdl_text::Bounded(t_keptIni.ini, kMaxPathChars)) != 0 ? 1 : 0;
  }
  t_keptIni.printer = nullptr;
  const int found = EnvGetConnectionIniPath(ini, printer, clientResolved);
  if (found == 0 || ini[0] == 0 || *clientResolved != 0 || !before.Known() || !ClientValueAbsent(printer) ||
      !(IniSources::Now() == before))
    return found;
  // A name that does not fit keeps nothing.
  if (!kvdl_text::PutText(t_keptIni.name, kPrinterNameChars, kvdl_text::Bounded(printerName, kPrinterNameChars)))
    return found;
  kvdl_text::PutText(t_keptIni.ini, kMaxPathChars, kvdl_text::Bounded(ini, kMaxPathChars));
  t_keptIni.sources = before;
  t_keptIni.printer = printer;
  return found;
}

}  // namespace

int InstConnectionFirstUse(HANDLE printer, const WCHAR* printerName) {
  WCHAR ini[kMaxPathChars] = {};
  if (printerName == nullptr || EnvGetSettingsIniPath(ini, 0, printer) == 0 || ini[0] == 0) return 0;
  return FirstUse(printer, printerName, ini);
}

namespace {

// InstCheckClientVersion with the client value's resolution already known
// (kClientDirNotResolved: not known, read now), and with it the settings ini
// that resolution led to (knownIni), which is then the client folder's.
int CheckClientVersion(HANDLE printer, const PRINTER_INFO_2W* info, int known, const WCHAR* knownIni) {
  if (EnvIsNT5OrLater() == 0 || PrnInfoIsRemote(info) == 0) return 1;
  // The client folder may be upgraded and written under the driver mutex:
  // outside any stretch of reads of the caller.
  plat::SpoolReadPause outsideStretch;
  // The print server's folder counts only when it resolves to a usable
  // local folder; otherwise the machine settings directory applies and
  // there is no shared folder to upgrade.
  const int resolved =
      known != kClientDirNotResolved ? known : EnvResolveDirValue(printer, kSettingsDirClientValue, nullptr, 0);
  if (resolved < 0) return 0;
  if (resolved == 0) return 1;
  // The folder and the name the check already holds are not looked up again.
  if (known != kClientDirNotResolved && knownIni != nullptr && knownIni[0] != 0 && info->pPrinterName != nullptr)
    return InstUpgradeClientSettings(printer, knownIni, info->pPrinterName);
  return InstUpgradeClientSettings(printer, nullptr, nullptr);
}

}  // namespace

int InstCheckClientVersion(HANDLE printer, const PRINTER_INFO_2W* info) {
  return CheckClientVersion(printer, info, kClientDirNotResolved, nullptr);
}

int InstUpgradeClientSettings(HANDLE printer, const WCHAR* iniPath, const WCHAR* section) {
  WCHAR ini[kMaxPathChars] = {};
  if (iniPath != nullptr) {
    kvdl_text::PutText(ini, kMaxPathChars, kvdl_text::Bounded(iniPath, kMaxPathChars));
  } else if (EnvGetSettingsIniPath(ini, 0, printer) == 0 || ini[0] == 0) {
    return 0;
  }
  const std::u16string name = section != nullptr ? std::u16string(kvdl_text::Bounded(section, kPrinterNameChars))
                                                 : NameOf(printer, nullptr);
  if (name.empty()) return 0;
  const auto driver = static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstPrivVersion));
  EnvDriverMutexScope lock(nullptr);
  VersionRelation relation = VersionRelation::NotComparable;
  {
    // Both versions read one after the other under the mutex every writer
    // of them takes: one look at the ini serves both.
    plat::ProfileReadScope oneLook;
    const int stored = static_cast<int>(IniGetInt(name.c_str(), kQstVersionKey, -1, ini));
    if (stored >= 0) relation = EnvCompareVersion(static_cast<std::uint32_t>(stored), driver);
    if (relation == VersionRelation::NotOlder && SameVersionText(ini, name.c_str())) return 1;
  }
  if (relation == VersionRelation::NotComparable) {
    InstallScope scope;
    if (InstInstallPrinter(printer, nullptr, InstKindConnection) == 0) return 0;
  }
  SettingsContext* ctx = CtxOpenWithFlags(printer, printer, nullptr, kCheckFlags, kUiKind);
  if (ctx == nullptr) return 0;
  JobOwnerInitSession(ctx);
  if (relation != VersionRelation::NotComparable) {
    InstImportDriverFiles(ctx, kImportFlags);
    if (relation == VersionRelation::OlderStep) PageRefreshUserLists(printer, ctx);
    InstWritePrinterInfo(printer, nullptr, 1, ctx);
    if (relation == VersionRelation::OlderStep) RebuildLockDefaultIfOn(ctx);
  }
  const std::string digits = std::to_string(driver);
  const std::u16string qst(digits.begin(), digits.end());
  bool ok = IniWriteString(name.c_str(), kQstVersionKey, qst.c_str(), ini) != FALSE;
  ok = IniWriteString(name.c_str(), kInstVersionKey, DriverVersionText(), ini) != FALSE && ok;
  InstSecureSettingsDir(ctx);
  CtxClose(ctx);
  return ok ? 1 : 0;
}

int InstEnsureInstalled(HANDLE printer, std::uint32_t flags, const PRINTER_INFO_2W* info) {
  // The record, the connection's client value and its marks are read one
  // after the other, waiting for nothing in between but the driver mutex,
  // which ends the stretch when anyone held it since: one look at the
  // spooler's store serves them, and one read of the change notices every
  // file they read. The first-use step ends the stretch once the marks are
  // read.
  std::optional<plat::SpoolReadScope> oneLook(std::in_place);
  PrinterRecord record(printer, info);
  // The client value's resolution made to find the settings ini, kept for
  // the client step while the first-use step changes nothing in between.
  int clientResolved = kClientDirNotResolved;
  WCHAR ini[kMaxPathChars] = {};
  if ((flags & 1u) != 0 && PrnInfoIsRemote(record.info) != 0) {
    // The record says the printer is a connection: its settings ini is
    // found without fetching the printer again.
    const WCHAR* name = record.info->pPrinterName;
    if (name == nullptr || ConnectionIniPath(ini, printer, name, &clientResolved) == 0 || ini[0] == 0) return 0;
    bool untouched = false;
    if (FirstUse(printer, name, ini, &untouched, &oneLook) == 0) return 0;
    if (!untouched) clientResolved = kClientDirNotResolved;
  }
  oneLook.reset();
  if (EnvIsTerminalServerCached(printer) == 0) return CheckClientVersion(printer, record.info, clientResolved, ini);
  // The user's copy may be set up, written and upgraded under the driver
  // mutex: outside any stretch of reads of the caller.
  plat::SpoolReadPause outsideStretch;
  return InstCheckUserCopy(printer, record.info);
}

int InstCheckInstalled(HANDLE printer) { return InstEnsureInstalled(printer, 1, nullptr); }
