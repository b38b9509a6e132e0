// The job-field edits' input filters and the clipboard checks of pastes.
#include "code64/ui64/pages/input_filters.h"

#include <cstddef>

#include "code64/settings/context/static_tables.h"

namespace {

// The kind passed to StrIsAllowedChar. Typed and pasted names are both checked with kKindNames, so
// a change of this value affects the two paths together.
constexpr int kKindNames = 1;
constexpr int kKindFreeText = 2;

// Every filter of the job-field pages; a control with no row takes any input.
constexpr InputFilterRow kInputFilters[] = {
    {4019, 2988, WM_CHAR, InputRule::PrintableOnly, 0},
    {4019, 2988, WM_PASTE, InputRule::AlwaysRefused, 0},
    {4020, 2996, WM_CHAR, InputRule::FreeTextKind, 0},
    {4021, 2999, WM_CHAR, InputRule::PrintableOnly, 0},
    {4022, 3003, WM_CHAR, InputRule::NamesKind, 0},
    {4022, 3006, WM_CHAR, InputRule::FreeTextKind, 0},
    {4022, 3003, WM_PASTE, InputRule::ClipNamesKind, 128},
    {4022, 3006, WM_PASTE, InputRule::AlwaysRefused, 0},
    {1010, 2241, WM_PASTE, InputRule::ClipLettersDigits, 8},
    {1019, 2241, WM_PASTE, InputRule::ClipLettersDigits, 8},
    {1019, 2423, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 2532, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 2243, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 3058, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 3059, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 3107, WM_CHAR, InputRule::NoDoubleQuote, 0},
    {1019, 2423, WM_PASTE, InputRule::ClipNoDoubleQuote, 16},
    {1019, 2243, WM_PASTE, InputRule::ClipNoDoubleQuote, 65},
    {1019, 2532, WM_PASTE, InputRule::ClipNoDoubleQuote, 17},
    {1019, 3058, WM_PASTE, InputRule::ClipNoDoubleQuote, 17},
    {1019, 3059, WM_PASTE, InputRule::ClipNoDoubleQuote, 17},
    {1019, 3107, WM_PASTE, InputRule::ClipNoDoubleQuote, 17},
    {1019, 2245, WM_PASTE, InputRule::AlwaysRefused, 0},
    {1019, 2533, WM_PASTE, InputRule::AlwaysRefused, 0},
    {1019, 3060, WM_PASTE, InputRule::AlwaysRefused, 0},
    {1019, 3108, WM_PASTE, InputRule::AlwaysRefused, 0},
    {4029, 3110, WM_PASTE, InputRule::AlwaysRefused, 0},
};

// 8 is the backspace, which reaches an edit as WM_CHAR; without it the user could not delete.
// Other control codes, such as Ctrl+V's 22, and everything above 126 are refused.
bool Printable(WCHAR c) { return c == 8 || (c >= 32 && c <= 126); }
bool LetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The system's ANSI code page decides, so the same byte can be a lead byte on one machine and a
// plain character on another.
bool Lead(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

// The clipboard's CF_TEXT judged by the row, the clipboard closed again.
bool ClipboardRefused(const InputFilterRow& row) {
  if (!OpenClipboard(nullptr)) return false;
  bool refused = false;
  // Windows converts Unicode text to CF_TEXT on request. The handle stays the clipboard's, so it
  // is unlocked but not freed here, and the text is judged before the unlock.
  if (HANDLE data = GetClipboardData(CF_TEXT); data != nullptr) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data)); text != nullptr) {
      refused = JobClipTextRefused(row, text, GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return refused;
}

}  // namespace

// All three keys are needed: control 2241 has a row on page 1010 and on 1019, and 2988 has one for
// typing and one for pasting. The result points into the constant table, so it stays valid.
const InputFilterRow* JobFindInputFilter(std::uint16_t pageId, std::uint16_t controlId, std::uint32_t message) {
  for (const InputFilterRow& row : kInputFilters) {
    if (row.pageId == pageId && row.controlId == controlId && row.message == message) return &row;
  }
  return nullptr;
}

bool JobClipTextRefused(const InputFilterRow& row, const char* text, std::size_t size) {
  if (text == nullptr) return false;
  // Only the bytes below both bounds are judged: with clipBytes 8 and a block of 20 bytes, those
  // at 0 to 7. The block can be larger than its text, so a NUL ends the check earlier.
  const std::size_t limit = size < row.clipBytes ? size : row.clipBytes;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (row.rule) {
      case InputRule::ClipLettersDigits:
        if (Lead(c) || !LetterOrDigit(c)) return true;
        break;
      case InputRule::ClipNamesKind:
        if (Lead(c) || StrIsAllowedChar(c, kKindNames) == 0) return true;
        break;
      case InputRule::ClipNoDoubleQuote:
        if (c == '"') return true;
        // Its trail byte may look like any character; a lead byte the text
        // ends after (the NUL or the limit next) has none, and the bytes
        // past the end are not the paste's.
        if (Lead(c)) {
          if (i + 1 >= limit || text[i + 1] == 0) return false;
          // With the loop's own step this passes both bytes of the character, so a lead byte at 3
          // continues the check at 5.
          ++i;
        }
        break;
      default:
        return false;
    }
  }
  return false;
}

// True means refused. The clipboard rules ignore the character and judge the clipboard's text
// instead.
bool JobInputRefused(const InputFilterRow& row, WCHAR character) {
  switch (row.rule) {
    case InputRule::PrintableOnly:
      return !Printable(character);
    case InputRule::AlwaysRefused:
      return true;
    case InputRule::NamesKind:
      return StrIsAllowedChar(character, kKindNames) == 0;
    case InputRule::FreeTextKind:
      return StrIsAllowedChar(character, kKindFreeText) == 0;
    case InputRule::NoDoubleQuote:
      return character == u'"';
    case InputRule::ClipLettersDigits:
    case InputRule::ClipNamesKind:
    case InputRule::ClipNoDoubleQuote:
      return ClipboardRefused(row);
  }
  return false;
}
