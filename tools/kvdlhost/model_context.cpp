/*
 * Builds a settings context from a compiled model description instead of an opened printer. The
 * constructor only allocates, and Load checks those allocations before it uses them.
 * OpenModelContext reads and compiles the text, then Load flattens the result into m.image, which
 * ctx.model points into, so the vector must not be resized while ctx is in use.
 */
#include "model_context.h"

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_readers.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

ModelContext::ModelContext() {
  ctx.items = CtxCopyItemTable(CtxGetItemDefs());
  ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (ctx.block != nullptr) DmInitSectionOffsets(ctx.block);
}

ModelContext::~ModelContext() {
  ResFreeResourceDll(&ctx);
  RuleFreeStack(&ctx);
  // The undo levels are reached through ctx.work, so they go before it.
  CtxFreeUndoLevels(ctx.work);
  MemFree(ctx.block);
  MemFree(ctx.work);
  CtxFreeItemTable(ctx.items);
}

namespace {

bool Load(ModelContext& m, ModelParseResult* r) {
  SettingsContext& ctx = m.ctx;
  const std::uint64_t size = MdlImageSize(r);
  if (size >= kImgMaxSize || ctx.items == nullptr || ctx.work == nullptr || ctx.block == nullptr) {
    MdlFreeParseResult(r);
    return false;
  }
  // Rounds up to whole 64-bit words: 13 bytes give (13 + 7) / 8 = 2 words, 16 zeroed bytes.
  m.image.assign((size + 7) / 8, 0);
  r->header.imageSize = static_cast<std::uint32_t>(size);
  if (MdlFlattenModel(m.image.data(), r) == 0) return false;
  MdlRelocateImage(m.image.data());
  ctx.model = m.image.data();
  if (RuleAllocStack(&ctx) != 0) return false;
  // Every item of the model starts at its default.
  for (const ItemNode* n = MdlFirstNode(&ctx); n != nullptr; n = MdlNodeNext(n)) {
    // Only a variant 0 node that the slot lookup returns for its own item id supplies the default.
    if (MdlNodeVariant(n) == 0 && MdlFindNodeSlot(MdlNodeItemId(n), &ctx) == n) {
      CtxSetItemValueId(&ctx, MdlNodeItemId(n), MdlGetItemDefault(MdlNodeItemId(n), &ctx));
    }
  }
  return true;
}

}  // namespace

int OpenModelContext(const std::string& file, ModelContext& m) {
  std::string s;
  // A nonzero read result is returned unchanged, with m untouched.
  if (int rc = ReadModelFile(file, s)) return rc;
  ModelParseResult* r = CompileModelText(file, s);
  if (r == nullptr) return kFailed;
  if (!Load(m, r)) return Fail("cannot build the model image of " + file + ": out of memory");
  return kOk;
}

}  // namespace kvdlhost
