// The settings block: the whole DEVMODE (public part and this driver's
// private part), then the device record, then the work record. Its layout,
// the private header, the flag bytes at the end of the private part and the
// DEVMODE copies.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Sizes in bytes.
inline constexpr std::uint32_t kDmPublicSize = 220;
inline constexpr std::uint32_t kDmPrivateSize = 1016;
inline constexpr std::uint32_t kDmTotalSize = kDmPublicSize + kDmPrivateSize;  // 1236
inline constexpr std::uint32_t kDeviceRecordSize = 5264;
inline constexpr std::uint32_t kWorkRecordSize = 4232;
inline constexpr std::uint32_t kSettingsBlockSize = kDmTotalSize + kDeviceRecordSize + kWorkRecordSize;  // 10732
static_assert(kSettingsBlockSize == 10732);

// Block offsets of the three parts (DEVMODE, device record, work record).
inline constexpr std::uint32_t kPartDevmodeOffset = 0;
inline constexpr std::uint32_t kPartDeviceOffset = kDmTotalSize;                       // 1236
inline constexpr std::uint32_t kPartWorkOffset = kDmTotalSize + kDeviceRecordSize;     // 6500

// Private header fields (block offsets).
inline constexpr std::uint32_t kDmSignatureText = 220;  // "KVDL"
// The application exchange blocks: its request, the driver's answer.
inline constexpr std::uint32_t kDmExchangeRequest = 285;  // 32 bytes
inline constexpr std::uint32_t kDmExchangeAnswer = 317;   // 32 bytes
inline constexpr std::uint32_t kDmExchangeBlockSize = 32;
inline constexpr std::uint32_t kDmPrivSignature = 349;  // u32 0x76697270 ("priv")
inline constexpr std::uint32_t kDmPrivSizeField = 353;  // u32 1016
inline constexpr std::uint32_t kDmPrivVersion = 357;    // u32 322
inline constexpr std::uint32_t kDmPart1Offset = 361;    // u16 0
inline constexpr std::uint32_t kDmPart2Offset = 363;    // u16 1236
inline constexpr std::uint32_t kDmPart3Offset = 365;    // u16 6500
inline constexpr std::uint32_t kDmMachineId = 368;      // byte
inline constexpr std::uint32_t kDmQualityFuncBits = 576;  // u16
inline constexpr std::uint32_t kDmDriverType = 811;     // byte
inline constexpr std::uint32_t kDmFrontFunc = 852;      // u32
inline constexpr std::uint32_t kDmHidden2Func = 896;    // u32
inline constexpr std::uint32_t kDmSupportFunc2 = 1020;  // u32
inline constexpr std::uint32_t kDmLockPrnMethod = 1178;  // byte
inline constexpr std::uint32_t kDmPrivSignatureValue = 0x76697270;
inline constexpr std::uint32_t kDmPrivVersionValue = 322;

// Flag bytes at the end of the private part (items 705 to 722).
enum class DmFlagByte : std::uint32_t {
  VLInstalled = 1218,
  CallSrc = 1219,
  OSKind = 1220,
  BatchInst = 1221,
  PrintLog = 1222,
  BiDirect = 1223,
  NoPermission = 1224,
  PresentUIMode = 1225,
  BidiSupport = 1226,
  ServerClientMode = 1227,
  UserCodeFIX = 1228,
  UserCodeGet = 1229,
  JBInstalled = 1230,
  PropertyType = 1231,
  UserCodeDLL = 1232,
  TSE = 1233,
  Admin = 1234,
  BidiFunc = 1235,
};

// Values of kdmOSKind.
enum class DmOSKind : std::uint8_t { Win95 = 0, NT4 = 1, NT5 = 2, Win98 = 3 };

// Sizes and parts.
std::uint32_t DmGetPublicSize();
std::uint32_t DmGetPrivateSize();
std::uint32_t DmGetTotalSize();
std::uint32_t CtxGetDeviceRecordSize();
std::uint32_t CtxGetWorkRecordSize();
std::uint32_t CtxGetSettingsBlockSize();
BYTE* CtxGetSettingsBlock(SettingsContext* ctx);
// The private part: block + the block's dmSize (bounded to the public size).
BYTE* CtxGetPrivatePart(SettingsContext* ctx);
BYTE* CtxGetDmPrivate(SettingsContext* ctx);
BYTE* CtxGetDeviceRecord(SettingsContext* ctx);
BYTE* CtxGetWorkRecord(SettingsContext* ctx);

// Writes the three part offsets (0, 1236, 6500) into a block's header.
void DmInitSectionOffsets(BYTE* block);

// Header readers on a whole DEVMODE (public and private part, 1236 bytes).
std::uint32_t DmGetPrivSignature(const DEVMODEW* dm);
std::uint32_t DmGetPrivSizeField(const DEVMODEW* dm);
std::uint32_t DmGetPrivVersion(const DEVMODEW* dm);
BYTE DmGetMachineID(const DEVMODEW* dm);
BYTE DmGetDriverType(const DEVMODEW* dm);

