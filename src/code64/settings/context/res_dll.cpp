// The language resource DLL of a context: its path and its lifetime.
#include "code64/settings/context/res_strings.h"

#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/modules.h"

namespace {

std::size_t Length(const WCHAR* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + (u'a' - u'A')) : c; }

}  // namespace

const WCHAR* CtxGetResourceDllPath(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  const WCHAR* dir = CtxGetDriverDir(ctx);
  if (dir == nullptr) return u"";
  // The path is built in the work area's driver-directory buffer.
  WCHAR* path = ctx->work->driverDir;
  if (dir != path) {
    std::size_t i = 0;
    for (; dir[i] != 0 && i + 1 < static_cast<std::size_t>(kPathChars); ++i) path[i] = dir[i];
    path[i] = 0;
  }
  auto resDllName = CtxSeams().mdlGetUiResDllName;
  const WCHAR* name = resDllName != nullptr ? resDllName(ctx) : nullptr;
  if (name == nullptr || name[0] == 0) {
    path[0] = 0;
    return path;
  }
  // Driver directory + name; a path that would not fit is no path.
  std::size_t dirLen = Length(path);
  std::size_t nameLen = Length(name);
  if (dirLen + nameLen >= static_cast<std::size_t>(kPathChars)) {
    path[0] = 0;
    return path;
  }
  for (std::size_t i = 0; i <= nameLen; ++i) path[dirLen + i] = name[i];
  // The two characters in front of the name's last "." name the language.
  std::size_t dot = nameLen;
  for (std::size_t i = nameLen; i-- > 0;) {
    if (name[i] == u'.') {
      dot = i;
      break;
    }
  }
  if (dot != nameLen && dot >= 2) {
    const WCHAR* code = CtxGetLanguageCode(ctx);
    if (code[0] != 0 && code[1] != 0) {
      path[dirLen + dot - 2] = code[0];
      path[dirLen + dot - 1] = code[1];
    }
  }
  return path;
}

int CtxIsJapaneseUi(SettingsContext* ctx) {
  const WCHAR* path = CtxGetResourceDllPath(ctx);
  std::size_t n = Length(path);
  if (n < 6) return 0;
  return Lower(path[n - 6]) == u'j' && Lower(path[n - 5]) == u'p' ? 1 : 0;
}

HMODULE ResLoadResourceDll(SettingsContext* ctx) {
  if (ctx == nullptr) return nullptr;
  if (ctx->resDll != nullptr) return ctx->resDll;
  const WCHAR* path = CtxGetResourceDllPath(ctx);
  if (path[0] == 0) return nullptr;
  ctx->resDll = LoadLibraryW(path);
  return ctx->resDll;
}

void ResFreeResourceDll(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  if (ctx->resDll != nullptr) FreeLibrary(ctx->resDll);
  if (ctx->resDll2 != nullptr) FreeLibrary(ctx->resDll2);
  ctx->resDll = nullptr;
  ctx->resDll2 = nullptr;
}
