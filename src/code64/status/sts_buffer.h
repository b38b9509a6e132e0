// A growing byte buffer in global memory. It grows by whole grow steps: a
// write that needs more room enlarges the capacity by the smallest number of
// steps that covers the need, so text built in it never overruns.
#pragma once

#include "platform/win32.h"

struct StsBuffer {
  DWORD step = 0;      // grow step in bytes
  DWORD length = 0;    // bytes in use; writes append here
  DWORD capacity = 0;
  BYTE* data = nullptr;
};

// Sets up the buffer with capacity step * count (no block when count is 0).
DWORD StsBufferInit(StsBuffer* buffer, DWORD step, DWORD count);
void StsBufferFree(StsBuffer* buffer);
// Appends n bytes.
DWORD StsBufferWrite(StsBuffer* buffer, const void* bytes, DWORD n);
// Writes a text without its NUL.
DWORD StsBufferWriteText(StsBuffer* buffer, const char* text);
