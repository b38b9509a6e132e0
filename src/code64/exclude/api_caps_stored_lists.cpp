// The list capabilities kept in the settings ini (stamps, presets, user
// quality sets) or built from fixed values (watermark kinds, folding,
// printer stamps, authentication modes, load-share values). Entries are
// loaded with the settings pushed on the undo stack and popped with restore.
#include <algorithm>
#include <string>

#include "api_caps_dispatch.h"
#include "api_caps_list_handlers.h"
#include "api_caps_list_kit.h"
#include "api_caps_lists.h"
#include "api_driver_ini.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_tables.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "platform/win32.h"

namespace {

constexpr std::uint32_t kStampsLead = 256;          // the first value of capability 32
constexpr std::uint32_t kQualitySetsLead = 160;     // the first value of capability 271
constexpr std::uint32_t kWatermarkKindThree = 3;    // needs its control
constexpr std::uint32_t kWatermarkKindPrinter = 128;  // needs level 3 and KVDLAPIFunc1 bit 0
// Page of the control that decides whether kind 3 is listed. The printer-stamp kinds below name
// their own pages, 1022 and 1023.
constexpr std::int16_t kWatermarkPage = 1003;
constexpr std::int16_t kWatermarkKindThreeControl = 2407;
constexpr std::int32_t kWatermarkKindPrinterLevel = 3;
constexpr std::uint32_t kFunc1PrinterStamps = 0x1;
constexpr std::uint32_t kFoldingValues[] = {0, 1, 2, 3};
// Printer-stamp kinds and the control of a page that offers each.
struct PrinterStampRow {
  std::uint32_t value;
  std::int16_t page;
  std::int16_t control;
};
constexpr PrinterStampRow kPrinterStampRows[] = {{1, 1022, 2878}, {2, 1023, 2879}};
// With both bits set, a printer-stamp kind is asked for under the disabled and the hidden test
// together. Offered and the control of watermark kind 3 ask for the disabled test alone.
constexpr std::uint32_t kControlShownAndEnabled = kApiTestDisabled | kApiTestHidden;
// A stored text setting holds at most this many bytes.
constexpr int kStoredNameBytes = 33;
// Characters asked for when a preset name is read. The buffer holds one more, which stays zero as
// the terminator.
constexpr int kPresetNameChars = 260;

// A list of fixed values within the room of the caller's buffer.
std::int32_t PutValues(SettingsContext* ctx, void* buffer, const std::uint32_t* values, std::int32_t count) {
  // A null buffer is the size query. It gets the full count without a look at the room, so a later
  // call with a small buffer may return fewer entries than announced.
  if (buffer == nullptr) return count;
  const std::int32_t written = CapsFit(count, CapsRoom(ctx));
  std::copy_n(values, written, static_cast<std::uint32_t*>(buffer));
  return written;
}

// The callers treat zero as "no list" and answer 0 entries, even to a size query with a null
// buffer.
int Offered(SettingsContext* ctx, std::uint16_t setting) {
  return ApiIsItemOffered(ctx, setting, 0, kApiTestDisabled);
}

// Brings a stored count into 0..kStoredListMaxCount. A negative count becomes an empty list, and
// the callers can add 1 for the lead entry and stay within kStoredListMaxCount + 1, the array size
// CapsQualitySetNames relies on.
std::int32_t StoredCount(std::int32_t n) { return std::clamp(n, 0, kStoredListMaxCount); }

// A text setting as ANSI into a 64-byte slot, cut to the setting's size.
bool TextItemToSlot(SettingsContext* ctx, std::uint16_t setting, char* slot) {
  // Zeroed first, so a setting that is not found gives an empty text instead of leftover stack
  // content.
  WCHAR text[kStoredNameBytes + 1] = {};
  const SettingsItem* item = CtxFindItem(ctx, setting);
  if (item != nullptr) CtxGetItemText(ctx, item, text, kStoredNameBytes + 1);
  char ansi[kCapsName64] = {};
  const bool ok = CapsTextToAnsiSlot(text, kStoredNameBytes, ansi, kCapsName64);
  std::copy_n(ansi, kStoredNameBytes, slot);
  // Byte 32 is forced to zero, so at most 32 bytes of text remain. Bytes 33 to 63 are cleared
  // next, which leaves nothing of the caller's old buffer in the slot.
  slot[kStoredNameBytes - 1] = 0;
  std::fill(slot + kStoredNameBytes, slot + kCapsName64, 0);
  // The slot is filled even when the conversion reports failure. CapsQualitySetNames turns false
  // into a failed call, while CapsStampNames ignores it.
  return ok;
}

}  // namespace

