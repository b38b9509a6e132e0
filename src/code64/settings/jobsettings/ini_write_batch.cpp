// The per-section ini write of a save.
#include "code64/settings/jobsettings/ini_write_batch.h"

#include <memory>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"

namespace {

// The key of a "key=value" line, blanks around it trimmed.
std::u16string_view LineKey(std::u16string_view line) {
  std::size_t eq = line.find(u'=');
  std::u16string_view key = line.substr(0, eq);
  while (!key.empty() && (key.front() == u' ' || key.front() == u'\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.remove_suffix(1);
  return key;
}

// The section's lines as written ("key=value"); empty for a missing section.
// The buffer starts at 16384 characters and grows fourfold up to 2^24; it is
// not cleared first (every save reads each of its sections), as only the n
// characters the read wrote, each line ending in a null, are looked at.
std::vector<std::u16string> ReadSectionLines(const WCHAR* section, const WCHAR* path) {
  std::size_t size = 16384;
  std::unique_ptr<WCHAR[]> buf = std::make_unique_for_overwrite<WCHAR[]>(size);
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileSectionW(section, buf.get(), static_cast<DWORD>(size), path);
    if (n + 2 < size || size >= (1u << 24)) break;
    size *= 4;
    buf = std::make_unique_for_overwrite<WCHAR[]>(size);
  }
  std::vector<std::u16string> lines;
  for (DWORD i = 0; i < n;) {
    std::u16string line(buf.get() + i);
    i += static_cast<DWORD>(line.size()) + 1;
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// A key that a rewritten line gives back unchanged as its LineKey: no "="
// and no blank at either end.
bool IsPlainKey(std::u16string_view key) {
  return key.find(u'=') == std::u16string_view::npos &&
         (key.empty() || (key.front() != u' ' && key.front() != u'\t' && key.back() != u' ' && key.back() != u'\t'));
}

}  // namespace

// Every "key=..." line of a gathered key takes its new value, and a key no
// line holds follows the others. With plain keys each line's key is cut out
// once instead of once per gathered key: a rewritten line keeps its key up to
// case and the gathered keys differ from each other even so (Add merges
// them), so no later key can match a line an earlier one wrote. Any other key
// takes the walk that cuts the keys afresh, as an earlier key's line may
// match it.
void IniWriteBatch::PutKeys(const Section& section, std::vector<std::u16string>& lines) {
  bool plain = true;
  for (const auto& kv : section.keys) plain = plain && IsPlainKey(kv.first);
  if (!plain) {
    for (const auto& [key, value] : section.keys) {
      bool found = false;
      for (std::u16string& line : lines) {
        if (line.find(u'=') != std::u16string::npos && kvdl_text::EqualI(LineKey(line), key)) {
          line = key + u"=" + value;
          found = true;
        }
      }
      if (!found) lines.push_back(key + u"=" + value);
    }
    return;
  }
  // The key of each line read; a line without "=" has none. The sizes are
  // those of the lines read, which the appended lines follow.
  const std::size_t read = lines.size();
  std::vector<std::size_t> keyLength(read, std::u16string::npos);
  std::vector<std::size_t> keyStart(read, 0);
  for (std::size_t i = 0; i < read; ++i) {
    if (lines[i].find(u'=') == std::u16string::npos) continue;
    const std::u16string_view key = LineKey(lines[i]);
    keyStart[i] = static_cast<std::size_t>(key.data() - lines[i].data());
    keyLength[i] = key.size();
  }
  for (const auto& [key, value] : section.keys) {
    bool found = false;
    for (std::size_t i = 0; i < read; ++i) {
      if (keyLength[i] != key.size() ||
          !kvdl_text::EqualI(std::u16string_view(lines[i]).substr(keyStart[i], keyLength[i]), key)) {
        continue;
      }
      lines[i] = key + u"=" + value;
      keyStart[i] = 0;
      found = true;
    }
    if (!found) lines.push_back(key + u"=" + value);
  }
}

void IniWriteBatch::Add(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return;
  const std::u16string_view name(section);
  Section* target = nullptr;
  for (Section& s : sections_) {
    if (s.name == name) target = &s;
  }
  if (target == nullptr) {
    sections_.push_back(Section{std::u16string(name), {}});
    target = &sections_.back();
  }
  for (auto& kv : target->keys) {
    if (kvdl_text::EqualI(kv.first, key)) {
      kv.second = value;
      return;
    }
  }
  target->keys.emplace_back(key, value);
}

int IniWriteBatch::FlushSection(const Section& section) {
  WCHAR name[kIniSectionChars + 1] = {};
  const bool named = kvdl_text::PutText(name, kIniSectionChars + 1, section.name);
  if (named && IniIsDrivePath(path_)) {
    IniSanitizeSectionName(name);
    std::vector<std::u16string> lines = ReadSectionLines(name, path_);
    PutKeys(section, lines);
    std::u16string list;
    for (const std::u16string& line : lines) {
      list += line;
      list += u'\0';
    }
    list += u'\0';
    const BOOL written = WritePrivateProfileSectionW(name, list.c_str(), path_);
    const DWORD error = GetLastError();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
    if (written) return 1;
    // A file whose folder is missing refuses every key alike.
    if (error == ERROR_PATH_NOT_FOUND) {
      SetLastError(error);
      return 0;
    }
  }
  int ok = 1;
  for (const auto& [key, value] : section.keys) {
    if (!IniWriteString(section.name.c_str(), key.c_str(), value.c_str(), path_)) ok = 0;
  }
  return ok;
}

int IniWriteBatch::Flush() {
  int ok = 1;
  for (const Section& s : sections_) {
    if (!FlushSection(s)) ok = 0;
  }
  sections_.clear();
  return ok;
}
