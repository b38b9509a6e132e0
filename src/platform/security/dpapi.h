// Data protection: CryptProtectData seals bytes so that only the same user
// (the calling thread's identity) can unseal them with CryptUnprotectData.
// Each user has a random 256-bit master key, made on first use and kept in
// <machine>/protect in a file only its owner may read. A protected blob is
//   version byte (1: sealed for the user, 2: for the machine)
//   description length in bytes (32-bit little-endian), description
//     (UTF-16LE, no terminator; readable without the key, as on Windows)
//   nonce (12 random bytes)
//   ciphertext (as long as the data)
//   tag (16 bytes)
// sealed with ChaCha20-Poly1305; the bytes before the nonce and the optional
// entropy are authenticated with it, so another user, other entropy or any
// changed byte makes the unprotect call fail.
#pragma once
#include "platform/types.h"

struct CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using DATA_BLOB = CRYPTOAPI_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};

// The flags accepted. This stand-in never shows UI, so UI_FORBIDDEN changes
// nothing. LOCAL_MACHINE seals with the machine's key instead of the user's,
// so every identity of the machine can unseal the blob; the blob says so
// (version byte 2), and CryptUnprotectData takes the key the blob names
// whatever its own flags.
inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
inline constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// "Bad Data": a blob that is not one this system made.
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;

extern "C" {
// Seals pDataIn for the calling user. pDataOut->pbData is LocalAlloc'ed; free
// it with LocalFree. pvReserved must be null; a prompt structure is accepted
// and never shown. Fails with ERROR_INVALID_PARAMETER for missing blobs,
// unknown flags or data too large for one blob, and with a file error when
// the user's master key cannot be made or read.
BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);

// Unseals a blob of CryptProtectData with the same entropy, for the user who
// sealed it. The description, when ppszDataDescr is set, comes back as a
// LocalAlloc'ed terminated string. A blob of the wrong form fails with
// NTE_BAD_DATA; one that does not authenticate (other user, other entropy,
// changed bytes) with ERROR_INVALID_DATA. Nothing is returned on failure.
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                        CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
}
