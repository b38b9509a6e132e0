// Item synchronisation with printer data and the settings ini: single items,
// packed groups, whole areas and the custom-media values.
#include "code64/settings/jobsettings/item_sync.h"

#include <cstring>
#include <new>
#include <optional>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_read.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/ucf_events.h"
#include "platform/profile/profile_scope.h"
#include "platform/text/text.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/ini_write_batch.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/sync_item_answers.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"

namespace {

enum : std::uint16_t {
  kItemActionFirst = item::kdmActionSecurity,
  kItemActionLast = item::kdmAction15,
  kItemChapterFirst = item::wdmChapterNum,
  kItemChapterLast = item::wdmChapterUseTray8,
  kItemSpecialFirst = item::wdmSpecial1,
  kItemSpecialLast = item::wdmSpecial16,
  kItemSpecialFuncFirst = item::wdmSpecial1Func0,
  kItemSpecialFuncLast = item::wdmSpecial2Func7,
  kItemLockInfoFirst = item::wdmLock000Info,
  kItemLockInfoLast = item::wdmLock015Info,
  kItemCustomFuncFirst = item::wdmCustomFunc0,
  kItemCustomFuncLast = item::wdmCustomFunc31,
  kItemCustomMediaFirst = item::wdmCustomMediaDataNum,
  kItemCustomMediaLast = item::wdmMedia16NameCharSet,
  kItemFontFirst = item::kdmFontTableNum,
  kItemFontLast = item::kdmOptionFont,
  kItemLockInfo = item::kdmLockInfoLockInfo,  // kdmLockInfo: 10386 to 10417
  kItemLockInfoEnd = item::kdmLockInfoLockSmallPaperTray,
  kItemLock000Bits = item::kdmLock000InfoBitDefault,  // kdmLock000InfoBit: 10418 to 10425
  kItemLock000BitsEnd = item::kdmLock000InfoBitResolution,
  kItemLock001Bits = item::kdmLock001InfoBitColor,  // kdmLock001InfoBit: 10426 to 10433
  kItemLock001BitsEnd = item::kdmLock001InfoBit7,
  kItemDeviceFirst = item::kdmServerLogCode,
  kItemDeviceLast = item::kdmLockDstResolutionBoth,
};

// Rows of the item table the walks visit: from kdmMachineID's row, after the
// public DEVMODE fields, without the private header texts and flag bytes
// (kdmIniFileName to kdmBidiFunc).
constexpr int kFirstSyncRow = ItemRowOfId(item::kdmMachineID);
constexpr int kHeaderRowFirst = ItemRowOfId(item::kdmIniFileName);
constexpr int kHeaderRowLast = ItemRowOfId(item::kdmBidiFunc);

// Feature bits: the first user function, the custom media.
constexpr int kFeatureBitCustomMedia = 12;
// Caller kinds that never read settings-ini items.
constexpr std::uint32_t kNoIniCallerKinds = 0x3010000u;
// Command the lock module takes when the lock items are loaded.
constexpr std::uint32_t kEventSaveItem = 4;
constexpr std::uint32_t kEventLoadItem = 5;
constexpr std::uint32_t kEventAreaLoaded = 18;
constexpr std::uint32_t kEventAreaSaved = 23;

// Ini numbers are read into 15 characters and a terminator.
constexpr DWORD kIniNumberChars = 16;
// Absent clearable texts are told from empty ones by a default this much
// longer than the field.
constexpr std::uint32_t kAbsentMarkExtra = 9;

// Custom-media printer data.
constexpr const WCHAR* kCustomMediaNumValue = u"CustomMediaDataNum";
constexpr const WCHAR* kCustomMediaDataValue = u"CustomMediaData";
constexpr std::uint32_t kCustomMediaNameBytes = 260;
struct CustomMediaRecord {
  std::uint32_t quotient;
  std::uint32_t charSet;
  char name[kCustomMediaNameBytes];
};
static_assert(sizeof(CustomMediaRecord) == 268);

// A packed group of bit items kept in one printer-data value.
struct PackedGroup {
  std::uint16_t first;
  std::uint16_t last;
  std::uint32_t kind;
  const WCHAR* name;
};
constexpr PackedGroup kLockGroups[] = {
    {kItemLockInfo, kItemLockInfoEnd, static_cast<std::uint32_t>(ValueKind::Unsigned32), u"kdmLockInfo"},
    {kItemLock000Bits, kItemLock000BitsEnd, static_cast<std::uint32_t>(ValueKind::Unsigned8), u"kdmLock000InfoBit"},
    {kItemLock001Bits, kItemLock001BitsEnd, static_cast<std::uint32_t>(ValueKind::Unsigned8), u"kdmLock001InfoBit"},
};
// The locked resolution code has no key of its own; printer data keeps it
// under its field name, as it keeps the packed lock values.
constexpr const WCHAR* kLockedResolutionValue = u"kdmLockDstResolutionBoth";
constexpr const WCHAR* kActionPackedName = u"kdmAction";
constexpr std::uint32_t kActionPackedKind = static_cast<std::uint32_t>(ValueKind::Unsigned16);

bool InRange(std::uint64_t id, std::uint16_t first, std::uint16_t last) { return id >= first && id <= last; }

// The group whose run holds the item, or null. The runs follow each other,
// so an id outside them all is told by one range.
const PackedGroup* LockGroupOf(std::uint64_t id) {
  static_assert(kItemLockInfoEnd + 1 == kItemLock000Bits && kItemLock000BitsEnd + 1 == kItemLock001Bits);
  if (!InRange(id, kItemLockInfo, kItemLock001BitsEnd)) return nullptr;
  for (const PackedGroup& g : kLockGroups) {
    if (InRange(id, g.first, g.last)) return &g;
  }
  return nullptr;
}

ValueKind KindOf(const SettingsItem* item) { return ItemTypeKind(item->type); }
ItemPart PartOf(const SettingsItem* item) { return ItemTypePart(item->type); }

// The locked resolution code while it is kept in printer data.
bool IsLockedResolution(const SettingsItem* item) {
  return item->id == item::kdmLockDstResolutionBoth && item->storage == ItemStorage::WithPart &&
         item->iniKey == nullptr;
}
bool IsStoredText(ValueKind k) { return k >= ValueKind::NarrowText && k <= ValueKind::Buffer2; }

// Bytes of a number item in printer data.
std::uint32_t StoredNumberBytes(ValueKind k) {
  switch (k) {
    case ValueKind::Signed8:
    case ValueKind::Unsigned8:
      return 1;
    case ValueKind::Signed16:
    case ValueKind::Unsigned16:
      return 2;
    default:
      return 4;
  }
}

// The item with another key and kind for the time of one access.
class PackedAccess {
 public:
  PackedAccess(SettingsItem* item, const WCHAR* name, std::uint32_t kind)
      : item_(item), key_(item->iniKey), type_(item->type) {
    item->iniKey = name;
    item->type = (type_ & ~(std::uint64_t{0x3F} << 24)) | (std::uint64_t{kind & 0x3F} << 24);
  }
  ~PackedAccess() { Restore(); }
  PackedAccess(const PackedAccess&) = delete;
  PackedAccess& operator=(const PackedAccess&) = delete;
  void Restore() {
    item_->iniKey = key_;
    item_->type = type_;
  }

