// Settings operations shared by the settings API's handlers.
#include "api_settings_ops.h"

#include <cstring>

#include "api_handles.h"
#include "api_rules.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_api_operation.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_readers.h"
#include "platform/win32.h"

namespace {

// These are the ends of id runs that are compared or walked as numbers, so every id between them
// is treated as a member: 96 to 102 for the margins, 211 to 226 for the actions.
enum ApiOpItem : std::uint16_t {
  kItemFirstMargin = item::kdmShiftMarginX,
  kItemLastMargin = item::kdmHFFuncSelectString,
  kItemFirstAction = item::kdmActionSecurity,
  kItemLastAction = item::kdmAction15,
};
// Margin settings whose ids lie outside the run above and so have to be cleared one by one.
constexpr std::uint16_t kMarginZeroItems[] = {537, 81, 82, 691, 692};
constexpr std::int32_t kApiWatermark = 256;
constexpr const WCHAR* kActionKey = u"kdmAction";
constexpr std::uint32_t kPackedActionKind = 5;  // unsigned 16-bit

// Status ids whose margins shift for duplex.
constexpr std::uint32_t kMarginStatusIds[] = {14, 15};

// Record offsets of the custom paper.
constexpr std::size_t kRecordPaperSize = 4;
constexpr std::size_t kRecordPaperWidth = 8;
constexpr std::size_t kRecordPaperLength = 12;

// Node kinds the resolution form knows.
constexpr std::uint16_t kFormListKind = 1;
constexpr std::uint16_t kFormCombinedKind = 8;

}  // namespace

std::uint32_t ApiGetFunc1Flags(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR path[kMaxPathChars] = {};
  ApiGetDriverIniPath(ctx->printer, path, kMaxPathChars);
  // Without a path all flags count as off, which among other things makes the watermark handler
  // refuse kind 128.
  if (path[0] == 0) return 0;
  return static_cast<std::uint32_t>(GetPrivateProfileIntW(u"KVDLAPI", u"KVDLAPIFunc1", 0, path));
}

void ApiReadJobControl(SettingsContext* ctx, std::uint32_t mask) { JcReadAttributesIfEnabled(ctx, mask); }

void ApiWriteJobControl(SettingsContext* ctx, std::uint32_t attribute) { JcWriteAttributesIfEnabled(ctx, attribute); }

// Answers 0 for an id outside the action run or without an item, 1 when the item has no ini key,
// and otherwise what the write returns.
int ApiWriteActionItem(HANDLE printer, SettingsContext* ctx, std::uint16_t setting, const WCHAR* iniPath) {
  if (setting < kItemFirstAction || setting > kItemLastAction) return 0;
  SettingsItem* item = CtxFindItem(ctx, setting);
  if (item == nullptr) return 0;
  // The DEVMODE-part action settings have no settings-ini key: nothing to write.
  if (item->storage != ItemStorage::IniKey || item->iniKey == nullptr) return 1;
  // A copy of the row under the packed name and kind: the same part, offset
  // and size, so the same bytes are written as through the row itself.
  SettingsItem packed = *item;
  packed.iniKey = kActionKey;
  packed.iniSection = nullptr;
  // The kind sits in bits 24 to 29: the mask clears these six bits and 5 is put in as 0x05000000.
  // The 64-bit constants keep the upper half of type intact.
  packed.type = (item->type & ~(std::uint64_t{0x3F} << 24)) | (std::uint64_t{kPackedActionKind} << 24);
  return SyncWriteItem(printer, ctx, &packed, iniPath);
}

int ApiGetResolutionForm(SettingsContext* ctx) {
  const ItemNode* node = ApiGetEffectiveNode(item::kdmDstResolutionW, ctx);
  if (node == nullptr) return -1;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  const void* choices = MdlNodeData(node);
  const std::int32_t count = KindIsList(kind) ? MdlCountList(choices) : 0;
  // A list node without entries or data does not count as the list form and ends at -1.
  if (kind == kFormListKind && count > 0 && choices != nullptr) return 0;
  // Only the low 16 bits of the value are tested: 0x10000 ends at -1, while 0x10001 gives 1
  // without a list and 0 with one.
  if (kind == kFormCombinedKind && (CtxGetItemValue(ctx, item::kdmDstResolutionW) & 0xFFFF) != 0)
    return count == 0 ? 1 : 0;
  return -1;
}

