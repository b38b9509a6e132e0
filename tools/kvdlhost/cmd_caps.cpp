// kvdlhost caps: a printer's device capabilities as an application asks for
// them (DeviceCapabilitiesW of the spooler), and kvdlhost devmode PRINTER
// check: the print check the spooler runs before it sends a job.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// How a capability's values are laid out when it fills a buffer.
enum class CapShape { Number, Words, Points, Names24, Names64, Names32, Dwords, Extent, Pairs };

// One capability as the command line names it, by index or name, and the layout ShowCap needs to
// decode its buffer.
struct CapRow {
  WORD index;
  const char* name;
  CapShape shape;
};
// Without capability words on the command line, Caps prints the rows in this order. Shape Number
// means that only the return value is shown: DC_FILEDEPENDENCIES, for one, could fill a buffer
// with names, but just its count is printed. A wrong shape here makes ShowCap step through the
// buffer with the wrong entry size.
constexpr CapRow kCaps[] = {
    {DC_FIELDS, "DC_FIELDS", CapShape::Number},
    {DC_PAPERS, "DC_PAPERS", CapShape::Words},
    {DC_PAPERSIZE, "DC_PAPERSIZE", CapShape::Points},
    {DC_MINEXTENT, "DC_MINEXTENT", CapShape::Extent},
    {DC_MAXEXTENT, "DC_MAXEXTENT", CapShape::Extent},
    {DC_BINS, "DC_BINS", CapShape::Words},
    {DC_DUPLEX, "DC_DUPLEX", CapShape::Number},
    {DC_SIZE, "DC_SIZE", CapShape::Number},
    {DC_EXTRA, "DC_EXTRA", CapShape::Number},
    {DC_VERSION, "DC_VERSION", CapShape::Number},
    {DC_DRIVER, "DC_DRIVER", CapShape::Number},
    {DC_BINNAMES, "DC_BINNAMES", CapShape::Names24},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", CapShape::Pairs},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES", CapShape::Number},
    {DC_TRUETYPE, "DC_TRUETYPE", CapShape::Number},
    {DC_PAPERNAMES, "DC_PAPERNAMES", CapShape::Names64},
    {DC_ORIENTATION, "DC_ORIENTATION", CapShape::Number},
    {DC_COPIES, "DC_COPIES", CapShape::Number},
    {DC_BINADJUST, "DC_BINADJUST", CapShape::Number},
    {DC_EMF_COMPLIANT, "DC_EMF_COMPLIANT", CapShape::Number},
    {DC_DATATYPE_PRODUCED, "DC_DATATYPE_PRODUCED", CapShape::Number},
    {DC_COLLATE, "DC_COLLATE", CapShape::Number},
    {DC_MANUFACTURER, "DC_MANUFACTURER", CapShape::Number},
    {DC_MODEL, "DC_MODEL", CapShape::Number},
    {DC_PERSONALITY, "DC_PERSONALITY", CapShape::Names32},
    {DC_PRINTRATE, "DC_PRINTRATE", CapShape::Number},
    {DC_PRINTRATEUNIT, "DC_PRINTRATEUNIT", CapShape::Number},
    {DC_PRINTERMEM, "DC_PRINTERMEM", CapShape::Number},
    {DC_MEDIAREADY, "DC_MEDIAREADY", CapShape::Names64},
    {DC_STAPLE, "DC_STAPLE", CapShape::Number},
    {DC_PRINTRATEPPM, "DC_PRINTRATEPPM", CapShape::Number},
    {DC_COLORDEVICE, "DC_COLORDEVICE", CapShape::Number},
    {DC_NUP, "DC_NUP", CapShape::Dwords},
};

const CapRow* FindCap(const std::string& word) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(word.c_str(), &end, 10);
  // A word that is decimal to its end is matched by index only, anything else by exact name, so
  // "2" and "DC_PAPERS" find the same row. A number outside the table gives null.
  const bool numeric = !word.empty() && end != nullptr && *end == '\0';
  for (const CapRow& row : kCaps) {
    if (numeric ? row.index == n : word == row.name) return &row;
  }
  return nullptr;
}

// The spooler's name fields have a fixed width, and a name that fills its field has no terminator,
// so the loop stops at whichever comes first.
std::string Name(const WCHAR* field, int width) {
  std::u16string s;
  for (int i = 0; i < width && field[i] != 0; ++i) s += field[i];
  return plat::ToUtf8(s);
}

