// kvdlhost devmode: a printer's default or current DEVMODE as the settings
// library builds it, and what a DEVMODE file holds. Adding a printer stores
// the driver's default DEVMODE with it, as the spooler does when a driver is
// first asked for its defaults.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "host.h"
#include "model_context.h"
#include "platform/files/file_replace.h"
#include "platform/spooler/driver_upgrade.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// The DEVMODE of a context as it leaves the process (printed, written to a
// file or stored with the printer): the secret items are cleared.
void TakeDevmode(SettingsContext* ctx, std::vector<BYTE>& out) {
  out.assign(ctx->block, ctx->block + kDmTotalSize);
  CtxClearSecretItems(ctx, out.data(), out.size());
}

// The printer's DEVMODE as a full settings context holds it: its current
// settings, or (defaults) the driver defaults laid over them. Handing out the
// current settings while the administrator locks the defaults first rebuilds
// the lock-default copy, as the settings API does. kind is the request the
// host plays: document properties for the devmode command, the UI DLL's
// DEVMODE conversion for the defaults stored with a printer just added.
int BuildDevmode(const std::string& printer, bool defaults, CallerKind kind, std::vector<BYTE>& out) {
  // The rebuild stores the lock defaults in printer data: an administrator's
  // handle lets it.
  ACCESS_MASK access = PRINTER_ACCESS_USE;
  if (!defaults && OpenPrinter(printer, PRINTER_ALL_ACCESS).h != nullptr) access = PRINTER_ALL_ACCESS;
  return WithSettings(printer, access, kind, [&](SettingsContext* ctx, HANDLE) {
    if (defaults) DmApplyDriverDefaults(ctx);
    if (!defaults && CtxIsDefaultLocked(ctx) != 0) CtxRebuildLockDefault(ctx);
    TakeDevmode(ctx, out);
    return kOk;
  });
}

std::string Text(const WCHAR* chars, std::size_t max) {
  std::u16string s;
  for (std::size_t i = 0; i < max && chars[i] != 0; ++i) s += chars[i];
  return plat::ToUtf8(s);
}

int WriteOut(const std::string& file, const std::vector<BYTE>& bytes) {
  if (int rc = RequireRegularFile(file, "output file " + file, true)) return rc;
  DWORD err = 0;
  if (!plat::ReplaceHostFile(file, std::string(bytes.begin(), bytes.end()), err)) {
    return Fail("cannot write " + file, err);
  }
  std::printf("%zu bytes written to %s\n", bytes.size(), file.c_str());
  return kOk;
}

// Why a merge of the file's bytes was refused, from the sizes the merge
// checks; sizes that hold leave memory.
std::string MergeRefusal(const std::string& bytes) {
  const std::string least = std::to_string(DmMinimumPublicSize());
  DEVMODEW head{};
  std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  switch (DmCheckIncomingSize(bytes.data(), bytes.size())) {
    case DmSizeCheck::BufferTooShort:
      return "it is shorter than a DEVMODE's header and fields (" + least + " bytes)";
    case DmSizeCheck::PublicPartTooShort:
      return "its dmSize " + std::to_string(head.dmSize) + " is below a DEVMODE's header and fields (" + least +
             " bytes)";
    case DmSizeCheck::PastTheBuffer:
      return "its dmSize " + std::to_string(head.dmSize) + " and dmDriverExtra " +
             std::to_string(head.dmDriverExtra) + " run past the file";
    case DmSizeCheck::Fits:
      break;
  }
  return "memory ran out";
}

