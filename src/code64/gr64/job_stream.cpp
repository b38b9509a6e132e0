// The job stream writer and the page buffer: outer records written in
// pieces to the bound output, page records built in place in blocks.
#include <cstring>

#include "code64/gr64/gr_stream.h"

namespace {

void LatchOutputFailed(GrOutputStream* stream) {
  if (stream->owner) stream->owner->flags |= GrFlagOutputFailed;
}

void StoreHeader(std::uint8_t* p, GrTag tag, std::uint32_t length) {
  p[0] = static_cast<std::uint8_t>(tag);
  p[1] = p[2] = p[3] = 0;
  std::memcpy(p + 4, &length, 4);
}

GrPool* PoolOf(const GrOutputStream* stream) { return stream->owner ? stream->owner->pool : nullptr; }

// The smallest kept larger block that holds data bytes, taken off the list;
// null when none does.
PageBlock* TakeSpareLarge(GrOutputStream* stream, std::size_t data) {
  PageBlock** best = nullptr;
  for (PageBlock** link = &stream->spareLarge; *link; link = &(*link)->next)
    if ((*link)->capacity >= data && (!best || (*link)->capacity < (*best)->capacity)) best = link;
  if (!best) return nullptr;
  PageBlock* block = *best;
  *best = block->next;
  stream->spareLargeBytes -= block->capacity;
  return block;
}

int WriteRecord(GrOutputStream* stream, GrTag tag, const std::uint8_t* payload, std::uint32_t length) {
  std::uint8_t header[kGrRecordHeaderBytes];
  StoreHeader(header, tag, length);
  if (!SplWriteBytes(stream, header, sizeof header)) return 0;
  return length == 0 || SplWriteBytes(stream, payload, length);
}

}  // namespace

int SplWriteBytes(GrOutputStream* stream, const void* bytes, std::size_t count) {
  auto* p = static_cast<const std::uint8_t*>(bytes);
  // Without a bound output the bytes would be lost: the job fails instead.
  if (!stream->outputModule || (!stream->writeFunction && !stream->libraryWrite)) {
    LatchOutputFailed(stream);
    return 0;
  }
  while (count > 0) {
    DWORD piece = static_cast<DWORD>(count < kGrWritePiece ? count : kGrWritePiece);
    DWORD written = 0;
    auto* at = const_cast<std::uint8_t*>(p);
    BOOL ok = stream->writeFunction
                  ? stream->writeFunction(static_cast<ULONG_PTR>(stream->outputHandle), at, piece, &written)
                  : stream->libraryWrite(reinterpret_cast<HANDLE>(stream->outputHandle), at, piece, &written);
    if (!ok || written < piece) {
      LatchOutputFailed(stream);
      return 0;
    }
    p += piece;
    count -= piece;
  }
  return 1;
}

int SplWriteTextRecord(GrOutputStream* stream, SettingsContext* context, GrTag tag, GrTextProducer producer) {
  // Measure, then fill a block of exactly that size; a fill of another
  // length fails the record before anything is written.
  std::uint32_t length = 0;
  if (producer(context, 0, nullptr, &length) < 0) return 0;
  if (length > kGrMaxTextRecord) return 0;
  auto* block = static_cast<std::uint8_t*>(GrPoolAlloc(PoolOf(stream), std::size_t{length} + 12));
  if (!block) return 0;
  StoreHeader(block, tag, length);
  std::uint32_t filled = 0;
  int ok = producer(context, length, reinterpret_cast<char*>(block + kGrRecordHeaderBytes), &filled) >= 0 &&
           filled == length;
  if (ok) ok = SplWriteBytes(stream, block, kGrRecordHeaderBytes + length);
  GrPoolFree(PoolOf(stream), block);
  return ok;
}

int SplWriteJobStart(GrOutputStream* stream, SettingsContext* context, GrTextProducer jobStart) {
  return SplWriteTextRecord(stream, context, GrTag::JobStart, jobStart);
}

