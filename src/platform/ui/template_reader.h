// A bounded cursor over resource bytes from outside (templates and
// resource directories of language resource DLLs): every read checks the
// bound and a failed read poisons the cursor, so a reader never reads past
// the size it is given and can refuse what it cannot read whole.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/types.h"

namespace plat::ui {

class BoundedReader {
 public:
  BoundedReader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  const BYTE* here() const { return data_ + pos_; }

  template <typename T>
  T Read() {
    T v{};
    if (!ok_ || size_ - pos_ < sizeof(T)) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  std::size_t size() const { return size_; }
  void Skip(std::size_t n) {
    if (!ok_ || size_ - pos_ < n)
      ok_ = false;
    else
      pos_ += n;
  }
  // Alignment is counted from the template's start, as resources place
  // templates on DWORD boundaries.
  void Align(std::size_t to) {
    std::size_t pad = (to - pos_ % to) % to;
    Skip(pad);
  }
  std::u16string String() {
    std::u16string s;
    while (ok_) {
      auto c = Read<char16_t>();
      if (!ok_ || c == 0) break;
      s.push_back(c);
    }
    return s;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace plat::ui
