// The input filters of the job-field edits: which typed characters and which
// pastes the print-type, authentication, network-key and disk-limit dialogs
// refuse before the edit sees them. One table of {page, control, message,
// rule} rows serves every page; a refused character or paste is dropped
// without a message.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum class InputRule : std::uint8_t {
  PrintableOnly,      // a character outside 32-126, backspace (8) excepted
  AlwaysRefused,      // every paste
  NamesKind,          // what the text-entry filter of names refuses
  FreeTextKind,       // what the text-entry filter of free text refuses
  NoDoubleQuote,      // the character "
  ClipLettersDigits,  // clipboard text with a lead byte or anything but A-Z, a-z, 0-9
  ClipNamesKind,      // clipboard text with a lead byte or a character names refuse
  ClipNoDoubleQuote,  // clipboard text holding " (a lead byte skips its trail byte)
};

struct InputFilterRow {
  std::uint16_t pageId;
  std::uint16_t controlId;
  std::uint32_t message;  // WM_CHAR or WM_PASTE
  InputRule rule;
  std::uint16_t clipBytes;  // the clipboard rules: how many leading bytes are judged
};

// The rows of a page's control for a message; null when the control has none.
const InputFilterRow* JobFindInputFilter(std::uint16_t pageId, std::uint16_t controlId, std::uint32_t message);
// Whether the row refuses the character (WM_CHAR) or the clipboard's text
// (WM_PASTE). A clipboard that cannot be opened or holds no text lets the
// paste through; at most the clipboard block's size is read.
bool JobInputRefused(const InputFilterRow& row, WCHAR character);
// The same on the text of a paste given as ANSI bytes (size bytes, or up to
// a terminator first): what the clipboard rules judge.
bool JobClipTextRefused(const InputFilterRow& row, const char* text, std::size_t size);
