// kvdlhost exc: the Exc exports as an application uses them. The driver
// directory's kvdlexc.dll is loaded by its full path, one handle is taken on
// the printer, the steps run on it in order and the handle is freed; the
// settings-ini name and the ANSI DEVMODE are asked without a handle.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "code64/exclude/kvdlexc_imports.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/pjl/pjl_text.h"
#include "host.h"
#include "model_context.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// Exc fills h after construction, so a failed load leaves it null and nothing is freed. After a
// load, each return path unloads the DLL through the destructor.
struct Module {
  HMODULE h = nullptr;
  ~Module() {
    if (h != nullptr) FreeLibrary(h);
  }
};

// 156 public bytes plus 1016 private ones. DevmodeStep allocates exactly this much and passes the
// same number as the buffer size.
constexpr std::int32_t kAnsiDevmodeSize = 1172;
// The ANSI DEVMODE's parts: 156 public bytes, then the private part, which
// the DEVMODEW holds at 220.
constexpr std::size_t kAnsiPublicSize = 156;
constexpr std::size_t kWidePublicSize = 220;
// 220 + 1016, so the private part has the same length here as in the ANSI form (1172 - 156 =
// 1016). BlankSecrets relies on this: change one total and the other must follow.
constexpr std::size_t kWideDevmodeSize = 1236;

// The text for -2 also serves as the reason in RunStep's failure message, so it has to read well
// after "refused: ".
const char* ResultText(std::int32_t code) {
  switch (code) {
    case 0: return "done";
    case 1: return "consequent changes are pending";
    case -1: return "failed";
    case -2: return "the base lacks one of APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY, or has no lines";
    default: return "unknown result";
  }
}

// Prints the lines of a PJL text, one a line, without their CR LF.
void PrintLines(const char* text, std::size_t n, const char* indent) {
  // Only a CR LF pair ends a line; a lone CR or LF stays in the text. The scan stops at the first
  // NUL, so callers may pass a whole buffer with its terminator, and a last line without CR LF is
  // still printed.
  std::string line;
  for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
      std::printf("%s%s\n", indent, line.c_str());
      line.clear();
      ++i;
    } else {
      line.push_back(text[i]);
    }
  }
  if (!line.empty()) std::printf("%s%s\n", indent, line.c_str());
}

// The entries of a list answer (each NUL-terminated, one more NUL at the end).
std::vector<std::string> Entries(const std::vector<char>& list) {
  std::vector<std::string> out;
  // With "A", NUL, "BC", NUL, NUL the entries start at 0 and 2, and the NUL at 5 ends the walk. An
  // empty entry therefore cannot be told from the end of the list. The strnlen bound keeps a list
  // without its closing NUL inside the vector.
  for (std::size_t i = 0; i < list.size() && list[i] != '\0';) {
    const std::size_t n = strnlen(list.data() + i, list.size() - i);
    out.emplace_back(list.data() + i, n);
    i += n + 1;
  }
  return out;
}

// Asks a filling export twice: for the size, then with a buffer of it.
template <typename Call>
std::int32_t Fill(Call call, std::vector<char>& out) {
  std::int32_t needed = 0;
  std::int32_t rc = call(0, nullptr, &needed);
  out.clear();
  // From the sizing call, 1 means that there is an answer to fetch. Any other result goes straight
  // back with out empty, so callers can print and split out without a special case.
  if (rc != 1) return rc;
  out.assign(static_cast<std::size_t>(needed), '\0');
  // The caller sees the result of this second call, not the 1 of the first. The vector keeps the
  // size first asked for, whatever the export now stores in needed.
  return call(needed, out.data(), &needed);
}

// The lines of a host text file, each handed over ending in CR LF.
int ReadBaseFile(const std::string& file, std::string& base) {
  std::string text;
  if (int rc = ReadScriptFile(file, text)) return rc;
  base.clear();
  std::size_t start = 0;
  // "A=1\nB=2" becomes "A=1\r\nB=2\r\n": a CR before the LF is dropped and the pair is added anew,
  // so both line-ending styles give the same base. Blank lines inside the file are kept as bare CR
  // LF, while a final newline adds no extra line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    base.append(text, start, stop - start);
    base.append("\r\n");
    start = end + 1;
  }
  return kOk;
}