 private:
  SettingsItem* item_;
  const WCHAR* key_;
  std::uint64_t type_;
};

const WCHAR* SectionOf(SettingsContext* ctx, const SettingsItem* item) {
  return item->iniSection != nullptr ? item->iniSection : CtxGetPrinterName(ctx);
}

// Whether any feature module can answer an event of the context.
bool ModulesAnswer(SettingsContext* ctx) {
  return CtxSeams().ucfSendEvent != nullptr && ctx->work->hookList.rows != nullptr && ctx->work->hookList.count > 0;
}

// Mode 2's question of a row: asks the modules about it. Without a module
// only the chapter items pass, and a secret item never does. True when the
// row is vetoed.
bool AskVetoForIni(SettingsContext* ctx, SettingsItem* item, std::uint32_t event) {
  bool vetoed;
  if (ModulesAnswer(ctx)) {
    UcfSyncItemEvent payload{kSyncModeIni, item, 0};
    SeamSendEvent(ctx, event, &payload);
    vetoed = payload.veto != 0;
  } else {
    vetoed = !InRange(item->id, kItemChapterFirst, kItemChapterLast);
  }
  return vetoed || CtxIsSecretItem(item->id) || item->side == nullptr || item->side->name == nullptr;
}

// Mode 2: a row that passes the question (asked now, or a row of the kept
// answers, which all pass) is kept in the settings ini under its field name
// from now on. True when the row is vetoed.
bool VetoedForIni(SettingsContext* ctx, SettingsItem* item, std::uint32_t event, bool passed) {
  if (!passed && AskVetoForIni(ctx, item, event)) return true;
  item->storage = ItemStorage::IniKey;
  item->iniKey = item->side->name;
  return false;
}

// The rows a walk visits: every row of the table from `first`, or in mode 2
// only the rows of the kept answers that pass.
class WalkRows {
 public:
  WalkRows(SettingsContext* ctx, int first, std::uint32_t mode, std::uint32_t event)
      : first_(first), end_(ctx->items->count) {
    // The kept rows come through a local: no call is given the walk's own
    // address, so the compiler may keep its fields in registers for the loop.
    SyncPassedRows passed{};
    kept_ = mode == kSyncModeIni && SyncKeptPassedRows(ctx, event, AskVetoForIni, &passed);
    if (kept_) {
      passed_ = passed;
      end_ = passed_.count;
    }
  }
  bool Kept() const { return kept_; }
  // The row of the k-th visit, or -1 for a kept row before `first`.
  int Begin() const { return kept_ ? 0 : first_; }
  int End() const { return end_; }
  int Row(int k) const { return !kept_ ? k : passed_.rows[k] >= first_ ? passed_.rows[k] : -1; }

 private:
  int first_;
  int end_;
  bool kept_ = false;
  SyncPassedRows passed_{};
};

// Whether a context may read settings-ini items of the DEVMODE and work
// record.
bool ReadsIniItems(SettingsContext* ctx) {
  return ctx->work->buildType != 1 && (ctx->work->callerKind & kNoIniCallerKinds) == 0;
}

// A zeroed buffer for a stored value: the record's transfer buffer for small
// values, else a temporary one.
class TransferBuffer {
 public:
  TransferBuffer(SettingsContext* ctx, std::uint32_t size) {
    JobSide* side = JobSideOf(ctx);
    if (side != nullptr && size <= kSyncTransferBytes) {
      data_ = side->transfer;
    } else {
      data_ = static_cast<BYTE*>(MemAllocZero(size));
      owned_ = true;
    }
    if (data_ != nullptr && !owned_) std::memset(data_, 0, size);
  }
  ~TransferBuffer() {
    if (owned_) MemFree(data_);
  }
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;
  BYTE* get() { return data_; }

