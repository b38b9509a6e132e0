// Machine facts, kept in <machine>/facts.ini as "key=value" lines (UTF-8):
//   os.major, os.minor, os.build, sp.major, sp.minor, server, terminal_server,
//   themes, computer, user, admins (comma-separated), lcid.user, lcid.system,
//   acp, display.bits
#include "platform/text/facts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/files/file_replace.h"
#include "platform/text/display_facts.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

namespace plat {
namespace {

std::mutex g_factsMutex;
std::optional<MachineFacts> g_facts;
DisplayFacts g_display;  // read and written with g_facts
std::u16string g_processUser;  // empty: the machine's interactive user
thread_local std::u16string t_identity;

std::string FactsPath() { return MachineRoot() + "/facts.ini"; }

// A number as the facts file writes it (decimal, or hex with 0x).
bool Num(const std::string& v, unsigned long& out) {
  if (v.empty() || v[0] == '-' || v[0] == '+' || v[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoul(v.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}

// Parses the facts file's text over the defaults. Every line that is not
// blank, not a comment and not "key=value" with a well-formed value is
// skipped; the first one's 1-based number goes to badLine (0: none).
MachineFacts Parse(const std::string& text, std::size_t& badLine, DisplayFacts* display = nullptr) {
  MachineFacts f;
  DisplayFacts d;
  badLine = 0;
  std::stringstream in(text);
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    bool ok = eq != std::string::npos && line.find('\0') == std::string::npos;
    std::string k = ok ? line.substr(0, eq) : std::string(), v = ok ? line.substr(eq + 1) : std::string();
    unsigned long n = 0;
    bool numeric = k == "os.major" || k == "os.minor" || k == "os.build" || k == "sp.major" || k == "sp.minor" ||
                   k == "server" || k == "terminal_server" || k == "themes" || k == "lcid.user" || k == "lcid.system" || k == "acp" ||
                   k == "display.bits";
    if (ok && numeric) ok = Num(v, n) && n <= 0xFFFFFFFFul;
    if (ok && k == "user") ok = !v.empty();
    if (ok && k == "display.bits") ok = n == 8 || n == 32;
    if (!ok) {
      if (badLine == 0) badLine = number;
      continue;
    }
    if (k == "os.major") f.osMajor = static_cast<DWORD>(n);
    else if (k == "os.minor") f.osMinor = static_cast<DWORD>(n);
    else if (k == "os.build") f.osBuild = static_cast<DWORD>(n);
    else if (k == "sp.major") f.servicePackMajor = static_cast<WORD>(n);
    else if (k == "sp.minor") f.servicePackMinor = static_cast<WORD>(n);
    else if (k == "server") f.server = n != 0;
    else if (k == "terminal_server") f.terminalServer = n != 0;
    else if (k == "themes") f.themes = n != 0;
    else if (k == "display.bits") d.bits = static_cast<DWORD>(n);
    else if (k == "computer") f.computerName = FromUtf8(v);
    else if (k == "user") f.user = FromUtf8(v);
    else if (k == "lcid.user") f.userLcid = static_cast<LCID>(n);
    else if (k == "lcid.system") f.systemLcid = static_cast<LCID>(n);
    else if (k == "acp") f.ansiCodePage = static_cast<UINT>(n);
    else if (k == "admins") {
      f.admins.clear();
      std::stringstream ss(v);
      std::string a;
      while (std::getline(ss, a, ','))
        if (!a.empty()) f.admins.push_back(FromUtf8(a));
    }
  }
  if (display != nullptr) *display = d;
  return f;
}

// The facts of the machine's file; a missing or unreadable file gives the
// defaults and a damaged line is skipped (CheckFactsFile reports both).
MachineFacts Load(DisplayFacts* display) {
  std::string bytes;
  DWORD err = 0;
  plat::ReadHostFile(FactsPath(), bytes, err);
  std::size_t badLine = 0;
  return Parse(bytes, badLine, display);
}

const MachineFacts& Current() {
  if (!g_facts) {
    g_facts = Load(&g_display);
    SetProcessCodePage(g_facts->ansiCodePage);
  }
  return *g_facts;
}

}  // namespace

namespace detail {
void ResetEnvironment();  // environment.cpp
void ResetFacts() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  g_facts.reset();
}
}  // namespace detail

const MachineFacts& Facts() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  return Current();
}

void ReloadFacts() { detail::ResetFacts(); }

DWORD CheckFactsFile(std::size_t& badLine) {
  badLine = 0;
  std::string bytes;
  DWORD err = 0;
  if (!ReadHostFile(FactsPath(), bytes, err)) return err;
  Parse(bytes, badLine);
  return badLine ? DWORD{ERROR_INVALID_DATA} : DWORD{ERROR_SUCCESS};
}

namespace {

// Writes the facts file and makes the facts current.
bool WriteFacts(const MachineFacts& facts, const DisplayFacts& display) {
  MachineFacts copy = facts;
  std::ostringstream out;
  out << "os.major=" << copy.osMajor << "\nos.minor=" << copy.osMinor << "\nos.build=" << copy.osBuild
      << "\nsp.major=" << copy.servicePackMajor << "\nsp.minor=" << copy.servicePackMinor
      << "\nserver=" << (copy.server ? 1 : 0) << "\nterminal_server=" << (copy.terminalServer ? 1 : 0)
      << "\nthemes=" << (copy.themes ? 1 : 0) << "\ndisplay.bits=" << display.bits
      << "\ncomputer=" << ToUtf8(copy.computerName) << "\nuser=" << ToUtf8(copy.user) << "\nadmins=";
  for (std::size_t i = 0; i < copy.admins.size(); ++i) out << (i ? "," : "") << ToUtf8(copy.admins[i]);
  out << "\nlcid.user=0x" << std::hex << copy.userLcid << "\nlcid.system=0x" << copy.systemLcid << std::dec
      << "\nacp=" << copy.ansiCodePage << "\n";
  DWORD err = 0;
  if (!ReplaceHostFile(FactsPath(), out.str(), err)) return false;
  // Every user named gets a profile folder.
  std::vector<std::u16string> users = copy.admins;
  users.push_back(copy.user);
  for (const auto& u : users) {
    for (const char16_t* below : {u"\\AppData\\Local\\Temp", u"\\AppData\\LocalLow"}) {
      std::string host;
      if (MapPath(UserProfileDirectory(u) + below, host)) {
        for (std::size_t i = 1; i <= host.size(); ++i)
          if (i == host.size() || host[i] == '/') mkdir(host.substr(0, i).c_str(), 0755);
      }
    }
  }
  std::lock_guard<std::mutex> lock(g_factsMutex);
  g_facts = copy;
  g_display = display;
  SetProcessCodePage(copy.ansiCodePage);
  return true;
}

}  // namespace

bool SetFacts(const MachineFacts& facts) {
  DisplayFacts display;
  {
    std::lock_guard<std::mutex> lock(g_factsMutex);
    Current();
    display = g_display;
  }
  return WriteFacts(facts, display);
}

const DisplayFacts& Display() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  Current();
  return g_display;
}

