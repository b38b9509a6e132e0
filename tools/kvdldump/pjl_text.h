// The PJL text of job-start, page-start and page-end records, line by line,
// and the checks of the lines whose form the driver fixes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvdldump {

enum class PjlKind {
  kUel,      // ESC %-12345X
  kSet,      // @PJL SET key = value
  kComment,  // @PJL COMMENT ...
  kCommand,  // any other @PJL line
  kText,     // not PJL
};

const char* PjlKindName(PjlKind kind);

struct PjlLine {
  PjlKind kind = PjlKind::kText;
  std::size_t offset = 0;   // in the record's text
  std::string_view line;    // the whole line with its terminator
  std::string_view body;    // without CR LF
  std::string_view key;     // kSet: the variable
  std::string_view value;   // kSet: what follows " = ", trailing blanks cut
};

// Splits a record's text into lines: each ends after LF (or at the end of
// the text); a UEL at the start of a line is a line of its own.
std::vector<PjlLine> SplitPjlLines(std::string_view text);

// The problems of one line: the PJL grammar a printer's parser reads (one
// command a line, ended by CR LF: "@PJL", "@PJL COMMAND ...", "@PJL SET
// NAME=VALUE" or "@PJL SET NAME = \"TEXT\""; no control byte, no open
// quote, no second @PJL outside quotes), and the fixed form of the date,
// job-name, notification, device-font, font-substitution and chapter lines.
// A line that is no PJL is a printer-language control (the reset ESC E, the
// form feed) or plain text; it must hold no @PJL and no other control byte.
void CheckPjlLine(const PjlLine& line, std::vector<std::string>* problems);

// The value of a SET line without its quotes (a quoted text) or as it is.
std::string_view PjlUnquoted(std::string_view value);

}  // namespace kvdldump
