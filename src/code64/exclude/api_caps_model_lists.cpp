// The list capabilities read from the model: names of the allowed values,
// paper sizes, resolutions, print methods, emulations, print areas, mark
// paper, colour modes, finishing positions, macros, toner save, intents and
// colour-matching modes with the user's colour profiles.
#include <algorithm>

#include "api_caps_dispatch.h"
#include "api_caps_list_handlers.h"
#include "api_caps_list_kit.h"
#include "api_caps_lists.h"
#include "api_choices.h"
#include "api_handles.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "platform/win32.h"

namespace {

// Answers capability queries that return lists: codes, values, ANSI names and dimensions read from
// the model, with closing values or colour profiles added where a query has them. A handler takes
// its setting directly or from a table keyed by capability id, may first ask another capability or
// a rule whether the function is there, and then calls a list helper with the room of the running
// call. The colour-mode and matching queries change settings for a moment, so they create a guard
// before the first read and leave the restoring to its destructor.
constexpr std::uint32_t kFunc1ColourModeAll = 0x2;  // bit 1: 255 closes the colour modes
constexpr std::uint32_t kColourModeAll = 255;
// CapsMatchingModes numbers the profiles upward from here: profile 0 is 200, profile 3 is 203.
constexpr std::uint32_t kFirstProfileValue = 200;
constexpr std::int32_t kProfileNameChars = 64;
// Order matters: CapsTonerSaveValues settles on the first of these pages that has the selecting
// item.
constexpr std::int16_t kTonerSavePages[] = {1006, 1029};
constexpr std::uint64_t kVariantWithoutEmulations = 1;

// Name lists read from all choices of a setting, in the model readers' form.
std::int32_t AllChoiceCodes(SettingsContext* ctx, std::uint16_t* out, std::int32_t capacity, std::uint16_t setting) {
  // The choice reader takes no capacity, so the count must be known before out may be handed to
  // it.
  const int count = ApiListChoiceCodes(ctx, nullptr, setting, 0);
  if (out == nullptr || count < 0) return count;
  if (count <= capacity) return ApiListChoiceCodes(ctx, out, setting, 0);
  // More choices than room: through a scratch array of the full count.
  auto* all = static_cast<std::uint16_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::uint16_t)));
  if (all == nullptr) return -1;
  const int n = ApiListChoiceCodes(ctx, all, setting, 0);
  // With 12 choices and a capacity of 5, all 12 go to the scratch array and 5 are copied out. A
  // failed read stays -1, and the array is still freed below.
  const std::int32_t written = n < 0 ? -1 : std::min(n, capacity);
  if (written > 0) std::copy_n(all, written, out);
  MemFree(all);
  return written;
}

std::int32_t AllChoiceNames(SettingsContext* ctx, WCHAR* out, std::int32_t capacity, std::int32_t width,
                            std::uint16_t setting) {
  const int count = ApiListChoiceNames(ctx, nullptr, width, setting, 0);
  if (out == nullptr || count < 0) return count;
  if (count <= capacity) return ApiListChoiceNames(ctx, out, width, setting, 0);
  // Names stand at a fixed stride of width characters, whatever their length: 12 names of width 64
  // need 768 characters. The copy below therefore moves whole slots, never parts of a name.
  const std::size_t chars = static_cast<std::size_t>(count) * static_cast<std::size_t>(width);
  auto* all = static_cast<WCHAR*>(MemAllocZero(chars * sizeof(WCHAR)));
  if (all == nullptr) return -1;
  const int n = ApiListChoiceNames(ctx, all, width, setting, 0);
  const std::int32_t written = n < 0 ? -1 : std::min(n, capacity);
  if (written > 0) std::copy_n(all, static_cast<std::size_t>(written) * static_cast<std::size_t>(width), out);
  MemFree(all);
  return written;
}

