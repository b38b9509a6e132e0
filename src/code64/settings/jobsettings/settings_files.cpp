// Settings files: the item transfer between a context and one section of an
// ini file, its header, the option-match check, the lock and device items,
// and the load and save around them.
#include "code64/settings/jobsettings/settings_files.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_read.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace {

enum : std::uint16_t {
  kItemSpecialFirst = item::wdmSpecial1,
  kItemSpecialLast = item::wdmSpecial16,
  kItemComputedFirst = item::kdmIniFileName,
  kItemComputedLast = 914,  // the item table gives this item no name (the one before wdmFreeSizeName)
  kItemFreeSizeFirst = item::wdmFreeSizeName,
  kItemSrcFreeSizeFirst = item::wdmSrcFreeSizeName,
  kItemStampFirst = item::wdmWmLinePitch,
  kItemStampLast = item::wdmWmSecretPattern,
  kItemAuthFirst = item::wdmAuthenticationPassword,
  kItemAuthLast = item::wdmChkAuthenticationNetworkKey,
  kItemLockInfoFirst = item::wdmLock000Info,
  kItemLockInfoLast = item::wdmLock015Info,
  kItemDeviceRangeFirst = item::wdmPrintPostTray1Name,
  kItemCustomMediaLast = item::wdmMedia16NameCharSet,
  kItemDeviceFirst = item::kdmServerLogCode,
  kItemLogCodeLast = item::kdmLogCode,     // kdmServerLogCode, kdmLogCodeUse, kdmLogCode
  kItemFontFirst = item::kdmFontTableNum,  // the font lists never travel through settings files
  kItemFontLast = item::kdmOptionFont,
  kItemLockBitsFirst = item::kdmLock000InfoBitDefault,
  kItemLockBitsLast = item::kdmLockDstResolutionBoth,
  kItemDeviceLast = item::kdmLockDstResolutionBoth,
};

// Rows of the item table a transfer walks: those up to wdmWorkFunc31's, or
// all of them, never the environment flag and computed items. The public
// DEVMODE fields (up to dmPanningHeight) are keyed by id when nameless.
constexpr int kPublicRows = ItemRowOfId(item::dmPanningHeight) + 1;
constexpr int kTransferRows = ItemRowOfId(item::wdmWorkFunc31) + 1;
constexpr int kSkipRowFirst = ItemRowOfId(kItemComputedFirst);
constexpr int kSkipRowLast = ItemRowOfId(kItemComputedLast);
constexpr int kFreeSizeRows = 5;
// Allowed-value lists: the identity items 1 to 5.
constexpr int kListDeviceHeader = 3;
constexpr int kListPlainLoadHeader = 4;

constexpr const WCHAR* kKeyVersion = u"QstVersion";
constexpr const WCHAR* kKeyMachine = u"QstMachine";
constexpr const WCHAR* kKeyLanguage = u"QstLanguage";
constexpr const WCHAR* kKeyOSKind = u"QstOSKind";
// What the profile read of an absent header key gives.
constexpr UINT kAbsentHeader = 0xFFFF;
// Section and key texts hold 260 characters and a terminator.
constexpr int kNameChars = 261;
// Section images grow by doubling up to this size; a section that would not
// fit even then is not written.
constexpr std::uint32_t kMaxSectionImageBytes = 16u << 20;
// Option values are read into 260 characters.
constexpr DWORD kOptionValueChars = 260;
constexpr int kFeatureBitCustomMedia = 12;
constexpr std::uint32_t kModelFlagCustomMedia = 1;
constexpr std::uint32_t kCustomMediaCodeFirst = 1025;
constexpr std::uint32_t kCustomMediaCodeLast = 1040;

bool InRange(std::uint64_t id, std::uint16_t first, std::uint16_t last) { return id >= first && id <= last; }

