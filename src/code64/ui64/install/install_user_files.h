// The settings files a terminal-server user's lists name, carried into the
// user's own folder: the machine's copies when the user's lists still point
// into the machine settings folder, the files of the old per-user folder in
// LocalAppDataLow, and the lists of the batch-install settings file. The
// paths come from ini files users can write, so a file is taken only from
// directly inside the folder the step names, and written only as a plain
// leaf of the user's folder, never through a link.
#pragma once
#include <span>
#include <string>

#include "platform/spooler/spooler.h"

// Buffer of one section carried, in characters: a section that does not fit
// whole is not carried.
inline constexpr int kInstCarrySectionChars = 30720;

// The folder part of a path (before its last backslash); empty without one.
std::u16string InstFolderOf(const std::u16string& path);
// 1 when path names a plain leaf directly in dir (folders compared without
// case), so that the same leaf may stand in another folder.
bool InstIsDirectlyIn(const std::u16string& path, const std::u16string& dir);
// The key's text of an ini section; empty when absent or empty.
std::u16string InstReadIniText(const std::u16string& ini, const std::u16string& section, const WCHAR* key);
// 1 when the key is present in the section, even with an empty value.
bool InstHasIniKey(const std::u16string& ini, const std::u16string& section, const WCHAR* key);
// One section of an ini file written whole into another (replacing the
// target's section of that name). false when the source section is absent,
// does not fit the buffer or cannot be written.
bool InstCopyIniSection(const std::u16string& from, const std::u16string& fromSection, const std::u16string& to,
                        const std::u16string& toSection);
// The source file's printer section (named printerSection) and the
// companion sections it has, written into the file of the same leaf in
// toDir; a linked name standing there is removed first. The new path, or
// empty when the source is not a plain leaf directly in fromDir, is
// missing, or a section does not fit or cannot be written.
std::u16string InstCarryListedFile(const std::u16string& source, const std::u16string& fromDir,
                                   const std::u16string& toDir, const std::u16string& printerSection,
                                   std::span<const WCHAR* const> companions);
