// Path macros of installer lists, paths made from names, and the leaf and
// extension helpers.
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutPathResult;
using kvdl_text::SystemDirText;
using kvdl_text::WindowsDirText;
using kvdl_text::StartsWithI;

// Text after a macro may not climb out of the folder the macro names.
bool Climbs(std::u16string_view rest) {
  // Compares whole components, split at either slash, so "a\..\b" and "a/../b" are refused while
  // "..a" and "a..b" pass.
  std::size_t start = 0;
  // The test is <= because a text ending in a separator still has an empty last component; start
  // then becomes size + 1 and the loop ends.
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = rest.size();
    if (rest.substr(start, end - start) == u"..") return true;
    start = end + 1;
  }
  return false;
}

// The system directory climbed one level for each leading "..\"; empty when
// it has too few levels. rest receives the text after the last "..\".
std::u16string ClimbSystemDir(std::u16string_view path, std::u16string_view& rest) {
  // With a system directory of C:\Windows\System32, "..\Fonts\a.ttf" gives one level, so the
  // result is C:\Windows and rest is "Fonts\a.ttf". A "../" is not counted here; it stays in rest,
  // where callers find it with Climbs.
  int levels = 0;
  while (path.substr(0, 3) == u"..\\") {
    path.remove_prefix(3);
    ++levels;
  }
  // rest is a view into the caller's text, valid only until that buffer is overwritten.
  rest = path;
  std::u16string dir = SystemDirText();
  for (int i = 0; i < levels; ++i) {
    std::size_t cut = dir.rfind(u'\\');
    // Three levels from C:\Windows\System32 reach "C:", which has no backslash left to cut, so a
    // fourth level or more yields the empty text.
    if (cut == std::u16string::npos) return {};
    dir.resize(cut);
  }
  return dir;
}

std::u16string DriverDirOf(SettingsContext* ctx) {
  // Callers append names directly to this result without adding a separator, unlike the system and
  // Windows directories.
  if (ctx == nullptr) return {};
  return std::u16string(Bounded(CtxGetDriverDir(ctx), kMaxPathChars));
}

}  // namespace

int EnvMakeSettingsPath(WCHAR* buf, int size, const WCHAR* name, SettingsContext* ctx) {
  WCHAR dir[kMaxPathChars] = {};
  int len = CtxGetSettingsDir(dir, kMaxPathChars, ctx);
  if (len == 0) return PutPathResult(buf, size, {});
  return PutPathResult(buf, size, std::u16string(dir, len) + u"\\" + std::u16string(Bounded(name, kMaxPathChars)));
}

int EnvMakeWindowsPath(WCHAR* buf, int size, const WCHAR* name) {
  // An empty directory stays empty, so the result is 0 and not "\name", which Windows would take
  // from the root of the current drive.
  std::u16string dir = WindowsDirText();
  return PutPathResult(buf, size, dir.empty() ? dir : dir + u"\\" + std::u16string(Bounded(name, kMaxPathChars)));
}

int EnvMakeSystemPath(WCHAR* buf, int size, const WCHAR* name) {
  std::u16string dir = SystemDirText();
  return PutPathResult(buf, size, dir.empty() ? dir : dir + u"\\" + std::u16string(Bounded(name, kMaxPathChars)));
}

int EnvMakeDriverPath(WCHAR* buf, int size, const WCHAR* name, HANDLE printer) {
  // Only a driver directory the spooler reports counts here.
  std::u16string dir;
  // The driver information serves only as a probe: the block is freed at once, and the directory
  // is asked for only when there was one. Otherwise dir stays empty and the result is 0.
  if (BYTE* info = PrnGetDriverInfo(printer, 3)) {
    MemFree(info);
    WCHAR tmp[kMaxPathChars] = {};
    dir = std::u16string(Bounded(PrnGetDriverDir(printer, tmp), kMaxPathChars));
  }
  return PutPathResult(buf, size, dir.empty() ? dir : dir + std::u16string(Bounded(name, kMaxPathChars)));
}

int EnvMakeSystemRelativePath(WCHAR* buf, int size, const WCHAR* relativeName) {
  std::u16string_view rest;
  std::u16string dir = ClimbSystemDir(Bounded(relativeName, kMaxPathChars), rest);
  // Leading "..\" steps are spent on the system directory; one further inside the name makes the
  // whole call fail with an empty buffer.
  if (dir.empty() || Climbs(rest)) return PutPathResult(buf, size, {});
  return PutPathResult(buf, size, dir + u"\\" + std::u16string(rest));
}

