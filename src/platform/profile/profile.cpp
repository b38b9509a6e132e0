// The private-profile API over ini files of the machine.
#include "platform/profile/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/files/file_replace.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/profile_cache.h"
#include "platform/profile/profile_scope.h"
#include "platform/profile/written_files.h"
#include "platform/sync/read_scope.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/files/path_cache.h"
#include "platform/text/text.h"

namespace {

using plat::IniDocument;
using plat::IniLine;
using plat::IniSection;

// Bound on a section list handed to WritePrivateProfileSectionW: a safety net
// against a list without its double NUL, far above any real section.
constexpr std::size_t kMaxSectionListChars = 16u << 20;
// Parsed files kept per process.
constexpr std::size_t kMaxCachedFiles = 64;
// Whether reads consult and fill the cache (profile_cache.h).
std::atomic<bool> g_parseCacheEnabled{true};
using FileStamp = plat::HostFileStamp;
using plat::detail::WrittenFileWatch;

// The clock tick the cache's stamps are taken at (profile_cache.h).
std::atomic<long long> g_stampTickNs{1};

// A stamp as the cache compares it: times at the stamp tick.
FileStamp CacheStamp(const struct stat& st) {
  FileStamp s;
  plat::StampFromStat(st, s);
  const long long tick = g_stampTickNs.load(std::memory_order_relaxed);
  if (tick > 1) {
    s.mtimeNs -= s.mtimeNs % tick;
    s.ctimeNs -= s.ctimeNs % tick;
  }
  return s;
}

bool StampFile(const std::string& host, FileStamp& out) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  out = CacheStamp(st);
  return true;
}

// Whether a change at the stamp's time could still leave it as it is: a
// coarser tick widens the window by its length.
bool StampRacy(const FileStamp& stamp, long long readAtNs) {
  return plat::StampIsRacy(stamp, readAtNs - (g_stampTickNs.load(std::memory_order_relaxed) - 1));
}

// racy: the stamp cannot vouch for the bytes (the file changed too close to
// the read, or its cache was flushed); the file is read again and its parsed
// form kept only while the bytes are the same, unless written: the entry
// holds what this process wrote there, watched since (written_files.h).
struct CacheEntry {
  FileStamp stamp;
  UINT codePage = 0;
  bool racy = true;
  WrittenFileWatch written;
  unsigned long long lastUse = 0;
  // The content watch (path_cache.h) given before the parse was read or
  // found current: while no notice touched the file since, the parse is the
  // file's without a look at its stamp. 0: none.
  std::uint64_t token = 0;
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> bytes;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;
unsigned long long g_useCounter = 0;
// Counts what this process has learnt of changed profile files (a parse
// replaced or dropped, a flush); read scopes hold their looks only while it
// stays as it was when they looked (profile_scope.h).
plat::detail::ChangeCount g_changesSeen;

void NoteChangeSeen() { g_changesSeen.Note(); }

// written: a watch over the file this process has just written (the entry
// takes it over).
void Remember(const std::string& host, const FileStamp& stamp, UINT cp, std::shared_ptr<const IniDocument> doc,
              std::shared_ptr<const std::string> bytes, long long parsedAtNs, WrittenFileWatch written = {}) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (g_cache.size() >= kMaxCachedFiles && !g_cache.count(host)) {
    auto oldest = g_cache.begin();
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    plat::detail::EndWrittenFileWatch(oldest->second.written);
    g_cache.erase(oldest);
  }
  CacheEntry& e = g_cache[host];
  plat::detail::EndWrittenFileWatch(e.written);
  if (e.doc != doc) NoteChangeSeen();
  e.stamp = stamp;
  e.codePage = cp;
  e.racy = StampRacy(stamp, parsedAtNs);
  e.written = e.racy ? written : WrittenFileWatch{};
  if (!e.racy) plat::detail::EndWrittenFileWatch(written);
  e.lastUse = ++g_useCounter;
  e.token = 0;
  e.doc = std::move(doc);
  e.bytes = std::move(bytes);
}

// Whether the entry's parse is the file of this stamp, reading nothing of
// it: the stamp is the remembered one and either old enough to vouch for the
// bytes, or the file is the one this process wrote and nothing has touched
// it since. Once such a stamp has grown old enough, a later change moves it,
// so the watch has done its work. Caller holds g_cacheMutex.
bool Vouches(CacheEntry& e, const FileStamp& stamp) {
  if (!(e.stamp == stamp) || e.codePage != GetACP()) return false;
  if (!e.racy) return true;
  if (!plat::detail::WrittenFileUntouched(e.written)) {
    plat::detail::EndWrittenFileWatch(e.written);
    return false;
  }
  if (!StampRacy(stamp, plat::HostNowNs())) {
    e.racy = false;
    plat::detail::EndWrittenFileWatch(e.written);
  }
  return true;
}

