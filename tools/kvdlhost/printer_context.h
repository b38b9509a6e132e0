// The settings library as it runs inside the driver's DLLs, run inside the
// host by the commands that work on a printer's settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model_context.h"
#include "platform/types.h"

namespace kvdlhost {

// The settings library of the host process, attached once.
void AttachSettingsLibrary();

// A printer handle and a settings context over it: the printer's model
// description compiled, then the printer's stored settings loaded into it.
struct PrinterContext {
  HANDLE printer = nullptr;
  ModelContext model;
  SettingsContext* ctx = &model.ctx;
  ~PrinterContext();
};
// Opens the printer and builds its context; kOk, or kFailed after saying why.
int OpenPrinterContext(const std::string& name, PrinterContext& p);

// A light settings context of a printer, without its model: enough for the
// settings ini and the items whose values live in a zeroed settings block.
// The library is attached for its lifetime; ctx is null when the printer or
// the context cannot be had.
struct LightPrinterContext {
  HANDLE printer = nullptr;
  SettingsContext* ctx = nullptr;
  explicit LightPrinterContext(const std::string& name);
  ~LightPrinterContext();
  LightPrinterContext(const LightPrinterContext&) = delete;
  LightPrinterContext& operator=(const LightPrinterContext&) = delete;
};

// What a settings-file status means to a person.
std::string SettingsFileStatusText(std::uint32_t status);

// Prints the items whose value differs from the block copy, with both
// values, and their number.
void ListChanges(SettingsContext* ctx, const std::vector<BYTE>& before);

}  // namespace kvdlhost