// Prints the settings an application sees of an ANSI DEVMODE.
void PrintAnsiDevmode(const std::vector<BYTE>& dm) {
  // Fields are put together from bytes, low byte first, at their fixed ANSI offsets. No offset is
  // checked: the furthest read is the form name, up to byte 102, so dm must be at least that long.
  auto word = [&](std::size_t at) { return static_cast<unsigned>(dm[at] | (dm[at + 1] << 8)); };
  auto dword = [&](std::size_t at) {
    return static_cast<unsigned long>(word(at)) | (static_cast<unsigned long>(word(at + 2)) << 16);
  };
  // The name fields are 32 bytes and may fill them without a NUL, hence the bounded length.
  auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(&dm[at]), strnlen(reinterpret_cast<const char*>(&dm[at]), 32)); };
  std::printf("dmDeviceName: %s\n", text(0).c_str());
  std::printf("dmSpecVersion: 0x%04X\ndmDriverVersion: 0x%04X\n", word(32), word(34));
  std::printf("dmSize: %u\ndmDriverExtra: %u\n", word(36), word(38));
  std::printf("dmFields: 0x%08lX\n", dword(40));
  std::printf("dmOrientation: %d\ndmPaperSize: %d\n", static_cast<short>(word(44)), static_cast<short>(word(46)));
  // These fields are signed. A print quality stored as 0xFFFC has to show as -4, one of the
  // predefined DMRES values, and not as 65532.
  std::printf("dmCopies: %d\ndmDefaultSource: %d\ndmPrintQuality: %d\n", static_cast<short>(word(54)),
              static_cast<short>(word(56)), static_cast<short>(word(58)));
  std::printf("dmColor: %d\ndmDuplex: %d\ndmCollate: %d\n", static_cast<short>(word(60)),
              static_cast<short>(word(62)), static_cast<short>(word(68)));
  std::printf("dmFormName: %s\n", text(70).c_str());
}

// The secret items of the private part blanked, as in every DEVMODE the host
// writes: the private part is laid into a DEVMODEW's place for the clearing.
void BlankSecrets(std::vector<BYTE>& dm) {
  ModelContext items;
  if (items.ctx.items == nullptr) return;
  std::vector<BYTE> wide(kWideDevmodeSize, 0);
  // dm must hold at least the 156 public bytes, or this subtraction wraps, and at most 1172, or
  // the copy overruns wide.
  const std::size_t privateBytes = dm.size() - kAnsiPublicSize;
  std::memcpy(wide.data() + kWidePublicSize, dm.data() + kAnsiPublicSize, privateBytes);
  // The public part of wide stays zero and is never copied back; only the private bytes return to
  // dm, at their ANSI place.
  CtxClearSecretItems(&items.ctx, wide.data(), wide.size());
  std::memcpy(dm.data() + kAnsiPublicSize, wide.data() + kWidePublicSize, privateBytes);
}

int DevmodeStep(const KvdlExcImports& x, const std::string& printer, const std::string& out) {
  // The output path is checked before the driver is asked, so an unusable path ends the step
  // early.
  if (!out.empty())
    if (int rc = RequireRegularFile(out, "output file " + out, true)) return rc;
  std::vector<BYTE> dm(kAnsiDevmodeSize, 0);
  std::int32_t needed = 0;
  const std::int32_t rc = x.driverDevmode(printer.c_str(), 1, kAnsiDevmodeSize, dm.data(), &needed);
  std::printf("devmode: %d (%s), needed %d\n", rc, ResultText(rc), needed);
  // Only 0 passes here. IniNameStep is looser and fails on negative results alone.
  if (rc != 0) return Fail("printer " + printer + ": ExcGetDriverDevmode failed (the printer or its settings cannot be had)");
  // This has to precede both the printing and the write, since the whole buffer goes into the
  // file.
  BlankSecrets(dm);
  if (out.empty()) {
    PrintAnsiDevmode(dm);
    return kOk;
  }
  DWORD err = 0;
  if (!plat::ReplaceHostFile(out, std::string(dm.begin(), dm.end()), err)) return Fail("cannot write " + out, err);
  std::printf("%zu bytes written to %s\n", dm.size(), out.c_str());
  return kOk;
}

