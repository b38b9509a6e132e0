// The per-section ini write of a save.
#include "code64/settings/jobsettings/ini_write_batch.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_scope.h"

namespace {

// The key of a "key=value" line whose first "=" is at eq, blanks around it
// trimmed.
std::u16string_view LineKey(std::u16string_view line, std::size_t eq) {
  std::u16string_view key = line.substr(0, eq);
  while (!key.empty() && (key.front() == u' ' || key.front() == u'\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.remove_suffix(1);
  return key;
}

// The section's lines as written ("key=value"), each a view into the text
// read; none for a missing section. The buffer starts at 16384 characters
// and grows fourfold up to 2^24; it is not cleared first (every save reads
// each of its sections), as only the n characters the read wrote, each line
// ending in a null, are looked at.
struct SectionText {
  std::unique_ptr<WCHAR[]> text;
  std::vector<std::u16string_view> lines;
};

SectionText ReadSection(const WCHAR* section, const WCHAR* path) {
  std::size_t size = 16384;
  SectionText read{std::make_unique_for_overwrite<WCHAR[]>(size), {}};
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileSectionW(section, read.text.get(), static_cast<DWORD>(size), path);
    if (n + 2 < size || size >= (1u << 24)) break;
    size *= 4;
    read.text = std::make_unique_for_overwrite<WCHAR[]>(size);
  }
  for (DWORD i = 0; i < n;) {
    const std::u16string_view line(read.text.get() + i);
    i += static_cast<DWORD>(line.size()) + 1;
    if (!line.empty()) read.lines.push_back(line);
  }
  return read;
}

// A key's hash up to ASCII case, as EqualI compares keys: keys it takes for
// one hash alike.
std::uint64_t FoldedHash(std::u16string_view key) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char16_t c : key) {
    h ^= kvdl_text::FoldAscii(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Slots a section's key index starts with (room for half as many keys
// before it grows), and the keys a section makes room for at once.
constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kFirstKeys = kFirstSlots / 2;
// Characters a section's text makes room for at once (keys of about twenty
// characters and short values).
constexpr std::size_t kFirstTextChars = 2048;

// A key that a rewritten line gives back unchanged as its LineKey: no "="
// and no blank at either end.
bool IsPlainKey(std::u16string_view key) {
  return key.find(u'=') == std::u16string_view::npos &&
         (key.empty() || (key.front() != u' ' && key.front() != u'\t' && key.back() != u' ' && key.back() != u'\t'));
}

}  // namespace

// Every "key=..." line of a gathered key takes its new value, and a key no
// line holds follows the others. A key with "=" or a blank at either end
// takes this walk, which cuts the lines' keys afresh for each gathered key,
// as a line an earlier key wrote may match it.
void IniWriteBatch::PutKeys(const Section& section, std::vector<std::u16string>& lines) {
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    std::u16string put(section.KeyName(k));
    put += u'=';
    put += section.Value(k);
    bool found = false;
    for (std::u16string& line : lines) {
      const std::size_t eq = line.find(u'=');
      if (eq != std::u16string::npos && kvdl_text::EqualI(LineKey(line, eq), section.KeyName(k))) {
        line = put;
        found = true;
      }
    }
    if (!found) lines.push_back(put);
  }
}

// The list PutKeys leaves, built straight from the lines read when every
// key is plain: a rewritten line keeps its key up to case and the gathered
// keys differ from each other even so (Add merges them), so at most one
// gathered key matches a line read and none matches a line another wrote.
// Each line's key is cut out once, and no line is copied but into the list.
std::u16string IniWriteBatch::MergedList(const Section& section, const std::vector<std::u16string_view>& lines) {
  std::vector<bool> found(section.keys.size(), false);
  std::size_t chars = 1;
  for (std::u16string_view line : lines) chars += line.size() + 1;
  for (const Key& kv : section.keys) chars += kv.keyChars + kv.valueChars + 2;
  std::u16string list;
  list.reserve(chars);
  auto putKey = [&list, &section](std::size_t k) {
    list += section.KeyName(k);
    list += u'=';
    list += section.Value(k);
    list += u'\0';
  };
  // The lengths the gathered keys have (63 standing for any longer one): a
  // line whose key has none of them is passed over without a comparison.
  std::uint64_t lengths = 0;
  for (const Key& kv : section.keys) lengths |= std::uint64_t{1} << std::min<std::size_t>(kv.keyChars, 63);
  // A section an earlier save wrote holds the keys in the order they are
  // gathered, so the key after the last one matched is tried first; as at
  // most one key matches a line, trying it first finds the same one.
  std::size_t next = 0;
  for (std::u16string_view line : lines) {
    std::size_t match = section.keys.size();
    if (const std::size_t eq = line.find(u'='); eq != std::u16string_view::npos) {
      const std::u16string_view key = LineKey(line, eq);
      const bool someLength = ((lengths >> std::min<std::size_t>(key.size(), 63)) & 1) != 0;
      if (someLength && next < section.keys.size() && kvdl_text::EqualI(key, section.KeyName(next))) match = next;
      for (std::size_t k = 0; someLength && k < section.keys.size() && match == section.keys.size(); ++k) {
        if (kvdl_text::EqualI(key, section.KeyName(k))) match = k;
      }
    }
    if (match < section.keys.size()) {
      next = match + 1;
      found[match] = true;
      putKey(match);
    } else {
      list += line;
      list += u'\0';
    }
  }
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    if (!found[k]) putKey(k);
  }
  list += u'\0';
  return list;
}

