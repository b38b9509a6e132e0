// Composing the printer picture: the items of the machine's and the options'
// bitmap sets for the most urgent statuses, the adjustments that depend on
// the installed options, and the sorted list in drawing order.
#include <algorithm>
#include <cstring>
#include <new>

#include "code64/export_guard.h"
#include "status/sts_picture.h"
#include "status/sts_text.h"

namespace {

StsPictureItem MakeItem(const StsBitmapPlacement& p) {
  StsPictureItem item{};
  std::strncpy(item.name, p.name, sizeof item.name - 1);
  item.x = p.x;
  item.y = p.y;
  item.order = p.order;
  return item;
}

void AddPlacements(const StsBitmapPlacement* items, std::size_t count, std::vector<StsPictureItem>* layer) {
  for (std::size_t i = 0; i < count; ++i) StsPictureAddItem(layer, MakeItem(items[i]));
}

template <typename Pred>
void RemoveItems(std::vector<StsPictureItem>* layer, Pred pred) {
  layer->erase(std::remove_if(layer->begin(), layer->end(), pred), layer->end());
}

bool HasOrder(const StsPictureItem& item, std::initializer_list<BYTE> orders) {
  return std::find(orders.begin(), orders.end(), item.order) != orders.end();
}

// The sets of the installed options in list order; the list is walked by
// its links and never beyond its count.
std::vector<const StsBitmapSet*> OptionSets(const StsPrnInfoEx& info) {
  std::vector<const StsBitmapSet*> sets;
  const StsDeviceInfo* item = info.pDeviceInfo;
  for (DWORD i = 0; item && i < info.dwDeviceInfoCount; ++i) {
    if (const StsBitmapSet* set = StsFindBitmapSet(item->device)) sets.push_back(set);
    item = static_cast<const StsDeviceInfo*>(item->next);
  }
  return sets;
}

}  // namespace

bool StsIsStatusListed(const char* codeText) {
  std::size_t count = 0;
  const StsBitmapSet* sets = StsBitmapSets(&count);
  for (std::size_t s = 0; s < count; ++s)
    for (std::size_t r = 0; r < sets[s].ruleCount; ++r)
      for (const char* const* p = sets[s].rules[r].patterns; *p; ++p)
        if (std::strcmp(*p, codeText) == 0) return true;
  return false;
}

void StsFindStatusBitmap(const StsBitmapSet& set, const char* codeText, bool listed,
                         std::vector<StsPictureItem>* items) {
  for (std::size_t r = 0; r < set.ruleCount; ++r) {
    const StsBitmapRule& rule = set.rules[r];
    for (const char* const* p = rule.patterns; *p; ++p) {
      bool fits = listed ? std::strcmp(*p, codeText) == 0 : StsMatchCodePattern(*p, codeText);
      if (!fits) continue;
      if (!rule.withoutDefaults) AddPlacements(set.defaults, set.defaultCount, items);
      AddPlacements(rule.items, rule.itemCount, items);
      return;
    }
  }
  AddPlacements(set.defaults, set.defaultCount, items);
}

void StsPictureAddItem(std::vector<StsPictureItem>* layer, const StsPictureItem& item) {
  for (const StsPictureItem& have : *layer)
    if (have.x == item.x && have.y == item.y && have.order == item.order &&
        std::strncmp(have.name, item.name, sizeof have.name) == 0)
      return;
  layer->push_back(item);
}