// A file that could not be read: null with the read's error. One that found
// no room for its bytes fails the call as running out of memory anywhere
// else does (at the API edge), rather than reading as a missing file.
std::shared_ptr<const IniDocument> Unread(DWORD err) {
  if (err == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
  SetLastError(err);
  return nullptr;
}

// The parsed file at a host path: from the cache while the file is unchanged,
// else read and parsed. Null when the file does not exist or cannot be read
// (last error set). known: the file's stamp when the caller has just read it.
std::shared_ptr<const IniDocument> Load(const std::string& host, const FileStamp* known = nullptr) {
  FileStamp stamp;
  if (known) {
    stamp = *known;
  } else if (!StampFile(host, stamp)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  UINT cp = GetACP();
  if (!g_parseCacheEnabled.load(std::memory_order_relaxed)) {
    std::string bytes;
    DWORD err = 0;
    if (!plat::ReadHostFile(host, bytes, err)) return Unread(err);
    return std::make_shared<const IniDocument>(plat::IniParse(bytes, cp));
  }
  // A racy entry's parse still serves bytes that read the same.
  std::shared_ptr<const IniDocument> parsed;
  std::shared_ptr<const std::string> knownBytes;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(host);
    if (it != g_cache.end() && it->second.codePage == cp) {
      if (Vouches(it->second, stamp)) {
        it->second.lastUse = ++g_useCounter;
        return it->second.doc;
      }
      parsed = it->second.doc;
      knownBytes = it->second.bytes;
    }
  }
  long long parsedAt = plat::HostNowNs();
  auto bytes = std::make_shared<std::string>();
  DWORD err = 0;
  if (!plat::ReadHostFile(host, *bytes, err)) return Unread(err);
  // The stamp read before the bytes may be older than them; take it again so
  // the cache never pairs new bytes with an old stamp it would then trust.
  FileStamp after;
  if (!StampFile(host, after)) after = stamp;
  std::shared_ptr<const IniDocument> doc;
  if (parsed && knownBytes && *knownBytes == *bytes) {
    doc = std::move(parsed);
    bytes = std::const_pointer_cast<std::string>(std::move(knownBytes));
  } else {
    doc = std::make_shared<const IniDocument>(plat::IniParse(*bytes, cp));
  }
  Remember(host, after, cp, doc, std::move(bytes), after == stamp ? parsedAt : 0);
  return doc;
}

// The parsed file the cache holds for a stamp that vouches for it (not racy,
// same stamp and code page); null otherwise. Reads nothing.
std::shared_ptr<const IniDocument> Trusted(const std::string& host, const FileStamp& stamp) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = g_cache.find(host);
  if (it == g_cache.end() || !Vouches(it->second, stamp)) return nullptr;
  it->second.lastUse = ++g_useCounter;
  return it->second.doc;
}

// The parsed file the cache holds while notices vouch that nobody touched
// the file since its watch; null otherwise. Reads nothing of the file.
std::shared_ptr<const IniDocument> Watched(const std::string& host) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = g_cache.find(host);
  if (it == g_cache.end() || it->second.token == 0 || it->second.codePage != GetACP()) return nullptr;
  if (!plat::detail::ContentUnchanged(host, it->second.token)) {
    it->second.token = 0;
    return nullptr;
  }
  it->second.lastUse = ++g_useCounter;
  return it->second.doc;
}

// Keeps a content watch with the parse the cache holds for host, when that
// is still doc: the watch was given before doc was read or found current.
void KeepWatch(const std::string& host, const std::shared_ptr<const IniDocument>& doc, std::uint64_t token) {
  if (token == 0) return;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = g_cache.find(host);
  if (it != g_cache.end() && it->second.doc == doc) it->second.token = token;
}

// Drops what the cache holds of a file whose state is not known.
void Drop(const std::string& host) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = g_cache.find(host);
  NoteChangeSeen();
  if (it == g_cache.end()) return;
  plat::detail::EndWrittenFileWatch(it->second.written);
  g_cache.erase(it);
}

// The files a thread's read scope has looked at, each with the parse the
// look found (profile_scope.h, read_scope.h). Worst case kept:
// kMaxScopedFiles; a file beyond them is looked at by every read, as without
// a scope.
constexpr std::size_t kMaxScopedFiles = 8;
thread_local plat::detail::ScopedLooks<std::u16string, std::shared_ptr<const IniDocument>, kMaxScopedFiles> t_readScope;

// The parse the thread's open scope holds for a profile path, while no
// change has been seen since its look; null otherwise.
std::shared_ptr<const IniDocument> ScopedParse(const std::u16string& name) {
  const std::shared_ptr<const IniDocument>* held =
      t_readScope.Find(name, g_changesSeen.Now(), plat::MachineRootGeneration());
  return held ? *held : nullptr;
}

// Windows path of a profile file name, written into name (reusing its
// storage); a bare file name lives in the Windows folder.
void ProfilePath(LPCWSTR file, std::u16string& name) {
  name.assign(file ? file : u"win.ini");
  if (name.find(u'\\') == std::u16string::npos && name.find(u'/') == std::u16string::npos)
    name = plat::WindowsDirectory() + u"\\" + name;
}

// win.ini lives in the registry on Windows: a section it lacks is a key
// that is not there, and the read calls say so with ERROR_FILE_NOT_FOUND.
bool IsWinIni(LPCWSTR file) {
  std::u16string name;
  ProfilePath(file, name);
  return plat::WEqualI(name, plat::WindowsDirectory() + u"\\win.ini");
}