// The exact flag words of a plain load and a plain save. The quiet bit only
// silences the UI's messages, so it never turns a plain transfer into
// another kind.
bool IsPlainLoad(std::uint32_t flags) { return (flags & ~QstFlagQuiet) == QstFlagRead; }
bool IsPlainSave(std::uint32_t flags) { return (flags & ~QstFlagQuiet) == QstFlagWrite; }
bool IsWriting(std::uint32_t flags) { return (flags & QstFlagWrite) != 0; }
bool Has(std::uint32_t flags, std::uint32_t flag) { return (flags & flag) != 0; }
// Settings files are named by absolute paths: a drive letter and a colon.
bool IsFilePath(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

std::uint32_t DriverVersion(SettingsContext* ctx) {
  return static_cast<std::uint32_t>(CtxGetConstNumber(ctx, DrvConstPrivVersion));
}

bool CustomMediaOn(SettingsContext* ctx) {
  return EnvTestFeatureBit(kFeatureBitCustomMedia) != 0 && EnvTestModelFlag(ctx, kModelFlagCustomMedia) != 0;
}

// An item with the transfer's section and key for the time of one access.
class ItemAccess {
 public:
  ItemAccess(SettingsItem* item, const WCHAR* section, const WCHAR* key)
      : item_(item), section_(item->iniSection), key_(item->iniKey) {
    item->iniSection = section;
    item->iniKey = key;
  }
  ~ItemAccess() { Restore(); }
  ItemAccess(const ItemAccess&) = delete;
  ItemAccess& operator=(const ItemAccess&) = delete;
  void Restore() {
    item_->iniSection = section_;
    item_->iniKey = key_;
  }

 private:
  SettingsItem* item_;
  const WCHAR* section_;
  const WCHAR* key_;
};

// ---- Section images ----

bool NewImage(SyncSectionImage* image) {
  *image = SyncSectionImage{};
  image->text = static_cast<char*>(MemAllocZero(kIniSectionImageBytes));
  if (image->text == nullptr) return false;
  image->capacity = kIniSectionImageBytes;
  return true;
}

void FreeImage(SyncSectionImage* image) {
  MemFree(image->text);
  *image = SyncSectionImage{};
}

// Doubles the image's capacity, keeping its text; false at the size limit or
// when memory runs out (the image is then unchanged).
bool GrowImage(SyncSectionImage* image) {
  if (image->capacity >= kMaxSectionImageBytes) return false;
  const std::uint32_t capacity = image->capacity * 2;
  auto* text = static_cast<char*>(MemAllocZero(capacity));
  if (text == nullptr) return false;
  std::memcpy(text, image->text, image->length);
  MemFree(image->text);
  image->text = text;
  image->capacity = capacity;
  return true;
}

// Runs an append into the image, growing the image while the text does not
// fit; a section is never cut short.
template <typename Append>
bool AppendGrowing(SyncSectionImage* image, Append append) {
  for (;;) {
    if (append()) return true;
    if (!GrowImage(image)) return false;
  }
}

bool AppendKey(SyncSectionImage* image, const WCHAR* key, const WCHAR* value) {
  return AppendGrowing(image,
                       [&] { return IniImageAppendKey(&image->length, key, value, image->text, image->capacity) != 0; });
}

// ---- Reading a section of a file image ----

// The state of a key without moving a read position: absent, present with an
// empty value, or present with text. Looked up in the section text from pos
// when there is one, else in the named section of the file.
enum class KeyState { Absent, Empty, Present };
KeyState ProbeKey(const WCHAR* key, const char* sectionText, std::uint32_t pos, const WCHAR* section,
                  const WCHAR* path) {
  // A one-character default no stored value begins with marks the absent key.
  WCHAR probe[2] = {};
  if (sectionText != nullptr) {
    IniImageGetString(key, u"\x01", probe, 2, sectionText, &pos);
  } else if (section != nullptr && path != nullptr) {
    IniGetString(section, key, u"\x01", probe, 2, path);
  } else {
    return KeyState::Absent;
  }
  if (probe[0] == u'\x01') return KeyState::Absent;
  return probe[0] == 0 ? KeyState::Empty : KeyState::Present;
}

// Reads an item from the section; a missing key leaves it and counts as
// failed. An empty value is what a save writes for an empty text, so it
// empties a text item (a number keeps its value) and counts as read.
// Without a section text the item's section is read from the file.
bool ReadItem(SettingsContext* ctx, SettingsItem* item, const WCHAR* path, SyncSectionImage* section) {
  const char* text = section != nullptr ? section->text : nullptr;
  switch (ProbeKey(item->iniKey, text, text != nullptr ? section->readPos : 0, item->iniSection, path)) {
    case KeyState::Absent:
      return false;
    case KeyState::Empty:
      if (IsTextKind(ItemTypeKind(item->type))) CtxSetItemText(ctx, item, u"");
      return true;
    case KeyState::Present:
      break;
  }
  return SyncReadIniItem(ctx, item, path, section) != 0;
}

// The text of one section of a file image, up to the next section, as a
// read cursor over holder; a section the file lacks reads as empty text.
// Reads measure and search only this section, however long the file.
SyncSectionImage SectionCursor(const char* fileImage, const WCHAR* section, std::string& holder) {
  const char* text = IniImageFindSection(section, fileImage);
  holder.clear();
  if (text != nullptr) {
    const char* end = text;
    while (*end != 0 && *end != '[') {
      while (*end != 0 && *end != '\n') ++end;
      if (*end == '\n') ++end;
    }
    holder.assign(text, end);
  }
  SyncSectionImage cursor{};
  cursor.text = holder.data();
  cursor.length = static_cast<std::uint32_t>(holder.size());
  return cursor;
}

// ---- The item filters ----

bool HasMark(const SettingsItem* item, std::uint64_t mark) { return (item->flags & mark) != 0; }

bool PlainSaveExcludes(std::uint64_t id);

// A plain load also skips what a plain save never writes (kdmDiskSpace):
// every plain load would otherwise miss it and fail.
bool PlainLoadExcludes(std::uint64_t id) {
  return PlainSaveExcludes(id) || TblIsValueAllowedAt(kListPlainLoadHeader, static_cast<std::int32_t>(id)) != 0 ||
         id == item::kdmJOBPassword || id == item::kdmStoredPassword || id == item::kdmSupportFunc2SelectJobComplete ||
         id == item::kdmSupportFunc2SelectJobErr ||
         InRange(id, item::kdmPausePrintFileName, item::kdmSavePrintPassword) ||
         InRange(id, item::kdmPrintAndSavePassword, item::kdmPrintAndSaveFileName) ||
         InRange(id, kItemComputedFirst, kItemComputedLast) ||
         InRange(id, item::wdmDriverVersion, item::wdmMedia16NameCharSet) ||
         InRange(id, kItemDeviceFirst, kItemDeviceLast);
}

bool PlainSaveExcludes(std::uint64_t id) {
  return id == item::kdmJOBPassword || id == item::kdmStoredPassword ||
         InRange(id, item::kdmPausePrintFileName, item::kdmSavePrintPassword) ||
         InRange(id, item::kdmDiskSpace, item::kdmPrintAndSaveFileName);
}

bool IsDeviceNotifyItem(std::uint64_t id) {
  return id == item::kdmFunc2SelectJobComplete || id == item::kdmFunc2SelectJobErr ||
         id == item::kdmSupportFunc2SelectJobComplete || id == item::kdmSupportFunc2SelectJobErr;
}

// Whether a feature module keeps the item out of the transfer.
bool VetoedByModule(SettingsContext* ctx, SettingsItem* item) {
  UcfTransferItemEvent payload{item, 0};
  SeamSendEvent(ctx, UcfEvTransferItem, &payload);
  return payload.veto == 1;
}

// Whether the item travels with a transfer of these flags. The secret items
// never do, whatever the flags.
bool Transferable(SettingsContext* ctx, SettingsItem* item, std::uint32_t flags) {
  const std::uint64_t id = item->id;
  const bool writing = IsWriting(flags);
  if (id == 0 || CtxIsSecretItem(id)) return false;
  // Binary fields have no text form in an ini file.
  if (IsBufferKind(ItemTypeKind(item->type))) return false;
  if (Has(flags, QstFlagPreset) && (!writing || Has(flags, QstFlagPresetWrite | QstFlagLangSection)) &&
      !HasMark(item, kItemFlagPreset))
    return false;
  if (Has(flags, QstFlagQuality) && !HasMark(item, kItemFlagQuality)) return false;
  if (Has(flags, QstFlagStamp)) {
    if (!HasMark(item, kItemFlagStamp)) return false;
  } else if (InRange(id, kItemStampFirst, kItemStampLast)) {
    // Only stamp transfers write these, so only they read them: a load of
    // any other section would miss them and fail.
    return false;
  }
  if (Has(flags, QstFlagDevice) && TblIsValueAllowedAt(kListDeviceHeader, static_cast<std::int32_t>(id)) != 0)
    return false;
  if (VetoedByModule(ctx, item)) return false;
  if (Has(flags, QstFlagWorkItems) && ItemTypePart(item->type) != ItemPart::Work) return false;
  if (Has(flags, QstFlagAllItems) && QstIsPrinterHeldItem(ctx, item) == 0) return false;
  if (IsPlainLoad(flags) && PlainLoadExcludes(id)) return false;
  if (Has(flags, QstFlagQsdSection) && !HasMark(item, kItemFlagPreset)) return false;
  if (InRange(id, kItemAuthFirst, kItemAuthLast)) return false;
  if (Has(flags, QstFlagDevice) && IsDeviceNotifyItem(id)) return false;
  if (InRange(id, kItemLockInfoFirst, kItemLockInfoLast)) return false;
  if (IsPlainSave(flags) && PlainSaveExcludes(id)) return false;
  return true;
}

// The key of an item in a settings file: its field name, or for a public
// DEVMODE item without one its id in decimal; null when it has no key.
const WCHAR* ItemKey(const SettingsItem* item, int row, WCHAR* buf) {
  if (item->side != nullptr && item->side->name != nullptr && item->side->name[0] != 0) return item->side->name;
  if (row >= kPublicRows) return nullptr;
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(item->id));
  plat::WCopy(buf, kNameChars, plat::Widen(text));
  return buf;
}