int EnvExpandPathMacros(WCHAR* path, int size, int mode, SettingsContext* ctx) {
  if (path == nullptr || size <= 0) return 0;
  std::u16string_view text = Bounded(path, static_cast<std::size_t>(size));
  // A second character of ':' marks a path that already has its drive; it is left as it stands and
  // counts as success.
  if (text.size() > 1 && text[1] == u':') return 1;
  if (text.size() >= kMaxPathChars) return 0;
  // In package mode the macros name the driver and settings directories instead of the Windows and
  // system ones. The "..\" form below ignores the mode and starts from the system directory either
  // way.
  const bool package = mode == 1 && EnvIsNT5OrLater();

  std::u16string out;
  std::u16string_view rest;
  if (StartsWithI(text, u"%windir%")) {
    rest = text.substr(8);
    // The + binds tighter than ?:, so only the Windows directory gets a separator here. The name
    // follows the macro directly: "%windir%inf\a.inf" becomes C:\Windows\inf\a.inf.
    out = package ? DriverDirOf(ctx) : WindowsDirText() + u"\\";
  } else if (StartsWithI(text, u"%sysdir%")) {
    rest = text.substr(8);
    if (package) {
      WCHAR dir[kMaxPathChars] = {};
      int len = CtxGetSettingsDir(dir, kMaxPathChars, ctx);
      // Without a settings directory out stays empty, and the size test after the branches turns
      // that into a failure.
      if (len > 0) out = std::u16string(dir, len) + u"\\";
    } else {
      out = SystemDirText() + u"\\";
    }
  } else if (text.substr(0, 3) == u"..\\") {
    std::u16string dir = ClimbSystemDir(text, rest);
    if (!dir.empty()) out = dir + u"\\";
  } else if (text.substr(0, 2) == u".\\") {
    rest = text.substr(2);
    out = package ? DriverDirOf(ctx) : SystemDirText() + u"\\";
  } else {
    rest = text;
    out = package ? DriverDirOf(ctx) : SystemDirText() + u"\\";
  }
  // A folder that could not be had (only the separator left) fails too.
  if (out.size() <= 1 || Climbs(rest)) return 0;
  // rest still points into path, so the result is completed in its own string before path is
  // overwritten. The earlier failures leave path unchanged, but a result too long for size leaves
  // it empty.
  out += rest;
  return PutPathResult(path, size, out) > 0 ? 1 : 0;
}

int EnvExpandFileName(WCHAR* path, int size, SettingsContext* ctx) {
  if (!EnvExpandPathMacros(path, size, 1, ctx)) return 0;
  // The expansion stays in path even when this test fails, so a 0 does not mean the text is
  // unchanged.
  return StrHasShortExtension(path);
}

int EnvExpandSystemMacros(WCHAR* path, int size, SettingsContext* /*ctx*/) {
  if (path == nullptr || size <= 0) return 0;
  std::u16string_view text = Bounded(path, static_cast<std::size_t>(size));
  if (text.size() > 1 && text[1] == u':') return 1;
  if (text.size() >= kMaxPathChars) return 0;
  std::u16string out;
  if (StartsWithI(text, u"%SYSTEMDRIVE%")) {
    std::u16string_view rest = text.substr(13);
    std::u16string sys = SystemDirText();
    // The 4 counts the three characters of "C:\" and the terminator. "%SYSTEMDRIVE%Temp" leaves a
    // rest of 4 characters, so it needs a buffer of at least 8 and becomes C:\Temp.
    if (sys.size() < 3 || static_cast<std::size_t>(size) < rest.size() + 4 || Climbs(rest)) return 0;
    out = sys.substr(0, 3) + std::u16string(rest);
  } else if (StartsWithI(text, u"%SYSTEMROOT%")) {
    std::u16string_view rest = text.substr(12);
    std::u16string win = WindowsDirText();
    if (win.empty() || Climbs(rest)) return 0;
    out = win + u"\\" + std::u16string(rest);
  } else {
    // Text without one of the two macros fails here, whereas EnvExpandPathMacros would place it in
    // a default folder.
    return 0;
  }
  return PutPathResult(path, size, out) > 0 ? 1 : 0;
}

const WCHAR* StrGetLeafName(const WCHAR* path) {
  if (path == nullptr) return nullptr;
  // Only a backslash separates here. Without one the leaf is the whole text; after a trailing one
  // it is the empty text at the terminator.
  const WCHAR* leaf = path;
  for (const WCHAR* p = path; *p != 0; ++p)
    if (*p == u'\\') leaf = p + 1;
  return leaf;
}

const WCHAR* StrGetExtension(const WCHAR* path, int* outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (path == nullptr) return nullptr;
  const WCHAR* leaf = StrGetLeafName(path);
  if (*leaf == 0) return path;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = leaf; *p != 0; ++p)
    if (*p == u'.') dot = p;
  // A missing extension shows in the length 0, not in a null pointer.
  if (dot == nullptr) return leaf;
  if (outLength != nullptr) *outLength = static_cast<int>(plat::WLen(dot + 1));
  return dot + 1;
}

