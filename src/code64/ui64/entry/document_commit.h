// The document settings leaving a context: into the caller's output DEVMODE
// (of possibly older or smaller layout), with the collate fields fixed up,
// and into the printer's stored items. The document sheet and the document
// properties without a window call them; the caller's DEVMODEs and mode are
// the UI record's caller fields.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Answers of UiCopyDevmodeOut.
enum UiCopyResult : int {
  UiCopyTooLarge = -2,  // the copy would not fit the caller's output size: nothing written
  UiCopyNoOutput = -1,
  UiCopyFailed = 0,
  UiCopyDone = 1,
};

// The job-owner attributes whose items never leave a context in a copy.
inline constexpr std::uint32_t kUiOwnerItemsMask = 14495;

// Copies source (the context's settings block) into output, the layout of
// output taken from input (null: the source's whole DEVMODE). The output's
// public header comes from input when input's public part is smaller, its
// private header from input when input's private part is smaller, except
// that an input without a private part gets the source's while
// kdmHidden3Func0 is set. Reads input's header only; writes at most the
// UI record's callerOutSize bytes (when non-zero) and never more than the
// driver's whole DEVMODE (1236). The secret items are zero in what is
// written.
int UiCopyDevmodeOut(const DEVMODEW* source, const DEVMODEW* input, DEVMODEW* output, SettingsContext* ctx);

// DM_UPDATE / DM_COPY of the caller's mode: the job-owner items cleared,
// the copy out and the collate fields of the output (DM_COPY, or a context
// of the document-without-window kind) or of the context's own DEVMODE
// (DM_UPDATE otherwise). 1, or -1 with ERROR_INSUFFICIENT_BUFFER when the
// copy did not fit the caller's output size (nothing written).
int UiUpdateOutputDevmode(SettingsContext* ctx);
// UiUpdateOutputDevmode, then the changed items of the work record and the
// DEVMODE saved to the settings ini and printer data. 1.
int UiUpdateOutputAndSave(SettingsContext* ctx);
// The public fields derived from the items (mode as DmSyncPublicFields),
// then UiUpdateOutputAndSave. 1.
int UiCommitDocumentSettings(SettingsContext* ctx, int mode);
// The same, answering whether the stored items were saved (0 when a write
// to the settings ini or printer data failed).
int UiCommitDocumentSettingsSaved(SettingsContext* ctx, int mode);