// The section a transfer of these flags uses, made bracket-safe in buf.
void ChooseSection(SettingsContext* ctx, std::uint32_t flags, WCHAR* buf) {
  const bool writing = IsWriting(flags);
  const WCHAR* section;
  if (Has(flags, QstFlagLangSection)) {
    section = writing ? CtxGetPrinterName(ctx) : IniGetLangSection(ctx);
  } else if (!writing && Has(flags, QstFlagDevice)) {
    section = IniGetLangSection(ctx);
  } else if (Has(flags, QstFlagQsdSection)) {
    section = kQstQsdSection;
  } else {
    section = CtxGetPrinterName(ctx);
  }
  plat::WCopy(buf, kNameChars, section != nullptr ? section : u"");
  IniSanitizeSectionName(buf);
}

// The lock items a transfer of these flags moves: two when reading with a
// plain load, the lock items and authentication modes with a plain save.
bool IsLockItemFor(std::uint32_t id, std::uint32_t flags) {
  if (IsPlainLoad(flags))
    return id == item::kdmPrnFuncAuthenticationMode || id == item::kdmPrnFuncAuthenticationSecureMode;
  if (IsPlainSave(flags))
    return id == item::kdmPrnFuncAuthenticationMode || id == item::kdmPrnFuncAuthenticationSecureMode ||
           id == item::kdmLockInfoLockInfo || InRange(id, kItemLockBitsFirst, kItemLockBitsLast);
  return false;
}

// The whole-file state of one transfer: the file read once, the section
// chosen, the image of a section being written.
struct FileAccess {
  char* fileImage = nullptr;  // reading: the file; null when unreadable
  SyncSectionImage section{};  // reading: a cursor over the section text
  std::string sectionText;     // reading: the section's text
  SyncSectionImage out{};      // writing: the new section
  WCHAR sectionName[kNameChars] = {};
  bool pastChecks = false;  // got past the header and option checks
  ~FileAccess() {
    IniFreeImage(fileImage);
    FreeImage(&out);
  }
};

// Reads or writes one item of the walk with the section and key in place.
bool MoveItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, const WCHAR* key, const WCHAR* path,
              std::uint32_t flags, FileAccess& access) {
  ItemAccess scope(item, access.sectionName, key);
  if (IsWriting(flags)) {
    return AppendGrowing(&access.out, [&] { return SyncWriteIniItem(printer, ctx, item, path, &access.out) != 0; });
  }
  if (!ReadItem(ctx, item, path, &access.section)) return false;
  item->flags = (item->flags & ~kItemFlagChangedMask) | kItemFlagChanged;
  ctx->work->modified = 1;
  return true;
}

DWORD ReadOption(const WCHAR* path, const WCHAR* section, const char* sectionText, const WCHAR* key, WCHAR* buf);

// Whether a key of the section holds exactly "0" or "1".
bool IsOnOffText(const WCHAR* path, const WCHAR* section, const char* sectionText, const WCHAR* key) {
  WCHAR value[kOptionValueChars] = {};
  ReadOption(path, section, sectionText, key, value);
  return (value[0] == u'0' || value[0] == u'1') && value[1] == 0;
}

// Moves the lock items first..last of these flags between the context and
// the section: through the transfer's image when there is one, else
// directly on the file.
int MoveLockItems(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, std::uint16_t first,
                  std::uint16_t last, FileAccess& access, bool useImage) {
  const bool writing = IsWriting(flags);
  const bool anyLock = CtxIsAnyLockOn(ctx) != 0;
  const bool mayRewrite = !writing && IsPlainLoad(flags) && BidiCanRewriteStoredFlag(ctx) != 0;
  SyncSectionImage* readCursor = useImage ? &access.section : nullptr;
  int result = 1;
  for (std::uint32_t id = first; id <= last; ++id) {
    if (!IsLockItemFor(id, flags)) continue;
    if (!writing && (id == item::kdmPrnFuncAuthenticationMode || id == item::kdmPrnFuncAuthenticationSecureMode) &&
        !mayRewrite)
      continue;
    SettingsItem* item = CtxFindItem(ctx, static_cast<std::uint16_t>(id));
    if (item == nullptr || item->side == nullptr || item->side->name == nullptr) continue;
    bool ok;
    if (writing) {
      // The lock-info item is stored as whether any lock is on.
      const CtxItemWriteUndo undo = CtxSaveItemForUndo(ctx, item);
      if (id == item::kdmLockInfoLockInfo) CtxWriteItemValue(ctx, item, anyLock ? 1 : 0);
      {
        ItemAccess scope(item, access.sectionName, item->side->name);
        ok = useImage ? AppendGrowing(&access.out,
                                      [&] { return SyncWriteIniItem(nullptr, ctx, item, path, &access.out) != 0; })
                      : SyncWriteIniItem(nullptr, ctx, item, path, nullptr) != 0;
      }
      if (id == item::kdmLockInfoLockInfo) CtxUndoItemWrite(ctx, item, undo);
    } else {
      // Without an image of the file, the profile functions on the file.
      ItemAccess scope(item, access.sectionName, item->side->name);
      // The authentication modes go on to printer data: only a stored 0 or
      // 1 is taken, anything else leaves the item and counts as not read.
      ok = IsOnOffText(path, access.sectionName, readCursor != nullptr ? readCursor->text : nullptr,
                       item->side->name) &&
           ReadItem(ctx, item, path, readCursor);
      scope.Restore();
      // The authentication modes also go to printer data while every read
      // so far succeeded.
      if (ok && result == 1) SyncWritePrinterItem(ctx->printer, ctx, item);
    }
    if (!ok) result = 0;
  }
  return result;
}

