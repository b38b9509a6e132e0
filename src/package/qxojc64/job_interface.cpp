// Stand-in of the job-control library of the driver package: per-user job
// attributes of a printer behind a table of functions.
//
// JCGetInterface(version, out table) answers 0 with the table of interface
// 517 (the job attributes) or 642 (the transform, transform.cpp); any other
// version answers 0x20000001. JCDisposeInterface(table) releases it.
//
// Interface 517, slots in order (a session is a 64-bit handle from open):
//  0 open(printer name, out session)                       0, or 0x20000000
//  1 close(session)
//  2 get(session, attribute, kind, buffer or null, size, out needed)
//        0 with the needed size (null buffer: the size only); 13 no value;
//        122 buffer too small; 0x20000001 unknown attribute
//  3 set(session, attribute, kind, buffer, size)           0; an empty text erases
//  4 notify(session, field id)                              0
//  5 request(session, code, language record {size 8, ...})  0
//  6 bracket(session, mode, mode)                           0
//  7 query(session, property, 1, 4, buffer, 4, out needed)  0 with the property word
//  8 flags(session, attribute, out flags)                   0; bit 0 = has a value
// Kinds: 1 UTF-16 text (sizes in bytes), 4 a 32-bit number; a value stored
// in one kind is read in the other as decimal text or its decimal parse.
//
// Test settings, read at every JCGetInterface from QXOJC64.ini beside the
// DLL, section "Test" (all absent: the library as shipped):
//   Version=N   only interface N is offered (517 and 642 answer 0x20000001)
//   FailOpen=1  every open answers 0x20000000
//   Log=1       the journal: every call appends a line to QXOJC64.log beside
//               the DLL, "CALL ARGS -> RESULT":
//                 GetInterface VERSION -> R
//                 open "PRINTER" -> R         close "PRINTER" -> R
//                 get "PRINTER" ATTR kind=K size=N -> R needed=M
//                 set "PRINTER" ATTR kind=K size=N -> R
//                 notify "PRINTER" FIELD -> R
//                 request "PRINTER" CODE record=SIZE,PRIMARY,SUB -> R
//                 bracket "PRINTER" FIRST SECOND -> R
//                 query "PRINTER" PROPERTY -> R word=W
//                 flags "PRINTER" ATTR -> R flags=F
//               ("?" stands for the printer of a handle the library did not
//               give). Secret values never appear in it, only their sizes.
#include <cstring>
#include <mutex>
#include <string>

#include "handle_set.h"
#include "job_store.h"
#include "job_tables.h"
#include "package/common/module_files.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kOpenFailed = 0x20000000;
constexpr DWORD kNotSupported = 0x20000001;
constexpr DWORD kKindText = 1;
constexpr DWORD kKindNumber = 4;
// Printer names hold at most 260 characters with the terminator.
constexpr std::size_t kMaxPrinterChars = 260;
// Texts of attributes hold at most this many characters (the largest field
// the driver keeps is far smaller).
constexpr std::size_t kMaxTextChars = 1024;

struct Session {
  std::u16string printer;
};

HandleSet<Session>& Sessions() {
  static HandleSet<Session> s;
  return s;
}

Session* Find(std::uint64_t handle) { return Sessions().Find(handle); }

HINSTANCE g_module = nullptr;

// The test settings of the last JCGetInterface.
struct Knobs {
  DWORD version = 0;  // 0: the versions as shipped
  bool failOpen = false;
  bool log = false;
};
std::mutex g_knobsLock;
Knobs g_knobs;

Knobs ReadKnobs() {
  Knobs k;
  std::u16string ini = package::BesideModule(g_module, u".ini");
  if (ini.empty()) return k;
  k.version = GetPrivateProfileIntW(u"Test", u"Version", 0, ini.c_str());
  k.failOpen = GetPrivateProfileIntW(u"Test", u"FailOpen", 0, ini.c_str()) != 0;
  k.log = GetPrivateProfileIntW(u"Test", u"Log", 0, ini.c_str()) != 0;
  return k;
}

Knobs CurrentKnobs() {
  std::lock_guard<std::mutex> lock(g_knobsLock);
  return g_knobs;
}

// One journal line, when the journal is on; the result goes last.
void Journal(const std::string& line) {
  if (CurrentKnobs().log) package::AppendLine(package::BesideModule(g_module, u".log"), line);
}

// The quoted printer of a session for the journal.
std::string PrinterOf(std::uint64_t handle) {
  Session* s = Find(handle);
  return s != nullptr ? "\"" + plat::ToUtf8(s->printer) + "\"" : std::string("?");
}

std::string Num(std::uint64_t v) { return std::to_string(v); }