int IniNameStep(const KvdlExcImports& x, const std::string& printer) {
  std::vector<char> name;
  const std::int32_t rc = Fill([&](std::int32_t size, char* buf, std::int32_t* needed) {
    return x.iniName(printer.c_str(), size, buf, needed);
  }, name);
  std::printf("ini-name: %d (%s)\n", rc, ResultText(rc));
  // A result of 0 or more with nothing to fetch leaves name empty, which the test below guards
  // before it is printed as a C string.
  if (rc < 0) return Fail("printer " + printer + ": ExcGetIniFileName failed (the printer or its settings path cannot be had)");
  if (!name.empty()) std::printf("%s\n", name.data());
  return kOk;
}

// One step on the handle; kOk, or kFailed when an export refused it.
int RunStep(const KvdlExcImports& x, ExcHandle* h, const std::string& printer, const Args& step) {
  // The words of a step are indexed without checks, because CheckStep has already fixed their
  // number and spelling. A step name added there needs a branch here too, or it falls into the
  // watermarks case at the end.
  const std::string& what = step[0];
  std::vector<char> answer;
  // These two steps change the handle's settings and report only the size of the change text, so
  // they bypass Fill; a later "change" step fetches the text itself.
  if (what == "base" || what == "update") {
    std::int32_t needed = 0;
    std::int32_t rc = 0;
    if (what == "base") {
      std::string base;
      if (int r = ReadBaseFile(step[1], base)) return r;
      rc = x.base(h, base.c_str(), &needed);
    } else {
      PjlText line{};
      // The SetLine call runs only when the init succeeded, and either failure frees the text
      // before returning.
      if (PjlTextInit(&line) != 0 || PjlWriteSetLine(&line, step[1].c_str(), step[2].c_str()) != 0) {
        PjlTextFree(&line);
        return Fail("update: '" + step[1] + "' = '" + step[2] +
                    "' cannot stand in a PJL line (a control byte, a blank or a stray quote)");
      }
      // The text must stay alive until the export returns, so it is freed only afterwards.
      rc = x.update(h, line.data, &needed);
      PjlTextFree(&line);
    }
    std::printf("%s: %d (%s), change text %d bytes\n", what.c_str(), rc, ResultText(rc), needed);
    // Besides 0, a result of 1 counts as success: the step is accepted and further changes are
    // pending.
    if (rc == -1) return Fail("printer " + printer + ": " + what + " refused: a line is malformed, or memory ran out");
    if (rc == -2) return Fail("printer " + printer + ": " + what + " refused: " + ResultText(rc));
    return kOk;
  }
  std::int32_t rc = 0;
  const char* indent = "  ";
  bool lines = false;
  if (what == "change" || what == "showbase") {
    auto call = what == "change" ? x.change : x.showBase;
    rc = Fill([&](std::int32_t size, char* buf, std::int32_t* needed) { return call(h, size, buf, needed); }, answer);
    lines = true;
  } else if (what == "values") {
    // CheckStep lets a third word through only when it is "--offered", so counting the words is
    // enough: "values OPTION --offered" has three and gives 1.
    const std::int32_t offered = step.size() == 3 ? 1 : 0;
    rc = Fill([&](std::int32_t size, char* buf, std::int32_t* needed) {
      return x.values(h, step[1].c_str(), offered, size, buf, needed);
    }, answer);
  } else if (what == "printer-option" || what == "printer-value") {
    auto call = what == "printer-option" ? x.printerOption : x.printerValue;
    rc = Fill([&](std::int32_t size, char* buf, std::int32_t* needed) {
      return call(h, step[1].c_str(), size, buf, needed);
    }, answer);
  } else {
    // Any word but "text" must be "image" at this point, as CheckStep refuses the rest.
    const std::int32_t kind = step[1] == "text" ? 0 : 1;
    rc = Fill([&](std::int32_t size, char* buf, std::int32_t* needed) {
      return x.watermarks(h, kind, size, buf, needed);
    }, answer);
  }
  std::string label = what;
  for (std::size_t w = 1; w < step.size(); ++w) label += " " + step[w];
  std::printf("%s: %d (%s), %zu bytes\n", label.c_str(), rc, ResultText(rc), answer.size());
  if (rc < 0) return Fail("printer " + printer + ": " + label + " failed");
  // The answers come in two shapes: one PJL text of CR LF lines for change and showbase, and a
  // NUL-separated list for the others. Each watermark entry is itself a block of lines, so it goes
  // through Entries first and then PrintLines.
  if (lines) {
    PrintLines(answer.data(), answer.size(), indent);
  } else if (what == "watermarks") {
    int n = 0;
    for (const std::string& block : Entries(answer)) {
      std::printf("  watermark block %d:\n", ++n);
      PrintLines(block.c_str(), block.size(), "    ");
    }
  } else {
    for (const std::string& entry : Entries(answer)) std::printf("%s%s\n", indent, entry.c_str());
  }
  return kOk;
}

