// A fresh settings block for a context: the printer's stored DEVMODE when it
// is this driver's, otherwise the driver defaults (the private header, every
// item's model default, the public fields, the validation walk and the
// environment stamps).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Build types that DmBuildDefault tells apart: type 1 derives the page
// geometry from a stored DEVMODE it takes, type 3 lays the driver defaults
// over the stored bytes.
inline constexpr int kBuildTypeDerive = 1;
inline constexpr int kBuildTypeOverlay = 3;

// A newly allocated, zero-filled settings block built for the build type, or
// null when memory runs out. The context's own block is the same before and
// after; the caller owns the new one.
BYTE* DmBuildDefault(SettingsContext* ctx, int buildType);

// The driver defaults into the context's current block.
void DmApplyDriverDefaults(SettingsContext* ctx);
// The private header, then every item's model default (locked items kept in
// the settings API), then the items the system and the ini files give.
void DmApplyItemDefaults(SettingsContext* ctx);
// Signature text, signature, private size, version and part offsets.
void DmInitPrivateHeader(SettingsContext* ctx);
// wdmDriverVersion := the driver's model-version text.
void DmStampDriverVersion(SettingsContext* ctx);
// The printer's stored DEVMODE replaces the block's when it is this driver's
// current version with the block's sizes; 1 when it did.
int DmTakePrinterDevmode(SettingsContext* ctx);
// Every work-record item with an id of 723 or above := its model default.
void DmResetWorkItemDefaults(SettingsContext* ctx);
// The environment stamps of the private flag bytes.
void DmInitPrivateFlags(SettingsContext* ctx);
// The three stamps that follow the printer and kdmUIModeChange:
// kdmPresentUIMode, kdmBidiSupport and kdmServerClientMode.
void DmStampPrinterModes(SettingsContext* ctx);
// Brings the settings of an older step of the driver's version family up to
// date: when the DEVMODE's private version is such a step, the model's
// conversion rule runs for every step up to the driver's version and the
// context's own private version becomes the driver's. The conversion's
// result (1 when the model has the rule), else 0; the given DEVMODE is not
// changed.
int DmUpgradeVersion(const DEVMODEW* dm, SettingsContext* ctx);
// The item := its model default; text items take the default as a string
// resource id (none: empty), buffer items are cleared.
void DmApplyModelDefault(SettingsContext* ctx, SettingsItem* item);