// The parsed file a profile file name names, for the read calls: a mapping
// from the path cache brings the file's stamp along, so an unchanged file
// costs no second walk of its path. Null as Load. The paths live in buffers
// of the thread, so a repeated read allocates nothing for them.
std::shared_ptr<const IniDocument> LoadFile(LPCWSTR file) {
  thread_local std::u16string name;
  thread_local std::string host;
  ProfilePath(file, name);
  if (std::shared_ptr<const IniDocument> held = ScopedParse(name)) return held;
  const std::uint64_t changesSeen = g_changesSeen.Now();
  const std::uint64_t rootGeneration = plat::MachineRootGeneration();
  std::shared_ptr<const IniDocument> doc;
  if (plat::detail::InStretch()) {
    // Mapped only to be read: within a stretch of reads the mapping and the
    // content watch answer from one look at the notices.
    plat::detail::PathQuery q;
    q.readOnly = true;
    if (!plat::detail::MapPathQuery(name, host, q)) return nullptr;
    if (!q.missing) doc = Watched(host);
    if (!doc) {
      // The watch comes before the stamp's look and the read it keeps true.
      const std::uint64_t token = q.missing ? 0 : plat::detail::ContentWatch(host);
      doc = Load(host);
      if (doc) KeepWatch(host, doc, token);
    }
  } else {
    // Outside a stretch the path cache's mapping brings the file's stamp.
    struct stat st;
    bool haveStat = false;
    if (!plat::detail::MapPathWithStat(name, host, st, haveStat)) return nullptr;
    FileStamp stamp;
    if (haveStat) stamp = CacheStamp(st);
    doc = Load(host, haveStat ? &stamp : nullptr);
  }
  // A look that found nothing usable holds nothing: the next read looks again.
  if (doc) t_readScope.Keep(name, doc, changesSeen, rootGeneration);
  return doc;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// True when every character of the text has a form in the code page, so an
// ANSI file can hold it as it is (no default character stands in).
bool Carried(std::u16string_view s, UINT codePage) {
  // Printable ASCII is itself in every code page the platform converts.
  if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; })) return true;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

// --- Copy-out of results, shared by the wide and narrow calls. ---

// Length of the longest prefix of s not longer than max that does not split a
// character: a UTF-16 surrogate pair, or a double-byte character of codePage.
std::size_t CutPoint(std::u16string_view s, std::size_t max, UINT) {
  if (max >= s.size()) return s.size();
  if (max > 0 && s[max - 1] >= 0xD800 && s[max - 1] <= 0xDBFF) return max - 1;
  return max;
}

std::size_t CutPoint(std::string_view s, std::size_t max, UINT codePage) {
  return plat::AnsiCutPoint(s, max, codePage);
}

// A single value: truncated to size - 1 characters when it does not fit.
template <typename Char>
DWORD CopyValue(std::basic_string_view<Char> v, Char* buf, DWORD size, UINT cp) {
  if (!buf || size == 0) return 0;
  if (v.size() < size) {
    std::copy(v.begin(), v.end(), buf);
    buf[v.size()] = 0;
    return static_cast<DWORD>(v.size());
  }
  std::size_t n = CutPoint(v, size - 1, cp);
  std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), buf);
  for (std::size_t i = n; i < size; ++i) buf[i] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// A list: items each ending in NUL, then a final NUL; when it does not fit,
// truncated to size - 2 characters followed by two NULs, result size - 2.
// spare: characters the list must leave free to count as fitting (the
// section-name list wants one beyond its final NUL, as Windows does).
// joined: the items, each already ending in NUL.
template <typename Char>
DWORD CopyJoined(const std::basic_string<Char>& joined, Char* buf, DWORD size, UINT cp, std::size_t spare = 0) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = 0;
    return 0;
  }
  if (joined.size() + 1 + spare <= size) {
    std::copy(joined.begin(), joined.end(), buf);
    buf[joined.size()] = 0;
    if (joined.empty()) buf[1] = 0;
    return static_cast<DWORD>(joined.size());
  }
  std::size_t n = CutPoint(std::basic_string_view<Char>(joined), size - 2, cp);
  std::copy(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(n), buf);
  for (std::size_t i = n; i < size; ++i) buf[i] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// The same list from its items.
template <typename Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* buf, DWORD size, UINT cp,
               std::size_t spare = 0) {
  std::basic_string<Char> joined;
  for (const auto& it : items) {
    joined += it;
    joined += Char(0);
  }
  return CopyJoined(joined, buf, size, cp, spare);
}

// --- Queries on a parsed file, in UTF-16. ---

enum class Shape { kValue, kList };

