// The list helpers of the capability queries.
#include "api_caps_lists.h"

#include <algorithm>

#include "api_caps_dispatch.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/value_strings.h"
#include "code64/settings/model/model_caps.h"
#include "platform/win32.h"

namespace {

// A zero-filled scratch array of the global-memory allocator, freed on every
// path.
template <typename T>
struct Scratch {
  T* p = nullptr;
  ~Scratch() { MemFree(p); }
  bool Alloc(std::int32_t count) {
    p = static_cast<T*>(MemAllocZero(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(T)));
    return p != nullptr;
  }
};

// The PJL layer's allowed-value list (1: values exist, count tells how
// many, and the array was missing or too small; 0: copied or none; -1: no
// working memory); nothing is listed without the layer.
int AskAllowed(SettingsContext* ctx, std::uint16_t setting, std::int32_t capacity, std::int32_t* values,
               std::int32_t* count) {
  auto list = CtxSeams().pjlListAllowedValues;
  *count = 0;
  return list != nullptr ? list(ctx, setting, capacity, values, count) : 0;
}

// Every allowed value of setting into s: their number, 0 when there are
// none, -1 when the list fails or memory runs out.
std::int32_t FetchAllowed(SettingsContext* ctx, std::uint16_t setting, Scratch<std::int32_t>& s) {
  std::int32_t count = 0;
  const int r = AskAllowed(ctx, setting, 0, nullptr, &count);
  if (r == -1) return -1;
  if (r != 1 || count <= 0) return 0;
  if (!s.Alloc(count)) return -1;
  std::int32_t got = 0;
  // A list that grew between the two answers does not fit: a failure.
  if (AskAllowed(ctx, setting, count, s.p, &got) != 0) return -1;
  return std::clamp(got, 0, count);
}

// A UTF-16 name of at most chars characters as ANSI into a slot of width
// bytes, ending in a NUL inside the slot; false when it does not convert or
// fit.
bool ToAnsiSlot(const WCHAR* name, int chars, char* slot, int width) {
  int length = 0;
  while (length < chars && name[length] != 0) ++length;
  slot[0] = 0;
  if (length == 0) return true;
  const int n = WideCharToMultiByte(CP_ACP, 0, name, length, slot, width - 1, nullptr, nullptr);
  if (n <= 0) return false;
  slot[n] = 0;
  return true;
}

// Resource string id into slot as ANSI, loaded as width characters.
bool StringToSlot(SettingsContext* ctx, std::uint32_t stringId, char* slot, int width) {
  WCHAR text[kCapsName260] = {};
  const int chars = std::min(width, kCapsName260);
  ResLoadString(ctx, stringId, text, chars, 0);
  return ToAnsiSlot(text, chars, slot, width);
}

}  // namespace

std::uint16_t CapFindValueString(std::uint16_t valueId) {
  for (const ValueStringPair* r = TblGetValueStringPairs(); r->valueId != 0; ++r)
    if (r->valueId == valueId) return r->stringId;
  return 0;
}

std::int32_t ListAllowedValues(SettingsContext* ctx, std::uint32_t, std::uint32_t* out, std::uint16_t setting,
                               std::int32_t room) {
  if (setting != item::kdmOutputTrayID) {
    std::int32_t count = 0;
    const int r = AskAllowed(ctx, setting, 0, nullptr, &count);
    if (r != 1 || count <= 0) return r == -1 ? -1 : 0;
    if (out == nullptr) return count;
    Scratch<std::int32_t> values;
    const std::int32_t n = FetchAllowed(ctx, setting, values);
    if (n < 0) return -1;
    const std::int32_t written = CapsFit(n, room);
    for (std::int32_t i = 0; i < written; ++i) out[i] = static_cast<std::uint32_t>(values.p[i]);
    return written;
  }
  // The output tray: a leading 0, then the non-zero allowed values when
  // there are two or more of them.
  Scratch<std::int32_t> values;
  const std::int32_t n = FetchAllowed(ctx, setting, values);
  if (n < 0) return -1;
  std::int32_t nonZero = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (values.p[i] != 0) ++nonZero;
  const std::int32_t count = nonZero < 2 ? 1 : nonZero + 1;
  if (out == nullptr) return count;
  const std::int32_t written = CapsFit(count, room);
  std::int32_t at = 0;
  if (at < written) out[at++] = 0;
  for (std::int32_t i = 0; i < n && at < written && count > 1; ++i)
    if (values.p[i] != 0) out[at++] = static_cast<std::uint32_t>(values.p[i]);
  return at;
}

