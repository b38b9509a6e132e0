// The font-list items (10005, 10007, 10009) hold 32-bit references to heap
// buffers, not pointers: a process-wide table maps a reference to its buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"

// The size of one entry of the font substitution and device font buffers
// (items kdmFontTable and kdmDeviceFont).
inline constexpr std::size_t kFontSubstEntrySize = 128;
inline constexpr std::size_t kDeviceFontEntrySize = 68;

// A zero-filled buffer of size bytes and its reference (never 0), or 0 when
// memory runs out.
std::uint32_t FontBufAlloc(std::size_t size);
// The buffer of a reference and its size, or null for 0 or an unknown one.
void* FontBufGet(std::uint32_t ref, std::size_t* size);
// Frees the buffer of a reference; 0 and unknown references are ignored.
void FontBufFree(std::uint32_t ref);

// A reference freed however the scope that fills its buffer ends, unless it
// was handed on (release).
class FontBufHold {
 public:
  explicit FontBufHold(std::uint32_t ref) : ref_(ref) {}
  ~FontBufHold() { FontBufFree(ref_); }
  FontBufHold(const FontBufHold&) = delete;
  FontBufHold& operator=(const FontBufHold&) = delete;
  std::uint32_t get() const { return ref_; }
  std::uint32_t release() {
    const std::uint32_t ref = ref_;
    ref_ = 0;
    return ref;
  }

 private:
  std::uint32_t ref_;
};
// Number of live buffers (leak checks in tests).
std::size_t FontBufCount();

// Frees the buffers of items 10007, 10009 and 10005 and sets those items to
// 0; nothing without a context or settings block.
void FontFreeItemLists(SettingsContext* ctx);
