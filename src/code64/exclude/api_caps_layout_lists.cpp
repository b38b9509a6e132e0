// The list capabilities of duplex and N-up types: the types each kind
// offers, asked with the DEVMODE saved and layout settings set for the
// query, and put back on every path.
#include <algorithm>

#include "api_caps_dispatch.h"
#include "api_caps_list_handlers.h"
#include "api_caps_list_kit.h"
#include "api_caps_lists.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"

namespace {

constexpr std::uint32_t kCapsDuplex = 25;
constexpr std::uint32_t kCapsDuplexAllowed = 103;
constexpr std::uint32_t kNupKindPoster = 9;

// A list written piece by piece within the room of the caller's buffer (or
// only counted without one).
struct ListWriter {
  std::uint32_t* out;
  std::int32_t room;
  std::int32_t count = 0;
  bool Full() const { return out != nullptr && room >= 0 && count >= room; }
  // The space left for the next piece (kCapsRoomUnknown: all of it).
  std::int32_t Left() const { return room < 0 ? kCapsRoomUnknown : room - count; }
  std::uint32_t* At() const { return out != nullptr ? out + count : nullptr; }
  void Put(std::uint32_t v) {
    if (Full()) return;
    if (out != nullptr) out[count] = v;
    ++count;
  }
  // A piece of n elements that its source wrote at At() (n < 0 adds nothing).
  void Took(std::int32_t n) {
    if (n > 0) count += out != nullptr && room >= 0 ? std::min(n, room - count) : n;
  }
};

// The model codes of the N-up types under the current kind, at the writer.
void PutNupCodes(SettingsContext* ctx, ListWriter& w) {
  if (w.Full()) return;
  w.Took(CapsModelCodes(ctx, w.At(), item::kdmNUPType, w.Left()));
}

}  // namespace

std::int32_t CapsDuplexTypes(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  if (CapsAsk(ctx, kCapsDuplex, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly) == 0) return 0;
  ListWriter w{static_cast<std::uint32_t*>(buffer), buffer != nullptr ? CapsRoom(ctx) : kCapsRoomUnknown};
  // "No duplex" leads unless the administrator locked duplex.
  if (CtxIsDuplexLocked(ctx) == 0) w.Put(0);
  if (capabilityId != kCapsDuplexAllowed) {
    // The model's types: a failure leaves the leading element alone.
    if (!w.Full()) w.Took(CapsModelCodes(ctx, w.At(), item::kdmDuplexType, w.Left()));
    return w.count;
  }
  CapsDevmodeKeep keep(ctx);
  if (!keep.ok()) return -1;
  keep.Set(item::kdmFuncSelectDuplex, 1);
  const std::int32_t n = w.Full() ? 0 : ListAllowedValues(ctx, capabilityId, w.At(), item::kdmDuplexType, w.Left());
  // A failed list counts as -1 beside the leading element.
  if (n < 0) return w.count - 1;
  w.Took(n);
  return w.count;
}

std::int32_t CapsNupTypes(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  CapsDevmodeKeep keep(ctx);
  if (!keep.ok()) return -1;
  ListWriter w{static_cast<std::uint32_t*>(buffer), buffer != nullptr ? CapsRoom(ctx) : kCapsRoomUnknown};
  const std::int32_t allowed = ListAllowedValues(ctx, capabilityId, w.At(), item::kdmNUPType, w.Left());
  // The model codes are placed after the allowed values: without a count of
  // them there is no place, and the answer fails.
  if (allowed < 0) return -1;
  w.Took(allowed);
  if (CtxTestItemValue(item::kdmNUPPOSTKind, kNupKindPoster, ctx) == 1) {
    keep.Set(item::kdmNUPPOSTKind, kNupKindPoster);
    PutNupCodes(ctx, w);
  }
  return w.count;
}

std::int32_t CapsNupTypesPerKind(SettingsContext* ctx, std::uint32_t, void* buffer) {
  CapsDevmodeKeep keep(ctx);
  if (!keep.ok()) return -1;
  ListWriter w{static_cast<std::uint32_t*>(buffer), buffer != nullptr ? CapsRoom(ctx) : kCapsRoomUnknown};
  if (CtxIsNupKindLocked(ctx) == 0) w.Put(0);
  const std::int32_t kinds = CapsModelCodes(ctx, nullptr, item::kdmNUPPOSTKind, kCapsRoomUnknown);
  if (kinds <= 0) return w.count;
  auto* codes = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(kinds) * sizeof(std::uint32_t)));
  if (codes == nullptr) return -1;
  const std::int32_t got = CapsModelCodes(ctx, codes, item::kdmNUPPOSTKind, kinds);
  for (std::int32_t i = 0; i < got && !w.Full(); ++i) {
    keep.Set(item::kdmNUPPOSTKind, codes[i]);
    PutNupCodes(ctx, w);
  }
  MemFree(codes);
  return w.count;
}
