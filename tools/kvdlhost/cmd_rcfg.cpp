// The terminal-server configuration transfer on a printer (rcfg): the print
// server the remote-configuration client stand-in answers for, and each
// operation of the transfer run as the UI DLL runs it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/install/remote_record.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {

namespace {

// The description's keys: the command's name and the stand-in's key.
struct ServerKey {
  const char* name;
  const char16_t* key;
};
constexpr ServerKey kServerKeys[] = {
    {"type", u"ServerType"},       {"server-printer", u"ServerPrinter"}, {"system-drive", u"SystemDrive"},
    {"devmode", u"Devmode"},       {"os-major", u"OsMajor"},             {"os-minor", u"OsMinor"},
    {"os-build", u"OsBuild"},      {"os-platform", u"OsPlatform"},       {"os-service-pack", u"OsServicePack"},
    {"fault", u"Fault"},
};
// Printer data of the server: "data.NAME=HEX".
constexpr const char* kDataPrefix = "data.";

// Takes the system-directory path of kRemoteStatusDll, cuts the last four characters and adds the
// given extension, so a path ending in "\NAME.dll" with u".log" gives "\NAME.log". The cut is by
// length, not by looking for a dot, so it relies on a three-letter extension. The description, the
// call log and the client itself therefore share one folder and base name.
std::u16string ClientFile(const char16_t* extension) {
  WCHAR path[kMaxPathChars] = {};
  EnvMakeSystemPath(path, kMaxPathChars, kRemoteStatusDll);
  std::u16string text(path);
  if (text.size() > 4) text.resize(text.size() - 4);
  return text + extension;
}

// Works in two passes: every argument is parsed before the first write, so a bad KEY=VALUE leaves
// the description untouched. A write that fails midway keeps the pairs already written. Pairs go
// out in argument order, so a repeated key ends with its last value.
int Set(const std::string& printer, const Args& a) {
  std::vector<std::pair<std::u16string, std::u16string>> values;
  for (std::size_t i = 2; i < a.size(); ++i) {
    // Only the first '=' splits, so a value may hold more of them. "devmode=" is accepted and
    // writes an empty value, while "=x" has an empty name and ends as an unknown key.
    const std::size_t eq = a[i].find('=');
    if (eq == std::string::npos) return Usage("rcfg set: '" + a[i] + "' is no KEY=VALUE");
    const std::string name = a[i].substr(0, eq);
    const std::u16string value = plat::FromUtf8(a[i].substr(eq + 1));
    // "data.Foo=01" becomes key "Data.Foo" with value "01"; the hex digits are not checked here. A
    // bare "data." fails the length test and falls through to the table, which rejects it.
    if (name.rfind(kDataPrefix, 0) == 0 && name.size() > std::strlen(kDataPrefix)) {
      values.emplace_back(u"Data." + plat::FromUtf8(name.substr(std::strlen(kDataPrefix))), value);
      continue;
    }
    const ServerKey* key = nullptr;
    for (const ServerKey& k : kServerKeys) {
      if (name == k.name) key = &k;
    }
    if (key == nullptr) return Usage("rcfg set: unknown key '" + name + "'");
    values.emplace_back(key->key, value);
  }
  // A printer is described before it is added: its installation transfers.
  const std::u16string ini = ClientFile(u".ini");
  // The printer's name is the section, so one ini file can describe several printers. No printer
  // is opened here.
  const std::u16string section = plat::FromUtf8(printer);
  for (const auto& [key, value] : values) {
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini.c_str())) {
      return Fail("cannot write the server description " + plat::ToUtf8(ini), GetLastError());
    }
  }
  return kOk;
}

// Answers -1 when the value cannot be read, which keeps an absent marker apart from a stored 0.
int Marker(HANDLE printer, const WCHAR* name) {
  std::uint32_t value = 0;
  return PrnGetData(printer, &value, sizeof value, name) ? static_cast<int>(value) : -1;
}

void PrintMarkers(SettingsContext* ctx) {
  std::printf("QascomConnection %d, QascomIni %d\n", Marker(ctx->printer, kRemoteConnectionValue),
              Marker(ctx->printer, kRemoteQascomIni));
  WCHAR folder[kMaxPathChars] = {};
  if (RcfgGetTransferFolder(folder, kMaxPathChars, ctx) > 0) {
    std::printf("transfer folder %s\n", plat::ToUtf8(folder).c_str());
  }
}

