// Stand-in of the maker's remote-configuration client (QMBIDISS.dll in the
// system directory). It answers the driver's calls from a simulated print
// server described per terminal-server printer in QMBIDISS.ini beside the
// DLL (written by `kvdlhost rcfg PRINTER set`), one section per printer:
// - ServerType: the type QMGetServerType answers (17, 18, 19; 0 or no
//   section: nothing to do);
// - ServerPrinter: the printer's name on the server;
// - SystemDrive: a folder of this machine that stands for the server's
//   system drive ("%SystemDrive%\x" is <SystemDrive>\x, "%SystemRoot%\x" is
//   <SystemDrive>\Windows\x); a missing file has size 0;
// - Devmode: a file holding the server's DEVMODE of the printer;
// - Data.<value>: the server's printer data, as hex bytes;
// - OsMajor, OsMinor, OsBuild, OsPlatform, OsServicePack: the operating
//   system record (default 10.0.19045, platform 2);
// - Fault: names of calls that fail (answer 31), separated by commas.
// Every call answers 0 on success. Each call appends a line to QMBIDISS.log
// beside the DLL. QMSetDevmode keeps the DLL and export it was given
// (ConvertDll, ConvertExport), which QMCallConvertDevMode calls as the real
// client does when it converts the printer's DEVMODE.
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "code64/ui64/install/remote_client.h"
#include "platform/win32.h"

namespace {

// Answers each call from a printer's ini section and from local files. Calls that take a printer
// name use it as the section name and read the ini afresh. Connecting copies the whole section
// into a heap object whose pointer is the connection handle, and the calls on that handle answer
// from the copy. Sizes and contents come from paired calls: the size call first, then the data
// call with exactly that size. The handle lives until QMPrintConfigDisConnect, which also writes
// its collected log lines.
constexpr int kFailed = 31;        // ERROR_GEN_FAILURE
constexpr int kNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr int kBadLength = 24;     // ERROR_BAD_LENGTH
// Limits only values read one at a time by Read, which are cut at 1023 characters plus the
// terminator. Values looked up through a connection come from the section copy and don't have this
// limit, so long Data.<value> hex strings fit there.
constexpr DWORD kValueChars = 1024;
// 1 MiB; ReadWholeFile treats a larger file as unreadable.
constexpr DWORD kMaxFileBytes = 1u << 20;

// Set by DllMain at process attach. Every ini and log path is derived from it through BesideDll,
// so it must be set before any other function here runs.
HMODULE g_module = nullptr;

// The file beside this DLL with the given extension.
std::u16string BesideDll(const char16_t* extension) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  std::u16string text(path, n);
  // Cuts the module's own extension, so "C:\x\QMBIDISS.dll" with ".ini" gives "C:\x\QMBIDISS.ini".
  std::size_t dot = text.rfind(u'.');
  if (dot != std::u16string::npos) text.resize(dot);
  return text + extension;
}

// Goes to the ini on every call, so a changed setting takes effect at once. A missing key and an
// empty value both come back as an empty string.
std::u16string Read(const std::u16string& section, const char16_t* key) {
  WCHAR buf[kValueChars] = {};
  GetPrivateProfileStringW(section.c_str(), key, u"", buf, kValueChars, BesideDll(u".ini").c_str());
  return buf;
}

DWORD ReadNumber(const std::u16string& section, const char16_t* key, DWORD fallback) {
  return GetPrivateProfileIntW(section.c_str(), key, static_cast<INT>(fallback), BesideDll(u".ini").c_str());
}

