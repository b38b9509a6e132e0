// Small pieces the list capabilities share: the model codes of a setting in
// the two-call pattern, values and ANSI names written within the room of the
// caller's buffer, and the guards that put settings a query changes for a
// moment back on every path.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"

// A setting's enabled model codes (MdlListAllowedCodes32) as 32-bit values:
// the count with out null, else at most room of them written (-1: failure or
// no code).
std::int32_t CapsModelCodes(SettingsContext* ctx, std::uint32_t* out, std::uint16_t setting, std::int32_t room);

// A UTF-16 text of at most chars characters as ANSI into a slot of width
// bytes, ending in a NUL inside it; false when it does not convert or fit
// (the slot then holds an empty text).
bool CapsTextToAnsiSlot(const WCHAR* text, int chars, char* slot, int width);

// Sets a number setting for a query and puts value, item flags, the
// modified flag and the change-flag word back when it goes out of scope.
class CapsItemKeep {
 public:
  CapsItemKeep(SettingsContext* ctx, std::uint16_t setting);
  ~CapsItemKeep();
  CapsItemKeep(const CapsItemKeep&) = delete;
  CapsItemKeep& operator=(const CapsItemKeep&) = delete;
  void Set(std::uint64_t value);

 private:
  SettingsContext* ctx_;
  SettingsItem* item_;
  CtxItemWriteUndo undo_{};
  bool changed_ = false;
};

// kdmAdjustMode at 0 for the query while it is 1, back to 1 afterwards.
class CapsAdjustModeOff {
 public:
  explicit CapsAdjustModeOff(SettingsContext* ctx);
  CapsAdjustModeOff(const CapsAdjustModeOff&) = delete;
  CapsAdjustModeOff& operator=(const CapsAdjustModeOff&) = delete;

 private:
  CapsItemKeep keep_;
};

// The DEVMODE saved for a query that sets layout settings, restored when it
// goes out of scope together with the marks of the settings set through
// Set (their item flags), the modified flag and the change-flag word; ok()
// is false when the copy could not be had.
class CapsDevmodeKeep {
 public:
  explicit CapsDevmodeKeep(SettingsContext* ctx);
  ~CapsDevmodeKeep();
  CapsDevmodeKeep(const CapsDevmodeKeep&) = delete;
  CapsDevmodeKeep& operator=(const CapsDevmodeKeep&) = delete;
  bool ok() const { return copy_ != nullptr; }
  // Sets a DEVMODE setting (kept in the copy) for the query.
  void Set(std::uint16_t setting, std::uint64_t value);

 private:
  static constexpr int kMaxSettings = 4;
  SettingsContext* ctx_;
  BYTE* copy_;
  SettingsItem* items_[kMaxSettings] = {};
  std::uint64_t flags_[kMaxSettings] = {};
  int count_ = 0;
  std::int32_t modified_ = 0;
  std::uint32_t changeFlags_ = 0;
};