std::int32_t ListAllowedValueNames(SettingsContext* ctx, std::uint32_t capabilityId, char* out, std::uint16_t setting,
                                   int width, CapsCodeList codes, CapsNameList names, std::int32_t room) {
  const std::int32_t count = ListAllowedValues(ctx, capabilityId, nullptr, setting, kCapsRoomUnknown);
  if (count == 0) return -1;
  if (out == nullptr || count < 0) return count;
  Scratch<std::uint32_t> values;
  if (!values.Alloc(count)) return -1;
  const std::int32_t n = ListAllowedValues(ctx, capabilityId, values.p, setting, count);
  if (n < 0) return -1;
  // Every code of the setting and its name, position by position.
  const std::int32_t codeCount = ListModelCodes32(ctx, capabilityId, nullptr, setting, codes, kCapsRoomUnknown);
  const std::int32_t nameCount = ListModelNamesAnsi(ctx, capabilityId, nullptr, width, setting, names, kCapsRoomUnknown);
  if (codeCount < 0 || nameCount < 0 || codeCount != nameCount) return -1;
  Scratch<std::uint32_t> allCodes;
  Scratch<char> allNames;
  if (!allCodes.Alloc(codeCount) || !allNames.Alloc(nameCount * width)) return -1;
  const std::int32_t gotCodes = ListModelCodes32(ctx, capabilityId, allCodes.p, setting, codes, codeCount);
  const std::int32_t gotNames = ListModelNamesAnsi(ctx, capabilityId, allNames.p, width, setting, names, nameCount);
  if (gotCodes < 0 || gotNames < 0 || gotCodes != gotNames) return -1;
  const std::int32_t written = CapsFit(n, room);
  std::int32_t result = written;
  for (std::int32_t i = 0; i < written; ++i) {
    char* slot = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    const std::uint32_t* hit = std::find(allCodes.p, allCodes.p + gotCodes, values.p[i]);
    if (hit != allCodes.p + gotCodes) {
      std::copy_n(allNames.p + (hit - allCodes.p) * width, width, slot);
      continue;
    }
    // A value the model's codes lack: the unnamed-value string, read through
    // the context's message buffer.
    WCHAR* text = ctx->work != nullptr ? ctx->work->scratchText : nullptr;
    if (text == nullptr) {
      result = -1;
      continue;
    }
    ResLoadString(ctx, kCapsUnnamedValueString, text, kScratchTextChars, 0);
    if (!ToAnsiSlot(text, kScratchTextChars, slot, width)) result = -1;
  }
  return result;
}

std::int32_t ListModelCodes32(SettingsContext* ctx, std::uint32_t, std::uint32_t* out, std::uint16_t setting,
                              CapsCodeList codes, std::int32_t room) {
  const std::int32_t count = codes(ctx, nullptr, 0, setting);
  if (out == nullptr || count < 0) return count;
  Scratch<std::uint16_t> narrow;
  if (!narrow.Alloc(count)) return -1;
  // The second run writes no more than the first counted.
  const std::int32_t n = codes(ctx, narrow.p, count, setting);
  if (n < 0) return -1;
  const std::int32_t written = CapsFit(std::min(n, count), room);
  for (std::int32_t i = 0; i < written; ++i) out[i] = narrow.p[i];
  return written;
}

std::int32_t ListModelNamesAnsi(SettingsContext* ctx, std::uint32_t, char* out, int width, std::uint16_t setting,
                                CapsNameList names, std::int32_t room) {
  const std::int32_t count = names(ctx, nullptr, 0, width, setting);
  if (out == nullptr || count < 0) return count;
  Scratch<WCHAR> wide;
  if (!wide.Alloc(count * width)) return -1;
  const std::int32_t n = names(ctx, wide.p, count, width, setting);
  if (n < 0) return -1;
  const std::int32_t written = CapsFit(std::min(n, count), room);
  for (std::int32_t i = 0; i < written; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    if (!ToAnsiSlot(wide.p + at, width, out + at, width)) return -1;
  }
  return written;
}

std::int32_t ListChoiceNamesByStringId(SettingsContext* ctx, std::uint32_t, char* out, std::uint16_t setting,
                                       int width, int mode, std::int32_t room) {
  const std::int32_t count = MdlListAllowedCodes32(ctx, nullptr, 0, setting);
  if (count == 0) return -1;
  if (out == nullptr || count < 0) return count;
  if (mode != 0 && mode != 1) return -1;
  Scratch<std::uint32_t> codes;
  if (!codes.Alloc(count)) return -1;
  const std::int32_t n = MdlListAllowedCodes32(ctx, codes.p, count, setting);
  if (n < 0) return -1;
  const std::int32_t written = CapsFit(std::min(n, count), room);
  const SettingsItem* item = CtxFindItem(ctx, setting);
  const ValueMapPair* map = item != nullptr && item->side != nullptr ? item->side->valueMap : nullptr;
  std::int32_t result = written;
  for (std::int32_t i = 0; i < written && map != nullptr; ++i) {
    char* slot = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    for (const ValueMapPair* p = map; p->id != 0; ++p) {
      if (p->value != codes.p[i]) continue;
      // Mode 1: the value id is the string id, the first entry names the
      // code. Mode 0: through the value-string table, the last entry wins.
      const std::uint32_t stringId = mode == 1 ? p->id : CapFindValueString(p->id);
      if (stringId != 0 && !StringToSlot(ctx, stringId, slot, width)) result = -1;
      if (mode == 1) break;
    }
  }
  return result;
}
