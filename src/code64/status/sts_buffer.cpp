/*
 * Collects bytes in one global memory block that grows on demand. A write reserves its room first
 * and moves the length only after the copy, so a failed write leaves content and length as they
 * were. A buffer needs a nonzero step before it can grow.
 */
#include "status/sts_buffer.h"

#include <cstring>

#include "status/sts_records.h"

namespace {

DWORD Reserve(StsBuffer* buffer, std::uint64_t need) {
  if (need <= buffer->capacity) return kStsOk;
  if (buffer->step == 0 || need > 0x7FFFFFFFu) return kStsNoMemory;
  // Rounds up: capacity 100, step 100 and need 250 give 2 steps, so 300.
  std::uint64_t steps = (need - buffer->capacity + buffer->step - 1) / buffer->step;
  std::uint64_t grown = buffer->capacity + steps * buffer->step;
  if (grown > 0x7FFFFFFFu) return kStsNoMemory;
  void* block = buffer->data ? GlobalReAlloc(buffer->data, static_cast<SIZE_T>(grown), GMEM_MOVEABLE)
                             : GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(grown));
  if (!block) return kStsNoMemory;
  buffer->data = static_cast<BYTE*>(block);
  buffer->capacity = static_cast<DWORD>(grown);
  return kStsOk;
}

}  // namespace

DWORD StsBufferInit(StsBuffer* buffer, DWORD step, DWORD count) {
  *buffer = StsBuffer{};
  buffer->step = step;
  return Reserve(buffer, std::uint64_t{step} * count);
}

void StsBufferFree(StsBuffer* buffer) {
  if (buffer->data) GlobalFree(buffer->data);
  DWORD step = buffer->step;
  *buffer = StsBuffer{};
  // The step survives, so the buffer can be written again without a new init.
  buffer->step = step;
}

DWORD StsBufferWrite(StsBuffer* buffer, const void* bytes, DWORD n) {
  std::uint64_t end = std::uint64_t{buffer->length} + n;
  if (DWORD rc = Reserve(buffer, end)) return rc;
  if (n) std::memcpy(buffer->data + buffer->length, bytes, n);
  buffer->length = static_cast<DWORD>(end);
  return kStsOk;
}

DWORD StsBufferWriteText(StsBuffer* buffer, const char* text) {
  return StsBufferWrite(buffer, text, static_cast<DWORD>(std::strlen(text)));
}
