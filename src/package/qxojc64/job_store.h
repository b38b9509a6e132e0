// Where the job-control stand-in keeps job attributes: per user, in that
// user's registry hive (HKCU\Software\TARVO\JobControl\<printer>), one value
// "Attr<n>" per attribute, REG_SZ for text and REG_DWORD for numbers. The
// secret attributes (job password, stored password, the three authentication
// fields) are never stored in the clear: their text (a number as its decimal
// text) is sealed for the user with CryptProtectData and kept as REG_BINARY;
// one that does not unprotect, or is stored in any other form, reads as
// absent. A backslash of the printer name becomes ',' in the key name.
// Property words are machine settings: HKLM\Software\TARVO\JobControl, DWORD
// "Property<n>".
#pragma once
#include <cstdint>
#include <string>

#include "platform/registry/registry.h"
#include "platform/types.h"

namespace jcstore {

inline constexpr const WCHAR* kStoreKey = u"Software\\TARVO\\JobControl";

// Attributes the library knows: 1 to 11 (job owner and authentication) and
// 256 to 258 (driver kind, driver version, display language).
bool IsKnownAttribute(std::uint32_t attribute);
// Attributes stored protected: 3, 8, 9, 10 and 11.
bool IsSecretAttribute(std::uint32_t attribute);

// One stored attribute.
struct Stored {
  DWORD type = REG_NONE;  // REG_SZ or REG_DWORD (a secret reads as REG_SZ)
  std::u16string text;
  DWORD number = 0;
};

// False when the attribute has no value for the calling user.
bool Read(const std::u16string& printer, std::uint32_t attribute, Stored& out);
// 0 or a registry error. An empty text removes the value.
DWORD WriteText(const std::u16string& printer, std::uint32_t attribute, std::u16string_view text);
DWORD WriteNumber(const std::u16string& printer, std::uint32_t attribute, DWORD number);
// The machine's property word of an attribute; 0 when not set.
DWORD ReadProperty(std::uint32_t attribute);

}  // namespace jcstore
