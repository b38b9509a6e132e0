// GetShortPathNameW over the simulated drives.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api_edge.h"
#include "platform/files/files.h"
#include "platform/lasterror.h"
#include "platform/text/short_names.h"
#include "platform/text/text.h"

namespace {

// The names of a folder, without "." and "..". A search that runs out of
// memory fails the call (at the API edge) rather than reading as an empty
// folder, and ends however the listing ends.
std::vector<std::u16string> FolderNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
    return names;
  }
  // The guard closes the search on every way out, including when adding a name throws.
  struct Search {
    HANDLE h;
    ~Search() { FindClose(h); }
  } search{find};
  do {
    std::u16string_view name = fd.cFileName;
    if (name != u"." && name != u"..") names.emplace_back(name);
  } while (FindNextFileW(find, &fd));
  return names;
}

}  // namespace

extern "C" DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD cch) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    const std::u16string path = longPath != nullptr ? std::u16string(longPath) : std::u16string();
    // At least a drive and a root backslash are required, so null, "C:" and relative paths fail
    // here. "C:\" alone passes, skips the loop and comes back unchanged.
    if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') {
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    std::u16string folder = path.substr(0, 2);
    std::u16string out = path.substr(0, 3);
    for (std::size_t at = 3; at < path.size();) {
      std::size_t end = path.find(u'\\', at);
      if (end == std::u16string::npos) end = path.size();
      const std::u16string name = path.substr(at, end - at);
      // For the last name end is path.size(), so this step ends the loop. Doubled or trailing
      // backslashes give empty names, which are skipped.
      at = end + 1;
      if (name.empty()) continue;
      const std::vector<std::u16string> names = FolderNames(folder);
      const std::u16string* found = nullptr;
      for (const std::u16string& n : names) {
        // A component may be given as the long name or the alias. ShortAlias gets the whole
        // listing along with the name.
        if (plat::WEqualI(n, name) || plat::WEqualI(plat::ShortAlias(n, names), name)) {
          found = &n;
          break;
        }
      }
      if (found == nullptr) {
        // A missing name with a backslash after it, even a trailing one, counts as a missing
        // folder.
        SetLastError(end == path.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return 0;
      }
      if (out.back() != u'\\') out += u'\\';
      out += plat::ShortAlias(*found, names);
      // The search goes on by the long name, while out collects the aliases.
      folder += u"\\" + *found;
    }
    // Too small a buffer gets the size with the terminator, success the length without it: "C:\A"
    // returns 5 for cch 4, but 4 for cch 5.
    if (shortPath == nullptr || cch <= out.size()) return static_cast<DWORD>(out.size() + 1);
    out.copy(shortPath, out.size());
    shortPath[out.size()] = 0;
    return static_cast<DWORD>(out.size());
  });
}
