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
#include <cstring>

#include "handle_set.h"
#include "job_store.h"
#include "job_tables.h"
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

DWORD Open(const WCHAR* printerName, std::uint64_t* session) {
  if (session == nullptr) return ERROR_INVALID_PARAMETER;
  *session = 0;
  if (printerName == nullptr) return kOpenFailed;
  std::size_t len = plat::WLenMax(printerName, kMaxPrinterChars);
  if (len == 0 || len == kMaxPrinterChars) return kOpenFailed;
  *session = Sessions().Add(new Session{std::u16string(printerName, len)});
  return ERROR_SUCCESS;
}

DWORD Close(std::uint64_t session) { return Sessions().Remove(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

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

DWORD Get(std::uint64_t session, DWORD attribute, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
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

DWORD Set(std::uint64_t session, DWORD attribute, DWORD kind, const void* buffer, DWORD size) {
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

DWORD Notify(std::uint64_t session, DWORD) { return Find(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

DWORD Request(std::uint64_t session, DWORD, const void* languageRecord) {
  if (Find(session) == nullptr) return ERROR_INVALID_HANDLE;
  DWORD recordSize = 0;
  if (languageRecord != nullptr) std::memcpy(&recordSize, languageRecord, sizeof recordSize);
  return recordSize == 8 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

DWORD Bracket(std::uint64_t session, DWORD, DWORD) { return Find(session) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

DWORD Query(std::uint64_t session, DWORD property, DWORD one, DWORD four, void* buffer, DWORD size, DWORD* needed) {
  if (Find(session) == nullptr) return ERROR_INVALID_HANDLE;
  if (needed == nullptr || one != 1 || four != 4) return ERROR_INVALID_PARAMETER;
  *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
  DWORD word = jcstore::ReadProperty(property);
  std::memcpy(buffer, &word, sizeof word);
  return ERROR_SUCCESS;
}

DWORD Flags(std::uint64_t session, DWORD attribute, DWORD* flags) {
  Session* s = Find(session);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (flags == nullptr) return ERROR_INVALID_PARAMETER;
  *flags = 0;
  if (!jcstore::IsKnownAttribute(attribute)) return kNotSupported;
  jcstore::Stored v;
  if (jcstore::Read(s->printer, attribute, v)) *flags = 1;
  return ERROR_SUCCESS;
}

const JcJobTable kJobTable = {Open, Close, Get, Set, Notify, Request, Bracket, Query, Flags};

}  // namespace

KVDL_EXPORT DWORD WINAPI JCGetInterface(DWORD version, void** table) {
  if (table == nullptr) return ERROR_INVALID_PARAMETER;
  *table = nullptr;
  if (version == kJcJobVersion)
    *table = const_cast<JcJobTable*>(&kJobTable);
  else if (version == kJcTransformVersion)
    *table = const_cast<JcTransformTable*>(JcGetTransformTable());
  return *table != nullptr ? ERROR_SUCCESS : kNotSupported;
}

KVDL_EXPORT DWORD WINAPI JCDisposeInterface(void* table) {
  return table == &kJobTable || table == JcGetTransformTable() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}
