// Path helpers of installation.
#include "code64/ui64/install/install_paths.h"

#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;

// The integer an absent key gives.
constexpr INT kAbsent = 32767;

// Whether a text holds ".." as a whole step between separators.
bool HasParentStep(std::u16string_view text) {
  std::size_t start = 0;
  // The bound includes text.size() so that an empty text or an empty last step still gets its
  // turn; the final step sets start to size + 1, which ends the loop. In "a\..", the steps are 0
  // to 1 ("a") and 2 to 4 (".."), so the answer is true, while "a..b" is one step and passes.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = text.size();
    if (text.substr(start, end - start) == u"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

WCHAR* UiCopyPrinterName(HANDLE printer, WCHAR* buffer, int size) {
  if (buffer == nullptr) return nullptr;
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return buffer;
  if (info->pPrinterName != nullptr && size > 0) {
    // The view is cut at size characters, so a name that reaches size fails the next test and is
    // dropped whole rather than shortened: with size 4, "abc" is copied and "abcd" is not.
    std::u16string_view name = Bounded(info->pPrinterName, static_cast<std::size_t>(size));
    if (name.size() < static_cast<std::size_t>(size)) kvdl_text::PutText(buffer, static_cast<std::size_t>(size), name);
  }
  return buffer;
}

const WCHAR* InstGetBatchDoneSection() { return u"BatchInstallDone"; }

int UiGetWindowsDirectory(WCHAR* buffer, int size) {
  GetSystemWindowsDirectoryW(buffer, static_cast<UINT>(size));
  return 1;
}

WCHAR* UiMakeUserSettingsPath(WCHAR* buffer, int size, const WCHAR* name, HANDLE printer) {
  if (buffer == nullptr || name == nullptr || size <= 0) return buffer;
  WCHAR dir[kMaxPathChars] = {};
  int n = PrnGetUserSettingsDir(dir, kMaxPathChars, printer);
  // A negative n is taken as 0 here, since the cast would otherwise turn it into a huge length.
  std::u16string path = std::u16string(Bounded(dir, static_cast<std::size_t>(n > 0 ? n : 0))) + u"\\" +
                        std::u16string(Bounded(name, kMaxPathChars));
  // The added 1 is the terminator: a size of 260 admits at most 259 characters.
  if (n <= 0 || path.size() + 1 > static_cast<std::size_t>(size)) {
    buffer[0] = 0;
    return buffer;
  }
  kvdl_text::PutText(buffer, static_cast<std::size_t>(size), path);
  return buffer;
}

int IniHasNonZeroKey(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key) {
  if (section == nullptr) return 0;
  // The default doubles as the mark of absence, so one read tells a missing key from a stored 0.
  auto value = static_cast<INT>(IniGetInt(section, key, kAbsent, iniPath));
  return value != kAbsent && value != 0 ? 1 : 0;
}

WCHAR* UiResolveDriverPath(WCHAR* path, int size, SettingsContext* ctx) {
  if (path == nullptr || size <= 0 || ctx == nullptr) return path;
  std::u16string_view text = Bounded(path, static_cast<std::size_t>(size));
  // Only the second character is tested, so "C:x" is kept too.
  if (text.size() > 1 && text[1] == u':') return path;
  if (HasParentStep(text)) return path;
  // The work buffer is freed however the call ends.
  MemBlock<WCHAR> work(static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR))));
  if (work == nullptr) return path;
  // The copy gives the call below a terminated text, which a view cut at size need not be.
  std::u16string relative(text);
  int n = EnvMakeDriverPath(work.get(), kMaxPathChars, relative.c_str(), ctx->printer);
  // The result must leave room for its terminator; otherwise path keeps its relative text, as the
  // work buffer took the attempt.
  if (n > 0 && n < size) kvdl_text::PutText(path, static_cast<std::size_t>(size), Bounded(work.get(), kMaxPathChars));
  return path;
}

int UiExpandPathMacros(WCHAR* path, int size, SettingsContext* ctx) {
  return EnvExpandPathMacros(path, size, 0, ctx);
}
