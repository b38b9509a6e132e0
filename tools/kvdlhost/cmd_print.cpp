// kvdlhost print: plays a page script through a printer device context, as
// an application, the spooler and the graphics engine would, and hands over
// the job's bytes; --device, --escapes and --events show what the device
// was, what the escapes answered and which document events the interface
// DLL answered (with the escape-122 rows it sent).
#include <sys/stat.h>

#include <cstdio>
#include <iterator>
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
constexpr std::size_t kRowBytes = plat::player::kEscapeRowBytes;

std::string Hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// A GDIINFO size in millimetres: given as is, or, when negative, as
// micrometres (to three decimals, trailing zeros dropped).
std::string Millimetres(ULONG size) {
  const auto v = static_cast<LONG>(size);
  if (v >= 0) return std::to_string(v);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.3f", -static_cast<double>(v) / 1000.0);
  std::string mm = buf;
  mm.erase(mm.find_last_not_of('0') + 1);
  if (mm.back() == '.') mm.pop_back();
  return mm;
}

void PrintDevice(const GDIINFO& g, const DEVINFO& d) {
  std::printf("device: %ux%u dots at %ux%u dpi, %u bits x %u planes, %u colours, technology %u\n", g.ulHorzRes,
              g.ulVertRes, g.ulLogPixelsX, g.ulLogPixelsY, g.cBitsPixel, g.cPlanes, g.ulNumColors, g.ulTechnology);
  std::printf("device: page %dx%d dots, printable offset %d,%d, size %sx%s mm, GDIINFO version %s\n",
              g.szlPhysSize.cx, g.szlPhysSize.cy, g.ptlPhysOffset.x, g.ptlPhysOffset.y,
              Millimetres(g.ulHorzSize).c_str(), Millimetres(g.ulVertSize).c_str(), Hex(g.ulVersion).c_str());
  std::printf("device: graphics caps %s, caps2 %s, dither format %u, halftone pattern %u, %s palette\n",
              Hex(d.flGraphicsCaps).c_str(), Hex(d.flGraphicsCaps2).c_str(), d.iDitherFormat, g.ulHTPatternSize,
              d.hpalDefault ? "a default" : "no");
}

// An escape-122 block, one line a row up to the end row.
void PrintRows(const std::vector<BYTE>& block) {
  for (std::size_t at = 0; at + kRowBytes <= block.size(); at += kRowBytes) {
    WORD id = static_cast<WORD>(block[at] | block[at + 1] << 8);
    WORD sid = static_cast<WORD>(block[at + 2] | block[at + 3] << 8);
    if (!id) break;
    std::u16string text;
    for (std::size_t i = at + 4; i + 1 < at + kRowBytes; i += 2) {
      char16_t c = static_cast<char16_t>(block[i] | block[i + 1] << 8);
      if (!c) break;
      text += c;
    }
    std::printf("  row %u string %u \"%s\"\n", id, sid, plat::ToUtf8(text).c_str());
  }
}

const char* EventName(int event) {
  static const char* const kNames[] = {"",          "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE", "RESETDCPOST",
                                       "STARTDOCPRE", "STARTPAGE",  "ENDPAGE",      "ENDDOCPRE",  "ABORTDOC",
                                       "DELETEDC",  "ESCAPE",      "ENDDOCPOST",   "STARTDOCPOST"};
  return event > 0 && event < static_cast<int>(std::size(kNames)) ? kNames[event] : "unknown";
}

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
  bool device = false, escapes = false, events = false, listNames = false;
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
    else if (a[i] == "--device") device = true;
    else if (a[i] == "--escapes") escapes = true;
    else if (a[i] == "--events") events = true;
    else if (a[i] == "--set") {
      std::string item;
      if (!value(item)) return Usage("print: --set needs NAME=VALUE");
      if (item == "list") {
        listNames = true;
        continue;
      }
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
  if (listNames) return ListSettingNames(printer);
  if (script.empty()) return Usage("print needs --script FILE");

  std::string text;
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
  // The job's bytes are copied out as the document ends: the spooler then
  // prints the job and deletes its spool file.
  options.jobCopy = out;
  SettingsApplied applied;
  // A setting refused names the item and the reason; no system error
  // belongs to it.
  bool refused = false;
  options.applySettings = [&](std::vector<BYTE>& devmode, const std::vector<plat::player::SettingValue>& items,
                              std::string& why) {
    refused = !ApplyPrintSettings(printer, devmode, items, applied, why);
    return !refused;
  };
  plat::player::PlayReport report;
  plat::player::PlayError error;
  bool played = plat::player::PlayScript(parsed, options, report, error);
  // What the play saw is shown even when it failed: it tells how far it got.
  if (device && report.gdi.ulVersion) PrintDevice(report.gdi, report.devinfo);
  if (escapes)
    for (const auto& e : report.escapes)
      std::printf("escape %u: %d, %zu bytes out\n", e.escape, e.result, e.output.size());
  if (events) {
    if (report.events.empty()) std::printf("no document events\n");
    for (const auto& e : report.events) {
      std::printf("event %d %s: %d\n", e.event, EventName(e.event), e.answer);
      PrintRows(e.escape122);
    }
  }
  if (!played) {
    std::string what = "printer " + printer + ": " + error.what;
    return error.code && !refused ? Fail(what, error.code) : Fail(what);
  }

  // Each setting with the value the job uses, and what replaced it; then the
  // commands of the job they changed.
  for (const SettingOutcome& o : applied.items) {
    if (o.why.empty()) {
      std::printf("setting %s=%s\n", o.name.c_str(), o.asked.c_str());
    } else {
      std::printf("setting %s=%s replaced by %s: %s\n", o.name.c_str(), o.asked.c_str(), o.used.c_str(),
                  o.why.c_str());
    }
  }
  if (!applied.items.empty()) {
    std::string changes;
    for (const std::string& c : applied.commandChanges) changes += (changes.empty() ? "" : ", ") + c;
    std::printf("job commands the settings change: %s\n", changes.empty() ? "none" : changes.c_str());
  }
  std::printf("printed %u pages of %s on %s: job %u, %llu bytes\n", report.pages, script.c_str(), printer.c_str(),
              report.jobId, static_cast<unsigned long long>(report.bytes));
  // A script without pages makes no job: there is nothing to write.
  if (report.spoolFile.empty()) {
    if (out.empty()) return kOk;
    return Fail("script " + script + " has no pages and made no job: nothing written to " + out);
  }
  // A printer that keeps printed jobs keeps the spool file; else the
  // spooler deleted it when the job printed.
  struct stat st {};
  const bool kept = stat(report.spoolFile.c_str(), &st) == 0;
  std::printf("spool file: %s%s\n", plat::ToUtf8(plat::UnmapPath(report.spoolFile)).c_str(),
              kept ? "" : " (deleted when the job printed)");
  if (out.empty()) return kOk;
  std::printf("job written to %s\n", out.c_str());
  return kOk;
}

}  // namespace kvdlhost
