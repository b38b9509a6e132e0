// Writing a model-driven option and recomputing the settings that depend on
// the applied ones.
#include <cstring>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/pjl/pjl_options.h"
#include "platform/spooler/devmode.h"

namespace {

constexpr std::uint16_t kItemPaperSize = 8;
constexpr std::uint16_t kItemOutPaperSize = 46;

int IsSafeNodeValue(const char* value) {
  std::size_t n = std::strlen(value);
  if (n >= 2 && value[0] == '"' && value[n - 1] == '"') return PjlIsSafeQuotedText(value + 1, n - 2);
  return PjlIsSafeValue(value);
}

// True when the bytes hold no control byte but an optional closing CR LF
// (a model may leave the line end to the text written after it).
bool IsOneLine(const char* line, std::size_t n) {
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') n -= 2;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

int PjlWriteNodeLine(PjlText* text, const MdlNodeView* view, const char* value) {
  if (text == nullptr || view == nullptr || value == nullptr || IsSafeNodeValue(value) == 0) return -1;
  std::int32_t start = text->length;
  if ((view->commandBefore != nullptr && PjlTextAppend(text, view->commandBefore) != 0) ||
      PjlTextAppend(text, value) != 0 ||
      (view->commandAfter != nullptr && PjlTextAppend(text, view->commandAfter) != 0)) {
    PjlTextTruncate(text, start);
    return -1;
  }
  // The model's command texts make at most one line: no second command, no
  // escape.
  if (!IsOneLine(text->data + start, static_cast<std::size_t>(text->length - start))) {
    PjlTextTruncate(text, start);
    return -1;
  }
  return 0;
}

int PjlRecomputeSettings(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  const SettingsSeams& seams = CtxSeams();
  std::uint32_t fallback = seams.judgeFitPageResolution != nullptr ? seams.judgeFitPageResolution(ctx, 0) : 0;
  if ((fallback & 0xFFFF) != 0) {
    auto quality = static_cast<std::int16_t>(fallback & 0xFFFF);
    CtxSetItemValue(ctx, kPjlItemPrintQuality, static_cast<std::uint64_t>(static_cast<std::int64_t>(quality)));
  }
  reinterpret_cast<DEVMODEW*>(ctx->block)->dmFields |= DM_PRINTQUALITY;
  // The rules work on the locked values, and hold them after their pass.
  if (seams.lockEnforceLockedValues != nullptr) seams.lockEnforceLockedValues(ctx->printer, ctx);
  if (seams.ruleApplyAll != nullptr) seams.ruleApplyAll(ctx->block, ctx);
  if (seams.dmSetSrcPaperOriented != nullptr) {
    seams.dmSetSrcPaperOriented(static_cast<std::int32_t>(CtxGetItemValue(ctx, kItemPaperSize)), kItemPaperSize, ctx,
                                ctx->block);
  }
  if (seams.dmSetDstPaperOriented != nullptr) {
    seams.dmSetDstPaperOriented(static_cast<std::int32_t>(CtxGetItemValue(ctx, kItemOutPaperSize)), kItemOutPaperSize,
                                ctx, ctx->block);
  }
  if (seams.dmUpdateSrcGeometry != nullptr) seams.dmUpdateSrcGeometry(ctx);
  if (seams.lockEnforceLockedValues != nullptr) seams.lockEnforceLockedValues(ctx->printer, ctx);
  return 0;
}

void PjlApplyItemRule(SettingsContext* ctx, std::uint32_t item) {
  if (item == 0 || item > 0xFFFF || CtxSeams().ruleApply == nullptr) return;
  const void* node = CtxGetItemNode(ctx, static_cast<std::uint16_t>(item));
  if (node != nullptr) CtxSeams().ruleApply(node, ctx);
}
