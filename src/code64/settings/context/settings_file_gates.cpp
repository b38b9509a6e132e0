#include "code64/settings/context/settings_file_gates.h"

#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/memory.h"
#include "platform/profile/profile.h"

namespace {

constexpr int kValueChars = 260;
// Tokens longer than this many narrow bytes name no value symbol.
constexpr std::size_t kMaxTokenBytes = 259;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// Whether a value-symbol token holds: the rule test of its value on the
// condition node, negated by '!'. An unknown symbol is false either way.
int TestToken(std::u16string_view token, bool negate, const void* node, SettingsContext* ctx) {
  if (token.size() > kMaxTokenBytes) return 0;
  char name[kMaxTokenBytes * 2 + 1] = {};
  StrWideToAnsiN(name, sizeof name, token.data(), token.size());
  if (std::char_traits<char>::length(name) > kMaxTokenBytes) return 0;
  const ValueNameRow* row = CtxFindValueSymbolByName(name);
  if (row == nullptr) return 0;
  auto test = CtxSeams().ruleNodeIsDisabled;
  int disabled = test != nullptr && test(node, row->valueId, ctx) ? 1 : 0;
  return negate ? !disabled : disabled;
}

}  // namespace

int QstEvalCondition(const WCHAR* expression, const void* node, SettingsContext* ctx) {
  std::u16string_view text = kvdl_text::Bounded(expression, kValueChars);
  std::size_t i = 0;
  int result = 0;
  WCHAR previous = 0;  // connector after the previous token
  bool first = true;
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negate = false;
    if (i < text.size() && text[i] == u'!') {
      negate = true;
      ++i;
    }
    std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != u'|' && text[i] != u'&') ++i;
    std::u16string_view token = text.substr(start, i - start);
    if (token.empty()) break;
    while (i < text.size() && IsBlank(text[i])) ++i;
    WCHAR connector = 0;
    if (i < text.size() && (text[i] == u'|' || text[i] == u'&')) connector = text[i++];

    if (first || !(result == 1 && previous == u'|')) result = TestToken(token, negate, node, ctx);
    first = false;
    if (result == 0 && connector == u'&') return 0;
    if (connector == 0) break;
    previous = connector;
  }
  return result;
}

int QstCheckConditions(const WCHAR* path, SettingsContext* ctx) {
  auto find = CtxSeams().findRuleNodeBySymbol;
  const void* node = find != nullptr ? find(ctx, kConditionSymbol) : nullptr;
  if (node == nullptr) return 1;
  int result = 1;
  for (int group = 0; group <= 9 && result == 1; ++group) {
    for (int key = 0; key <= 9; ++key) {
      char16_t name[] = u"ConditionOption0_0";
      name[15] = static_cast<char16_t>(u'0' + group);
      name[17] = static_cast<char16_t>(u'0' + key);
      WCHAR expression[kValueChars] = {};
      if (IniGetString(u"condition", name, u"", expression, kValueChars, path) == 0 || expression[0] == 0) break;
      result = QstEvalCondition(expression, node, ctx);
      if (result == 1) break;
    }
  }
  return result;
}

int QstIsNotDisabled(const WCHAR* path, SettingsContext* ctx) {
  return IniGetInt(u"disable", CtxGetDriverName(ctx), 0, path) == 0 ? 1 : 0;
}

int QstCheckTypeGate(const WCHAR* path, SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmFunc2SelectTintBlockUI) == 0) return 1;
  int length = 0;
  std::u16string_view ext = kvdl_text::Bounded(StrGetExtension(path, &length), 4);
  if (length != 3) return 0;
  const WCHAR* section = nullptr;
  if (kvdl_text::EqualI(ext, u"qsr"))
    section = CtxGetPrinterName(ctx);
  else if (kvdl_text::EqualI(ext, u"qsd"))
    section = CtxGetLanguageSection(ctx);
  else
    return 0;
  const WCHAR* key = CtxGetItemName(ctx, item::kdmFuncSelectWaterMark);
  if (key == nullptr) return 1;
  return IniGetInt(section, key, 0, path) == 0 ? 1 : 0;
}

int QstAddPresetEntry(const WCHAR* path, const WCHAR* name, const WCHAR* comment, std::uint32_t flags,
                      SettingsContext* ctx) {
  if ((flags & kQstFlagCheckGates) != 0 &&
      (!QstIsNotDisabled(path, ctx) || !QstCheckConditions(path, ctx) || !QstCheckTypeGate(path, ctx)))
    return 1;
  auto append = CtxSeams().appendPreset;
  if (append != nullptr)
    append(ctx, path, name != nullptr && name[0] != 0 ? name : u"NoName", comment != nullptr ? comment : u"");
  return 1;
}

int QstIsFileAccepted(const WCHAR* /*path*/, SettingsContext* /*ctx*/) { return 1; }

int QstHasVersion(const WCHAR* path, SettingsContext* ctx) {
  WCHAR value[kValueChars] = {};
  return IniGetString(CtxGetPrinterName(ctx), u"QstVersion", u"", value, kValueChars, path) > 0 ? 1 : 0;
}

void QstCopySettingsFile(const WCHAR* target, const WCHAR* source, std::uint32_t flags, SettingsContext* ctx) {
  if (target == nullptr || source == nullptr || !EnvFileExists(source)) return;
  // Without the settings-file and undo calls the copy would carry the gates
  // without the settings, or leave the context changed: it does nothing.
  const SettingsSeams& seams = CtxSeams();
  if (seams.pushUndo == nullptr || seams.popUndo == nullptr || seams.loadSettings == nullptr ||
      seams.saveSettings == nullptr)
    return;
  // The gate sections are written with the raw profile call: a target without
  // a drive letter is refused here as every ini access refuses it.
  if (!IniIsDrivePath(target)) return;
  auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, kQstCopyBufferChars * sizeof(WCHAR)));
  if (buffer == nullptr) return;

  // The gate sections travel whole: the target loses its own and takes the
  // source's when it has one.
  for (const WCHAR* section : {u"condition", u"disable"}) {
    IniWriteString(section, nullptr, nullptr, target);
    if (GetPrivateProfileSectionW(section, buffer, kQstCopyBufferChars, source) > 0) {
      WritePrivateProfileSectionW(section, buffer, target);
      WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);
    }
  }

  // The settings go through the context, which is restored afterwards; a
  // context that cannot be put back is not used.
  if (seams.pushUndo(ctx) == 0) {
    GlobalFree(buffer);
    return;
  }
  HANDLE printer = ctx != nullptr ? ctx->printer : nullptr;
  seams.loadSettings(printer, source, flags, ctx);
  seams.saveSettings(printer, target, flags | kQstFlagCopySave, ctx);

  buffer[0] = 0;
  if (IniGetString(CtxGetLanguageSection(ctx), u"Readonly", u"", buffer, kValueChars, source) > 0)
    IniWriteString(CtxGetPrinterName(ctx), u"Readonly", buffer, target);
  seams.popUndo(ctx, 1);
  GlobalFree(buffer);
}
