// kvdlhost printer add|list|remove|show, printer-data and forms: printers of
// the simulated machine's spooler. Adding a printer installs the driver: the
// driver DLLs beside this program and the model description are copied into
// the driver directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_tests.h"
#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// A null pointer gives an empty string, so optional spooler fields such as the share or server
// name can be printed without a test at each use.
std::string U8(const WCHAR* s) { return s ? plat::ToUtf8(s) : std::string(); }

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink does not terminate what it writes, so the string is built from the returned length.
  // When it fails the path is ".", which has no slash: rfind gives npos and substr keeps "."
  // whole, the current folder.
  std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(".");
  return p.substr(0, p.rfind('/'));
}

// DLLs of the build that are test drivers, not files of the driver package:
// installed only when --test-driver names them.
constexpr const char* kTestDrivers[] = {"kvdlsheet.dll", "kvdlprops.dll", "kvdlrec.dll"};

bool IsTestDriver(const std::string& name) {
  // Names are compared without regard to case, as Windows file names are, so "KVDLREC.DLL" counts
  // as kvdlrec.dll both on the command line and in the folder scan.
  for (const char* t : kTestDrivers)
    if (plat::WEqualI(plat::FromUtf8(name), plat::FromUtf8(t))) return true;
  return false;
}

// Package files that lie beside a model description and go into the driver
// directory with it: the driver-directory ini and the installer ini.
constexpr const char* kPackageFiles[] = {"QX36M759.ini", "QXINST.INI"};

std::string TestDriverNames() {
  std::string names;
  for (const char* t : kTestDrivers) names += std::string(names.empty() ? "" : ", ") + t;
  return names;
}

bool EndsWithDll(const std::string& name) {
  // At least one character must stand before the extension, so a file named just ".dll" does not
  // count.
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  // Setting bit 0x20 lowers ASCII letters and leaves the dot as it is (0x2E already has the bit),
  // so ".DLL" compares equal to ".dll".
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  return ext == ".dll";
}

// A file name that is a plain Windows file name (no folder, no reserved
// characters), so a model file cannot be copied anywhere but the driver
// directory.
bool PlainFileName(const std::string& name) {
  // The length limit counts UTF-8 bytes, not characters. "." and ".." pass the character test
  // below, so they are refused here by name.
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  // The bytes are read as unsigned: with a signed char, the bytes of non-ASCII UTF-8 letters would
  // be negative and fall below 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
  return true;
}

// Runs a two-call spooler query and returns the filled buffer (empty on
// failure).
template <typename Query>
std::vector<BYTE> Fetch(Query query) {
  DWORD need = 0;
  // The first call is meant to fail with ERROR_INSUFFICIENT_BUFFER and report the size. If it
  // succeeds without a buffer there is nothing to return, so the result is empty just as for an
  // error.
  if (query(nullptr, 0, &need) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) return {};
  std::vector<BYTE> buf(need);
  // Data that grew between the two calls makes this one fail too; there is no retry. Pointers
  // inside the returned structure lead into this buffer, so callers keep the vector for as long as
  // they read the fields.
  if (!query(buf.data(), need, &need)) return {};
  return buf;
}

// Owns one printer handle for a scope. The constructor does not report failure itself: callers
// test h right after it and then read GetLastError.
struct Printer {
  HANDLE h = nullptr;
  Printer(const std::string& name, ACCESS_MASK access) {
    std::u16string w = plat::FromUtf8(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    // Resetting h on failure gives callers one test for an unusable handle and keeps the
    // destructor from closing one that was never opened.
    if (!OpenPrinterW(w.data(), &h, &defaults)) h = nullptr;
  }
  ~Printer() {
    if (h) ClosePrinter(h);
  }
  // A copy would hold the same handle, and the two destructors would close it twice.
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
};

// The size of the printer's stored DEVMODE, 0 without one.
DWORD StoredDevmodeSize(const std::string& printer) {
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.h) return 0;
  auto info = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(p.h, 2, b, cb, need); });
  if (info.empty()) return 0;
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  // A DEVMODE is its public part followed by the driver's private part, so the size is the sum:
  // dmSize 220 with dmDriverExtra 500 gives 720.
  return dm ? static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra : 0;
}

