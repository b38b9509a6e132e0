// CryptProtectData and CryptUnprotectData over the per-user and machine master keys and
// ChaCha20-Poly1305; the blob layout is described in dpapi.h.
#include "platform/security/dpapi.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/security/chacha20_poly1305.h"
#include "platform/text/facts.h"
#include "platform/lasterror.h"
#include "platform/memory.h"
#include "platform/security/protect_keys.h"

using plat::Fail;

namespace {

constexpr std::uint8_t kBlobVersion = 1;         // sealed with the user's key
constexpr std::uint8_t kMachineBlobVersion = 2;  // sealed with the machine's key
constexpr DWORD kKnownFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;
constexpr std::size_t kHeaderBytes = 1 + 4;  // version, description length
constexpr std::size_t kOverhead = kHeaderBytes + plat::aead::kNonceBytes + plat::aead::kTagBytes;
// Largest blob: its size must fit the DWORD of a DATA_BLOB.
constexpr std::size_t kMaxBlobBytes = 0xFFFFFFFFu;

// A master key that is wiped when it goes out of scope.
struct MasterKey {
  std::uint8_t bytes[plat::detail::kMasterKeyBytes] = {};
  ~MasterKey() { SecureZeroMemory(bytes, sizeof bytes); }
};


// A blob's bytes, or false when a length is set without its pointer.
bool View(const DATA_BLOB* blob, std::string_view& out) {
  out = {};
  if (!blob) return true;
  if (blob->cbData > 0 && !blob->pbData) return false;
  if (blob->cbData > 0) out = std::string_view(reinterpret_cast<const char*>(blob->pbData), blob->cbData);
  return true;
}

std::string DescriptionBytes(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) {
    out += static_cast<char>(*text & 0xFF);
    out += static_cast<char>(*text >> 8);
  }
  return out;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// The associated data: the blob's header (which holds the description) and
// then the entropy. The header carries its own length, so the two never run
// into each other.
std::string AssociatedData(std::string_view header, std::string_view entropy) {
  std::string aad(header);
  aad.append(entropy);
  return aad;
}

// Copies bytes into a LocalAlloc'ed block (at least one byte, so that an
// empty result is still a block to free).
BYTE* LocalCopy(std::string_view bytes) {
  auto* out = static_cast<BYTE*>(LocalAlloc(LPTR, bytes.empty() ? 1 : bytes.size()));
  if (out && !bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out;
}

}  // namespace

extern "C" BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                                 PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* /*pPromptStruct*/, DWORD dwFlags,
                                 DATA_BLOB* pDataOut) {
  std::string_view data, entropy;
  if (!pDataIn || !pDataOut || pvReserved || (dwFlags & ~kKnownFlags) || !View(pDataIn, data) ||
      !View(pOptionalEntropy, entropy))
    return Fail(ERROR_INVALID_PARAMETER);
  std::string description = DescriptionBytes(szDataDescr);
  if (data.size() > kMaxBlobBytes - kOverhead || description.size() > kMaxBlobBytes - kOverhead - data.size())
    return Fail(ERROR_INVALID_PARAMETER);

  bool machine = dwFlags & CRYPTPROTECT_LOCAL_MACHINE;
  MasterKey key;
  DWORD error = 0;
  if (!(machine ? plat::detail::MachineMasterKey(true, key.bytes, error)
                : plat::detail::UserMasterKey(plat::CurrentUserName(), true, key.bytes, error)))
    return Fail(error);
  std::uint8_t nonce[plat::aead::kNonceBytes];
  if (!plat::detail::RandomBytes(nonce, sizeof nonce)) return Fail(ERROR_NOT_ENOUGH_MEMORY);

  std::string blob;
  blob += static_cast<char>(machine ? kMachineBlobVersion : kBlobVersion);
  Put32(blob, static_cast<std::uint32_t>(description.size()));
  blob += description;
  std::string sealed = plat::aead::Seal(key.bytes, nonce, AssociatedData(blob, entropy), data);
  blob.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
  blob += sealed;

  BYTE* out = LocalCopy(blob);
  if (!out) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  pDataOut->pbData = out;
  pDataOut->cbData = static_cast<DWORD>(blob.size());
  return TRUE;
}

extern "C" BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                   PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* /*pPromptStruct*/, DWORD dwFlags,
                                   DATA_BLOB* pDataOut) {
  std::string_view blob, entropy;
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (!pDataIn || !pDataOut || pvReserved || (dwFlags & ~kKnownFlags) || !View(pDataIn, blob) ||
      !View(pOptionalEntropy, entropy))
    return Fail(ERROR_INVALID_PARAMETER);

  // The form: version, a description that fits, room for nonce and tag.
  if (blob.size() < kOverhead ||
      (static_cast<std::uint8_t>(blob[0]) != kBlobVersion && static_cast<std::uint8_t>(blob[0]) != kMachineBlobVersion))
    return Fail(NTE_BAD_DATA);
  bool machine = static_cast<std::uint8_t>(blob[0]) == kMachineBlobVersion;
  std::uint32_t descriptionBytes = Get32(blob, 1);
  if (descriptionBytes % 2 != 0 || descriptionBytes > blob.size() - kOverhead) return Fail(NTE_BAD_DATA);
  std::string_view header = blob.substr(0, kHeaderBytes + descriptionBytes);
  const auto* nonce = reinterpret_cast<const std::uint8_t*>(blob.data() + header.size());
  std::string_view sealed = blob.substr(header.size() + plat::aead::kNonceBytes);

  // A user without a key cannot have sealed anything: the blob does not
  // authenticate, and no key is made for the asking.
  MasterKey key;
  DWORD error = 0;
  if (!(machine ? plat::detail::MachineMasterKey(false, key.bytes, error)
                : plat::detail::UserMasterKey(plat::CurrentUserName(), false, key.bytes, error)))
    return Fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_INVALID_DATA : error);
  std::string plain;
  if (!plat::aead::Open(key.bytes, nonce, AssociatedData(header, entropy), sealed, plain))
    return Fail(ERROR_INVALID_DATA);

  BYTE* out = LocalCopy(plain);
  SecureZeroMemory(plain.data(), plain.size());
  if (!out) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (ppszDataDescr) {
    // The description back as a terminated string (the block is zeroed, so
    // the terminator is already there).
    auto* text = static_cast<WCHAR*>(LocalAlloc(LPTR, (descriptionBytes / 2 + 1) * sizeof(WCHAR)));
    if (!text) {
      LocalFree(out);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    for (std::uint32_t i = 0; i < descriptionBytes / 2; ++i)
      text[i] = static_cast<WCHAR>(static_cast<unsigned char>(header[kHeaderBytes + 2 * i]) |
                                   static_cast<unsigned char>(header[kHeaderBytes + 2 * i + 1]) << 8);
    *ppszDataDescr = text;
  }
  pDataOut->pbData = out;
  pDataOut->cbData = static_cast<DWORD>(sealed.size() - plat::aead::kTagBytes);
  return TRUE;
}
