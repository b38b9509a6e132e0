// kvdlhost preset PRINTER list | add FILE NAME [COMMENT] | apply INDEX | clear |
// install-shipped:
// the printer's preset list in the settings ini, and applying a preset to a
// fresh context of the printer's model (the preset items it changed are
// printed).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "host.h"
#include "model_context.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::string U8(const std::u16string &s) { return plat::ToUtf8(s.c_str()); }

std::u16string PresetValue(SettingsContext *ctx, std::int32_t index, int kind) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, kind);
  return PrsReadPrinterValue(ctx, key);
}

// What a settings-file status means to a person.
std::string StatusText(DWORD status) {
  switch (static_cast<QstStatus>(status)) {
    case QstStatus::HeaderMismatch:
      return "the file is missing or was not written for this driver";
    case QstStatus::Unreadable:
      return "the file cannot be read";
    case QstStatus::OptionsMismatch:
      return "its settings differ from the administrator's locked settings";
    default:
      return ErrorText(status);
  }
}

// The printer's model description (its driver's data file).
std::string ModelFileOf(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  if (need == 0)
    return {};
  std::vector<BYTE> buf(need);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), need, &need))
    return {};
  const auto *di = reinterpret_cast<const DRIVER_INFO_3W *>(buf.data());
  return di->pDataFile != nullptr ? plat::ToUtf8(di->pDataFile) : std::string();
}

int List(SettingsContext *ctx) {
  const std::int32_t n = PrsGetPresetCount(ctx);
  std::printf("%d preset%s\n", n, n == 1 ? "" : "s");
  for (std::int32_t i = 0; i < n; ++i) {
    std::printf("  %-3d %-24s %s", i, U8(PresetValue(ctx, i, 1)).c_str(),
                U8(PresetValue(ctx, i, 0)).c_str());
    const std::u16string comment = PresetValue(ctx, i, 2);
    if (!comment.empty())
      std::printf("  (%s)", U8(comment).c_str());
    std::printf("\n");
  }
  return kOk;
}

int Apply(ModelContext &m, const std::string &printerName, HANDLE printer,
          const std::string &indexText) {
  SettingsContext *ctx = &m.ctx;
  char *end = nullptr;
  const long index = std::strtol(indexText.c_str(), &end, 10);
  if (indexText.empty() || *end != 0 || index < 0 ||
      index >= kPresetSnapshotSlots) {
    return Usage("preset apply: INDEX is a number from 0 to 15");
  }
  const std::string model = ModelFileOf(printer);
  if (model.empty())
    return Fail("cannot read the driver of printer " + printerName,
                GetLastError());
  if (int rc = OpenModelContext(model, m))
    return rc;
  const std::u16string file =
      PresetValue(ctx, static_cast<std::int32_t>(index), 0);
  if (static_cast<std::int32_t>(index) >= PrsGetPresetCount(ctx) ||
      file.empty()) {
    return Fail("printer " + printerName + " has no preset " + indexText);
  }
  if (JobSideCreate(ctx) == 0)
    return Fail("cannot apply preset " + indexText + ": out of memory");
  const std::vector<BYTE> before(ctx->block, ctx->block + kSettingsBlockSize);
  PrsApplyPresetIndex(ctx, static_cast<std::int32_t>(index));
  const DWORD status = CtxGetLastIniError(ctx);
  int changed = 0;
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    SettingsItem &item = ctx->items->rows[i];
    BYTE *addr = CtxGetItemAddress(ctx, &item);
    if ((item.flags & kPresetSnapshotItemFlags) == 0 || addr == nullptr)
      continue;
    if (std::memcmp(addr, before.data() + (addr - ctx->block),
                    ItemTypeSize(item.type)) == 0)
      continue;
    ++changed;
    const WCHAR *name =
        CtxGetItemName(ctx, static_cast<std::uint16_t>(item.id));
    std::printf("  %-32s %llu\n",
                name != nullptr ? plat::ToUtf8(name).c_str() : "?",
                static_cast<unsigned long long>(CtxReadItemValue(ctx, &item)));
  }
  JobSideFree(ctx);
  if (status != 0) return Fail("cannot apply preset " + indexText + " from " + U8(file) + ": " + StatusText(status));
  std::printf("applied preset %ld (%s) from %s: %d item%s changed\n", index,
              U8(PresetValue(ctx, static_cast<std::int32_t>(index), 1)).c_str(),
              U8(file).c_str(), changed, changed == 1 ? "" : "s");
  return kOk;
}