// Parses "NAME --model FILE [options]".
int ParseSetup(const Args& a, PrinterSetup& o) {
  if (a.empty()) return Usage("printer add needs a printer name");
  o.name = a[0];
  for (std::size_t i = 1; i < a.size(); ++i) {
    // Takes the argument after the option and moves i past it. When none is left, i stays put, so
    // the error below names the option itself. A repeated option overwrites the earlier value.
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size()) return false;
      into = a[++i];
      return true;
    };
    bool ok = true;
    if (a[i] == "--model") ok = value(o.model);
    else if (a[i] == "--driver") ok = value(o.driver);
    else if (a[i] == "--port") ok = value(o.port);
    else if (a[i] == "--server") ok = value(o.server);
    else if (a[i] == "--bidi") o.bidi = true;
    else if (a[i] == "--test-driver") {
      std::string dll;
      ok = value(dll);
      // The name is checked against the fixed list before it is stored, so AddPrinter gets only
      // known test drivers from the command line. The option may be repeated; each name is
      // appended.
      if (ok && !IsTestDriver(dll))
        return Usage("printer add: --test-driver takes one of " + TestDriverNames() + ", not '" + dll + "'");
      if (ok) o.testDrivers.push_back(dll);
    } else ok = false;
    if (!ok) return Usage("printer add: bad option " + a[i]);
  }
  if (o.name.empty()) return Usage("printer add: the printer name is empty");
  if (o.model.empty()) return Usage("printer add: --model FILE is needed");
  return kOk;
}

// Types without a name here are shown by number, for example "type11", so a listing never stops at
// an unfamiliar type.
std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_MULTI_SZ: return "multi_sz";
    default: return "type" + std::to_string(type);
  }
}

void PrintValue(DWORD type, const std::vector<BYTE>& v) {
  std::printf("%s:", TypeName(type).c_str());
  // Text needs whole UTF-16 units. A string value with an odd byte count, like a dword that is not
  // four bytes long, goes to the hex dump at the end, so its bytes are still shown.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && v.size() % 2 == 0) {
    std::u16string s(v.size() / 2, u'\0');
    // The bytes are copied rather than read through a cast pointer, because a byte vector is not a
    // char16_t array. The trailing terminators stored with the value are then dropped before
    // printing.
    std::memcpy(s.data(), v.data(), v.size());
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    std::printf(" %s\n", plat::ToUtf8(s).c_str());
  } else if (type == REG_DWORD && v.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data(), 4);
    std::printf(" %u (0x%08x)\n", d, d);
  } else {
    for (BYTE b : v) std::printf(" %02x", b);
    std::printf("\n");
  }
}

// Parses the text form of a value for "set": sz text, dword number, binary
// hex digits (blanks ignored).
bool ParseValue(const std::string& type, const std::string& text, DWORD& regType, std::vector<BYTE>& out) {
  out.clear();
  if (type == "sz") {
    regType = REG_SZ;
    std::u16string s = plat::FromUtf8(text);
    // The stored string includes its terminating null: "ab" becomes three UTF-16 units, 6 bytes.
    // c_str() guarantees that the extra unit can be read.
    out.resize((s.size() + 1) * 2);
    std::memcpy(out.data(), s.c_str(), out.size());
    return true;
  }
  if (type == "dword") {
    regType = REG_DWORD;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the notation: "16", "0x10" and "020" all give 16.
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // Trailing characters, empty text and range errors are refused. The explicit upper bound is
    // needed because unsigned long has 64 bits on 64-bit Linux, where 0x100000000 would parse and
    // then be cut to 0 by the cast.
    if (text.empty() || *end || errno || v > 0xFFFFFFFFul) return false;
    DWORD d = static_cast<DWORD>(v);
    out.resize(4);
    std::memcpy(out.data(), &d, 4);
    return true;
  }
  if (type == "binary") {
    regType = REG_BINARY;
    std::string hex;
    // Blanks are removed before pairing, so they need not fall between bytes: "0A ff" and "0 Aff"
    // both give 0A FF. Empty text has no pairs and yields a value of zero bytes.
    for (char c : text)
      if (c != ' ') hex += c;
    // Two digits make one byte, so an odd count would leave half a byte over.
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      char* end = nullptr;
      std::string byte = hex.substr(i, 2);
      unsigned long b = std::strtoul(byte.c_str(), &end, 16);
      if (*end) return false;
      out.push_back(static_cast<BYTE>(b));
    }
    return true;
  }
  return false;
}

