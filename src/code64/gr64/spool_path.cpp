// The driver directory and the output DLL's path, found through the
// printer's driver; on the way the process PATH is made to hold the
// directory, so that output filters load by bare name.
#include <cstring>
#include <mutex>
#include <string_view>

#include "code64/gr64/gr_pdev.h"

namespace {

// PATH is process-wide and every enable may extend it, from any thread: the
// read, test and write-back run under this lock.
std::mutex g_pathLock;

// PATH and the appended directory are built here when they fit, else in a
// pool block of the needed size.
constexpr DWORD kPathBufferChars = 4096;

std::u16string_view WithoutTrailingBackslash(std::u16string_view s) {
  if (!s.empty() && s.back() == u'\\') s.remove_suffix(1);
  return s;
}

// Appends dir to PATH unless an entry already names it. False when a buffer
// cannot be had or PATH cannot be set.
bool EnsurePathHolds(GrPool* pool, std::u16string_view dir) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  WCHAR local[kPathBufferChars];
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD need = GetEnvironmentVariableW(u"PATH", nullptr, 0);  // with the terminator; 0 when unset
    std::size_t chars = std::size_t{need} + 1 + dir.size() + 1;
    WCHAR* buf = chars <= kPathBufferChars ? local : static_cast<WCHAR*>(GrPoolAlloc(pool, chars * sizeof(WCHAR)));
    if (!buf) return false;
    auto release = [&] {
      if (buf != local) GrPoolFree(pool, buf);
    };
    DWORD n = need ? GetEnvironmentVariableW(u"PATH", buf, need) : 0;
    if (need && n >= need) {  // PATH grew in between: measure again
      release();
      continue;
    }
    if (GrPathHasEntry(std::u16string_view(buf, n), dir)) {
      release();
      return true;
    }
    std::size_t at = n;
    if (at) buf[at++] = u';';
    std::memcpy(buf + at, dir.data(), dir.size() * sizeof(WCHAR));
    buf[at + dir.size()] = 0;
    BOOL ok = SetEnvironmentVariableW(u"PATH", buf);
    release();
    return ok;
  }
  return false;
}

}  // namespace

bool GrPathHasEntry(std::u16string_view path, std::u16string_view dir) {
  std::u16string_view wanted = WithoutTrailingBackslash(dir);
  if (wanted.empty()) return false;
  while (true) {
    std::size_t end = path.find(u';');
    std::u16string_view entry = WithoutTrailingBackslash(path.substr(0, end));
    if (!entry.empty() && plat::WEqualI(entry, wanted)) return true;
    if (end == std::u16string_view::npos) return false;
    path.remove_prefix(end + 1);
  }
}

int GrGetSpoolDllPath(GrPdev* pdev, HANDLE printer, WCHAR* buffer, int withName) {
  if (!pdev || !buffer) return 0;
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  if (need < sizeof(DRIVER_INFO_2W)) return 0;
  auto* info = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, need));
  if (!info) return 0;
  std::u16string_view path;
  if (GetPrinterDriverW(printer, nullptr, 2, info, need, &need)) {
    const WCHAR* driverPath = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDriverPath;
    if (driverPath) path = std::u16string_view(driverPath, plat::WLenMax(driverPath, kGrDriverPathMaxChars + 1));
  }
  // The driver path (this DLL's own) cut at its last backslash.
  std::size_t slash = path.size() <= kGrDriverPathMaxChars ? path.rfind(u'\\') : std::u16string_view::npos;
  std::size_t length = slash == std::u16string_view::npos ? 0 : slash;
  if (length) std::memcpy(buffer, path.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  GrPoolFree(pdev->pool, info);
  if (length == 0) return 0;
  if (!EnsurePathHolds(pdev->pool, std::u16string_view(buffer, length))) return 0;
  if (!withName) return 1;

  // The output DLL's full path.
  const WCHAR* name = pdev->spoolDllName;
  std::size_t nameLength = name ? plat::WLenMax(name, kGrPathChars) : 0;
  if (nameLength == 0 || length + 1 + nameLength >= kGrPathChars) return 0;
  buffer[length] = u'\\';
  std::memcpy(buffer + length + 1, name, nameLength * sizeof(WCHAR));
  buffer[length + 1 + nameLength] = 0;
  return 1;
}

int GrPathToAnsi(const WCHAR* path, char* out, ULONG capacity) {
  if (!path || !out || capacity == 0) return -1;
  out[0] = '\0';
  const int chars = static_cast<int>(GrWideLength(path));
  if (chars == 0) return 0;
  BOOL substituted = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, chars, nullptr, 0, nullptr, &substituted);
  if (n <= 0 || substituted || static_cast<ULONG>(n) >= capacity) return -1;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, chars, out, n, nullptr, &substituted) != n ||
      substituted) {
    out[0] = '\0';
    return -1;
  }
  out[n] = '\0';
  return n;
}