// Capabilities that name the allowed values of a setting.
struct AllowedNamesRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
  // Used twice by the helper: as the bytes of each ANSI slot in the caller's buffer and as the
  // UTF-16 characters asked per name.
  int width;
  // Must list the same choices in the same order as names. ListAllowedValueNames fails when the
  // two counts differ and takes a name by the position of its code, so a mismatched pair would
  // give wrong names.
  CapsCodeList codes;
  CapsNameList names;
};
// Capabilities 5 and 127 read the same setting through the same lists and differ only in slot
// width, 64 against 260 bytes.
const AllowedNamesRow kAllowedNamesRows[] = {
    {3, item::dmDefaultSource, kCapsName24, MdlListSourceTrayIds, MdlListSourceTrayNames},
    {5, item::kdmMediaType, kCapsName64, AllChoiceCodes, AllChoiceNames},
    {127, item::kdmMediaType, kCapsName260, AllChoiceCodes, AllChoiceNames},
    {7, item::kdmOutputTrayID, kCapsName64, AllChoiceCodes, AllChoiceNames},
    {16, item::kdmOutPaperSize, kCapsName64, MdlListChoiceCodes, MdlListChoiceNames},
};

// Capabilities that answer a setting's model codes as they are.
struct CodeListRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
};
constexpr CodeListRow kCodeListRows[] = {
    {47, 173},  // kdmExtPrintArea
    {266, 177},  // kdmPrintMacro
    {268, 178},  // kdmBalanceMacro
};
// The same settings as 266 and 268, whose codes and these names both follow the setting's allowed
// model codes, so name i belongs to code i. An empty list differs: the name helper answers -1 for
// it.
constexpr CodeListRow kMacroNameRows[] = {
    {267, 177},
    {269, 178},
};

// Capabilities that list finishing positions when a capability (0: none) or
// a setting (0: none) says the function is there; a code failure gives 0.
struct FinishingRow {
  std::uint32_t capabilityId;
  std::uint32_t askCapability;   // its answer must be non-zero
  std::uint16_t offeredSetting;  // must be offered
  std::uint16_t setting;
};
// Capability 66 depends on the answer of capability 40 and skips the offered test; 109 has no
// capability to ask and depends on its offered setting instead.
constexpr FinishingRow kFinishingRows[] = {
    {66, 40, 0, 121},                    // staple types
    {67, 41, 0, 120},                    // punch types
    {109, 0, item::kdmFunc2SelectEdgeCorner, item::kdmCornerPosi},  // corner positions
};

// A linear search where the first matching row wins. An unknown id gives null, which the handlers
// turn into an answer of 0.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::uint32_t id) {
  for (const Row& r : rows)
    if (r.capabilityId == id) return &r;
  return nullptr;
}

int Offered(SettingsContext* ctx, std::uint16_t setting) {
  return ApiIsItemOffered(ctx, setting, 0, kApiTestDisabled);
}

// Model codes where a failure answers 0.
std::int32_t CodesOrNone(SettingsContext* ctx, std::uint32_t* out, std::uint16_t setting, std::int32_t room) {
  // Callers add further entries to this count. Without the change of -1 to 0, a failed code list
  // plus one closing value would add up to 0 and hide that value.
  const std::int32_t n = CapsModelCodes(ctx, out, setting, room);
  return n < 0 ? 0 : n;
}