// Reads one printer-data value whole.
DWORD ReadData(HANDLE h, const std::u16string& value, DWORD& type, std::vector<BYTE>& v) {
  std::u16string name = value;
  DWORD need = 0;
  // A size query first: ERROR_MORE_DATA means that need holds the length and a second call is
  // required. Any other code is final and goes to the caller, including success for a value that
  // has no bytes.
  DWORD rc = GetPrinterDataW(h, name.data(), &type, nullptr, 0, &need);
  v.assign(need, 0);
  if (rc == ERROR_MORE_DATA) rc = GetPrinterDataW(h, name.data(), &type, v.data(), need, &need);
  return rc;
}

// Prints "NAME = type: value" for each of a printer's data values.
int ListData(HANDLE h, const std::vector<std::u16string>& names) {
  for (const auto& n : names) {
    DWORD type = 0;
    std::vector<BYTE> v;
    // The first value that cannot be read ends the listing with an error; the values before it
    // have already been printed.
    if (DWORD rc = ReadData(h, n, type, v)) return Fail("cannot read printer data " + plat::ToUtf8(n), rc);
    std::printf("%s = ", plat::ToUtf8(n).c_str());
    PrintValue(type, v);
  }
  return kOk;
}

// A form size in 1/1000 mm: a whole positive number.
bool ParseSize(const std::string& text, LONG& out) {
  char* end = nullptr;
  errno = 0;
  // Base 10 is fixed here, unlike for dword values, so "010" is 10. The upper limit is the largest
  // LONG, which keeps the cast below from changing the number: 210000 stands for 210 mm.
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || v <= 0 || v > 0x7FFFFFFFL) return false;
  out = static_cast<LONG>(v);
  return true;
}

}  // namespace

