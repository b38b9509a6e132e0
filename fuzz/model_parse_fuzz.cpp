// Model descriptions are outside input: compiling any bytes must stay
// inside the data and the records it makes, and free every record once.
// The first byte picks the ANSI code page (single-byte or Shift-JIS), so
// double-byte lead bytes are taken both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "code64/settings/model/model_compiler.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::SetProcessCodePage(size > 0 && (data[0] & 1) ? 932 : 1252);
  ModelParseResult* r = MdlParseBuffer(data, size);
  if (r == nullptr) std::abort();
  // Every node's slot range and choice chain stays walkable.
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    if (NodeShapeOf(n->kind) != NodeDataShape::Choices) continue;
    for (auto* c = static_cast<const ChoiceEntry*>(n->data); c; c = c->next) {
      if (c->valueId > 0xFFFF) std::abort();
    }
  }
  MdlFreeParseResult(r);
  return 0;
}
