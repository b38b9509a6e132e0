// kvdlhost api: the settings API as an application meets it. The driver
// directory's kvdlexc.dll is loaded by its full path through the loader, its
// exports are found by name, one handle is enabled on the printer and
// initialised at a level, the steps run on that handle, and it is disabled.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd_api_caps.h"
#include "cmd_api_devmode.h"
#include "cmd_api_set.h"
#include "cmd_api_status.h"
#include "code64/exclude/kvdlexc.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// The pointer types come from the declarations in kvdlexc.h through decltype, so a changed
// prototype there changes the calls here too. A pointer stays null when its export is not found,
// and Api goes on only when all five are set.
struct ApiExports {
  decltype(&KVDLDrvCheckAPIVer) check = nullptr;
  decltype(&KVDLDrvEnable) enable = nullptr;
  decltype(&KVDLDrvInit) init = nullptr;
  decltype(&KVDLDrvDisable) disable = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
};

// Owns one loaded library and frees it on every way out of the scope. Function pointers taken from
// the library die with it, so a Module has to outlive their last use, and a copy would free the
// same handle twice.
struct Module {
  HMODULE h = nullptr;
  ~Module() {
    if (h != nullptr) FreeLibrary(h);
  }
};

// What a last-error code means to a person.
const char* LastErrorText(std::int32_t code) {
  // The texts are only for the printed line; no decision hangs on them. Code -1 is an answer too,
  // not a failure of the query.
  switch (code) {
    case -1: return "no last error is kept below API level 9";
    case KvdlErrNone: return "no error since the handle was enabled";
    case KvdlErrDevmodeRequest: return "the DEVMODE request flags name no known request";
    case KvdlErrNotSupported: return "the item is not supported";
    case KvdlErrNotThisModel: return "the capability does not apply to this model";
    case KvdlErrMissingPointer: return "a required pointer argument is missing";
    case KvdlErrVersion: return "the record version is too new or not allowed at this level";
    case KvdlErrInvalidValue: return "a value in the record is invalid or out of range";
    case KvdlErrFontMissing: return "the named font is not installed";
    case KvdlErrNoWatermark: return "no working watermark exists in the settings ini";
    case KvdlErrBadFile: return "a named file is not a full path, does not exist or has the wrong extension";
    case KvdlErrBadCharacters: return "a text holds characters that are not allowed";
    case KvdlErrCannotSetAtLevel: return "the sub-item cannot be set at this level";
    case KvdlErrCannotReadAtLevel: return "the sub-item cannot be read at this level";
    case KvdlErrNeedsAdmin: return "the change needs administrator rights or a readable job-control store";
    case KvdlErrConflict: return "the value conflicts with the current settings";
    case KvdlErrGeneral: return "general failure (the printer cannot be reopened, or a handler failed)";
    case KvdlErrUserMacro: return "refused while the user macro settings forbid it";
    case KvdlErrSettingsFile: return "a settings file cannot be loaded";
    case KvdlErrTerminalServer: return "refused in terminal-server mode";
    case 200: case 201: case 202: return "the device query failed";
    default: return "unknown code";
  }
}

// Takes a decimal number from -1000 to 1000 and writes level only on success. The text must be
// used up to its end: "12x" stops at the x and is refused. A number too big for long is clamped by
// strtol to its limit, which the range test then refuses.
bool ParseLevel(const std::string& s, std::int32_t& level) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < -1000 || v > 1000) return false;
  level = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// Returns the directory with its closing backslash, or an empty string on any failure. The first
// GetPrinterDriverW call passes no buffer and only learns the size; the second fills a buffer of
// that size.
std::u16string PrinterDriverDir(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buf(need + 1);
  if (need == 0 || !GetPrinterDriverW(printer, nullptr, 3, buf.data(), need, &need)) return u"";
  // pDriverPath points into buf, so the text is copied into a string before buf goes away.
  const WCHAR* path = reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pDriverPath;
  if (path == nullptr) return u"";
  std::u16string p(path);
  // The cut keeps the backslash: C:\d\x.dll gives C:\d\, and the caller can append a file name
  // directly.
  const std::size_t cut = p.rfind(u'\\');
  return cut == std::u16string::npos ? u"" : p.substr(0, cut + 1);
}

