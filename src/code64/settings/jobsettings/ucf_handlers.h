// The settings side's handlers of the feature modules, one group per module
// row; the module tables of the DLLs are built from them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Module 2: print quality and user colour-matching profiles.
std::uint32_t UcfQualityOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t UcfQualityOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Module 3: custom paper size.
std::uint32_t UcfCustomSizeOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Module 6: fonts.
std::uint32_t UcfFontsOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Module 9: job type, separation sheets and device answers. The graphics
// DLL's row answers neither the device query (17) nor the extended-data
// question (21).
std::uint32_t UcfJobOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t UcfJobOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
std::uint32_t UcfJobOnEventGraphics(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