// One capability: the count (or value), then the values it fills.
void ShowCap(const std::u16string& printer, const CapRow& row, const DEVMODEW* dm) {
  // With no output buffer the call returns the count or the value itself, and -1 when it fails;
  // the line below prints that as it is.
  const int n = DeviceCapabilitiesW(printer.c_str(), nullptr, row.index, nullptr, dm);
  std::printf("%2u %-20s %d\n", row.index, row.name, n);
  // An extent is one packed value, (length << 16) | width, not a count.
  if (row.shape == CapShape::Extent) {
    // For example 0x0B9A0834 holds length 2970 and width 2100, printed as "2100 x 2970".
    const auto packed = static_cast<DWORD>(n);
    std::printf("     %u x %u\n", packed & 0xFFFF, packed >> 16);
    return;
  }
  // A failed or empty capability ends here, so the buffer size below is computed from a positive
  // count.
  if (row.shape == CapShape::Number || n <= 0) return;
  // Every entry of every shape fits in 128 bytes (a 64-character name).
  std::vector<BYTE> buffer(static_cast<std::size_t>(n) * 128 + 128, 0);
  const int filled = DeviceCapabilitiesW(printer.c_str(), nullptr, row.index,
                                         reinterpret_cast<LPWSTR>(buffer.data()), dm);
  // The second call may answer differently from the first. The smaller count keeps the loop within
  // the entries the buffer was sized for, and a -1 from the second call prints none.
  const int shown = std::min(n, filled);
  for (int i = 0; i < shown; ++i) {
    const BYTE* at = buffer.data();
    switch (row.shape) {
      case CapShape::Words: {
        WORD v;
        std::memcpy(&v, at + i * 2, 2);
        std::printf("     %u\n", v);
        break;
      }
      case CapShape::Points:
      case CapShape::Pairs: {
        // Both shapes are arrays of two 32-bit values, 8 bytes an entry, so entry 2 starts at byte
        // 16.
        std::int32_t v[2];
        std::memcpy(v, at + i * 8, 8);
        std::printf("     %d x %d\n", v[0], v[1]);
        break;
      }
      case CapShape::Dwords: {
        DWORD v;
        std::memcpy(&v, at + i * 4, 4);
        std::printf("     %u\n", v);
        break;
      }
      case CapShape::Names24:
      case CapShape::Names32:
      case CapShape::Names64: {
        // The width counts characters and the pointer steps in WCHARs: entry 1 of a 24-character
        // list starts at byte 48.
        const int width = row.shape == CapShape::Names24 ? 24 : row.shape == CapShape::Names32 ? 32 : 64;
        std::printf("     %s\n", Name(reinterpret_cast<const WCHAR*>(at) + i * width, width).c_str());
        break;
      }
      // Both shapes have returned before the loop; the cases are here to cover the whole enum.
      case CapShape::Number:
      case CapShape::Extent:
        break;
    }
  }
}

// A DEVMODE file's bytes, or kFailed after saying why.
int ReadDevmodeFile(const std::string& file, std::vector<BYTE>& out) {
  // A non-zero result has already been reported, so callers pass it on without a message of their
  // own.
  if (int rc = RequireRegularFile(file, "DEVMODE file " + file)) return rc;
  std::string bytes;
  DWORD err = 0;
  if (!plat::ReadHostFile(file, bytes, err)) return Fail("cannot read " + file, err);
  // The header fields read next exist only if the file holds at least a whole DEVMODEW.
  if (bytes.size() < sizeof(DEVMODEW)) {
    return Fail("DEVMODE file " + file + " holds " + std::to_string(bytes.size()) + " bytes, too few for a DEVMODE");
  }
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  // The driver's private data follows the public part: dmSize 220 with dmDriverExtra 1000 needs
  // 1220 bytes. A longer file is accepted and its extra bytes are kept.
  if (static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra > bytes.size()) {
    return Fail("DEVMODE file " + file + " is shorter than the sizes its header gives");
  }
  out.assign(bytes.begin(), bytes.end());
  return kOk;
}