// 277 to 279 answer only while colour matching (capability 276) answers
// neither 0 nor -1; the question runs under the dispatch rules.
bool ColourMatchingOn(SettingsContext* ctx) {
  constexpr std::uint32_t kColourMatching = 276;
  const std::int32_t r = CapsAsk(ctx, kColourMatching, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  return r != 0 && r != -1;
}

// The items of the colour-profile controls, which reading a profile fills:
// their texts, their marks, the modified flag and the change-flag word are
// put back after the walk.
class ProfileItemsKeep {
 public:
  explicit ProfileItemsKeep(SettingsContext* ctx) : ctx_(ctx) {
    for (int i = 0; i < 2; ++i) {
      // A control without an item leaves a null here; the destructor tests the same index and
      // skips it too.
      item_[i] = UcfCmmControlItem(ctx, i == 0 ? kCmmNameControl : kCmmFileControl, true);
      if (item_[i] == nullptr) continue;
      CtxGetItemText(ctx, item_[i], text_[i], kCmmFieldChars);
      flags_[i] = item_[i]->flags;
    }
    if (ctx->work != nullptr) {
      modified_ = ctx->work->modified;
      changeFlags_ = ctx->work->changeFlags;
    }
  }
  ~ProfileItemsKeep() {
    for (int i = 0; i < 2; ++i) {
      if (item_[i] == nullptr) continue;
      // The text goes back first, then the flags and the context's marks, so that whatever this
      // write does to them is overwritten by the saved values.
      CtxSetItemText(ctx_, item_[i], text_[i]);
      item_[i]->flags = flags_[i];
    }
    if (ctx_->work != nullptr) {
      ctx_->work->modified = modified_;
      ctx_->work->changeFlags = changeFlags_;
    }
  }
  // A copy would write the saved texts and marks back a second time at the end of its own scope.
  ProfileItemsKeep(const ProfileItemsKeep&) = delete;
  ProfileItemsKeep& operator=(const ProfileItemsKeep&) = delete;

 private:
  SettingsContext* ctx_;
  SettingsItem* item_[2] = {};
  std::uint64_t flags_[2] = {};
  WCHAR text_[2][kCmmFieldChars] = {};
  std::int32_t modified_ = 0;
  std::uint32_t changeFlags_ = 0;
};

}  // namespace

std::int32_t CapsAllowedNames(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  const AllowedNamesRow* row = FindRow(kAllowedNamesRows, capabilityId);
  if (row == nullptr) return 0;
  // The values come from the allowed-value list, the names from the row's readers, matched by
  // code. A setting with no allowed values is answered with -1, unlike the 0 for an unknown
  // capability.
  return ListAllowedValueNames(ctx, capabilityId, static_cast<char*>(buffer), row->setting, row->width, row->codes,
                               row->names, CapsRoom(ctx));
}

std::int32_t CapsColourValues(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  constexpr std::uint32_t kColourPrinting = 8;
  // Capability 8 decides first: when it answers 0, dmColor is not listed at all, for a count or
  // for a fill.
  if (CapsAsk(ctx, kColourPrinting, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly) == 0) return 0;
  return ListAllowedValues(ctx, capabilityId, static_cast<std::uint32_t*>(buffer), item::dmColor, CapsRoom(ctx));
}

std::int32_t CapsPaperCodes(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  // MdlListChoiceCodes delivers 16-bit codes, while the caller's buffer has 32-bit elements; the
  // helper reads into a scratch array and widens each code.
  return ListModelCodes32(ctx, capabilityId, static_cast<std::uint32_t*>(buffer), item::dmPaperSize, MdlListChoiceCodes,
                          CapsRoom(ctx));
}

std::int32_t CapsPaperNames(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  // Each name takes a full 64-byte slot, so three names fill 192 bytes. One name that cannot be
  // converted into its slot makes the whole answer -1.
  return ListModelNamesAnsi(ctx, capabilityId, static_cast<char*>(buffer), kCapsName64, item::dmPaperSize,
                            MdlListChoiceNames, CapsRoom(ctx));
}

std::int32_t CapsPaperDimensions(SettingsContext* ctx, std::uint32_t, void* buffer) {
  const std::int32_t count = MdlListPaperDimensions(ctx, nullptr, 0, item::dmPaperSize);
  if (buffer == nullptr || count < 0) return count;
  // The reader receives the limit in the unit its own null call counted in, so the count can be
  // compared with the room directly.
  return MdlListPaperDimensions(ctx, static_cast<std::int32_t*>(buffer), CapsFit(count, CapsRoom(ctx)),
                                item::dmPaperSize);
}

