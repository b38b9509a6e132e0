// The .rct reader's pieces shared by its statement files: tokens, the error
// reporter and the value parsers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rct.h"

namespace kvdlrc {

struct Token {
  bool quoted = false;
  std::string word;     // a bare word, as written
  std::u16string text;  // a quoted text, decoded
};

// One non-empty line of a description, split into tokens.
struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

struct Reader {
  std::string path;
  int line = 0;
  bool ok = true;

  bool Error(const std::string& msg) {
    std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), line, msg.c_str());
    ok = false;
    return false;
  }
};

// A whole token as a number: decimal, or hex with 0x.
bool ParseNumber(const std::string& w, unsigned long max, unsigned long& v);
std::string Upper(std::string s);
// The text of a token: a quoted text as decoded, a bare word as written.
bool TokenText(Reader& r, const Token& t, std::u16string& out);
// An id (a number) or a name (anything else, folded to upper case).
bool ParseResName(Reader& r, const Token& t, ResName& out);
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out);
// A file named in a statement, relative to the .rct file's folder.
std::string ResolvePath(const std::string& rctPath, const std::u16string& name);

// Adds a compiled resource; refuses a second one of the same type, name and
// language (label names it in the message).
bool AddBinary(Reader& r, ResourceSet& set, BinaryResource res, const std::string& label);

// Block and image statements (rct_dialogs.cpp, rct_menus.cpp, rct_icons.cpp);
// `at` is the statement's line and moves to the block's last line.
bool ParseDialog(Reader& r, const std::vector<Line>& lines, std::size_t& at, ResourceSet& set, std::uint16_t lang);
bool ParseMenu(Reader& r, const std::vector<Line>& lines, std::size_t& at, ResourceSet& set, std::uint16_t lang);
bool AddIconFile(Reader& r, bool cursor, const ResName& name, const std::string& label, std::uint16_t lang,
                 const std::vector<std::uint8_t>& file, const std::string& fileName, ResourceSet& set);
// FORMATS and the lint of the strings it names (rct_formats.cpp).
bool ParseFormats(Reader& r, const std::vector<Token>& t, ResourceSet& set);
bool LintFormats(const ResourceSet& set);

// Little-endian writers for the binary formats.
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void PutText0(std::vector<std::uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) Put16(out, c);
  Put16(out, 0);
}

}  // namespace kvdlrc