DWORD OpenSession(const WCHAR* printerName, std::uint64_t* session) {
  if (session == nullptr) return ERROR_INVALID_PARAMETER;
  *session = 0;
  if (printerName == nullptr || CurrentKnobs().failOpen) return kOpenFailed;
  std::size_t len = plat::WLenMax(printerName, kMaxPrinterChars);
  if (len == 0 || len == kMaxPrinterChars) return kOpenFailed;
  *session = Sessions().Add(new Session{std::u16string(printerName, len)});
  return ERROR_SUCCESS;
}

DWORD Open(const WCHAR* printerName, std::uint64_t* session) {
  std::string name = printerName != nullptr
                         ? plat::ToUtf8(std::u16string_view(printerName, plat::WLenMax(printerName, kMaxPrinterChars)))
                         : std::string();
  DWORD rc = OpenSession(printerName, session);
  // A session whose opening cannot be journalled is not handed out.
  try {
    Journal("open \"" + name + "\" -> " + Num(rc));
  } catch (...) {
    if (rc == ERROR_SUCCESS) Sessions().Remove(*session);
    *session = 0;
    throw;
  }
  return rc;
}

DWORD Close(std::uint64_t session) {
  std::string printer = PrinterOf(session);
  DWORD rc = Sessions().Remove(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  Journal("close " + printer + " -> " + Num(rc));
  return rc;
}

// Decimal digits at the start of a text; false when there are none or the
// number does not fit 32 bits.
bool ParseDecimal(const std::u16string& text, DWORD* out) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<std::uint64_t>(text[i] - u'0');
    if (v > 0xFFFFFFFFull) return false;
  }
  if (i == 0) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

DWORD GetValue(std::uint64_t session, DWORD attribute, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  Session* s = Find(session);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (needed == nullptr || (kind != kKindText && kind != kKindNumber)) return ERROR_INVALID_PARAMETER;
  *needed = 0;
  if (!jcstore::IsKnownAttribute(attribute)) return kNotSupported;
  jcstore::Stored v;
  if (!jcstore::Read(s->printer, attribute, v)) return ERROR_INVALID_DATA;
  std::u16string text;
  DWORD number = 0;
  if (kind == kKindText) {
    text = v.type == REG_SZ ? v.text : plat::Widen(std::to_string(v.number));
    if (text.size() > kMaxTextChars) text.resize(kMaxTextChars);
    *needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  } else {
    if (v.type == REG_DWORD)
      number = v.number;
    else if (!ParseDecimal(v.text, &number))
      return ERROR_INVALID_DATA;
    *needed = sizeof(DWORD);
  }
  if (buffer == nullptr) return ERROR_SUCCESS;
  if (size < *needed) return ERROR_INSUFFICIENT_BUFFER;
  if (kind == kKindText)
    std::memcpy(buffer, text.c_str(), *needed);
  else
    std::memcpy(buffer, &number, sizeof number);
  return ERROR_SUCCESS;
}