std::u16string_view StripQuotes(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

std::u16string_view DefaultText(LPCWSTR def) {
  std::u16string_view d = def ? std::u16string_view(def) : std::u16string_view();
  while (!d.empty() && d.back() == u' ') d.remove_suffix(1);
  return d;
}

// The answer of GetPrivateProfileString as text (value) or items (list).
// value views the parsed file, which doc keeps, or the default.
Shape QueryString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file, std::shared_ptr<const IniDocument>& doc,
                  std::u16string_view& value, std::vector<std::u16string>& items) {
  doc = LoadFile(file);
  if (!section) {
    if (doc)
      for (const auto& s : doc->sections) items.push_back(s.name);
    return Shape::kList;
  }
  const IniSection* sec = doc ? doc->Find(section) : nullptr;
  if (!key) {
    if (doc && !sec && IsWinIni(file)) SetLastError(ERROR_FILE_NOT_FOUND);
    // Only "key=value" lines name keys; a line without "=" is text.
    if (sec)
      for (const auto& l : sec->lines)
        if (l.kind == IniLine::Kind::kKey && l.hasValue) items.push_back(l.key);
    return Shape::kList;
  }
  const IniLine* line = sec ? sec->Find(key) : nullptr;
  if (line) {
    value = StripQuotes(line->value);
  } else {
    value = DefaultText(def);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return Shape::kValue;
}

UINT ParseProfileInt(std::u16string_view v) {
  std::size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
  std::uint32_t n = 0;
  if (i + 1 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X')) {
    for (i += 2; i < v.size(); ++i) {
      char16_t c = v[i];
      int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (d < 0) break;
      n = n * 16u + static_cast<std::uint32_t>(d);
    }
  } else {
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = n * 10u + static_cast<std::uint32_t>(v[i] - u'0');
  }
  return negative ? 0u - n : n;
}

// --- Writes. ---

// The parsed file a profile file name names when the file's stamp vouches
// for the parse the cache holds; reads nothing of the file. host receives
// the host path; mapped is false when the name has none.
std::shared_ptr<const IniDocument> TrustedFile(LPCWSTR file, std::string& host, bool& mapped) {
  // The name lives in a buffer of the thread, as the read calls' does.
  thread_local std::u16string name;
  ProfilePath(file, name);
  struct stat seen;
  bool haveStat = false;
  mapped = plat::detail::MapPathWithStat(name, host, seen, haveStat);
  if (!mapped) return nullptr;
  if (!haveStat) haveStat = stat(host.c_str(), &seen) == 0;
  if (!haveStat || !S_ISREG(seen.st_mode)) return nullptr;
  return Trusted(host, CacheStamp(seen));
}

// The parse the thread's open read scope took of a profile file name
// (profile_scope.h); null outside a scope or once a change has been seen.
std::shared_ptr<const IniDocument> ScopedFile(LPCWSTR file) {
  // Every write asks: without a look held, the file's path is not made.
  if (!t_readScope.HoldsAny()) return nullptr;
  thread_local std::u16string name;
  ProfilePath(file, name);
  return ScopedParse(name);
}

// Whether a file can hold the texts as they are: always when it is UTF-16.
bool AllCarried(const IniDocument& doc, const std::vector<std::u16string_view>& texts) {
  const UINT cp = GetACP();
  return doc.utf16 || std::all_of(texts.begin(), texts.end(), [&](std::u16string_view t) { return Carried(t, cp); });
}

// Applies an edit to the file under the folder lock and rewrites it when the
// edit changed something. The edit returns false when it has nothing to do.
// texts: the names and values the edit writes; an ANSI file (or a new one)
// that cannot carry one of them is left as it is and the write fails, rather
// than storing a '?' that would never read back as the name.
// holds: whether the existing file already holds what the edit would leave,
// asked of the parsed file before it is copied for the edit (a save that
// changes nothing copies no document).
template <typename Edit, typename Holds>
BOOL Modify(LPCWSTR file, const std::vector<std::u16string_view>& texts, Edit edit, Holds holds) {
  std::string host;
  bool mapped = false;
  // A write that would leave the file as it is takes no lock: when the
  // thread's read scope has looked at the file, or the file's stamp vouches
  // for the cached parse, and that parse already holds what the write would
  // leave, the write is done as of that look (a writer replaces the file
  // whole, so the look sees one whole file). Anything else, a racy or
  // unknown stamp included, goes the locked way.
  if (std::shared_ptr<const IniDocument> held = ScopedFile(file)) {
    if (AllCarried(*held, texts) && holds(*held)) return TRUE;
  }
  if (std::shared_ptr<const IniDocument> known = TrustedFile(file, host, mapped)) {
    if (AllCarried(*known, texts) && holds(*known)) return TRUE;
  }
  if (!mapped) return FALSE;
  std::string dir = plat::HostParent(host);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  plat::HostLock lock(dir, true);
  if (!lock.locked()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<const IniDocument> current = Load(host);
  if (!current && GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
  UINT cp = GetACP();
  if (!current || !current->utf16) {
    for (std::u16string_view t : texts) {
      if (!Carried(t, cp)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
      }
    }
  }
  if (current && holds(*current)) return TRUE;
  const bool existed = current != nullptr;
  IniDocument doc;
  if (current) doc = *current;
  current.reset();
  // A missing file is made even by an edit that changes nothing (deleting a
  // key or section of it), as Windows does: it is then empty.
  if (!edit(doc) && existed) return TRUE;
  std::string bytes = plat::IniSerialise(doc, cp);
  // The rewrite makes a new file; the Windows attributes stored for the old
  // one (hidden, system, a set creation time, its security descriptor) go
  // over to it. A file made here inherits from its folder.
  // The caller needs the rights to write the file, or to add one to its
  // folder.
  FileStamp old;
  plat::detail::StoredAttributes kept;
  if (plat::StampHostFile(host, old)) {
    if (!plat::detail::CallerHolds(host, static_cast<ino_t>(old.ino), FILE_WRITE_DATA)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    kept = plat::detail::LoadStored(host, static_cast<ino_t>(old.ino));
  } else if (!plat::detail::CallerMayCreate(host, false)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  } else if (!plat::detail::DescriptorForNew(host, false, nullptr, kept.descriptor)) {
    return FALSE;
  }
  DWORD err = 0;
  long long writtenAt = plat::HostNowNs();
  if (!plat::ReplaceHostFile(host, bytes, err)) {
    Drop(host);
    SetLastError(err);
    return FALSE;
  }
  // The file just written is watched, so its stamp needs no time to vouch
  // for it; a file that already differs is remembered as any racy one.
  WrittenFileWatch written;
  struct stat now;
  if (!plat::detail::WatchWrittenFile(host, bytes, now, written) && stat(host.c_str(), &now) != 0) {
    Drop(host);
    return TRUE;
  }
  // The file is in place. Its stored attributes still have to follow: a
  // write that cannot move them for want of memory fails (the file holds
  // the new text, the cache knows nothing of it). The cache is only a
  // cache: a parse it cannot keep is dropped and the write stands.
  try {
    if (kept.attributes || kept.hasCreation || !kept.descriptor.empty())
      plat::detail::StoreStored(host, now.st_ino, kept);
  } catch (const std::bad_alloc&) {
    plat::detail::EndWrittenFileWatch(written);
    Drop(host);
    throw;
  }
  try {
    Remember(host, CacheStamp(now), cp, std::make_shared<const IniDocument>(std::move(doc)),
             std::make_shared<const std::string>(std::move(bytes)), writtenAt, written);
  } catch (const std::bad_alloc&) {
    plat::detail::EndWrittenFileWatch(written);
    Drop(host);
  }
  return TRUE;
}

IniSection& SectionFor(IniDocument& doc, std::u16string_view name) {
  if (IniSection* s = doc.Find(name)) return *s;
  doc.sections.push_back(IniSection{std::u16string(name), {}, {}});
  doc.Reindex();
  return doc.sections.back();
}

// Index after the last key line of a section, so new keys go before any
// trailing blank or comment lines.
std::size_t InsertPoint(const IniSection& s) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < s.lines.size(); ++i)
    if (s.lines[i].kind == IniLine::Kind::kKey) at = i + 1;
  return at;
}

// One line of a section list handed to a write, as views into the list.
struct ListedLine {
  IniLine::Kind kind;
  std::u16string_view key;  // kKey: trimmed key; kOther: the whole line
  std::u16string_view value;
  bool hasValue;
};

// Texts of the same characters, compared as bytes once their lengths agree.
bool SameText(const std::u16string& a, std::u16string_view b) {
  return a.size() == b.size() && (b.empty() || std::memcmp(a.data(), b.data(), b.size() * sizeof(char16_t)) == 0);
}

bool SameLines(const std::vector<IniLine>& a, const std::vector<ListedLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].hasValue != b[i].hasValue || !SameText(a[i].key, b[i].key) ||
        !SameText(a[i].value, b[i].value))
      return false;
  }
  return true;
}

