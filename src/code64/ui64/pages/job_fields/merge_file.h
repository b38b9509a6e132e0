// The merge file of a merge-file job: its folder from the printer's section of
// the settings ini, and the check of the name the user gave it. The name
// travels into the job's header and into a file path, so it must be a plain
// file name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// String ids of the name check's two errors.
inline constexpr std::uint16_t kMergeNameRefused = 10051;
inline constexpr std::uint16_t kMergeFileExists = 10050;
// A merge path is a Windows path: at most 259 characters and a terminator.
inline constexpr std::size_t kMergePathChars = 260;

// The folder: key "DrvDefJobMergePath" (default "<OS>\Temp\Qmp"); a value
// beginning with "<OS>" is the Windows directory followed by the rest, one
// beginning with "<OSDRIVE>" the Windows directory's drive (its first two
// characters) followed by the rest, any other is used as it stands. False
// when the folder does not fit the capacity.
bool JobMergeFolder(SettingsContext* ctx, WCHAR* folder, std::size_t capacity);
// Whether the name can stand as a file name: not empty of anything but dots,
// none of \ / : ; , * ? " < > | and no control character (below 0x20, 0x7F).
bool JobMergeNameIsPlain(const WCHAR* name);
// The check at OK: 0 for an empty name (no file test) and a usable one;
// kMergeNameRefused for a name that is not plain or whose path
// (folder\name.extension, extension from "DrvDefJobMergeFileExt", default
// "qmp") does not fit a Windows path; kMergeFileExists when that file exists.
std::uint16_t JobMergeCheckName(SettingsContext* ctx, const WCHAR* name);