// The printer's current settings with a DEVMODE file merged in.
int MergeDevmode(const Args& a) {
  std::uint32_t flags = DmMergeTake;
  std::string out;
  for (std::size_t i = 3; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return Usage("devmode merge: " + a[i] + " needs a value");
    if (a[i] == "--flags") {
      char* end = nullptr;
      const unsigned long value = std::strtoul(a[i + 1].c_str(), &end, 16);
      if (a[i + 1].empty() || *end != 0 || value > 0xFFFFFFFFul) {
        return Usage("devmode merge: --flags takes a hexadecimal number, not '" + a[i + 1] + "'");
      }
      flags = static_cast<std::uint32_t>(value);
    } else if (a[i] == "--out") {
      out = a[i + 1];
    } else {
      return Usage("devmode merge: unknown option '" + a[i] + "'");
    }
  }
  if (int rc = RequireRegularFile(a[2], "DEVMODE file " + a[2])) return rc;
  std::string bytes;
  DWORD err = 0;
  if (!plat::ReadHostFile(a[2], bytes, err)) return Fail("cannot read " + a[2], err);
  std::vector<BYTE> merged;
  const int rc = WithSettings(a[0], PRINTER_ACCESS_USE, CallerKindDocNoUi, [&](SettingsContext* ctx, HANDLE) {
    if (DmMergePrivateSized(ctx, bytes.data(), bytes.size(), flags) == 0) {
      return Fail("cannot merge DEVMODE file " + a[2] + " (" + std::to_string(bytes.size()) +
                  " bytes): " + MergeRefusal(bytes));
    }
    TakeDevmode(ctx, merged);
    return kOk;
  });
  if (rc != kOk) return rc;
  if (!out.empty()) return WriteOut(out, merged);
  PrintDevmode(merged, merged.size());
  return kOk;
}

}  // namespace

void PrintDevmode(const std::vector<BYTE>& bytes, std::size_t size) {
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  std::printf("dmDeviceName: %s\n", Text(dm->dmDeviceName, CCHDEVICENAME).c_str());
  std::printf("dmSpecVersion: 0x%04x\ndmDriverVersion: 0x%04x\ndmSize: %u\ndmDriverExtra: %u\n", dm->dmSpecVersion,
              dm->dmDriverVersion, dm->dmSize, dm->dmDriverExtra);
  std::printf("dmFields: 0x%08x\n", dm->dmFields);
  std::printf("dmOrientation: %d\ndmPaperSize: %d\ndmPaperLength: %d\ndmPaperWidth: %d\n", dm->dmOrientation,
              dm->dmPaperSize, dm->dmPaperLength, dm->dmPaperWidth);
  std::printf("dmScale: %d\ndmCopies: %d\ndmDefaultSource: %d\ndmPrintQuality: %d\n", dm->dmScale, dm->dmCopies,
              dm->dmDefaultSource, dm->dmPrintQuality);
  std::printf("dmColor: %d\ndmDuplex: %d\ndmYResolution: %d\ndmTTOption: %d\ndmCollate: %d\n", dm->dmColor,
              dm->dmDuplex, dm->dmYResolution, dm->dmTTOption, dm->dmCollate);
  std::printf("dmFormName: %s\n", Text(dm->dmFormName, CCHFORMNAME).c_str());
  std::printf("dmICMMethod: %u\ndmICMIntent: %u\ndmMediaType: %u\ndmDitherType: %u\n", dm->dmICMMethod,
              dm->dmICMIntent, dm->dmMediaType, dm->dmDitherType);
  // The private header only when the DEVMODE has this driver's layout.
  if (dm->dmSize != kDmPublicSize || dm->dmDriverExtra != kDmPrivateSize || size < kDmTotalSize) {
    std::printf("private part: missing, cut short or not this driver's layout\nverdict: another driver\n");
    return;
  }
  std::printf("private signature: 0x%08x\nprivate size: %u\nprivate version: %u\nmachine id: %u\ndriver type: %u\n",
              DmGetPrivSignature(dm), DmGetPrivSizeField(dm), DmGetPrivVersion(dm), DmGetMachineID(dm),
              DmGetDriverType(dm));
  // The private duplex items that dmDuplex tells of, read through the item
  // table from a copy of the DEVMODE.
  ModelContext items;
  if (items.ctx.block != nullptr && items.ctx.items != nullptr) {
    std::memcpy(items.ctx.block, bytes.data(), kDmTotalSize);
    std::printf("kdmFuncSelectDuplex: %u\nkdmDuplexType: %u\n",
                static_cast<unsigned>(CtxGetItemValue(&items.ctx, item::kdmFuncSelectDuplex)),
                static_cast<unsigned>(CtxGetItemValue(&items.ctx, item::kdmDuplexType)));
  }
  // The exchange blocks with applications: the request (kind, present,
  // then the setting bytes 2 to 13) and the driver's answer.
  const BYTE* request = bytes.data() + kDmExchangeRequest;
  std::printf("exchange request: kind %u, %s\nexchange request bytes:", request[0],
              request[1] == 1 ? "present" : "not present");
  for (std::uint32_t i = 0; i < kDmExchangeBlockSize; ++i) std::printf(" %02x", request[i]);
  std::printf("\nexchange answer bytes:");
  for (std::uint32_t i = 0; i < kDmExchangeBlockSize; ++i) std::printf(" %02x", bytes[kDmExchangeAnswer + i]);
  std::printf("\n");
  const char* verdict = "another driver";
  if (DmIsCurrentVersion(dm)) {
    verdict = "current version";
  } else if (DmIsSameModel(dm)) {
    switch (static_cast<VersionRelation>(DmCheckVersion(dm))) {
      case VersionRelation::OlderStep: verdict = "this model, an older version: converted when taken"; break;
      case VersionRelation::NotOlder: verdict = "this model, taken unchanged"; break;
      default: verdict = "this model, a version that cannot be converted: replaced"; break;
    }
  }
  std::printf("verdict: %s\n", verdict);
}

