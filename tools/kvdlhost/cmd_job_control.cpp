// kvdlhost job-control: the calling user's job attributes of a printer in
// the job-control library of its driver directory, listed, set and cleared
// through the library's own interface, so a person can see what the
// document's start imports into the job. Attributes whose items are secret
// are never shown, only whether they are set.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code64/settings/context/job_control.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_paths.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// The job-owner and authentication attributes.
constexpr std::uint32_t kFirstAttribute = 1;
// Inclusive end of the range. AttributeName holds one name per number from kFirstAttribute to
// here, so raising it needs a new name there, and the usage text in JobControl spells out 1 to 11.
constexpr std::uint32_t kLastAttribute = 11;
// A value the list reads holds at most this many bytes.
constexpr std::uint32_t kMaxValueBytes = 64 * 1024;

const char* AttributeName(std::uint32_t attribute) {
  static const char* const kNames[] = {"user code",         "owner name",     "job password",
                                       "user id",           "document name",  "telephone number",
                                       "telephone line",    "stored password", "authentication user",
                                       "login password",    "network key"};
  // There is no range check: attribute 1 gives index 0 and 11 gives index 10, and callers pass
  // only List's loop counter or a number ParseAttribute accepted.
  return kNames[attribute - kFirstAttribute];
}

// Secret when the item it fills is one.
bool IsSecret(std::uint32_t attribute) {
  const JcAttributeRow* row = JcFindAttribute(attribute);
  // An attribute without a row, or whose row fills no item, counts as not secret, so List prints
  // its text.
  return row && row->item != 0 && CtxIsSecretItem(row->item);
}

// The library, its interface and a session on the printer, released in
// reverse order.
struct Session {
  // Connect fills these fields one by one, so after an early return the destructor releases just
  // what was acquired. A copy would release everything twice, hence the passing by reference.
  HMODULE module = nullptr;
  JcDisposeInterfaceProc dispose = nullptr;
  JobControlInterface* iface = nullptr;
  std::uint64_t handle = 0;
  bool open = false;
  ~Session() {
    // Both close and dispose run code inside the loaded library, so FreeLibrary has to come last.
    if (open) iface->close(handle);
    if (iface) dispose(iface);
    if (module) FreeLibrary(module);
  }
};

int Connect(const std::string& printer, Session& s) {
  std::u16string name = plat::FromUtf8(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return Fail("cannot open printer " + printer, GetLastError());
  WCHAR dir[kMaxPathChars] = {};
  PrnGetDriverDir(h, dir);
  ClosePrinter(h);
  const std::u16string path = std::u16string(dir) + kJobControlDll;
  // An empty first character is the sign of failure, as dir starts zeroed. Without this check
  // LoadLibraryW would get kJobControlDll with no directory in front.
  if (dir[0] == 0) return Fail("printer " + printer + ": its driver directory cannot be read");
  s.module = LoadLibraryW(path.c_str());
  if (!s.module) return Fail("cannot load " + plat::ToUtf8(path), GetLastError());
  auto get = reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(s.module, kJobControlGetExport));
  s.dispose = reinterpret_cast<JcDisposeInterfaceProc>(GetProcAddress(s.module, kJobControlDisposeExport));
  if (!get || !s.dispose) return Fail(plat::ToUtf8(path) + " lacks JCGetInterface or JCDisposeInterface");
  void* table = nullptr;
  std::uint32_t rc = get(kJcVersions[0], &table);
  if (rc != 0 || !table) return Fail(plat::ToUtf8(path) + ": interface 517 refused (" + std::to_string(rc) + ")");
  s.iface = static_cast<JobControlInterface*>(table);
  rc = s.iface->open(name.c_str(), &s.handle);
  if (rc != 0) return Fail("job control of printer " + printer + " cannot be opened (" + std::to_string(rc) + ")");
  // Set only after the library's open succeeded, so a refused session is disposed of but not
  // closed.
  s.open = true;
  return kOk;
}

