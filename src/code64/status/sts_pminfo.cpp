// Converting a delivery of the printer-management library into the caller's
// printer-information record. The delivery and its records are the caller's
// memory: every address and number is tested for "not available" before it
// is used, and texts are copied only up to their field's room.
#include <cstring>

#include "code64/export_guard.h"
#include "status/sts_pminfo.h"

namespace {

// Room of a loaded emulation's version: 15 characters and the NUL.
constexpr std::size_t kEmulVersionRoom = 16;

bool Available(const void* p) { return p && reinterpret_cast<UINT_PTR>(p) != ~UINT_PTR{0}; }

const void* Slot(const BYTE* delivery, std::size_t slot) {
  const void* p;
  std::memcpy(&p, delivery + 8 * slot, sizeof p);
  return p;
}

// An available text cut to its field; an unavailable text gives an empty one.
void CopyText(char* destination, std::size_t capacity, const char* text) {
  StsCopyField(destination, capacity, Available(text) ? text : nullptr);
}

bool ListAvailable(const void* listAddress) {
  if (!Available(listAddress)) return false;
  const auto* list = static_cast<const StsPMList*>(listAddress);
  return list->count != kStsPMNone && Available(list->records);
}

// Calls fn for every available record of an available source list; false
// when the list itself is not available. The first non-kStsOk result of fn
// ends the walk and is returned through rc.
template <typename Record, typename Fn>
bool ForEachRecord(const void* listAddress, DWORD* rc, Fn fn) {
  *rc = kStsOk;
  if (!ListAvailable(listAddress)) return false;
  const auto* list = static_cast<const StsPMList*>(listAddress);
  for (DWORD i = 0; i < list->count; ++i) {
    const void* record = list->records[i];
    if (!Available(record)) continue;
    *rc = fn(*static_cast<const Record*>(record));
    if (*rc != kStsOk) break;
  }
  return true;
}

template <typename Item>
Item* NewItem(WORD id) {
  return static_cast<Item*>(StsNewItem(sizeof(Item), id));
}

// Appends an item to a list of the record; kStsNoMemory when there is no
// item or the list refuses it.
DWORD Append(StsPrnInfoEx* record, const char* key, void* item) {
  return StsPrnInfoAddItem(record, key, item) ? DWORD{kStsOk} : DWORD{kStsNoMemory};
}

DWORD AddEngineStatus(StsPrnInfoEx* record, LONG code, const char* text) {
  auto* item = NewItem<StsEngineStatus>(static_cast<WORD>(code));
  if (item) {
    item->code = code;
    CopyText(item->text, sizeof item->text, text);
  }
  return Append(record, "pEngineStatus", item);
}

DWORD SetString(StsPrnInfoEx* record, const char* key, const char* text) {
  return StsPrnInfoSetString(record, key, text) ? kStsOk : kStsNoMemory;
}

// ---------------------------------------------------------------------------
// Reply kind 'd': status word, emulations, fonts, engine statuses.

DWORD ParseDeviceStatus(DWORD kind, const BYTE* delivery, DWORD flags, StsPrnInfoEx* record) {
  DWORD rc = kStsOk;
  if (flags & (kStsPMStatusWord | kStsPMEngineStatus)) StsPrnInfoClearList(record, "pEngineStatus");

  const void* word = Slot(delivery, kStsSlotMain);
  if ((flags & kStsPMStatusWord) && Available(word)) {
    DWORD w;
    std::memcpy(&w, word, sizeof w);
    record->bOnline = w & 1;
    record->bOffline = !(w & 1);
    record->bNoResponse = (w >> 27) & 1;
    record->bPrinting = (w >> 22) & 1;
    bool alternate = (kind & kStsKindAlternate) != 0;
    for (std::size_t i = 0; i < kStsPMStatusBits.count; ++i) {
      const StsStatusBitRow& row = kStsPMStatusBits.rows[i];
      if (!((w >> row.bit) & 1) || (alternate && row.skippedInAlternate)) continue;
      if ((rc = AddEngineStatus(record, row.code, "")) != kStsOk) return rc;
    }
  }

  if (flags & kStsPMEmulations) {
    const void* list = Slot(delivery, kStsSlotSecond);
    if (ListAvailable(list)) StsPrnInfoClearList(record, "pLoadedEmul");
    bool available = ForEachRecord<StsPMEmulation>(list, &rc, [record](const StsPMEmulation& source) {
      WORD code = StsPMNameCode(kStsPMEmulationNames, source.name, kStsEmulUnknown);
      auto* item = NewItem<StsLoadedEmul>(code);
      if (item) CopyText(item->version, kEmulVersionRoom, source.version);
      DWORD added = Append(record, "pLoadedEmul", item);
      if (added != kStsOk || !Available(source.version)) return added;
      if (code == kStsEmulKvem) return SetString(record, "pMainProgVersion", item->version);
      if (code == kStsEmulPostScript) return SetString(record, "pKVSVersion", item->version);
      return DWORD{kStsOk};
    });
    if (rc != kStsOk) return rc;
    if (available) record->dwEmulAux = 0;
  }

  if (flags & kStsPMFonts) {
    const void* list = Slot(delivery, kStsSlotFirst);
    if (ListAvailable(list)) StsPrnInfoClearList(record, "pLoadedFont");
    ForEachRecord<StsPMFont>(list, &rc, [record](const StsPMFont& source) {
      return Append(record, "pLoadedFont", NewItem<StsLoadedFont>(StsPMNameCode(kStsPMFontNames, source.name, 0)));
    });
    if (rc != kStsOk) return rc;
  }

  if (flags & kStsPMEngineStatus) {
    const void* list = Slot(delivery, kStsSlotSixth);
    if (ListAvailable(list)) {
      record->bOperatorCall = 0;
      ForEachRecord<StsPMEngineStatus>(list, &rc, [record](const StsPMEngineStatus& source) {
        if (source.statusClass == 3 || source.statusClass == kStsPMNone) record->bOperatorCall = 1;
        return AddEngineStatus(record, source.code, source.text);
      });
      if (rc != kStsOk) return rc;
    }
    // A delivery without any status says the machine is ready.
    if (!record->pEngineStatus) rc = AddEngineStatus(record, 10001, "");
  }
  return rc;
}

// ---------------------------------------------------------------------------
// Reply kind 'h': model data, trays, output bins, installed options.

DWORD AddTrays(const void* list, StsPrnInfoEx* record) {
  DWORD rc = kStsOk;
  bool available = ForEachRecord<StsPMTray>(list, &rc, [record](const StsPMTray& source) {
    auto* item = NewItem<StsTrayInfo>(StsPMNameCode(kStsPMTrayNames, source.name, kStsTrayUnknown));
    // A tray that cannot be stored is reported as a rejected delivery.
    if (!item) return DWORD{kStsInvalidArg};
    item->paperSize = StsPMPaperSize(source.widthMm, source.lengthMm, source.trayFlags);
    item->level = StsPMPaperLevel(source.levelFlags);
    item->media = source.mediaCode != -1
                      ? StsPMValueCode(kStsPMMediaBits, static_cast<DWORD>(source.mediaCode), 0)
                      : StsPMNameCode(kStsPMMediaNames, source.mediaName, 0);
    item->flags = source.trayFlags;
    return Append(record, "pTrayInfo", item) == kStsOk ? DWORD{kStsOk} : DWORD{kStsInvalidArg};
  });
  if (available && rc == kStsOk) record->dwTrayAux = 0;
  return rc;
}

DWORD ParseHardware(const BYTE* delivery, DWORD flags, StsPrnInfoEx* record) {
  DWORD rc = kStsOk;
  const void* block = Slot(delivery, kStsSlotMain);
  if ((flags & kStsPMModel) && Available(block)) {
    const auto& model = *static_cast<const StsPMModelBlock*>(block);
    // The model table has no rows, so no model name gets an index.
    record->bModelIndex = kStsModelNotListed;
    if (Available(model.modelName)) {
      if ((rc = SetString(record, "pModelName", model.modelName)) != kStsOk) return rc;
      record->bModelIndex = static_cast<BYTE>(StsPMNameCode(kStsPMModelNames, model.modelName, kStsModelNotListed));
    }
    if (Available(model.sysVersion) && (rc = SetString(record, "pSYSVersion", model.sysVersion)) != kStsOk)
      return rc;
    if (model.memoryBytes != kStsPMNone) record->dwMemoryKB = model.memoryBytes >> 10;
    if (Available(model.maker) && (rc = SetString(record, "pMakerName", model.maker)) != kStsOk) return rc;
    StsPrnInfoSetString(record, "pDescription", nullptr);
  }

  if (flags & (kStsPMTrays | kStsPMSecondTrays)) StsPrnInfoClearList(record, "pTrayInfo");
  if ((flags & kStsPMTrays) && (rc = AddTrays(Slot(delivery, kStsSlotFirst), record)) != kStsOk) return rc;
  if ((flags & kStsPMSecondTrays) && (rc = AddTrays(Slot(delivery, kStsSlotSecondTray), record)) != kStsOk)
    return rc;

  if (flags & kStsPMOutBins) {
    const void* list = Slot(delivery, kStsSlotSecond);
    if (ListAvailable(list)) StsPrnInfoClearList(record, "pOutBinInfo");
    bool available = ForEachRecord<StsPMOutBin>(list, &rc, [record](const StsPMOutBin& source) {
      auto* item = NewItem<StsOutBinInfo>(StsPMNameCode(kStsPMBinNames, source.name, kStsBinUnknown));
      if (item) item->state = source.flags != kStsPMNone && (source.flags & 1) ? kStsBinFull : kStsBinReady;
      return Append(record, "pOutBinInfo", item);
    });
    if (rc != kStsOk) return rc;
    if (available) record->dwOutBinAux = kStsBinUnknown;
  }

  if (flags & kStsPMDevices) {
    const void* list = Slot(delivery, kStsSlotSixth);
    if (ListAvailable(list)) StsPrnInfoClearList(record, "pDeviceInfo");
    ForEachRecord<StsPMDevice>(list, &rc, [record](const StsPMDevice& source) {
      WORD code = source.optionNumber == kStsPMNone ? 0 : StsPMValueCode(kStsPMOptionDevices, source.optionNumber, 0);
      return Append(record, "pDeviceInfo", NewItem<StsDeviceInfo>(code));
    });
  }
  return rc;
}

}  // namespace