// What one pass over an item of a section list finds: its length (up to the
// list's bound), whether it holds a line break, where its first "=" is, and
// whether every character is printable ASCII (which every code page holds).
struct ListItemScan {
  std::size_t length = 0;
  std::size_t equals = std::u16string_view::npos;
  bool lineBreak = false;
  bool printable = true;
};

ListItemScan ScanListItem(const char16_t* item, std::size_t max) {
  ListItemScan scan;
  std::size_t n = 0;
  for (; n < max && item[n] != 0; ++n) {
    const char16_t c = item[n];
    if (c >= 0x20 && c < 0x7F) {
      if (c == u'=' && scan.equals == std::u16string_view::npos) scan.equals = n;
      continue;
    }
    scan.printable = false;
    if (c == u'\r' || c == u'\n') scan.lineBreak = true;
  }
  scan.length = n;
  return scan;
}

bool IsPrintable(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

// Whether a list item of printable ASCII (its first "=" at equals) is the
// line as the list's reading would give it back, for the lines that are not
// "key=value" (KeyItemGivesLine's): a key line as "key", a comment or a line
// naming no key ("=x") as it stands, each without blanks at its ends, a key
// neither empty nor opening with ";" or "[".
bool ItemGivesLine(const IniLine& line, std::u16string_view item, std::size_t equals) {
  auto edgeFree = [](std::u16string_view t) { return !t.empty() && t.front() != u' ' && t.back() != u' '; };
  if (line.kind == IniLine::Kind::kOther) {
    return !line.hasValue && line.value.empty() && edgeFree(line.key) &&
           (line.key[0] == u';' || line.key[0] == u'=') && SameText(line.key, item);
  }
  if (!edgeFree(line.key) || line.key[0] == u';' || line.key[0] == u'[' || line.hasValue) return false;
  return line.value.empty() && equals == std::u16string_view::npos && SameText(line.key, item);
}

// Whether the list item at item is a "key=value" line, compared as it is
// read: each character against the line's, until the item's end. Answers
// ItemGivesLine's question (after ScanListItem's) for such a line without a
// scan first. The item's characters must be printable ASCII, and the key
// none an "=", so that the item's first "=" is the one after the key; a
// mismatch stops at the item's null at the latest, as the line's characters
// are then printable, so nothing past the item is read. room: characters
// from item to the list's bound; an item reaching it is refused, as the scan
// refuses it. chars receives the item's length when it gives the line.
bool KeyItemGivesLine(const IniLine& line, const char16_t* item, std::size_t room, std::size_t& chars) {
  const std::u16string& key = line.key;
  const std::u16string& value = line.value;
  if (key.empty() || key.front() == u' ' || key.back() == u' ' || key.front() == u';' || key.front() == u'[') {
    return false;
  }
  if (!value.empty() && (value.front() == u' ' || value.back() == u' ')) return false;
  const std::size_t length = key.size() + 1 + value.size();
  if (length >= room) return false;
  auto printable = [](char16_t c) { return c >= 0x20 && c < 0x7F; };
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (item[i] != key[i] || !printable(item[i]) || item[i] == u'=') return false;
  }
  const char16_t* rest = item + key.size();
  if (rest[0] != u'=') return false;
  ++rest;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (rest[i] != value[i] || !printable(rest[i])) return false;
  }
  if (rest[value.size()] != 0) return false;
  chars = length;
  return true;
}