int StoreDefaultDevmode(const std::string& printer) {
  std::vector<BYTE> dm;
  if (int rc = BuildDevmode(printer, true, CallerKindUi, dm)) return rc;
  OpenPrinter p(printer, PRINTER_ALL_ACCESS);
  if (p.h == nullptr) return Fail("cannot open printer " + printer, GetLastError());
  DWORD needed = 0;
  GetPrinterW(p.h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(p.h, 2, info.data(), needed, &needed)) {
    return Fail("cannot read printer " + printer, GetLastError());
  }
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  pi->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  if (!SetPrinterW(p.h, 2, info.data(), 0)) return Fail("cannot store the DEVMODE of " + printer, GetLastError());
  std::printf("default DEVMODE stored (%zu bytes)\n", dm.size());
  return kOk;
}

int DevmodeCheck(const Args& a);
int DevmodeProperties(const Args& a);
void PrintDevmodeItems(const std::vector<BYTE>& bytes, const std::vector<std::string>& fields);

int DevmodeOfPrinter(const Args& a) {
  if (a.size() >= 3 && a[1] == "merge") return MergeDevmode(a);
  if (a.size() >= 2 && a[1] == "check") return DevmodeCheck(a);
  if (a.size() >= 2 && a[1] == "properties") return DevmodeProperties(a);
  if (a.size() != 2 && !(a.size() == 4 && a[2] == "--out")) {
    return Usage("devmode takes a printer name, defaults, current or merge FILE, and optionally --out FILE");
  }
  if (a[1] != "defaults" && a[1] != "current") return Usage("devmode: say defaults or current, not '" + a[1] + "'");
  std::vector<BYTE> dm;
  if (int rc = BuildDevmode(a[0], a[1] == "defaults", CallerKindDocNoUi, dm)) return rc;
  if (a.size() == 4) return WriteOut(a[3], dm);
  PrintDevmode(dm, dm.size());
  return kOk;
}

int DevmodeShow(const Args& a) {
  std::vector<std::string> fields;
  if (a.size() >= 2 && a[1] == "--item") fields.assign(a.begin() + 2, a.end());
  if (a.empty() || (a.size() != 1 && fields.empty())) {
    return Usage("devmode show takes one file, and optionally --item FIELD...");
  }
  if (int rc = RequireRegularFile(a[0], "DEVMODE file " + a[0])) return rc;
  std::string bytes;
  DWORD err = 0;
  if (!plat::ReadHostFile(a[0], bytes, err)) return Fail("cannot read " + a[0], err);
  if (bytes.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    return Fail("DEVMODE file " + a[0] + " holds " + std::to_string(bytes.size()) + " bytes, too few for a DEVMODE");
  }
  // Whatever the file claims, nothing is read past what it holds.
  std::vector<BYTE> padded(kDmTotalSize, 0);
  std::memcpy(padded.data(), bytes.data(), std::min<std::size_t>(bytes.size(), kDmTotalSize));
  PrintDevmode(padded, bytes.size());
  PrintDevmodeItems(padded, fields);
  return kOk;
}

