// Driver items set by field name for kvdlhost print (see print_settings.h).
#include "print_settings.h"

#include <cerrno>
#include <cstdlib>

#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "host.h"
#include "printer_context.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// The item of a field name: ids 1-1560 and 10001-10434.
SettingsItem* FindItemByName(SettingsContext* ctx, const std::u16string& name) {
  for (std::uint32_t id = 1; id <= 10434; id = id == 1560 ? 10001 : id + 1) {
    const WCHAR* n = CtxGetItemName(ctx, static_cast<std::uint16_t>(id));
    if (n && name == n) return CtxFindItem(ctx, static_cast<std::uint16_t>(id));
  }
  return nullptr;
}

// A decimal or 0x hex number; false for anything else or above 64 bits.
bool ParseNumber(const std::string& text, long long& out) {
  if (text.empty() || text.size() > 24) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}

// The range a number kind holds.
bool KindRange(ValueKind kind, long long& lo, long long& hi) {
  switch (kind) {
    case ValueKind::Signed8: lo = INT8_MIN, hi = INT8_MAX; return true;
    case ValueKind::Signed16: lo = INT16_MIN, hi = INT16_MAX; return true;
    case ValueKind::Word32: lo = INT32_MIN, hi = UINT32_MAX; return true;
    case ValueKind::Unsigned8: lo = 0, hi = UINT8_MAX; return true;
    case ValueKind::Unsigned16: lo = 0, hi = UINT16_MAX; return true;
    case ValueKind::Unsigned32: lo = 0, hi = UINT32_MAX; return true;
    default:
      if (!IsBitKind(kind)) return false;
      lo = 0, hi = 1;
      return true;
  }
}

// Sets one item; an empty result on success, else why not.
std::string SetItem(SettingsContext* ctx, const plat::player::SettingValue& s) {
  SettingsItem* item = FindItemByName(ctx, plat::FromUtf8(s.name));
  if (!item) return "no item is named " + s.name;
  if (CtxIsSecretItem(item->id)) return "item " + s.name + " is secret and cannot be set here";
  if (ItemTypePart(item->type) != ItemPart::Devmode) return "item " + s.name + " is not kept in the DEVMODE";
  ValueKind kind = ItemTypeKind(item->type);
  if (IsTextKind(kind)) {
    std::u16string text = plat::FromUtf8(s.value);
    if ((text.size() + 1) * (IsNarrowTextKind(kind) ? 1 : 2) > ItemTypeSize(item->type))
      return "value '" + s.value + "' is too long for item " + s.name;
    if (!CtxSetItemText(ctx, item, text.c_str())) return "item " + s.name + " has no storage";
    return "";
  }
  long long lo = 0, hi = 0, value = 0;
  if (!KindRange(kind, lo, hi)) return "item " + s.name + " does not take a value";
  if (!ParseNumber(s.value, value)) return "value '" + s.value + "' of item " + s.name + " is not a number";
  if (value < lo || value > hi) return "value " + s.value + " is outside the range of item " + s.name;
  std::uint64_t stored = static_cast<std::uint64_t>(value) & (hi > INT32_MAX ? 0xFFFFFFFFu : ~std::uint64_t{0});
  if (item->side && item->side->valueMap && !CtxIsValueMapped(ctx, item, stored))
    return "value " + s.value + " is outside the value map of item " + s.name;
  if (!CtxGetItemAddress(ctx, item)) return "item " + s.name + " has no storage in the DEVMODE";
  CtxWriteItemValue(ctx, item, stored);
  return "";
}

}  // namespace

bool ApplyPrintSettings(const std::string& printer, std::vector<BYTE>& devmode,
                        const std::vector<plat::player::SettingValue>& settings, std::vector<std::string>& read,
                        std::string& error) {
  std::vector<BYTE> result;
  int rc = WithSettings(printer, PRINTER_ACCESS_USE, CallerKindDocNoUi, [&](SettingsContext* ctx, HANDLE) {
    if (!devmode.empty() && !DmMergePrivateSized(ctx, devmode.data(), devmode.size(), DmMergeTake)) {
      error = "the DEVMODE cannot be merged into the settings of " + printer;
      return kFailed;
    }
    for (const auto& s : settings) {
      error = SetItem(ctx, s);
      if (!error.empty()) {
        // A refused value is the setting's own fault: no error of a call
        // made on the way (a file looked for and not found) goes with it.
        SetLastError(ERROR_SUCCESS);
        return kFailed;
      }
    }
    // The DEVMODE as it leaves the library: secret items cleared.
    result.assign(ctx->block, ctx->block + kDmTotalSize);
    CtxClearSecretItems(ctx, result.data(), result.size());
    // Read back from that DEVMODE, as a driver will read it.
    if (!DmMergePrivateSized(ctx, result.data(), result.size(), DmMergeTake)) {
      error = "the DEVMODE cannot be read back";
      return kFailed;
    }
    read.clear();
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const auto& s = settings[i];
      // Each item once, at its last setting.
      bool later = false;
      for (std::size_t j = i + 1; j < settings.size(); ++j) later = later || settings[j].name == s.name;
      if (later) continue;
      SettingsItem* item = FindItemByName(ctx, plat::FromUtf8(s.name));
      ValueKind kind = ItemTypeKind(item->type);
      if (IsTextKind(kind)) {
        read.push_back(s.name + "=" + s.value);
        continue;
      }
      long long lo = 0, hi = 0;
      KindRange(kind, lo, hi);
      std::uint64_t v = CtxReadItemValue(ctx, item);
      long long shown = lo < 0 ? static_cast<long long>(static_cast<std::int32_t>(v)) : static_cast<long long>(v);
      read.push_back(s.name + "=" + std::to_string(shown));
    }
    return kOk;
  });
  if (rc != kOk) {
    if (error.empty()) error = "the settings of " + printer + " cannot be opened";
    return false;
  }
  devmode = std::move(result);
  return true;
}

}  // namespace kvdlhost
