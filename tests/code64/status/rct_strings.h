// Test support: reads the status-text resource files (UTF-8 text, "#"
// comments, "LANGUAGE 0x0409" then lines STRING <id> "<text>") and serves
// them as Windows string-table blocks, the form the DLL reads its texts in.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "status/sts_text.h"

namespace ststest {

// ReadRct parses one resource file into an RctFile, and RctBlocks packs those files into the byte
// layout of Windows string tables. The first call of Get reads and packs everything; after that
// Find only looks a block up by language and number. Check ok before using strings, because a
// failed read keeps the entries parsed up to the bad line.
struct RctFile {
  bool ok = false;
  LANGID language = 0;
  std::map<UINT, std::u16string> strings;
  std::string error;
};

inline std::string RctPath(const std::string& code) {
  std::string lower;
  for (char c : code) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return std::string(KVDL_SOURCE_DIR) + "/src/code64/status/res/strings_" + lower + ".rct";
}

// Parses one file; any malformed line makes ok false with the line in error.
inline RctFile ReadRct(const std::string& path) {
  RctFile f;
  std::ifstream in(path);
  if (!in) {
    f.error = "cannot open " + path;
    return f;
  }
  std::string line;
  bool haveLanguage = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("LANGUAGE ", 0) == 0) {
      f.language = static_cast<LANGID>(std::strtoul(line.c_str() + 9, nullptr, 16));
      haveLanguage = true;
      continue;
    }
    unsigned id = 0;
    int used = 0;
    // %n does not count in the result of sscanf and is reached only once the opening quote has
    // matched, so used == 0 means the quote is missing. Otherwise used is the index of the first
    // text character, 10 for a line that starts STRING 5 ".
    if (std::sscanf(line.c_str(), "STRING %u \"%n", &id, &used) != 1 || used == 0 || line.back() != '"' ||
        f.strings.count(id)) {
      f.error = "bad line: " + line;
      return f;
    }
    std::string text;
    for (std::size_t i = static_cast<std::size_t>(used); i + 1 < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        f.error = "unescaped quote: " + line;
        return f;
      }
      if (c != '\\') {
        text += c;
        continue;
      }
      char e = line[++i];
      text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    f.strings[id] = plat::FromUtf8(text);
  }
  f.ok = haveLanguage;
  if (!haveLanguage) f.error = "no LANGUAGE line in " + path;
  return f;
}

// String-table blocks of all 16 languages, built once per process.
class RctBlocks {
 public:
  static RctBlocks& Get() {
    static RctBlocks blocks;
    return blocks;
  }
  // The pointer leads into the static map, so the caller must not free it. For an absent block the
  // result is null and size is not written.
  static const BYTE* Find(LANGID language, WORD block, DWORD* size) {
    RctBlocks& b = Get();
    if (language == kStsDefaultLanguage) language = 0x0409;  // the test machine's user language
    auto it = b.blocks_.find({language, block});
    if (it == b.blocks_.end()) return nullptr;
    *size = static_cast<DWORD>(it->second.size());
    return it->second.data();
  }

 private:
  RctBlocks() {
    for (std::size_t i = 0; i < kStsLocaleCount; ++i) {
      RctFile f = ReadRct(RctPath(kStsLocaleTable[i].code));
      if (!f.ok) continue;
      std::map<WORD, std::vector<std::u16string>> byBlock;
      for (const auto& [id, text] : f.strings) {
        // Id 40100 goes to block 40100 / 16 + 1 = 2507, slot 4. Ids the file leaves out remain
        // empty slots, which keeps the others in position.
        auto& slots = byBlock[static_cast<WORD>(id / 16 + 1)];
        slots.resize(16);
        slots[id % 16] = text;
      }
      for (const auto& [block, slots] : byBlock) {
        std::vector<BYTE>& bytes = blocks_[{f.language, block}];
        for (const std::u16string& s : slots) {
          // The length counts UTF-16 units and no terminator follows the text. An empty slot still
          // takes two zero bytes, so that a reader can step over it.
          bytes.push_back(static_cast<BYTE>(s.size() & 0xFF));
          bytes.push_back(static_cast<BYTE>(s.size() >> 8));
          for (char16_t u : s) {
            bytes.push_back(static_cast<BYTE>(u & 0xFF));
            bytes.push_back(static_cast<BYTE>(u >> 8));
          }
        }
      }
    }
  }
  std::map<std::pair<LANGID, WORD>, std::vector<BYTE>> blocks_;
};

}  // namespace ststest