// The printer's interface DLL's DrvConvertDevMode, called as the spooler
// calls it: "convert" into the driver's own layout (DC_SIZE and DC_EXTRA),
// "351" into the Windows NT 3.51 layout and "default" for the driver's
// default DEVMODE, both sized by asking first. FILE is read for the first
// two only.
int DevmodeConvert(const Args& a) {
  if (a.size() < 2) return Usage("devmode convert needs a printer name and a DEVMODE file");
  std::string mode, out;
  for (std::size_t i = 2; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return Usage("devmode convert: " + a[i] + " needs a value");
    if (a[i] == "--mode") {
      mode = a[i + 1];
    } else if (a[i] == "--out") {
      out = a[i + 1];
    } else {
      return Usage("devmode convert: unknown option '" + a[i] + "'");
    }
  }
  DWORD fMode = 0;
  if (mode == "convert") fMode = CDM_CONVERT;
  else if (mode == "351") fMode = CDM_CONVERT351;
  else if (mode == "default") fMode = CDM_DRIVER_DEFAULT;
  else return Usage("devmode convert: --mode takes convert, 351 or default, not '" + mode + "'");
  std::string in;
  if (fMode != CDM_DRIVER_DEFAULT) {
    if (int rc = RequireRegularFile(a[1], "DEVMODE file " + a[1])) return rc;
    DWORD err = 0;
    if (!plat::ReadHostFile(a[1], in, err)) return Fail("cannot read " + a[1], err);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(in.data());
    if (in.size() < offsetof(DEVMODEW, dmFields) || static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra > in.size())
      return Fail("DEVMODE file " + a[1] + ": shorter than its header's sizes");
  }
  OpenPrinter p(a[0], PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("cannot open printer " + a[0], GetLastError());
  DWORD need = 0;
  GetPrinterDriverW(p.h, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> drv(need);
  if (need == 0 || !GetPrinterDriverW(p.h, nullptr, 3, drv.data(), need, &need))
    return Fail("cannot read the driver of printer " + a[0], GetLastError());
  const std::u16string config = reinterpret_cast<const DRIVER_INFO_3W*>(drv.data())->pConfigFile;
  HMODULE dll = LoadLibraryW(config.c_str());
  if (dll == nullptr) return Fail("printer " + a[0] + ": cannot load " + plat::ToUtf8(config), GetLastError());
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(dll, "DrvConvertDevMode"));
  if (convert == nullptr) {
    FreeLibrary(dll);
    return Fail("printer " + a[0] + ": its interface DLL " + plat::ToUtf8(config) + " has no DrvConvertDevMode");
  }
  std::u16string name = plat::FromUtf8(a[0]);
  std::vector<BYTE> result;
  LONG size = 0;
  if (fMode == CDM_CONVERT) {
    const std::u16string device = name;
    const int pub = DeviceCapabilitiesW(device.c_str(), nullptr, DC_SIZE, nullptr, nullptr);
    const int extra = DeviceCapabilitiesW(device.c_str(), nullptr, DC_EXTRA, nullptr, nullptr);
    if (pub < static_cast<int>(offsetof(DEVMODEW, dmFields)) || pub > 0xFFFF || extra < 0 || extra > 0xFFFF) {
      FreeLibrary(dll);
      return Fail("printer " + a[0] + ": the driver gives no DEVMODE size");
    }
    result.assign(static_cast<std::size_t>(pub + extra), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(result.data());
    dm->dmSize = static_cast<WORD>(pub);
    dm->dmDriverExtra = static_cast<WORD>(extra);
    size = pub + extra;
  } else {
    convert(name.data(), nullptr, nullptr, &size, fMode);
    if (size <= 0 || size > 0x20000) {
      FreeLibrary(dll);
      return Fail("printer " + a[0] + ": DrvConvertDevMode gave no size", GetLastError());
    }
    result.assign(static_cast<std::size_t>(size), 0);
  }
  SetLastError(ERROR_SUCCESS);
  const BOOL ok = convert(name.data(), in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                          reinterpret_cast<DEVMODEW*>(result.data()), &size, fMode);
  const DWORD err = GetLastError();
  FreeLibrary(dll);
  if (!ok) return Fail("printer " + a[0] + ": DrvConvertDevMode (" + mode + ") failed", err);
  if (size > 0 && static_cast<std::size_t>(size) < result.size()) result.resize(static_cast<std::size_t>(size));
  std::printf("DrvConvertDevMode (%s): %ld bytes\n", mode.c_str(), static_cast<long>(size));
  if (!out.empty()) return WriteOut(out, result);
  PrintDevmode(result, result.size());
  return kOk;
}

}  // namespace kvdlhost
