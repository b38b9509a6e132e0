// kvdlhost preset PRINTER list | add FILE NAME [COMMENT] | apply INDEX | clear |
// install-shipped: the printer's preset list in the settings ini, applying a
// preset to a full settings context of the printer (what it changed is listed;
// nothing stored changes), and importing the shipped presets its installer
// list names.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// Converts up to the first NUL character, since only the c_str() pointer is passed on.
std::string U8(const std::u16string& s) { return plat::ToUtf8(s.c_str()); }

// The kind picks which part of a preset is read: 0 is the settings file, 1 the name and 2 the
// comment. The index and kind are turned into a key first, and the value is then read under that
// key for the context's printer.
std::u16string PresetValue(SettingsContext* ctx, std::int32_t index, int kind) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, kind);
  return PrsReadPrinterValue(ctx, key);
}

// Entries are numbered from 0, and the number printed is the INDEX that apply takes.
int List(SettingsContext* ctx) {
  const std::int32_t n = PrsGetPresetCount(ctx);
  std::printf("%d preset%s\n", n, n == 1 ? "" : "s");
  for (std::int32_t i = 0; i < n; ++i) {
    std::printf("  %-3d %-24s %s", i, U8(PresetValue(ctx, i, 1)).c_str(), U8(PresetValue(ctx, i, 0)).c_str());
    const std::u16string comment = PresetValue(ctx, i, 2);
    if (!comment.empty()) std::printf("  (%s)", U8(comment).c_str());
    std::printf("\n");
  }
  return kOk;
}

// Relies on Preset having checked the argument count: args[2] and args[3] are present, and only
// the comment in args[4] may be absent, in which case it is stored as empty text.
int Add(SettingsContext* ctx, const std::string& printerName, const Args& args) {
  const std::u16string file = plat::FromUtf8(args[2]), name = plat::FromUtf8(args[3]);
  const std::u16string comment = args.size() > 4 ? plat::FromUtf8(args[4]) : u"";
  if (!IniIsDrivePath(file.c_str())) return Usage("preset add: FILE is a Windows path of the machine (C:\\...)");
  // The settings folder of a machine nobody has used the driver on yet.
  WCHAR dir[kMaxPathChars] = {};
  // The result is ignored because the call also fails when the folder already exists. Only the
  // last folder of the path is created, not its parents.
  if (CtxGetSettingsDir(dir, kMaxPathChars, ctx) > 0) CreateDirectoryW(dir, nullptr);
  // The count checked, the entry appended and the count read again under
  // the named mutex: another process's entry added meanwhile is neither
  // overwritten nor taken for this one.
  EnvDriverMutexScope lock(ctx);
  // The old count doubles as the index of the new entry: with 3 presets stored, the new one is
  // number 3 and the count must read 4 afterwards.
  const std::int32_t n = PrsGetPresetCount(ctx);
  if (n >= kStoredListMaxCount) {
    return Fail("the preset list of " + printerName + " is full (" + std::to_string(n) + " entries)");
  }
  // Clears any code left by earlier calls, such as the folder creation above, so that a failure
  // below does not report an unrelated error. If the code is still zero after a failure,
  // ERROR_WRITE_FAULT is reported instead.
  SetLastError(ERROR_SUCCESS);
  if (PrsAppendPreset(ctx, file.c_str(), name.c_str(), comment.c_str()) == 0 || PrsGetPresetCount(ctx) != n + 1) {
    const DWORD err = GetLastError();
    return Fail("cannot write the preset list of " + printerName + " into " + U8(CtxGetSettingsIniPath(ctx)),
                err != ERROR_SUCCESS ? err : ERROR_WRITE_FAULT);
  }
  std::printf("added preset %d (%s) to %s\n", n, args[3].c_str(), printerName.c_str());
  return kOk;
}

