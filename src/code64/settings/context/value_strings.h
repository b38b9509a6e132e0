// The value-to-string table: value ids whose display name is another string
// id of the language resource DLL, for the UI DLL's value formatter and the
// settings API's capability lists, which look a value id up here before
// loading it as a string.
#pragma once
#include <cstdint>

struct ValueStringPair {
  std::uint16_t valueId;
  std::uint16_t stringId;
};

// 57 rows, ended by a row of zeros.
inline constexpr int kValueStringPairCount = 57;
const ValueStringPair* TblGetValueStringPairs();