// Copies the files, registers the driver, creates the printer, makes sure it has a default DEVMODE
// and, with a server name, adds the connection. The order matters: the spooler needs the files to
// install the driver, and the driver to create the printer. Each failure returns at once without
// undoing the steps before it.
int AddPrinter(const PrinterSetup& setup) {
  PrinterSetup o = setup;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the file
  // name.
  std::string modelName = o.model.substr(o.model.rfind('/') + 1);
  if (!PlainFileName(modelName)) return Fail("unusable model file name '" + modelName + "'");
  if (int rc = RequireRegularFile(o.model, "model description " + o.model)) return rc;
  // The driver's default name is the model file's name up to its last dot: "ABC.gpd" gives "ABC".
  // A name without a dot is used whole.
  if (o.driver.empty()) o.driver = modelName.substr(0, modelName.rfind('.'));

  // The driver's files go into the driver directory.
  std::string driverDir;
  // DriverDirectory gives the simulated machine's path; MapPath turns it into the host path that
  // the copies below write to.
  if (!plat::MapPath(plat::DriverDirectory(), driverDir)) return Fail("no driver directory", GetLastError());
  DWORD err = 0;
  if (!plat::CopyHostFile(o.model, driverDir + "/" + modelName, err)) return Fail("cannot copy " + o.model, err);
  // A model given without a folder lies in the current one. For "/m.gpd" the folder is empty, and
  // the slash added below still makes a path in the root.
  const std::string modelDir = o.model.rfind('/') == std::string::npos ? "." : o.model.substr(0, o.model.rfind('/'));
  for (const char* n : kPackageFiles) {
    struct stat st;
    const std::string file = modelDir + "/" + n;
    // Package files are optional: one that is missing or is not a regular file is passed over,
    // while one that exists but cannot be copied is an error.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!plat::CopyHostFile(file, driverDir + "/" + n, err)) return Fail("cannot copy " + file, err);
  }
  std::string from = ProgramFolder();
  std::vector<std::string> dlls;
  if (DIR* d = opendir(from.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      struct stat st;
      // readdir gives bare names, so the folder is put in front for stat. A subfolder whose name
      // ends in ".dll" is dropped by the regular-file test.
      if (!EndsWithDll(n) || stat((from + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // Ordinary DLLs are always taken; a test driver is taken only if --test-driver named it.
      bool wanted = !IsTestDriver(n);
      for (const std::string& t : o.testDrivers) wanted = wanted || plat::WEqualI(plat::FromUtf8(t), plat::FromUtf8(n));
      if (wanted) dlls.push_back(n);
    }
    closedir(d);
  }
  // Each requested test driver must have turned up in the scan. This is checked before the first
  // DLL is copied, so a missing one stops the command before any DLL in the driver directory is
  // replaced.
  for (const std::string& t : o.testDrivers) {
    bool found = false;
    for (const auto& n : dlls) found = found || plat::WEqualI(plat::FromUtf8(t), plat::FromUtf8(n));
    if (!found) return Fail("test driver " + t + " is not in " + from, ERROR_FILE_NOT_FOUND);
  }
  for (const auto& n : dlls)
    if (!plat::CopyHostFile(from + "/" + n, driverDir + "/" + n, err)) return Fail("cannot copy " + n, err);

  // Builds the dependent-files list: each name ends in a null, and one more null ends the list.
  // The graphics and interface DLLs are left out because they have their own fields below. With
  // only those two plus kvdlrec.dll in the folder, the list is "kvdlrec.dll", null, null.
  std::u16string dependents;
  for (const auto& n : dlls)
    if (!plat::WEqualI(plat::FromUtf8(n), u"kvdlgr.dll") && !plat::WEqualI(plat::FromUtf8(n), u"kvdlui.dll"))
      dependents += plat::FromUtf8(n) + u'\0';
  dependents += u'\0';
  std::u16string driver = plat::FromUtf8(o.driver), model = plat::FromUtf8(modelName);
  std::u16string gr = u"kvdlgr.dll", ui = u"kvdlui.dll", env = KVDL_SPOOL_ENVIRONMENT;
  // The help file's two letters before the extension pick the UI language
  // DLL; the file itself need not exist.
  std::u16string help = u"QX36L7us.hlp";
  // The structure only points at the strings above, so they must stay alive and unchanged until
  // AddPrinterDriverW returns.
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driver.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gr.data();
  di.pDataFile = model.data();
  di.pConfigFile = ui.data();
  di.pHelpFile = help.data();
  di.pDependentFiles = dependents.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    // The error is saved first, because the calls that look up the user could replace the last
    // error.
    err = GetLastError();
    std::string who = plat::CurrentUserIsAdmin() ? "" : " (as " + plat::ToUtf8(plat::CurrentUserName()) +
                                                           ", not an administrator: see --user)";
    return Fail("cannot add driver " + o.driver + who, err);
  }

  std::u16string name = plat::FromUtf8(o.name), port = plat::FromUtf8(o.port);
  std::u16string processor = u"winprint", datatype = u"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED | (o.bidi ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0);
  // The connection added at the end reaches the printer as a share on the server, so the printer
  // is shared under its own name here.
  if (!o.server.empty()) {
    pi.pShareName = name.data();
    pi.Attributes |= PRINTER_ATTRIBUTE_SHARED;
  }
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return Fail("cannot add printer " + o.name, GetLastError());
  // This handle is not needed further; StoredDevmodeSize opens its own one with lesser access.
  ClosePrinter(h);
  std::printf("printer %s added (driver %s)\n", o.name.c_str(), o.driver.c_str());
  // The spooler asked the interface DLL for its default DEVMODE; a DLL that
  // cannot give one gets this program's.
  if (const DWORD stored = StoredDevmodeSize(o.name)) {
    std::printf("default DEVMODE stored (%u bytes)\n", stored);
  } else if (int rc = StoreDefaultDevmode(o.name)) {
    return rc;
  }
  if (!o.server.empty()) {
    // The connection name has the form \\server\printer: server SRV and printer P1 give \\SRV\P1.
    // It comes last because it refers to the printer just created.
    std::u16string conn = u"\\\\" + plat::FromUtf8(o.server) + u"\\" + name;
    if (!AddPrinterConnectionW(conn.data())) return Fail("cannot add connection " + plat::ToUtf8(conn), GetLastError());
    std::printf("connection %s added\n", plat::ToUtf8(conn).c_str());
  }
  return kOk;
}

int PrinterUpdateDriver(const Args& a) {
  if (a.size() != 1) return Usage("printer update-driver takes one printer name");
  std::vector<BYTE> drv;
  {
    // The handle lives only in this block, so it is closed before the driver is replaced. The
    // driver data read through it stays in drv.
    Printer p(a[0], PRINTER_ALL_ACCESS);
    if (!p.h) return Fail("cannot open printer " + a[0], GetLastError());
    drv = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(p.h, nullptr, 3, b, cb, need); });
    if (drv.empty()) return Fail("cannot read the driver of printer " + a[0], GetLastError());
  }
  // Adding the driver again replaces it: the spooler upgrades each of its
  // printers and converts their stored DEVMODEs through the interface DLL.
  DRIVER_INFO_3W di{};
  // Only the structure is copied; its string pointers still lead into drv, which must therefore
  // outlive the AddPrinterDriverW call and the messages after it.
  std::memcpy(&di, drv.data(), sizeof di);
  std::u16string env = KVDL_SPOOL_ENVIRONMENT;
  di.pEnvironment = env.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    return Fail("cannot update driver " + U8(di.pName) + " of printer " + a[0], GetLastError());
  }
  std::printf("driver %s updated; printer %s upgraded, DEVMODE %u bytes\n", U8(di.pName).c_str(), a[0].c_str(),
              StoredDevmodeSize(a[0]));
  return kOk;
}