std::u16string Wide(const char* text) {
  if (text == nullptr) return {};
  // The ANSI code page never yields more UTF-16 units than it has bytes, so the byte length plus
  // one for the terminator is enough room. The length -1 below makes the conversion write that
  // terminator, which the return relies on to find the end.
  std::vector<WCHAR> buf(std::strlen(text) + 1);
  MultiByteToWideChar(CP_ACP, 0, text, -1, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (WCHAR c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::string LogLine(const char* call, const std::u16string& section, std::u16string_view detail) {
  std::string line = std::string(call) + " [" + Narrow(section) + "]";
  if (!detail.empty()) line += " " + Narrow(detail);
  return line + "\r\n";
}

void AppendLog(const std::string& line) {
  const std::u16string path = BesideDll(u".log");
  // OPEN_ALWAYS creates the log on first use and keeps existing text; the move to the end below is
  // what makes this an append. If the file can't be opened the lines are dropped, and the answer
  // of the logged call is not affected.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

void Log(const char* call, const std::u16string& section, std::u16string_view detail = {}) {
  AppendLog(LogLine(call, section, detail));
}

// True when the fault list names this call.
bool InFaultList(const std::u16string& list, std::string_view call) {
  const std::string faults = Narrow(list);
  std::size_t start = 0;
  // Start may equal the size, so an empty list or a trailing comma yields one last empty name,
  // which matches no call. For "QMDevmode, QMClientOSType" the pieces are "QMDevmode" and "
  // QMClientOSType", and the blanks are trimmed before comparing. The comparison is exact,
  // including case.
  while (start <= faults.size()) {
    std::size_t end = faults.find(',', start);
    if (end == std::string::npos) end = faults.size();
    std::string_view name(faults.data() + start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name == call) return true;
    // For the last name, end is the size of the list, so this steps past it and ends the loop.
    start = end + 1;
  }
  return false;
}

// For calls without a connection: the fault list is read from the ini at the time of the call.
bool Faults(const std::u16string& section, std::string_view call) { return InFaultList(Read(section, u"Fault"), call); }

// Ini keys ignore case but the map's keys don't, so Open folds when storing and Value folds when
// looking up: "OsMajor" and "osmajor" both become "OSMAJOR". Only ASCII letters change.
std::u16string FoldKey(std::u16string_view key) {
  std::u16string folded(key);
  for (WCHAR& c : folded) {
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
  }
  return folded;
}

// An open connection: the printer's section of the description as it stood
// when the connection opened, and the log lines of its calls, written when
// it closes (a transfer makes hundreds of calls).
struct Connection {
  std::u16string section;
  // A copy, so later writes to the ini, such as those of QMSetDevmode, are not seen by a
  // connection that is already open.
  std::map<std::u16string, std::u16string> values;  // by folded key
  // Reaches the file only in QMPrintConfigDisConnect, as one block. Lines that other calls write
  // directly in the meantime therefore stand before it in the log.
  std::string log;
};

Connection* Open(const std::u16string& section) {
  // Owned by the caller through the connection handle; QMPrintConfigDisConnect deletes it.
  auto* c = new Connection{section, {}, {}};
  std::vector<WCHAR> buf(65536);
  const DWORD n = GetPrivateProfileSectionW(section.c_str(), buf.data(), static_cast<DWORD>(buf.size()),
                                            BesideDll(u".ini").c_str());
  // The section arrives as "A=1", NUL, "B=2", NUL and so on. Each string is taken up to its NUL,
  // and i moves past both. The split is at the first '=', so a value may itself contain '='. A
  // line without '=' is skipped, and the last of several equal keys wins.
  for (DWORD i = 0; i < n;) {
    const std::u16string line(buf.data() + i);
    i += static_cast<DWORD>(line.size()) + 1;
    const std::size_t eq = line.find(u'=');
    if (eq != std::u16string::npos) c->values[FoldKey(line.substr(0, eq))] = line.substr(eq + 1);
  }
  return c;
}

// Gives an empty string for a null connection as well as for a missing key. Callers that don't
// test the handle themselves rely on this: they see no faults, no paths and no data, and so end in
// an error answer.
std::u16string Value(void* connection, std::u16string_view key) {
  if (connection == nullptr) return {};
  const auto& values = static_cast<Connection*>(connection)->values;
  auto it = values.find(FoldKey(key));
  return it != values.end() ? it->second : std::u16string();
}

// The fallback applies only to a missing or empty value. Otherwise leading digits are taken up to
// the first other character: "10x" gives 10, and "x" gives 0 rather than the fallback.
DWORD ValueNumber(void* connection, std::u16string_view key, DWORD fallback) {
  const std::u16string text = Value(connection, key);
  if (text.empty()) return fallback;
  DWORD n = 0;
  for (WCHAR c : text) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + static_cast<DWORD>(c - u'0');
  }
  return n;
}

// For calls on a connection: uses the fault list as it stood when the connection opened.
bool Faults(void* connection, std::string_view call) { return InFaultList(Value(connection, u"Fault"), call); }

void Log(void* connection, const char* call, std::u16string_view detail = {}) {
  // Without a connection there is no buffer to collect the line, so it goes straight to the file
  // under an empty section name.
  if (connection == nullptr) {
    Log(call, u"", detail);
    return;
  }
  auto* c = static_cast<Connection*>(connection);
  c->log += LogLine(call, c->section, detail);
}

// A server-side path as a path of this machine; empty when it names no
// place the description knows.
std::u16string ServerPath(void* connection, const char* serverPath) {
  const std::u16string path = Wide(serverPath);
  const std::u16string drive = Value(connection, u"SystemDrive");
  if (drive.empty()) return {};
  // Compares without regard to ASCII case, since callers may spell the variables as %SystemRoot%
  // or %SYSTEMROOT%.
  auto startsWith = [&](std::u16string_view prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      WCHAR a = path[i], b = prefix[i];
      if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<WCHAR>(b - 32);
      if (a != b) return false;
    }
    return true;
  };
  // The prefix is 14 characters with its backslash, but only the 13 of the variable are cut, so
  // the backslash stays as separator. With SystemDrive "D:\srv", "%SystemDrive%\a.dll" becomes
  // "D:\srv\a.dll". The line below cuts 12 in the same way and gives "D:\srv\Windows\a.dll" for
  // "%SystemRoot%\a.dll".
  if (startsWith(u"%SYSTEMDRIVE%\\")) return drive + path.substr(13);
  if (startsWith(u"%SYSTEMROOT%\\")) return drive + u"\\Windows" + path.substr(12);
  return {};
}

// A local target: a leading %SystemDrive% is this machine's.
std::u16string LocalPath(const char* target) {
  std::u16string path = Wide(target);
  // Just these two spellings are replaced; any other target is used as it stands.
  if (path.size() >= 13 && (path.compare(0, 13, u"%SystemDrive%") == 0 || path.compare(0, 13, u"%SYSTEMDRIVE%") == 0)) {
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The first two characters of the Windows directory are its drive, such as "C:".
    path.replace(0, 13, std::u16string(windows, 2));
  }
  return path;
}

bool ReadWholeFile(const std::u16string& path, std::vector<BYTE>& out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  // GetFileSize reports failure as 0xFFFFFFFF, which is above the limit, so this test covers that
  // case too.
  bool ok = size <= kMaxFileBytes;
  if (ok) {
    out.resize(size);
    DWORD read = 0;
    // An empty file counts as read, with no bytes; a short read counts as failure.
    ok = size == 0 || (ReadFile(file, out.data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

// Joins hex digits in pairs, high digit first. Blanks and commas are skipped wherever they stand,
// so "0A, ff" and "0Aff" both give 0A FF. Any other character, an odd number of digits or no
// digits at all fails, and out may then hold a part of the bytes.
bool HexBytes(const std::u16string& text, std::vector<BYTE>& out) {
  out.clear();
  int nibbles = 0;
  BYTE value = 0;
  for (WCHAR c : text) {
    int v = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (v < 0) {
      if (c == u' ' || c == u',') continue;
      return false;
    }
    value = static_cast<BYTE>(value << 4 | v);
    if (++nibbles % 2 == 0) {
      out.push_back(value);
      value = 0;
    }
  }
  return nibbles % 2 == 0 && !out.empty();
}

bool PrinterData(void* connection, const char* valueName, std::vector<BYTE>& out) {
  // A missing value is an empty string, which HexBytes refuses, so missing and malformed data look
  // the same to the callers: both answer 2.
  return HexBytes(Value(connection, u"Data." + Wide(valueName)), out);
}

// Logs first, so refused attempts show up as well. The fault list is read from the ini because no
// copy of the section exists yet. On failure *connection is left untouched.
int Connect(void** connection, const std::u16string& section, const char* call) {
  Log(call, section);
  if (connection == nullptr || section.empty() || Faults(section, call)) return kFailed;
  *connection = Open(section);
  return 0;
}

// The description's section a server information block names.
std::u16string SectionFromBlock(const BYTE* block, std::size_t bytes) {
  std::u16string section;
  // Reads little-endian UTF-16 units up to a zero unit or the end of the block, the form
  // QMGetServerType writes. A null or zeroed block gives an empty name, which Connect refuses.
  for (std::size_t i = 0; block != nullptr && i + 1 < bytes; i += 2) {
    WCHAR c = static_cast<WCHAR>(block[i] | block[i + 1] << 8);
    if (c == 0) break;
    section.push_back(c);
  }
  return section;
}

}  // namespace

extern "C" {

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

KVDL_EXPORT int QMGetServerType(const WCHAR* printerName, DWORD nameBytes, DWORD infoBytes, WCHAR* serverPrinterName,
                                BYTE* serverInfo) {
  const std::u16string section = printerName != nullptr ? printerName : u"";
  Log("QMGetServerType", section);
  // The answer here is a server type, not an error code, so a fault answers 0, the value that
  // means there is nothing to do.
  if (Faults(section, "QMGetServerType")) return 0;
  const std::u16string name = Read(section, u"ServerPrinter");
  if (serverPrinterName != nullptr && nameBytes >= 2) {
    // Cuts the name to the buffer, keeping one unit for the terminator: with nameBytes 8, at most
    // 3 characters are copied.
    const std::size_t n = std::min<std::size_t>(name.size(), nameBytes / 2 - 1);
    std::memcpy(serverPrinterName, name.data(), n * 2);
    serverPrinterName[n] = 0;
  }
  // The server information names the description for the connection.
  if (serverInfo != nullptr && infoBytes >= 2) {
    // Clearing the whole block and copying at most infoBytes - 2 bytes leaves a zero at the end,
    // where SectionFromBlock stops.
    std::memset(serverInfo, 0, infoBytes);
    std::memcpy(serverInfo, section.data(), std::min<std::size_t>(section.size() * 2, infoBytes - 2));
  }
  // Keeps the low byte, as the calls that take the server type back receive it as a BYTE.
  return static_cast<int>(ReadNumber(section, u"ServerType", 0) & 0xFF);
}

KVDL_EXPORT int QMSaveInformationClear(const WCHAR* printerName, BYTE serverType) {
  const std::u16string section = printerName != nullptr ? printerName : u"";
  // Builds two decimal digits by hand: 17 gives '1' and '7'.
  Log("QMSaveInformationClear", section, std::u16string(u"type ") + static_cast<WCHAR>(u'0' + serverType / 10) +
                                             static_cast<WCHAR>(u'0' + serverType % 10));
  return Faults(section, "QMSaveInformationClear") ? kFailed : 0;
}

KVDL_EXPORT int QMPrintConfigConnectEx(BYTE, void** connection, BYTE* connectionData, BYTE* serverInfo,
                                       DWORD* unused) {
  if (unused != nullptr) *unused = 0;
  // Clears the block that QMPrintConfigConnect takes its section name from, so passing it there
  // unchanged answers 31. The section for this call comes from serverInfo instead.
  if (connectionData != nullptr) std::memset(connectionData, 0, kRemoteConnectionDataBytes);
  return Connect(connection, SectionFromBlock(serverInfo, kRemoteServerInfoBytes),
                 "QMPrintConfigConnectEx");
}

KVDL_EXPORT int QMPrintConfigConnect(BYTE, void** connection, BYTE* connectionData) {
  return Connect(connection, SectionFromBlock(connectionData, kRemoteConnectionDataBytes),
                 "QMPrintConfigConnect");
}

KVDL_EXPORT int QMPrintConfigDisConnect(void* connection, BYTE*, BYTE) {
  Log(connection, "QMPrintConfigDisConnect");
  if (connection == nullptr) return kFailed;
  // Must be worked out before the delete, as it reads the connection's values. A simulated failure
  // still writes the log and frees the connection, so the handle is dead after this call whatever
  // it answers, except for null.
  const bool fails = Faults(connection, "QMPrintConfigDisConnect");
  AppendLog(static_cast<Connection*>(connection)->log);
  delete static_cast<Connection*>(connection);
  return fails ? kFailed : 0;
}

KVDL_EXPORT int QMClientOSType(void* connection, BYTE, OSVERSIONINFOW* out) {
  Log(connection, "QMClientOSType");
  if (out == nullptr || connection == nullptr || Faults(connection, "QMClientOSType")) return kFailed;
  std::memset(out, 0, sizeof *out);
  out->dwOSVersionInfoSize = sizeof *out;
  out->dwMajorVersion = ValueNumber(connection, u"OsMajor", 10);
  out->dwMinorVersion = ValueNumber(connection, u"OsMinor", 0);
  out->dwBuildNumber = ValueNumber(connection, u"OsBuild", 19045);
  out->dwPlatformId = ValueNumber(connection, u"OsPlatform", 2);
  const std::u16string pack = Value(connection, u"OsServicePack");
  // szCSDVersion holds 128 characters; copying at most 127 leaves the zero from the memset as
  // terminator.
  std::memcpy(out->szCSDVersion, pack.data(), std::min<std::size_t>(pack.size(), 127) * 2);
  return 0;
}

KVDL_EXPORT int QMRegFileGetSize(void* connection, BYTE, const char* serverPath, DWORD, const char*, DWORD* size) {
  Log(connection, "QMRegFileGetSize", Wide(serverPath));
  if (size == nullptr || connection == nullptr || Faults(connection, "QMRegFileGetSize")) return kFailed;
  const std::u16string path = ServerPath(connection, serverPath);
  // Answers 2 only when the path has no known prefix or no SystemDrive is set. A file that is
  // missing or can't be read under a known place succeeds with size 0.
  if (path.empty()) return kNotFound;
  std::vector<BYTE> bytes;
  *size = ReadWholeFile(path, bytes) ? static_cast<DWORD>(bytes.size()) : 0;
  return 0;
}

KVDL_EXPORT int QMRegFileGetData(void* connection, BYTE, const char* serverPath, DWORD size, BYTE* buffer) {
  Log(connection, "QMRegFileGetData", Wide(serverPath));
  std::vector<BYTE> bytes;
  // A null connection passes the fault test, but ServerPath then gives an empty path that can't be
  // opened, so the answer is still 31.
  if (buffer == nullptr || Faults(connection, "QMRegFileGetData") || !ReadWholeFile(ServerPath(connection, serverPath), bytes)) {
    return kFailed;
  }
  // The size must match the file exactly, so a file that changed since the size call is refused
  // rather than cut or read past its end.
  if (bytes.size() != size) return kBadLength;
  std::memcpy(buffer, bytes.data(), size);
  return 0;
}

KVDL_EXPORT int QMGetDataFile(void* connection, BYTE, const char* serverPath, const char* targetPath, DWORD, DWORD,
                              DWORD size) {
  const std::u16string target = LocalPath(targetPath);
  Log(connection, "QMGetDataFile", Wide(serverPath) + u" -> " + target);
  if (connection == nullptr || Faults(connection, "QMGetDataFile")) return kFailed;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(ServerPath(connection, serverPath), bytes)) return kNotFound;
  // Checked before the target is opened, because CREATE_ALWAYS empties an existing file. A wrong
  // size thus leaves the old target as it was.
  if (bytes.size() != size) return kBadLength;
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kFailed;
  DWORD written = 0;
  const bool ok = size == 0 || (WriteFile(file, bytes.data(), size, &written, nullptr) && written == size);
  CloseHandle(file);
  return ok ? 0 : kFailed;
}

KVDL_EXPORT int QMGetPrinterDataSize(void* connection, BYTE, const char*, const char*, const char* valueName,
                                     DWORD* size) {
  Log(connection, "QMGetPrinterDataSize", Wide(valueName));
  std::vector<BYTE> bytes;
  if (size == nullptr || Faults(connection, "QMGetPrinterDataSize")) return kFailed;
  if (!PrinterData(connection, valueName, bytes)) return kNotFound;
  *size = static_cast<DWORD>(bytes.size());
  return 0;
}

KVDL_EXPORT int QMGetPrinterData(void* connection, BYTE, const char*, const char*, const char* valueName, DWORD size,
                                 BYTE* buffer) {
  Log(connection, "QMGetPrinterData", Wide(valueName));
  std::vector<BYTE> bytes;
  if (buffer == nullptr || Faults(connection, "QMGetPrinterData")) return kFailed;
  if (!PrinterData(connection, valueName, bytes)) return kNotFound;
  if (bytes.size() != size) return kBadLength;
  std::memcpy(buffer, bytes.data(), size);
  return 0;
}

KVDL_EXPORT int QMDevmodeSize(void* connection, BYTE, const char*, DWORD* size) {
  Log(connection, "QMDevmodeSize");
  std::vector<BYTE> bytes;
  // The Devmode path is used as a path of this machine, without the %SystemDrive% mapping of
  // ServerPath.
  if (size == nullptr || Faults(connection, "QMDevmodeSize") || !ReadWholeFile(Value(connection, u"Devmode"), bytes)) {
    return kFailed;
  }
  *size = static_cast<DWORD>(bytes.size());
  return 0;
}

KVDL_EXPORT int QMDevmode(void* connection, BYTE, const char*, DWORD size, BYTE* buffer) {
  Log(connection, "QMDevmode");
  std::vector<BYTE> bytes;
  if (buffer == nullptr || Faults(connection, "QMDevmode") || !ReadWholeFile(Value(connection, u"Devmode"), bytes)) {
    return kFailed;
  }
  if (bytes.size() != size) return kBadLength;
  std::memcpy(buffer, bytes.data(), size);
  return 0;
}

KVDL_EXPORT int QMSetDevmode(BYTE, const WCHAR* printerName, const WCHAR* dllPath, const WCHAR* exportName, DWORD,
                             DWORD) {
  const std::u16string section = printerName != nullptr ? printerName : u"";
  // Null becomes an empty string, so the writes below store an empty value; passing null to
  // WritePrivateProfileStringW would delete the key instead. QMCallConvertDevMode treats both as
  // nothing named.
  const std::u16string dll = dllPath != nullptr ? dllPath : u"";
  const std::u16string name = exportName != nullptr ? exportName : u"";
  Log("QMSetDevmode", section, dll + u" " + name);
  if (Faults(section, "QMSetDevmode")) return kFailed;
  const std::u16string ini = BesideDll(u".ini");
  WritePrivateProfileStringW(section.c_str(), u"ConvertDll", dll.c_str(), ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"ConvertExport", name.c_str(), ini.c_str());
  return 0;
}

KVDL_EXPORT int QMSaveDevmodeClear(BYTE, const WCHAR* printerName) {
  const std::u16string section = printerName != nullptr ? printerName : u"";
  Log("QMSaveDevmodeClear", section);
  // Only logs and answers; ConvertDll and ConvertExport stay in the section.
  return Faults(section, "QMSaveDevmodeClear") ? kFailed : 0;
}

// What the real client does when it converts a DEVMODE of the printer: the
// export QMSetDevmode named, called through the DLL path it was given, with
// the driver-default mode into out (its size in *size). The export's answer;
// FALSE when nothing was named or it cannot be loaded.
KVDL_EXPORT BOOL QMCallConvertDevMode(const WCHAR* printerName, DWORD mode, DEVMODEW* out, LONG* size) {
  const std::u16string section = printerName != nullptr ? printerName : u"";
  const std::u16string dll = Read(section, u"ConvertDll");
  const std::string name = Narrow(Read(section, u"ConvertExport"));
  Log("QMCallConvertDevMode", section, dll);
  if (dll.empty() || name.empty()) return FALSE;
  HMODULE module = LoadLibraryW(dll.c_str());
  if (module == nullptr) return FALSE;
  using ConvertProc = BOOL (*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
  auto convert = reinterpret_cast<ConvertProc>(GetProcAddress(module, name.c_str()));
  // The export takes a writable name, so it gets a copy of its own.
  std::u16string printer = section;
  const BOOL result = convert != nullptr ? convert(printer.data(), nullptr, out, size, mode) : FALSE;
  // Only after the call, since the export's code may be unmapped once the library is released.
  FreeLibrary(module);
  return result;
}

}  // extern "C"