int Operation(const std::string& printer, const std::string& action) {
  return WithSettings(printer, PRINTER_ALL_ACCESS, CallerKindUi, [&](SettingsContext* ctx, HANDLE handle) {
    // This check comes before every action below, so none of them calls on the client when it is
    // not in use.
    if (RcfgIsAvailable(ctx) == 0) {
      return Fail("printer " + printer + ": no remote-configuration client in use (a terminal server with " +
                  plat::ToUtf8(kRemoteStatusDll) + " in the system directory and its HKLM flag is needed)");
    }
    const std::string log = " (the client's calls: " + plat::ToUtf8(ClientFile(u".log")) + ")";
    if (action == "transfer") {
      if (RcfgSetupPrinter(ctx) != 1) return Fail("printer " + printer + ": the transfer failed" + log);
      PrintMarkers(ctx);
      return kOk;
    }
    if (action == "import") {
      if (RcfgImportTransferred(ctx) != 1) {
        return Fail("printer " + printer + ": nothing imported (no transfer pending, the user's copy not current, " +
                    "or the import failed)" + log);
      }
      PrintMarkers(ctx);
      return kOk;
    }
    if (action == "clear") {
      if (RcfgClearSavedInformation(handle, ctx) != 1) {
        return Fail("printer " + printer + ": the client did not clear its saved information" + log);
      }
      std::printf("cleared\n");
      return kOk;
    }
    // What remains is "devmode": Rcfg lets only four action names through to here. A new action
    // admitted there needs its own branch above, or it would run as this one.
    std::vector<BYTE> dm(DmGetTotalSize(), 0);
    std::uint32_t type = 0;
    const int got = RcfgFetchDevMode(handle, ctx, reinterpret_cast<DEVMODEW*>(dm.data()), &type);
    // Printed before the result is checked, so a failed fetch still shows the type; it stays 0 if
    // the fetch did not set it.
    std::printf("server type %u\n", type);
    if (got != 1) {
      return Fail("printer " + printer + ": the server delivered no DEVMODE of this driver (" +
                  std::to_string(DmGetTotalSize()) + " bytes)" + log);
    }
    std::printf("DEVMODE of %u bytes delivered\n", static_cast<unsigned>(dm.size()));
    return kOk;
  });
}

// The stand-in converts the printer's DEVMODE as the real client does:
// through the DLL and export it was given at the set-up.
int Convert(const std::string& printer) {
  const std::u16string dll = ClientFile(u".dll");
  HMODULE client = LoadLibraryW(dll.c_str());
  if (client == nullptr) return Fail("cannot load the remote-configuration client " + plat::ToUtf8(dll), GetLastError());
  using CallProc = BOOL (*)(const WCHAR*, DWORD, DEVMODEW*, LONG*);
  auto call = reinterpret_cast<CallProc>(GetProcAddress(client, "QMCallConvertDevMode"));
  std::vector<BYTE> dm(DmGetTotalSize(), 0);
  LONG size = static_cast<LONG>(dm.size());
  const std::u16string name = plat::FromUtf8(printer);
  // A missing export and a failed call end in the same message. The size goes in as the buffer's
  // length and is printed below as the call leaves it.
  const BOOL ok = call != nullptr && call(name.c_str(), CDM_DRIVER_DEFAULT, reinterpret_cast<DEVMODEW*>(dm.data()), &size);
  // The result is already held in ok, so the client is released on both outcomes; call must not be
  // used after this.
  FreeLibrary(client);
  if (!ok) {
    return Fail("printer " + printer + ": the client's DEVMODE conversion failed (was the printer set up? see " +
                plat::ToUtf8(ClientFile(u".log")) + ")");
  }
  std::printf("driver default DEVMODE of %ld bytes\n", static_cast<long>(size));
  return kOk;
}

}  // namespace

int Rcfg(const Args& a) {
  if (a.size() < 2) return Usage("rcfg needs a printer name and set, transfer, import, devmode, clear or convert");
  const std::string& action = a[1];
  if (action == "set") {
    if (a.size() < 3) return Usage("rcfg set needs KEY=VALUE pairs");
    return Set(a[0], a);
  }
  // Tested before the action's name, so an unknown action with extra arguments is reported for the
  // arguments first.
  if (a.size() != 2) return Usage("rcfg " + action + " takes no further arguments");
  // Runs outside Operation, so it opens no settings context and skips the availability check; a
  // missing client shows up as a failed load instead.
  if (action == "convert") return Convert(a[0]);
  if (action == "transfer" || action == "import" || action == "devmode" || action == "clear") {
    return Operation(a[0], action);
  }
  return Usage("rcfg: unknown action '" + action + "'");
}

}  // namespace kvdlhost
