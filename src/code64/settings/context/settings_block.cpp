// The settings block layout, its private header and flag bytes, and the
// DEVMODE copies.
#include "code64/settings/context/settings_block.h"

#include <algorithm>
#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"

namespace {

// Reads and writes the settings block and whole DEVMODEs by fixed byte offsets, and copies one
// DEVMODE into another. The context accessors work on ctx->block, the Dm ones on a DEVMODE passed
// in, and both treat null as nothing to write or zero to read. The copy functions first classify a
// DEVMODE by its size, then share one routine that moves the public and private parts while the
// target keeps its own header sizes and versions.
template <typename T>
T LoadAt(const void* base, std::uint32_t offset) {
  T v;
  // Fields such as the signature at 349 lie on odd offsets, so the bytes are copied instead of
  // read through a typed pointer, which would need alignment.
  std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
  return v;
}

template <typename T>
void StoreAt(void* base, std::uint32_t offset, T v) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &v, sizeof v);
}

}  // namespace

std::uint32_t DmGetPublicSize() { return kDmPublicSize; }
std::uint32_t DmGetPrivateSize() { return kDmPrivateSize; }
std::uint32_t DmGetTotalSize() { return kDmTotalSize; }
std::uint32_t CtxGetDeviceRecordSize() { return kDeviceRecordSize; }
std::uint32_t CtxGetWorkRecordSize() { return kWorkRecordSize; }
std::uint32_t CtxGetSettingsBlockSize() { return kSettingsBlockSize; }

BYTE* CtxGetSettingsBlock(SettingsContext* ctx) { return ctx ? ctx->block : nullptr; }

BYTE* CtxGetPrivatePart(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return nullptr;
  // dmSize comes from outside data: the private part never starts past the
  // public size the block was laid out for.
  std::uint16_t size = LoadAt<std::uint16_t>(ctx->block, offsetof(DEVMODEW, dmSize));
  // A dmSize of 188 gives block + 188; a dmSize of 300 is held at block + 220.
  return ctx->block + std::min<std::uint32_t>(size, kDmPublicSize);
}
BYTE* CtxGetDmPrivate(SettingsContext* ctx) { return CtxGetPrivatePart(ctx); }

// The part offsets are fixed; the ones a block records are not trusted.
BYTE* CtxGetDeviceRecord(SettingsContext* ctx) {
  return ctx && ctx->block ? ctx->block + kPartDeviceOffset : nullptr;
}
BYTE* CtxGetWorkRecord(SettingsContext* ctx) { return ctx && ctx->block ? ctx->block + kPartWorkOffset : nullptr; }

void DmInitSectionOffsets(BYTE* block) {
  if (block == nullptr) return;
  // The explicit 16-bit type matters: the constants are 32 bits wide, and a deduced type would
  // write four bytes. The store at 365 would then reach 368, the machine id.
  StoreAt<std::uint16_t>(block, kDmPart1Offset, kPartDevmodeOffset);
  StoreAt<std::uint16_t>(block, kDmPart2Offset, kPartDeviceOffset);
  StoreAt<std::uint16_t>(block, kDmPart3Offset, kPartWorkOffset);
}

// Offsets count from the start of the DEVMODE with a 220-byte public part. dmSize is not
// consulted, so behind a 188-byte public part these readers would look 32 bytes too far.
std::uint32_t DmGetPrivSignature(const DEVMODEW* dm) { return dm ? LoadAt<std::uint32_t>(dm, kDmPrivSignature) : 0; }
std::uint32_t DmGetPrivSizeField(const DEVMODEW* dm) { return dm ? LoadAt<std::uint32_t>(dm, kDmPrivSizeField) : 0; }
std::uint32_t DmGetPrivVersion(const DEVMODEW* dm) { return dm ? LoadAt<std::uint32_t>(dm, kDmPrivVersion) : 0; }
BYTE DmGetMachineID(const DEVMODEW* dm) { return dm ? LoadAt<BYTE>(dm, kDmMachineId) : 0; }
BYTE DmGetDriverType(const DEVMODEW* dm) { return dm ? LoadAt<BYTE>(dm, kDmDriverType) : 0; }