DWORD SetValue(std::uint64_t session, DWORD attribute, DWORD kind, const void* buffer, DWORD size) {
  Session* s = Find(session);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (!jcstore::IsKnownAttribute(attribute)) return kNotSupported;
  if (buffer == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (kind == kKindNumber) {
    if (size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    DWORD number = 0;
    std::memcpy(&number, buffer, sizeof number);
    return jcstore::WriteNumber(s->printer, attribute, number);
  }
  if (kind != kKindText) return ERROR_INVALID_PARAMETER;
  // The text ends at its terminator or at the end of the buffer.
  std::size_t chars = size / sizeof(WCHAR);
  std::u16string text;
  for (std::size_t i = 0; i < chars && i < kMaxTextChars; ++i) {
    WCHAR c;
    std::memcpy(&c, static_cast<const BYTE*>(buffer) + i * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    text.push_back(c);
  }
  return jcstore::WriteText(s->printer, attribute, text);
}

DWORD Get(std::uint64_t session, DWORD attribute, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  DWORD rc = GetValue(session, attribute, kind, buffer, size, needed);
  Journal("get " + PrinterOf(session) + " " + Num(attribute) + " kind=" + Num(kind) + " size=" + Num(size) + " -> " +
          Num(rc) + " needed=" + Num(needed != nullptr ? *needed : 0));
  return rc;
}

DWORD Set(std::uint64_t session, DWORD attribute, DWORD kind, const void* buffer, DWORD size) {
  DWORD rc = SetValue(session, attribute, kind, buffer, size);
  Journal("set " + PrinterOf(session) + " " + Num(attribute) + " kind=" + Num(kind) + " size=" + Num(size) + " -> " +
          Num(rc));
  return rc;
}

DWORD Notify(std::uint64_t session, DWORD fieldId) {
  DWORD rc = Find(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  Journal("notify " + PrinterOf(session) + " " + Num(fieldId) + " -> " + Num(rc));
  return rc;
}

DWORD Request(std::uint64_t session, DWORD code, const void* languageRecord) {
  // The record: size (4 bytes), primary and sublanguage id (2 bytes each).
  BYTE record[8] = {};
  if (languageRecord != nullptr) std::memcpy(record, languageRecord, sizeof record);
  DWORD recordSize = 0;
  WORD primary = 0, sub = 0;
  std::memcpy(&recordSize, record, sizeof recordSize);
  std::memcpy(&primary, record + 4, sizeof primary);
  std::memcpy(&sub, record + 6, sizeof sub);
  DWORD rc = Find(session) == nullptr ? ERROR_INVALID_HANDLE
             : recordSize == 8        ? ERROR_SUCCESS
                                      : ERROR_INVALID_PARAMETER;
  Journal("request " + PrinterOf(session) + " " + Num(code) + " record=" + Num(recordSize) + "," + Num(primary) + "," +
          Num(sub) + " -> " + Num(rc));
  return rc;
}

DWORD Bracket(std::uint64_t session, DWORD first, DWORD second) {
  DWORD rc = Find(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  Journal("bracket " + PrinterOf(session) + " " + Num(first) + " " + Num(second) + " -> " + Num(rc));
  return rc;
}

DWORD QueryWord(std::uint64_t session, DWORD property, DWORD one, DWORD four, void* buffer, DWORD size,
                DWORD* needed) {
  if (Find(session) == nullptr) return ERROR_INVALID_HANDLE;
  if (needed == nullptr || one != 1 || four != 4) return ERROR_INVALID_PARAMETER;
  *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
  DWORD word = jcstore::ReadProperty(property);
  std::memcpy(buffer, &word, sizeof word);
  return ERROR_SUCCESS;
}

DWORD Query(std::uint64_t session, DWORD property, DWORD one, DWORD four, void* buffer, DWORD size, DWORD* needed) {
  DWORD rc = QueryWord(session, property, one, four, buffer, size, needed);
  DWORD word = 0;
  if (rc == ERROR_SUCCESS) std::memcpy(&word, buffer, sizeof word);
  Journal("query " + PrinterOf(session) + " " + Num(property) + " -> " + Num(rc) + " word=" + Num(word));
  return rc;
}

DWORD AttributeFlags(std::uint64_t session, DWORD attribute, DWORD* flags) {
  Session* s = Find(session);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (flags == nullptr) return ERROR_INVALID_PARAMETER;
  *flags = 0;
  if (!jcstore::IsKnownAttribute(attribute)) return kNotSupported;
  jcstore::Stored v;
  if (jcstore::Read(s->printer, attribute, v)) *flags = 1;
  return ERROR_SUCCESS;
}

DWORD Flags(std::uint64_t session, DWORD attribute, DWORD* flags) {
  DWORD rc = AttributeFlags(session, attribute, flags);
  Journal("flags " + PrinterOf(session) + " " + Num(attribute) + " -> " + Num(rc) +
          " flags=" + Num(flags != nullptr ? *flags : 0));
  return rc;
}

const JcJobTable kJobTable = {JcNoThrow<Open>::Call,    JcNoThrow<Close>::Call,   JcNoThrow<Get>::Call,
                              JcNoThrow<Set>::Call,     JcNoThrow<Notify>::Call,  JcNoThrow<Request>::Call,
                              JcNoThrow<Bracket>::Call, JcNoThrow<Query>::Call,   JcNoThrow<Flags>::Call};

// A version this copy offers: the shipped ones, or only the test's.
bool Offered(DWORD version, const Knobs& k) { return k.version != 0 ? version == k.version : true; }

}  // namespace

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

namespace {

DWORD GetInterface(DWORD version, void** table) {
  if (table == nullptr) return ERROR_INVALID_PARAMETER;
  *table = nullptr;
  Knobs k = ReadKnobs();
  {
    std::lock_guard<std::mutex> lock(g_knobsLock);
    g_knobs = k;
  }
  if (Offered(version, k) && version == kJcJobVersion)
    *table = const_cast<JcJobTable*>(&kJobTable);
  else if (Offered(version, k) && version == kJcTransformVersion)
    *table = const_cast<JcTransformTable*>(JcGetTransformTable());
  DWORD rc = *table != nullptr ? ERROR_SUCCESS : kNotSupported;
  Journal("GetInterface " + Num(version) + " -> " + Num(rc));
  return rc;
}

}  // namespace

KVDL_EXPORT DWORD WINAPI JCGetInterface(DWORD version, void** table) {
  return JcNoThrow<GetInterface>::Call(version, table);
}

KVDL_EXPORT DWORD WINAPI JCDisposeInterface(void* table) {
  return table == &kJobTable || table == JcGetTransformTable() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}