// Whether a section list gives exactly the lines of a section, item for
// item, in printable ASCII: then reading it line by line would give the same
// lines (so it holds no line break, no section name and nothing a code page
// lacks), and a write of it would leave the section as it is.
bool ListGivesLines(const char16_t* lines, const std::vector<IniLine>& want) {
  std::size_t pos = 0;
  for (const IniLine& line : want) {
    // Most lines are "key=value": their item is compared as it stands.
    if (line.kind == IniLine::Kind::kKey && line.hasValue) {
      std::size_t chars = 0;
      if (!KeyItemGivesLine(line, lines + pos, kMaxSectionListChars - pos, chars)) return false;
      pos += chars + 1;
      continue;
    }
    const ListItemScan scan = ScanListItem(lines + pos, kMaxSectionListChars - pos);
    if (!scan.printable || pos + scan.length >= kMaxSectionListChars) return false;
    if (!ItemGivesLine(line, std::u16string_view(lines + pos, scan.length), scan.equals)) return false;
    pos += scan.length + 1;
  }
  return lines[pos] == 0;
}

void DeleteSection(IniDocument& doc, std::u16string_view name, bool& changed) {
  std::u16string folded = plat::IniFold(name);
  for (std::size_t i = doc.sections.size(); i-- > 0;) {
    if (plat::IniFold(doc.sections[i].name) == folded) {
      doc.sections.erase(doc.sections.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  doc.Reindex();
}

}  // namespace

extern "C" DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD size,
                                          LPCWSTR file) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<const IniDocument> doc;
    std::u16string_view value;
    std::vector<std::u16string> items;
    if (QueryString(section, key, def, file, doc, value, items) == Shape::kList) return CopyList(items, buf, size, 0);
    return CopyValue(value, buf, size, 0);
  });
}

extern "C" DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size,
                                          LPCSTR file) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    UINT cp = GetACP();
    std::u16string s = section ? plat::Widen(section) : u"", k = key ? plat::Widen(key) : u"";
    std::u16string d = def ? plat::Widen(def) : u"", f = file ? plat::Widen(file) : u"";
    std::shared_ptr<const IniDocument> doc;
    std::u16string_view value;
    std::vector<std::u16string> items;
    Shape shape = QueryString(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, def ? d.c_str() : nullptr,
                              file ? f.c_str() : nullptr, doc, value, items);
    if (shape == Shape::kList) {
      std::vector<std::string> narrow;
      for (const auto& it : items) narrow.push_back(plat::Narrow(it));
      return CopyList(narrow, buf, size, cp);
    }
    std::string n = plat::Narrow(value);
    return CopyValue(std::string_view(n), buf, size, cp);
  });
}

extern "C" UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
  return plat::ApiEdge<UINT>(static_cast<UINT>(def), [&]() -> UINT {
    // A null section or key reads the list GetPrivateProfileStringW gives: the
    // number is read from its first name, as from a value (an empty list, like
    // an empty value, gives the default).
    if (!section || !key) {
      std::shared_ptr<const IniDocument> doc;
      std::u16string_view value;
      std::vector<std::u16string> items;
      QueryString(section, key, nullptr, file, doc, value, items);
      return items.empty() ? static_cast<UINT>(def) : ParseProfileInt(items.front());
    }
    std::shared_ptr<const IniDocument> doc = LoadFile(file);
    const IniSection* sec = doc ? doc->Find(section) : nullptr;
    const IniLine* line = sec ? sec->Find(key) : nullptr;
    std::u16string_view value = line ? StripQuotes(line->value) : std::u16string_view();
    if (value.empty()) return static_cast<UINT>(def);
    return ParseProfileInt(value);
  });
}

