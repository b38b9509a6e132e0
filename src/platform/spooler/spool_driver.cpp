// Drivers: AddPrinterDriverW, GetPrinterDriverW, the driver directory, and
// the calls the spooler routes to a printer's configuration DLL (the
// driver's config file): DeviceCapabilitiesW and printer events (the
// property sheets are in spool_sheets.cpp).
#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/modules/modules.h"
#include "platform/spooler/driver_upgrade.h"
#include "platform/spooler/spool_handles.h"
#include "platform/spooler/spool_scope.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat::spool {
namespace {


bool IsOurEnvironment(LPCWSTR env) { return !env || !*env || WEqualI(env, KVDL_SPOOL_ENVIRONMENT); }

// A driver file named without a folder lives in the driver directory.
std::u16string DriverFilePath(LPCWSTR file) {
  if (!file || !*file) return {};
  std::u16string f = file;
  if (f.find_first_of(u"\\/:") != std::u16string::npos) return f;
  return DriverDirectory() + u"\\" + f;
}

}  // namespace

void* ConfigExport(const std::u16string& printerName, const char* exportName, HMODULE* module) {
  *module = nullptr;
  // The printer's driver record and the look for its configuration file
  // come one after the other, waiting for nothing (a module's entry point,
  // which the load runs, must not wait): one look at the change notices
  // serves both. The scope ends with this call, before the caller calls
  // into the module.
  SpoolReadScope oneLook;
  StateRef s = Snapshot();
  if (!s) return nullptr;
  const PrinterRecord* p = FindPrinter(*s, printerName);
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  if (!o) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  const DriverRecord* d = FindDriver(*s, o->driverName);
  if (!d) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  HMODULE m = LoadLibraryW(d->configFile.c_str());
  if (!m) return nullptr;
  FARPROC fn = GetProcAddress(m, exportName);
  if (!fn) {
    FreeLibrary(m);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  *module = m;
  return reinterpret_cast<void*>(fn);
}

BOOL NotifyPrinterEvent(const std::u16string& printerName, INT event, DWORD flags) {
  HMODULE m = nullptr;
  auto fn = reinterpret_cast<PFN_DrvPrinterEvent>(ConfigExport(printerName, "DrvPrinterEvent", &m));
  if (!fn) return TRUE;  // a driver without the export (or without its DLL) has nothing to do
  // The spooler calls the driver on its own thread; whatever identity the
  // driver leaves behind does not reach the caller.
  std::u16string identity = ThreadIdentity();
  std::u16string name = printerName;
  SetLastError(ERROR_SUCCESS);
  BOOL ok = fn(name.data(), event, flags, 0);
  DWORD err = GetLastError();
  SetThreadIdentity(identity);
  FreeLibrary(m);
  SetLastError(err);
  return ok;
}

namespace {

// The stored DEVMODE of a printer (its own, or a connection's server's), or
// empty.
std::vector<BYTE> StoredDevmode(const std::u16string& printerName) {
  StateRef s = Snapshot();
  const PrinterRecord* p = s ? FindPrinter(*s, printerName) : nullptr;
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  return o ? o->devmode : std::vector<BYTE>{};
}

void StoreDevmode(const std::u16string& printerName, const std::vector<BYTE>& dm) {
  Update([&](SpoolState& s) -> DWORD {
    PrinterRecord* p = FindPrinter(s, printerName);
    PrinterRecord* o = p ? DataOwner(s, *p) : nullptr;
    if (o) o->devmode = dm;
    return ERROR_SUCCESS;
  });
}

// A call into the configuration DLL on the spooler's thread: whatever
// identity and error the driver leaves behind do not reach the caller.
class DriverCall {
 public:
  DriverCall() : identity_(ThreadIdentity()), error_(GetLastError()) {}
  ~DriverCall() {
    SetThreadIdentity(identity_);
    SetLastError(error_);
  }
  DriverCall(const DriverCall&) = delete;
  DriverCall& operator=(const DriverCall&) = delete;

 private:
  std::u16string identity_;
  DWORD error_;
};

// The driver's own default DEVMODE (CDM_DRIVER_DEFAULT: the size, then the
// DEVMODE into a buffer of that size), checked; empty when the driver gives
// none.
std::vector<BYTE> DriverDefaultDevmode(PFN_DrvConvertDevMode convert, const std::u16string& printerName) {
  std::u16string name = printerName;
  LONG needed = 0;
  convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
  if (needed <= 0 || needed > 0x20000) return {};
  std::vector<BYTE> out(static_cast<std::size_t>(needed), 0);
  LONG size = needed;
  if (!convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT) ||
      size <= 0 || size > needed)
    return {};
  std::vector<BYTE> checked = CopyDevmode(reinterpret_cast<DEVMODEW*>(out.data()));
  if (checked.empty() || checked.size() > out.size()) return {};
  return checked;
}

// Every printer of a driver (connections share their server's).
std::vector<std::u16string> DriverPrinters(const std::u16string& driverName) {
  std::vector<std::u16string> names;
  StateRef s = Snapshot();
  if (!s) return names;
  for (const PrinterRecord& p : s->printers) {
    if (p.serverName.empty() && plat::WEqualI(p.driverName, driverName)) names.push_back(p.name);
  }
  return names;
}

// A replaced driver upgrades each of its printers, then converts each
// stored DEVMODE into the driver's own size.
void UpgradeDriverPrinters(const std::u16string& driverName, const std::u16string& oldDirectory) {
  for (std::u16string name : DriverPrinters(driverName)) {
    DriverCall call;
    HMODULE m = nullptr;
    if (auto upgrade = reinterpret_cast<PFN_DrvUpgradePrinter>(ConfigExport(name, "DrvUpgradePrinter", &m))) {
      std::u16string dir = oldDirectory;
      DRIVER_UPGRADE_INFO_1 info{name.data(), dir.data()};
      upgrade(1, reinterpret_cast<LPBYTE>(&info));
      FreeLibrary(m);
    }
    std::vector<BYTE> in = StoredDevmode(name);
    auto convert =
        in.empty() ? nullptr : reinterpret_cast<PFN_DrvConvertDevMode>(ConfigExport(name, "DrvConvertDevMode", &m));
    if (!convert) continue;
    // The output's header names the version to convert to: the spooler fills
    // it from the driver's own default, as Windows' spooler does.
    std::vector<BYTE> out = DriverDefaultDevmode(convert, name);
    if (!out.empty()) {
      LONG needed = static_cast<LONG>(out.size());
      if (convert(name.data(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()),
                  &needed, CDM_CONVERT) &&
          needed > 0 && static_cast<std::size_t>(needed) <= out.size()) {
        out.resize(static_cast<std::size_t>(needed));
        std::vector<BYTE> checked = CopyDevmode(reinterpret_cast<DEVMODEW*>(out.data()));
        if (!checked.empty() && checked.size() <= out.size()) StoreDevmode(name, checked);
      }
    }
    FreeLibrary(m);
  }
}

}  // namespace

