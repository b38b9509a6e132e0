// The per-record memory pool: blocks of fixed global memory chained through
// a link word in front of each, so that a whole job is freed at once.
#include <cstring>

#include "code64/gr64/gr_pdev.h"

// A block: its link word, then the caller's bytes.
struct GrPoolBlock {
  GrPoolBlock* next;
};
static_assert(sizeof(GrPoolBlock) == sizeof(void*));

namespace {

void* UserAddress(GrPoolBlock* block) { return block + 1; }

int fillByte = -1;

}  // namespace

GrPool* GrPoolCreate() {
  auto* pool = static_cast<GrPool*>(GlobalAlloc(GMEM_FIXED, sizeof(GrPool)));
  if (pool) pool->head = nullptr;
  return pool;
}

void* GrPoolAlloc(GrPool* pool, std::size_t size) {
  if (!pool || size > SIZE_MAX - sizeof(GrPoolBlock)) return nullptr;
  auto* block = static_cast<GrPoolBlock*>(GlobalAlloc(GMEM_FIXED, size + sizeof(GrPoolBlock)));
  if (!block) return nullptr;
  block->next = pool->head;
  pool->head = block;
  if (fillByte >= 0) std::memset(UserAddress(block), fillByte, size);
  return UserAddress(block);
}

void GrPoolFree(GrPool* pool, void* address) {
  if (!pool || !address) return;
  GrPoolBlock** link = &pool->head;
  for (GrPoolBlock* block = *link; block; link = &block->next, block = *link) {
    if (UserAddress(block) != address) continue;
    *link = block->next;
    GlobalFree(block);
    return;
  }
}

void GrPoolDestroy(GrPool* pool) {
  if (!pool) return;
  for (auto* block = pool->head; block;) {
    GrPoolBlock* next = block->next;
    GlobalFree(block);
    block = next;
  }
  GlobalFree(pool);
}

void GrPoolSetFillByte(int byte) { fillByte = byte; }
