// kvdlhost settings-file PRINTER save|load FILE: saves a printer's settings
// into a settings file, or loads one into a settings context of the printer
// and lists what it changed. The settings library runs inside the host, as
// it runs inside the driver's DLLs, on a context over the printer's model
// description and stored settings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "host.h"
#include "model_context.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::string U(std::u16string_view s) { return plat::ToUtf8(s); }

// The settings library of the host process, attached once.
void AttachSettingsLibrary() {
  static bool attached = false;
  if (!attached) CtxProcessAttach(CtxLibraryHost::Api);
  attached = true;
}

// A printer handle and a settings context over it: the printer's model
// description compiled, then the printer's stored settings loaded into it.
struct PrinterContext {
  HANDLE printer = nullptr;
  ModelContext model;
  SettingsContext* ctx = &model.ctx;
  ~PrinterContext() {
    FontFreeItemLists(ctx);
    if (printer != nullptr) ClosePrinter(printer);
  }
};

int OpenPrinterContext(const std::string& name, PrinterContext& p) {
  std::u16string printerName = plat::FromUtf8(name);
  if (!OpenPrinterW(printerName.data(), &p.printer, nullptr)) return Fail("cannot open printer " + name, GetLastError());
  DWORD need = 0;
  GetPrinterDriverW(p.printer, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> driver(need);
  if (need == 0 || !GetPrinterDriverW(p.printer, nullptr, 3, driver.data(), need, &need))
    return Fail("cannot read the driver of printer " + name, GetLastError());
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
  if (di->pDataFile == nullptr) return Fail("printer " + name + " has no model description");
  if (int rc = OpenModelContext(plat::ToUtf8(di->pDataFile), p.model)) return rc;
  p.ctx->printer = p.printer;
  p.ctx->work->useMutex = 1;
  SyncOpenItems(p.ctx);
  return kOk;
}

// What a settings-file status means to a person.
std::string StatusText(std::uint32_t status) {
  switch (static_cast<QstStatus>(status)) {
    case QstStatus::Ok:
      return "some settings are missing from the file";
    case QstStatus::HeaderMismatch:
      return "the file was written by another driver version, machine or display language";
    case QstStatus::Unreadable:
      return "the file cannot be read";
    case QstStatus::OptionsMismatch:
      return "its settings differ from the options the administrator locked";
  }
  return ErrorText(status);
}

// An item's value as text: numbers in decimal, texts as they stand.
std::string ValueText(SettingsContext* ctx, const SettingsItem* item) {
  if (IsTextKind(ItemTypeKind(item->type))) {
    WCHAR text[1100] = {};
    CtxGetItemText(ctx, item, text, std::size(text));
    return "\"" + U(text) + "\"";
  }
  const ValueKind kind = ItemTypeKind(item->type);
  const auto value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
  if (kind == ValueKind::Signed8 || kind == ValueKind::Signed16 || kind == ValueKind::Word32)
    return std::to_string(static_cast<std::int32_t>(value));
  return std::to_string(value);
}

// The items whose value differs from the block copy, with both values.
void ListChanges(SettingsContext* ctx, const std::vector<BYTE>& before) {
  std::vector<BYTE> after(ctx->block, ctx->block + before.size());
  int changed = 0;
  for (int row = 0; row < ctx->items->count; ++row) {
    SettingsItem* item = &ctx->items->rows[row];
    if (item->side == nullptr || item->side->name == nullptr || IsBufferKind(ItemTypeKind(item->type))) continue;
    std::memcpy(ctx->block, before.data(), before.size());
    const std::string old = ValueText(ctx, item);
    std::memcpy(ctx->block, after.data(), after.size());
    const std::string now = ValueText(ctx, item);
    if (old == now) continue;
    std::printf("%s: %s -> %s\n", U(item->side->name).c_str(), old.c_str(), now.c_str());
    ++changed;
  }
  std::printf("%d setting%s changed\n", changed, changed == 1 ? "" : "s");
}

}  // namespace

int SettingsFile(const Args& a) {
  if (a.size() != 3 || (a[1] != "save" && a[1] != "load")) return Usage("settings-file needs PRINTER save|load FILE");
  const std::string& name = a[0];
  const std::string& file = a[2];
  const std::u16string path = plat::FromUtf8(file);
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\')
    return Usage("settings file '" + file + "' is not a Windows path of the machine (C:\\...)");

  AttachSettingsLibrary();
  PrinterContext p;
  if (int rc = OpenPrinterContext(name, p)) return rc;

  if (a[1] == "save") {
    if (QstSaveSettings(p.printer, path.c_str(), 0, p.ctx) != 1)
      return Fail("cannot save the settings of " + name + " to " + file + ": " +
                  StatusText(p.ctx->work->lastIniError));
    std::printf("saved the settings of %s to %s\n", name.c_str(), file.c_str());
    return kOk;
  }
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Fail("cannot load settings file " + file, GetLastError());
  const std::vector<BYTE> before(p.ctx->block, p.ctx->block + CtxGetSettingsBlockSize());
  const int loaded = QstLoadSettings(p.printer, path.c_str(), 0, p.ctx);
  const std::uint32_t status = p.ctx->work->lastIniError;
  // A file of another header loads nothing but answers success; the status
  // tells.
  if (loaded != 1 || status != 0)
    return Fail("cannot load settings file " + file + " into " + name + ": " + StatusText(status));
  ListChanges(p.ctx, before);
  return kOk;
}

}  // namespace kvdlhost
