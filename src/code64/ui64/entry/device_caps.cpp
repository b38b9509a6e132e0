// DrvDeviceCapabilities: the answer table, its direct reads and its
// context road.
#include "code64/ui64/entry/device_caps.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "code64/export_guard.h"
#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/pjl/pjl_options.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/printer_paths.h"
#include "code64/ui64/install/install_tests.h"
#include "platform/profile/profile.h"
#include "platform/spooler/spool_scope.h"

namespace {

constexpr UiNupRow kNupTable[kUiNupRows] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

constexpr DWORD kNoAnswer = static_cast<DWORD>(-1);
// The context kind of the capability queries, whose release type 4 parks it
// in the capability cache, and the merge of a caller's DEVMODE.
constexpr std::int32_t kCapsContextKind = 0x1000000;
constexpr std::uint32_t kCapsMergeFlags = 0x1000008;
constexpr std::uint16_t kReleaseDevCaps = CtxReleaseDevCaps;
// The caller's buffer has no stated size: the spooler sizes it by the count
// query before it asks for the values.
constexpr std::int32_t kCallerCapacity = INT_MAX;

// Items the answers read.
constexpr std::uint16_t kItemTrayPaper0 = item::kdmTray1Paper;     // the trays' papers
constexpr int kTrayCount = 32;

// Lock bits: duplex, N-up kind, N-up kind of every choice; colour.
constexpr BYTE kLockDuplex = 0x20;
constexpr BYTE kLockNupKind = 0x08;
constexpr BYTE kLockNupKindAll = 0x10;
constexpr BYTE kLockColour = 0x01;
constexpr short kColorMonochrome = 1;  // dmColor DMCOLOR_MONOCHROME

// Field widths of the names (characters).
constexpr int kPaperNameChars = 64;
constexpr int kBinNameChars = 24;
constexpr int kPersonalityBytes = 64;
constexpr char16_t kPersonality[] = u"KVDL";

// A number or bit item's value in a whole stored DEVMODE (read through the
// static item table, so without a context); 0 for an item outside it.
std::uint32_t StoredItem(const BYTE* dm, std::uint16_t id) {
  const ItemDefTable* defs = CtxGetItemDefs();
  const SettingsItemDef* end = defs->rows + defs->count;
  const SettingsItemDef* row = std::lower_bound(
      defs->rows, end, id, [](const SettingsItemDef& r, std::uint16_t v) { return r.id < v; });
  if (row == end || row->id != id || ItemTypePart(row->type) != ItemPart::Devmode) return 0;
  const std::uint32_t size = ItemTypeSize(row->type);
  const std::uint64_t start = kPartDevmodeOffset + row->offset;
  if (size == 0 || start + size > kDmTotalSize) return 0;
  std::uint32_t word = 0;
  std::memcpy(&word, dm + start, std::min<std::uint32_t>(size, 4));
  const ValueKind kind = ItemTypeKind(row->type);
  if (IsBitKind(kind)) {
    const std::uint32_t bit = static_cast<std::uint32_t>(kind) - static_cast<std::uint32_t>(ValueKind::FirstBit);
    return bit < size * 8 && bit < 32 ? (word >> bit) & 1 : 0;
  }
  switch (kind) {
    case ValueKind::Signed8:
      return static_cast<std::uint32_t>(static_cast<std::int8_t>(word & 0xFF));
    case ValueKind::Unsigned8:
      return word & 0xFF;
    case ValueKind::Signed16:
      return static_cast<std::uint32_t>(static_cast<std::int16_t>(word & 0xFFFF));
    case ValueKind::Unsigned16:
      return word & 0xFFFF;
    case ValueKind::Word32:
    case ValueKind::Unsigned32:
      return word;
    default:
      return 0;
  }
}

// A printer-data value of at least minBytes bytes (the real size read) into
// out (capacity bytes); false when missing or shorter.
bool ReadData(HANDLE printer, const char16_t* name, void* out, DWORD capacity, DWORD minBytes) {
  std::u16string n = name;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, n.data(), &type, static_cast<LPBYTE>(out), capacity, &needed) != ERROR_SUCCESS) {
    return false;
  }
  return needed >= minBytes;
}

// "Duplex": -1 missing; 1 set or locked; else 0.
DWORD DuplexAnswer(HANDLE printer) {
  std::uint32_t duplex[16] = {};
  if (!ReadData(printer, u"Duplex", duplex, sizeof duplex, 4)) return kNoAnswer;
  if (duplex[0] != 0) return 1;
  BYTE lock = 0;
  return UiReadLockBits(printer, &lock, kUiItemLock000Bits) && (lock & kLockDuplex) != 0 ? 1 : 0;
}