// The walk of QstTransferItems up to the rewrite: the section, the file
// image, the header, the option check and every item. The result of the
// items (reading: 1 only when every item was read).
int MoveItems(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, FileAccess& access) {
  const bool writing = IsWriting(flags);
  ChooseSection(ctx, flags, access.sectionName);
  if (!writing) {
    if (access.fileImage == nullptr) access.fileImage = IniReadImage(path, 0);
    if (access.fileImage == nullptr) {
      ctx->work->lastIniError = static_cast<std::uint32_t>(QstStatus::Unreadable);
      return 0;
    }
    access.section = SectionCursor(access.fileImage, access.sectionName, access.sectionText);
  } else {
    if (access.out.text == nullptr && !NewImage(&access.out)) {
      ctx->work->lastIniError = ERROR_NOT_ENOUGH_MEMORY;
      return 0;
    }
    access.out.length = 0;
    if (!AppendGrowing(&access.out, [&] {
          return IniImageAppendSection(&access.out.length, access.sectionName, access.out.text,
                                       access.out.capacity) != 0;
        })) {
      ctx->work->lastIniError = ERROR_NOT_ENOUGH_MEMORY;
      return 0;
    }
  }

  // The header; a file of an older step of this family is converted only
  // after its items are in. A file of another driver, machine or language
  // loads nothing, and that is a failure.
  std::uint32_t convertFrom = 0;
  if (QstCheckHeader(path, access.sectionName, flags, ctx, writing ? nullptr : access.section.text,
                     writing ? &access.out : nullptr, 1, &convertFrom) == 0) {
    ctx->work->lastIniError = static_cast<std::uint32_t>(QstStatus::HeaderMismatch);
    return 0;
  }
  if (IsPlainLoad(flags) && CtxIsAnyLockOn(ctx) != 0 &&
      QstCheckOptionsMatch(ctx, path, access.sectionName, flags, access.section.text) == 0) {
    ctx->work->lastIniError = static_cast<std::uint32_t>(QstStatus::OptionsMismatch);
    return 0;
  }
  access.pastChecks = true;

  // Stamps: the watermark items carry the stamp mark from now on (the UI
  // DLL moves only the items its table marks).
  if (Has(flags, QstFlagStamp) && CtxGetLibraryHost() != CtxLibraryHost::Ui) {
    for (std::uint16_t id = kItemStampFirst; id <= kItemStampLast; ++id) {
      SettingsItem* item = CtxFindItem(ctx, id);
      if (item != nullptr) item->flags |= kItemFlagStamp;
    }
  }
  std::uint16_t freeSizeFirst = 0;
  if (Has(flags, QstFlagSrcFreeSize)) {
    freeSizeFirst = kItemSrcFreeSizeFirst;
  } else if (Has(flags, QstFlagFreeSize)) {
    freeSizeFirst = kItemFreeSizeFirst;
  }
  const int rows = freeSizeFirst != 0 ? kFreeSizeRows
                   : Has(flags, QstFlagAllItems) ? ctx->items->count
                   : (ctx->items->count < kTransferRows ? ctx->items->count : kTransferRows);

  int result = 1;
  WCHAR numberKey[kNameChars];
  for (int row = 0; row < rows; ++row) {
    if (row >= kSkipRowFirst && row <= kSkipRowLast) continue;
    SettingsItem* item = freeSizeFirst != 0 ? CtxFindItem(ctx, static_cast<std::uint16_t>(freeSizeFirst + row))
                                            : &ctx->items->rows[row];
    if (item == nullptr || !Transferable(ctx, item, flags)) continue;
    const WCHAR* key = ItemKey(item, freeSizeFirst != 0 ? kPublicRows : row, numberKey);
    if (key == nullptr) continue;
    if (!MoveItem(printer, ctx, item, key, path, flags, access)) result = 0;
    if (!writing && IsPlainLoad(flags) && item->id == item::kdmPresetNo) CtxWriteItemValue(ctx, item, 255);
  }
  if (!writing && result == 1 && convertFrom != 0) CtxRunConvertSteps(convertFrom, DriverVersion(ctx), ctx);

  // A plain save also keeps the device items in the machine's device-item
  // file; how that copy fared is not the status of this transfer.
  if (IsPlainSave(flags)) {
    const std::uint32_t status = ctx->work->lastIniError;
    QstTransferPrnSection(nullptr, QstFlagDevice, ctx);
    ctx->work->lastIniError = status;
  }
  return result;
}

// Replaces the section in the file with the image; 1, or 0 with the
// platform's error in lastIniError.
int CommitSection(SettingsContext* ctx, const WCHAR* path, FileAccess& access) {
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
  return IniRewriteSection(ctx, path, access.sectionName, access.out.text, access.out.length);
}

void SendTransferred(SettingsContext* ctx, std::uint32_t flags, const WCHAR* path) {
  UcfFileTransferredEvent payload{flags, path};
  SeamSendEvent(ctx, UcfEvFileTransferred, &payload);
}

// One item's value in a section: its key read from the image when there is
// one, else from the file; 0 when absent or empty.
DWORD ReadOption(const WCHAR* path, const WCHAR* section, const char* sectionText, const WCHAR* key, WCHAR* buf) {
  buf[0] = 0;
  if (sectionText != nullptr) {
    std::uint32_t pos = 0;
    IniImageGetString(key, u"", buf, static_cast<int>(kOptionValueChars), sectionText, &pos);
    return static_cast<DWORD>(plat::WLen(buf));
  }
  return IniGetString(section, key, u"", buf, kOptionValueChars, path);
}

std::uint32_t ParseDecimal(const WCHAR* text) {
  std::int64_t value = 0;
  int i = 0;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
  for (; text[i] >= u'0' && text[i] <= u'9' && value < 0x100000000LL; ++i) value = value * 10 + (text[i] - u'0');
  return static_cast<std::uint32_t>(negative ? -value : value);
}

// The option-match items and their locks, in the order they are compared.
struct OptionRow {
  std::uint16_t item;
  int (*locked)(SettingsContext*);
};
constexpr OptionRow kOptionRows[] = {
    {item::dmDefaultSource, CtxIsTrayLocked},
    {item::kdmMediaType, CtxIsMediaLocked},
    {item::kdmFuncSelectNup, CtxIsNupKindLocked},
    {item::kdmNUPPOSTKind, CtxIsNupKindLocked},
    {item::kdmPrnMethod, CtxIsPrintTypeLocked},
    {item::kdmFuncSelectDuplex, CtxIsDuplexLocked},
    {item::dmColor, CtxIsColorLocked},
    {item::kdmDstResolutionBoth, CtxIsResolutionLocked},
    {item::kdmDstResolutionW, CtxIsResolutionLocked},
    {item::kdmDstResolutionH, CtxIsResolutionLocked},
};

// Item 152 under the resolution lock: what item 38's model node makes of the
// comparison. -1 a mismatch, 0 no comparison (a match), 1 compare.
int ResolutionBothRule(SettingsContext* ctx) {
  const std::uint16_t kind = MdlGetItemKind(item::kdmDstResolutionW, ctx);
  if (kind == KindWord(ModelKind::PickOne)) return MdlCountItemChoices(item::kdmDstResolutionW, ctx) > 0 ? 0 : -1;
  if (kind == KindWord(ModelKind::Numeric)) return CtxGetItemValue(ctx, item::kdmDstResolutionW) != 0 ? 1 : -1;
  return -1;
}

// The media items of the custom-media guard: dmMediaType, kdmMediaType and
// the cover, back cover, inserted-sheet, chapter and reverse-cover media.
constexpr std::uint16_t kGuardedMediaItems[] = {item::dmMediaType,         item::kdmMediaType,
                                                 item::kdmCoverMediaType,   item::kdmBackCoverMediaType,
                                                 item::kdmMPInputMediaType, item::kdmChapterMediaType,
                                                 item::kdmReverseCoverMediaType};
static_assert(std::size(kGuardedMediaItems) == kQstMediaGuardRows);

}  // namespace