WORD StsPMNameCode(const StsTable<StsNameCodeRow>& table, const char* name, WORD miss) {
  if (!Available(name)) return miss;
  for (std::size_t i = 0; i < table.count; ++i)
    if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].code;
  return miss;
}

WORD StsPMValueCode(const StsTable<StsValueCodeRow>& table, DWORD value, WORD miss) {
  for (std::size_t i = 0; i < table.count; ++i)
    if (table.rows[i].value == value) return table.rows[i].code;
  return miss;
}

SHORT StsPMPaperSize(DWORD widthMm, DWORD lengthMm, DWORD trayFlags) {
  if (trayFlags != kStsPMNone && (trayFlags & 0x100)) return kStsPaperCustom;
  // Within +-2 mm of an available dimension, exactly equal to one that is
  // not; the bounds are unsigned 32-bit numbers, as the library gives them.
  auto within = [](DWORD row, DWORD have) {
    DWORD tolerance = have == kStsPMNone ? 0 : 2;
    return have - tolerance <= row && row <= have + tolerance;
  };
  if (lengthMm == kStsPMNone) return kStsPaperNoLength;
  const StsTable<StsPaperDimensionRow>& table = kStsPMPaperDimensions;
  for (std::size_t i = 0; i + 1 < table.count; ++i)  // the last row ends the table
    if (within(table.rows[i].widthMm, widthMm) && within(table.rows[i].lengthMm, lengthMm))
      return table.rows[i].paperSize;
  return table.rows[table.count - 1].paperSize;
}

