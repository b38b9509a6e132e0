// The secret items: job and stored passwords, the save-print and
// print-and-save passwords and the authentication password and network key
// with their check copies. Every writer of stored settings (printer data,
// ini files, settings files, logs) asks this one predicate and keeps them
// out of what it writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code64/settings/context/settings_context.h"

bool CtxIsSecretItem(std::uint64_t itemId);

// Zeroes the fields of the secret items in the first size bytes of a copy of
// the context's settings block, as a writer does before the copy leaves the
// process.
void CtxClearSecretItems(SettingsContext* ctx, BYTE* copy, std::size_t size);

// Zeroes the bytes of a buffer that held a secret item (or a text a secret
// is made from) in a way the compiler cannot drop: the one wipe of the
// settings library and the DLLs.
void CtxWipeSecret(void* data, std::size_t bytes);

// Wipes a buffer that held a secret when the scope ends, on every road out
// of it (an early return, an exception). A vector is wiped whole, as large
// as it has grown, at the scope's end.
class CtxSecretWipe {
 public:
  CtxSecretWipe(void* data, std::size_t bytes) : data_(data), bytes_(bytes) {}
  template <typename T, std::size_t N>
  explicit CtxSecretWipe(T (&array)[N]) : CtxSecretWipe(array, sizeof array) {}
  template <typename T>
  explicit CtxSecretWipe(std::vector<T>& v)
      : vector_(&v), wipeVector_([](void* p) {
          auto& held = *static_cast<std::vector<T>*>(p);
          held.resize(held.capacity());
          CtxWipeSecret(held.data(), held.size() * sizeof(T));
        }) {}
  ~CtxSecretWipe() {
    if (wipeVector_ != nullptr) wipeVector_(vector_);
    if (data_ != nullptr) CtxWipeSecret(data_, bytes_);
  }
  CtxSecretWipe(const CtxSecretWipe&) = delete;
  CtxSecretWipe& operator=(const CtxSecretWipe&) = delete;

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  void* vector_ = nullptr;
  void (*wipeVector_)(void*) = nullptr;
};
