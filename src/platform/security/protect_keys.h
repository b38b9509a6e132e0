// The per-user master keys of data protection and the random bytes they and
// the nonces come from. Platform-internal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat::detail {

inline constexpr std::size_t kMasterKeyBytes = 32;

// Fills out with bytes from the crypto library's random source (the
// kernel's). False when the library cannot be made ready.
bool RandomBytes(void* out, std::size_t size);

// The host file of a user's master key: <machine>/protect/<name>.key, the
// name folded for case and escaped to letters, digits, '-', '_' and
// %XX. Empty for a name too long for a file name.
std::string MasterKeyPath(const std::u16string& user);

// The user's master key. When there is none and create is set, a new random
// key is written (mode 0600, in a folder of mode 0700); otherwise, or when the
// file is not a key, false with an error code (ERROR_FILE_NOT_FOUND for none).
bool UserMasterKey(const std::u16string& user, bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error);

// The machine's master key (<machine>/protect/machine.key), which every
// identity of the machine uses for CRYPTPROTECT_LOCAL_MACHINE; made and read
// as a user's key is.
std::string MachineKeyPath();
bool MachineMasterKey(bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error);

// The key in a key file, made as UserMasterKey says when create is set.
bool KeyAt(const std::string& path, bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error);

}  // namespace plat::detail