 private:
  BYTE* data_ = nullptr;
  bool owned_ = false;
};

// Terminates a text item inside its field.
void TerminateText(SettingsContext* ctx, const SettingsItem* item) {
  BYTE* addr = CtxGetItemAddress(ctx, item);
  std::uint32_t size = ItemTypeSize(item->type);
  if (addr == nullptr || size == 0) return;
  ValueKind k = KindOf(item);
  if (IsWideTextKind(k) && size >= sizeof(WCHAR)) {
    std::memset(addr + (size & ~1u) - sizeof(WCHAR), 0, sizeof(WCHAR));
  } else if (IsNarrowTextKind(k)) {
    addr[size - 1] = 0;
  }
}

// An ini number as its kind reads it: a decimal with an optional sign as far
// as digits go (letters give 0), cut to the kind's width.
std::uint32_t ParseIniNumber(const WCHAR* text, const SettingsItem* item) {
  std::int64_t value = 0;
  int i = 0;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0');
  if (negative) value = -value;
  std::uint32_t bytes;
  switch (KindOf(item)) {
    case ValueKind::Signed8:
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value)));
    case ValueKind::Signed16:
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
    case ValueKind::Unsigned8:
      return static_cast<std::uint8_t>(value);
    case ValueKind::Unsigned16:
      return static_cast<std::uint16_t>(value);
    case ValueKind::Word32:
    case ValueKind::Unsigned32:
      return static_cast<std::uint32_t>(value);
    default:
      bytes = ItemTypeSize(item->type);
      if (bytes == 1) return static_cast<std::uint8_t>(value);
      if (bytes == 2) return static_cast<std::uint16_t>(value);
      if (bytes == 4) return static_cast<std::uint32_t>(value);
      return 0;
  }
}

// An item's number as ini text: a decimal, signed unless the kind is
// unsigned (bit kinds read as 0 or 1).
void FormatIniNumber(WCHAR* out, std::size_t chars, SettingsContext* ctx, const SettingsItem* item) {
  if (chars == 0) return;
  const auto value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
  const ValueKind k = KindOf(item);
  const bool isUnsigned = k == ValueKind::Unsigned8 || k == ValueKind::Unsigned16 || k == ValueKind::Unsigned32;
  const bool negative = !isUnsigned && static_cast<std::int32_t>(value) < 0;
  std::uint32_t magnitude = negative ? 0u - value : value;
  // At most ten digits ("4294967295").
  WCHAR digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<WCHAR>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t pos = 0;
  if (negative && pos + 1 < chars) out[pos++] = u'-';
  while (count > 0 && pos + 1 < chars) out[pos++] = digits[--count];
  out[pos] = 0;
}

DWORD IniRead(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buf, DWORD chars, const WCHAR* path,
              SyncSectionImage* image) {
  if (image != nullptr) {
    int n = IniImageGetString(key, def, buf, static_cast<int>(chars), image->text, &image->readPos);
    return n > 0 ? static_cast<DWORD>(plat::WLen(buf)) : 0;
  }
  return IniGetString(section, key, def, buf, chars, path);
}

// Characters an ini text of the item holds (without the terminator).
std::uint32_t TextChars(const SettingsItem* item) {
  std::uint32_t size = ItemTypeSize(item->type);
  return IsWideTextKind(KindOf(item)) ? size / 2 : size;
}

bool IsDeviceRow(const SettingsItem* item) {
  return PartOf(item) == ItemPart::Device || PartOf(item) == ItemPart::None;
}

// The context's room for its save batches, made on its first save; null
// without the job settings' record or when it cannot be made (the batch
// then uses buffers of its own).
IniWriteRoom* SaveRoomOf(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr) return nullptr;
  if (side->iniRoom == nullptr) side->iniRoom = new (std::nothrow) IniWriteRoom();
  return side->iniRoom;
}

int SaveSeam(SettingsContext* ctx, int area, std::uint32_t flags) {
  return ctx != nullptr ? SyncSaveArea(ctx->printer, ctx, area, flags) : 0;
}

}  // namespace

int SyncIsClearableTextItem(std::uint64_t itemId) {
  return itemId == item::kdmCopyProtectChar || itemId == item::wdmAuthenticationUserName ? 1 : 0;
}

int QstIsDeviceItem(const SettingsItem* item) {
  return item != nullptr && InRange(item->id, kItemDeviceFirst, kItemDeviceLast) &&
                 !TblIsValueAllowedAt(5, static_cast<std::int32_t>(item->id))
             ? 1
             : 0;
}

int QstIsCustomMediaItem(const SettingsItem* item) {
  return item != nullptr && InRange(item->id, kItemCustomMediaFirst, kItemCustomMediaLast) ? 1 : 0;
}

// ---- Single items ----

int SyncReadPrinterItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, std::uint32_t mode,
                        void* importRecord) {
  if (ctx == nullptr || item == nullptr) return 0;
  if (item->iniKey == nullptr || CtxIsSecretItem(item->id)) return 1;
  ValueKind k = KindOf(item);
  bool text = IsStoredText(k);
  std::uint32_t size = text ? ItemTypeSize(item->type) : IsBitKind(k) ? 4 : StoredNumberBytes(k);
  if (size == 0) return 1;
  TransferBuffer buf(ctx, size < 4 ? 4 : size);
  if (buf.get() == nullptr) return 0;
  int ok;
  if ((mode & kSyncModeImport) != 0 && importRecord != nullptr) {
    auto import = CtxSeams().prnImportValueViaCallback;
    DWORD valueType = item->id == item::kdmLogging ? REG_DWORD : REG_BINARY;
    ok = import != nullptr ? import(printer, importRecord, item->iniKey, buf.get(), size, valueType) : 0;
  } else {
    ok = PrnGetData(printer, buf.get(), size, item->iniKey);
  }
  if (!ok) return 0;
  if (text) {
    CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(buf.get()));
    TerminateText(ctx, item);
  } else {
    std::uint32_t value = 0;
    std::memcpy(&value, buf.get(), size);
    CtxWriteItemValue(ctx, item, value);
  }
  return 1;
}

int SyncReadIniItem(SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath, SyncSectionImage* image) {
  if (ctx == nullptr || item == nullptr) return 0;
  if (item->iniKey == nullptr || CtxIsSecretItem(item->id)) return 1;
  if (image == nullptr && !IniIsDrivePath(iniPath)) return 1;
  const WCHAR* section = SectionOf(ctx, item);
  ValueKind k = KindOf(item);
  if (IsBufferKind(k)) return 1;
  if (!IsStoredText(k) && !(k >= ValueKind::Text13 && k <= ValueKind::Text15)) {
    WCHAR text[kIniNumberChars] = {};
    if (IniRead(section, item->iniKey, u"", text, kIniNumberChars, iniPath, image) == 0 || text[0] == 0) return 1;
    CtxWriteItemValue(ctx, item, ParseIniNumber(text, item));
    return 1;
  }
  std::uint32_t chars = TextChars(item);
  bool clearable = SyncIsClearableTextItem(item->id) != 0;
  // Held so that they are freed however the read ends (an ini read that
  // runs out of memory throws).
  MemBlock<WCHAR> textBlock(static_cast<WCHAR*>(MemAllocZero((chars + 1) * sizeof(WCHAR))));
  MemBlock<WCHAR> absentBlock(
      clearable ? static_cast<WCHAR*>(MemAllocZero((chars + kAbsentMarkExtra + 1) * sizeof(WCHAR))) : nullptr);
  WCHAR* text = textBlock.get();
  WCHAR* absent = absentBlock.get();
  // Without its buffers the item would read as absent: the transfer fails
  // instead, through the export's guard.
  if (text == nullptr || (clearable && absent == nullptr)) throw std::bad_alloc();
  if (clearable) {
    for (std::uint32_t i = 0; i < chars + kAbsentMarkExtra; ++i) absent[i] = u'*';
  }
  DWORD got = IniRead(section, item->iniKey, clearable ? absent : u"", text, chars + 1, iniPath, image);
  bool isAbsent = clearable && got == chars && std::memcmp(text, absent, chars * sizeof(WCHAR)) == 0;
  if (clearable ? !isAbsent : got != 0) CtxSetItemText(ctx, item, text);
  return 1;
}

int SyncWritePrinterItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item) {
  if (ctx == nullptr || item == nullptr) return 0;
  if (item->iniKey == nullptr || CtxIsSecretItem(item->id)) return 1;
  ValueKind k = KindOf(item);
  DWORD type = item->id == item::kdmLogging ? REG_DWORD : REG_BINARY;
  if (IsStoredText(k)) {
    const BYTE* addr = CtxGetItemAddress(ctx, item);
    if (addr == nullptr) return 0;
    return PrnSetData(printer, addr, ItemTypeSize(item->type), type, item->iniKey);
  }
  auto value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)};
  return PrnSetData(printer, bytes, IsBitKind(k) ? 4 : StoredNumberBytes(k), type, item->iniKey);
}

