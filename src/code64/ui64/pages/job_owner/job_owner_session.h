// The job-owner page's session with the job-control library: thin calls of
// the settings library's job-control dispatcher, each made only while the
// job-control switch of the build is on. The settings library reaches them
// through its seams (a plain load refreshes the job-owner data with them).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Loads the library and opens the printer's connection unless one is open.
void JobOwnerOpenSession(SettingsContext* ctx);
// Closes the connection and unloads the library.
void JobOwnerCloseSession(SettingsContext* ctx);
// Read each masked attribute into its item, or write each masked item to
// its attribute; only while a connection is open.
void JobOwnerReadAttributes(SettingsContext* ctx, std::uint32_t mask);
void JobOwnerWriteAttributes(SettingsContext* ctx, std::uint32_t mask);
// Puts the four operations behind the settings library's seams.
void JobOwnerInstallSeams();
