// ChaCha20 and Poly1305 as RFC 8439 defines them, written for clarity over
// speed: the data-protection calls seal a few short secrets at a time.
// Poly1305 keeps its accumulator in five 26-bit limbs so that every product
// fits in 64 bits.
#include "platform/chacha20_poly1305.h"

#include <cstring>

#include "platform/memory.h"

namespace plat::aead {
namespace {

// Encrypts and authenticates byte strings with one key and nonce. Seal XORs the plaintext with the
// keystream from block 1 on and appends a tag; Open recomputes that tag first and decrypts only
// when it matches. Both take the Poly1305 key from block 0, which is why data starts at block 1. A
// key and nonce pair must not seal two different messages, since both would share one keystream.
// Words are read and written little-endian byte by byte, whatever the host order.
std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

void Store64(std::uint8_t* p, std::uint64_t v) {
  Store32(p, static_cast<std::uint32_t>(v));
  Store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// n must lie in 1 to 31, because a shift by 32 is undefined; the rounds use 16, 12, 8 and 7.
std::uint32_t Rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void QuarterRound(std::uint32_t* x, int a, int b, int c, int d) {
  x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 16);
  x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 12);
  x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 8);
  x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 7);
}

// Poly1305 accumulator state.
struct PolyState {
  std::uint32_t r[5];
  // Between blocks h[1] may slightly exceed 26 bits; PolyFinish settles it.
  std::uint32_t h[5] = {0, 0, 0, 0, 0};
  std::uint32_t pad[4];
};

constexpr std::uint32_t kLimb = 0x3ffffff;

// Adds one 16-byte block (with the 2^128 bit in hibit) and multiplies by r,
// reducing modulo 2^130 - 5.
void PolyBlock(PolyState& s, const std::uint8_t* m, std::uint32_t hibit) {
  const std::uint32_t r0 = s.r[0], r1 = s.r[1], r2 = s.r[2], r3 = s.r[3], r4 = s.r[4];
  // Limb products of weight 2^130 and above fold back times 5, as 2^130 is 5 modulo the prime.
  const std::uint32_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
  std::uint32_t h0 = s.h[0] + (Load32(m) & kLimb);
  // Limb 1 starts at bit 26, which is byte 3 plus 2 bits, hence the load at m + 3 and the shift by
  // 2.
  std::uint32_t h1 = s.h[1] + ((Load32(m + 3) >> 2) & kLimb);
  std::uint32_t h2 = s.h[2] + ((Load32(m + 6) >> 4) & kLimb);
  std::uint32_t h3 = s.h[3] + ((Load32(m + 9) >> 6) & kLimb);
  // The top limb starts at bit 104, so hibit 1 << 24 lands on bit 128.
  std::uint32_t h4 = s.h[4] + ((Load32(m + 12) >> 8) | hibit);

  using U64 = std::uint64_t;
  // For example, h1 * r4 weighs 2^(26+104) = 2^130, so it enters d0 as h1 * s4.
  U64 d0 = U64{h0} * r0 + U64{h1} * s4 + U64{h2} * s3 + U64{h3} * s2 + U64{h4} * s1;
  U64 d1 = U64{h0} * r1 + U64{h1} * r0 + U64{h2} * s4 + U64{h3} * s3 + U64{h4} * s2;
  U64 d2 = U64{h0} * r2 + U64{h1} * r1 + U64{h2} * r0 + U64{h3} * s4 + U64{h4} * s3;
  U64 d3 = U64{h0} * r3 + U64{h1} * r2 + U64{h2} * r1 + U64{h3} * r0 + U64{h4} * s4;
  U64 d4 = U64{h0} * r4 + U64{h1} * r3 + U64{h2} * r2 + U64{h3} * r1 + U64{h4} * r0;

  // Carry through the limbs; the carry out of the top limb wraps times 5.
  U64 c = d0 >> 26; h0 = static_cast<std::uint32_t>(d0) & kLimb;
  d1 += c; c = d1 >> 26; h1 = static_cast<std::uint32_t>(d1) & kLimb;
  d2 += c; c = d2 >> 26; h2 = static_cast<std::uint32_t>(d2) & kLimb;
  d3 += c; c = d3 >> 26; h3 = static_cast<std::uint32_t>(d3) & kLimb;
  d4 += c; c = d4 >> 26; h4 = static_cast<std::uint32_t>(d4) & kLimb;
  h0 += static_cast<std::uint32_t>(c) * 5;
  h1 += h0 >> 26;
  h0 &= kLimb;
  s.h[0] = h0; s.h[1] = h1; s.h[2] = h2; s.h[3] = h3; s.h[4] = h4;
}