// The key's position among the section's keys, or the key count when none
// matches it; slot receives the index slot that holds it or would take it.
std::size_t IniWriteBatch::Find(const Section& section, std::u16string_view key, std::size_t& slot) {
  const std::size_t mask = section.slots.size() - 1;
  for (std::size_t i = FoldedHash(key) & mask;; i = (i + 1) & mask) {
    const std::uint32_t held = section.slots[i];
    if (held == 0 || kvdl_text::EqualI(section.KeyName(held - 1), key)) {
      slot = i;
      return held == 0 ? section.keys.size() : held - 1;
    }
  }
}

// Builds the index again with room for one more key (twice the slots it
// had, at least kFirstSlots).
void IniWriteBatch::Reindex(Section& section) {
  std::size_t size = std::max(kFirstSlots, section.slots.size() * 2);
  while ((section.keys.size() + 1) * 2 > size) size *= 2;
  section.slots.assign(size, 0);
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    std::size_t slot = 0;
    Find(section, section.KeyName(k), slot);
    section.slots[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

void IniWriteBatch::Add(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return;
  const std::u16string_view name(section);
  // Names are kept once each, so the first that matches is the one.
  Section* target = nullptr;
  for (Section& s : sections_) {
    if (s.name == name) {
      target = &s;
      break;
    }
  }
  if (target == nullptr) {
    sections_.push_back(Section{std::u16string(name), {}, {}, {}, true});
    target = &sections_.back();
    target->keys.reserve(kFirstKeys);
    target->text.reserve(kFirstTextChars);
  }
  // A key given again, in any case, keeps its place and takes the value.
  const std::u16string_view keyName(key);
  if ((target->keys.size() + 1) * 2 > target->slots.size()) Reindex(*target);
  std::size_t slot = 0;
  const std::size_t at = Find(*target, keyName, slot);
  if (at == target->keys.size()) {
    target->slots[slot] = static_cast<std::uint32_t>(target->keys.size() + 1);
    target->keys.push_back(Key{static_cast<std::uint32_t>(target->text.size()),
                               static_cast<std::uint32_t>(keyName.size()), 0, 0});
    target->text += keyName;
    target->text += u'\0';
    target->plain = target->plain && IsPlainKey(keyName);
  }
  // The value follows the text; a value given again leaves the old one unused.
  const std::u16string_view valueText(value);
  Key& held = target->keys[at];
  held.value = static_cast<std::uint32_t>(target->text.size());
  held.valueChars = static_cast<std::uint32_t>(valueText.size());
  target->text += valueText;
  target->text += u'\0';
}

int IniWriteBatch::FlushSection(const Section& section) {
  WCHAR name[kIniSectionChars + 1] = {};
  const bool named = kvdl_text::PutText(name, kIniSectionChars + 1, section.name);
  if (named && IniIsDrivePath(path_)) {
    IniSanitizeSectionName(name);
    // The caller holds the lock every writer of the file takes, so the
    // section is read and its write checked against one look at the file
    // (profile_scope.h); a write that changes the file ends the scope's look.
    std::optional<plat::ProfileReadScope> oneLook(std::in_place);
    const SectionText read = ReadSection(name, path_);
    std::u16string list;
    if (section.plain) {
      list = MergedList(section, read.lines);
    } else {
      std::vector<std::u16string> lines(read.lines.begin(), read.lines.end());
      PutKeys(section, lines);
      for (const std::u16string& line : lines) {
        list += line;
        list += u'\0';
      }
      list += u'\0';
    }
    const BOOL written = WritePrivateProfileSectionW(name, list.c_str(), path_);
    const DWORD error = GetLastError();
    oneLook.reset();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
    if (written) return 1;
    // A file whose folder is missing refuses every key alike.
    if (error == ERROR_PATH_NOT_FOUND) {
      SetLastError(error);
      return 0;
    }
  }
  int ok = 1;
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    if (!IniWriteString(section.name.c_str(), section.KeyText(k), section.ValueText(k), path_)) ok = 0;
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
