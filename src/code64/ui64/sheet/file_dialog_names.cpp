// Name handling of the pages' file dialogs (see file_dialog_names.h).
#include "code64/ui64/sheet/file_dialog_names.h"

namespace {

// One less than the buffer, 1024, which leaves room for the terminator.
constexpr std::size_t kMaxChars = kFileDialogChars - 1;

}  // namespace

std::u16string FdFolderPath(const std::vector<std::u16string>& folders, bool dropLast) {
  if (folders.empty()) return {};
  std::u16string path = folders[0];
  // Entry 0 gets no backslash here, so it must bring its own: "C:\", "a", "b" gives "C:\a\b\".
  for (std::size_t i = 1; i < folders.size(); ++i) {
    if (path.size() + folders[i].size() + 1 > kMaxChars) return {};
    path += folders[i];
    path += u'\\';
  }
  // A root alone keeps its backslash, as "C:" would mean the drive's current folder.
  if (dropLast && folders.size() > 1) path.pop_back();
  // Only a lone entry 0 can still be too long here; the loop has bounded longer lists.
  return path.size() > kMaxChars ? std::u16string() : path;
}

bool FdIsAbsolute(std::u16string_view name) {
  // Nothing after the ':' is checked, so "C:a.qst" counts too.
  return (!name.empty() && name[0] == u'\\') || (name.size() >= 2 && name[1] == u':');
}

bool FdFullPath(const std::vector<std::u16string>& folders, std::u16string_view name, std::u16string& out) {
  if (name.size() > kMaxChars) return false;
  if (FdIsAbsolute(name)) {
    out.assign(name);
    return true;
  }
  std::u16string folder = FdFolderPath(folders, false);
  if (folder.size() + name.size() > kMaxChars) return false;
  out = folder;
  out += name;
  return true;
}

bool FdAddDefaultExtension(std::u16string& name, std::u16string_view letters) {
  if (letters.empty()) return false;
  // Scanning back: a '.' first means the name has its extension, or ends in
  // its dot and takes the letters after it.
  for (std::size_t i = name.size(); i > 1; --i) {
    // The loop stops before the first character, so ".abc" has no extension and becomes
    // ".abc.qst".
    const char16_t c = name[i - 1];
    // Dots further left belong to folders: "C:\a.b\c" still gets its extension.
    if (c == u'\\') break;
    if (c == u'.') {
      if (i != name.size()) return true;
      if (name.size() + letters.size() > kMaxChars) return false;
      name += letters;
      return true;
    }
  }
  if (name.size() + letters.size() + 1 > kMaxChars) return false;
  name += u'.';
  name += letters;
  return true;
}

bool FdFixExtension(std::u16string& name, std::u16string_view letters) {
  const std::size_t dot = name.rfind(u'.');
  // Built in a copy, since cutting the name before the length check would lose its old ending on
  // refusal. "job.txt" becomes "job.", ".abc" becomes ".abc.".
  std::u16string fixed = dot != std::u16string::npos && dot > 0 ? name.substr(0, dot + 1) : name + u".";
  if (fixed.size() + letters.size() > kMaxChars) return false;
  fixed += letters;
  name = fixed;
  return true;
}

std::u16string_view FdPatternLetters(const char16_t* pattern) {
  if (pattern == nullptr || pattern[0] != u'*' || pattern[1] != u'.') return {};
  // The view runs to the pattern's own terminator, which lets DlgInitFileDialogRecord pass its
  // data() on as lpstrDefExt; the pattern must outlive that use.
  const std::u16string_view letters(pattern + 2);
  return letters == u"*" ? std::u16string_view() : letters;
}

bool FdHasWildcard(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

std::u16string_view FdLastFour(std::u16string_view name) {
  // The size test keeps the unsigned subtraction from wrapping; the result points into the
  // caller's text.
  return name.size() <= 4 ? name : name.substr(name.size() - 4);
}
