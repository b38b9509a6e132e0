// The colour-matching profile list and its transfer through the add-profile
// page's controls.
#include "code64/settings/jobsettings/ucf_cmm_list.h"

#include <algorithm>
#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/ucf_selection_items.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutText;

std::int32_t ReadCounter(SettingsContext* ctx, const WCHAR* key, std::int32_t missing) {
  return static_cast<std::int32_t>(IniGetInt(IniGetCmmSection(ctx), key, missing, CtxGetSettingsIniPath(ctx)));
}

std::u16string Decimal(std::int64_t n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// A profile's two keys and the controls that carry them.
struct ProfileField {
  std::int16_t control;
  const WCHAR* key;
};
constexpr ProfileField kProfileFields[] = {{kCmmNameControl, u"kdmColorMatchingMode"},
                                           {kCmmFileControl, u"wdmColorProfilePath"}};

void LoadProfile(SettingsContext* ctx, std::int32_t index, bool bySymbol) {
  if (index >= UcfGetCmmCount(ctx)) index = 0;
  WCHAR section[kCmmFieldChars] = {};
  UcfFormatCmmSection(ctx, section, kCmmFieldChars, index);
  for (const ProfileField& f : kProfileFields) {
    SettingsItem* item = UcfCmmControlItem(ctx, f.control, bySymbol);
    if (item == nullptr) continue;
    WCHAR text[kCmmFieldChars] = {};
    if (index >= 0) IniGetString(section, f.key, u"", text, kCmmFieldChars, CtxGetSettingsIniPath(ctx));
    CtxSetItemText(ctx, item, text);
  }
}

}  // namespace

SettingsItem* UcfCmmControlItem(SettingsContext* ctx, std::int16_t controlId, bool bySymbol) {
  PageDescriptor* page = CtxFindPage(ctx, kCmmAddProfilePage);
  ControlEntry* control = page != nullptr ? CtxFindControlById(ctx, page, controlId) : nullptr;
  if (control == nullptr) return nullptr;
  if (!bySymbol && control->item != nullptr) return control->item;
  return CtxFindItemBySymbol(ctx, control->symbol);
}

std::int32_t UcfGetCmmDefault(SettingsContext* ctx) { return ReadCounter(ctx, u"CmmDefault", 4); }
std::int32_t UcfGetCmmMax(SettingsContext* ctx) { return ReadCounter(ctx, u"CmmMax", kCmmProfileLimit); }

std::int32_t UcfGetCmmCapacity(SettingsContext* ctx) {
  return std::clamp(UcfGetCmmMax(ctx), 0, kCmmProfileLimit);
}

// A count beyond the capacity would name profiles no value or string id
// can stand for.
std::int32_t UcfGetCmmCount(SettingsContext* ctx) {
  return std::clamp(ReadCounter(ctx, u"CmmCount", 0), 0, UcfGetCmmCapacity(ctx));
}

void UcfSetCmmCount(SettingsContext* ctx, std::int32_t count) {
  IniWriteString(IniGetCmmSection(ctx), u"CmmCount", Decimal(count).c_str(), CtxGetSettingsIniPath(ctx));
}

void UcfFormatCmmSection(SettingsContext* ctx, WCHAR* buffer, std::size_t chars, std::int32_t index) {
  std::u16string name = u"ColorMatching" + Decimal(index);
  name += Bounded(IniGetCmmSection(ctx), kLanguageCodeChars);
  if (buffer != nullptr && chars > 0) PutText(buffer, chars, std::u16string_view(name).substr(0, chars - 1));
}

void UcfLoadCmmProfile(SettingsContext* ctx, std::int32_t index) { LoadProfile(ctx, index, false); }
void UcfSelectCmmProfile(SettingsContext* ctx, std::int32_t index) { LoadProfile(ctx, index, true); }

void UcfSaveCmmProfile(SettingsContext* ctx, std::int32_t index) {
  if (index < 0 || index >= UcfGetCmmCount(ctx)) return;
  WCHAR section[kCmmFieldChars] = {};
  UcfFormatCmmSection(ctx, section, kCmmFieldChars, index);
  for (const ProfileField& f : kProfileFields) {
    SettingsItem* item = UcfCmmControlItem(ctx, f.control, false);
    if (item == nullptr) continue;
    WCHAR text[kCmmFieldChars] = {};
    CtxGetItemText(ctx, item, text, kCmmFieldChars);
    IniWriteString(section, f.key, text, CtxGetSettingsIniPath(ctx));
  }
}

// A negative index (nothing selected) removes nothing: moving every profile
// down one would lose profile 0.
void UcfDeleteCmmProfile(SettingsContext* ctx, std::int32_t index) {
  const std::int32_t n = UcfGetCmmCount(ctx);
  if (index < 0 || index >= n) return;
  for (std::int32_t j = index + 1; j < n; ++j) {
    UcfLoadCmmProfile(ctx, j);
    UcfSaveCmmProfile(ctx, j - 1);
  }
  UcfSetCmmCount(ctx, n - 1);
}

std::int32_t UcfCmmIndexOfValue(SettingsContext* ctx, std::int64_t value) {
  const std::int64_t index = value - kCmmFirstValue;
  return index >= 0 && index < UcfGetCmmCount(ctx) ? static_cast<std::int32_t>(index) : -1;
}

std::int32_t UcfCmmIndexOfItem(SettingsContext* ctx, std::uint16_t itemId) {
  return UcfCmmIndexOfValue(ctx, static_cast<std::int64_t>(CtxGetItemValue(ctx, itemId)));
}

std::int32_t UcfCurrentCmmIndex(SettingsContext* ctx) {
  PageDescriptor* page = CtxFindPage(ctx, kCmmSelectorPage);
  const ControlEntry* selector = page != nullptr ? CtxFindControlById(ctx, page, kCmmSelectorControl) : nullptr;
  SettingsItem* item = selector != nullptr ? CtxFindItemBySymbol(ctx, selector->symbol) : nullptr;
  if (item == nullptr) return -1;
  return UcfCmmIndexOfValue(ctx, static_cast<std::int32_t>(CtxReadItemValue(ctx, item)));
}

void UcfSaveCmmSelection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const int slot = CmmSelectionSlot(ctx);
  if (slot < 0) return;
  const CmmSelectionItem& s = kCmmSelectionItems[slot];
  ctx->work->cmmRemembered[slot] = static_cast<BYTE>(CtxGetItemValue(ctx, s.itemId));
  ctx->work->cmmRememberedMask = static_cast<BYTE>(ctx->work->cmmRememberedMask | s.maskBit);
}