std::int32_t CapsResolutionCodes(SettingsContext* ctx, std::uint32_t, void* buffer) {
  const std::int32_t count = MdlListResolutionCodes(ctx, nullptr, 0);
  if (buffer == nullptr || count < 0) return count;
  return MdlListResolutionCodes(ctx, static_cast<std::int32_t*>(buffer), CapsFit(count, CapsRoom(ctx)));
}

std::int32_t CapsPrintMethods(SettingsContext* ctx, std::uint32_t, void* buffer) {
  // The companion-tool marks record what is installed; they stay.
  const CompanionTools tools = RegReadCompanionTools(ctx);
  // Each mark is written in both directions, so a tool that has since been removed loses its mark
  // too. This happens for the count as well as for the fill, before the codes are listed.
  if (tools.jobBinder != 0)
    CtxSetJBInstalledOn(ctx);
  else
    CtxSetJBInstalledOff(ctx);
  if (tools.preview != 0)
    CtxSetVLInstalledOn(ctx);
  else
    CtxSetVLInstalledOff(ctx);
  return CapsModelCodes(ctx, static_cast<std::uint32_t*>(buffer), item::kdmPrnMethod, CapsRoom(ctx));
}

std::int32_t CapsEmulations(SettingsContext* ctx, std::uint32_t, void* buffer) {
  if (CtxGetConstNumber(ctx, DrvConstDriverType) == kVariantWithoutEmulations) {
    // Set before returning, because -1 alone is also what a failed code list gives; the error
    // recorded for this handle tells the caller which case it is.
    SetApiLastError(ApiHandleOfContext(ctx), KvdlErrNotThisModel);
    return -1;
  }
  return CapsModelCodes(ctx, static_cast<std::uint32_t*>(buffer), item::kdmEmulation, CapsRoom(ctx));
}

std::int32_t CapsModelCodeList(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  const CodeListRow* row = FindRow(kCodeListRows, capabilityId);
  if (row == nullptr) return 0;
  // A failure passes through as -1 here, where CapsFinishingCodes would answer 0.
  return CapsModelCodes(ctx, static_cast<std::uint32_t*>(buffer), row->setting, CapsRoom(ctx));
}

std::int32_t CapsMacroNames(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  const CodeListRow* row = FindRow(kMacroNameRows, capabilityId);
  if (row == nullptr) return 0;
  // Mode 0 finds the string id through the value-string table, and the last matching entry names
  // the code. A code without an entry leaves its slot as the caller passed it.
  return ListChoiceNamesByStringId(ctx, capabilityId, static_cast<char*>(buffer), row->setting, kCapsName64, 0,
                                   CapsRoom(ctx));
}

std::int32_t CapsMarkPaperTypes(SettingsContext* ctx, std::uint32_t, void* buffer) {
  constexpr std::uint32_t kMarkSources = 23;
  if (CapsAsk(ctx, kMarkSources, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly) == 0) return 0;
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::int32_t room = CapsRoom(ctx);
  const ItemNode* node = MdlFindItemNode(item::kdmMarkPaperType, ctx);
  if (node == nullptr || RuleIsDisabled(node, 0, ctx) != 0) {
    // Without its own setting: the two values 1, 0.
    constexpr std::uint32_t kFixed[] = {1, 0};
    if (out == nullptr) return 2;
    // With room for one element only the leading 1 is written.
    const std::int32_t written = CapsFit(2, room);
    std::copy_n(kFixed, written, out);
    return written;
  }
  const std::int32_t codes = CapsModelCodes(ctx, nullptr, item::kdmMarkPaperType, kCapsRoomUnknown);
  if (out == nullptr) return codes < 0 ? 2 : codes + 1;
  if (codes < 0) return -1;
  const std::int32_t written = CapsFit(codes + 1, room);
  // A 0 closes the codes when there is room. Three codes with room 4 give the codes, a 0 in out[3]
  // and the answer 4; with room 3 the codes fill the buffer and the 0 is dropped.
  const std::int32_t got = CapsModelCodes(ctx, out, item::kdmMarkPaperType, std::min(codes, written));
  if (got < 0) return -1;
  if (got >= written) return got;
  out[got] = 0;
  return got + 1;
}