// ---- Headers and checks ----

int QstIsSameMajorVersion(std::uint32_t a, std::uint32_t b) { return a / 100 == b / 100 ? 1 : 0; }

int QstWriteHeader(const WCHAR* path, SyncSectionImage* image, SettingsContext* ctx, const WCHAR* section,
                   int versionOnly) {
  if (ctx == nullptr) return 0;
  struct Key {
    const WCHAR* name;
    std::uint64_t value;
  };
  const Key keys[] = {
      {kKeyVersion, DriverVersion(ctx)},
      {kKeyMachine, CtxGetConstNumber(ctx, DrvConstMachineId)},
      {kKeyLanguage, CtxGetItemValue(ctx, item::kdmLanguageID)},
      {kKeyOSKind, CtxGetItemValue(ctx, item::kdmOSKind)},
  };
  const int count = versionOnly ? 1 : 4;
  for (int i = 0; i < count; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(keys[i].value));
    const std::u16string value = plat::Widen(text);
    const bool ok = image != nullptr ? AppendKey(image, keys[i].name, value.c_str())
                                     : IniWriteString(section, keys[i].name, value.c_str(), path) != 0;
    if (!ok) return 0;
  }
  return 1;
}

int QstCheckHeader(const WCHAR* path, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx,
                   const char* sectionText, SyncSectionImage* image, int sameMajor, std::uint32_t* convertFrom) {
  if (convertFrom != nullptr) *convertFrom = 0;
  if (ctx == nullptr) return 0;
  const bool writing = IsWriting(flags);
  const bool checks = !writing && !Has(flags, QstFlagLangSection);
  auto readKey = [&](const WCHAR* key) -> std::uint32_t {
    if (sectionText != nullptr) {
      if (ProbeKey(key, sectionText, 0, nullptr, nullptr) != KeyState::Present) return kAbsentHeader;
      std::uint32_t pos = 0;
      return static_cast<std::uint32_t>(IniImageGetInt(key, static_cast<int>(kAbsentHeader), sectionText, &pos));
    }
    return IniGetInt(section, key, static_cast<INT>(kAbsentHeader), path);
  };
  std::uint32_t version = kAbsentHeader;
  if (Has(flags, QstFlagStamp | QstFlagFreeSize | QstFlagSrcFreeSize | QstFlagDevice)) {
    // Only stamps and custom sizes carry a header, of the version alone.
    if (!checks) {
      if (writing && Has(flags, QstFlagStamp | QstFlagFreeSize) && QstWriteHeader(path, image, ctx, section, 1) == 0)
        return 0;
      return 1;
    }
    version = readKey(kKeyVersion);
    if (version == kAbsentHeader) return 1;
  } else {
    if (!checks) {
      if (writing && QstWriteHeader(path, image, ctx, section, 0) == 0) return 0;
      return 1;
    }
    version = readKey(kKeyVersion);
    const std::uint32_t machine = readKey(kKeyMachine);
    const std::uint32_t language = readKey(kKeyLanguage);
    if (version == kAbsentHeader || machine == kAbsentHeader || language == kAbsentHeader) return 0;
    if (machine != CtxGetConstNumber(ctx, DrvConstMachineId)) return 0;
    if (language != CtxGetItemValue(ctx, item::kdmLanguageID)) return 0;
    const std::uint32_t driver = DriverVersion(ctx);
    if (sameMajor ? QstIsSameMajorVersion(version, driver) == 0 : version != driver) return 0;
  }

  // An older step of this family is converted up to the driver's version.
  const std::uint32_t driver = DriverVersion(ctx);
  if (version >= 300 && driver >= 300 && EnvCompareVersion(version, driver) == VersionRelation::OlderStep) {
    if (convertFrom != nullptr) {
      *convertFrom = version;
    } else {
      CtxRunConvertSteps(version, driver, ctx);
    }
  }
  return 1;
}

int QstCheckOptionsMatch(SettingsContext* ctx, const WCHAR* path, const WCHAR* section, std::uint32_t,
                         const char* sectionText) {
  if (ctx == nullptr) return 0;
  WCHAR value[kOptionValueChars] = {};
  for (const OptionRow& row : kOptionRows) {
    if (row.locked(ctx) == 0) continue;
    const WCHAR* key = CtxGetItemName(ctx, row.item);
    if (key == nullptr || ReadOption(path, section, sectionText, key, value) == 0 || value[0] == 0) return 0;
    const std::uint32_t stored = ParseDecimal(value);
    if (row.item == item::kdmNUPPOSTKind && CtxIsNupKindAllLocked(ctx) != 0) {
      if (stored < 1 || stored > 4) return 0;
      continue;
    }
    if (row.item == item::kdmDstResolutionBoth) {
      const int rule = ResolutionBothRule(ctx);
      if (rule < 0) return 0;
      if (rule == 0) continue;
    }
    if (stored != static_cast<std::uint32_t>(CtxGetItemValue(ctx, row.item))) return 0;
  }
  return 1;
}

// ---- Transfers ----

int QstTransferItems(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  ctx->work->lastIniError = 0;
  if (!IsFilePath(path)) return 0;
  EnvDriverMutexScope lock(ctx);
  FileAccess access;
  int result = MoveItems(printer, path, flags, ctx, access);
  if (!access.pastChecks) return result;
  if (IsWriting(flags)) result = CommitSection(ctx, path, access) != 0 ? result : 0;
  SendTransferred(ctx, flags, path);
  return result;
}

int QstTransferLockItems(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, std::uint16_t first,
                         std::uint16_t last) {
  if (ctx == nullptr || ctx->work == nullptr || !IsFilePath(path)) return 0;
  EnvDriverMutexScope lock(ctx);
  FileAccess access;
  ChooseSection(ctx, flags, access.sectionName);
  return MoveLockItems(path, flags, ctx, first, last, access, false);
}