// Filters the table of watermark kinds in its own order and hands the rest to PutValues, which
// also answers the size query.
std::int32_t CapsWatermarkKinds(SettingsContext* ctx, std::uint32_t, void* buffer) {
  if (Offered(ctx, item::kdmFuncSelectWaterMark) == 0) return 0;
  const ApiTables* t = ApiTablesInUse();
  const bool kindThree = ApiIsPageControlEnabled(ctx, kWatermarkPage, kWatermarkKindThreeControl, kApiTestDisabled) != 0;
  const bool printer =
      ApiGetCurrentLevel() >= kWatermarkKindPrinterLevel && (ApiGetFunc1Flags(ctx) & kFunc1PrinterStamps) != 0;
  std::uint32_t values[kCapability30Values] = {};
  std::int32_t n = 0;
  for (int i = 0; i < t->capability30Count && n < kCapability30Values; ++i) {
    const std::uint32_t v = t->capability30Values[i];
    // Kinds 3 and 128 each need their condition; other values pass. With table values 1, 3, 128 at
    // level 2 and the control of kind 3 enabled, 128 is dropped and 1, 3 are answered.
    if ((v == kWatermarkKindThree && !kindThree) || (v == kWatermarkKindPrinter && !printer)) continue;
    values[n++] = v;
  }
  return PutValues(ctx, buffer, values, n);
}

std::int32_t CapsStamps(SettingsContext* ctx, std::uint32_t, void* buffer) {
  if (Offered(ctx, item::kdmFuncSelectWaterMark) == 0) return 0;
  const std::int32_t stamps = StoredCount(PrsGetStampCount(ctx));
  // The count includes the lead entry, so a driver without stored stamps still answers 1.
  if (buffer == nullptr) return stamps + 1;
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::int32_t written = CapsFit(stamps + 1, CapsRoom(ctx));
  if (written == 0) return 0;
  out[0] = kStampsLead;
  // Returns before the undo scope is opened, because with room for the lead alone no stamp has to
  // be loaded.
  if (written == 1) return 1;
  // PrsLoadStamp puts each stamp into the live settings. The scope restores them when the function
  // returns; without it the last stamp read would stay selected.
  PrsUndoScope keep(ctx);
  // The index runs over stamps and the output lies one further on. Two stamps and room for 2 give
  // written = 2, so only stamp 0 is loaded, into out[1].
  for (std::int32_t i = 0; i + 1 < written; ++i) {
    PrsLoadStamp(ctx, i);
    out[i + 1] = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmWmID)) + 1;
  }
  return written;
}

