// ChaCha20-Poly1305 through libsodium's IETF AEAD calls.
#include "platform/security/chacha20_poly1305.h"

#include <sodium.h>

#include <utility>

static_assert(plat::aead::kKeyBytes == crypto_aead_chacha20poly1305_ietf_KEYBYTES);
static_assert(plat::aead::kNonceBytes == crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
static_assert(plat::aead::kTagBytes == crypto_aead_chacha20poly1305_ietf_ABYTES);

namespace plat::aead {
namespace {

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

bool Ready() {
  // sodium_init is safe to call from several threads and answers 1 once done.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string Seal(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
                 std::string_view plaintext) {
  if (!Ready()) return {};
  std::string sealed(plaintext.size() + kTagBytes, '\0');
  unsigned long long length = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), &length,
                                            Bytes(plaintext), plaintext.size(), Bytes(aad), aad.size(), nullptr,
                                            nonce, key);
  sealed.resize(static_cast<std::size_t>(length));
  return sealed;
}

bool Open(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
          std::string_view sealed, std::string& plaintext) {
  plaintext.clear();
  if (!Ready() || sealed.size() < kTagBytes) return false;
  std::string plain(sealed.size() - kTagBytes, '\0');
  unsigned long long length = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                Bytes(sealed), sealed.size(), Bytes(aad), aad.size(), nonce,
                                                key) != 0) {
    sodium_memzero(plain.data(), plain.size());
    return false;
  }
  plain.resize(static_cast<std::size_t>(length));
  plaintext = std::move(plain);
  return true;
}

}  // namespace plat::aead
