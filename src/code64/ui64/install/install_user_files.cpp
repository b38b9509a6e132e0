// Carrying the settings files a user's lists name into the user's folder.
#include "code64/ui64/install/install_user_files.h"

#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/install_data.h"
#include "platform/win32.h"

namespace {

// A key's text read back: a path (260 characters) with room to spare.
constexpr DWORD kTextChars = 2 * kMaxPathChars;
// The default that tells an absent key from an empty one.
constexpr const WCHAR* kAbsentMark = u"\x01";

// The section name as the single-value calls see it ('[' and ']' as ',').
std::u16string SafeSection(const std::u16string& section) {
  std::u16string name = section;
  IniSanitizeSectionName(name.data());
  return name;
}

bool WriteSection(const std::u16string& file, const std::u16string& section, const std::vector<WCHAR>& buffer) {
  return IniIsDrivePath(file.c_str()) &&
         WritePrivateProfileSectionW(SafeSection(section).c_str(), buffer.data(), file.c_str()) != FALSE;
}

enum class SectionRead { Absent, Whole, Cut };

// A whole section into the buffer. A section that does not fit comes back
// cut, with the length the buffer less two.
SectionRead ReadSection(const std::u16string& file, const std::u16string& section, std::vector<WCHAR>& buffer) {
  if (!IniIsDrivePath(file.c_str())) return SectionRead::Absent;
  const DWORD n = GetPrivateProfileSectionW(SafeSection(section).c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), file.c_str());
  if (n == 0) return SectionRead::Absent;
  return n < buffer.size() - 2 ? SectionRead::Whole : SectionRead::Cut;
}

// A section the source may lack; one it has is written whole or not at all.
bool CarrySection(const std::u16string& from, const std::u16string& to, const std::u16string& section,
                  std::vector<WCHAR>& buffer) {
  switch (ReadSection(from, section, buffer)) {
    case SectionRead::Absent:
      return true;
    case SectionRead::Whole:
      return WriteSection(to, section, buffer);
    default:
      return false;
  }
}

}  // namespace

std::u16string InstFolderOf(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool InstIsDirectlyIn(const std::u16string& path, const std::u16string& dir) {
  const std::size_t slash = path.rfind(u'\\');
  if (dir.empty() || slash == std::u16string::npos) return false;
  return kvdl_text::EqualI(path.substr(0, slash), dir) && InstIsPlainLeaf(std::u16string_view(path).substr(slash + 1));
}

std::u16string InstReadIniText(const std::u16string& ini, const std::u16string& section, const WCHAR* key) {
  WCHAR buf[kTextChars] = {};
  IniGetString(section.c_str(), key, u"", buf, kTextChars, ini.c_str());
  return buf;
}

bool InstHasIniKey(const std::u16string& ini, const std::u16string& section, const WCHAR* key) {
  WCHAR buf[kTextChars] = {};
  IniGetString(section.c_str(), key, kAbsentMark, buf, kTextChars, ini.c_str());
  return std::u16string_view(buf) != kAbsentMark;
}

bool InstCopyIniSection(const std::u16string& from, const std::u16string& fromSection, const std::u16string& to,
                        const std::u16string& toSection) {
  std::vector<WCHAR> buffer(kInstCarrySectionChars);
  return ReadSection(from, fromSection, buffer) == SectionRead::Whole && WriteSection(to, toSection, buffer);
}

std::u16string InstCarryListedFile(const std::u16string& source, const std::u16string& fromDir,
                                   const std::u16string& toDir, const std::u16string& printerSection,
                                   std::span<const WCHAR* const> companions) {
  if (!InstIsDirectlyIn(source, fromDir) || toDir.empty() || EnvFileExists(source.c_str()) == 0) return {};
  const std::u16string target = toDir + source.substr(source.rfind(u'\\'));
  // A name someone planted in the user's folder loses only its name.
  if (EnvIsLinkedName(target.c_str()) != 0 && EnvDeleteFileNoFollow(target.c_str()) == 0) return {};
  std::vector<WCHAR> buffer(kInstCarrySectionChars);
  if (!CarrySection(source, target, printerSection, buffer)) return {};
  for (const WCHAR* name : companions)
    if (!CarrySection(source, target, name, buffer)) return {};
  return target;
}