void ApiApplyCommand(SettingsContext* ctx, std::uint16_t code) {
  if (ctx == nullptr) return;
  if (code == 1) {
    CtxApplyPaperChange(ctx, static_cast<int>(PaperChange::PaperSetting));
  } else {
    UcfSendCommand(ctx, code);
  }
}

void ApiSetCustomPaperFromRecord(SettingsContext* ctx, const BYTE* record) {
  if (ctx == nullptr || ctx->block == nullptr || record == nullptr) return;
  std::uint32_t paper = 0;
  std::uint16_t width = 0, length = 0;
  // The values are copied bytewise because a byte pointer promises no alignment. Width and length
  // take two bytes each, although their offsets lie four apart.
  std::memcpy(&paper, record + kRecordPaperSize, sizeof paper);
  std::memcpy(&width, record + kRecordPaperWidth, sizeof width);
  std::memcpy(&length, record + kRecordPaperLength, sizeof length);
  CtxSetItemValue(ctx, item::dmPaperSize, paper);
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx->block);
  // DEVMODE measures paper in tenths of a millimetre, so 2100 means 210 mm.
  dm->dmPaperWidth = static_cast<SHORT>(width);
  dm->dmPaperLength = static_cast<SHORT>(length);
  // The field bits declare the paper by its dimensions and withdraw the size code, even though
  // setting 8 was written above. Done last, this decides the three bits whatever the earlier
  // setting call did to them.
  dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
}

// Looks in the settings ini, not in the context, since the watermark handlers save there and put
// the context back.
int ApiHasWorkingWatermark(SettingsContext* ctx) {
  const WCHAR* field = CtxGetItemName(ctx, item::kdmWmKind);
  if (field == nullptr) return 0;
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, kApiWatermark, ctx);
  WCHAR kind[kStoredValueChars] = {};
  IniGetString(section, field, u"", kind, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  // Any character counts as a kind, even a value of "0"; the number itself is not examined.
  return kind[0] != 0 ? 1 : 0;
}

std::uint32_t ApiGetColourProfileCount(SettingsContext* ctx) {
  UcfApiCountRequest request{};
  // The count is used only if the operation reports success, so a failed call gives 0 whatever it
  // left in the request.
  return UcfApiOperation(ctx, UcfApiCmmCount, &request) != 0 ? request.count : 0;
}

int ApiSelectColourProfile(SettingsContext* ctx, std::int32_t index, WCHAR* name) {
  if (name == nullptr) return 0;
  UcfApiNameRequest request{index, name, 0};
  return UcfApiOperation(ctx, UcfApiCmmName, &request);
}

int ApiIsMarginShiftForDuplex(SettingsContext* ctx, std::uint32_t statusId, const void*) {
  bool margins = false;
  for (std::uint32_t id : kMarginStatusIds) margins = margins || id == statusId;
  // Setting 67 is looked up only for a margin status, and any value other than 0 counts as on.
  return margins && CtxGetItemValue(ctx, item::kdmFuncSelectMargin) != 0 ? 1 : 0;
}

void ApiClearMarginItems(SettingsContext* ctx) {
  // The shift direction goes back to its model default, while the margins themselves become 0.
  CtxSetItemValue(ctx, item::kdmShiftDir, MdlGetItemDefault(item::kdmShiftDir, ctx));
  for (std::uint16_t id = kItemFirstMargin; id <= kItemLastMargin; ++id) CtxSetItemValue(ctx, id, 0);
  for (std::uint16_t id : kMarginZeroItems) CtxSetItemValue(ctx, id, 0);
}

void ApiClearMarginsIfOff(SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
}
