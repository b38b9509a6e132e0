// The flat printer record, the peripheral profile and the DLL's version.
#include <cstring>

#include "code64/export_guard.h"
#include "status/sts_flat.h"
#include "status/sts_module_resources.h"

namespace {

// The query flags that select the fields of the flat record.
constexpr DWORD kWantOnline = 0x2;
// The flags are single bits and combine: 0xC asks for the configuration and the trays.
constexpr DWORD kWantConfig = 0x4;
constexpr DWORD kWantTrays = 0x8;
constexpr DWORD kWantOutBins = 0x10;
constexpr DWORD kWantEmulations = 0x100;
constexpr DWORD kWantFonts = 0x200;
constexpr DWORD kWantModel = 0x400;
constexpr DWORD kWantDuplex = 0x20000;
constexpr DWORD kWantEngineStatus = 0x80000;

// Ordinals of the exports, as the extension hook hears them.
constexpr DWORD kOrdinalGetDllVersion = 12;
// The ordinal only tells StsModelHook which export is calling.
constexpr DWORD kOrdinalGetPeripheralProfile = 13;

// Calls fn for the items of a list in list order, never more than the
// list's count and never more than limit; returns the number visited.
template <typename Item, typename Fn>
DWORD ForEachItem(const Item* head, DWORD count, DWORD limit, Fn fn) {
  // n is both the number visited and the slot handed to fn, so a limit equal to the target array's
  // size keeps each write inside it. A list shorter than its count ends the loop early.
  DWORD n = 0;
  for (const Item* item = head; item && n < count && n < limit; ++n) {
    fn(*item, n);
    item = static_cast<const Item*>(item->next);
  }
  return n;
}

// Low word of the summary whenever it does not carry one single status code.
constexpr DWORD kSummaryTag = 107;

void FillEngineStatus(const StsPrnInfoEx& info, StsPrnInfo* flat) {
  flat->operatorCall = info.bOperatorCall;
  // A single status goes straight into the summary as its low 16 bits; statusCodes then keeps the
  // zeros from the clearing.
  if (info.dwEngineStatusCount == 1 && info.pEngineStatus) {
    flat->statusSummary = LOWORD(static_cast<DWORD>(info.pEngineStatus->code));
    flat->statusCount = 1;
    return;
  }
  DWORD sum = 0;
  flat->statusCount = ForEachItem(info.pEngineStatus, info.dwEngineStatusCount, 32,
                                  [&](const StsEngineStatus& s, DWORD i) {
                                    flat->statusCodes[i] = static_cast<DWORD>(s.code);
                                    sum += static_cast<DWORD>(s.code);
                                  });
  // The sum of the codes goes into the high word: codes 3 and 5 give 8 * 65536 + 107 = 524395, and
  // an empty list gives 107. The mask drops what exceeds 16 bits, so the result fits a DWORD.
  flat->statusSummary = (sum & 0xFFFF) * 65536 + kSummaryTag;
}

void FillTrays(const StsPrnInfoEx& info, StsPrnInfo* flat) {
  flat->trayAux = info.dwTrayAux;
  // The paper and media arrays are filled side by side, so the same slot in both belongs to the
  // same tray.
  flat->trayCount = ForEachItem(info.pTrayInfo, info.dwTrayInfoCount, 64, [&](const StsTrayInfo& t, DWORD i) {
    flat->trayPaper[i] = {t.trayId, static_cast<DWORD>(static_cast<LONG>(t.paperSize))};
    flat->trayMedia[i] = {t.trayId, t.media};
  });
  // The level array has room for 16 trays; its count says how many it holds.
  flat->levelTrayCount = ForEachItem(info.pTrayInfo, info.dwTrayInfoCount, 16,
                                     [&](const StsTrayInfo& t, DWORD i) { flat->trayLevel[i] = {t.trayId, t.level}; });
}

// The words that tell the older monitor which options are installed.
void FillDeviceWords(StsPrnInfoEx* record, StsPrnInfo* flat) {
  auto has = [record](WORD code) { return StsPrnInfoHasDevice(record, code) != FALSE; };
  flat->hardDisk = has(kStsDevHardDisk) ? 0x10003 : 0;
  // The two bits add up: a device with both finishers gives 0x840.
  flat->optionBits = (has(kStsDevFinisher2Tray) ? 0x800 : 0) | (has(kStsDevBookletFinisher) ? 0x40 : 0);
  flat->mailbox = has(kStsDevMailbox) ? 2 : 0;
  // One punch unit of the five is enough, and the word does not tell which one.
  bool punch = has(kStsDevPunchJp2) || has(kStsDevPunchUs23) || has(kStsDevPunchJp2Eu4) || has(kStsDevPunchNeu4) ||
               has(kStsDevPunchEu4);
  flat->punch = punch ? 2 : 0;
}

}  // namespace