std::int32_t CapsColourModes(SettingsContext* ctx, std::uint32_t, void* buffer) {
  // Must stand before the code list is read, so that the count and the fill are both taken with
  // kdmAdjustMode switched from 1 to 0.
  CapsAdjustModeOff adjust(ctx);
  auto* out = static_cast<std::uint32_t*>(buffer);
  const bool closeWithAll = (ApiGetFunc1Flags(ctx) & kFunc1ColourModeAll) != 0;
  const std::int32_t codes = CodesOrNone(ctx, nullptr, item::kdmColorMode, kCapsRoomUnknown);
  const std::int32_t count = codes + (closeWithAll ? 1 : 0);
  if (out == nullptr) return count;
  const std::int32_t written = CapsFit(count, CapsRoom(ctx));
  // The codes take the room first and 255 comes last. Four codes with the flag set count as 5:
  // room 5 puts 255 in out[4], room 4 returns just the codes.
  const std::int32_t got = codes > 0 ? CodesOrNone(ctx, out, item::kdmColorMode, std::min(codes, written)) : 0;
  if (!closeWithAll || got >= written) return got;
  out[got] = kColourModeAll;
  return got + 1;
}

std::int32_t CapsFinishingCodes(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  const FinishingRow* row = FindRow(kFinishingRows, capabilityId);
  if (row == nullptr) return 0;
  if (row->askCapability != 0 &&
      CapsAsk(ctx, row->askCapability, nullptr, kCapsRoomUnknown, CapsAskRules::HandlerOnly) == 0)
    return 0;
  if (row->offeredSetting != 0 && Offered(ctx, row->offeredSetting) == 0) return 0;
  // A failed code list looks the same to the caller as a function that is not there: both are 0.
  return CodesOrNone(ctx, static_cast<std::uint32_t*>(buffer), row->setting, CapsRoom(ctx));
}

std::int32_t CapsTonerSaveValues(SettingsContext* ctx, std::uint32_t, void* buffer) {
  std::int16_t page = 0;
  // The page == 0 test stops the search at the first hit, so the second page is tried only when
  // the first lacks the item. That same page then decides below whether kdmTonerSave can be
  // chosen.
  for (std::int16_t p : kTonerSavePages)
    if (page == 0 && ApiIsItemOnPage(ctx, item::kdmFuncSelectTonerSave, p) != 0) page = p;
  if (page == 0) return 0;
  auto* out = static_cast<std::uint32_t*>(buffer);
  if (ApiIsItemOnPage(ctx, item::kdmTonerSave, page) != 0)
    return CapsModelCodes(ctx, out, item::kdmTonerSave, CapsRoom(ctx));
  // Not to be chosen there: the current value alone.
  if (out != nullptr && CapsFit(1, CapsRoom(ctx)) == 0) return 0;
  // The list has one element here, so the count query answers 1 as well; only a buffer without
  // room was answered with 0 above.
  if (out != nullptr) out[0] = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmTonerSave));
  return 1;
}

std::int32_t CapsIntentCodes(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  // 277 lists kdmICMType; the other id this handler serves, 278, lists kdmICMIntent.
  const std::uint16_t setting = capabilityId == 277 ? item::kdmICMType : item::kdmICMIntent;
  if (!ColourMatchingOn(ctx)) return 0;
  return CodesOrNone(ctx, static_cast<std::uint32_t*>(buffer), setting, CapsRoom(ctx));
}

