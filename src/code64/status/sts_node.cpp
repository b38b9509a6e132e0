// Node trees: allocation, linking and bounded access to a node's data.
#include "status/sts_records.h"

#include <cstring>

// Builds and reads trees whose nodes each sit in one zeroed global block, header and data
// together. Creation copies the caller's bytes and appends the node last, so siblings keep
// insertion order. Readers check the stored length first.
StsNode* StsNodeCreate(StsNode* parent, DWORD tag, const void* data, DWORD length) {
  if (!data && length != 0) return nullptr;
  // Widening length keeps the sum from wrapping at 32 bits; the zero fill supplies the null links
  // StsNodeAppend requires.
  auto* node = static_cast<StsNode*>(GlobalAlloc(GPTR, sizeof(StsNode) + SIZE_T{length}));
  if (!node) return nullptr;
  node->tag = tag;
  node->dataLength = length;
  if (length) std::memcpy(StsNodeBytes(node), data, length);
  if (parent) StsNodeAppend(parent, node);
  return node;
}

BOOL StsNodeAppend(StsNode* parent, StsNode* node) {
  // Relinking a node that already has a parent or sibling would corrupt its old list.
  if (!parent || !node || node->parent || node->nextSibling || node == parent) return FALSE;
  node->parent = parent;
  if (parent->lastChild)
    parent->lastChild->nextSibling = node;
  else
    parent->firstChild = node;
  parent->lastChild = node;
  return TRUE;
}

const BYTE* StsNodeDataPtr(const StsNode* node, DWORD size, DWORD mode) {
  if (!node) return nullptr;
  // With size 8, a 4-byte node fits only under kStsCopyShorter, a 12-byte one only under
  // kStsCopyLonger.
  bool fits = node->dataLength == size || (mode == kStsCopyShorter && node->dataLength < size) ||
              (mode == kStsCopyLonger && node->dataLength > size);
  return fits ? StsNodeBytes(node) : nullptr;
}

BOOL StsNodeCopyData(const StsNode* node, void* destination, DWORD size, DWORD mode) {
  const BYTE* data = StsNodeDataPtr(node, size, mode);
  if (!data || !destination) return FALSE;
  // A 4-byte node copied into 8 bytes leaves the last 4 untouched.
  DWORD n = node->dataLength < size ? node->dataLength : size;
  if (n) std::memcpy(destination, data, n);
  return TRUE;
}

StsNode* StsNodeFirstChild(const StsNode* node) { return node ? node->firstChild : nullptr; }

StsNode* StsNodeNextSibling(const StsNode* node) { return node ? node->nextSibling : nullptr; }

StsNode* StsNodeFindSibling(StsNode* first, DWORD tag) {
  for (StsNode* n = first; n; n = n->nextSibling)
    if (n->tag == tag) return n;
  return nullptr;
}

const char* StsNodeText(const StsNode* node) {
  if (!node || node->dataLength == 0) return nullptr;
  const BYTE* data = StsNodeBytes(node);
  // Without a NUL inside the data, string readers would run past the node.
  if (!std::memchr(data, 0, node->dataLength)) return nullptr;
  return reinterpret_cast<const char*>(data);
}
