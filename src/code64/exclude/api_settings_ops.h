// Settings operations shared by the settings API's handlers: the switches
// of the driver-directory ini, the job-control transfers, the packed action
// word, the resolution form, commands, custom paper from a record, the
// working watermark, colour profiles and the margin settings.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The "KVDLAPIFunc1" value of the driver-directory ini, read at each call
// through the context's printer handle; 0 when absent.
std::uint32_t ApiGetFunc1Flags(SettingsContext* ctx);
// The job-control attributes of mask read into their settings; the setting
// of one attribute bit written to the job-control library.
void ApiReadJobControl(SettingsContext* ctx, std::uint32_t mask);
void ApiWriteJobControl(SettingsContext* ctx, std::uint32_t attribute);
// Writes an action setting (211 to 226) as the packed action word under
// "kdmAction" in the printer's section of the settings ini; only the
// settings with a settings-ini key are written, never printer data. The
// item table is left as it was. 1 on success or when nothing is written.
int ApiWriteActionItem(HANDLE printer, SettingsContext* ctx, std::uint16_t setting, const WCHAR* iniPath);
// -1, 0 (list form) or 1 (combined form) for setting 38's effective node.
int ApiGetResolutionForm(SettingsContext* ctx);
// Code 1 runs the paper-change step; any other goes to the feature modules.
void ApiApplyCommand(SettingsContext* ctx, std::uint16_t code);
// Setting 8 from the record's 32-bit value at 4, the public DEVMODE's paper
// width and length from its 16-bit values at 8 and 12.
void ApiSetCustomPaperFromRecord(SettingsContext* ctx, const BYTE* record);
// 1 when the working watermark's section holds a watermark kind.
int ApiHasWorkingWatermark(SettingsContext* ctx);
// The colour-profile count of the feature modules (0 when they fail), and
// the selection of profile index by name (1 when accepted).
std::uint32_t ApiGetColourProfileCount(SettingsContext* ctx);
int ApiSelectColourProfile(SettingsContext* ctx, std::int32_t index, WCHAR* name);
// Status ids 14 and 15 shift for duplex while setting 67 is on.
int ApiIsMarginShiftForDuplex(SettingsContext* ctx, std::uint32_t statusId, const void* record);
// Setting 95 to its model default; 96 to 102, 537, 81, 82, 691 and 692 to 0.
void ApiClearMarginItems(SettingsContext* ctx);
// ApiClearMarginItems while setting 67 is off.
void ApiClearMarginsIfOff(SettingsContext* ctx);
