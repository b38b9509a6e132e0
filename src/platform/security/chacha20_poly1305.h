// The authenticated encryption under the data-protection calls:
// ChaCha20-Poly1305 in its IETF form (96-bit nonce, ciphertext followed by a
// 16-byte tag), done by libsodium. Byte strings in, byte strings out; every
// length is the caller's, nothing is read past it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::aead {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// Makes the crypto library ready (once per process; later calls are cheap).
// False when it cannot be, and then nothing else here may be used.
bool Ready();

// Encrypts plaintext and authenticates it together with aad: returns the
// ciphertext followed by the 16-byte tag (empty when the library is not
// ready).
std::string Seal(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
                 std::string_view plaintext);

// Checks the tag at the end of sealed (ciphertext and tag) over aad and the
// ciphertext, in constant time, and decrypts. False, with plaintext empty,
// when sealed is shorter than a tag or the tag does not match.
bool Open(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
          std::string_view sealed, std::string& plaintext);

}  // namespace plat::aead