namespace {

// The ini text of an item into an image, a write batch (among its
// section's keys, or apart: written on its own after them), or the file
// itself.
int WriteIniItemTo(SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath, SyncSectionImage* image,
                   IniWriteBatch* batch, bool apart = false) {
  if (ctx == nullptr || item == nullptr) return 0;
  if (item->iniKey == nullptr || CtxIsSecretItem(item->id)) return 1;
  if (image == nullptr && !IniIsDrivePath(iniPath)) return 1;
  ValueKind k = KindOf(item);
  if (IsBufferKind(k)) return 1;
  // A number's text fits the stack, and so does a text of up to a scratch
  // text's characters; a longer field gets a buffer of its own. The text
  // starts empty, as an item without storage leaves it.
  WCHAR number[kIniNumberChars] = {};
  WCHAR shortText[kScratchTextChars];
  WCHAR* text = number;
  if (IsTextKind(k)) {
    const std::uint32_t chars = TextChars(item) + 1;
    text = chars <= kScratchTextChars ? shortText : static_cast<WCHAR*>(MemAllocZero(chars * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    text[0] = 0;
    CtxGetItemText(ctx, item, text, chars);
  } else {
    FormatIniNumber(number, kIniNumberChars, ctx, item);
  }
  int ok = 1;
  if (image != nullptr) {
    ok = IniImageAppendKey(&image->length, item->iniKey, text, image->text, image->capacity);
  } else if (batch != nullptr && apart) {
    batch->AddApart(SectionOf(ctx, item), item->iniKey, text);
  } else if (batch != nullptr) {
    batch->Add(SectionOf(ctx, item), item->iniKey, text);
  } else {
    ok = IniWriteString(SectionOf(ctx, item), item->iniKey, text, iniPath);
  }
  if (text != number && text != shortText) MemFree(text);
  return ok != 0 ? 1 : 0;
}

}  // namespace

int SyncWriteIniItem(HANDLE, SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath,
                     SyncSectionImage* image) {
  return WriteIniItemTo(ctx, item, iniPath, image, nullptr);
}

int SyncWriteItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath) {
  if (ctx == nullptr || item == nullptr) return 0;
  if (IsDeviceRow(item) && item->storage == ItemStorage::WithPart) return SyncWritePrinterItem(printer, ctx, item);
  if (item->storage == ItemStorage::IniKey) return SyncWriteIniItem(printer, ctx, item, iniPath, nullptr);
  return 1;
}

int SyncReadHelpFileName(WCHAR* buf, int size, SettingsContext* ctx) {
  if (buf == nullptr || size <= 0 || ctx == nullptr) return 0;
  buf[0] = 0;
  if (!PrnGetData(ctx->printer, buf, static_cast<DWORD>(size) * sizeof(WCHAR), u"HelpFileName")) return 0;
  // A stored value need not be terminated within the buffer.
  buf[size - 1] = 0;
  return 1;
}

// ---- Packed groups ----

int LockLoadPackedGroup(HANDLE printer, SettingsContext* ctx, SettingsItem* first, SyncStore store,
                        std::uint32_t kind, const WCHAR* packedName, std::uint16_t firstId, std::uint16_t lastId) {
  if (ctx == nullptr || first == nullptr) return 0;
  const WCHAR* iniPath = CtxGetSettingsIniPath(ctx);
  int ok;
  {
    PackedAccess packed(first, packedName, kind);
    // A read that finds nothing leaves the item as it was: it succeeds only
    // when the value is there.
    if (store == SyncStore::PrinterData) {
      ok = SyncReadPrinterItem(printer, ctx, first, 0, nullptr);
    } else {
      WCHAR probe[kIniNumberChars] = {};
      ok = IniIsDrivePath(iniPath) &&
                   IniGetString(SectionOf(ctx, first), packedName, u"", probe, kIniNumberChars, iniPath) > 0
               ? SyncReadIniItem(ctx, first, iniPath, nullptr)
               : 0;
    }
  }
  if (ok) return 1;
  // Rebuilt from the single values, then kept under the packed name.
  for (std::uint32_t id = firstId; id <= lastId; ++id) {
    SettingsItem* item = CtxFindItem(ctx, static_cast<std::uint16_t>(id));
    if (item == nullptr) continue;
    if (store == SyncStore::PrinterData) {
      SyncReadPrinterItem(printer, ctx, item, 0, nullptr);
    } else {
      SyncReadIniItem(ctx, item, iniPath, nullptr);
    }
  }
  LockSavePackedGroup(printer, ctx, first, store, kind, packedName);
  return 1;
}

namespace {

// A packed group saved into the settings ini at a path already found, or
// into printer data.
int SavePackedGroupAt(HANDLE printer, SettingsContext* ctx, SettingsItem* first, SyncStore store,
                      std::uint32_t kind, const WCHAR* packedName, const WCHAR* iniPath) {
  if (ctx == nullptr || first == nullptr) return 0;
  PackedAccess packed(first, packedName, kind);
  return store == SyncStore::PrinterData ? SyncWritePrinterItem(printer, ctx, first)
                                         : SyncWriteIniItem(printer, ctx, first, iniPath, nullptr);
}

}  // namespace

int LockSavePackedGroup(HANDLE printer, SettingsContext* ctx, SettingsItem* first, SyncStore store,
                        std::uint32_t kind, const WCHAR* packedName) {
  if (ctx == nullptr || first == nullptr) return 0;
  const WCHAR* iniPath = store == SyncStore::PrinterData ? nullptr : CtxGetSettingsIniPath(ctx);
  return SavePackedGroupAt(printer, ctx, first, store, kind, packedName, iniPath);
}

// ---- Custom media ----

void PrsResetCustomMedia(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  CtxSetItemValue(ctx, kItemCustomMediaFirst, CtxGetItemValue(ctx, item::wdmCustomMediaMaxNum));
  for (const CustomMediaRow* row = TblGetCustomMedia(); row->slot != 0; ++row) {
    CtxSetItemValue(ctx, row->quotItem, 1);
    CtxSetItemText(ctx, CtxFindItem(ctx, row->nameItem), u"");
    CtxSetItemValue(ctx, row->charSetItem, 0);
  }
}

namespace {

// Rows of the stored custom-media table: the slots the table knows, at most
// wdmCustomMediaMaxNum.
std::uint32_t CustomMediaRows(SettingsContext* ctx) {
  std::uint32_t slots = 0;
  for (const CustomMediaRow* row = TblGetCustomMedia(); row->slot != 0; ++row) ++slots;
  auto max = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::wdmCustomMediaMaxNum));
  return max < slots ? max : slots;
}

}  // namespace