int SplWritePageStart(GrOutputStream* stream, SettingsContext* context, GrTextProducer pageStart) {
  if (!SplWriteTextRecord(stream, context, GrTag::PageStart, pageStart)) return 0;
  return WriteRecord(stream, GrTag::PageData, nullptr, 0);
}

int SplWritePageEnd(GrOutputStream* stream, SettingsContext* context, GrTextProducer pageEnd) {
  return SplWriteTextRecord(stream, context, GrTag::PageEnd, pageEnd);
}

void CmdResetPageBuffer(GrOutputStream* stream) {
  PageBlock* first = &stream->firstBlock.block;
  first->next = nullptr;
  first->cur = stream->firstBlock.data;
  first->end = stream->firstBlock.data + kPageBlockBytes;
  first->capacity = kPageBlockBytes;
  first->lent = nullptr;
  stream->head = stream->current = first;
  stream->pendingBytes = 0;
  stream->recordCount = 0;
}

namespace {

// A block of data bytes: a kept one that fits, else new memory; null when
// none could be had. A larger kept block shows only data bytes, so the page
// buffer is laid out as with a new one.
PageBlock* TakeBlock(GrOutputStream* stream, std::size_t data) {
  PageBlock* block = nullptr;
  if (data == kPageBlockBytes && stream->spareBlocks) {
    block = stream->spareBlocks;
    stream->spareBlocks = block->next;
    --stream->spareCount;
  } else if (data > kPageBlockBytes) {
    block = TakeSpareLarge(stream, data);
  }
  if (!block) {
    block = static_cast<PageBlock*>(GrPoolAlloc(PoolOf(stream), sizeof(PageBlock) + data));
    if (!block) return nullptr;
    block->capacity = data;
  }
  block->next = nullptr;
  block->lent = nullptr;
  block->cur = block->Data();
  block->end = block->Data() + data;
  return block;
}

// Before the buffer grows by a block for n bytes: a buffer holding more
// than 1 MiB is flushed. False when the flush failed or no block takes n.
bool MakeRoomForBlock(GrOutputStream* stream, std::size_t n) {
  if (stream->pendingBytes > 0x100000 && !CmdFlushPageBuffer(stream)) return false;
  return n != 0 && n <= 0x7FFFFFFF;
}

// The block goes at the end of the buffer and takes the next reservation.
void AppendBlock(GrOutputStream* stream, PageBlock* block) {
  stream->current->next = block;
  stream->current = block;
}

void CountReservation(GrOutputStream* stream, std::size_t n) {
  stream->pendingBytes += static_cast<std::uint32_t>(n);
  stream->recordCount += 1;
}

}  // namespace

bool CmdTakesNewBlock(const GrOutputStream* stream, std::size_t n) {
  // A reservation never ends exactly at a block's end: a fresh block may be
  // filled to its last byte, an existing one not.
  const PageBlock* block = stream->current;
  return n >= static_cast<std::size_t>(block->end - block->cur);
}

std::size_t CmdNewBlockBytes(std::size_t n) { return (n - 1) / kPageBlockBytes * kPageBlockBytes + kPageBlockBytes; }

std::uint8_t* CmdReserve(GrOutputStream* stream, std::size_t n) {
  PageBlock* block = stream->current;
  // No page buffer before the job's first page started (a document whose
  // start failed): nothing can be reserved.
  if (block == nullptr) return nullptr;
  if (CmdTakesNewBlock(stream, n)) {
    if (!MakeRoomForBlock(stream, n)) return nullptr;
    block = TakeBlock(stream, CmdNewBlockBytes(n));
    if (!block) return nullptr;
    AppendBlock(stream, block);
  }
  std::uint8_t* p = block->cur;
  block->cur += n;
  CountReservation(stream, n);
  return p;
}

int CmdLend(GrOutputStream* stream, const std::uint8_t* bytes, std::size_t n) {
  if (!MakeRoomForBlock(stream, n)) return 0;
  auto* block = static_cast<PageBlock*>(GrPoolAlloc(PoolOf(stream), sizeof(PageBlock)));
  if (!block) return 0;
  block->next = nullptr;
  block->cur = block->end = block->Data();
  block->capacity = n;
  block->lent = bytes;
  AppendBlock(stream, block);
  CountReservation(stream, n);
  return 1;
}