// "PPM" of the driver's section of the driver-directory ini; 0 when absent.
DWORD PrintRate(HANDLE printer) {
  WCHAR driver[kPathChars] = {};
  WCHAR ini[kPathChars] = {};
  if (!UiGetPrinterDriverName(printer, driver, kPathChars) || !UiGetDriverIniPath(printer, ini, kPathChars)) {
    return 0;
  }
  return GetPrivateProfileIntW(driver, u"PPM", 0, ini);
}

// DC_NUP: every pages-per-sheet while the N-up kind is free; else the rows of
// post kind 0 and of the stored kind. The answer is the count written, and
// the count query reads the stored DEVMODE too, so both calls agree.
DWORD NupAnswer(HANDLE printer, DWORD* out) {
  BYTE lock = 0;
  UiReadLockBits(printer, &lock, kUiItemLock000Bits);
  const bool locked = (lock & kLockNupKind) != 0 && (lock & kLockNupKindAll) == 0;
  if (!locked) {
    if (out != nullptr) {
      for (int i = 0; i < kUiNupRows; ++i) out[i] = static_cast<DWORD>(kNupTable[i].pagesPerSheet);
    }
    return kUiNupRows;
  }
  auto dm = std::make_unique<BYTE[]>(kDmTotalSize);
  if (!UiReadStoredDevMode(printer, dm.get())) return 0;
  const std::int32_t stored = static_cast<std::int32_t>(StoredItem(dm.get(), item::kdmNUPPOSTKind));
  DWORD n = 0;
  for (const UiNupRow& row : kNupTable) {
    if (row.postKind != 0 && row.postKind != stored) continue;
    if (out != nullptr) out[n] = static_cast<DWORD>(row.pagesPerSheet);
    ++n;
  }
  return n;
}

// DC_PERSONALITY: one name in a cleared field.
DWORD PersonalityAnswer(void* output) {
  if (output != nullptr) {
    std::memset(output, 0, kPersonalityBytes);
    std::memcpy(output, kPersonality, sizeof kPersonality);
  }
  return 1;
}

// A name into a field of width characters; a name that fills the field has
// no terminator.
void PutFieldName(WCHAR* field, int width, const WCHAR* name) {
  std::fill(field, field + width, WCHAR{0});
  for (int i = 0; i < width && name[i] != 0; ++i) field[i] = name[i];
}

// DC_MEDIAREADY: the papers of the present trays, each once in tray order.
DWORD MediaReady(SettingsContext* ctx, WCHAR* out) {
  struct Listed {
    std::uint16_t code;
    std::uint16_t valueId;
  } listed[kTrayCount] = {};
  int count = 0;
  for (int j = 0; j < kTrayCount; ++j) {
    const auto present = static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmTrayField0 + j));
    const auto code = static_cast<std::uint16_t>(CtxGetItemValue(ctx, kItemTrayPaper0 + j));
    if (present == 0 || code == 0) continue;
    if (std::any_of(listed, listed + count, [&](const Listed& l) { return l.code == code; })) continue;
    listed[count++] = {code, static_cast<std::uint16_t>(CtxGetItemValueId(ctx, kItemTrayPaper0 + j))};
  }
  if (out == nullptr) return static_cast<DWORD>(count);
  bool slotsLoaded = false;
  for (int i = 0; i < count; ++i, out += kPaperNameChars) {
    const std::int32_t slot = PrsFindFreeSizeSlot(listed[i].code);
    if (PrsIsFreeSizeCode(listed[i].code) && slot >= 0 && ctx->work != nullptr) {
      if (!slotsLoaded) PrsLoadFreeSizeSlots(ctx);
      slotsLoaded = true;
      // The stored name need not be terminated inside its 64 bytes.
      WCHAR name[kPaperNameChars + 1] = {};
      StrAnsiToWideN(name, kPaperNameChars + 1, ctx->work->freeSizeSlots[slot].listName, kFreeSizeNameBytes);
      PutFieldName(out, kPaperNameChars, name);
    } else {
      WCHAR name[kPaperNameChars + 1] = {};
      ResLoadString(ctx, listed[i].valueId, name, kPaperNameChars + 1, 1);
      PutFieldName(out, kPaperNameChars, name);
    }
  }
  return static_cast<DWORD>(count);
}

// A list answer as a DWORD (-1 stays -1).
DWORD ListAnswer(std::int32_t n) { return static_cast<DWORD>(n); }

