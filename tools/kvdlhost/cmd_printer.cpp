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

#include "host.h"
#include "platform/file_replace.h"
#include "platform/win32.h"

namespace {

using kvdlhost::Args;

std::string Err(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }
std::string U8(const WCHAR* s) { return s ? plat::ToUtf8(s) : std::string(); }

// Copies a host file whole through a temporary file and a rename, so the
// target is either the old or the whole new file, and a process that has the
// old one loaded keeps it.
bool CopyHostFile(const std::string& from, const std::string& to) {
  std::string bytes;
  DWORD err = 0;
  return plat::ReadHostFile(from, bytes, err) && plat::ReplaceHostFile(to, bytes, err);
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(".");
  return p.substr(0, p.rfind('/'));
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  return ext == ".dll";
}

// A file name that is a plain Windows file name (no folder, no reserved
// characters), so a model file cannot be copied anywhere but the driver
// directory.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (unsigned char c : name)
    if (c < 0x20 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
  return true;
}

// Runs a two-call spooler query and returns the filled buffer (empty on
// failure).
template <typename Query>
std::vector<BYTE> Fetch(Query query) {
  DWORD need = 0;
  if (query(nullptr, 0, &need) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) return {};
  std::vector<BYTE> buf(need);
  if (!query(buf.data(), need, &need)) return {};
  return buf;
}

struct Printer {
  HANDLE h = nullptr;
  Printer(const std::string& name, ACCESS_MASK access) {
    std::u16string w = plat::FromUtf8(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(w.data(), &h, &defaults)) h = nullptr;
  }
  ~Printer() {
    if (h) ClosePrinter(h);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
};

struct AddOptions {
  std::string name, model, driver, port = "FILE:", server;
  bool bidi = false;
};

int Add(const Args& a) {
  AddOptions o;
  if (a.size() < 2) return kvdlhost::Usage("usage: printer add NAME --model FILE [options]");
  o.name = a[1];
  for (std::size_t i = 2; i < a.size(); ++i) {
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
    else ok = false;
    if (!ok) return kvdlhost::Usage("printer add: bad option " + a[i]);
  }
  if (o.model.empty()) return kvdlhost::Usage("printer add: --model FILE is needed");
  std::string modelName = o.model.substr(o.model.rfind('/') + 1);
  if (!PlainFileName(modelName)) return kvdlhost::Fail("unusable model file name '" + modelName + "'");
  if (o.driver.empty()) o.driver = modelName.substr(0, modelName.rfind('.'));
  if (!plat::MachineInit(plat::MachineRoot())) return kvdlhost::Fail("cannot lay out the machine");

  // The driver's files go into the driver directory.
  std::string driverDir;
  if (!plat::MapPath(plat::DriverDirectory(), driverDir)) return kvdlhost::Fail(Err("no driver directory"));
  if (!CopyHostFile(o.model, driverDir + "/" + modelName)) return kvdlhost::Fail("cannot copy " + o.model);
  std::string from = ProgramFolder();
  std::vector<std::string> dlls;
  if (DIR* d = opendir(from.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      struct stat st;
      if (EndsWithDll(n) && stat((from + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) dlls.push_back(n);
    }
    closedir(d);
  }
  for (const auto& n : dlls)
    if (!CopyHostFile(from + "/" + n, driverDir + "/" + n)) return kvdlhost::Fail("cannot copy " + n);

  std::u16string dependents;
  for (const auto& n : dlls)
    if (!plat::WEqualI(plat::FromUtf8(n), u"kvdlgr.dll") && !plat::WEqualI(plat::FromUtf8(n), u"kvdlui.dll"))
      dependents += plat::FromUtf8(n) + u'\0';
  dependents += u'\0';
  std::u16string driver = plat::FromUtf8(o.driver), model = plat::FromUtf8(modelName);
  std::u16string gr = u"kvdlgr.dll", ui = u"kvdlui.dll", env = KVDL_SPOOL_ENVIRONMENT;
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driver.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gr.data();
  di.pDataFile = model.data();
  di.pConfigFile = ui.data();
  di.pDependentFiles = dependents.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)))
    return kvdlhost::Fail(Err("cannot add driver " + o.driver + " (administrators only: --user)"));

