// The reference table of the font-list buffers.
#include "code64/settings/context/font_buffers.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"

namespace {

struct FontBuf {
  void* data;
  std::size_t size;
};

std::mutex g_mutex;
std::unordered_map<std::uint32_t, FontBuf> g_bufs;
std::uint32_t g_next = 1;

}  // namespace

std::uint32_t FontBufAlloc(std::size_t size) {
  MemBlock<void> data(MemAllocZero(size == 0 ? 1 : size));
  if (data == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  // References are not reused while live; 0 is never handed out.
  while (g_next == 0 || g_bufs.count(g_next) != 0) ++g_next;
  std::uint32_t ref = g_next;
  // The table's entry may find no memory either: that too is a failure to
  // allocate, the buffer freed.
  try {
    g_bufs.emplace(ref, FontBuf{data.get(), size});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ++g_next;
  data.release();
  return ref;
}

void* FontBufGet(std::uint32_t ref, std::size_t* size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_bufs.find(ref);
  if (it == g_bufs.end()) return nullptr;
  if (size != nullptr) *size = it->second.size;
  return it->second.data;
}

void FontBufFree(std::uint32_t ref) {
  void* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_bufs.find(ref);
    if (it == g_bufs.end()) return;
    data = it->second.data;
    g_bufs.erase(it);
  }
  MemFree(data);
}

std::size_t FontBufCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_bufs.size();
}

void FontFreeItemLists(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  for (std::uint16_t id : {item::kdmDeviceFont, item::kdmOptionFont, item::kdmFontTable}) {
    FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx, id)));
    CtxSetItemValue(ctx, id, 0);
  }
}