BOOL SetDriverDefaultDevmode(const std::u16string& printerName) {
  if (!StoredDevmode(printerName).empty()) return TRUE;
  DriverCall call;
  HMODULE m = nullptr;
  auto fn = reinterpret_cast<PFN_DrvConvertDevMode>(ConfigExport(printerName, "DrvConvertDevMode", &m));
  if (!fn) return TRUE;
  std::vector<BYTE> dm = DriverDefaultDevmode(fn, printerName);
  if (!dm.empty()) StoreDevmode(printerName, dm);
  const BOOL ok = dm.empty() ? FALSE : TRUE;
  FreeLibrary(m);
  return ok;
}

}  // namespace plat::spool

using namespace plat::spool;

static BOOL AddPrinterDriverWBody(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  if (pName && *pName) return Fail(ERROR_INVALID_NAME);
  if (Level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!plat::CurrentUserIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  DRIVER_INFO_3W in;
  std::memcpy(&in, pDriverInfo, sizeof in);
  if (!IsOurEnvironment(in.pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!in.pName || !*in.pName || !in.pDriverPath || !in.pDataFile || !in.pConfigFile)
    return Fail(ERROR_INVALID_PARAMETER);
  DriverRecord d;
  d.name = in.pName;
  d.driverPath = DriverFilePath(in.pDriverPath);
  d.dataFile = DriverFilePath(in.pDataFile);
  d.configFile = DriverFilePath(in.pConfigFile);
  d.helpFile = DriverFilePath(in.pHelpFile);
  if (in.pMonitorName) d.monitorName = in.pMonitorName;
  if (in.pDefaultDataType) d.defaultDatatype = in.pDefaultDataType;
  // The dependent files: a NUL-separated list ending with an empty name;
  // at most 1024 names of at most MAX_PATH characters are read.
  for (LPCWSTR f = in.pDependentFiles; f && *f && d.dependentFiles.size() < 1024;) {
    std::size_t n = plat::WLenMax(f, MAX_PATH);
    if (n == MAX_PATH) return Fail(ERROR_INVALID_PARAMETER);
    d.dependentFiles.push_back(DriverFilePath(std::u16string(f, n).c_str()));
    f += n + 1;
  }
  bool replaced = false;
  DWORD rc = Update([&](SpoolState& s) -> DWORD {
    // Adding a driver again replaces it (a driver update).
    replaced = std::erase_if(s.drivers, [&](const DriverRecord& r) { return plat::WEqualI(r.name, d.name); }) > 0;
    s.drivers.push_back(d);
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return Fail(rc);
  // The printers of a replaced driver are upgraded by the new one.
  if (replaced) UpgradeDriverPrinters(d.name, plat::DriverDirectory());
  return TRUE;
}

static BOOL GetPrinterDriverWBody(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                  DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!IsOurEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  StateRef s;
  const PrinterRecord* p = HandlePrinter(*h, s);
  const PrinterRecord* o = p ? DataOwner(*s, *p) : nullptr;
  if (!o) return Fail(ERROR_INVALID_PRINTER_NAME);
  const DriverRecord* d = FindDriver(*s, o->driverName);
  if (!d) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  std::size_t fixed = Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
  return PackInto(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](Packer& pk, BYTE* out) {
    DRIVER_INFO_3W r{};
    r.cVersion = 3;
    r.pName = pk.Text(d->name);
    r.pEnvironment = pk.Text(KVDL_SPOOL_ENVIRONMENT);
    r.pDriverPath = pk.Text(d->driverPath);
    r.pDataFile = pk.Text(d->dataFile);
    r.pConfigFile = pk.Text(d->configFile);
    if (Level == 3) {
      r.pHelpFile = pk.Text(d->helpFile);
      r.pDependentFiles = pk.MultiText(d->dependentFiles);
      r.pMonitorName = pk.Text(d->monitorName);
      r.pDefaultDataType = pk.Text(d->defaultDatatype);
    }
    if (out) std::memcpy(out, &r, fixed);  // level 2 is the first six fields of level 3
  });
}

static BOOL GetPrinterDriverDirectoryWBody(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded) {
  if (pName && *pName) return Fail(ERROR_INVALID_NAME);
  if (!IsOurEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  // The environment's folder, parent of the version folder the files of
  // installed drivers live in.
  std::u16string dir = plat::DriverDirectory();
  dir = dir.substr(0, dir.rfind(u'\\'));
  DWORD need = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = need;
  if (!pDriverDirectory || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDriverDirectory, dir.c_str(), need);
  return TRUE;
}

static int DeviceCapabilitiesWBody(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                   const DEVMODEW* pDevMode) {
  (void)pPort;
  if (!pDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::u16string name = pDevice;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return -1;
  HMODULE m = nullptr;
  auto fn = reinterpret_cast<PFN_DrvDeviceCapabilities>(ConfigExport(name, "DrvDeviceCapabilities", &m));
  int rc = -1;
  if (fn) {
    rc = static_cast<int>(fn(h, name.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
    FreeLibrary(m);
  } else if (GetLastError() == ERROR_PROC_NOT_FOUND) {
    SetLastError(ERROR_NOT_SUPPORTED);
  }
  DWORD err = GetLastError();
  ClosePrinter(h);
  SetLastError(err);
  return rc;
}

// The calls run out of memory as Windows' do: failure and ERROR_NOT_ENOUGH_MEMORY, never an exception.
extern "C" BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return AddPrinterDriverWBody(pName, Level, pDriverInfo); });
}

extern "C" BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                  DWORD cbBuf, LPDWORD pcbNeeded) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return GetPrinterDriverWBody(hPrinter, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded); });
}

extern "C" BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return GetPrinterDriverDirectoryWBody(pName, pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded); });
}

extern "C" int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                   const DEVMODEW* pDevMode) {
  return plat::ApiEdge<int>(-1, [&] { return DeviceCapabilitiesWBody(pDevice, pPort, fwCapability, pOutput, pDevMode); });
}
