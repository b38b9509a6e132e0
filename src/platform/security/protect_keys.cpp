// Master keys live one per user in their own files, so a user's key is made
// once and never rewritten: every blob sealed for the user stays readable.
// Two processes making the first key at once serialise on a lock of the
// folder, and the second finds the first one's key.
#include "platform/security/protect_keys.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/security/chacha20_poly1305.h"
#include "platform/text/facts.h"
#include "platform/files/file_replace.h"
#include "platform/text/machine.h"
#include "platform/memory.h"
#include "platform/text/text.h"

namespace plat::detail {
namespace {

std::string KeyFolder() { return MachinePart("protect"); }

// Reads the key file; false with ERROR_FILE_NOT_FOUND when there is none, or
// ERROR_INVALID_DATA when its size is not a key's.
bool ReadKey(const std::string& path, std::uint8_t key[kMasterKeyBytes], DWORD& error) {
  std::string bytes;
  bool ok = ReadHostFile(path, bytes, error);
  if (ok && bytes.size() == kMasterKeyBytes) {
    std::memcpy(key, bytes.data(), kMasterKeyBytes);
  } else if (ok) {
    error = ERROR_INVALID_DATA;
    ok = false;
  }
  SecureZeroMemory(bytes.data(), bytes.size());
  return ok;
}

}  // namespace

bool RandomBytes(void* out, std::size_t size) {
  if (!aead::Ready()) return false;
  randombytes_buf(out, size);
  return true;
}

std::string MasterKeyPath(const std::u16string& user) {
  std::string stem = UserFileStem(user);
  if (stem.empty()) return {};
  return KeyFolder() + "/" + stem + ".key";
}

bool UserMasterKey(const std::u16string& user, bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error) {
  std::string path = MasterKeyPath(user);
  if (path.empty()) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  return KeyAt(path, create, key, error);
}

// The machine's key has a name no user's can take: user stems are folded to
// upper case.
std::string MachineKeyPath() { return KeyFolder() + "/machine.key"; }

bool MachineMasterKey(bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error) {
  return KeyAt(MachineKeyPath(), create, key, error);
}

bool KeyAt(const std::string& path, bool create, std::uint8_t key[kMasterKeyBytes], DWORD& error) {
  if (ReadKey(path, key, error)) return true;
  if (error != ERROR_FILE_NOT_FOUND || !create) return false;

  std::string folder = KeyFolder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = ErrnoToError(errno);
    return false;
  }
  HostLock lock(folder, true);
  if (!lock.locked()) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  if (ReadKey(path, key, error)) return true;
  if (error != ERROR_FILE_NOT_FOUND) return false;
  if (!RandomBytes(key, kMasterKeyBytes)) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  std::string bytes(reinterpret_cast<const char*>(key), kMasterKeyBytes);
  bool ok = ReplaceHostFile(path, bytes, error, 0600, HostFlush::kToDisk);
  SecureZeroMemory(bytes.data(), bytes.size());
  if (!ok) SecureZeroMemory(key, kMasterKeyBytes);
  return ok;
}

}  // namespace plat::detail