WORD StsPMPaperLevel(DWORD flags) {
  if (flags == kStsPMNone) return 100;
  if (flags & (0x2 | 0x10)) return 0;
  if (flags & 0x100) return 10;
  if (flags & 0x200) return 25;
  if (flags & 0x400) return 50;
  if (flags & 0x800) return 75;
  return 100;
}

DWORD StsParseDeviceReply(DWORD kind, const BYTE* delivery, BYTE replyKind, DWORD flags, StsPrnInfoEx* record) {
  DWORD rc = replyKind == kStsReplyDevice ? ParseDeviceStatus(kind, delivery, flags, record)
                                          : ParseHardware(delivery, flags, record);
  if (rc != kStsOk) return rc;
  // A duplex feed unit is reported only together with the duplex unit.
  if (StsPrnInfoHasDevice(record, kStsDevDuplexFeed) && !StsPrnInfoHasDevice(record, kStsDevDuplexUnit))
    while (StsPrnInfoRemoveItem(record, "pDeviceInfo", kStsDevDuplexFeed)) {
    }
  return kStsOk;
}

KVDL_EXPORT BOOL WINAPI PatPMInfoToPrnInfoEx(DWORD kind, const void* delivery, DWORD replyKind, DWORD flags,
                                            StsPrnInfoEx* record) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    WORD low = LOWORD(kind);
    BYTE reply = LOBYTE(replyKind);
    if (!delivery || !record || record->dwVersion < kStsMinVersion) return StsFinish(kStsInvalidArg);
    if (!(low == kStsKindGeneral && reply == kStsReplyDevice) && !(low == kStsKindCustom && reply == kStsReplyHardware))
      return StsFinish(kStsInvalidArg);
    return StsFinish(StsParseDeviceReply(kind, static_cast<const BYTE*>(delivery), reply, flags, record));
  });
}
