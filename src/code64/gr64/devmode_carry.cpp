// What a ResetDC within a document keeps of the running job: the job-owner
// and authentication fields of the old settings, and the job-level fields of
// the old DEVMODE under the new one's page-level fields.
#include <algorithm>
#include <cstring>

#include "code64/gr64/doc_settings.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

namespace {

// The job-owner and authentication items a reset keeps.
constexpr std::uint16_t kJobControlItems[] = {203, 204, 207, 202, 206, 231, 232, 208, 1112, 1114, 1113};
// The longest of their fields (1113, 193 bytes) and a terminator.
constexpr std::size_t kJobControlTextMax = 256;

// How much of an item's field a carry copies.
enum class Span : std::uint8_t {
  Field,  // the item's own field (one bit for a bit item)
  Byte,   // the byte that holds the item
  Word,   // the 16-bit word that holds the item
};
struct Carried {
  std::uint16_t id;
  Span span;
};

constexpr std::int32_t kOutPaperAuto = 1024;

// Page-level fields, always taken from the new DEVMODE.
constexpr Carried kPageFields[] = {
    {173, Span::Field},  // kdmExtPrintArea
    {7, Span::Field},    // dmOrientation
    {8, Span::Field},    // dmPaperSize
    {12, Span::Field},   // dmCopies
    {89, Span::Field},   // kdmScaleH
    {90, Span::Field},   // kdmScaleV
};
// Taken too when the old output paper is the automatic one.
constexpr Carried kAutoPaperFields[] = {
    {46, Span::Field},  // kdmOutPaperSize
    {13, Span::Field},  // dmDefaultSource
    {29, Span::Field},  // dmMediaType
    {54, Span::Field},  // kdmMediaType
    {53, Span::Field},  // kdmOutputTrayID
};
// The rendering fields.
constexpr Carried kRenderFields[] = {
    {174, Span::Field},  // kdmImagePrint
    {175, Span::Field},  // kdmColorProcess
    {193, Span::Field},  // kdmExtOutputEMFSpool (bit)
    {130, Span::Field},  // kdmColorMatching
    {133, Span::Field},  // kdmColorMatchingMode
    {131, Span::Field},  // kdmICMType
    {132, Span::Field},  // kdmICMIntent
    {128, Span::Field},  // kdmAdjustMode
    {129, Span::Field},  // kdmAdjustObject
    {134, Span::Field},  // kdmColorMode
    {135, Span::Byte},   // kdmCharBlack
    {136, Span::Field},  // kdmAutoCorrectPhoto
    {137, Span::Field},  // kdmDitherType
    {138, Span::Field},  // kdmBrightness
    {139, Span::Field},  // kdmContrast
    {140, Span::Field},  // kdmSaturation
    {141, Span::Field},  // kdmColorBalanceR
    {142, Span::Field},  // kdmColorBalanceG
    {143, Span::Field},  // kdmColorBalanceB
    {144, Span::Byte},   // the kdmPlaneUseCMYK bits
    {152, Span::Field},  // kdmDstResolutionBoth
    {153, Span::Word},   // the 16 kdmQualityFunc bits
    {176, Span::Byte},   // kdmUseUserMacro
    {177, Span::Field},  // kdmPrintMacro
    {178, Span::Field},  // kdmBalanceMacro
    {179, Span::Field},  // kdmUserPrintMacro
    {180, Span::Field},  // kdmTTFont
    {181, Span::Field},  // kdmResBorder
    {182, Span::Field},  // kdmSmoothing
    {196, Span::Field},  // kdmExtOutputprinterSide (bit)
    {199, Span::Field},  // kdmCosmeticLine
    {68, Span::Field},   // kdmFuncSelectTonerSave (bit)
    {200, Span::Field},  // kdmTonerSave
    {603, Span::Field},  // kdmTonerSaveDensityType
    {604, Span::Field},  // kdmTonerSaveDensityText
    {605, Span::Field},  // kdmTonerSaveDensityLine
    {606, Span::Field},  // kdmTonerSaveDensityImage
};

// The template's definition of a DEVMODE item, or null.
const SettingsItemDef* DevmodeItem(std::uint16_t id) {
  const ItemDefTable* defs = CtxGetItemDefs();
  const SettingsItemDef* end = defs->rows + defs->count;
  const SettingsItemDef* at =
      std::lower_bound(defs->rows, end, id, [](const SettingsItemDef& d, std::uint16_t v) { return d.id < v; });
  if (at == end || at->id != id || ItemTypePart(at->type) != ItemPart::Devmode) return nullptr;
  return at;
}

// The byte range of a field inside a whole DEVMODE, or false.
bool FieldRange(const SettingsItemDef* d, std::size_t& at, std::size_t& size) {
  at = static_cast<std::size_t>(d->offset);
  size = ItemTypeSize(d->type);
  return size > 0 && at < kDmTotalSize && size <= kDmTotalSize - at;
}

const BYTE* Bytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }
BYTE* Bytes(DEVMODEW* dm) { return reinterpret_cast<BYTE*>(dm); }