// The words each step takes after its name.
int CheckStep(const Args& step) {
  const std::string& w = step[0];
  // The step's own name is not counted, so "update KEY VALUE" gives 2.
  const std::size_t n = step.size() - 1;
  if (w == "base" || w == "printer-option" || w == "printer-value") {
    if (n != 1) return Usage("exc: " + w + " takes one argument");
  } else if (w == "update") {
    if (n != 2) return Usage("exc: update takes KEY and VALUE");
  } else if (w == "change" || w == "showbase") {
    if (n != 0) return Usage("exc: " + w + " takes no arguments");
  } else if (w == "values") {
    if (n < 1 || n > 2 || (n == 2 && step[2] != "--offered")) return Usage("exc: values takes OPTION [--offered]");
  } else if (w == "watermarks") {
    if (n != 1 || (step[1] != "text" && step[1] != "image")) return Usage("exc: watermarks takes text or image");
  } else {
    return Usage("exc: unknown step '" + w +
                 "' (base, update, change, showbase, values, printer-option, printer-value, watermarks)");
  }
  return kOk;
}

}  // namespace

// All arguments are checked before the DLL is loaded, so a mistake in the last step stops the
// command before the first one runs. The two handleless requests return before a handle is taken.
int Exc(const Args& a) {
  // PRINTER ini-name | PRINTER devmode [--out FILE] | PRINTER STEP [, STEP]...
  if (a.size() < 2) return Usage("exc: PRINTER and a step are needed");
  const std::string printer = a[0];
  std::vector<Args> steps;
  std::string out;
  const bool handleless = a[1] == "ini-name" || a[1] == "devmode";
  if (a[1] == "ini-name" && a.size() != 2) return Usage("exc: ini-name takes no arguments");
  if (a[1] == "devmode") {
    if (a.size() == 4 && a[2] == "--out") {
      out = a[3];
    } else if (a.size() != 2) {
      return Usage("exc: devmode takes only --out FILE");
    }
  }
  if (!handleless) {
    // wantStep is true while a step has yet to begin. "base f , change" gives {base, f} and
    // {change}; a leading or doubled comma is refused inside the loop and a trailing one after it.
    // The comma must be an argument of its own, since "f," is taken as an ordinary word.
    bool wantStep = true;
    for (std::size_t i = 1; i < a.size(); ++i) {
      if (a[i] == ",") {
        if (wantStep) return Usage("exc: a step is missing before ','");
        wantStep = true;
        continue;
      }
      if (wantStep) {
        steps.emplace_back();
        wantStep = false;
      }
      steps.back().push_back(a[i]);
    }
    if (steps.empty() || wantStep) return Usage("exc: a step is needed after the printer (and after each ',')");
    for (const Args& step : steps)
      if (int rc = CheckStep(step)) return rc;
  }

  std::u16string dllPath;
  int loadRc = kOk;
  // Declared ahead of x and h because the export pointers are usable only while the DLL stays
  // loaded.
  Module dll;
  dll.h = LoadPrinterApiDll(printer, dllPath, loadRc);
  if (dll.h == nullptr) return loadRc;
  KvdlExcImports x;
  if (const char* missing = x.FindAll(dll.h)) return Fail(plat::ToUtf8(dllPath) + " lacks the export " + missing);
  if (a[1] == "ini-name") return IniNameStep(x, printer);
  if (a[1] == "devmode") return DevmodeStep(x, printer, out);

  ExcHandle* h = x.excGet(printer.c_str());
  if (h == nullptr) return Fail("printer " + printer + ": ExcGetExclusive failed (the printer or its settings cannot be had)");
  int rc = kOk;
  // The first step that fails ends the loop, but control still reaches excFree, which must run
  // before dll goes out of scope and unloads the code.
  for (std::size_t s = 0; rc == kOk && s < steps.size(); ++s) rc = RunStep(x, h, printer, steps[s]);
  x.excFree(h);
  return rc;
}

}  // namespace kvdlhost
