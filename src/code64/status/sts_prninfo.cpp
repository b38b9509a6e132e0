// The printer-information record reached by key name: its string fields and
// its item lists. Fields are reached through a table of offsets; pointers in
// the record and in item headers are read and written with memcpy, since the
// same bytes are typed differently by each list's item record. The record is
// the caller's: a list is never followed beyond its count, so a broken or
// circular list still ends.
#include <cstring>

#include "status/sts_records.h"

namespace {

struct ListKey {
  const char* key;
  std::size_t head;
  std::size_t count;
};

#define STS_LIST(name, countField) {#name, offsetof(StsPrnInfoEx, name), offsetof(StsPrnInfoEx, countField)}
const ListKey kLists[] = {
    STS_LIST(pEngineStatus, dwEngineStatusCount),   STS_LIST(pLoadedEmul, dwLoadedEmulCount),
    STS_LIST(pLoadedFont, dwLoadedFontCount),       STS_LIST(pTrayInfo, dwTrayInfoCount),
    STS_LIST(pOutBinInfo, dwOutBinInfoCount),       STS_LIST(pDeviceInfo, dwDeviceInfoCount),
    STS_LIST(pEmulUniqInfo, dwEmulUniqInfoCount),   STS_LIST(pCounterInfo, dwCounterInfoCount),
    STS_LIST(pSupplyInfo, dwSupplyInfoCount),       STS_LIST(pColorCorrection, dwColorCorrectionCount),
    STS_LIST(pCustomMediaInfo, dwCustomMediaInfoCount),
};
#undef STS_LIST

struct StringKey {
  const char* key;
  std::size_t field;
};

#define STS_STRING(name) {#name, offsetof(StsPrnInfoEx, name)}
const StringKey kStrings[] = {
    STS_STRING(pModelName),  STS_STRING(pMakerName),       STS_STRING(pDescription),
    STS_STRING(pSYSVersion), STS_STRING(pMainProgVersion), STS_STRING(pKVSVersion),
};
#undef STS_STRING

void* LoadPtr(const void* at) {
  void* p;
  std::memcpy(&p, at, sizeof p);
  return p;
}

void StorePtr(void* at, void* p) { std::memcpy(at, &p, sizeof p); }

WORD ItemId(const void* item) {
  WORD id;
  std::memcpy(&id, static_cast<const BYTE*>(item) + offsetof(StsItemHeader, id), sizeof id);
  return id;
}

}  // namespace

BOOL StsPrnInfoList(StsPrnInfoEx* record, const char* key, StsListRef* list) {
  if (!record || !key || !list) return FALSE;
  // The handlers pass the same literals the table holds, so the pointers
  // mostly agree: they are compared first, the texts only when none does.
  const ListKey* found = nullptr;
  for (const ListKey& k : kLists) {
    if (k.key != key) continue;
    found = &k;
    break;
  }
  if (!found) {
    for (const ListKey& k : kLists) {
      if (std::strcmp(k.key, key) != 0) continue;
      found = &k;
      break;
    }
  }
  if (!found) return FALSE;
  auto* base = reinterpret_cast<BYTE*>(record);
  list->headField = base + found->head;
  list->countField = reinterpret_cast<DWORD*>(base + found->count);
  return TRUE;
}

void* StsListHead(const StsListRef& list) { return LoadPtr(list.headField); }

void* StsNewItem(DWORD size, WORD id) {
  if (size < sizeof(StsItemHeader)) return nullptr;
  auto* item = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (!item) return nullptr;
  std::memcpy(item + offsetof(StsItemHeader, size), &size, sizeof size);
  std::memcpy(item + offsetof(StsItemHeader, id), &id, sizeof id);
  return item;
}

BOOL StsPrnInfoAddItem(StsPrnInfoEx* record, const char* key, void* item) {
  StsListRef list;
  if (!item) return FALSE;
  if (!StsPrnInfoList(record, key, &list)) {
    GlobalFree(item);
    return FALSE;
  }
  // The tail is the count-th item; a list that goes on past it is refused.
  void* slot = list.headField;
  for (DWORD i = 0; i < *list.countField && LoadPtr(slot); ++i) slot = LoadPtr(slot);
  if (LoadPtr(slot) || *list.countField == 0xFFFFFFFFu) {
    GlobalFree(item);
    return FALSE;
  }
  StorePtr(item, nullptr);
  StorePtr(slot, item);
  ++*list.countField;
  return TRUE;
}

BOOL StsPrnInfoClearList(StsPrnInfoEx* record, const char* key) {
  StsListRef list;
  if (!StsPrnInfoList(record, key, &list)) return FALSE;
  void* cur = LoadPtr(list.headField);
  for (DWORD i = 0; cur && i < *list.countField; ++i) {
    void* next = LoadPtr(cur);
    GlobalFree(cur);
    cur = next;
  }
  StorePtr(list.headField, nullptr);
  *list.countField = 0;
  return TRUE;
}

void* StsPrnInfoFindItem(StsPrnInfoEx* record, const char* key, WORD id) {
  StsListRef list;
  if (!StsPrnInfoList(record, key, &list)) return nullptr;
  void* cur = LoadPtr(list.headField);
  for (DWORD i = 0; cur && i < *list.countField; ++i, cur = LoadPtr(cur))
    if (ItemId(cur) == id) return cur;
  return nullptr;
}

BOOL StsPrnInfoRemoveItem(StsPrnInfoEx* record, const char* key, WORD id) {
  StsListRef list;
  if (!StsPrnInfoList(record, key, &list)) return FALSE;
  void* slot = list.headField;
  void* cur = LoadPtr(slot);
  for (DWORD i = 0; cur && i < *list.countField; ++i, slot = cur, cur = LoadPtr(cur)) {
    if (ItemId(cur) != id) continue;
    StorePtr(slot, LoadPtr(cur));
    GlobalFree(cur);
    --*list.countField;
    return TRUE;
  }
  return FALSE;
}

BOOL StsPrnInfoSetString(StsPrnInfoEx* record, const char* key, const char* text) {
  if (!record || !key) return FALSE;
  for (const StringKey& k : kStrings) {
    // The handlers pass the literals the table holds: pointers first.
    if (k.key != key && std::strcmp(k.key, key) != 0) continue;
    BYTE* field = reinterpret_cast<BYTE*>(record) + k.field;
    if (void* old = LoadPtr(field)) GlobalFree(old);
    StorePtr(field, nullptr);
    if (!text) return FALSE;
    std::size_t n = std::strlen(text) + 1;
    void* copy = GlobalAlloc(GMEM_FIXED, n);
    if (!copy) return FALSE;
    std::memcpy(copy, text, n);
    StorePtr(field, copy);
    return TRUE;
  }
  return FALSE;
}

void StsCopyField(char* field, std::size_t room, const char* text) {
  std::size_t n = text ? strnlen(text, room - 1) : 0;
  std::memcpy(field, text ? text : "", n);
  field[n] = '\0';
}

BOOL StsPrnInfoHasDevice(StsPrnInfoEx* record, WORD code) {
  return StsPrnInfoFindItem(record, "pDeviceInfo", code) != nullptr;
}

void StsPrnInfoAddStatus(StsPrnInfoEx* record, LONG code) {
  auto* item = static_cast<StsEngineStatus*>(StsNewItem(sizeof(StsEngineStatus), static_cast<WORD>(code)));
  if (!item) return;
  item->code = code;
  StsPrnInfoAddItem(record, "pEngineStatus", item);
}
