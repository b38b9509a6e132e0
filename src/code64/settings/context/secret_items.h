// The secret items: job and stored passwords, the save-print and
// print-and-save passwords and the authentication password and network key
// with their check copies. Every writer of stored settings (printer data,
// ini files, settings files, logs) asks this one predicate and keeps them
// out of what it writes.
#pragma once
#include <cstdint>

bool CtxIsSecretItem(std::uint64_t itemId);
