// Paths of the help file and the bitmap DLL.
#include "code64/ui64/entry/sheet_dll_paths.h"

#include <string>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/install_data.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutPathResult;

// The characters of the leaf from the end that the bitmap DLL's name
// changes; a leaf needs at least the first of them.
constexpr std::size_t kBitmapLeafMin = 8;

std::u16string ResourceDllPath(SettingsContext* ctx) {
  return std::u16string(Bounded(CtxGetResourceDllPath(ctx), kPathChars));
}

}  // namespace

int UiGetHelpFilePath(SettingsContext* ctx, WCHAR* buffer, int size) {
  if (ctx == nullptr) return PutPathResult(buffer, size, u"");
  WCHAR leaf[kPathChars] = {};
  if (UiReadHelpFileName(leaf, sizeof leaf, ctx->printer) != 0 && InstIsPlainLeaf(Bounded(leaf, kPathChars))) {
    std::u16string path(Bounded(CtxGetDriverDir(ctx), kPathChars));
    path += Bounded(leaf, kPathChars);
    return PutPathResult(buffer, size, path) != 0 ? 1 : 0;
  }
  // The resource DLL's extension becomes "hlp"; a path whose last three
  // characters do not follow a dot has none to change.
  std::u16string path = ResourceDllPath(ctx);
  const std::size_t dot = path.find_last_of(u".\\");
  if (path.size() < 4 || dot != path.size() - 4 || path[dot] != u'.') return PutPathResult(buffer, size, u"");
  path.replace(path.size() - 3, 3, u"hlp");
  return PutPathResult(buffer, size, path) != 0 ? 1 : 0;
}

int UiGetBitmapDllPath(SettingsContext* ctx, WCHAR* buffer, int size) {
  std::u16string path = ctx != nullptr ? ResourceDllPath(ctx) : std::u16string();
  const std::size_t cut = path.find_last_of(u"\\/");
  const std::size_t leaf = cut == std::u16string::npos ? path.size() : path.size() - cut - 1;
  if (leaf < kBitmapLeafMin) return PutPathResult(buffer, size, u"");
  const std::size_t n = path.size();
  path[n - 8] = u'C';
  path[n - 6] = u'X';
  path[n - 5] = u'X';
  return PutPathResult(buffer, size, path) != 0 ? 1 : 0;
}