int PrinterAdd(const Args& a) {
  PrinterSetup o;
  if (int rc = ParseSetup(a, o)) return rc;
  return AddPrinter(o);
}

int PrinterList(const Args& a) {
  if (!a.empty()) return Usage("printer list takes no arguments");
  DWORD err = 0;
  std::vector<std::u16string> names = plat::SpoolPrinterNames(&err);
  // The error code, not an empty list, tells a failure apart: a machine without printers prints
  // nothing and succeeds.
  if (err != ERROR_SUCCESS)
    return Fail("cannot read the printers of the machine (" + plat::MachinePart("spooler") + ")", err);
  for (const auto& n : names) std::printf("%s\n", plat::ToUtf8(n).c_str());
  return kOk;
}

int PrinterRemove(const Args& a) {
  if (a.size() != 1) return Usage("printer remove takes one printer name");
  std::u16string name = plat::FromUtf8(a[0]);
  // A name that starts with two backslashes is a connection and is removed by name; other names
  // are opened as printers and deleted through the handle. rfind with position 0 tests only the
  // start of the string.
  if (name.rfind(u"\\\\", 0) == 0) {
    if (!DeletePrinterConnectionW(name.data())) return Fail("cannot remove connection " + a[0], GetLastError());
  } else {
    Printer p(a[0], PRINTER_ALL_ACCESS);
    if (!p.h) return Fail("cannot open printer " + a[0], GetLastError());
    if (!DeletePrinter(p.h)) return Fail("cannot remove printer " + a[0], GetLastError());
  }
  std::printf("printer %s removed\n", a[0].c_str());
  return kOk;
}

int PrinterRename(const Args& a) {
  if (a.size() != 2) return Usage("printer rename takes the printer's name and its new name");
  Printer p(a[0], PRINTER_ALL_ACCESS);
  if (!p.h) return Fail("cannot open printer " + a[0], GetLastError());
  std::vector<BYTE> info = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(p.h, 2, b, cb, need); });
  if (info.empty()) return Fail("cannot read printer " + a[0], GetLastError());
  // Level 2 with only the name changed keeps the printer's data and DEVMODE.
  std::u16string name = plat::FromUtf8(a[1]);
  // The pointer now leads to the local string instead of the buffer, so name must live until
  // SetPrinterW has returned. The other fields go back just as they were read.
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName = name.data();
  if (!SetPrinterW(p.h, 2, info.data(), 0)) return Fail("cannot rename printer " + a[0] + " to " + a[1], GetLastError());
  std::printf("printer %s renamed to %s\n", a[0].c_str(), a[1].c_str());
  return kOk;
}