// An application's DEVMODE is read only within its header's sizes (the
// merge's own bound); null merges the context's own. Unlike the document
// properties, no bounded copy is needed: the merge reads the private part only
// up to the driver's size, and a capability query answers a malformed DEVMODE
// as the merge does rather than with the document properties' refusal.
int MergeCallerDevmode(SettingsContext* ctx, const DEVMODEW* devmode) {
  return DmMergePrivate(ctx, devmode, kCapsMergeFlags);
}

// The fields the driver's DEVMODE takes: those of the merged DEVMODE, and
// the paper length and width wherever the paper list offers the custom size
// (an application gives it by those two fields; the DEVMODE marks them only
// while a custom size is chosen).
DWORD FieldsAnswer(SettingsContext* ctx) {
  if (ctx->block == nullptr) return kNoAnswer;
  DWORD fields = reinterpret_cast<const DEVMODEW*>(ctx->block)->dmFields;
  const std::int32_t count = MdlListChoiceCodes(ctx, nullptr, 0, item::dmPaperSize);
  if (count > 0) {
    std::unique_ptr<std::uint16_t[]> codes(new std::uint16_t[static_cast<std::size_t>(count)]);
    const std::int32_t listed = MdlListChoiceCodes(ctx, codes.get(), count, item::dmPaperSize);
    if (std::find(codes.get(), codes.get() + std::max(listed, 0), std::uint16_t{kPaperCustom}) != codes.get() + std::max(listed, 0))
      fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
  return fields;
}

// The answers of the context road on an opened, merged context.
DWORD ContextAnswer(SettingsContext* ctx, WORD index, void* output) {
  switch (index) {
    case DC_FIELDS:
      return FieldsAnswer(ctx);
    case DC_PAPERS:
      return ListAnswer(
          MdlListChoiceCodes(ctx, static_cast<std::uint16_t*>(output), kCallerCapacity, item::dmPaperSize));
    case DC_PAPERSIZE:
      return ListAnswer(
          MdlListPaperDimensions(ctx, static_cast<std::int32_t*>(output), kCallerCapacity, item::dmPaperSize));
    case DC_BINS:
      return ListAnswer(
          MdlListSourceTrayIds(ctx, static_cast<std::uint16_t*>(output), kCallerCapacity, item::dmDefaultSource));
    case DC_BINNAMES:
      return ListAnswer(MdlListSourceTrayNames(ctx, static_cast<WCHAR*>(output), kCallerCapacity, kBinNameChars,
                                               item::dmDefaultSource));
    case DC_ENUMRESOLUTIONS:
      return UiListResolutionPairs(ctx, static_cast<std::int32_t*>(output));
    case DC_TRUETYPE:
      return (CtxGetItemValue(ctx, item::kdmFrontFunc) & 1) != 0 ? DCTT_BITMAP | DCTT_SUBDEV : DCTT_BITMAP;
    case DC_PAPERNAMES:
      return ListAnswer(
          MdlListChoiceNames(ctx, static_cast<WCHAR*>(output), kCallerCapacity, kPaperNameChars, item::dmPaperSize));
    case DC_COLLATE:
      return CtxIsSortAvailable(ctx) ? 1 : 0;
    case DC_MEDIAREADY:
      return MediaReady(ctx, static_cast<WCHAR*>(output));
    case DC_STAPLE:
      return static_cast<DWORD>(UiIsStapleOffered(ctx));
    default:  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED and the rest
      return kNoAnswer;
  }
}

}  // namespace

const UiNupRow* UiGetNupTable() { return kNupTable; }

int UiReadLockBits(HANDLE printer, BYTE* out, std::uint16_t itemId) {
  if (out == nullptr) return 0;
  const char16_t* name = itemId == kUiItemLock000Bits   ? u"kdmLock000InfoBit"
                         : itemId == kUiItemLock001Bits ? u"kdmLock001InfoBit"
                                                        : nullptr;
  if (name == nullptr) return 0;
  // The packed group holds one byte per item; the first is the one asked for.
  BYTE group[64] = {};
  if (!ReadData(printer, name, group, sizeof group, 1)) return 0;
  *out = group[0];
  return 1;
}

int UiReadStoredDevMode(HANDLE printer, BYTE* out) {
  if (out == nullptr) return 0;
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  const DEVMODEW* dm = info->pDevMode;
  // The DEVMODE's own sizes must cover what is read, and it must be this
  // model's: anything else counts as none.
  const bool usable = dm != nullptr && static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra >= kDmTotalSize &&
                      DmIsSameModel(dm);
  if (usable) std::memcpy(out, dm, kDmTotalSize);
  return usable ? 1 : 0;
}