int PrsLoadCustomMedia(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  std::uint16_t used = 0;
  if (!PrnGetData(printer, &used, sizeof used, kCustomMediaNumValue)) return 0;
  std::uint32_t rows = CustomMediaRows(ctx);
  if (rows == 0) return 0;
  auto* records = static_cast<CustomMediaRecord*>(MemAllocZero(rows * sizeof(CustomMediaRecord)));
  if (records == nullptr) return 0;
  int ok = PrnGetData(printer, records, rows * sizeof(CustomMediaRecord), kCustomMediaDataValue);
  if (ok) {
    CtxSetItemValue(ctx, kItemCustomMediaFirst, used);
    const CustomMediaRow* row = TblGetCustomMedia();
    for (std::uint32_t i = 0; i < rows; ++i, ++row) {
      const CustomMediaRecord& r = records[i];
      WCHAR name[kCustomMediaNameBytes + 1] = {};
      StrAnsiToWideN(name, kCustomMediaNameBytes + 1, r.name, kCustomMediaNameBytes);
      CtxSetItemValue(ctx, row->quotItem, r.quotient);
      CtxSetItemText(ctx, CtxFindItem(ctx, row->nameItem), name);
      CtxSetItemValue(ctx, row->charSetItem, r.charSet);
    }
  }
  MemFree(records);
  return ok;
}

int PrsSaveCustomMedia(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  auto used = static_cast<std::uint16_t>(CtxGetItemValue(ctx, kItemCustomMediaFirst));
  std::uint32_t rows = CustomMediaRows(ctx);
  auto* records = static_cast<CustomMediaRecord*>(MemAllocZero((rows != 0 ? rows : 1) * sizeof(CustomMediaRecord)));
  if (records == nullptr) return 0;
  const CustomMediaRow* row = TblGetCustomMedia();
  for (std::uint32_t i = 0; i < rows; ++i, ++row) {
    CustomMediaRecord& r = records[i];
    r.quotient = static_cast<std::uint32_t>(CtxGetItemValue(ctx, row->quotItem));
    r.charSet = static_cast<std::uint32_t>(CtxGetItemValue(ctx, row->charSetItem));
    WCHAR name[kCustomMediaNameBytes + 1] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, row->nameItem), name, kCustomMediaNameBytes + 1);
    StrWideToAnsiN(r.name, kCustomMediaNameBytes, name, kCustomMediaNameBytes);
  }
  int ok = PrnSetBinaryData(printer, &used, sizeof used, kCustomMediaNumValue);
  ok = PrnSetBinaryData(printer, records, rows * sizeof(CustomMediaRecord), kCustomMediaDataValue) && ok;
  MemFree(records);
  return ok ? 1 : 0;
}

// ---- Areas ----

int SyncLoadAreaEx(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t mode, void* importRecord) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 1;
  EnvDriverMutexScope lock(ctx);
  const WCHAR* iniPath = CtxGetSettingsIniPath(ctx);
  bool readsIni = ReadsIniItems(ctx);
  SettingsItem* actionRow = nullptr;
  bool userFunctions = false;
  bool customMediaDone = false;
  bool customMedia = EnvTestFeatureBit(kFeatureBitCustomMedia) != 0;
  bool rememberLocks = false;

  // The walk reads the settings ini key by key under the driver mutex, which
  // every writer of the file takes; its own writes (a packed group rebuilt
  // from its single keys) go through the profile calls, which end what a
  // scope holds, and the modules are only asked whether an item is theirs.
  // So it takes the file's state once (profile_scope.h) rather than looking
  // at it again for every key.
  std::optional<plat::ProfileReadScope> oneLook(std::in_place);
  const WalkRows walk(ctx, kFirstSyncRow, mode, kEventLoadItem);
  for (int k = walk.Begin(); k < walk.End(); ++k) {
    const int row = walk.Row(k);
    if (row < 0 || (row >= kHeaderRowFirst && row <= kHeaderRowLast)) continue;
    SettingsItem* item = &ctx->items->rows[row];
    std::uint64_t id = item->id;
    if (mode == kSyncModeIni && VetoedForIni(ctx, item, kEventLoadItem, walk.Kept())) continue;
    if (area != SyncAreaAll && static_cast<int>(PartOf(item)) != area) continue;

    // Groups handled apart.
    if (InRange(id, kItemSpecialFirst, kItemSpecialLast)) {
      int bit = static_cast<int>(id - kItemSpecialFirst);
      if (PartOf(item) == ItemPart::Work && EnvTestFeatureBit(bit)) userFunctions = true;
      continue;
    }
    if (InRange(id, kItemSpecialFuncFirst, kItemSpecialFuncLast)) {
      CtxWriteItemValue(ctx, item, EnvTestFeatureBit(static_cast<int>(id - kItemSpecialFuncFirst)) ? 1 : 0);
      continue;
    }
    // The lock-info items are never read; reaching the first asks the
    // feature modules to remember the locked values once the walk is done:
    // the lock bits come later in the walk, and the values the modules
    // remember are the locked ones, not the stored ones.
    if (InRange(id, kItemLockInfoFirst, kItemLockInfoLast)) {
      if (id == kItemLockInfoFirst) rememberLocks = true;
      continue;
    }

    if (PartOf(item) == ItemPart::Devmode || PartOf(item) == ItemPart::Work) {
      if (item->storage != ItemStorage::IniKey || !readsIni) continue;
      if (InRange(id, kItemActionFirst, kItemActionLast)) {
        if (id == kItemActionFirst) actionRow = item;
        continue;
      }
      SyncReadIniItem(ctx, item, iniPath, nullptr);
      continue;
    }
    // Device-record rows.
    if (item->storage == ItemStorage::WithPart) {
      if (const PackedGroup* g = LockGroupOf(id)) {
        if (id == g->first) LockLoadPackedGroup(printer, ctx, item, SyncStore::PrinterData, g->kind, g->name, g->first, g->last);
        continue;
      }
      if (customMedia && InRange(id, kItemCustomMediaFirst, kItemCustomMediaLast)) {
        if (!customMediaDone) PrsLoadCustomMedia(printer, ctx);
        customMediaDone = true;
        continue;
      }
      if (IsLockedResolution(item)) {
        PackedAccess named(item, kLockedResolutionValue, static_cast<std::uint32_t>(KindOf(item)));
        SyncReadPrinterItem(printer, ctx, item, mode, importRecord);
        continue;
      }
      SyncReadPrinterItem(printer, ctx, item, mode, importRecord);
    } else if (item->storage == ItemStorage::IniKey && readsIni) {
      SyncReadIniItem(ctx, item, iniPath, nullptr);
    }
  }

  if (actionRow != nullptr) {
    LockLoadPackedGroup(printer, ctx, actionRow, SyncStore::Ini, kActionPackedKind, kActionPackedName,
                        kItemActionFirst, kItemActionLast);
  }
  // The modules told of the loaded area may change files: reads look again.
  oneLook.reset();
  UcfSyncLoadedEvent loaded{static_cast<std::uint64_t>(static_cast<std::int64_t>(area)), mode};
  SeamSendEvent(ctx, kEventAreaLoaded, &loaded);
  if (CtxIsDefaultLocked(ctx)) LockReadDefaultData(printer, ctx);
  if (userFunctions) {
    LockLoadUserFunctions(ctx);
    LockLoadSettingsSwitch(ctx);
  }
  if (rememberLocks) LockApplyLockedValues(printer, ctx);
  return 1;
}

