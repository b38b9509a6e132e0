// The settings library inside the host: a settings context of a printer, the
// text of a settings-file status and the list of what an operation changed.
#include "printer_context.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::string U(std::u16string_view s) { return plat::ToUtf8(s); }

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

}  // namespace

LightPrinterContext::LightPrinterContext(const std::string& name) {
  CtxProcessAttach(CtxLibraryHost::Api);
  std::u16string w = plat::FromUtf8(name);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(w.data(), &printer, &defaults)) {
    printer = nullptr;
    return;
  }
  ctx = CtxCreate(printer, printer, nullptr, kBuildTypeLight, static_cast<std::int32_t>(CallerKindDrvApi), 0,
                  nullptr);
  if (ctx != nullptr && ctx->block == nullptr) {
    ctx->block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    if (ctx->block != nullptr) DmInitSectionOffsets(ctx->block);
  }
}

LightPrinterContext::~LightPrinterContext() {
  if (ctx != nullptr) CtxRelease(ctx, CtxReleaseDestroy);
  if (printer != nullptr) ClosePrinter(printer);
  CtxProcessDetach();
}

void AttachSettingsLibrary() {
  static bool attached = false;
  if (!attached) CtxProcessAttach(CtxLibraryHost::Api);
  attached = true;
}

PrinterContext::~PrinterContext() {
  FontFreeItemLists(ctx);
  if (printer != nullptr) ClosePrinter(printer);
}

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

std::string SettingsFileStatusText(std::uint32_t status) {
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

void ListChanges(SettingsContext* ctx, const std::vector<BYTE>& before) {
  std::vector<BYTE> after(ctx->block, ctx->block + before.size());
  int changed = 0;
  for (int row = 0; row < ctx->items->count; ++row) {
    SettingsItem* item = &ctx->items->rows[row];
    if (item->side == nullptr || item->side->name == nullptr || IsBufferKind(ItemTypeKind(item->type))) continue;
    // A secret item's value is never shown, not even as a change.
    if (CtxIsSecretItem(item->id)) continue;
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

}  // namespace kvdlhost