bool SetDisplayFacts(const DisplayFacts& display) { return WriteFacts(Facts(), display); }

namespace {

// Hands the calling thread's identity to use while it cannot change (the
// process user's under the facts lock), so a caller that only copies or
// compares it makes no string of its own.
template <typename Use>
auto UseCurrentUserName(Use&& use) {
  if (!t_identity.empty()) return use(std::u16string_view(t_identity));
  std::lock_guard<std::mutex> lock(g_factsMutex);
  if (!g_processUser.empty()) return use(std::u16string_view(g_processUser));
  // A program started by CreateProcessW runs as its starter's identity.
  static const std::u16string started = [] {
    const char* env = std::getenv("KVDL_USER");
    return env ? FromUtf8(env) : std::u16string();
  }();
  if (!started.empty()) return use(std::u16string_view(started));
  return use(std::u16string_view(Current().user));
}

}  // namespace

std::u16string CurrentUserName() {
  return UseCurrentUserName([](std::u16string_view name) { return std::u16string(name); });
}

std::size_t CopyCurrentUserName(char16_t* buffer, std::size_t chars) {
  return UseCurrentUserName([&](std::u16string_view name) {
    if (buffer != nullptr && name.size() < chars) {
      name.copy(buffer, name.size());
      buffer[name.size()] = 0;
    }
    return name.size();
  });
}

bool IsAdmin(const std::u16string& user) {
  if (WEqualI(user, u"SYSTEM")) return true;
  std::lock_guard<std::mutex> lock(g_factsMutex);
  for (const auto& a : Current().admins)
    if (WEqualI(a, user)) return true;
  return false;
}

bool CurrentUserIsAdmin() { return IsAdmin(CurrentUserName()); }

void SetProcessUser(const std::u16string& user) {
  {
    std::lock_guard<std::mutex> lock(g_factsMutex);
    g_processUser = user;
  }
  detail::ResetEnvironment();  // USERPROFILE and USERNAME follow the user
}

void SetThreadIdentity(const std::u16string& user) { t_identity = user; }
void SetThreadIdentity(std::u16string&& user) noexcept { t_identity = std::move(user); }
std::u16string ThreadIdentity() { return t_identity; }

std::string UserFileStem(const std::u16string& user) {
  constexpr std::size_t kMaxStem = 200;  // well inside NAME_MAX (255) with an extension
  std::u16string folded(user);
  for (auto& c : folded) c = WFold(c);
  std::string stem;
  for (unsigned char c : ToUtf8(folded)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      stem += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      stem += hex;
    }
  }
  if (stem.size() > kMaxStem) return {};
  return stem;
}

std::u16string UserProfileDirectory(const std::u16string& user) {
  if (WEqualI(user, u"SYSTEM")) return WindowsDirectory() + u"\\System32\\config\\systemprofile";
  return u"C:\\Users\\" + user;
}

}  // namespace plat