namespace {

// QstTransferItemRange into a section image (writing) or from a section text
// (reading); with neither, directly on the file. 0 when an access failed.
int MoveItemRange(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, const WCHAR* section,
                  WCHAR* keyBuffer, std::uint16_t first, std::uint16_t last, SyncSectionImage* image) {
  const bool writing = IsWriting(flags);
  // The font lists never travel through settings files: written as 0, and
  // put back afterwards whatever was read.
  CtxItemWriteUndo fonts[kItemFontLast - kItemFontFirst + 1] = {};
  for (std::uint16_t id = kItemFontFirst; id <= kItemFontLast; ++id) {
    SettingsItem* item = CtxFindItem(ctx, id);
    if (item == nullptr) continue;
    fonts[id - kItemFontFirst] = CtxSaveItemForUndo(ctx, item);
    if (writing) CtxWriteItemValue(ctx, item, 0);
  }
  const bool anyLock = CtxIsAnyLockOn(ctx) != 0;
  int result = 1;
  for (std::uint32_t id = first; id <= last; ++id) {
    if (Has(flags, QstFlagDevice) && InRange(id, kItemDeviceFirst, kItemLogCodeLast)) continue;
    SettingsItem* item = CtxFindItem(ctx, static_cast<std::uint16_t>(id));
    if (item == nullptr || item->side == nullptr || item->side->name == nullptr || CtxIsSecretItem(id)) continue;
    plat::WCopy(keyBuffer, 64, item->side->name);
    const CtxItemWriteUndo undo = CtxSaveItemForUndo(ctx, item);
    if (writing && id == item::kdmLockInfoLockInfo) CtxWriteItemValue(ctx, item, anyLock ? 1 : 0);
    bool ok;
    {
      ItemAccess scope(item, section, keyBuffer);
      if (writing) {
        ok = image != nullptr
                 ? AppendGrowing(image, [&] { return SyncWriteIniItem(nullptr, ctx, item, path, image) != 0; })
                 : SyncWriteIniItem(nullptr, ctx, item, path, nullptr) != 0;
      } else {
        ok = SyncReadIniItem(ctx, item, path, image) != 0;
      }
    }
    if (writing && id == item::kdmLockInfoLockInfo) CtxUndoItemWrite(ctx, item, undo);
    if (!ok) result = 0;
  }
  for (std::uint16_t id = kItemFontFirst; id <= kItemFontLast; ++id) {
    SettingsItem* item = CtxFindItem(ctx, id);
    if (item != nullptr) CtxUndoItemWrite(ctx, item, fonts[id - kItemFontFirst]);
  }
  return result;
}

// One range of item ids, both ends included.
struct IdRange {
  std::uint16_t first;
  std::uint16_t last;
};

// The lines of an old section text (its header dropped) whose keys the new
// image does not hold yet go after the image's own keys, so a write of some
// items keeps the rest of the section.
bool KeepOtherKeys(SyncSectionImage* image, std::uint32_t keysFrom, const std::string& old) {
  auto keyOf = [](std::string_view line) {
    const std::size_t eq = line.find('=');
    std::string_view name = line.substr(0, eq == std::string_view::npos ? 0 : eq);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
  };
  auto forEachLine = [](std::string_view text, auto&& visit) {
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      const std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
      visit(text.substr(0, n));
      text.remove_prefix(n);
    }
  };
  std::set<std::string> written;
  forEachLine(std::string_view(image->text + keysFrom, image->length - keysFrom),
              [&](std::string_view line) { written.insert(keyOf(line)); });
  bool ok = true;
  bool header = true;
  forEachLine(old, [&](std::string_view line) {
    if (std::exchange(header, false) && !line.empty() && line[0] == '[') return;
    const std::string key = keyOf(line);
    if (!key.empty() && written.count(key) != 0) return;
    std::string whole(line);
    if (whole.empty() || whole.back() != '\n') whole += "\r\n";
    ok = ok && AppendGrowing(image, [&] {
           if (whole.size() > image->capacity - image->length) return false;
           std::memcpy(image->text + image->length, whole.data(), whole.size());
           image->length += static_cast<std::uint32_t>(whole.size());
           return true;
         });
  });
  return ok;
}

// Moves the item ranges between the context and one section of the file: a
// write builds one image of the section and replaces the section once
// (keepOthers: the section's other keys stay), a read goes through one image
// of the file. 0 when its buffers cannot be allocated.
int MoveItemRanges(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, const WCHAR* section,
                   WCHAR* keyBuffer, std::initializer_list<IdRange> ranges, bool keepOthers) {
  const bool writing = IsWriting(flags);
  FileAccess access;
  if (writing) {
    if (!NewImage(&access.out)) return 0;
    if (!AppendGrowing(&access.out, [&] {
          return IniImageAppendSection(&access.out.length, section, access.out.text, access.out.capacity) != 0;
        }))
      return 0;
  } else {
    access.fileImage = IniReadImage(path, 0);
    if (access.fileImage == nullptr) return 1;
    access.section = SectionCursor(access.fileImage, section, access.sectionText);
  }
  SyncSectionImage* image = writing ? &access.out : &access.section;
  const std::uint32_t keysFrom = access.out.length;
  int ok = 1;
  for (const IdRange& r : ranges) ok &= MoveItemRange(path, flags, ctx, section, keyBuffer, r.first, r.last, image);
  if (writing && ok) {
    // The section's other keys are read and the section replaced in one
    // hold of the named mutex: a key another process writes in between
    // stays.
    EnvDriverMutexScope lock(ctx);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    if (keepOthers) {
      access.fileImage = IniReadImage(path, 0);
      if (access.fileImage != nullptr) {
        SectionCursor(access.fileImage, section, access.sectionText);
        if (!KeepOtherKeys(&access.out, keysFrom, access.sectionText)) return 1;
      }
    }
    IniRewriteSection(ctx, path, section, access.out.text, access.out.length);
  }
  return 1;
}

}  // namespace

void QstTransferItemRange(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, const WCHAR* section,
                          WCHAR* keyBuffer, std::uint16_t first, std::uint16_t last) {
  if (ctx == nullptr || ctx->work == nullptr || section == nullptr || keyBuffer == nullptr) return;
  EnvDriverMutexScope lock(ctx);
  MoveItemRanges(path, flags, ctx, section, keyBuffer, {IdRange{first, last}}, true);
}

int QstTransferDeviceItems(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const bool writing = IsWriting(flags);
  WCHAR section[kNameChars] = {};
  plat::WCopy(section, kNameChars, !writing && Has(flags, QstFlagDevice) ? IniGetSharedSection(ctx) : kQstPrnSection);
  IniSanitizeSectionName(section);
  WCHAR key[kNameChars] = {};
  EnvDriverMutexScope lock(ctx);
  // Both ranges go into one section image that replaces the section once.
  return MoveItemRanges(path, flags, ctx, section, key,
                        {IdRange{kItemDeviceFirst, kItemDeviceLast}, IdRange{kItemDeviceRangeFirst, kItemCustomMediaLast}},
                        false);
}

int QstTransferPrnSection(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR file[kMaxPathChars] = {};
  if (Has(flags, QstFlagDevice)) {
    if (EnvMakeSettingsPath(file, kMaxPathChars, kQstDeviceItemFile, ctx) == 0) return 1;
    path = file;
  }
  if (!IsFilePath(path)) return 1;
  return QstTransferDeviceItems(path, flags | QstFlagWrite, ctx);
}

// ---- Load and save ----