int SyncLoadArea(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t mode) {
  return SyncLoadAreaEx(printer, ctx, area, mode, nullptr);
}

namespace {

// A row an area save outside mode 2 passes over at once: a row of another
// area, or one that stores nothing. Outside mode 2 nothing on the way
// changes a row's storage, and a row writes only through the ini key, a
// packed lock group, the locked resolution or, for a device row, printer
// data.
inline bool PassedOverInArea(const SettingsItem* item, int area) {
  if (static_cast<int>(PartOf(item)) != area) return true;
  return item->storage != ItemStorage::IniKey &&
         !(item->storage == ItemStorage::WithPart &&
           (IsDeviceRow(item) || LockGroupOf(item->id) != nullptr || item->id == item::kdmLockDstResolutionBoth));
}

// One save of an area. The settings ini's path is looked up under the lock,
// unless the caller found it for an earlier area of the same save (then
// `foundIniPath` is the context's path buffer, which every lookup fills).
int SaveAreaAt(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t flags, const WCHAR* foundIniPath) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  std::uint32_t mode = flags & ~kSyncSaveAll;
  bool ok = true;
  const WCHAR* iniPath = foundIniPath;
  {
    EnvDriverMutexScope lock(ctx);
    if (iniPath == nullptr) iniPath = CtxGetSettingsIniPath(ctx);
    bool customMedia = EnvTestFeatureBit(kFeatureBitCustomMedia) != 0;
    bool changedOnly = ctx->work->buildType == 0 && area == SyncAreaDevice && ctx->work->openSnapshot != nullptr &&
                       (flags & kSyncSaveAll) == 0;
    bool withoutLogCodes = CtxIsRemotePrinter(ctx) && CtxGetItemValue(ctx, item::kdmServerLogCode) == 0;
    SettingsItem* actionRow = nullptr;
    IniWriteBatch iniWrites(iniPath, SaveRoomOf(ctx));

    // Outside mode 2 every test before the area's only passes rows over, so
    // a row of another area (most of the table), or one that stores nothing,
    // is passed over first. Such a walk visits the table in order (only mode
    // 2 keeps rows), so the rows passed over are stepped across in a loop of
    // their own, which calls nothing.
    const bool areaFirst = mode != kSyncModeIni && area != SyncAreaAll;
    const WalkRows walk(ctx, 0, mode, kEventSaveItem);
    const bool stepsOver = areaFirst && !walk.Kept();
    for (int k = walk.Begin(); k < walk.End(); ++k) {
      if (stepsOver) {
        while (k < walk.End() && PassedOverInArea(&ctx->items->rows[k], area)) ++k;
        if (k == walk.End()) break;
      }
      SettingsItem* item = &ctx->items->rows[walk.Row(k)];
      // A walk that steps across has tested this row already.
      if (areaFirst && !stepsOver && PassedOverInArea(item, area)) continue;
      std::uint64_t id = item->id;
      if ((mode & kSyncSaveCustomFuncs) != 0 && !InRange(id, kItemCustomFuncFirst, kItemCustomFuncLast)) continue;
      if ((mode & kSyncSaveDeviceOnly) != 0 && !QstIsDeviceItem(item) &&
          !(customMedia && QstIsCustomMediaItem(item) && item->storage == ItemStorage::IniKey)) {
        continue;
      }
      if (mode == kSyncModeIni && VetoedForIni(ctx, item, kEventSaveItem, walk.Kept())) continue;
      if (area != SyncAreaAll && static_cast<int>(PartOf(item)) != area) continue;
      if (InRange(id, kItemFontFirst, kItemFontLast)) continue;
      // The chapter items go with the chapter list: one this context left
      // as the settings ini held it is not written back over what another
      // process stored since (the list itself follows at event 23).
      if ((flags & kSyncSaveAll) == 0 && item->storage == ItemStorage::IniKey && UcfChapterItemAsStored(ctx, item)) {
        continue;
      }
      if (const PackedGroup* g = LockGroupOf(id); g != nullptr && item->storage == ItemStorage::WithPart) {
        if (id == g->first && !LockSavePackedGroup(printer, ctx, item, SyncStore::PrinterData, g->kind, g->name)) {
          ok = false;
        }
        continue;
      }
      if (withoutLogCodes && (id == item::kdmLogCodeUse || id == item::kdmLogCode)) continue;
      if (changedOnly && IsDeviceRow(item)) {
        const BYTE* live = CtxGetItemAddress(ctx, item);
        const BYTE* old = CtxGetSnapshotItemAddress(ctx, item);
        bool same = IsBitKind(KindOf(item))
                        ? CtxReadItemValue(ctx, item) == CtxReadSnapshotItemValue(ctx, item)
                        : live != nullptr && old != nullptr && std::memcmp(live, old, ItemTypeSize(item->type)) == 0;
        if (same) continue;
      }
      if (InRange(id, kItemActionFirst, kItemActionLast)) {
        if (id == kItemActionFirst) actionRow = item;
        continue;
      }
      if (IsLockedResolution(item)) {
        PackedAccess named(item, kLockedResolutionValue, static_cast<std::uint32_t>(KindOf(item)));
        if (!SyncWritePrinterItem(printer, ctx, item)) ok = false;
        continue;
      }
      // The settings ini's keys are written once per section after the loop.
      // The rest goes to printer data when SyncWriteItem would send it there;
      // it writes no other row.
      if (item->storage == ItemStorage::IniKey) {
        if (!WriteIniItemTo(ctx, item, iniPath, nullptr, &iniWrites)) ok = false;
      } else if (IsDeviceRow(item) && item->storage == ItemStorage::WithPart &&
                 !SyncWritePrinterItem(printer, ctx, item)) {
        ok = false;
      }
    }
    // The packed action word is written on its own after the section's
    // other keys, as a single write of it leaves the file.
    if (actionRow != nullptr && actionRow->storage == ItemStorage::IniKey) {
      PackedAccess packed(actionRow, kActionPackedName, kActionPackedKind);
      if (!WriteIniItemTo(ctx, actionRow, iniPath, nullptr, &iniWrites, true)) ok = false;
    }
    if (!iniWrites.Flush()) ok = false;
    if (customMedia && (mode & kSyncSaveDeviceOnly) != 0 && !PrsSaveCustomMedia(printer, ctx)) ok = false;
    UcfSyncSavedEvent saved{static_cast<std::uint64_t>(static_cast<std::int64_t>(area)), mode};
    SeamSendEvent(ctx, kEventAreaSaved, &saved);
  }
  if (area == SyncAreaWork && mode == 0 &&
      !SaveAreaAt(printer, ctx, SyncAreaWork, (flags & kSyncSaveAll) | kSyncModeIni, iniPath)) {
    ok = false;
  }
  return ok ? 1 : 0;
}

}  // namespace

