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
// Module 4: covers, chapters and cover media. Commands 303 to 307 copy one
// cover media type into the other four items.
std::uint32_t UcfChaptersOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t UcfChaptersOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Events 4 and 5 (an item's save or load through the settings ini): a
// chapter item passes on (0), any other is vetoed and the event answered.
// Asked for every row of each save and load, so it is kept apart from the
// module's other events, which need the context.
std::uint32_t UcfChaptersSyncItemEvent(void* payload);
// Whether a chapter item (996 to 1009) still holds the value the settings
// ini held when this context last read or wrote the chapter items: an ini
// save of the work record passes it over, so that it keeps what another
// process may have stored since.
bool UcfChapterItemAsStored(SettingsContext* ctx, const SettingsItem* item);
// The graphics DLL's row: the same, but the default chapter trays a device
// offers are not taken (the job's settings are already made).
std::uint32_t UcfChaptersOnEventGraphics(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
void UcfCopyMediaType(SettingsContext* ctx, std::uint16_t itemId);
// Module 6: fonts.
std::uint32_t UcfFontsOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Module 8: administrator locks (commands 312 and 10000 to 11976).
std::uint32_t UcfLocksOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t UcfLocksOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
// Module 9: job type, separation sheets and device answers. The graphics
// DLL's row answers neither the device query (17) nor the extended-data
// question (21).
std::uint32_t UcfJobOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t UcfJobOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
std::uint32_t UcfJobOnEventGraphics(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);
