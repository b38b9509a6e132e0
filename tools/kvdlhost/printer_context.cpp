// The settings library inside the host: a printer opened as the driver opens
// it, the text of a settings-file status and the list of what an operation
// changed.
#include "printer_context.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::string U(std::u16string_view s) { return plat::ToUtf8(s); }

// The settings library attached to this process for one command, as a DLL
// that links it would be; the detach destroys the contexts parked in the
// cache.
struct Library {
  Library() { CtxProcessAttach(CtxLibraryHost::Api); }
  ~Library() { CtxProcessDetach(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

// The names of the caller kinds the host plays, for --verbose.
struct KindName {
  std::uint32_t kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {CallerKindUi, "UI"},
    {CallerKindDocNoUi, "document properties"},
    {CallerKindDrvApi, "settings API"},
};

std::string KindText(std::uint32_t kind) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", kind);
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return std::string(k.name) + " (" + hex + ")";
  }
  return hex;
}

}  // namespace

std::string ItemValueText(SettingsContext* ctx, const SettingsItem* item) {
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

int WithSettings(const std::string& printer, ACCESS_MASK access, CallerKind kind,
                 const std::function<int(SettingsContext* ctx, HANDLE printer)>& use) {
  // The printer handle outlives the library: a parked context holds it until
  // the detach destroys the context.
  OpenPrinter p(printer, access);
  if (p.h == nullptr) return Fail("cannot open printer " + printer, GetLastError());
  Library library;
  SetLastError(ERROR_SUCCESS);
  SettingsContext* ctx =
      CtxCreate(p.h, p.h, nullptr, kBuildTypeFull, static_cast<std::int32_t>(kind), 0, nullptr);
  if (ctx == nullptr) {
    const DWORD err = GetLastError();
    return Fail("cannot build the settings of printer " + printer + " (is its model description installed?)",
                err != ERROR_SUCCESS ? err : ERROR_NOT_ENOUGH_MEMORY);
  }
  if (Verbose()) {
    std::fprintf(stderr, "kvdlhost: printer %s: settings context of caller kind %s, user %s\n", printer.c_str(),
                 KindText(ctx->work->callerKind).c_str(), U(ctx->work->creatorUser).c_str());
  }
  const int rc = use(ctx, p.h);
  CtxRelease(ctx, CtxReleaseNormal);
  return rc;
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
    const std::string old = ItemValueText(ctx, item);
    std::memcpy(ctx->block, after.data(), after.size());
    const std::string now = ItemValueText(ctx, item);
    if (old == now) continue;
    std::printf("%s: %s -> %s\n", U(item->side->name).c_str(), old.c_str(), now.c_str());
    ++changed;
  }
  std::printf("%d setting%s changed\n", changed, changed == 1 ? "" : "s");
}

}  // namespace kvdlhost