void PolyFinish(PolyState& s, std::uint8_t tag[kTagBytes]) {
  std::uint32_t h0 = s.h[0], h1 = s.h[1], h2 = s.h[2], h3 = s.h[3], h4 = s.h[4];
  // The carry pass starts at h1, the one limb PolyBlock can leave above 26 bits.
  std::uint32_t c = h1 >> 26; h1 &= kLimb;
  h2 += c; c = h2 >> 26; h2 &= kLimb;
  h3 += c; c = h3 >> 26; h3 &= kLimb;
  h4 += c; c = h4 >> 26; h4 &= kLimb;
  h0 += c * 5; c = h0 >> 26; h0 &= kLimb;
  h1 += c;

  // g = h + 5 - 2^130; take g when it did not go negative (h >= p).
  std::uint32_t g0 = h0 + 5; c = g0 >> 26; g0 &= kLimb;
  std::uint32_t g1 = h1 + c; c = g1 >> 26; g1 &= kLimb;
  std::uint32_t g2 = h2 + c; c = g2 >> 26; g2 &= kLimb;
  std::uint32_t g3 = h3 + c; c = g3 >> 26; g3 &= kLimb;
  // Taking 2^26 from the top limb subtracts 2^130; a negative result wraps and sets bit 31.
  std::uint32_t g4 = h4 + c - (1u << 26);
  // Bit 31 set gives 1 - 1 = 0 and keeps h; clear gives 0 - 1, all ones, and picks g. Masks avoid
  // a branch on secret data.
  std::uint32_t takeG = (g4 >> 31) - 1;
  h0 = (h0 & ~takeG) | (g0 & takeG);
  h1 = (h1 & ~takeG) | (g1 & takeG);
  h2 = (h2 & ~takeG) | (g2 & takeG);
  h3 = (h3 & ~takeG) | (g3 & takeG);
  h4 = (h4 & ~takeG) | (g4 & takeG);

  // h mod 2^128 in four words, plus the pad.
  std::uint32_t w[4] = {h0 | (h1 << 26), (h1 >> 6) | (h2 << 20), (h2 >> 12) | (h3 << 14), (h3 >> 18) | (h4 << 8)};
  std::uint64_t f = 0;
  for (int i = 0; i < 4; ++i) {
    // The high half of f carries into the next word; the carry out of the last word is dropped,
    // which makes the sum modulo 2^128.
    f = std::uint64_t{w[i]} + s.pad[i] + (f >> 32);
    Store32(tag + 4 * i, static_cast<std::uint32_t>(f));
  }
}

}  // namespace

void ChaCha20Block(const std::uint8_t key[kKeyBytes], std::uint32_t counter, const std::uint8_t nonce[kNonceBytes],
                   std::uint8_t out[64]) {
  std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) state[4 + i] = Load32(key + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = Load32(nonce + 4 * i);
  std::uint32_t x[16];
  std::memcpy(x, state, sizeof x);
  // Each pass is two rounds, four columns and then four diagonals, so ten passes make the 20
  // rounds.
  for (int round = 0; round < 10; ++round) {
    QuarterRound(x, 0, 4, 8, 12);
    QuarterRound(x, 1, 5, 9, 13);
    QuarterRound(x, 2, 6, 10, 14);
    QuarterRound(x, 3, 7, 11, 15);
    QuarterRound(x, 0, 5, 10, 15);
    QuarterRound(x, 1, 6, 11, 12);
    QuarterRound(x, 2, 7, 8, 13);
    QuarterRound(x, 3, 4, 9, 14);
  }
  // Adding the input state back keeps the block from being undone by running the rounds in
  // reverse.
  for (int i = 0; i < 16; ++i) Store32(out + 4 * i, x[i] + state[i]);
  // Both hold the key.
  SecureZeroMemory(state, sizeof state);
  SecureZeroMemory(x, sizeof x);
}

// Works in place, and the same call encrypts and decrypts because XOR undoes itself.
void ChaCha20Xor(const std::uint8_t key[kKeyBytes], std::uint32_t counter, const std::uint8_t nonce[kNonceBytes],
                 std::uint8_t* data, std::size_t size) {
  std::uint8_t stream[64];
  for (std::size_t done = 0; done < size; done += 64, ++counter) {
    ChaCha20Block(key, counter, nonce, stream);
    // The last block may be cut short: 100 bytes use 64 and then 36 bytes of stream.
    std::size_t n = size - done < 64 ? size - done : 64;
    for (std::size_t i = 0; i < n; ++i) data[done + i] ^= stream[i];
  }
  SecureZeroMemory(stream, sizeof stream);
}