// A number or bit item of a whole DEVMODE.
std::uint64_t ReadItem(const DEVMODEW* dm, std::uint16_t id) {
  const SettingsItemDef* d = DevmodeItem(id);
  std::size_t at = 0, size = 0;
  if (!d || !FieldRange(d, at, size)) return 0;
  std::uint64_t raw = 0;
  std::memcpy(&raw, Bytes(dm) + at, std::min<std::size_t>(size, sizeof raw));
  ValueKind kind = ItemTypeKind(d->type);
  if (IsBitKind(kind)) return (raw >> (static_cast<std::uint32_t>(kind) - 16)) & 1;
  if (kind == ValueKind::Signed16) return static_cast<std::uint64_t>(static_cast<std::int16_t>(raw));
  return raw;
}

void CopyItem(DEVMODEW* target, const DEVMODEW* source, const Carried& c) {
  const SettingsItemDef* d = DevmodeItem(c.id);
  std::size_t at = 0, size = 0;
  if (!d || !FieldRange(d, at, size)) return;
  ValueKind kind = ItemTypeKind(d->type);
  if (c.span == Span::Byte) size = 1;
  if (c.span == Span::Word) size = std::min<std::size_t>(size, 2);
  if (c.span != Span::Field || !IsBitKind(kind)) {
    std::memcpy(Bytes(target) + at, Bytes(source) + at, size);
    return;
  }
  // One bit of a little-endian word.
  std::uint32_t bit = static_cast<std::uint32_t>(kind) - 16;
  std::size_t byte = at + bit / 8;
  if (byte >= at + size) return;
  auto mask = static_cast<BYTE>(1u << (bit % 8));
  Bytes(target)[byte] = static_cast<BYTE>((Bytes(target)[byte] & ~mask) | (Bytes(source)[byte] & mask));
}

// A whole DEVMODE of this driver in its current version.
bool IsWholeCurrent(const DEVMODEW* dm) {
  return dm && dm->dmSize == kDmPublicSize && dm->dmDriverExtra == kDmPrivateSize && DmIsCurrentVersion(dm);
}

}  // namespace

void JobCopyJobControlItems(SettingsContext* to, SettingsContext* from) {
  for (std::uint16_t id : kJobControlItems) {
    SettingsItem* src = CtxFindItem(from, id);
    SettingsItem* dst = CtxFindItem(to, id);
    if (!src || !dst) continue;
    ValueKind kind = ItemTypeKind(src->type);
    if (!IsTextKind(kind)) {
      CtxWriteItemValue(to, dst, CtxReadItemValue(from, src));
      continue;
    }
    // A text goes over from a terminated copy, whatever the old field holds.
    const BYTE* field = CtxGetItemAddress(from, src);
    if (!field) continue;
    BYTE text[kJobControlTextMax + 2] = {};
    std::memcpy(text, field, std::min<std::size_t>(ItemTypeSize(src->type), kJobControlTextMax));
    CtxWriteItemValue(to, dst, reinterpret_cast<std::uintptr_t>(text));
  }
}

int JobIsDevmodeCompatible(const DEVMODEW* a, const DEVMODEW* b) {
  for (std::uint16_t id : {item::dmPrintQuality, item::dmColor, item::kdmFuncSelectDuplex})
    if (ReadItem(a, id) != ReadItem(b, id)) return 0;
  return 1;
}

void JobCopyJobLevelFields(DEVMODEW* target, const DEVMODEW* source) {
  bool autoPaper = static_cast<std::int32_t>(ReadItem(target, item::kdmOutPaperSize)) == kOutPaperAuto;
  for (const Carried& c : kPageFields) CopyItem(target, source, c);
  if (autoPaper)
    for (const Carried& c : kAutoPaperFields) CopyItem(target, source, c);
  for (const Carried& c : kRenderFields) CopyItem(target, source, c);
}

int JobCarryOverDevmode(const DEVMODEW* oldDm, DEVMODEW* newDm) {
  // Only two whole DEVMODEs of the same layout: a claimed size is never
  // trusted beyond what this driver writes.
  if (!IsWholeCurrent(oldDm) || !IsWholeCurrent(newDm) || !JobIsDevmodeCompatible(oldDm, newDm)) return 0;
  alignas(DEVMODEW) BYTE fresh[kDmTotalSize];
  std::memcpy(fresh, newDm, kDmTotalSize);
  std::memcpy(newDm, oldDm, kDmTotalSize);
  JobCopyJobLevelFields(newDm, reinterpret_cast<const DEVMODEW*>(fresh));
  return 1;
}
