// The two halves of merging an incoming DEVMODE's public fields into a
// context: the fields themselves by the incoming dmFields, and the private
// items that depend on them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// dmFields bits the merge reads and keeps.
enum DmFieldBit : std::uint32_t {
  DmFieldOrientation = 0x1,
  DmFieldPaperSize = 0x2,
  DmFieldPaperLength = 0x4,
  DmFieldPaperWidth = 0x8,
  DmFieldScale = 0x10,
  DmFieldCopies = 0x100,
  DmFieldDefaultSource = 0x200,
  DmFieldPrintQuality = 0x400,
  DmFieldColor = 0x800,
  DmFieldDuplex = 0x1000,
  DmFieldYResolution = 0x2000,
  DmFieldTTOption = 0x4000,
  DmFieldCollate = 0x8000,
  DmFieldFormName = 0x10000,
  DmFieldIcmMethod = 0x800000,
  DmFieldIcmIntent = 0x1000000,
  DmFieldMediaType = 0x2000000,
  DmFieldDitherType = 0x4000000,
};

// dmPrintQuality's device-independent constants (draft to high).
inline constexpr std::int32_t kDmQualityConstantLow = -4, kDmQualityConstantHigh = -1;

// target is the context's own DEVMODE (the first part of its block),
// incoming a whole DEVMODE of the block's layout (1236 bytes). Every field
// the incoming dmFields marks is taken, checked against the model and
// replaced by its default where invalid.
void DmMergePublicFields(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx);
// dmPrintQuality of the target made one the model and the feature modules
// accept, and the page fits.
void DmMergePrintQuality(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx);
// The merged fields carried into their items (duplex type, media type,
// resolutions, page geometry), then the validation walk.
void DmApplyPublicToItems(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx);