// The attribute's text, or false when it has none.
bool Read(Session& s, std::uint32_t attribute, std::u16string& text) {
  std::uint32_t needed = 0;
  // The first call passes no buffer and only asks for the size in bytes. A failure, a size of 0
  // and a size above the limit all give the same false.
  if (s.iface->getAttribute(s.handle, attribute, JcKindText, nullptr, 0, &needed) != 0 || needed == 0 ||
      needed > kMaxValueBytes)
    return false;
  // One zeroed element more than needed: 10 bytes give 6 characters, and an odd 11 bytes still fit
  // into the 12 allocated.
  std::vector<WCHAR> buf(needed / sizeof(WCHAR) + 1, 0);
  if (s.iface->getAttribute(s.handle, attribute, JcKindText, buf.data(),
                            static_cast<std::uint32_t>(buf.size() * sizeof(WCHAR)), &needed) != 0)
    return false;
  text.assign(buf.data(), plat::WLenMax(buf.data(), buf.size()));
  // The value may be a password, so the buffer is wiped before it is freed; the copy in text is
  // left for the caller to wipe.
  SecureZeroMemory(buf.data(), buf.size() * sizeof(WCHAR));
  return true;
}

int List(Session& s) {
  for (std::uint32_t a = kFirstAttribute; a <= kLastAttribute; ++a) {
    std::u16string text;
    // A value holding just a terminator (2 bytes) counts as set and prints as "", unlike one that
    // is not set.
    bool set = Read(s, a, text);
    if (!set)
      std::printf("%u\t%s\t(not set)\n", a, AttributeName(a));
    else if (IsSecret(a))
      std::printf("%u\t%s\t(set, not shown)\n", a, AttributeName(a));
    else
      std::printf("%u\t%s\t\"%s\"\n", a, AttributeName(a), plat::ToUtf8(text).c_str());
    if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(WCHAR));
  }
  return kOk;
}

int Write(Session& s, const std::string& printer, std::uint32_t attribute, const std::u16string& text) {
  // The size is in bytes and includes the terminator: "abc" is sent as 8 bytes, and the empty text
  // of a clear as 2.
  std::uint32_t rc = s.iface->setAttribute(s.handle, attribute, JcKindText, text.c_str(),
                                           static_cast<std::uint32_t>((text.size() + 1) * sizeof(WCHAR)));
  if (rc != 0)
    return Fail("attribute " + std::to_string(attribute) + " of printer " + printer + " cannot be written", rc);
  // An empty text can only come from clear, since JobControl refuses it for set. The message names
  // the attribute but never its text, which may be secret.
  std::printf("%s attribute %u (%s)\n", text.empty() ? "cleared" : "set", attribute, AttributeName(attribute));
  return kOk;
}

bool ParseAttribute(const std::string& s, std::uint32_t* out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // Trailing characters ("5x") are refused, and a number too large for long is clamped by strtol
  // and so falls outside the range.
  if (s.empty() || *end != 0 || v < static_cast<long>(kFirstAttribute) || v > static_cast<long>(kLastAttribute))
    return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

int JobControl(const Args& a) {
  if (a.size() < 2) return Usage("job-control needs a printer name and list, set or clear");
  const std::string& op = a[1];
  // Each operation needs its exact argument count, so a[2] and a[3] exist wherever they are read
  // below.
  const bool known = (op == "list" && a.size() == 2) || (op == "set" && a.size() == 4) ||
                     (op == "clear" && a.size() == 3);
  if (!known) return Usage("job-control: bad arguments after " + a[0]);
  std::uint32_t attribute = 0;
  if (op != "list" && !ParseAttribute(a[2], &attribute)) return Usage("bad attribute '" + a[2] + "' (1 to 11)");
  std::u16string text;
  if (op == "set") {
    text = plat::FromUtf8(a[3]);
    // Write would treat an empty text as a clear, so set must not let one through.
    if (text.empty()) return Usage("set needs a text; clear removes an attribute");
    for (char16_t c : text)
      if (c < 0x20 || c == 0x7F) return Usage("the text must not hold control characters");
  }
  // Declared after the argument checks, so bad input opens no printer and loads no library. Its
  // destructor cleans up on every return from here on.
  Session s;
  if (int rc = Connect(a[0], s); rc != kOk) return rc;
  if (op == "list") return List(s);
  return Write(s, a[0], attribute, text);
}

}  // namespace kvdlhost
