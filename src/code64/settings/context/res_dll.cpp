// The language resource DLL of a context: its path and its lifetime.
#include "code64/settings/context/res_strings.h"

#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/modules/modules.h"
#include "platform/text/text.h"

const WCHAR* CtxGetResourceDllPath(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return u"";
  // The path is built in the work area's driver-directory buffer
  // (kPathChars characters with the terminator), after the directory that
  // is read into it.
  WCHAR* out = ctx->work->driverDir;
  const std::size_t dirLen = kvdl_text::Bounded(CtxGetDriverDir(ctx), kPathChars).size();
  auto resDllName = CtxSeams().mdlGetUiResDllName;
  std::u16string_view name = kvdl_text::Bounded(resDllName != nullptr ? resDllName(ctx) : nullptr, kPathChars);
  // The name comes from the model description: only a file of the driver
  // directory is loaded, never one a folder part or a drive would name (an
  // empty directory would leave the loader's search to pick the module). A
  // path that would not fit is no path.
  if (dirLen == 0 || name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos ||
      dirLen + name.size() >= static_cast<std::size_t>(kPathChars)) {
    out[0] = 0;
    return out;
  }
  WCHAR* file = out + dirLen;
  name.copy(file, name.size());
  file[name.size()] = 0;
  // The two characters in front of the name's last "." name the language.
  std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot >= 2) {
    const WCHAR* code = CtxGetLanguageCode(ctx);
    if (code[0] != 0 && code[1] != 0) {
      file[dot - 2] = code[0];
      file[dot - 1] = code[1];
    }
  }
  return out;
}

int CtxIsJapaneseUi(SettingsContext* ctx) {
  const WCHAR* path = CtxGetResourceDllPath(ctx);
  std::size_t n = plat::WLen(path);
  if (n < 6) return 0;
  return kvdl_text::FoldAscii(path[n - 6]) == u'j' && kvdl_text::FoldAscii(path[n - 5]) == u'p' ? 1 : 0;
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
