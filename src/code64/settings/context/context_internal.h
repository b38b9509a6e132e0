// Internals shared by context creation and the context cache.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// Destroys a context (parked or not) in the order release requires; a
// partly built context is fine.
void CtxDestroy(SettingsContext* ctx, std::uint16_t releaseType);

// The cache search of a creation: purges old contexts, then takes out a
// parked context that matches, or null. The caller's kind is the one
// creation stores.
SettingsContext* CtxCacheLookup(HANDLE printer, HANDLE printer2, std::uint16_t flags, std::uint32_t kind,
                                std::int32_t requestMode, const PRINTER_INFO_2W* info);

// The identity of the calling thread, cut to kUserNameChars.
void CtxCurrentUser(WCHAR (&user)[kUserNameChars]);