// On success the caller owns the returned module and must free it. rc is written only when null is
// returned, so the caller sets it beforehand. path is filled before the load and names the library
// in later messages.
HMODULE LoadPrinterApiDll(const std::string& printer, std::u16string& path, int& rc) {
  std::u16string dir;
  {
    std::u16string n = plat::FromUtf8(printer);
    HANDLE h = nullptr;
    if (!OpenPrinterW(n.data(), &h, nullptr)) {
      rc = Fail("cannot open printer " + printer, GetLastError());
      return nullptr;
    }
    // dir holds its own copy of the text, so the printer can be closed before the library is
    // loaded.
    dir = PrinterDriverDir(h);
    ClosePrinter(h);
  }
  if (dir.empty()) {
    rc = Fail("printer " + printer + ": its driver directory cannot be read");
    return nullptr;
  }
  path = dir + u"kvdlexc.dll";
  HMODULE dll = LoadLibraryW(path.c_str());
  if (dll == nullptr) rc = Fail("cannot load " + plat::ToUtf8(path), GetLastError());
  return dll;
}

// Works in two passes: all steps are split and checked first, then the library is loaded and the
// steps run. A mistyped last step is thus refused before an earlier set step has changed anything.
int Api(const Args& a) {
  // PRINTER [--level N] STEP [, STEP]...
  if (a.empty()) return Usage("api: PRINTER and at least one step are needed");
  const std::string printer = a[0];
  std::size_t i = 1;
  bool levelGiven = false;
  std::int32_t level = 0;
  if (i < a.size() && a[i] == "--level") {
    if (i + 1 >= a.size() || !ParseLevel(a[i + 1], level)) return Usage("api: --level needs a whole number");
    levelGiven = true;
    i += 2;
  }
  // Each step is its words up to the next ','.
  std::vector<Args> steps;
  // True at the start and after each comma, until a word opens the next step. The words level ,
  // caps 5 make two steps, of one and two words. The comma must be an argument of its own. No step
  // is ever empty, so step[0] can be read without a test.
  bool wantStep = true;
  for (; i < a.size(); ++i) {
    if (a[i] == ",") {
      if (wantStep) return Usage("api: a step is missing before ','");
      wantStep = true;
      continue;
    }
    if (wantStep) {
      steps.emplace_back();
      wantStep = false;
    }
    steps.back().push_back(a[i]);
  }
  // wantStep still being true here means that the last word was a comma.
  if (steps.empty() || wantStep) return Usage("api: a step is needed after the printer (and after each ',')");
  // The capability ids of each caps step, in the order of the steps.
  std::vector<std::vector<std::uint32_t>> capIds(steps.size());
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const Args& step = steps[s];
    // The order of the tests matters: "caps all" must be met before the general caps branch, which
    // would try to read "all" as a capability id. The run loop below tests in the same order, so a
    // step runs as the kind it was checked as.
    if (IsApiDevmodeStep(step)) {
      if (int rc = CheckApiDevmodeStep(step)) return rc;
    } else if (IsApiGetStep(step)) {
      if (int rc = CheckApiGetStep(step)) return rc;
    } else if (step.size() == 2 && step[0] == "caps" && step[1] == "all") {
      // The all-capabilities record: no ids.
    } else if (IsApiSetStep(step)) {
      if (int rc = CheckApiSetStep(step)) return rc;
    } else if (step[0] == "caps") {
      if (step.size() == 1) return Usage("api: caps needs at least one capability id or 'all'");
      for (std::size_t w = 1; w < step.size(); ++w) {
        std::uint32_t id = 0;
        if (!ParseCapabilityId(step[w], id)) return Usage("api: caps: '" + step[w] + "' is not a capability id");
        // Filed under the step's own index, so the lists of other kinds of steps stay empty and
        // the run loop can use the same s.
        capIds[s].push_back(id);
      }
    } else if (step[0] != "level" && step[0] != "lasterror") {
      return Usage("api: unknown step '" + step[0] + "' (level, lasterror, caps, get, set, devmode, quality)");
    } else if (step.size() != 1) {
      return Usage("api: steps are separated by ' , '");
    }
  }

  std::u16string dllPath;
  int loadRc = kOk;
  // Declared ahead of the export pointers and released when Api returns, whichever return is
  // taken.
  Module dll;
  dll.h = LoadPrinterApiDll(printer, dllPath, loadRc);
  if (dll.h == nullptr) return loadRc;
  ApiExports x;
  x.check = reinterpret_cast<decltype(x.check)>(GetProcAddress(dll.h, "KVDLDrvCheckAPIVer"));
  x.enable = reinterpret_cast<decltype(x.enable)>(GetProcAddress(dll.h, "KVDLDrvEnable"));
  x.init = reinterpret_cast<decltype(x.init)>(GetProcAddress(dll.h, "KVDLDrvInit"));
  x.disable = reinterpret_cast<decltype(x.disable)>(GetProcAddress(dll.h, "KVDLDrvDisable"));
  x.lastError = reinterpret_cast<decltype(x.lastError)>(GetProcAddress(dll.h, "KVDLDrvGetLastError"));
  if (!x.check || !x.enable || !x.init || !x.disable || !x.lastError)
    return Fail(plat::ToUtf8(dllPath) + " lacks a KVDLDrv export of the API frame");
  ApiCapsCalls calls;
  calls.caps = reinterpret_cast<decltype(calls.caps)>(GetProcAddress(dll.h, "KVDLDrvGetCaps"));
  calls.lastError = x.lastError;
  if (calls.caps == nullptr) return Fail(plat::ToUtf8(dllPath) + " lacks the export KVDLDrvGetCaps");

  const std::int32_t requested = x.check(printer.c_str());
  const KvdlApiHandle h = x.enable(printer.c_str());
  // Without a handle there is nothing to disable, so this may return at once; later failures must
  // go through rc instead.
  if (h == 0) return Fail("printer " + printer + ": KVDLDrvEnable failed (the printer or its settings cannot be had)");
  const KvdlInitRecord record{0, levelGiven ? level : requested};
  // KVDLDrvInit takes at most the level the printer's driver offers: a
  // higher --level is said to be lowered, not silently replaced.
  if (levelGiven && level > requested)
    std::printf("api level: %d asked, the driver of %s offers up to %d: the handle runs at %d\n", level,
                printer.c_str(), requested, requested);
  int rc = kOk;
  // A failed init sets rc, which skips the whole loop yet still reaches the disable call.
  if (x.init(h, &record) != 1) rc = Fail("printer " + printer + ": KVDLDrvInit failed");
  // The first step that sets rc ends the run; steps already done are not undone.
  for (std::size_t s = 0; rc == kOk && s < steps.size(); ++s) {
    if (IsApiDevmodeStep(steps[s])) {
      rc = RunApiDevmodeStep(dll.h, h, printer, steps[s]);
    } else if (IsApiGetStep(steps[s])) {
      rc = RunApiGetStep(dll.h, h, printer, steps[s]);
    } else if (steps[s].size() == 2 && steps[s][0] == "caps" && steps[s][1] == "all") {
      const ApiCapsAllResult all = ApiCapsAllStep(calls, h);
      if (all == ApiCapsAllNotCollected)
        rc = Fail("printer " + printer + ": the all-capabilities record could not be collected (last error " +
                  std::to_string(x.lastError(h)) + ")");
      else if (all == ApiCapsAllNotFreed)
        rc = Fail("printer " + printer + ": kvdlexc.dll did not take the all-capabilities record back");
    } else if (IsApiSetStep(steps[s])) {
      rc = RunApiSetStep(dll.h, h, steps[s]);
    } else if (steps[s][0] == "caps") {
      // Leaves rc as it is, so the steps after it still run.
      ApiCapsStep(calls, h, capIds[s]);
    } else if (steps[s][0] == "level") {
      // KVDLDrvInit makes the current level the lower of the two.
      const std::int32_t current = record.level < requested ? record.level : requested;
      // With an offer of 7, --level 5 prints 7 and 5, while --level 9 prints 7 and 7.
      std::printf("requested level: %d\ncurrent level: %d\n", requested, current);
    } else {
      // Reads the code kept for this handle, so the step is useful right after the one it asks
      // about.
      const std::int32_t code = x.lastError(h);
      std::printf("last error: %d (%s)\n", code, LastErrorText(code));
    }
  }
  // Must come before the return, while the library is still loaded; this is why the loop breaks
  // off through rc and does not return from inside.
  x.disable(h);
  return rc;
}

}  // namespace kvdlhost