// Checks the listed presets against the installer's list again and imports
// the shipped settings files the list names.
int InstallShipped(ModelContext &m, const std::string &printerName, HANDLE printer) {
  SettingsContext *ctx = &m.ctx;
  const std::string model = ModelFileOf(printer);
  if (model.empty())
    return Fail("cannot read the driver of printer " + printerName, GetLastError());
  if (int rc = OpenModelContext(model, m))
    return rc;
  WCHAR list[kMaxPathChars] = {};
  if (QstGetDefaultQstPath(list, ctx) == 0)
    return Fail("printer " + printerName +
                " names no installer preset list (DefaultQst in the settings ini, a file in the driver or "
                "settings folder)");
  if (JobSideCreate(ctx) == 0)
    return Fail("cannot install the shipped presets: out of memory");
  const std::int32_t before = PrsGetPresetCount(ctx);
  const std::string section = U8(IniGetLangSection(ctx));
  const int result = QstInstallShippedPresets(ctx, 0);
  JobSideFree(ctx);
  if (result == 0)
    return Fail("cannot install the shipped presets of " + printerName + ": the list " + U8(list) +
                " (section " + section +
                ") or a file it names cannot be read");
  std::printf("installed the shipped presets of %s from %s (%d before)\n", printerName.c_str(), U8(list).c_str(),
              before);
  return List(ctx);
}

} // namespace

int Preset(const Args &args) {
  if (args.size() < 2)
    return Usage("preset: PRINTER and an action are needed");
  const std::string &printerName = args[0];
  const std::string &action = args[1];
  const std::size_t extra = args.size() - 2;
  const bool known = (action == "list" && extra == 0) ||
                     (action == "clear" && extra == 0) ||
                     (action == "install-shipped" && extra == 0) ||
                     (action == "apply" && extra == 1) ||
                     (action == "add" && (extra == 2 || extra == 3));
  if (!known)
    return Usage("preset: unknown action or wrong arguments: " + action);

  std::u16string wname = plat::FromUtf8(printerName);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(wname.data(), &printer, &defaults))
    return Fail("cannot open printer " + printerName, GetLastError());
  CtxProcessAttach(CtxLibraryHost::Api);
  int rc = kOk;
  {
    ModelContext m;
    SettingsContext *ctx = &m.ctx;
    ctx->printer = printer;
    if (ctx->work == nullptr || ctx->block == nullptr) {
      rc = Fail("preset: out of memory");
    } else if (CtxGetSettingsIniPath(ctx)[0] == 0) {
      rc = Fail("printer " + printerName + " has no settings folder");
    } else if (action == "list") {
      rc = List(ctx);
    } else if (action == "clear") {
      const std::int32_t n = PrsGetPresetCount(ctx);
      PrsClearPresets(ctx);
      std::printf("cleared the preset list of %s (%d entr%s)\n",
                  printerName.c_str(), n, n == 1 ? "y" : "ies");
    } else if (action == "add") {
      const std::u16string file = plat::FromUtf8(args[2]),
                           name = plat::FromUtf8(args[3]);
      const std::u16string comment = extra == 3 ? plat::FromUtf8(args[4]) : u"";
      if (!IniIsDrivePath(file.c_str())) {
        rc = Usage(
            "preset add: FILE is a Windows path of the machine (C:\\...)");
      } else {
        // The settings folder of a machine nobody has used the driver on yet.
        WCHAR dir[kMaxPathChars] = {};
        if (CtxGetSettingsDir(dir, kMaxPathChars, ctx) > 0) CreateDirectoryW(dir, nullptr);
        const std::int32_t n = PrsGetPresetCount(ctx);
        if (n >= kStoredListMaxCount) {
          rc = Fail("the preset list of " + printerName + " is full (" +
                    std::to_string(n) + " entries)");
        } else if (PrsAppendPreset(ctx, file.c_str(), name.c_str(),
                                   comment.c_str()),
                   PrsGetPresetCount(ctx) != n + 1) {
          rc = Fail("cannot write the preset list of " + printerName + " (" +
                    U8(CtxGetSettingsIniPath(ctx)) + ")");
        } else {
          std::printf("added preset %d (%s) to %s\n", n, args[3].c_str(),
                      printerName.c_str());
        }
      }
    } else if (action == "install-shipped") {
      rc = InstallShipped(m, printerName, printer);
    } else {
      rc = Apply(m, printerName, printer, args[2]);
    }
  }
  CtxProcessDetach();
  ClosePrinter(printer);
  return rc;
}

} // namespace kvdlhost