DWORD UiColorDeviceTest(HANDLE printer) {
  auto dm = std::make_unique<BYTE[]>(kDmTotalSize);
  if (!UiReadStoredDevMode(printer, dm.get())) return kNoAnswer;
  if ((StoredItem(dm.get(), item::kdmMachineTypeColor) & 1) == 0) return 0;
  BYTE lock = 0;
  const short colour = reinterpret_cast<const DEVMODEW*>(dm.get())->dmColor;
  if (UiReadLockBits(printer, &lock, kUiItemLock001Bits) && (lock & kLockColour) != 0 && colour == kColorMonochrome) {
    return 0;
  }
  return 1;
}

int UiIsStapleOffered(SettingsContext* ctx) {
  std::int32_t count = 0;
  return PjlListAllowedValuesEx(ctx, item::kdmStapleType, 0, nullptr, &count, 1) == 1 ? 1 : 0;
}

DWORD UiListResolutionPairs(SettingsContext* ctx, std::int32_t* out) {
  return ListAnswer(MdlListResolutions(ctx, out, kCallerCapacity, MdlResolutionMode::Pairs));
}

DWORD UiDeviceCapabilitiesCtx(HANDLE printer, WORD index, void* output, const DEVMODEW* devmode) {
  // The call's reads of the printer's stores (its record, its data, the
  // hives, the settings files) make one stretch (read_scope.h): they wait for
  // nothing, so they answer from one look taken at the call's start, and a
  // change made before the call is seen as by a context made for it. The
  // installation check runs its steps that install or write outside the
  // stretch; a context built anew (it may install, write and take the driver
  // mutex) is built outside it too, and the merge and the answer make a new
  // one.
  std::optional<plat::SpoolReadScope> stretch(std::in_place);
  int renamed = 0;
  MemBlock<PRINTER_INFO_2W> record = InstFetchRenameCheck(printer, &renamed);
  const PRINTER_INFO_2W* info = record.get();
  if (info == nullptr) return kNoAnswer;
  SettingsContext* ctx = nullptr;
  if (renamed != 0 || InstEnsureInstalled(printer, 0, info) == 1) {
    ctx = CtxOpenParked(printer, printer, kCapsContextKind, info);
    if (ctx == nullptr) {
      stretch.reset();
      ctx = CtxOpenWithInfo(printer, printer, nullptr, kCapsContextKind, info);
      stretch.emplace();
    }
  }
  CtxHold held(ctx);
  DWORD answer = kNoAnswer;
  if (ctx != nullptr) {
    const bool merge = index != DC_TRUETYPE && index != DC_DATATYPE_PRODUCED;
    if (!merge || MergeCallerDevmode(ctx, devmode)) answer = ContextAnswer(ctx, index, output);
  }
  record.reset();
  CtxReleaseAs(held.Take(), kReleaseDevCaps);
  return answer;
}

KVDL_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD iDevCap, void* pOutput, DEVMODEW* pDevMode) {
  return KvdlGuardExport(static_cast<DWORD>(-1), [&]() -> DWORD {
    switch (iDevCap) {
      case DC_MINEXTENT:
      case DC_MAXEXTENT:
        return MdlGetFreeSizeLimit16(nullptr, static_cast<std::int16_t*>(pOutput), iDevCap == DC_MINEXTENT ? 4 : 5);
      case DC_DUPLEX:
        return DuplexAnswer(hPrinter);
      case DC_SIZE:
        return kDmPublicSize;
      case DC_EXTRA:
        return kDmPrivateSize;
      case DC_VERSION:
        return static_cast<DWORD>(CtxGetConstNumber(nullptr, DrvConstSpecVersion));
      case DC_DRIVER:
        return static_cast<DWORD>(CtxGetConstNumber(nullptr, DrvConstDriverVersion));
      case DC_FILEDEPENDENCIES:
        return 0;
      case DC_ORIENTATION:
        return static_cast<DWORD>(MdlGetLandscapeAngle(nullptr));
      case DC_COPIES:
        return static_cast<DWORD>(CtxGetConstNumber(nullptr, DrvConstMaxCopies));
      case DC_MANUFACTURER:
      case DC_MODEL:
      case DC_PRINTERMEM:
        return kNoAnswer;
      case DC_PERSONALITY:
        return PersonalityAnswer(pOutput);
      case DC_PRINTRATE:
      case DC_PRINTRATEPPM:
        return PrintRate(hPrinter);
      case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
      case DC_COLORDEVICE:
        return UiColorDeviceTest(hPrinter);
      case DC_NUP:
        return NupAnswer(hPrinter, static_cast<DWORD*>(pOutput));
      default:
        if (iDevCap == 0 || iDevCap > kUiLastDevCap) return kNoAnswer;
        return UiDeviceCapabilitiesCtx(hPrinter, iDevCap, pOutput, pDevMode);
    }
  });
}