extern "C" UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  return plat::ApiEdge<UINT>(static_cast<UINT>(def), [&]() -> UINT {
    std::u16string s = section ? plat::Widen(section) : u"", k = key ? plat::Widen(key) : u"";
    std::u16string f = file ? plat::Widen(file) : u"";
    return GetPrivateProfileIntW(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, def,
                                 file ? f.c_str() : nullptr);
  });
}

extern "C" DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buf, DWORD size, LPCWSTR file) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    if (!section || !buf) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string joined;
    auto doc = LoadFile(file);
    if (!doc) return CopyJoined(joined, buf, size, 0);
    const IniSection* sec = doc->Find(section);
    SetLastError(sec || !IsWinIni(file) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    // A list that fits goes straight into the buffer; one cut short is built
    // whole first, as the cut keeps characters whole.
    std::size_t chars = 0;
    if (sec) {
      for (const auto& l : sec->lines)
        if (l.kind == IniLine::Kind::kKey) chars += l.key.size() + (l.hasValue ? l.value.size() + 1 : 0) + 1;
    }
    if (size >= 2 && chars + 1 <= size) {
      WCHAR* out = buf;
      if (sec) {
        for (const auto& l : sec->lines) {
          if (l.kind != IniLine::Kind::kKey) continue;
          out = std::copy(l.key.begin(), l.key.end(), out);
          if (l.hasValue) {
            *out++ = u'=';
            out = std::copy(l.value.begin(), l.value.end(), out);
          }
          *out++ = u'\0';
        }
      }
      *out = u'\0';
      if (chars == 0) buf[1] = u'\0';
      return static_cast<DWORD>(chars);
    }
    if (sec) {
      for (const auto& l : sec->lines) {
        if (l.kind != IniLine::Kind::kKey) continue;
        joined += l.key;
        if (l.hasValue) {
          joined += u'=';
          joined += l.value;
        }
        joined += u'\0';
      }
    }
    return CopyJoined(joined, buf, size, 0);
  });
}

extern "C" DWORD GetPrivateProfileSectionNamesW(LPWSTR buf, DWORD size, LPCWSTR file) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<const IniDocument> doc = LoadFile(file);
    if (!doc) {
      // No file: an empty string, not an empty list.
      if (buf && size) buf[0] = 0;
      return 0;
    }
    std::vector<std::u16string> items;
    for (const auto& s : doc->sections) items.push_back(s.name);
    return CopyList(items, buf, size, 0, 1);
  });
}

extern "C" BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    // A flush leaves the cache as it is: every read checks the file's stamp,
    // and a stamp too close to the file's last change is never trusted (the
    // bytes are read again), so nothing written by anyone is missed.
    // It does end what read scopes hold (profile_scope.h).
    if (!section && !key && !value) {
      NoteChangeSeen();
      return FALSE;
    }
    if (!section) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    std::u16string name(plat::IniTrim(section));
    std::u16string k = key ? std::u16string(plat::IniTrim(key)) : std::u16string();
    std::u16string v = value ? std::u16string(plat::IniTrim(value)) : std::u16string();
    if (HasLineBreak(name) || HasLineBreak(k) || HasLineBreak(v) || k.find(u'=') != std::u16string::npos ||
        (key && (k.empty() || k[0] == u'[' || k[0] == u';'))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Only a write adds text; a delete finds nothing an ANSI file cannot hold.
    std::vector<std::u16string_view> texts;
    if (key && value) texts = {name, k, v};
    return Modify(file, texts, [&](IniDocument& doc) {
      bool changed = false;
      if (!key) {
        DeleteSection(doc, name, changed);
        return changed;
      }
      if (!value) {
        IniSection* sec = doc.Find(name);
        if (!sec) return false;
        std::u16string folded = plat::IniFold(k);
        for (std::size_t i = sec->lines.size(); i-- > 0;) {
          const IniLine& l = sec->lines[i];
          if (l.kind == IniLine::Kind::kKey && plat::IniFold(l.key) == folded) {
            sec->lines.erase(sec->lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
          }
        }
        sec->Reindex();
        return changed;
      }
      IniSection& sec = SectionFor(doc, name);
      auto it = sec.index.find(plat::IniFold(k));
      if (it != sec.index.end()) {
        IniLine& l = sec.lines[it->second];
        if (l.hasValue && l.value == v) return false;
        l.value = v;
        l.hasValue = true;
        return true;
      }
      IniLine line;
      line.kind = IniLine::Kind::kKey;
      line.key = k;
      line.value = v;
      line.hasValue = true;
      sec.lines.insert(sec.lines.begin() + static_cast<std::ptrdiff_t>(InsertPoint(sec)), line);
      sec.Reindex();
      return true;
    }, [&](const IniDocument& doc) {
      // A key that already holds the value (only writes are looked at here).
      const IniSection* sec = key && value ? doc.Find(name) : nullptr;
      const IniLine* l = sec ? sec->Find(k) : nullptr;
      return l != nullptr && l->hasValue && l->value == v;
    });
  });
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string s = section ? plat::Widen(section) : u"", k = key ? plat::Widen(key) : u"";
    std::u16string v = value ? plat::Widen(value) : u"", f = file ? plat::Widen(file) : u"";
    return WritePrivateProfileStringW(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                                      value ? v.c_str() : nullptr, file ? f.c_str() : nullptr);
  });
}