// The printer-data values installation writes and the installation tests'
// verdicts on the printer.
void ShowInstallation(HANDLE printer, const PRINTER_INFO_2W* info) {
  constexpr const char16_t* kValues[] = {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName",
                                          u"DriverEDFileName",         u"HelpFileName",      u"LogFileName",
                                          u"KVDLPrinterName",          u"DriverName"};
  for (const char16_t* v : kValues) {
    WCHAR text[kInstPrinterNameChars];
    // Only a result of 1 counts as read; for other results the buffer is not looked at and the
    // value is shown as absent.
    bool read = InstReadPrinterText(printer, v, text, kInstPrinterNameChars) == 1;
    std::printf("%s: %s\n", plat::ToUtf8(v).c_str(), read ? plat::ToUtf8(text).c_str() : "(absent)");
  }
  auto yesNo = [](int v) { return v != 0 ? "yes" : "no"; };
  std::printf("local: %s\nrenamed: %s\nclient name: %s\n", yesNo(!PrnInfoIsRemote(info)),
              yesNo(InstIsRenamedPrinter(printer, info)), yesNo(InstHasClientName(printer)));
}

// Prints the printer, its driver and the installation values over one handle opened with use
// access. With values set, each printer-data value is listed as well; otherwise only their number
// appears.
int ShowPrinter(const std::string& printer, bool values) {
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.h) return Fail("cannot open printer " + printer, GetLastError());
  auto info = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(p.h, 2, b, cb, need); });
  if (info.empty()) return Fail("cannot read printer " + printer, GetLastError());
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  std::printf("name: %s\nserver: %s\nshare: %s\nport: %s\ndriver: %s\nattributes: 0x%08x\ndevmode: %u bytes\n",
              U8(pi->pPrinterName).c_str(), U8(pi->pServerName).c_str(), U8(pi->pShareName).c_str(),
              U8(pi->pPortName).c_str(), U8(pi->pDriverName).c_str(), pi->Attributes,
              pi->pDevMode ? pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra : 0u);
  auto drv = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(p.h, nullptr, 3, b, cb, need); });
  if (drv.empty()) return Fail("cannot read the driver of printer " + printer, GetLastError());
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(drv.data());
  std::printf("driver path: %s\ndata file: %s\nconfig file: %s\nhelp file: %s\n", U8(di->pDriverPath).c_str(),
              U8(di->pDataFile).c_str(), U8(di->pConfigFile).c_str(), U8(di->pHelpFile).c_str());
  // Walks the null-separated list AddPrinter builds: each step skips one name and its null, and an
  // empty name ends it. A null pointer prints no lines.
  for (const WCHAR* f = di->pDependentFiles; f && *f; f += plat::WLen(f) + 1)
    std::printf("dependent file: %s\n", U8(f).c_str());
  std::vector<std::u16string> names;
  if (!plat::SpoolPrinterDataNames(p.h, plat::kPrinterDriverDataKey, names))
    return Fail("cannot list the printer data of " + printer, GetLastError());
  std::printf("printer data: %zu values\n", names.size());
  ShowInstallation(p.h, pi);
  if (values) return ListData(p.h, names);
  return kOk;
}

int PrinterShow(const Args& a) {
  if (a.size() != 1) return Usage("printer show takes one printer name");
  return ShowPrinter(a[0], false);
}