// The printer's interface DLL, loaded as the spooler loads it; kFailed
// after saying why.
int LoadInterfaceDll(const std::string& name, HANDLE printer, HMODULE* module) {
  DWORD needed = 0;
  // Called without a buffer to learn the size; its failure is expected, and a size still at 0 is
  // treated as the error below.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  // The structure's strings lie in this same buffer, so it has to live until the DLL path has been
  // used.
  std::vector<BYTE> driver(needed);
  if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, driver.data(), needed, &needed)) {
    return Fail("cannot read the driver of printer " + name, GetLastError());
  }
  *module = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_3W*>(driver.data())->pConfigFile);
  if (*module == nullptr) return Fail("cannot load the interface DLL of printer " + name, GetLastError());
  return kOk;
}

}  // namespace

// The words are checked first, then the DEVMODE file is read, and only then is the printer opened,
// so a usage error costs no spooler call. The result is kOk even if single capabilities answer -1,
// because ShowCap only prints.
int Caps(const Args& a) {
  if (a.empty()) return Usage("caps takes a printer name");
  std::vector<const CapRow*> rows;
  std::string devmodeFile;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--devmode") {
      if (i + 1 >= a.size()) return Usage("caps: --devmode needs a file");
      // Moves past the file name so that it is not looked up as a capability. If the option is
      // repeated, the last file counts.
      devmodeFile = a[++i];
      continue;
    }
    const CapRow* row = FindCap(a[i]);
    if (row == nullptr) return Usage("caps: '" + a[i] + "' is no capability index (1 to 33) or DC_ name");
    rows.push_back(row);
  }
  if (rows.empty()) {
    for (const CapRow& row : kCaps) rows.push_back(&row);
  }
  std::vector<BYTE> dm;
  if (!devmodeFile.empty()) {
    if (int rc = ReadDevmodeFile(devmodeFile, dm)) return rc;
  }
  // The handle serves to find the interface DLL; the capability queries themselves go by printer
  // name.
  OpenPrinter p(a[0], PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("cannot open printer " + a[0], GetLastError());
  // The interface DLL stays loaded for the whole run, as the spooler keeps
  // it: the queries then share the driver's parked capability context.
  HMODULE module = nullptr;
  if (int rc = LoadInterfaceDll(a[0], p.h, &module)) return rc;
  const std::u16string printer = plat::FromUtf8(a[0]);
  // Without a file the DEVMODE pointer is null, and the answers then reflect the printer's
  // defaults.
  for (const CapRow* row : rows) ShowCap(printer, *row, dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()));
  FreeLibrary(module);
  return kOk;
}

// Asks the interface DLL directly, through its DevQueryPrintEx export, whether the job settings in
// the file can be printed. A refusal is returned as a failure, with the driver's reason when it
// gave one.
int DevmodeCheck(const Args& a) {
  if (a.size() != 3) return Usage("devmode check takes a printer name and a DEVMODE file");
  std::vector<BYTE> dm;
  if (int rc = ReadDevmodeFile(a[2], dm)) return rc;
  OpenPrinter p(a[0], PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("cannot open printer " + a[0], GetLastError());
  HMODULE module = nullptr;
  if (int rc = LoadInterfaceDll(a[0], p.h, &module)) return rc;
  using DevQueryFn = BOOL (*)(DEVQUERYPRINT_INFO*);
  auto fn = reinterpret_cast<DevQueryFn>(GetProcAddress(module, "DevQueryPrintEx"));
  if (fn == nullptr) {
    // Once the DLL is loaded, each way out of this function has to release it.
    FreeLibrary(module);
    return Fail("the interface DLL of printer " + a[0] + " has no DevQueryPrintEx");
  }
  // Zeroed, so an empty first character after the call means that no reason was written.
  WCHAR message[256] = {};
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = p.h;
  info.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  info.pszErrorStr = message;
  // Counted in characters, not bytes, and has to match the length of message.
  info.cchErrorStr = 256;
  const BOOL ok = fn(&info);
  // The answer is already in ok and the text in a local buffer, so neither depends on the DLL from
  // here on.
  FreeLibrary(module);
  if (ok) {
    std::printf("%s may print\n", a[2].c_str());
    return kOk;
  }
  return Fail("printer " + a[0] + " refuses " + a[2] + (message[0] != 0 ? ": " + Name(message, 256) : ""));
}

}  // namespace kvdlhost
