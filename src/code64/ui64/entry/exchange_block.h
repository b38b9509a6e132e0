// The application exchange block of the private DEVMODE: an application
// that knows this driver writes a 32-byte request (kdmQvexMember) into the
// DEVMODE it hands to the document properties, and reads the driver's
// capabilities back from a 32-byte answer (kdmQvexCaps) of the DEVMODE it
// receives.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Request kinds (byte 0); any other kind applies bytes 2 to 13.
enum class UiExchangeKind : std::uint8_t {
  Defaults = 2,
  Refresh = 3,
  DefaultsReloadRefresh = 4,
};

// One row of the finisher table: the output-option item and its two bin
// codes (-1 none). The table ends with a row of item -1 and codes 0.
struct UiFinisherRow {
  std::int16_t item;
  std::int16_t firstCode;
  std::int16_t secondCode;
};

// The selector of UiIsFinisherCode for the second-code column; any other
// selects the first code.
inline constexpr int kUiFinisherSecondCode = 32;

// Applies the request carried in incoming (the merge's whole working copy,
// 1236 bytes, which it rewrites with the result); the context's DEVMODE is
// put back as it was for the apply kind. 1 handled or no request, 0 when a
// buffer cannot be allocated or the device query fails.
int UiApplyExchangeRequest(SettingsContext* ctx, BYTE* incoming);
// The answer into the context's DEVMODE and the request emptied; 1, or 0
// (nothing written) when a list cannot be allocated.
int UiWriteExchangeAnswer(SettingsContext* ctx);

// Sets the item and answers its bit in the changed-items mask; 0 and no
// write for an item not in the exchange item list.
std::uint32_t UiSetExchangeItem(SettingsContext* ctx, std::uint16_t item, std::uint64_t value);
// The rules of every item whose bit mask has.
void UiApplyExchangeRules(SettingsContext* ctx, std::uint32_t mask);
// The stored values of the item's choices the rules leave enabled: their
// number (buffer null: only counted; at most capacity written), -1 when the
// item has no plain choice list, a value has no stored value or no choice
// is left.
std::int32_t UiListOfferedValues(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity,
                                 std::uint16_t item);
// The offered output bins (item 53).
std::int32_t UiListOfferedBins(SettingsContext* ctx, std::uint32_t* buffer, std::int32_t capacity);
// The first finisher row whose item is set in the context; the end row when
// none is.
const UiFinisherRow* UiFindInstalledFinisher(SettingsContext* ctx);
// 1 when some row has code in the column selector chooses.
int UiIsFinisherCode(std::int32_t code, int selector);
