// The settings library as it runs inside the driver's DLLs, run inside the
// host by the commands that read or change a printer's settings. Every such
// command opens the printer the way the driver does: a full settings context
// of the caller kind the command plays, built from the printer's stored
// DEVMODE with its items synchronised, released through the context cache.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "code64/settings/context/settings_context.h"
#include "platform/types.h"
#include "platform/win32.h"

namespace kvdlhost {

// A printer opened by its name with access, closed when it goes; h is null
// when it cannot be opened.
struct OpenPrinter {
  HANDLE h = nullptr;
  OpenPrinter(const std::string& name, ACCESS_MASK access) {
    std::u16string n = plat::FromUtf8(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(n.data(), &h, &defaults)) h = nullptr;
  }
  ~OpenPrinter() {
    if (h != nullptr) ClosePrinter(h);
  }
  OpenPrinter(const OpenPrinter&) = delete;
  OpenPrinter& operator=(const OpenPrinter&) = delete;
};

// Runs use with a full settings context of kind over the printer (opened
// with access) inside an attached settings library, then releases the context
// through the cache; use's exit code, or kFailed after saying why when the
// printer or its settings cannot be had. With --verbose it says which caller
// kind and user it acted as.
int WithSettings(const std::string& printer, ACCESS_MASK access, CallerKind kind,
                 const std::function<int(SettingsContext* ctx, HANDLE printer)>& use);

// What a settings-file status means to a person.
std::string SettingsFileStatusText(std::uint32_t status);

// An item's value as a person reads it: a number in decimal (signed for the
// signed kinds), a text in quotes.
std::string ItemValueText(SettingsContext* ctx, const SettingsItem* item);

// Prints the items whose value differs from the block copy, with both
// values, and their number.
void ListChanges(SettingsContext* ctx, const std::vector<BYTE>& before);

}  // namespace kvdlhost