// Flag bytes on a context's block (a context without a block is ignored and reads 0).
void CtxSetFlagByte(SettingsContext* ctx, DmFlagByte which, int value);
BYTE CtxGetFlagByte(SettingsContext* ctx, DmFlagByte which);
// Flag bytes on a whole DEVMODE.
void DmSetFlagByte(DEVMODEW* dm, DmFlagByte which, int value);
BYTE DmGetFlagByte(const DEVMODEW* dm, DmFlagByte which);

// Named accessors of the flag bytes.
inline void CtxSetVLInstalled(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::VLInstalled, v); }
inline void CtxSetCallSrc(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::CallSrc, v); }
inline BYTE CtxGetCallSrc(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::CallSrc); }
inline void CtxSetOSKind(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::OSKind, v); }
inline BYTE CtxGetOSKind(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::OSKind); }
inline void CtxSetBatchInst(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::BatchInst, v); }
inline void CtxSetPrintLog(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::PrintLog, v); }
inline void CtxSetBiDirect(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::BiDirect, v); }
inline void CtxSetNoPermission(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::NoPermission, v); }
inline void CtxSetPresentUIMode(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::PresentUIMode, v); }
inline void CtxSetBidiSupport(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::BidiSupport, v); }
inline void CtxSetServerClientMode(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::ServerClientMode, v); }
inline BYTE CtxGetServerClientMode(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::ServerClientMode); }
inline void CtxSetUserCodeFIX(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::UserCodeFIX, v); }
inline void CtxSetUserCodeGet(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::UserCodeGet, v); }
inline void CtxSetJBInstalled(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::JBInstalled, v); }
inline void CtxSetPropertyType(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::PropertyType, v); }
inline void CtxSetUserCodeDLL(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::UserCodeDLL, v); }
inline void CtxSetTSE(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::TSE, v); }
inline BYTE CtxGetTSE(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::TSE); }
inline void CtxSetAdmin(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::Admin, v); }
inline BYTE CtxGetAdmin(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::Admin); }
inline void CtxSetBidiFunc(SettingsContext* c, int v) { CtxSetFlagByte(c, DmFlagByte::BidiFunc, v); }
inline BYTE CtxGetBidiFunc(SettingsContext* c) { return CtxGetFlagByte(c, DmFlagByte::BidiFunc); }

inline void DmSetCallSrc(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::CallSrc, v); }
inline BYTE DmGetCallSrc(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::CallSrc); }
inline void DmSetOSKind(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::OSKind, v); }
inline BYTE DmGetOSKind(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::OSKind); }
inline void DmSetBatchInst(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::BatchInst, v); }
inline BYTE DmGetBatchInst(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::BatchInst); }
inline void DmSetPrintLog(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::PrintLog, v); }
inline BYTE DmGetPrintLog(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::PrintLog); }
inline void DmSetBiDirect(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::BiDirect, v); }
inline BYTE DmGetBiDirect(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::BiDirect); }
inline void DmSetNoPermission(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::NoPermission, v); }
inline BYTE DmGetNoPermission(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::NoPermission); }
inline void DmSetServerClientMode(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::ServerClientMode, v); }
inline BYTE DmGetServerClientMode(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::ServerClientMode); }
inline void DmSetPropertyType(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::PropertyType, v); }
inline BYTE DmGetPropertyType(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::PropertyType); }
inline void DmSetTSE(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::TSE, v); }
inline BYTE DmGetTSE(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::TSE); }
inline void DmSetAdmin(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::Admin, v); }
inline BYTE DmGetAdmin(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::Admin); }
inline void DmSetBidiFunc(DEVMODEW* d, int v) { DmSetFlagByte(d, DmFlagByte::BidiFunc, v); }
inline BYTE DmGetBidiFunc(const DEVMODEW* d) { return DmGetFlagByte(d, DmFlagByte::BidiFunc); }

