// The per-section ini write of a save.
#include "code64/settings/jobsettings/ini_write_batch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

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
// read (read.text, kept from one read to the next); none for a missing
// section. The buffer holds at least 16384 characters and grows fourfold up
// to 2^24; it is not cleared first (every save reads each of its sections),
// as only the n characters the read wrote, each line ending in a null, are
// looked at.
void ReadSection(const WCHAR* section, const WCHAR* path, IniReadBuffer& read) {
  constexpr std::size_t kFirstChars = 16384;
  if (read.text == nullptr || read.size < kFirstChars) {
    read.size = kFirstChars;
    read.text = std::make_unique_for_overwrite<WCHAR[]>(read.size);
  }
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileSectionW(section, read.text.get(), static_cast<DWORD>(read.size), path);
    if (n + 2 < read.size || read.size >= (1u << 24)) break;
    read.size *= 4;
    read.text = std::make_unique_for_overwrite<WCHAR[]>(read.size);
  }
  read.lines.clear();
  for (DWORD i = 0; i < n;) {
    const std::u16string_view line(read.text.get() + i);
    i += static_cast<DWORD>(line.size()) + 1;
    if (!line.empty()) read.lines.push_back(line);
  }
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

// A key's mark, 0 to 255, from its length and its first and last
// characters up to ASCII case: keys EqualI takes alike have one mark.
unsigned KeyMark(std::u16string_view key) {
  std::uint32_t h = static_cast<std::uint32_t>(key.size());
  if (!key.empty()) h = (h * 31 + kvdl_text::FoldAscii(key.front())) * 31 + kvdl_text::FoldAscii(key.back());
  return (h * 2654435761u) >> 24;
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

// Sections this process found holding what a batch's keys leave them, each
// with the file's parsed content it found that in (profile_scope.h). A parse
// is never changed once made, so while a look at the file finds that very
// parse, the section still holds those lines, and a batch gathering the same
// keys and values in the same order would write it as it stands. A save of a
// printer's DEVMODE areas writes its section three times over, each with
// keys of its own: worst case kept, kKeptSections sections (about five
// printers' saves); the one used longest ago gives way.
class KeptSections {
 public:
  bool Holds(std::u16string_view path, std::u16string_view name, const IniWriteBatch::Section& section,
             const std::shared_ptr<const void>& content) {
    if (content == nullptr) return false;
    std::lock_guard<std::mutex> hold(lock_);
    for (Entry& e : entries_) {
      if (e.content == content && Same(e, path, name, section)) {
        e.lastUse = ++uses_;
        return true;
      }
    }
    return false;
  }
  void Keep(std::u16string_view path, std::u16string_view name, const IniWriteBatch::Section& section,
            const std::shared_ptr<const void>& content) {
    std::lock_guard<std::mutex> hold(lock_);
    Entry* slot = &entries_[0];
    for (Entry& e : entries_) {
      if (e.content != nullptr && Same(e, path, name, section)) {
        slot = &e;
        break;
      }
      if (e.lastUse < slot->lastUse) slot = &e;
    }
    slot->content = content;
    slot->path.assign(path);
    slot->name.assign(name);
    slot->text.assign(section.text);
    slot->keys.assign(section.keys.begin(), section.keys.end());
    slot->lastUse = ++uses_;
  }

 private:
  static constexpr std::size_t kKeptSections = 16;
  struct Entry {
    std::shared_ptr<const void> content;
    std::u16string path, name, text;
    std::vector<IniWriteBatch::Key> keys;
    std::uint64_t lastUse = 0;
  };
  // The same file, section and keys given in the same way: the keys' text
  // (each key and value, a value given again after the others) and where
  // each key and its last value lie in it. The sizes first, then the texts
  // and places compared a block of bytes at a time.
  static bool Same(const Entry& e, std::u16string_view path, std::u16string_view name,
                   const IniWriteBatch::Section& section) {
    return e.keys.size() == section.keys.size() && e.text.size() == section.text.size() && e.name == name &&
           e.path == path && SameBytes(e.text.data(), section.text.data(), e.text.size()) &&
           SameBytes(e.keys.data(), section.keys.data(), e.keys.size());
  }
  static_assert(std::has_unique_object_representations_v<IniWriteBatch::Key>);
  template <typename T>
  static bool SameBytes(const T* a, const T* b, std::size_t count) {
    return count == 0 || std::memcmp(a, b, count * sizeof(T)) == 0;
  }
  std::mutex lock_;
  Entry entries_[kKeptSections];
  std::uint64_t uses_ = 0;
};
// Made at the first save and destroyed with the module's other statics (a
// process that loads and frees the DLL again and again keeps nothing of
// it); a save made after that, while the process ends, keeps and finds
// nothing and merges in full.
constinit bool g_keptGone = false;
struct KeptHolder {
  KeptSections kept;
  ~KeptHolder() { g_keptGone = true; }
};
KeptSections* Kept() {
  if (g_keptGone) return nullptr;
  static KeptHolder holder;
  return &holder.kept;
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
// Each line's key is cut out once, and no line is copied but into the list
// (which is emptied first, keeping its room). Each line is a view into the
// text read, followed there by its null (ReadSection's lines), so lines
// kept as they stand that follow each other in that text are copied as one
// run, the nulls between them included.
void IniWriteBatch::MergedList(const Section& section, const std::vector<std::u16string_view>& lines,
                               std::u16string& list) {
  std::vector<bool> found(section.keys.size(), false);
  std::size_t chars = 1;
  for (std::u16string_view line : lines) chars += line.size() + 1;
  for (const Key& kv : section.keys) chars += kv.keyChars + kv.valueChars + 2;
  list.clear();
  list.reserve(chars);
  // The run of lines kept as they stand not yet copied: from runFirst to
  // runEnd, the end of its last line. A line that starts just after that
  // line's null joins the run.
  const char16_t* runFirst = nullptr;
  const char16_t* runEnd = nullptr;
  auto endRun = [&runFirst, &runEnd, &list] {
    if (runFirst == nullptr) return;
    list.append(runFirst, static_cast<std::size_t>(runEnd - runFirst));
    list += u'\0';
    runFirst = nullptr;
  };
  auto keepLine = [&runFirst, &runEnd, &endRun](std::u16string_view line) {
    if (runFirst == nullptr || line.data() != runEnd + 1) {
      endRun();
      runFirst = line.data();
    }
    runEnd = line.data() + line.size();
  };
  auto putKey = [&list, &section, &endRun](std::size_t k) {
    endRun();
    list += section.KeyName(k);
    list += u'=';
    list += section.Value(k);
    list += u'\0';
  };
  // The gathered keys marked by their length and first and last characters
  // up to case, which EqualI compares alike: a line whose key is not marked
  // matches none of them and is passed over without a comparison.
  std::uint64_t marks[4] = {};
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    const unsigned bit = KeyMark(section.KeyName(k));
    marks[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  // A section an earlier save wrote holds the keys in the order they are
  // gathered, so the key after the last one matched is tried first; as at
  // most one key matches a line, trying it first finds the same one.
  std::size_t next = 0;
  for (std::u16string_view line : lines) {
    // The very line the next key puts (its plain key and "=" lead it, so
    // its key is that key): taken over as it stands.
    if (next < section.keys.size()) {
      const std::u16string_view key = section.KeyName(next);
      const std::u16string_view value = section.Value(next);
      if (line.size() == key.size() + 1 + value.size() && line[key.size()] == u'=' &&
          line.substr(0, key.size()) == key && line.substr(key.size() + 1) == value) {
        found[next++] = true;
        keepLine(line);
        continue;
      }
    }
    std::size_t match = section.keys.size();
    if (const std::size_t eq = line.find(u'='); eq != std::u16string_view::npos) {
      const std::u16string_view key = LineKey(line, eq);
      const unsigned bit = KeyMark(key);
      const bool marked = ((marks[bit / 64] >> (bit % 64)) & 1) != 0;
      if (marked && next < section.keys.size() && kvdl_text::EqualI(key, section.KeyName(next))) match = next;
      // Else the section's index finds the one key the line may hold.
      if (marked && match == section.keys.size() && !section.slots.empty()) {
        std::size_t slot = 0;
        match = Find(section, key, slot);
      }
    }
    if (match < section.keys.size()) {
      next = match + 1;
      found[match] = true;
      putKey(match);
    } else {
      keepLine(line);
    }
  }
  endRun();
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    if (!found[k]) putKey(k);
  }
  list += u'\0';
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

IniWriteBatch::IniWriteBatch(const WCHAR* iniPath, IniWriteRoom* room) : path_(iniPath), room_(room) {
  if (room_ != nullptr) sections_.swap(room_->sections);
}

IniWriteBatch::~IniWriteBatch() {
  if (room_ != nullptr && room_->sections.empty()) sections_.swap(room_->sections);
}

void IniWriteBatch::Add(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return;
  const std::u16string_view name(section);
  // Names are kept once each, so the first that matches is the one.
  Section* target = nullptr;
  for (std::size_t i = 0; i < used_; ++i) {
    if (sections_[i].name == name) {
      target = &sections_[i];
      break;
    }
  }
  if (target == nullptr) {
    // A kept section's buffers are emptied, keeping their room.
    if (used_ == sections_.size()) sections_.emplace_back();
    target = &sections_[used_++];
    target->name.assign(name);
    target->text.clear();
    target->keys.clear();
    target->slots.clear();
    target->plain = true;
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

int IniWriteBatch::FlushSection(const Section& section, bool last) {
  WCHAR name[kIniSectionChars + 1] = {};
  const bool named = kvdl_text::PutText(name, kIniSectionChars + 1, section.name);
  if (named && IniIsDrivePath(path_)) {
    IniSanitizeSectionName(name);
    // The caller holds the lock every writer of the file takes, so the
    // section is read and its write checked against one look at the file
    // (profile_scope.h); a write that changes the file ends the scope's look.
    // The keys given apart follow under that look, before the flush.
    std::optional<plat::ProfileReadScope> oneLook(std::in_place);
    const std::shared_ptr<const void> content = plat::ProfileContentNow(path_);
    BOOL written = TRUE;
    DWORD error = ERROR_SUCCESS;
    KeptSections* kept = Kept();
    if (kept == nullptr || !kept->Holds(path_, name, section, content)) {
      // The read and the list go into the room's buffers, or the batch's own.
      IniReadBuffer ownRead;
      std::u16string ownList;
      IniReadBuffer& read = room_ != nullptr ? room_->read : ownRead;
      std::u16string& list = room_ != nullptr ? room_->list : ownList;
      ReadSection(name, path_, read);
      if (section.plain) {
        MergedList(section, read.lines, list);
      } else {
        list.clear();
        std::vector<std::u16string> lines(read.lines.begin(), read.lines.end());
        PutKeys(section, lines);
        for (const std::u16string& line : lines) {
          list += line;
          list += u'\0';
        }
        list += u'\0';
      }
      written = WritePrivateProfileSectionW(name, list.c_str(), path_);
      error = GetLastError();
      // A write that left the content as the look found it found the section
      // holding the list already.
      if (kept != nullptr && written && content != nullptr && plat::ProfileContentHeld(path_) == content) {
        kept->Keep(path_, name, section, content);
      }
    }
    const int apartOk = written && last ? WriteApartKeys() : 1;
    oneLook.reset();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
    if (written) return apartOk;
    // A file whose folder is missing refuses every key alike.
    if (error == ERROR_PATH_NOT_FOUND) {
      if (last) {
        WriteApartKeys();
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
      }
      SetLastError(error);
      return 0;
    }
  }
  int ok = 1;
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    if (!IniWriteString(section.name.c_str(), section.KeyText(k), section.ValueText(k), path_)) ok = 0;
  }
  if (last) {
    if (!WriteApartKeys()) ok = 0;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
  }
  return ok;
}

// Each key given apart, as IniWriteString writes it but for the flush,
// which follows.
int IniWriteBatch::WriteApartKeys() {
  int ok = 1;
  for (const ApartKey& apart : apart_) {
    WCHAR name[kIniSectionChars + 1] = {};
    if (!IniIsDrivePath(path_) || !kvdl_text::PutText(name, kIniSectionChars + 1, apart.section)) {
      ok = 0;
      continue;
    }
    IniSanitizeSectionName(name);
    if (!WritePrivateProfileStringW(name, apart.key.c_str(), apart.value.c_str(), path_)) ok = 0;
  }
  return ok;
}

void IniWriteBatch::AddApart(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return;
  apart_.push_back(ApartKey{section, key, value});
}

int IniWriteBatch::Flush() {
  int ok = 1;
  for (std::size_t i = 0; i < used_; ++i) {
    if (!FlushSection(sections_[i], i + 1 == used_)) ok = 0;
  }
  if (used_ == 0 && !apart_.empty()) {
    if (!WriteApartKeys()) ok = 0;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
  }
  used_ = 0;
  apart_.clear();
  return ok;
}