extern "C" BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    if (!section) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::u16string name(plat::IniTrim(section));
    if (HasLineBreak(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A list giving the section's lines as they stand, in the parse the
    // thread's read scope took or over a file whose stamp vouches for the
    // parse the cache holds, is done as the look below would find it done,
    // without the list being split first.
    if (lines && IsPrintable(name)) {
      std::string host;
      bool mapped = false;
      std::shared_ptr<const IniDocument> known = ScopedFile(file);
      if (!known) known = TrustedFile(file, host, mapped);
      if (known) {
        const IniSection* sec = known->Find(name);
        if (sec != nullptr && ListGivesLines(lines, sec->lines)) return TRUE;
      }
    }
    // The list is read into views first: a write that leaves the file as it
    // stands builds no line. One pass over each item finds what the checks
    // and the split need.
    std::vector<ListedLine> listed;
    bool printable = true;
    if (lines) {
      std::size_t pos = 0;
      while (lines[pos]) {
        const ListItemScan scan = ScanListItem(lines + pos, kMaxSectionListChars - pos);
        const std::size_t len = scan.length;
        if (pos + len >= kMaxSectionListChars) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        std::u16string_view item(lines + pos, len);
        pos += len + 1;
        if (scan.lineBreak) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        printable = printable && scan.printable;
        std::u16string_view t = plat::IniTrim(item);
        if (t.empty()) continue;
        // "=" is no blank, so trimming leaves the first one where it was.
        const std::size_t eq = scan.equals == std::u16string_view::npos
                                   ? std::u16string_view::npos
                                   : scan.equals - static_cast<std::size_t>(t.data() - item.data());
        if (t[0] == u';' || t[0] == u'[' || eq == 0) {
          if (t[0] == u'[') {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
          }
          // A comment, or "=x" which names no key, kept as text.
          listed.push_back({IniLine::Kind::kOther, t, {}, false});
        } else if (eq == std::u16string_view::npos) {
          listed.push_back({IniLine::Kind::kKey, plat::IniTrim(t), {}, false});
        } else {
          listed.push_back({IniLine::Kind::kKey, plat::IniTrim(t.substr(0, eq)), plat::IniTrim(t.substr(eq + 1)), true});
        }
      }
    }
    // Printable ASCII is in every code page, so a list and name of nothing
    // else leave no text to check.
    std::vector<std::u16string_view> texts;
    if (lines && !(printable && IsPrintable(name))) {
      texts.push_back(name);
      for (const ListedLine& l : listed) {
        texts.push_back(l.key);
        texts.push_back(l.value);
      }
    }
    return Modify(file, texts, [&](IniDocument& doc) {
      bool changed = false;
      if (!lines) {
        DeleteSection(doc, name, changed);
        return changed;
      }
      // A section that already holds these lines is left as it stands, as a
      // key already holding its value is.
      const std::size_t sections = doc.sections.size();
      IniSection& sec = SectionFor(doc, name);
      if (doc.sections.size() == sections && SameLines(sec.lines, listed)) return false;
      sec.lines.clear();
      for (const ListedLine& l : listed)
        sec.lines.push_back(IniLine{l.kind, std::u16string(l.key), std::u16string(l.value), l.hasValue});
      sec.Reindex();
      return true;
    }, [&](const IniDocument& doc) {
      const IniSection* sec = lines ? doc.Find(name) : nullptr;
      return sec != nullptr && SameLines(sec->lines, listed);
    });
  });
}

void plat::detail::SetProfileParseCacheEnabled(bool enabled) {
  g_parseCacheEnabled.store(enabled, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  for (auto& [host, e] : g_cache) plat::detail::EndWrittenFileWatch(e.written);
  g_cache.clear();
  NoteChangeSeen();
}

void plat::detail::SetProfileStampTick(long long tickNs) {
  g_stampTickNs.store(tickNs > 1 ? tickNs : 1, std::memory_order_relaxed);
  // Stamps taken at another tick compare with none taken now.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  for (auto& [host, e] : g_cache) plat::detail::EndWrittenFileWatch(e.written);
  g_cache.clear();
  NoteChangeSeen();
}

std::shared_ptr<const void> plat::ProfileContentNow(LPCWSTR file) {
  if (file == nullptr) return nullptr;
  return LoadFile(file);
}

std::shared_ptr<const void> plat::ProfileContentHeld(LPCWSTR file) {
  if (file == nullptr) return nullptr;
  return ScopedFile(file);
}

plat::ProfileReadScope::ProfileReadScope() { t_readScope.Enter(); }

plat::ProfileReadScope::~ProfileReadScope() {
  t_readScope.Leave();
}
