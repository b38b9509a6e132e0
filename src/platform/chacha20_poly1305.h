// ChaCha20, Poly1305 and their AEAD construction (RFC 8439): the authenticated
// encryption under the data-protection calls. Byte strings in, byte strings
// out; every length is the caller's, nothing is read past it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::aead {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// One 64-byte ChaCha20 key-stream block for a key, block counter and nonce.
void ChaCha20Block(const std::uint8_t key[kKeyBytes], std::uint32_t counter, const std::uint8_t nonce[kNonceBytes],
                   std::uint8_t out[64]);

// XORs the key stream that starts at block `counter` into data (encrypts or
// decrypts in place).
void ChaCha20Xor(const std::uint8_t key[kKeyBytes], std::uint32_t counter, const std::uint8_t nonce[kNonceBytes],
                 std::uint8_t* data, std::size_t size);

// The Poly1305 tag of a message under a one-time 32-byte key.
void Poly1305(const std::uint8_t key[32], const std::uint8_t* message, std::size_t size, std::uint8_t tag[kTagBytes]);

// Encrypts plaintext and authenticates it together with aad: returns the
// ciphertext followed by the 16-byte tag.
std::string Seal(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
                 std::string_view plaintext);

// Checks the tag at the end of sealed (ciphertext and tag) over aad and the
// ciphertext, in constant time, and decrypts. False, with plaintext empty,
// when sealed is shorter than a tag or the tag does not match.
bool Open(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
          std::string_view sealed, std::string& plaintext);

}  // namespace plat::aead
