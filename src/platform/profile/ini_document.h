// The parsed form of an ini file, as the profile API reads and rewrites it.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

namespace plat {

// One line of a section: a key (with or without "=value"), or any other line
// (comment, blank, text) kept as it stands so a rewrite preserves it.
struct IniLine {
  enum class Kind { kKey, kOther };
  Kind kind = Kind::kOther;
  std::u16string key;    // kKey: trimmed key; kOther: the whole line
  std::u16string value;  // trimmed, quotes kept
  bool hasValue = false; // the line had "="
};

struct IniSection {
  std::u16string name;
  std::vector<IniLine> lines;
  // Folded key -> index of its first line.
  std::unordered_map<std::u16string, std::size_t> index;

  const IniLine* Find(std::u16string_view key) const;
  void Reindex();
};

struct IniDocument {
  bool utf16 = false;                  // UTF-16LE with byte-order mark
  std::vector<IniLine> preamble;       // lines before the first section
  std::vector<IniSection> sections;    // in file order
  // Folded section name -> index of its first occurrence.
  std::unordered_map<std::u16string, std::size_t> index;

  const IniSection* Find(std::u16string_view name) const;
  IniSection* Find(std::u16string_view name);
  void Reindex();
};

// Folds a name for the case-insensitive indexes.
std::u16string IniFold(std::u16string_view s);
// Trims blanks (space, tab and the other ASCII white space) at both ends.
std::u16string_view IniTrim(std::u16string_view s);

// Parses file bytes: UTF-16LE after an FF FE mark, else text in codePage.
// Never fails; any bytes give some document.
IniDocument IniParse(std::string_view bytes, UINT codePage);
// The file bytes of a document in its encoding, lines ending CR LF.
std::string IniSerialise(const IniDocument& doc, UINT codePage);

}  // namespace plat