// Fixed-value setters on the context's block.
inline void CtxSetCallSrcDefault(SettingsContext* c) { CtxSetCallSrc(c, 1); }
inline void CtxSetOSKindWin95(SettingsContext* c) { CtxSetOSKind(c, static_cast<int>(DmOSKind::Win95)); }
inline void CtxSetOSKindWin98(SettingsContext* c) { CtxSetOSKind(c, static_cast<int>(DmOSKind::Win98)); }
inline void CtxSetOSKindNT4(SettingsContext* c) { CtxSetOSKind(c, static_cast<int>(DmOSKind::NT4)); }
inline void CtxSetOSKindNT5(SettingsContext* c) { CtxSetOSKind(c, static_cast<int>(DmOSKind::NT5)); }
inline void CtxSetBatchInstOn(SettingsContext* c) { CtxSetBatchInst(c, 1); }
inline void CtxSetPrintLogOff(SettingsContext* c) { CtxSetPrintLog(c, 0); }
inline void CtxSetBiDirectOff(SettingsContext* c) { CtxSetBiDirect(c, 0); }
inline void CtxSetBiDirectOn(SettingsContext* c) { CtxSetBiDirect(c, 1); }
inline void CtxSetNoPermissionOff(SettingsContext* c) { CtxSetNoPermission(c, 0); }
inline void CtxSetPresentUIModeOff(SettingsContext* c) { CtxSetPresentUIMode(c, 0); }
inline void CtxSetPresentUIModeOn(SettingsContext* c) { CtxSetPresentUIMode(c, 1); }
inline void CtxSetBidiSupportOff(SettingsContext* c) { CtxSetBidiSupport(c, 0); }
inline void CtxSetBidiSupportOn(SettingsContext* c) { CtxSetBidiSupport(c, 1); }
inline void CtxSetServerClientModeOff(SettingsContext* c) { CtxSetServerClientMode(c, 0); }
inline void CtxSetServerClientModeOn(SettingsContext* c) { CtxSetServerClientMode(c, 1); }
inline void CtxSetUserCodeFixOff(SettingsContext* c) { CtxSetUserCodeFIX(c, 0); }
inline void CtxSetUserCodeFixOn(SettingsContext* c) { CtxSetUserCodeFIX(c, 1); }
inline void CtxSetUserCodeGetOff(SettingsContext* c) { CtxSetUserCodeGet(c, 0); }
inline void CtxSetJBInstalledOff(SettingsContext* c) { CtxSetJBInstalled(c, 0); }
inline void CtxSetJBInstalledOn(SettingsContext* c) { CtxSetJBInstalled(c, 1); }
inline void CtxSetVLInstalledOff(SettingsContext* c) { CtxSetVLInstalled(c, 0); }
inline void CtxSetVLInstalledOn(SettingsContext* c) { CtxSetVLInstalled(c, 1); }
inline void CtxSetPropertyTypeOff(SettingsContext* c) { CtxSetPropertyType(c, 0); }
inline void CtxSetUserCodeDllOff(SettingsContext* c) { CtxSetUserCodeDLL(c, 0); }

// Other fixed fields of a whole DEVMODE.
void DmSetFrontFunc(DEVMODEW* dm, std::uint32_t v);
std::uint32_t DmGetFrontFunc(const DEVMODEW* dm);
void DmSetQualityFuncBits(DEVMODEW* dm, std::uint16_t v);
std::uint16_t DmGetQualityFuncBits(const DEVMODEW* dm);
void DmSetHidden2FuncBits(DEVMODEW* dm, std::uint32_t v);
std::uint32_t DmGetHidden2FuncBits(const DEVMODEW* dm);
void DmSetSupportJobComplete(DEVMODEW* dm, std::uint32_t v);  // bit 0 := bit 0 of v
void DmSetSupportJobErr(DEVMODEW* dm, std::uint32_t v);       // bit 1 := bit 1 of v
std::uint32_t DmGetSupportFunc2Bits(const DEVMODEW* dm);
void DmSetLockPrnMethod(DEVMODEW* dm, BYTE v);
BYTE DmGetLockPrnMethod(const DEVMODEW* dm);

// Resolution shortcuts (through the item writes).
std::uint64_t CtxGetPrintQuality(SettingsContext* ctx);
void CtxSetPrintQuality(SettingsContext* ctx, std::uint64_t v);
void CtxSetYResolution(SettingsContext* ctx, std::uint64_t v);
std::uint64_t CtxGetDstResolutionW(SettingsContext* ctx);
void CtxSetDstResolutionW(SettingsContext* ctx, std::uint64_t v);
std::uint64_t CtxGetDstResolutionH(SettingsContext* ctx);
void CtxSetDstResolutionH(SettingsContext* ctx, std::uint64_t v);
inline int CtxGetQualityOverride() { return 0; }

// The dmSpecVersion implied by dmSize: 188 gives 0x320, 212 0x400, 220 0x401,
// any other size the dmSpecVersion field; 0 for null.
std::uint16_t DmGetSpecVersion(const DEVMODEW* dm);

// DEVMODE copies. Both DEVMODEs must hold their dmSize + dmDriverExtra bytes.
// Result: bytes copied, or -1.
int DmCopyMatchingDevmode(const DEVMODEW* src, DEVMODEW* dst);
int DmCopyOldSpecDevmode(const DEVMODEW* src, DEVMODEW* dst);

// A caller's DEVMODE read within its own header's sizes and never past the
// driver's whole DEVMODE: the dmSize + dmDriverExtra bytes it claims, at most
// kDmTotalSize, zero-padded; a private part claimed past the driver's size is
// cut in the copy's dmDriverExtra, so that readers of the copy stay inside
// it. A null DEVMODE gives a zeroed buffer of the driver's size.
struct DmBoundedDevmode {
  alignas(DEVMODEW) BYTE bytes[kDmTotalSize] = {};
  explicit DmBoundedDevmode(const DEVMODEW* dm);
  DEVMODEW* get() { return reinterpret_cast<DEVMODEW*>(bytes); }
  // The copy's dmSize + dmDriverExtra.
  std::uint32_t size() const;
};