  std::u16string name = plat::FromUtf8(o.name), port = plat::FromUtf8(o.port);
  std::u16string processor = u"winprint", datatype = u"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED | (o.bidi ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0);
  if (!o.server.empty()) {
    pi.pShareName = name.data();
    pi.Attributes |= PRINTER_ATTRIBUTE_SHARED;
  }
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return kvdlhost::Fail(Err("cannot add printer " + o.name));
  ClosePrinter(h);
  std::printf("printer %s added (driver %s)\n", o.name.c_str(), o.driver.c_str());
  if (!o.server.empty()) {
    std::u16string conn = u"\\\\" + plat::FromUtf8(o.server) + u"\\" + name;
    if (!AddPrinterConnectionW(conn.data())) return kvdlhost::Fail(Err("cannot add connection"));
    std::printf("connection %s added\n", plat::ToUtf8(conn).c_str());
  }
  return 0;
}

int List(const Args& a) {
  if (a.size() != 1) return kvdlhost::Usage("usage: printer list");
  for (const auto& n : plat::SpoolPrinterNames()) std::printf("%s\n", plat::ToUtf8(n).c_str());
  return 0;
}

int Remove(const Args& a) {
  if (a.size() != 2) return kvdlhost::Usage("usage: printer remove NAME");
  std::u16string name = plat::FromUtf8(a[1]);
  if (name.rfind(u"\\\\", 0) == 0) {
    if (!DeletePrinterConnectionW(name.data())) return kvdlhost::Fail(Err("cannot remove " + a[1]));
  } else {
    Printer p(a[1], PRINTER_ALL_ACCESS);
    if (!p.h || !DeletePrinter(p.h)) return kvdlhost::Fail(Err("cannot remove " + a[1]));
  }
  std::printf("printer %s removed\n", a[1].c_str());
  return 0;
}

int Show(const Args& a) {
  if (a.size() != 2) return kvdlhost::Usage("usage: printer show NAME");
  Printer p(a[1], PRINTER_ACCESS_USE);
  if (!p.h) return kvdlhost::Fail(Err("cannot open " + a[1]));
  auto info = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(p.h, 2, b, cb, need); });
  if (info.empty()) return kvdlhost::Fail(Err("cannot read " + a[1]));
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  std::printf("name: %s\nserver: %s\nshare: %s\nport: %s\ndriver: %s\nattributes: 0x%08x\ndevmode: %u bytes\n",
              U8(pi->pPrinterName).c_str(), U8(pi->pServerName).c_str(), U8(pi->pShareName).c_str(),
              U8(pi->pPortName).c_str(), U8(pi->pDriverName).c_str(), pi->Attributes,
              pi->pDevMode ? pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra : 0u);
  auto drv = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(p.h, nullptr, 3, b, cb, need); });
  if (!drv.empty()) {
    const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(drv.data());
    std::printf("driver path: %s\ndata file: %s\nconfig file: %s\n", U8(di->pDriverPath).c_str(),
                U8(di->pDataFile).c_str(), U8(di->pConfigFile).c_str());
    for (const WCHAR* f = di->pDependentFiles; f && *f; f += plat::WLen(f) + 1)
      std::printf("dependent file: %s\n", U8(f).c_str());
  }
  std::vector<std::u16string> names;
  plat::SpoolPrinterDataNames(p.h, plat::kPrinterDriverDataKey, names);
  std::printf("printer data: %zu values\n", names.size());
  return 0;
}

