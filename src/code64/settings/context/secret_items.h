// The secret items: job and stored passwords, the save-print and
// print-and-save passwords and the authentication password and network key
// with their check copies. Every writer of stored settings (printer data,
// ini files, settings files, logs) asks this one predicate and keeps them
// out of what it writes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

bool CtxIsSecretItem(std::uint64_t itemId);

// Zeroes the fields of the secret items in the first size bytes of a copy of
// the context's settings block, as a writer does before the copy leaves the
// process.
void CtxClearSecretItems(SettingsContext* ctx, BYTE* copy, std::size_t size);
