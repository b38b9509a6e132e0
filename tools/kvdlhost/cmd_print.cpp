// kvdlhost print: plays a page script through a printer's graphics DLL as the
// spooler and the graphics engine would, and hands over the job's bytes.
#include <cstdio>
#include <string>

#include "host.h"
#include "print_settings.h"
#include "platform/files/file_replace.h"
#include "platform/player/player.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// Scripts above this size are refused before they are read.
constexpr std::uint64_t kMaxScriptBytes = 64u << 20;

}  // namespace

int ReadScriptFile(const std::string& script, std::string& text) {
  DWORD err = 0;
  if (int rc = RequireRegularFile(script, "script " + script)) return rc;
  if (std::FILE* f = std::fopen(script.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxScriptBytes)
      return Fail("script " + script + " is above 64 MB", ERROR_FILE_TOO_LARGE);
  }
  if (!plat::ReadHostFile(script, text, err)) return Fail("cannot read script " + script, err);
  return kOk;
}

int Print(const Args& a) {
  std::string printer, script, out;
  std::vector<plat::player::SettingValue> settings;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size() || !into.empty()) return false;
      into = a[++i];
      return !into.empty();
    };
    bool ok = true;
    if (a[i] == "--script") ok = value(script);
    else if (a[i] == "--out") ok = value(out);
    else if (a[i] == "--set") {
      std::string item;
      if (!value(item)) return Usage("print: --set needs NAME=VALUE");
      std::size_t eq = item.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == item.size())
        return Usage("print: --set takes NAME=VALUE, not '" + item + "'");
      settings.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    else if (printer.empty() && !a[i].empty() && a[i][0] != '-') printer = a[i];
    else ok = false;
    if (!ok) return Usage("print: bad argument " + a[i]);
  }
  if (printer.empty()) return Usage("print needs a printer name");
  if (script.empty()) return Usage("print needs --script FILE");

  std::string text;
  DWORD err = 0;
  if (int rc = ReadScriptFile(script, text)) return rc;
  if (!out.empty())
    if (int rc = RequireRegularFile(out, "output file " + out, true)) return rc;

  plat::player::Script parsed;
  std::string parseError;
  if (!plat::player::ParseScript(text, parsed, parseError)) return Fail("script " + script + ": " + parseError);
  // --set items and the script's setting lines go through the settings
  // library onto the printer's current DEVMODE.
  plat::player::PlayOptions options(plat::FromUtf8(printer), {});
  options.settings = settings;
  std::vector<std::string> applied;
  options.applySettings = [&](std::vector<BYTE>& devmode, const std::vector<plat::player::SettingValue>& items,
                              std::string& why) { return ApplyPrintSettings(printer, devmode, items, applied, why); };
  plat::player::PlayReport report;
  plat::player::PlayError error;
  if (!plat::player::PlayScript(parsed, options, report, error)) {
    std::string what = "printer " + printer + ": " + error.what;
    return error.code ? Fail(what, error.code) : Fail(what);
  }

  for (const auto& item : applied) std::printf("setting %s\n", item.c_str());
  std::printf("printed %u pages of %s on %s: job %u, %llu bytes\n", report.pages, script.c_str(), printer.c_str(),
              report.jobId, static_cast<unsigned long long>(report.bytes));
  if (report.spoolFile.empty()) return kOk;  // a script without pages makes no job
  std::printf("spool file: %s\n", plat::ToUtf8(plat::UnmapPath(report.spoolFile)).c_str());
  if (out.empty()) return kOk;
  std::string bytes;
  if (!plat::ReadHostFile(report.spoolFile, bytes, err)) return Fail("cannot read the spool file of job " + std::to_string(report.jobId), err);
  if (!plat::ReplaceHostFile(out, bytes, err)) return Fail("cannot write " + out, err);
  std::printf("job written to %s\n", out.c_str());
  return kOk;
}

}  // namespace kvdlhost
