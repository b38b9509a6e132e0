// kvdlhost model caps FILE: compiles a model description and prints the
// capability lists a UI or an application would be shown on a fresh context
// whose items hold the model's defaults: paper sizes with their sizes,
// paper sources, resolutions, the custom paper limits, copies and scaling.
// Names come from the language resource DLL the description names, loaded by
// its file name from the host's folder as the driver's own DLLs are; without
// it the value names stand in.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "host.h"
#include "model_context.h"
#include "platform/text/text.h"

namespace {

// The value name of an item's stored value, or the number.
std::string ValueNameOf(SettingsContext* ctx, std::uint16_t itemId, std::uint32_t code) {
  SettingsItem* item = CtxFindItem(ctx, itemId);
  const auto valueId = static_cast<std::uint16_t>(item != nullptr ? CtxMapValueToId(ctx, item, code) : code);
  const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(itemId), valueId);
  return row != nullptr && row->name != nullptr ? row->name : std::to_string(code);
}

// Codes and names of a list, and the lines it prints.
using CodeList = std::int32_t (*)(SettingsContext*, std::uint16_t*, std::int32_t, std::uint16_t);
using NameList = std::int32_t (*)(SettingsContext*, WCHAR*, std::int32_t, std::int32_t, std::uint16_t);

void PrintList(SettingsContext* ctx, const char* title, std::uint16_t itemId, CodeList codes, NameList names,
               int width) {
  const std::int32_t n = codes(ctx, nullptr, 0, itemId);
  if (n <= 0) {
    std::printf("%s: none\n", title);
    return;
  }
  std::vector<std::uint16_t> code(static_cast<std::size_t>(n));
  std::vector<WCHAR> name(static_cast<std::size_t>(n) * static_cast<std::size_t>(width));
  std::vector<std::int32_t> dims(static_cast<std::size_t>(n) * 2);
  const std::int32_t got = codes(ctx, code.data(), n, itemId);
  const bool named = names(ctx, name.data(), n, width, itemId) == got;
  const bool sized = itemId == item::dmPaperSize && MdlListPaperDimensions(ctx, dims.data(), n, itemId) == got;
  std::printf("%s: %d\n", title, got);
  for (std::int32_t i = 0; i < got; ++i) {
    char field[64];
    std::snprintf(field, sizeof field, "  %-5u %s", code[i], ValueNameOf(ctx, itemId, code[i]).c_str());
    std::string line = field;
    if (sized) {
      line.resize(std::max<std::size_t>(line.size(), 32), ' ');
      std::snprintf(field, sizeof field, "%d x %d", dims[2 * i], dims[2 * i + 1]);
      line += field;
    }
    const WCHAR* text = name.data() + static_cast<std::ptrdiff_t>(i) * width;
    if (named && text[0] != 0) line += " \"" + plat::ToUtf8(text) + "\"";
    std::printf("%s\n", line.c_str());
  }
}

void PrintResolutions(SettingsContext* ctx) {
  const std::int32_t n = MdlListResolutions(ctx, nullptr, 0, MdlResolutionMode::Pairs);
  std::vector<std::int32_t> pairs(static_cast<std::size_t>(n) * 2);
  const std::int32_t pairCount = MdlListResolutions(ctx, pairs.data(), n, MdlResolutionMode::Pairs);
  const std::int32_t m = MdlListResolutionCodes(ctx, nullptr, 0);
  std::vector<std::int32_t> codes(static_cast<std::size_t>(m));
  const std::int32_t codeCount = MdlListResolutionCodes(ctx, codes.data(), m);
  std::printf("Resolutions (dpi):");
  for (std::int32_t i = 0; i < pairCount; ++i) std::printf(" %dx%d", pairs[2 * i], pairs[2 * i + 1]);
  std::printf("; codes:");
  for (std::int32_t i = 0; i < codeCount; ++i) std::printf(" %d", codes[i]);
  std::printf("\n");
}

void PrintRanges(SettingsContext* ctx) {
  std::int32_t lo[2] = {}, hi[2] = {};
  MdlGetFreeSizeLimit32(ctx, lo, 0);
  MdlGetFreeSizeLimit32(ctx, hi, 1);
  std::printf("Custom paper (0.1 mm): width %d to %d, length %d to %d\n", lo[0], hi[0], lo[1], hi[1]);
  std::printf("Copies: at most %d\n", MdlGetMaxCopies(ctx));
  std::int16_t smin[2] = {}, smax[2] = {};
  if (MdlGetScaleRange(ctx, smin, smax)) {
    std::printf("Scale (%%): horizontal %d to %d, vertical %d to %d\n", smin[0], smax[0], smin[1], smax[1]);
  } else {
    std::printf("Scale: none\n");
  }
  std::printf("Landscape angle: %d\n", MdlGetLandscapeAngle(ctx));
}

// Only a plain file name is loaded: the description must not pick a module
// from another folder.
void LoadLanguageDll(SettingsContext* ctx) {
  const WCHAR* name = MdlGetUiResDllName(ctx);
  if (name == nullptr || name[0] == 0) return;
  for (const WCHAR* c = name; *c != 0; ++c) {
    if (*c == u'\\' || *c == u'/' || *c == u':') return;
  }
  ctx->resDll = LoadLibraryW(name);
}

}  // namespace

namespace kvdlhost {

int ModelCaps(const Args& a) {
  if (a.size() != 1) return Usage("model caps takes FILE");
  ModelContext m;
  if (int rc = OpenModelContext(a[0], m)) return rc;
  SettingsContext* ctx = &m.ctx;
  LoadLanguageDll(ctx);
  PrintList(ctx, "Paper sizes", item::dmPaperSize, MdlListChoiceCodes, MdlListChoiceNames, kMdlPaperNameChars);
  PrintList(ctx, "Paper sources", item::dmDefaultSource, MdlListSourceTrayIds, MdlListSourceTrayNames,
            kMdlSourceNameChars);
  PrintResolutions(ctx);
  PrintRanges(ctx);
  return kOk;
}

}  // namespace kvdlhost
