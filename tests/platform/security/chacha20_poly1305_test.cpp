// The authenticated encryption against the published test vectors of its
// standard, as golden bytes, and the ways a sealed message must be refused.
// The stream cipher and the one-time authenticator it is built from are
// checked too, as the linked crypto library provides them.
#include <sodium.h>

#include <cstdint>
#include <string>

#include "platform/security/chacha20_poly1305.h"
#include "support/test_machine.h"

namespace {

namespace aead = plat::aead;

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::string Dump(const std::string& s) { return kvdltest::HexDump(s.data(), s.size()); }

const std::string kSunscreen =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be "
    "it.";

TEST(ChaCha20Poly1305Test, ChaCha20EncryptsTheStandardExample) {
  std::string key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  std::string nonce = FromHex("000000000000004a00000000");
  std::string want = FromHex(
      "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
      "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
      "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
      "5af90bbf74a35be6b40b8eedf2785e42874d");
  ASSERT_TRUE(aead::Ready());
  std::string data = kSunscreen;
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  crypto_stream_chacha20_ietf_xor_ic(bytes, bytes, data.size(), Bytes(nonce), 1, Bytes(key));
  EXPECT_EQ(data, want) << Dump(data);
  crypto_stream_chacha20_ietf_xor_ic(bytes, bytes, data.size(), Bytes(nonce), 1, Bytes(key));
  EXPECT_EQ(data, kSunscreen);
}

TEST(ChaCha20Poly1305Test, Poly1305TagsTheStandardExample) {
  std::string key = FromHex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  std::string message = "Cryptographic Forum Research Group";
  std::string tag(16, '\0');
  ASSERT_TRUE(aead::Ready());
  crypto_onetimeauth_poly1305(reinterpret_cast<unsigned char*>(tag.data()), Bytes(message), message.size(),
                              Bytes(key));
  EXPECT_EQ(tag, FromHex("a8061dc1305136c6c22b8baf0c0127a9")) << Dump(tag);
}

TEST(ChaCha20Poly1305Test, AeadSealsAndOpensTheStandardExample) {
  std::string key = FromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  std::string nonce = FromHex("070000004041424344454647");
  std::string aad = FromHex("50515253c0c1c2c3c4c5c6c7");
  std::string want = FromHex(
      "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
      "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
      "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
      "3ff4def08e4b7a9de576d26586cec64b6116"
      "1ae10b594f09e26a7e902ecbd0600691");
  std::string sealed = aead::Seal(Bytes(key), Bytes(nonce), aad, kSunscreen);
  EXPECT_EQ(sealed, want) << Dump(sealed);

  std::string opened;
  ASSERT_TRUE(aead::Open(Bytes(key), Bytes(nonce), aad, sealed, opened));
  EXPECT_EQ(opened, kSunscreen);
}

TEST(ChaCha20Poly1305Test, OpenRefusesAnyChange) {
  std::string key(32, '\x11'), nonce(12, '\x22'), aad = "label";
  std::string sealed = aead::Seal(Bytes(key), Bytes(nonce), aad, "secret text");
  std::string out = "left over";

  // Every single flipped bit, in ciphertext and tag alike.
  for (std::size_t i = 0; i < sealed.size() * 8; ++i) {
    std::string bad = sealed;
    bad[i / 8] = static_cast<char>(bad[i / 8] ^ (1 << (i % 8)));
    EXPECT_FALSE(aead::Open(Bytes(key), Bytes(nonce), aad, bad, out)) << "bit " << i;
    EXPECT_TRUE(out.empty());
  }
  std::string otherKey(32, '\x12'), otherNonce(12, '\x23');
  EXPECT_FALSE(aead::Open(Bytes(otherKey), Bytes(nonce), aad, sealed, out));
  EXPECT_FALSE(aead::Open(Bytes(key), Bytes(otherNonce), aad, sealed, out));
  EXPECT_FALSE(aead::Open(Bytes(key), Bytes(nonce), "labels", sealed, out));
  EXPECT_FALSE(aead::Open(Bytes(key), Bytes(nonce), aad, sealed.substr(0, sealed.size() - 1), out));
  EXPECT_FALSE(aead::Open(Bytes(key), Bytes(nonce), aad, sealed.substr(0, 15), out));

  // Empty plaintext and aad still carry a tag that must match.
  std::string empty = aead::Seal(Bytes(key), Bytes(nonce), "", "");
  ASSERT_EQ(empty.size(), 16u);
  EXPECT_TRUE(aead::Open(Bytes(key), Bytes(nonce), "", empty, out));
  EXPECT_FALSE(aead::Open(Bytes(key), Bytes(nonce), "x", empty, out));
}

}  // namespace
