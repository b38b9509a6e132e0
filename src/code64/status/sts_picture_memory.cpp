// The picture lists handed to the status monitor and their release. Every
// list and layer array this DLL hands out is remembered, so an address the
// monitor passes back is freed only when it is one of them and its blocks
// are still the ones handed out; anything else is refused.
#include <cstring>
#include <map>
#include <mutex>

#include "status/sts_picture.h"

namespace {

// What was handed out with one list: its layer array (one layer) and that
// layer's item array. A layer disposed on its own leaves the list with no
// layer.
struct HandedOut {
  StsBitmapLayer* layers;
  StsBitmapItem* items;
};

struct Registry {
  std::mutex lock;
  std::map<const void*, HandedOut> lists;
  std::map<const void*, StsBitmapInfo*> layers;  // layer array -> its list
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

void FreeBlock(void* block) {
  if (block) GlobalFree(block);
}

// A layer whose kind byte and item array are the ones handed out.
bool LayerIntact(const StsBitmapLayer* layer, const StsBitmapItem* items) {
  return layer->kind == kStsPictureLayerKind && layer->items == items;
}

}  // namespace

StsBitmapInfo* StsNewPicture(const std::vector<StsBitmapItem>& items) {
  auto* list = static_cast<StsBitmapInfo*>(GlobalAlloc(GPTR, sizeof(StsBitmapInfo)));
  auto* layer = static_cast<StsBitmapLayer*>(GlobalAlloc(GPTR, sizeof(StsBitmapLayer)));
  StsBitmapItem* array = nullptr;
  if (!items.empty()) array = static_cast<StsBitmapItem*>(GlobalAlloc(GPTR, items.size() * sizeof(StsBitmapItem)));
  if (!list || !layer || (!items.empty() && !array)) {
    FreeBlock(list);
    FreeBlock(layer);
    FreeBlock(array);
    return nullptr;
  }
  if (!items.empty()) std::memcpy(array, items.data(), items.size() * sizeof(StsBitmapItem));
  layer->kind = kStsPictureLayerKind;
  layer->itemCount = static_cast<DWORD>(items.size());
  layer->itemSize = sizeof(StsBitmapItem);
  layer->items = array;
  list->kind = kStsPictureListKind;
  list->layerCount = 1;
  list->layerSize = sizeof(StsBitmapLayer);
  list->layers = layer;

  Registry& r = TheRegistry();
  try {
    std::lock_guard<std::mutex> guard(r.lock);
    r.lists[list] = {layer, array};
    r.layers[layer] = list;
  } catch (...) {
    std::lock_guard<std::mutex> guard(r.lock);
    r.lists.erase(list);
    FreeBlock(list);
    FreeBlock(layer);
    FreeBlock(array);
    return nullptr;
  }
  return list;
}

DWORD StsDisposePicture(void* record) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);

  if (auto it = r.lists.find(record); it != r.lists.end()) {
    auto* list = static_cast<StsBitmapInfo*>(record);
    HandedOut& handed = it->second;
    if (list->kind != kStsPictureListKind) return kStsInvalidArg;
    if (handed.layers) {
      // The list must still point at its own layer array.
      if (list->layers != handed.layers || list->layerCount != 1) return kStsInvalidArg;
      if (!LayerIntact(handed.layers, handed.items)) return kStsInvalidArg;
      FreeBlock(handed.items);
      r.layers.erase(handed.layers);
      FreeBlock(handed.layers);
    }
    r.lists.erase(it);
    FreeBlock(list);
    return kStsOk;
  }

  if (auto it = r.layers.find(record); it != r.layers.end()) {
    StsBitmapInfo* list = it->second;
    HandedOut& handed = r.lists[list];
    auto* layer = static_cast<StsBitmapLayer*>(record);
    if (!LayerIntact(layer, handed.items)) return kStsInvalidArg;
    FreeBlock(handed.items);
    FreeBlock(layer);
    r.layers.erase(it);
    // The list keeps no dangling layer.
    handed = {nullptr, nullptr};
    list->layers = nullptr;
    list->layerCount = 0;
    return kStsOk;
  }
  return kStsInvalidArg;
}