int PrinterData(const Args& a) {
  if (a.size() < 2) return Usage("printer-data needs a printer name and what to do");
  const std::string& op = a[1];
  // The count includes the printer and the operation: "P1 get NAME" has 3 arguments and "P1 set
  // NAME TYPE TEXT" has 5. Extra arguments are refused rather than ignored.
  bool known = (op == "list" && a.size() == 2) || ((op == "get" || op == "delete") && a.size() == 3) ||
               (op == "set" && a.size() == 5);
  if (!known) return Usage("printer-data: bad arguments after " + a[0]);
  bool writes = op == "set" || op == "delete";
  DWORD type = 0;
  std::vector<BYTE> v;
  // The value is parsed before the printer is opened, so bad text is a usage error that leaves the
  // printer untouched.
  if (op == "set" && !ParseValue(a[3], a[4], type, v)) return Usage("bad " + a[3] + " value '" + a[4] + "'");
  // Full access is asked for only when the operation changes data, so listing and reading also
  // work for users who may just use the printer.
  Printer p(a[0], writes ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
  if (!p.h) return Fail("cannot open printer " + a[0], GetLastError());
  if (op == "list") {
    std::vector<std::u16string> names;
    if (!plat::SpoolPrinterDataNames(p.h, plat::kPrinterDriverDataKey, names))
      return Fail("cannot list the printer data of " + a[0], GetLastError());
    return ListData(p.h, names);
  }
  std::u16string value = plat::FromUtf8(a[2]);
  DWORD rc = ERROR_SUCCESS;
  if (op == "get") {
    rc = ReadData(p.h, value, type, v);
    if (rc == ERROR_SUCCESS) PrintValue(type, v);
  } else if (op == "set") {
    // The size passed on is the one ParseValue made, so for text it counts the terminating null.
    rc = SetPrinterDataW(p.h, value.data(), type, v.data(), static_cast<DWORD>(v.size()));
  } else {
    rc = DeletePrinterDataW(p.h, value.data());
  }
  if (rc != ERROR_SUCCESS) return Fail("cannot " + op + " printer data " + a[2] + " of " + a[0], rc);
  return kOk;
}

namespace {

// The print server's handle, for the form calls.
struct Server {
  HANDLE h = nullptr;
  Server() {
    // A null name opens the local print server itself rather than a printer. As in Printer, h is
    // null after a failure.
    if (!OpenPrinterW(nullptr, &h, nullptr)) h = nullptr;
  }
  ~Server() {
    if (h) ClosePrinter(h);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
};

}  // namespace

int FormsList(const Args& a) {
  if (!a.empty()) return Usage("forms takes no arguments (forms add NAME WIDTH HEIGHT adds one)");
  Server server;
  if (!server.h) return Fail("cannot open the print server", GetLastError());
  DWORD count = 0;
  // EnumFormsW also sets count through the captured reference; after Fetch it holds the number
  // from the filling call and matches the array in forms. The name pointers lead into that same
  // buffer.
  auto forms = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return EnumFormsW(server.h, 1, b, cb, need, &count); });
  if (forms.empty()) return Fail("cannot list the forms", GetLastError());
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(forms.data());
  for (DWORD i = 0; i < count; ++i)
    std::printf("%-24s %8d x %8d  area %d,%d-%d,%d%s\n", U8(f[i].pName).c_str(), f[i].Size.cx, f[i].Size.cy,
                f[i].ImageableArea.left, f[i].ImageableArea.top, f[i].ImageableArea.right,
                f[i].ImageableArea.bottom, f[i].Flags & FORM_BUILTIN ? "" : "  (added)");
  return kOk;
}

int FormsAdd(const Args& a) {
  if (a.size() != 3) return Usage("forms add takes a name, a width and a height");
  LONG cx = 0, cy = 0;
  // Both sizes are checked before the server is opened, so bad numbers never reach the spooler.
  if (!ParseSize(a[1], cx) || !ParseSize(a[2], cy))
    return Usage("form sizes are whole positive numbers of 1/1000 mm, not '" + a[1] + "' '" + a[2] + "'");
  Server server;
  if (!server.h) return Fail("cannot open the print server", GetLastError());
  std::u16string name = plat::FromUtf8(a[0]);
  // The imageable area is the whole sheet: 210000 by 297000 gives 0,0-210000,297000. FORM_USER
  // marks the form as not built in, so FormsList shows it with "(added)".
  FORM_INFO_1W f{FORM_USER, name.data(), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
  if (!AddFormW(server.h, 1, reinterpret_cast<LPBYTE>(&f))) return Fail("cannot add form " + a[0], GetLastError());
  return kOk;
}

}  // namespace kvdlhost
