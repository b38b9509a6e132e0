#include "support/shell_words.h"

#include <cstring>

namespace kvdltest {

namespace {

// Characters that stand for themselves outside quotes: every other ASCII
// character is either a blank or means something to the shell.
bool PlainOutsideQuotes(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         std::strchr("-_./,:=+@%^", c) != nullptr;
}

}  // namespace

bool SplitShellWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  // A quoted empty string ('' or "") is a word of its own, so a word is
  // tracked as started apart from its text.
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      word.append(line.substr(i + 1, close - i - 1));
      inWord = true;
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == line.size() || line[i] == '$' || line[i] == '`') return false;
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() && std::strchr("$`\"\\", line[i + 1]) != nullptr) {
          word += line[++i];
        } else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\n') {
          return false;
        } else {
          word += line[i];
        }
      }
      inWord = true;
    } else if (c == '\\') {
      if (i + 1 == line.size() || line[i + 1] == '\n') return false;
      word += line[++i];
      inWord = true;
    } else if (PlainOutsideQuotes(static_cast<unsigned char>(c))) {
      word += c;
      inWord = true;
    } else {
      return false;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return true;
}

}  // namespace kvdltest
