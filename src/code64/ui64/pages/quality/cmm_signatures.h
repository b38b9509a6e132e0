// The header fields that mark a colour profile as one of this driver's own:
// the preferred colour-management module and the device manufacturer, four
// printable characters each, beside the ICC fields every accepted profile
// carries (device class, colour space, file signature). The profile check
// and the test profiles both take them from here.
#pragma once
#include <cstddef>

// One checked field of the 128-byte ICC profile header.
struct CmmHeaderField {
  std::size_t offset;
  char bytes[4];
};

// In the order they are checked: a profile fails at the first field that
// differs.
inline constexpr CmmHeaderField kCmmHeaderFields[] = {
    {4, {'K', 'V', 'C', 'M'}},   // preferred CMM: the driver's module
    {12, {'p', 'r', 't', 'r'}},  // device class: printer
    {20, {'R', 'G', 'B', ' '}},  // colour space
    {36, {'a', 'c', 's', 'p'}},  // profile file signature
    {48, {'K', 'V', 'D', 'L'}},  // device manufacturer: the driver's maker
};
// The header bytes the check reads: up to the end of the last field.
inline constexpr std::size_t kCmmHeaderBytes = 52;