namespace {

// What a plain load keeps of the context before the file is read: the
// operating-system kind and the user's function bits, which are the
// machine's, not the file's.
struct LoadKept {
  std::uint64_t osKind = 0;
  std::uint64_t special[kItemSpecialLast - kItemSpecialFirst + 1] = {};
};

LoadKept KeepForLoad(SettingsContext* ctx) {
  LoadKept kept;
  kept.osKind = CtxGetItemValue(ctx, item::kdmOSKind);
  for (std::uint16_t id = kItemSpecialFirst; id <= kItemSpecialLast; ++id)
    kept.special[id - kItemSpecialFirst] = CtxGetItemValue(ctx, id);
  return kept;
}

// The job-owner data refreshed through the job-control session (UI DLL).
void RefreshJobOwner(SettingsContext* ctx) {
  constexpr std::uint32_t kReadMask = 0x1;      // the user code
  constexpr std::uint32_t kWriteMask = 0x389E;  // owner, passwords, user id, document, authentication
  const SettingsSeams& seams = CtxSeams();
  if (seams.jobOwnerOpenSession != nullptr) seams.jobOwnerOpenSession(ctx);
  if (seams.jobOwnerReadAttributes != nullptr) seams.jobOwnerReadAttributes(ctx, kReadMask);
  if (seams.jobOwnerWriteAttributes != nullptr) seams.jobOwnerWriteAttributes(ctx, kWriteMask);
  if (seams.jobOwnerCloseSession != nullptr) seams.jobOwnerCloseSession(ctx);
}

// After a plain load: the machine's own items back, the custom sizes, stamp
// and quality set the file brought stored for this printer, the colour and
// media fields as this machine's operating-system kind wants them, and the
// whole DEVMODE merged again. The nested saves run under the mutex the
// load holds.
void ApplyLoadFixUps(SettingsContext* ctx, const LoadKept& kept) {
  constexpr std::uint32_t kFieldIcmMethod = 0x800000;   // DM_ICMMETHOD
  constexpr std::uint32_t kFieldIcmIntent = 0x1000000;  // DM_ICMINTENT
  constexpr std::uint32_t kFieldMediaType = 0x2000000;  // DM_MEDIATYPE
  constexpr std::uint32_t kMergeAfterLoad = DmMergeQuiet | DmMergeTake;
  const CtxLibraryHost host = CtxGetLibraryHost();

  for (std::uint16_t id = kItemSpecialFirst; id <= kItemSpecialLast; ++id)
    CtxSetItemValue(ctx, id, kept.special[id - kItemSpecialFirst]);

  // Custom sizes of the output paper and the paper.
  const std::int32_t outSlot = CtxGetOutPaperFreeSizeSlot(ctx);
  if (outSlot >= 0) {
    PrsSaveFreeSize(ctx, outSlot);
    PrsItemsToFreeSizeSlot(ctx, outSlot);
  }
  const std::int32_t paperSlot = CtxGetPaperFreeSizeSlot(ctx);
  if (paperSlot >= 0) {
    PrsSrcItemsToFreeSizeSlot(ctx, paperSlot);
    PrsFreeSizeSlotToItems(ctx, paperSlot);
    PrsSaveFreeSize(ctx, paperSlot);
  }

  // The stamp goes into the list, at its end when it lies beyond it.
  std::int32_t stamp = PrsCurrentStampIndex(ctx);
  if (stamp >= 0) {
    const std::int32_t count = PrsGetStampCount(ctx);
    if (stamp >= count) {
      stamp = count;
      CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(stamp));
    }
    PrsSaveStamp(ctx, stamp);
  }

  // Colour matching and the media field by the operating-system kind.
  if (kept.osKind == 0 || kept.osKind == 1) {
    CtxSetItemValue(ctx, item::dmICMMethod, 1);
    CtxSetItemValue(ctx, item::dmICMIntent, 1);
    CtxSetItemValue(ctx, item::dmFields,
                    CtxGetItemValue(ctx, item::dmFields) & ~std::uint64_t{kFieldIcmMethod | kFieldIcmIntent});
    CtxSetItemValue(ctx, item::kdmColorMatching, 0);
    CtxSetItemValueId(ctx, item::kdmICMType, MdlGetItemDefault(item::kdmICMType, ctx));
    CtxSetItemValueId(ctx, item::kdmICMIntent, MdlGetItemDefault(item::kdmICMIntent, ctx));
  }
  const std::uint64_t fields = CtxGetItemValue(ctx, item::dmFields);
  CtxSetItemValue(
      ctx, item::dmFields,
      kept.osKind == 0 || kept.osKind == 3 ? fields | kFieldMediaType : fields & ~std::uint64_t{kFieldMediaType});
  CtxSetItemValue(ctx, item::kdmOSKind, kept.osKind);

  const std::int32_t quality = PrsCurrentQualityIndex(ctx);
  if (quality >= 0) PrsSaveQualityIndex(ctx, quality);
  CtxSetItemValue(ctx, item::kdmPresetNo, 255);

  // The merge, with the UI mode and (outside the UI and graphics DLLs) the
  // adjust mode off for its time.
  const bool uiModeChange = CtxGetItemValue(ctx, item::kdmUIModeChange) == 1;
  if (uiModeChange) CtxSetItemValue(ctx, item::kdmUIModeChange, 0);
  CtxApplyLocaleDefaults(ctx);
  const bool adjustMode = host == CtxLibraryHost::Api && CtxGetItemValue(ctx, item::kdmAdjustMode) == 1;
  if (adjustMode) CtxSetItemValue(ctx, item::kdmAdjustMode, 0);
  if (host == CtxLibraryHost::Ui) RefreshJobOwner(ctx);
  DmMergePrivate(ctx, nullptr, kMergeAfterLoad);
  if (adjustMode) CtxSetItemValue(ctx, item::kdmAdjustMode, 1);
  UcfNotifySettingsChanged(ctx);
  if (uiModeChange) CtxSetItemValue(ctx, item::kdmUIModeChange, 1);
}

}  // namespace

