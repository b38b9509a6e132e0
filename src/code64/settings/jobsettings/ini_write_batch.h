// Ini writes gathered and written once per section. A save of the stored
// items writes hundreds of keys into the settings ini; written one by one,
// each would rewrite the whole file. Each key keeps its place in its section
// and new keys follow the section's others, as single writes leave them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

class IniWriteBatch {
 public:
  // Keys of one file; a null or drive-less path is refused at Flush as
  // IniWriteString refuses it.
  explicit IniWriteBatch(const WCHAR* iniPath) : path_(iniPath) {}
  void Add(const WCHAR* section, const WCHAR* key, const WCHAR* value);
  // Writes every section gathered: 1 when each key was written. A section
  // that cannot be written whole (a name or value the file refuses) is
  // written key by key, so that one refused value keeps no other key out.
  // The caller holds the lock every writer of the file takes (the driver
  // mutex): each section is read and written back under one look at the file.
  int Flush();

 private:
  // A key and its value: where each starts in its section's text, and its
  // length (both are followed by a null there).
  struct Key {
    std::uint32_t key, keyChars, value, valueChars;
  };
  // A section's keys in the order first given, their names and values kept
  // in one text (a value given again is added after the others), and an
  // open-addressed index of them by their hash up to ASCII case: each slot 0
  // (empty) or a key's position + 1; at most half the slots are used.
  struct Section {
    std::u16string name;
    std::u16string text;
    std::vector<Key> keys;
    std::vector<std::uint32_t> slots;
    // Whether every key is plain (IsPlainKey), noted as each is added.
    bool plain = true;
    std::u16string_view KeyName(std::size_t k) const { return {text.data() + keys[k].key, keys[k].keyChars}; }
    std::u16string_view Value(std::size_t k) const { return {text.data() + keys[k].value, keys[k].valueChars}; }
    const WCHAR* KeyText(std::size_t k) const { return text.c_str() + keys[k].key; }
    const WCHAR* ValueText(std::size_t k) const { return text.c_str() + keys[k].value; }
  };
  static std::size_t Find(const Section& section, std::u16string_view key, std::size_t& slot);
  static void Reindex(Section& section);
  int FlushSection(const Section& section);
  static void PutKeys(const Section& section, std::vector<std::u16string>& lines);
  static std::u16string MergedList(const Section& section, const std::vector<std::u16string_view>& lines);
  const WCHAR* path_;
  std::vector<Section> sections_;
};