std::int32_t CapsIntentNames(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  if (!ColourMatchingOn(ctx)) return 0;
  // Mode 1 takes the value id itself as the string id and stops at the first matching entry. The
  // names follow the allowed codes of kdmICMIntent, the order in which 278 lists them.
  const std::int32_t n = ListChoiceNamesByStringId(ctx, capabilityId, static_cast<char*>(buffer), item::kdmICMIntent,
                                                   kCapsName64, 1, CapsRoom(ctx));
  // The helper gives -1 for an empty list and for a name that does not convert. Both become 0, so
  // slots may already be filled when the answer is 0.
  return n < 0 ? 0 : n;
}

std::int32_t CapsMatchingModes(SettingsContext* ctx, std::uint32_t, void* buffer) {
  CapsAdjustModeOff adjust(ctx);
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::int32_t codes = CodesOrNone(ctx, nullptr, item::kdmColorMatchingMode, kCapsRoomUnknown);
  // The cap is applied while the count is still unsigned, so a very large one cannot turn negative
  // in the cast: 0xFFFFFFFF becomes 32767.
  const auto profiles = static_cast<std::int32_t>(std::min<std::uint32_t>(ApiGetColourProfileCount(ctx), 0x7FFF));
  if (out == nullptr) return codes + profiles;
  const std::int32_t written = CapsFit(codes + profiles, CapsRoom(ctx));
  std::int32_t at = codes > 0 ? CodesOrNone(ctx, out, item::kdmColorMatchingMode, std::min(codes, written)) : 0;
  // Profiles follow directly after the codes actually written. Five codes and three profiles with
  // room 7 give the five codes, then 200 and 201, and the answer 7.
  for (std::int32_t i = 0; i < profiles && at < written; ++i) out[at++] = kFirstProfileValue + static_cast<std::uint32_t>(i);
  return at;
}

std::int32_t CapsMatchingNames(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  CapsAdjustModeOff adjust(ctx);
  auto* out = static_cast<char*>(buffer);
  const std::int32_t room = CapsRoom(ctx);
  std::int32_t names = ListChoiceNamesByStringId(ctx, capabilityId, nullptr, item::kdmColorMatchingMode, kCapsName64, 1,
                                                 kCapsRoomUnknown);
  // The helper answers -1 for a setting without codes; counting that as 0 keeps the profile names
  // in the answer.
  if (names < 0) names = 0;
  const auto profiles = static_cast<std::int32_t>(std::min<std::uint32_t>(ApiGetColourProfileCount(ctx), 0x7FFF));
  if (out == nullptr) return names + profiles;
  const std::int32_t written = CapsFit(names + profiles, room);
  if (names > 0) {
    const std::int32_t got = ListChoiceNamesByStringId(ctx, capabilityId, out, item::kdmColorMatchingMode, kCapsName64,
                                                       1, std::min(names, written));
    names = got < 0 ? 0 : got;
  }
  // Each profile name into its own slot; a name that does not convert fails
  // the answer but keeps the other names. Reading a profile fills the
  // profile controls' settings: they are put back.
  if (profiles == 0 || names >= written) return names;
  // Created only once at least one profile will be read, and before the first
  // ApiSelectColourProfile, because its constructor saves the texts that call replaces.
  ProfileItemsKeep keep(ctx);
  bool failed = false;
  std::int32_t at = names;
  for (std::int32_t i = 0; i < profiles && at < written; ++i, ++at) {
    // Declared inside the loop so each turn starts from zeros and cannot carry over the previous
    // profile's name. The extra element leaves a terminator after 64 characters.
    WCHAR name[kProfileNameChars + 1] = {};
    // Index i is the profile that CapsMatchingModes lists as 200 + i.
    ApiSelectColourProfile(ctx, i, name);
    // The position counts the model names too: after five of them the first profile name starts at
    // byte 320.
    char* slot = out + static_cast<std::size_t>(at) * kCapsName64;
    if (!CapsTextToAnsiSlot(name, kProfileNameChars, slot, kCapsName64)) failed = true;
  }
  // The failure is reported only after the walk, so the remaining slots are filled even when the
  // answer is -1.
  return failed ? -1 : at;
}