// Clears the flat record before filling it, so a group whose flag is not set reads as zero, not as
// an older value. With flags 0 only the size is filled in.
void StsFillPrnInfo(StsPrnInfoEx* record, StsPrnInfo* flat, DWORD flags) {
  const StsPrnInfoEx& info = *record;
  std::memset(flat, 0, sizeof *flat);
  flat->size = kStsPrnInfoSize;

  if (flags & kWantEngineStatus) FillEngineStatus(info, flat);
  if (flags & kWantOnline) {
    flat->online = info.bOnline;
    flat->offline = info.bOffline;
    flat->printing = info.bPrinting;
    flat->noResponse = info.bNoResponse;
  }
  if (flags & kWantTrays) FillTrays(info, flat);
  if (flags & kWantConfig) {
    flat->memoryKB = info.dwMemoryKB;
    StsCopyField(flat->sysVersion, sizeof flat->sysVersion, info.pSYSVersion);
  }
  if (flags & kWantEmulations) {
    StsCopyField(flat->mainProgVersion, sizeof flat->mainProgVersion, info.pMainProgVersion);
    StsCopyField(flat->kvsVersion, sizeof flat->kvsVersion, info.pKVSVersion);
    flat->emulAux = info.dwEmulAux;
    flat->emulationCount = ForEachItem(info.pLoadedEmul, info.dwLoadedEmulCount, 32,
                                       [&](const StsLoadedEmul& e, DWORD i) { flat->emulations[i] = e.emulation; });
  }
  if (flags & kWantFonts)
    flat->fontCount = ForEachItem(info.pLoadedFont, info.dwLoadedFontCount, 32,
                                  [&](const StsLoadedFont& f, DWORD i) { flat->fonts[i] = f.font; });
  if (flags & kWantOutBins) {
    flat->outBinAux = info.dwOutBinAux;
    flat->binCount = ForEachItem(info.pOutBinInfo, info.dwOutBinInfoCount, 16,
                                 [&](const StsOutBinInfo& b, DWORD i) { flat->bins[i] = {b.binId, b.state}; });
  }
  if (flags & kWantModel) {
    StsCopyField(flat->modelName, sizeof flat->modelName, info.pModelName);
    StsCopyField(flat->makerName, sizeof flat->makerName, info.pMakerName);
    StsCopyField(flat->description, sizeof flat->description, info.pDescription);
    flat->modelIndex = info.bModelIndex;
  }
  // This field depends on its flag, although it comes from the same device list as the words of
  // FillDeviceWords.
  if (flags & kWantDuplex) flat->duplexFeed = StsPrnInfoHasDevice(record, kStsDevDuplexFeed) ? 1 : 0;
}

KVDL_EXPORT BOOL WINAPI PatPrnInfoExToPrnInfo(StsPrnInfoEx* record, StsPrnInfo* flat, DWORD flags) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!record || !flat || record->dwVersion < kStsMinVersion) return StsFinish(kStsInvalidArg);
    StsFillPrnInfo(record, flat, flags);
    // Must follow StsFillPrnInfo, which zeroes the whole flat record. These words are set whatever
    // the flags say.
    FillDeviceWords(record, flat);
    return StsFinish(kStsOk);
  });
}

// The size works both ways: the caller passes its room and gets the needed size back. A size of 0
// with a null profile therefore asks for the size and ends in kStsBufferTooSmall.
KVDL_EXPORT BOOL WINAPI PatGetPeripheralProfile(DWORD kind, StsPeripheralProfile* profile, DWORD* size) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!size) return StsFinish(kStsInvalidArg);
    // Only the low word selects the kind; the high word is ignored.
    WORD low = LOWORD(kind);
    if (low != kStsKindGeneral && low != kStsKindCustom) {
      *size = sizeof(StsPeripheralProfile);
      return StsFinish(kStsInvalidArg);
    }
    if (*size < sizeof(StsPeripheralProfile)) {
      *size = sizeof(StsPeripheralProfile);
      return StsFinish(kStsBufferTooSmall);
    }
    // Tested after the size, so that a size query may leave the profile null.
    if (!profile) return StsFinish(kStsInvalidArg);
    bool general = low == kStsKindGeneral;
    *profile = {{0x00020000, 1, general ? 3u : 64u, general ? 2u : 0u, 0}};
    // The hook receives the profile already filled, and its result becomes the result of the call.
    // The size is reported even when the hook fails.
    DWORD rc = StsModelHook(kOrdinalGetPeripheralProfile, profile, sizeof *profile);
    *size = sizeof(StsPeripheralProfile);
    return StsFinish(rc);
  });
}

KVDL_EXPORT BOOL WINAPI PatGetDllVersion(StsDllVersion* version) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    // A larger size is accepted, but only the part this structure knows is cleared and filled.
    if (!version || version->size < sizeof(StsDllVersion)) return StsFinish(kStsInvalidArg);
    // Starts at byte 4 to keep the size the caller stored there, which the hook call below still
    // needs. If the version cannot be read, the other fields stay zero.
    std::memset(reinterpret_cast<BYTE*>(version) + 4, 0, sizeof(StsDllVersion) - 4);
    WORD parts[4] = {};
    if (DWORD rc = StsReadFileVersion(parts); rc != kStsOk) return StsFinish(rc);
    version->fileVersion = DWORD{parts[0]} << 24 | DWORD{parts[1]} << 16 | DWORD{parts[2]} << 8 | parts[3];
    version->fixedVersion1 = kStsFixedVersion1;
    version->fixedVersion2 = kStsFixedVersion2;
    return StsFinish(StsModelHook(kOrdinalGetDllVersion, version, version->size));
  });
}