// Slot i names the value that CapsStamps puts at index i, so the two must keep the same count and
// order. Slot 0 belongs to the lead value and stays blank.
std::int32_t CapsStampNames(SettingsContext* ctx, std::uint32_t, void* buffer) {
  if (Offered(ctx, item::kdmFuncSelectWaterMark) == 0) return 0;
  const std::int32_t stamps = StoredCount(PrsGetStampCount(ctx));
  if (buffer == nullptr) return stamps + 1;
  auto* out = static_cast<char*>(buffer);
  const std::int32_t written = CapsFit(stamps + 1, CapsRoom(ctx));
  if (written == 0) return 0;
  std::fill(out, out + kCapsName64, 0);
  if (written == 1) return 1;
  PrsUndoScope keep(ctx);
  for (std::int32_t i = 0; i + 1 < written; ++i) {
    PrsLoadStamp(ctx, i);
    char* slot = out + static_cast<std::size_t>(i + 1) * kCapsName64;
    // Cleared before the kind is looked at, so a stamp of a kind not handled below gets an empty
    // name.
    std::fill(slot, slot + kCapsName64, 0);
    // The name of the stamp's kind: character stamps and printer stamps
    // carry the character name, the image kinds the image name.
    const std::uint64_t kind = CtxGetItemValue(ctx, item::kdmWmKind);
    if (kind == 1 || kind == kWatermarkKindPrinter)
      TextItemToSlot(ctx, item::wdmWmCharName, slot);
    else if (kind == 2 || kind == 3)
      TextItemToSlot(ctx, item::wdmWmImageName, slot);
  }
  return written;
}

std::int32_t CapsFoldingValues(SettingsContext* ctx, std::uint32_t, void* buffer) {
  // Without the folding unit the list is cut to its first value, 0. The 4 must not exceed the
  // entries of kFoldingValues.
  const std::int32_t n = CtxGetItemValue(ctx, item::kdmOutputOption3TypeFoldingUnit) != 0 ? 4 : 1;
  return PutValues(ctx, buffer, kFoldingValues, n);
}

std::int32_t CapsPrinterStampKinds(SettingsContext* ctx, std::uint32_t, void* buffer) {
  std::uint32_t values[std::size(kPrinterStampRows)] = {};
  std::int32_t n = 0;
  for (const PrinterStampRow& r : kPrinterStampRows)
    if (ApiIsPageControlEnabled(ctx, r.page, r.control, kControlShownAndEnabled) != 0) values[n++] = r.value;
  return PutValues(ctx, buffer, values, n);
}

std::int32_t CapsPresets(SettingsContext* ctx, std::uint32_t, void* buffer) {
  const std::int32_t n = StoredCount(PrsGetPresetCount(ctx));
  if (buffer == nullptr) return n;
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::int32_t written = CapsFit(n, CapsRoom(ctx));
  // Presets are numbered from 1 in the answer, while CapsPresetNames builds the ini keys from the
  // index that starts at 0.
  for (std::int32_t i = 0; i < written; ++i) out[i] = static_cast<std::uint32_t>(i + 1);
  return written;
}

std::int32_t CapsPresetNames(SettingsContext* ctx, std::uint32_t, void* buffer) {
  constexpr std::uint32_t kCapsPresets = 85;
  // The count comes from capability 85 under the dispatch rules, so names and numbers agree. Zero
  // or a negative answer is passed on unchanged, with or without a buffer.
  const std::int32_t n = CapsAsk(ctx, kCapsPresets, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  if (buffer == nullptr || n <= 0) return n;
  auto* out = static_cast<char*>(buffer);
  const std::int32_t written = CapsFit(n, CapsRoom(ctx));
  for (std::int32_t i = 0; i < written; ++i) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, i, 0);
    const std::u16string nameKey = std::u16string(key) + u"Name";
    WCHAR name[kPresetNameChars + 1] = {};
    IniGetString(CtxGetPrinterName(ctx), nameKey.c_str(), u"", name, kPresetNameChars, CtxGetSettingsIniPath(ctx));
    // A name longer than the slot is cut to 63 bytes.
    char* slot = out + static_cast<std::size_t>(i) * kCapsName64;
    // Leaves four bytes for each character and one for the terminator, 1041 bytes, so the whole
    // name is converted before it is cut to the slot.
    char ansi[kPresetNameChars * 4 + 1] = {};
    // A name that cannot be converted becomes empty; the other names are still delivered.
    if (!CapsTextToAnsiSlot(name, kPresetNameChars, ansi, static_cast<int>(sizeof ansi))) ansi[0] = 0;
    std::fill(slot, slot + kCapsName64, 0);
    std::copy_n(ansi, kCapsName64 - 1, slot);
  }
  return written;
}