int CmdKeepLent(GrOutputStream* stream) {
  for (PageBlock** link = &stream->head->next; *link; link = &(*link)->next) {
    PageBlock* lent = *link;
    if (!lent->lent) continue;
    PageBlock* own = TakeBlock(stream, CmdNewBlockBytes(lent->capacity));
    if (!own) return 0;
    std::memcpy(own->Data(), lent->lent, lent->capacity);
    own->cur = own->Data() + lent->capacity;
    own->next = lent->next;
    *link = own;
    if (stream->current == lent) stream->current = own;
    GrPoolFree(PoolOf(stream), lent);
  }
  return 1;
}

void CmdTrimRecord(GrOutputStream* stream, std::uint8_t* recordEnd) {
  PageBlock* block = stream->current;
  std::size_t used = static_cast<std::size_t>(recordEnd - block->Data());
  block->cur = block->Data() + (used + 3) / 4 * 4;
}

void CmdFreePageBlocks(GrOutputStream* stream) {
  PageBlock* block = stream->firstBlock.block.next;
  stream->firstBlock.block.next = nullptr;
  while (block) {
    PageBlock* next = block->next;
    // Up to about 1 MiB of single-step blocks and two megabytes of larger
    // ones stay as spares (they go with the pool); the rest, and every lent
    // block, is freed.
    if (block->lent) {
      GrPoolFree(PoolOf(stream), block);
    } else if (block->capacity == kPageBlockBytes && stream->spareCount < kGrSpareBlocks) {
      block->next = stream->spareBlocks;
      stream->spareBlocks = block;
      ++stream->spareCount;
    } else if (block->capacity > kPageBlockBytes && stream->spareLargeBytes + block->capacity <= kGrSpareLargeBytes) {
      block->next = stream->spareLarge;
      stream->spareLarge = block;
      stream->spareLargeBytes += block->capacity;
    } else {
      GrPoolFree(PoolOf(stream), block);
    }
    block = next;
  }
}

int CmdWritePageBlocks(GrOutputStream* stream) {
  // Page 1 of a pass-through job carries the application's own data.
  if (stream->owner && stream->owner->passThrough && stream->owner->pageCount == 1) return 1;
  for (PageBlock* block = stream->head; block; block = block->next) {
    const std::uint8_t* bytes = block->lent ? block->lent : block->Data();
    auto length = static_cast<std::uint32_t>(block->lent ? block->capacity : block->cur - block->Data());
    if (!WriteRecord(stream, GrTag::PageBlock, bytes, length)) return 0;
  }
  return 1;
}

int CmdFlushPageBuffer(GrOutputStream* stream) {
  if (stream->pendingBytes == 0) return 1;
  int ok = CmdWritePageBlocks(stream);
  CmdFreePageBlocks(stream);
  CmdResetPageBuffer(stream);
  stream->flushCount += 1;
  return ok;
}

CmdMarkPoint CmdMark(const GrOutputStream* stream) {
  return CmdMarkPoint{stream->current, stream->current != nullptr ? stream->current->cur : nullptr,
                      stream->pendingBytes, stream->recordCount, stream->flushCount};
}

int CmdRollback(GrOutputStream* stream, const CmdMarkPoint& mark) {
  if (mark.flushCount != stream->flushCount) {
    // Everything in the buffer now belongs to the record that was cut.
    LatchOutputFailed(stream);
    CmdFreePageBlocks(stream);
    CmdResetPageBuffer(stream);
    return 0;
  }
  // A mark without a page buffer: nothing was reserved since.
  if (mark.block == nullptr) return 1;
  PageBlock* block = mark.block->next;
  mark.block->next = nullptr;
  while (block) {
    PageBlock* next = block->next;
    GrPoolFree(PoolOf(stream), block);
    block = next;
  }
  mark.block->cur = mark.cur;
  stream->current = mark.block;
  stream->pendingBytes = mark.pendingBytes;
  stream->recordCount = mark.recordCount;
  return 1;
}