void StsComposePicture(const StsStatusRequest& request, const std::vector<LONG>& codes,
                       std::vector<StsPictureItem>* layer) {
  StsPrnInfoEx* info = request.prnInfo;
  std::vector<const StsBitmapSet*> sets = OptionSets(*info);
  sets.insert(sets.begin(), StsFindBitmapSet(kStsBaseSet));

  for (LONG code : codes) {
    StsCodeText text = StsFormatCode(code);
    bool listed = StsIsStatusListed(text.text);
    for (const StsBitmapSet* set : sets) StsFindStatusBitmap(*set, text.text, listed, layer);
  }

  // The duplex unit pushes the external tray to the left.
  if (StsPrnInfoHasDevice(info, kStsDevDuplexUnit))
    for (StsPictureItem& item : *layer)
      if (item.order == 10) item.x -= 12;

  // A paper bank replaces the stand.
  bool bank3 = StsPrnInfoHasDevice(info, kStsDevTray3Bank);
  if (bank3 || StsPrnInfoHasDevice(info, kStsDevTray34Bank) || StsPrnInfoHasDevice(info, kStsDevTray3Lct))
    RemoveItems(layer, [](const StsPictureItem& item) { return item.order == 90; });

  // Over a one-tray bank a finisher stands higher: its picture with the bank
  // below, and its markers moved with it.
  if (bank3 && StsPrnInfoHasDevice(info, kStsDevFinisher2Tray)) {
    RemoveItems(layer, [](const StsPictureItem& item) { return item.order == 60; });
    StsPictureAddItem(layer, MakeItem({"BM_FIN1_B", 0, 0, 60}));
    for (StsPictureItem& item : *layer) {
      if (HasOrder(item, {146, 156, 158, 170})) item.y -= 13;
      if (HasOrder(item, {172, 174})) item.y -= 12;
    }
  } else if (bank3 && StsPrnInfoHasDevice(info, kStsDevBookletFinisher)) {
    RemoveItems(layer, [](const StsPictureItem& item) { return item.order == 70; });
    StsPictureAddItem(layer, MakeItem({"BM_FIN2_B", 0, 0, 70}));
    for (StsPictureItem& item : *layer)
      if (item.order == 160) item.y += 1;
  }

  // Bit 31 keeps the service mark and drops the caution mark; otherwise the
  // other way round.
  BYTE dropped = (request.kind & kStsKindAlternate) ? 246 : 248;
  RemoveItems(layer, [dropped](const StsPictureItem& item) { return item.order == dropped; });
}

DWORD StsPictureSortLayer(const std::vector<StsPictureItem>& layer, std::vector<StsBitmapItem>* sorted) {
  sorted->clear();
  for (int order = 1; order <= 254; ++order) {
    for (const StsPictureItem& item : layer) {
      if (item.order != order) continue;
      StsBitmapItem out{};
      std::memcpy(out.name, item.name, sizeof out.name);
      out.name[sizeof out.name - 1] = '\0';
      out.x = item.x;
      out.y = item.y;
      out.order = item.order;
      if (order % 2 == 1) {
        out.rop = kStsRopCopy;
        sorted->push_back(out);
        continue;
      }
      // The mask carries the name with "_B" appended: 29 characters at most
      // plus "_B" and the NUL fit the 32-byte field.
      std::size_t length = strnlen(out.name, sizeof out.name);
      if (length >= kStsMaskableNameLimit) return kStsNoMemory;
      StsBitmapItem mask = out;
      std::memcpy(mask.name + length, "_B", 3);
      mask.rop = kStsRopMask;
      out.rop = kStsRopPaint;
      sorted->push_back(mask);
      sorted->push_back(out);
    }
  }
  return kStsOk;
}

KVDL_EXPORT StsBitmapInfo* WINAPI PatCreateBitmapInfo(DWORD kind, StsNode* root, DWORD callTag) {
  return KvdlGuardExport(static_cast<StsBitmapInfo*>(nullptr), [&]() -> StsBitmapInfo* {
    WORD low = LOWORD(kind);
    if (!root || LOBYTE(callTag) != kStsCallStatus || (low != kStsKindGeneral && low != kStsKindCustom)) {
      SetLastError(kStsInvalidArg);
      return nullptr;
    }
    StsPrnInfoEx working;
    DWORD rc = StsSelectPrnInfo(kind, root, &working);
    if (rc == kStsOk && working.dwVersion < kStsMinVersion) rc = kStsInvalidArg;
    if (rc != kStsOk) {
      SetLastError(rc);
      return nullptr;
    }

    StsBitmapInfo* picture = nullptr;
    try {
      StsStatusRequest request{kind, &working};
      std::vector<StsPictureItem> layer;
      std::vector<LONG> codes;
      // A kind word without priority table leaves the picture empty.
      DWORD selected = StsSelectTopStatuses(request, &codes);
      if (selected == kStsNoMemory) throw std::bad_alloc();
      if (selected == kStsOk) StsComposePicture(request, codes, &layer);
      std::vector<StsBitmapItem> sorted;
      rc = StsPictureSortLayer(layer, &sorted);
      if (rc == kStsOk) {
        picture = StsNewPicture(sorted);
        if (!picture) rc = kStsNoMemory;
      }
    } catch (const std::bad_alloc&) {
      rc = kStsNoMemory;
    }
    SetLastError(rc);
    return rc == kStsOk ? picture : nullptr;
  });
}

KVDL_EXPORT BOOL WINAPI PatDisposeBitmapInfo(void* record) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!record) return StsFinish(kStsInvalidArg);
    return StsFinish(StsDisposePicture(record));
  });
}