void CtxSetFlagByte(SettingsContext* ctx, DmFlagByte which, int value) {
  // The enum value is itself the block offset. Only the low byte of value is kept, so 256 stores
  // 0.
  if (ctx && ctx->block) ctx->block[static_cast<std::uint32_t>(which)] = static_cast<BYTE>(value);
}
BYTE CtxGetFlagByte(SettingsContext* ctx, DmFlagByte which) {
  return ctx && ctx->block ? ctx->block[static_cast<std::uint32_t>(which)] : 0;
}
void DmSetFlagByte(DEVMODEW* dm, DmFlagByte which, int value) {
  if (dm) StoreAt<BYTE>(dm, static_cast<std::uint32_t>(which), static_cast<BYTE>(value));
}
BYTE DmGetFlagByte(const DEVMODEW* dm, DmFlagByte which) {
  return dm ? LoadAt<BYTE>(dm, static_cast<std::uint32_t>(which)) : 0;
}

void DmSetFrontFunc(DEVMODEW* dm, std::uint32_t v) {
  if (dm) StoreAt(dm, kDmFrontFunc, v);
}
std::uint32_t DmGetFrontFunc(const DEVMODEW* dm) { return dm ? LoadAt<std::uint32_t>(dm, kDmFrontFunc) : 0; }
void DmSetQualityFuncBits(DEVMODEW* dm, std::uint16_t v) {
  // The parameter's type sets how many bytes are written, here two at 576; widening it would
  // overwrite the field's neighbours.
  if (dm) StoreAt(dm, kDmQualityFuncBits, v);
}
std::uint16_t DmGetQualityFuncBits(const DEVMODEW* dm) {
  return dm ? LoadAt<std::uint16_t>(dm, kDmQualityFuncBits) : 0;
}
void DmSetHidden2FuncBits(DEVMODEW* dm, std::uint32_t v) {
  if (dm) StoreAt(dm, kDmHidden2Func, v);
}
std::uint32_t DmGetHidden2FuncBits(const DEVMODEW* dm) { return dm ? LoadAt<std::uint32_t>(dm, kDmHidden2Func) : 0; }
void DmSetSupportJobComplete(DEVMODEW* dm, std::uint32_t v) {
  // Read, change and write back, so that the other bits of the shared word survive.
  if (dm) StoreAt(dm, kDmSupportFunc2, (LoadAt<std::uint32_t>(dm, kDmSupportFunc2) & ~1u) | (v & 1u));
}
void DmSetSupportJobErr(DEVMODEW* dm, std::uint32_t v) {
  // The bit is taken in place, not as a truth value: v = 2 sets it, while v = 1 clears it.
  if (dm) StoreAt(dm, kDmSupportFunc2, (LoadAt<std::uint32_t>(dm, kDmSupportFunc2) & ~2u) | (v & 2u));
}
std::uint32_t DmGetSupportFunc2Bits(const DEVMODEW* dm) {
  return dm ? LoadAt<std::uint32_t>(dm, kDmSupportFunc2) : 0;
}
void DmSetLockPrnMethod(DEVMODEW* dm, BYTE v) {
  if (dm) StoreAt(dm, kDmLockPrnMethod, v);
}
BYTE DmGetLockPrnMethod(const DEVMODEW* dm) { return dm ? LoadAt<BYTE>(dm, kDmLockPrnMethod) : 0; }

// These go by item id instead of a block offset and pass the context on without a null test of
// their own.
std::uint64_t CtxGetPrintQuality(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::dmPrintQuality); }
void CtxSetPrintQuality(SettingsContext* ctx, std::uint64_t v) { CtxSetItemValue(ctx, item::dmPrintQuality, v); }
void CtxSetYResolution(SettingsContext* ctx, std::uint64_t v) { CtxSetItemValue(ctx, item::dmYResolution, v); }
std::uint64_t CtxGetDstResolutionW(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmDstResolutionW); }
void CtxSetDstResolutionW(SettingsContext* ctx, std::uint64_t v) { CtxSetItemValue(ctx, item::kdmDstResolutionW, v); }
std::uint64_t CtxGetDstResolutionH(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmDstResolutionH); }
void CtxSetDstResolutionH(SettingsContext* ctx, std::uint64_t v) { CtxSetItemValue(ctx, item::kdmDstResolutionH, v); }

// A known size outranks the field: a 188-byte public part counts as 0x320 even when its
// dmSpecVersion says 0x401. Zero therefore means null, or an unknown size with an empty field.
std::uint16_t DmGetSpecVersion(const DEVMODEW* dm) {
  if (dm == nullptr) return 0;
  switch (dm->dmSize) {
    case 188:
      return 0x320;
    case 212:
      return 0x400;
    case 220:
      return 0x401;
    default:
      return dm->dmSpecVersion;
  }
}