int PrinterCmd(const Args& a) {
  if (a.empty()) return kvdlhost::Usage("usage: printer add|list|remove|show ...");
  if (a[0] == "add") return Add(a);
  if (a[0] == "list") return List(a);
  if (a[0] == "remove") return Remove(a);
  if (a[0] == "show") return Show(a);
  return kvdlhost::Usage("unknown printer command '" + a[0] + "'");
}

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
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && v.size() % 2 == 0) {
    std::u16string s(v.size() / 2, u'\0');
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
    out.resize((s.size() + 1) * 2);
    std::memcpy(out.data(), s.c_str(), out.size());
    return true;
  }
  if (type == "dword") {
    regType = REG_DWORD;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || v > 0xFFFFFFFFul) return false;
    DWORD d = static_cast<DWORD>(v);
    out.resize(4);
    std::memcpy(out.data(), &d, 4);
    return true;
  }
  if (type == "binary") {
    regType = REG_BINARY;
    std::string hex;
    for (char c : text)
      if (c != ' ') hex += c;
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

int PrinterDataCmd(const Args& a) {
  static const char* kUsage = "usage: printer-data NAME list|get VALUE|set VALUE sz|dword|binary DATA|delete VALUE";
  if (a.size() < 2) return kvdlhost::Usage(kUsage);
  const std::string& op = a[1];
  bool writes = op == "set" || op == "delete";
  Printer p(a[0], writes ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
  if (!p.h) return kvdlhost::Fail(Err("cannot open " + a[0]));
  if (op == "list" && a.size() == 2) {
    std::vector<std::u16string> names;
    if (!plat::SpoolPrinterDataNames(p.h, plat::kPrinterDriverDataKey, names)) return kvdlhost::Fail(Err("cannot list"));
    for (const auto& n : names) {
      std::u16string name = n;
      DWORD type = 0, need = 0;
      std::vector<BYTE> v;
      if (GetPrinterDataW(p.h, name.data(), &type, nullptr, 0, &need) == ERROR_MORE_DATA) {
        v.resize(need);
        GetPrinterDataW(p.h, name.data(), &type, v.data(), need, &need);
      }
      std::printf("%s = ", plat::ToUtf8(n).c_str());
      PrintValue(type, v);
    }
    return 0;
  }
  if (a.size() < 3) return kvdlhost::Usage(kUsage);
  std::u16string value = plat::FromUtf8(a[2]);
  if (op == "get" && a.size() == 3) {
    DWORD type = 0, need = 0;
    DWORD rc = GetPrinterDataW(p.h, value.data(), &type, nullptr, 0, &need);
    std::vector<BYTE> v(need);
    if (rc == ERROR_MORE_DATA) rc = GetPrinterDataW(p.h, value.data(), &type, v.data(), need, &need);
    if (rc != ERROR_SUCCESS) return kvdlhost::Fail(a[2] + ": error " + std::to_string(rc));
    PrintValue(type, v);
    return 0;
  }
  if (op == "set" && a.size() == 5) {
    DWORD type = 0;
    std::vector<BYTE> v;
    if (!ParseValue(a[3], a[4], type, v)) return kvdlhost::Usage("bad value for type " + a[3]);
    DWORD rc = SetPrinterDataW(p.h, value.data(), type, v.data(), static_cast<DWORD>(v.size()));
    if (rc != ERROR_SUCCESS) return kvdlhost::Fail(a[2] + ": error " + std::to_string(rc));
    return 0;
  }
  if (op == "delete" && a.size() == 3) {
    DWORD rc = DeletePrinterDataW(p.h, value.data());
    if (rc != ERROR_SUCCESS) return kvdlhost::Fail(a[2] + ": error " + std::to_string(rc));
    return 0;
  }
  return kvdlhost::Usage(kUsage);
}

int FormsCmd(const Args& a) {
  HANDLE server = nullptr;
  if (!OpenPrinterW(nullptr, &server, nullptr)) return kvdlhost::Fail(Err("cannot open the print server"));
  int rc = 0;
  if (a.empty()) {
    DWORD count = 0;
    auto forms = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return EnumFormsW(server, 1, b, cb, need, &count); });
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(forms.data());
    for (DWORD i = 0; !forms.empty() && i < count; ++i)
      std::printf("%-24s %8d x %8d  area %d,%d-%d,%d%s\n", U8(f[i].pName).c_str(), f[i].Size.cx, f[i].Size.cy,
                  f[i].ImageableArea.left, f[i].ImageableArea.top, f[i].ImageableArea.right,
                  f[i].ImageableArea.bottom, f[i].Flags & FORM_BUILTIN ? "" : "  (added)");
  } else if (a.size() == 4 && a[0] == "add") {
    std::u16string name = plat::FromUtf8(a[1]);
    LONG cx = std::atoi(a[2].c_str()), cy = std::atoi(a[3].c_str());
    FORM_INFO_1W f{FORM_USER, name.data(), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
    if (!AddFormW(server, 1, reinterpret_cast<LPBYTE>(&f))) rc = kvdlhost::Fail(Err("cannot add form " + a[1]));
  } else {
    rc = kvdlhost::Usage("usage: forms [add NAME WIDTH HEIGHT]");
  }
  ClosePrinter(server);
  return rc;
}

}  // namespace

HOST_COMMAND("printer",
             "  printer add NAME --model FILE [--driver NAME] [--port PORT] [--bidi] [--server SERVER]\n"
             "                            install the driver files and add a printer (and a connection\n"
             "                            \\\\SERVER\\NAME to it with --server)\n"
             "  printer list              list printers and connections\n"
             "  printer remove NAME       remove a printer or a connection\n"
             "  printer show NAME         show a printer and its driver",
             PrinterCmd);
HOST_COMMAND("printer-data",
             "  printer-data NAME list|get VALUE|set VALUE sz|dword|binary DATA|delete VALUE\n"
             "                            read and write a printer's driver data",
             PrinterDataCmd);
HOST_COMMAND("forms", "  forms [add NAME WIDTH HEIGHT]  list the forms (sizes in 1/1000 mm) or add one", FormsCmd);
