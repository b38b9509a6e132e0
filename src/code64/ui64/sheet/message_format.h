// The one formatter of the UI's resource texts: message formats, the static
// texts that show an item's value through a display-text format. Texts of the
// language DLL come from outside the program, so they are never handed to a
// printf: only the conversions below take arguments, and only arguments that
// were passed.
//   %d, %ld, %u  the next number (numbers only)
//   %s           the text (text only; used once)
//   %%           a percent sign
// Any other percent sign stays as written, and a conversion whose argument is
// missing gives an empty field (or, with keepMissing, stays as written).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

enum class FormatArgKind : std::uint16_t { None = 0, Text = 1, Numbers = 2 };

struct FormatArgs {
  FormatArgKind kind = FormatArgKind::None;
  const WCHAR* text = nullptr;             // Text: the argument, null when missing
  const std::int32_t* numbers = nullptr;   // Numbers: count numbers
  std::size_t count = 0;
  bool keepMissing = false;                // a conversion without its argument stays as written
};

// Expands format into out (capacity in characters, terminator included); the
// result is cut inside the buffer and always terminated when capacity > 0.
// Answers the characters written without the terminator. A null format gives
// an empty text.
std::size_t DlgFormatText(WCHAR* out, std::size_t capacity, const WCHAR* format, const FormatArgs& args);