int QstLoadSettings(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  // A path that names no file touches nothing, the fix-ups included.
  ctx->work->lastIniError = 0;
  if (!IsFilePath(path)) return 0;
  EnvDriverMutexScope lock(ctx);
  const std::uint32_t readFlags = flags | QstFlagRead;
  const bool plain = IsPlainLoad(readFlags);
  const LoadKept kept = plain ? KeepForLoad(ctx) : LoadKept{};
  int result = 0;
  std::uint32_t status = 0;
  {
    // The file's section may be named after the driver for the time of the
    // transfers; the fix-ups work on the printer's own stored lists.
    CtxPrinterNameSwap name(ctx);
    FileAccess access;
    access.fileImage = IniReadImage(path, 0);

    // A file whose driver-name section holds a version is read from there.
    if ((plain || Has(flags, QstFlagPresetWrite)) && access.fileImage != nullptr) {
      std::string holder;
      SyncSectionImage driverSection = SectionCursor(access.fileImage, CtxGetDriverName(ctx), holder);
      if (ProbeKey(kKeyVersion, driverSection.text, 0, nullptr, nullptr) == KeyState::Present)
        name.Use(CtxGetDriverName(ctx));
    }

    result = MoveItems(printer, path, readFlags, ctx, access);
    if (access.pastChecks) SendTransferred(ctx, readFlags, path);
    status = ctx->work->lastIniError;

    // The lock items come from the same image of the file; a file that was
    // refused (unreadable, or its header or locked options) gives none of
    // them to the context or to printer data.
    if (status == static_cast<std::uint32_t>(QstStatus::Ok)) {
      access.section.readPos = 0;
      const int locks = MoveLockItems(path, readFlags, ctx, kItemDeviceFirst, kItemDeviceLast, access,
                                      access.fileImage != nullptr);
      if (result == 1 && locks == 0) result = 0;
    }

    // A quality set of a foreign header is regenerated from its shipped copy;
    // that answers the load. The copy loads the shipped file, which may be
    // foreign too: it is never regenerated from itself, and no regeneration
    // starts while one runs on this thread.
    static thread_local bool regenerating = false;
    if (status == static_cast<std::uint32_t>(QstStatus::HeaderMismatch) && Has(flags, QstFlagQuality) &&
        !regenerating) {
      WCHAR shipped[kMaxPathChars] = {};
      if (QstMakeQsqPath(shipped, StrGetLeafName(path), kMaxPathChars, ctx) != 0 && EnvFileExists(shipped) != 0 &&
          !plat::WEqualI(shipped, path)) {
        regenerating = true;
        QstCopySettingsFile(path, shipped, QstFlagQuality, ctx);
        regenerating = false;
        result = 1;
      }
    }
  }
  // The fix-ups follow what a file gave; a refused file leaves the context
  // as it was.
  if (plain && status == static_cast<std::uint32_t>(QstStatus::Ok)) ApplyLoadFixUps(ctx, kept);
  // Whatever the file held, the administrator's locks hold after a load of
  // any kind (presets, quality sets and stamps too).
  if (status == 0) LockEnforceLockedValues(ctx->printer, ctx);
  // The fix-ups' own saves leave their status; the load's is that of its file.
  ctx->work->lastIniError = status;
  return result;
}

int QstSaveSettings(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;

  // Custom media (a feature of other builds): media items holding a
  // custom-media code are saved as their first value.
  QstMediaGuardRow guard[kQstMediaGuardRows] = {};
  const bool guarded = QstSaveGuardsMedia(ctx, flags);
  if (guarded) QstApplyMediaGuard(ctx, guard);

  int result = 0;
  {
    EnvDriverMutexScope lock(ctx);
    // Plain and preset saves complete the context on a copy of the block
    // that is put back afterwards; the completion reads the printer's own
    // stored lists, so it runs before another section name takes the
    // printer's place.
    const std::uint32_t blockSize = CtxGetSettingsBlockSize();
    BYTE* snapshot = nullptr;
    if ((flags & ~(QstFlagWrite | QstFlagQuiet | QstFlagPreset)) == 0 && ctx->block != nullptr) {
      snapshot = static_cast<BYTE*>(MemAllocZero(blockSize));
      if (snapshot != nullptr) {
        std::memcpy(snapshot, ctx->block, blockSize);
        QstCompleteForSave(ctx);
      }
    }
    {
      CtxPrinterNameSwap name(ctx);
      std::uint32_t saveFlags = flags;
      if (Has(flags, QstFlagSharedSection)) {
        name.Use(IniGetSharedSection(ctx));
        saveFlags &= ~QstFlagSharedSection;
      } else if ((flags & ~(QstFlagWrite | QstFlagQuiet)) == 0) {
        name.Use(CtxGetDriverName(ctx));
      }
      saveFlags |= QstFlagWrite;

      ctx->work->lastIniError = 0;
      if (IsFilePath(path)) {
        FileAccess access;
        result = MoveItems(printer, path, saveFlags, ctx, access);
        if (access.pastChecks) {
          // The lock items go into the same section image: one rewrite.
          const int locks = MoveLockItems(path, saveFlags, ctx, kItemDeviceFirst, kItemDeviceLast, access, true);
          const int committed = CommitSection(ctx, path, access);
          result = result == 1 && locks == 1 && committed == 1 ? 1 : 0;
          SendTransferred(ctx, saveFlags, path);
        }
      }
    }
    if (snapshot != nullptr) {
      std::memcpy(ctx->block, snapshot, blockSize);
      MemFree(snapshot);
    }
  }

  if (guarded) QstUndoMediaGuard(ctx, guard);
  return result;
}

int QstSaveGuardsMedia(SettingsContext* ctx, std::uint32_t flags) {
  return ctx != nullptr && CustomMediaOn(ctx) && (flags == 0 || Has(flags, QstFlagSharedSection)) &&
                 CtxGetItemValue(ctx, item::kdmHidden2Func21) == 0
             ? 1
             : 0;
}

void QstApplyMediaGuard(SettingsContext* ctx, QstMediaGuardRow (&rows)[kQstMediaGuardRows]) {
  for (int i = 0; i < kQstMediaGuardRows; ++i) {
    QstMediaGuardRow& row = rows[i];
    row.item = kGuardedMediaItems[i];
    row.valueId = 1;
    row.saved = static_cast<std::uint32_t>(CtxGetItemValue(ctx, row.item));
    row.replaced = row.saved >= kCustomMediaCodeFirst && row.saved <= kCustomMediaCodeLast ? 1 : 0;
    if (row.replaced != 0) CtxSetItemValueId(ctx, row.item, row.valueId);
  }
}

void QstUndoMediaGuard(SettingsContext* ctx, const QstMediaGuardRow (&rows)[kQstMediaGuardRows]) {
  for (const QstMediaGuardRow& row : rows) {
    if (row.replaced != 0) CtxSetItemValue(ctx, row.item, row.saved);
  }
}

void QstCompleteForSave(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  auto prepare = CtxSeams().prsPrepareFreeSizeSlot;
  if (prepare != nullptr) {
    const auto paper = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::dmPaperSize));
    if (DmIsFreeSizeSlotCode(paper) != 0) prepare(ctx, paper, 1);
    const auto outPaper = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize));
    if (DmIsFreeSizeSlotCode(outPaper) != 0) prepare(ctx, outPaper, 0);
  }
  // The stamp and quality set in use travel with their definitions.
  const std::int32_t stamp = PrsCurrentStampIndex(ctx);
  if (stamp >= 0) PrsLoadStamp(ctx, stamp);
  const std::int32_t quality = PrsCurrentQualityIndex(ctx);
  if (quality >= 0) PrsApplyQualityIndex(ctx, quality);
  CtxLoadChapterSettings(ctx);
  if (ctx->block != nullptr) DmSyncPublicFields(ctx->block, ctx, 0);
}

void QstInstallSeams() {
  CtxSeams().loadSettings = QstLoadSettings;
  CtxSeams().saveSettings = QstSaveSettings;
  CtxSeams().qstGetBatchInstQst = QstGetBatchInstQst;
}

int QstIsPrinterHeldItem(SettingsContext* ctx, const SettingsItem* item) {
  if (item == nullptr) return 0;
  return QstIsDeviceItem(item) != 0 || (QstIsCustomMediaItem(item) != 0 && CustomMediaOn(ctx)) ? 1 : 0;
}