std::int32_t CapsAuthenticationModes(SettingsContext* ctx, std::uint32_t, void* buffer) {
  // 82's answer is the highest mode offered: 0 none, 1 plain, 2 also secure.
  const std::int32_t highest = CapsAuthentication(ctx, 82, nullptr);
  // A highest mode of 0 gives an empty list, not a list holding mode 0.
  if (highest <= 0) return 0;
  constexpr std::uint32_t kModes[] = {0, 1, 2};
  // Highest mode 1 gives two values, 0 and 1. The limit of 2 keeps the count within the three
  // entries of kModes.
  return PutValues(ctx, buffer, kModes, std::min(highest, 2) + 1);
}

std::int32_t CapsLoadShareValues(SettingsContext* ctx, std::uint32_t, void* buffer) {
  const ApiTables* t = ApiTablesInUse();
  std::uint32_t values[kLoadShareRows] = {};
  std::int32_t n = 0;
  for (int i = 0; i < t->loadShareCount && n < kLoadShareRows; ++i)
    if (t->loadShare[i].offered.load() != 0) values[n++] = static_cast<std::uint32_t>(t->loadShare[i].apiValue);
  return PutValues(ctx, buffer, values, n);
}

std::int32_t CapsQualitySets(SettingsContext* ctx, std::uint32_t, void* buffer) {
  const bool sets = ApiIsItemShown(ctx, item::kdmUserPrintMacro) != 0;
  // Without the user sets the list is the lead value alone; with them it is the lead plus the
  // stored sets.
  const std::int32_t count = sets ? StoredCount(PrsGetQualityCount(ctx)) + 1 : 1;
  if (buffer == nullptr) return count;
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::int32_t written = CapsFit(count, CapsRoom(ctx));
  if (written == 0) return 0;
  out[0] = kQualitySetsLead;
  if (written == 1) return 1;
  PrsUndoScope keep(ctx);
  for (std::int32_t i = 0; i + 1 < written; ++i) {
    PrsApplyQualityIndex(ctx, i);
    // The value is read back from the setting after the set is applied, so the undo scope must be
    // open before this loop.
    out[i + 1] = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmUserPrintMacro));
  }
  return written;
}

std::int32_t CapsQualitySetNames(SettingsContext* ctx, std::uint32_t, void* buffer) {
  // Capability 271's list, fetched once: it holds at most the stored sets
  // and its lead.
  constexpr std::uint32_t kCapsQualitySets = 271;
  std::uint32_t values[kStoredListMaxCount + 1] = {};
  const std::int32_t n =
      CapsAsk(ctx, kCapsQualitySets, buffer != nullptr ? values : nullptr, kStoredListMaxCount + 1,
              CapsAskRules::HandlerOnly);
  if (buffer == nullptr || n <= 0) return n;
  auto* out = static_cast<char*>(buffer);
  // CapsRoom is read after CapsAsk ran with a room of its own, so the code counts on the caller's
  // room being in place again.
  const std::int32_t written = CapsFit(n, CapsRoom(ctx));
  bool failed = false;
  PrsUndoScope keep(ctx);
  for (std::int32_t i = 0; i < written; ++i) {
    // The index is derived from the value, not from i, so the lead is converted too. A value below
    // kUserMacroQualityFirst wraps in the unsigned subtraction and becomes a negative index after
    // the cast.
    PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(values[i] - kUserMacroQualityFirst));
    char* slot = out + static_cast<std::size_t>(i) * kCapsName64;
    if (!TextItemToSlot(ctx, item::wdmUserSetName, slot)) failed = true;
  }
  // One failed name makes the whole call answer -1, though the loop has gone on and filled the
  // remaining slots.
  return failed ? -1 : written;
}