const WCHAR* StrGetBaseName(const WCHAR* path, int* outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (path == nullptr) return nullptr;
  // The base name ends at the first dot of the leaf but the extension starts after the last one:
  // "a.tar.gz" has the base "a" and the extension "gz".
  const WCHAR* leaf = StrGetLeafName(path);
  int n = 0;
  while (leaf[n] != 0 && leaf[n] != u'.') ++n;
  if (outLength != nullptr) *outLength = n;
  return leaf;
}

int StrHasShortExtension(const WCHAR* path) {
  int base = 0, ext = 0;
  StrGetBaseName(path, &base);
  StrGetExtension(path, &ext);
  // "setup.inf" passes with 5 and 3; ".inf" fails for its empty base, "a.html" for its 4
  // characters, and "readme" for having no extension.
  return base > 0 && ext >= 1 && ext <= 3 ? 1 : 0;
}

int StrIsAbsolutePath(const WCHAR* path) {
  if (path == nullptr) return 0;
  // The tests run left to right and stop at the first mismatch, so nothing is read past the
  // terminator of a short text. "C:x" and "\x" are not absolute.
  if (path[0] != 0 && path[1] == u':' && path[2] == u'\\') return 1;
  return path[0] == u'\\' && path[1] == u'\\' ? 1 : 0;
}

int StrReplaceExtension(WCHAR* buf, const WCHAR* sourcePath, const WCHAR* extension, int size) {
  if (buf == nullptr || size <= 0 || sourcePath == nullptr || sourcePath[0] == 0) return 0;
  const WCHAR* ext = StrGetExtension(sourcePath, nullptr);
  // The kept part includes the dot, so extension comes without one: "a\b.txt" with "qsd" gives
  // "a\b.qsd". Since the result is built in its own string, buf may be the same buffer as
  // sourcePath.
  std::u16string out(sourcePath, static_cast<std::size_t>(ext - sourcePath));
  out += Bounded(extension, kMaxPathChars);
  return PutPathResult(buf, size, out) > 0 ? 1 : 0;
}

int QstSetQsdExtension(WCHAR* buf, const WCHAR* sourcePath, int size) {
  return StrReplaceExtension(buf, sourcePath, u"qsd", size);
}

int QstSetQsqExtension(WCHAR* buf, const WCHAR* sourcePath, int size) {
  return StrReplaceExtension(buf, sourcePath, u"qsq", size);
}

namespace {

// Settings-file flags that choose the extension of the qsq builder.
constexpr int kQstExtQsd = 4;
constexpr int kQstExtQsq = 0x10;

// dir + "\" + the leaf of name with its extension replaced.
int MakeSettingsFilePath(WCHAR* buf, int size, const WCHAR* dir, int dirLen, const WCHAR* name, const WCHAR* ext) {
  if (dirLen == 0 || name == nullptr) return 0;
  WCHAR leaf[kMaxPathChars] = {};
  // Any folder in name is dropped, so the file lands directly in dir: "x\p.dat" with "qsr" becomes
  // dir\p.qsr.
  if (!StrReplaceExtension(leaf, StrGetLeafName(name), ext, kMaxPathChars)) return 0;
  std::u16string path = std::u16string(dir, dirLen) + u"\\" + leaf;
  return PutPathResult(buf, size, path) > 0 ? 1 : 0;
}

int MakeMachineFilePath(WCHAR* buf, const WCHAR* name, int size, SettingsContext* ctx, int flag) {
  WCHAR dir[kMaxPathChars] = {};
  int len = CtxFindSettingsDir(dir, kMaxPathChars, ctx);
  // Any flag other than kQstExtQsd selects "qsq".
  return MakeSettingsFilePath(buf, size, dir, len, name, flag == kQstExtQsd ? u"qsd" : u"qsq");
}

}  // namespace

int QstMakeQsrPath(WCHAR* buf, const WCHAR* name, int size, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR dir[kMaxPathChars] = {};
  int len = 0;
  // On a terminal server the file goes to the user's own settings directory, except while
  // installing; every other case uses the directory from CtxGetSettingsDir. A length of 0 from
  // either makes the builder below return 0.
  if (EnvIsTerminalServerCached(ctx->printer) && (ctx->work->callerKind & CallerFlagInstalling) == 0)
    len = CtxGetUserSettingsDir(dir, kMaxPathChars, ctx);
  else
    len = CtxGetSettingsDir(dir, kMaxPathChars, ctx);
  return MakeSettingsFilePath(buf, size, dir, len, name, u"qsr");
}

int QstMakeQsqPath(WCHAR* buf, const WCHAR* name, int size, SettingsContext* ctx) {
  return MakeMachineFilePath(buf, name, size, ctx, kQstExtQsq);
}
