// The path last chosen in the engine's settings-file dialogs and the offset
// of its file-name part, which the preset and quality pages read after the
// dialog closed. With several files chosen, the path is the folder followed
// by the blank-separated file names.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The context's path buffer (kUiTextChars = 1025 characters); null without
// a UI record.
WCHAR* PageGetFilePathBuffer(SettingsContext* ctx);
// The offset is kept per thread: each sheet runs its dialogs on its own
// thread, so two sheets never pair one's path with the other's offset.
void PageSetFileNameOffset(std::int32_t offset);
std::int32_t PageGetFileNameOffset();
