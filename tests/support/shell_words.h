#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvdltest {

// Splits a command line into the words /bin/sh would pass to the program when
// the line uses nothing but blanks and quoting: '...', "..." (where \ keeps
// only $ ` " and \ literal) and \ before any character outside quotes.
// Returns false, leaving words unspecified, when the line needs the shell
// itself: an unquoted character other than letters, digits, bytes from 0x80
// and - _ . / , : = + @ % ^ (operators, expansions, globs, comments, ~, a
// newline), $ or ` inside double quotes, \ before a newline or at the end,
// or an unterminated quote. Then the shell runs the line as before.
bool SplitShellWords(std::string_view line, std::vector<std::string>& words);

}  // namespace kvdltest
