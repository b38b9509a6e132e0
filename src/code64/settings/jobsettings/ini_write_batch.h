// Ini writes gathered and written once per section. A save of the stored
// items writes hundreds of keys into the settings ini; written one by one,
// each would rewrite the whole file. Each key keeps its place in its section
// and new keys follow the section's others, as single writes leave them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

class IniWriteRoom;

// A section read whole: the text, its size in characters, and its lines
// ("key=value", views into the text).
struct IniReadBuffer {
  std::unique_ptr<WCHAR[]> text;
  std::size_t size = 0;
  // Each a view into text, followed there by its null.
  std::vector<std::u16string_view> lines;
};

class IniWriteBatch {
 public:
  // Keys of one file; a null or drive-less path is refused at Flush as
  // IniWriteString refuses it. A room, when given, lends the batch the
  // buffers an earlier batch used and takes them back at the end.
  explicit IniWriteBatch(const WCHAR* iniPath, IniWriteRoom* room = nullptr);
  ~IniWriteBatch();
  IniWriteBatch(const IniWriteBatch&) = delete;
  IniWriteBatch& operator=(const IniWriteBatch&) = delete;
  void Add(const WCHAR* section, const WCHAR* key, const WCHAR* value);
  // A key written on its own once every section is written, as a single
  // write of it (IniWriteString) leaves the file: a line of the key keeps
  // its place and spelling, and a key no line holds follows the section's
  // others. Written under the last section's look, before its flush.
  void AddApart(const WCHAR* section, const WCHAR* key, const WCHAR* value);
  // Writes every section gathered, then the keys given apart: 1 when each
  // key was written. A section that cannot be written whole (a name or
  // value the file refuses) is written key by key, so that one refused
  // value keeps no other key out. The caller holds the lock every writer of
  // the file takes (the driver mutex): each section is read and written back
  // under one look at the file. A section this process found holding what
  // its keys leave, in the very content the look finds now, is not read or
  // written again (the file is as a write would leave it).
  int Flush();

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

 private:
  static std::size_t Find(const Section& section, std::u16string_view key, std::size_t& slot);
  static void Reindex(Section& section);
  // A key given apart: its section, name and value.
  struct ApartKey {
    std::u16string section, key, value;
  };
  // last: whether the keys given apart follow this section's write.
  int FlushSection(const Section& section, bool last);
  int WriteApartKeys();
  static void PutKeys(const Section& section, std::vector<std::u16string>& lines);
  static void MergedList(const Section& section, const std::vector<std::u16string_view>& lines,
                         std::u16string& list);
  const WCHAR* path_;
  IniWriteRoom* room_;
  // The sections gathered are the first `used_`; the rest are buffers kept
  // for sections to come.
  std::vector<Section> sections_;
  std::size_t used_ = 0;
  std::vector<ApartKey> apart_;
};

// The buffers of a context's save batches, kept from one batch to the next
// (a save runs several, one after another), so that a context that has
// saved once gathers its later saves without allocating. A batch made while
// another holds the sections gathers into sections of its own; the read and
// list buffers serve one section's write at a time.
class IniWriteRoom {
 public:
  std::vector<IniWriteBatch::Section> sections;
  IniReadBuffer read;
  std::u16string list;  // the list a section is written with
};