namespace {

// Public part, then the private part behind each side's public part. The
// target keeps its own dmSpecVersion, driver version, size and extra size.
int CopyParts(const DEVMODEW* src, DEVMODEW* dst, bool checkPrivate) {
  // The target's header values are saved first because the public copy overwrites them. The
  // version comes from the target's size where that is known, so a 220-byte target ends up with
  // 0x401 whatever its field held.
  std::uint16_t specVersion = DmGetSpecVersion(dst);
  WORD driverVersion = dst->dmDriverVersion;
  WORD size = dst->dmSize;
  WORD extra = dst->dmDriverExtra;
  std::uint32_t publicLen = std::min(src->dmSize, dst->dmSize);
  // Only the shorter public length is moved: from 188 to 220 bytes, the target's last 32 public
  // bytes stay as they were.
  std::memmove(dst, src, publicLen);
  dst->dmSpecVersion = specVersion;
  dst->dmDriverVersion = driverVersion;
  // Must be restored before the private copy, which finds the target's private part through
  // dst->dmSize.
  dst->dmSize = size;
  dst->dmDriverExtra = extra;
  // dst->dmDriverVersion is the target's own again here, so the two drivers are really compared.
  // The public part has already been copied when this returns -1.
  if (checkPrivate && (src->dmDriverExtra != kDmPrivateSize || src->dmDriverVersion != dst->dmDriverVersion)) {
    return -1;
  }
  std::uint32_t privateLen = std::min(src->dmDriverExtra, dst->dmDriverExtra);
  // Each side's private part is found by its own dmSize, so one starting at 188 in the source can
  // land at 220 in the target.
  std::memmove(reinterpret_cast<BYTE*>(dst) + dst->dmSize, reinterpret_cast<const BYTE*>(src) + src->dmSize,
               privateLen);
  // The part offsets of a whole private part, where the target's own
  // private part holds them: behind a 188-byte public part they lie 32 bytes
  // before their place in the driver's block.
  if (privateLen == kDmPrivateSize) {
    auto* priv = reinterpret_cast<BYTE*>(dst) + dst->dmSize;
    // 361 - 220 = 141 bytes into the private part, which is offset 361 behind a 220-byte public
    // part and 329 behind a 188-byte one.
    StoreAt<std::uint16_t>(priv, kDmPart1Offset - kDmPublicSize, kPartDevmodeOffset);
    StoreAt<std::uint16_t>(priv, kDmPart2Offset - kDmPublicSize, kPartDeviceOffset);
    StoreAt<std::uint16_t>(priv, kDmPart3Offset - kDmPublicSize, kPartWorkOffset);
  }
  return static_cast<int>(publicLen + privateLen);
}

}  // namespace

int DmCopyOldSpecDevmode(const DEVMODEW* src, DEVMODEW* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  // Zero means that neither the size nor the version field tells the layout.
  if (DmGetSpecVersion(src) == 0 || DmGetSpecVersion(dst) == 0) return -1;
  // The source must have the driver's own public size or count as 0x320; a 212-byte one is
  // refused.
  if (src->dmSize != kDmPublicSize && DmGetSpecVersion(src) != 0x320) return -1;
  // No private check on this route: a differing driver version or extra size is accepted, and the
  // shorter private length is copied.
  return CopyParts(src, dst, false);
}

DmBoundedDevmode::DmBoundedDevmode(const DEVMODEW* dm) {
  // The buffer stays zeroed, so size() gives 0 for a null source.
  if (dm == nullptr) return;
  const std::uint32_t size = std::min<std::uint32_t>(static_cast<std::uint32_t>(dm->dmSize) + dm->dmDriverExtra, kDmTotalSize);
  std::memcpy(bytes, dm, size);
  DEVMODEW* copy = get();
  // The sizes are read from the copy, where a claim too short to reach them leaves zeros. With
  // dmSize 220 and dmDriverExtra 2000, 1236 bytes were copied and the extra size becomes 1016.
  if (static_cast<std::uint32_t>(copy->dmSize) + copy->dmDriverExtra > kDmTotalSize)
    copy->dmDriverExtra = static_cast<WORD>(copy->dmSize < kDmTotalSize ? kDmTotalSize - copy->dmSize : 0);
}

std::uint32_t DmBoundedDevmode::size() const {
  const auto* copy = reinterpret_cast<const DEVMODEW*>(bytes);
  return static_cast<std::uint32_t>(copy->dmSize) + copy->dmDriverExtra;
}

int DmCopyMatchingDevmode(const DEVMODEW* src, DEVMODEW* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  // A 0x320 source takes the route without the private check. Any other source needs a 1016-byte
  // private part and the target's driver version, so a 212-byte one can pass here though the
  // old-spec copy refuses it.
  if (DmGetSpecVersion(src) == 0x320) return DmCopyOldSpecDevmode(src, dst);
  return CopyParts(src, dst, true);
}