int SyncSaveArea(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t flags) {
  return SaveAreaAt(printer, ctx, area, flags, nullptr);
}

int SyncSaveDevmodeAreas(HANDLE printer, SettingsContext* ctx) {
  // Both areas go to the settings ini the work area's save found.
  int work = SaveAreaAt(printer, ctx, SyncAreaWork, 0, nullptr);
  const WCHAR* found = ctx != nullptr && ctx->work != nullptr ? ctx->work->settingsIniPath : nullptr;
  int devmode = SaveAreaAt(printer, ctx, SyncAreaDevmode, 0, found);
  return work && devmode ? 1 : 0;
}

int SyncLoadItemsByKind(HANDLE printer, int kind, SettingsContext* ctx) {
  switch (kind) {
    case -1:
      SyncLoadArea(printer, ctx, SyncAreaAll, 0);
      FontLoadLists(printer, ctx);
      break;
    case 1:
      SyncLoadArea(printer, ctx, SyncAreaWork, 0);
      SyncLoadArea(printer, ctx, SyncAreaDevmode, 0);
      break;
    case 2:
      SyncLoadArea(printer, ctx, SyncAreaDevice, 0);
      FontLoadLists(printer, ctx);
      break;
    default:
      break;
  }
  return 1;
}

int SyncOpenItems(SettingsContext* ctx) {
  if (ctx == nullptr) return 1;
  SyncLoadItemsByKind(ctx->printer, -1, ctx);
  // A device query that could not write printer data left its answer in the
  // flag file: take it over, and move it to printer data when allowed.
  if (CtxGetServerClientMode(ctx) != 1 && BidiIsIniFlagOn(ctx)) {
    BidiLoadIniSection(ctx);
    if (BidiCanRewriteStoredFlag(ctx)) {
      SyncSaveArea(ctx->printer, ctx, SyncAreaDevice, kSyncSaveAll | kSyncSaveDeviceOnly);
      BidiDeleteIniSection(ctx);
    }
  }
  return 1;
}

namespace {

int ImportSeam(HANDLE printer, void* record, const WCHAR* valueName, void* buffer, DWORD sizeBytes,
               DWORD valueType) {
  DWORD type = 0, size = 0;
  return PrnImportValueViaCallback(printer, valueName, &type, buffer, sizeBytes, &size, valueType,
                                   static_cast<ConfigTransferRecord*>(record));
}

}  // namespace

void SyncInstallSeams() {
  CtxSeams().syncSaveArea = SaveSeam;
  CtxSeams().prnImportValueViaCallback = ImportSeam;
  CtxSeams().syncReadHelpFileName = SyncReadHelpFileName;
}
