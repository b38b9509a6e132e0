// Model descriptions are outside input: compiling any bytes must stay
// inside the data and the records it makes, and free every record once.
// Every Judge kept is a valid program within the cell limit, and command
// groups nest no deeper than their limit. The compiled image of any input
// passes the check of stored images.
// The first byte picks the ANSI code page (single-byte or Shift-JIS), so
// double-byte lead bytes are taken both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code64/settings/model/command_groups.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/rule_records.h"
#include "platform/text/text.h"

namespace {

void CheckEntries(const CommandEntry* e, int depth) {
  if (depth > kCommandMaxDepth) std::abort();
  for (; e; e = e->next) {
    if (e->kind != CommandEntryKind::Nested) continue;
    const CommandBlock* b = reinterpret_cast<const CommandNestedEntry*>(e)->block;
    if (b == nullptr || (b->entries == nullptr && b->elseEntries == nullptr)) std::abort();
    CheckEntries(b->entries, depth + 1);
    CheckEntries(b->elseEntries, depth + 1);
  }
}

}  // namespace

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
  for (const JudgeNode* j = r->judges.first; j; j = j->next) {
    if (RuleCheckExpression(j->cells) != 1 || RuleCellsSize(j->cells) != static_cast<std::uint32_t>(j->size)) std::abort();
  }
  for (const CommandBlock* group : r->header.commandGroups) {
    if (group != nullptr) CheckEntries(group->entries, 0);
  }
  if (r->ruleNames != nullptr) std::abort();
  // Every compiled model flattens into exactly its size (less the zero tail
  // of Exclusive rows not laid), passes the check a stored image gets, and
  // relocates into records the walk can read.
  const std::uint64_t bytes = MdlImageSize(r);
  std::uint64_t unlaid = 0;
  for (const RuleNode* n = r->ruleNodes.first; n; n = n->next) unlaid += sizeof(RuleNode);
  std::vector<std::uint64_t> block((bytes + 7) / 8);
  r->header.imageSize = static_cast<std::uint32_t>(bytes);
  const std::uint64_t end = MdlFlattenModel(block.data(), r);
  if (end != bytes && end != bytes - unlaid) std::abort();
  // A header alone is never stored (a cache file must hold records).
  if (bytes > kImgHeaderSize && !MdlValidateImage(block.data(), bytes)) std::abort();
  MdlRelocateImage(block.data());
  MdlWalkImage(block.data());
  return 0;
}