int Apply(SettingsContext* ctx, const std::string& printerName, const std::string& indexText) {
  char* end = nullptr;
  const long parsed = std::strtol(indexText.c_str(), &end, 10);
  // Empty text needs its own test, because strtol then leaves end on the terminating NUL just as a
  // full parse does. "2x" stops at the x and is refused, and the range is checked before the value
  // is narrowed to 32 bits.
  if (indexText.empty() || *end != 0 || parsed < 0 || parsed >= kPresetSnapshotSlots) {
    return Usage("preset apply: INDEX is a number from 0 to 15");
  }
  const auto index = static_cast<std::int32_t>(parsed);
  const std::u16string file = PresetValue(ctx, index, 0);
  // An index can pass the number check and still name nothing: with 3 presets stored, 3 is refused
  // here, as is an entry whose file is empty.
  if (index >= PrsGetPresetCount(ctx) || file.empty()) return Fail("printer " + printerName + " has no preset " + indexText);
  // The block is copied before the preset is applied, because ListChanges needs the old bytes to
  // compare with.
  const std::vector<BYTE> before(ctx->block, ctx->block + CtxGetSettingsBlockSize());
  PrsApplyPresetIndex(ctx, index);
  // The outcome is taken from the context's last ini error, where 0 means success, so it is read
  // before any further call on the context.
  const std::uint32_t status = CtxGetLastIniError(ctx);
  int rc = kOk;
  if (status != 0) {
    rc = Fail("cannot apply preset " + indexText + " from " + U8(file) + ": " + SettingsFileStatusText(status));
  } else {
    std::printf("applied preset %d (%s) from %s\n", index, U8(PresetValue(ctx, index, 1)).c_str(), U8(file).c_str());
    ListChanges(ctx, before);
  }
  return rc;
}

// Checks the listed presets against the installer's list again and imports
// the shipped settings files the list names.
int InstallShipped(SettingsContext* ctx, const std::string& printerName) {
  WCHAR list[kMaxPathChars] = {};
  // The path found here serves the early exit and the messages; the import below is given only the
  // context.
  if (QstGetDefaultQstPath(list, ctx) == 0) {
    return Fail("printer " + printerName +
                " names no installer preset list (DefaultQst in the settings ini, a file in the driver or "
                "settings folder)");
  }
  // Must be read before the import to report the earlier count; List prints the count that
  // results.
  const std::int32_t before = PrsGetPresetCount(ctx);
  const std::string section = U8(IniGetLangSection(ctx));
  const int result = QstInstallShippedPresets(ctx, 0);
  if (result == 0) {
    return Fail("cannot install the shipped presets of " + printerName + ": the list " + U8(list) + " (section " +
                section + ") or a file it names cannot be read");
  }
  std::printf("installed the shipped presets of %s from %s (%d before)\n", printerName.c_str(), U8(list).c_str(),
              before);
  return List(ctx);
}

}  // namespace

int Preset(const Args& args) {
  if (args.size() < 2) return Usage("preset: PRINTER and an action are needed");
  const std::string& printerName = args[0];
  const std::string& action = args[1];
  const std::size_t extra = args.size() - 2;
  // The argument count is settled before the printer is opened, so the actions can index args
  // directly. For add, FILE and NAME make extra 2, and a COMMENT makes it 3.
  const bool known = (action == "list" && extra == 0) || (action == "clear" && extra == 0) ||
                     (action == "install-shipped" && extra == 0) || (action == "apply" && extra == 1) ||
                     (action == "add" && (extra == 2 || extra == 3));
  if (!known) return Usage("preset: unknown action or wrong arguments: " + action);

  return WithSettings(printerName, PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
    if (CtxGetSettingsIniPath(ctx)[0] == 0) return Fail("printer " + printerName + " has no settings folder");
    if (action == "list") return List(ctx);
    if (action == "add") return Add(ctx, printerName, args);
    if (action == "apply") return Apply(ctx, printerName, args[2]);
    if (action == "install-shipped") return InstallShipped(ctx, printerName);
    // Only clear reaches this point, as the other known actions have returned. The count is taken
    // first because the message tells how many entries were there before clearing.
    const std::int32_t n = PrsGetPresetCount(ctx);
    PrsClearPresets(ctx);
    std::printf("cleared the preset list of %s (%d entr%s)\n", printerName.c_str(), n, n == 1 ? "y" : "ies");
    return kOk;
  });
}

}  // namespace kvdlhost
