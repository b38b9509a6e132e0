// Name handling of the pages' file dialogs: the folder the folder list
// shows, the full path of a typed name, the default extension and the
// extension fix. Every result is bounded by the engine's text buffer: a
// result that would not fit in kFileDialogChars characters (terminator
// included) is refused and leaves the text as it was.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kFileDialogChars = 1025;

// The folder of the folder list's entries 0 to the current selection
// (folders[0] the drive's root): entry 0, then each further entry followed
// by a backslash; dropLast removes that last backslash when there are
// further entries. Empty when it does not fit.
std::u16string FdFolderPath(const std::vector<std::u16string>& folders, bool dropLast);
// A name that begins with a backslash or has ':' second is absolute.
bool FdIsAbsolute(std::u16string_view name);
// The name unchanged when absolute, else after the folder list's path.
bool FdFullPath(const std::vector<std::u16string>& folders, std::u16string_view name, std::u16string& out);
// Gives a name without extension the extension: scanning back from its end,
// a backslash or the first character met before any '.' appends "." and the
// letters; a name ending in its '.' gets the letters after it. True when
// the name ends with an extension afterwards.
bool FdAddDefaultExtension(std::u16string& name, std::u16string_view letters);
// Replaces everything after the last '.' (when a '.' follows the first
// character) by the letters, else appends "." and the letters.
bool FdFixExtension(std::u16string& name, std::u16string_view letters);
// The letters of a filter pattern "*.xyz" (empty for "*.*" and others).
std::u16string_view FdPatternLetters(const char16_t* pattern);
// Whether the text holds a wildcard, which the dialog takes as a filter.
bool FdHasWildcard(std::u16string_view text);
// The last four characters of a name (fewer when shorter).
std::u16string_view FdLastFour(std::u16string_view name);