// The first 16 key bytes become the multiplier r and the last 16 the pad added at the end. The key
// must serve one message only. An empty message runs no block, so its tag is the pad itself.
void Poly1305(const std::uint8_t key[32], const std::uint8_t* message, std::size_t size, std::uint8_t tag[kTagBytes]) {
  PolyState s;
  // r is clamped as the RFC requires while it is split into limbs.
  s.r[0] = Load32(key) & 0x3ffffff;
  s.r[1] = (Load32(key + 3) >> 2) & 0x3ffff03;
  s.r[2] = (Load32(key + 6) >> 4) & 0x3ffc0ff;
  s.r[3] = (Load32(key + 9) >> 6) & 0x3f03fff;
  s.r[4] = (Load32(key + 12) >> 8) & 0x00fffff;
  for (int i = 0; i < 4; ++i) s.pad[i] = Load32(key + 16 + 4 * i);

  // With 35 bytes, whole is 32 and 3 bytes are left for the padded block.
  std::size_t whole = size - size % 16;
  for (std::size_t at = 0; at < whole; at += 16) PolyBlock(s, message + at, 1u << 24);
  if (whole < size) {
    // The last partial block gets a 1 byte after it and no 2^128 bit.
    std::uint8_t last[16] = {};
    std::memcpy(last, message + whole, size - whole);
    last[size - whole] = 1;
    PolyBlock(s, last, 0);
  }
  PolyFinish(s, tag);
  SecureZeroMemory(&s, sizeof s);
}

namespace {

// The Poly1305 key of an AEAD message and the tag over aad and ciphertext.
void AeadTag(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
             std::string_view ciphertext, std::uint8_t tag[kTagBytes]) {
  std::uint8_t block[64];
  // Only the first 32 of the 64 bytes serve as the Poly1305 key.
  ChaCha20Block(key, 0, nonce, block);
  std::string macData;
  macData.reserve(aad.size() + ciphertext.size() + 48);
  macData.append(aad);
  // The outer % 16 adds nothing to a length already aligned: 20 bytes get 12 zeros, 16 get none.
  macData.append((16 - aad.size() % 16) % 16, '\0');
  macData.append(ciphertext);
  macData.append((16 - ciphertext.size() % 16) % 16, '\0');
  std::uint8_t lengths[16];
  // The lengths fix where aad and ciphertext end, which the zero padding alone would leave
  // ambiguous.
  Store64(lengths, aad.size());
  Store64(lengths + 8, ciphertext.size());
  macData.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
  Poly1305(block, reinterpret_cast<const std::uint8_t*>(macData.data()), macData.size(), tag);
  SecureZeroMemory(block, sizeof block);
}

}  // namespace

std::string Seal(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
                 std::string_view plaintext) {
  std::string out(plaintext);
  ChaCha20Xor(key, 1, nonce, reinterpret_cast<std::uint8_t*>(out.data()), out.size());
  std::uint8_t tag[kTagBytes];
  // The tag covers the ciphertext, so it is computed after the XOR.
  AeadTag(key, nonce, aad, out, tag);
  out.append(reinterpret_cast<const char*>(tag), sizeof tag);
  return out;
}

// On failure plaintext is left empty. It is cleared before the input is read, so aad and sealed
// must not view its buffer.
bool Open(const std::uint8_t key[kKeyBytes], const std::uint8_t nonce[kNonceBytes], std::string_view aad,
          std::string_view sealed, std::string& plaintext) {
  plaintext.clear();
  // Input of exactly kTagBytes passes here and stands for an empty plaintext.
  if (sealed.size() < kTagBytes) return false;
  std::string_view ciphertext = sealed.substr(0, sealed.size() - kTagBytes);
  std::uint8_t expected[kTagBytes];
  AeadTag(key, nonce, aad, ciphertext, expected);
  // Compare without an early exit, so the time says nothing of where it differs.
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < kTagBytes; ++i)
    diff |= static_cast<std::uint8_t>(expected[i] ^ static_cast<std::uint8_t>(sealed[ciphertext.size() + i]));
  if (diff != 0) return false;
  plaintext.assign(ciphertext);
  ChaCha20Xor(key, 1, nonce, reinterpret_cast<std::uint8_t*>(plaintext.data()), plaintext.size());
  return true;
}

}  // namespace plat::aead
