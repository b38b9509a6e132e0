// The verify handlers of the status items: after a set, each confirms that
// the settings still say what the application's record asked for (1), or
// notices that a consequence undid part of the request (-1). They only read.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The handler shape of StatusItemRow's verify slot, to declare them with.
using ApiVerifyFn = std::int32_t(SettingsContext* ctx, std::uint32_t statusId, void* record, void* changedItems,
                                 std::int32_t mode);

ApiVerifyFn ApiVerifyAlways;        // 1, 16, 17, 26, 59, 66
ApiVerifyFn ApiVerifySwitch;        // 15, 18, 20, 21, 51
ApiVerifyFn ApiVerifyPlain;         // the plain comparisons of one table
ApiVerifyFn ApiVerifyPaper;         // 7
ApiVerifyFn ApiVerifyOutPaper;      // 8
ApiVerifyFn ApiVerifyScale;         // 11
ApiVerifyFn ApiVerifyCover;         // 12
ApiVerifyFn ApiVerifyMark;          // 13
ApiVerifyFn ApiVerifyNup;           // 14
ApiVerifyFn ApiVerifySort;          // 19
ApiVerifyFn ApiVerifyRotation;      // 28
ApiVerifyFn ApiVerifyResolution;    // 34
ApiVerifyFn ApiVerifyHeaderFooter;  // 47
ApiVerifyFn ApiVerifyUserCode;      // 50
ApiVerifyFn ApiVerifyCopyProtect;   // 55
ApiVerifyFn ApiVerifyPreset;        // 56
ApiVerifyFn ApiVerifyManualTray;    // 58
ApiVerifyFn ApiVerifyModePair;      // 60, 62
ApiVerifyFn ApiVerifyLoadShare;     // 61
ApiVerifyFn ApiVerifyBackCover;     // 64
ApiVerifyFn ApiVerifyReverseCover;  // 65
ApiVerifyFn ApiVerifyChapters;      // 67
ApiVerifyFn ApiVerifyEdgeCorner;    // 68
ApiVerifyFn ApiVerifyCrops;         // 70
ApiVerifyFn ApiVerifyCreep;         // 71
ApiVerifyFn ApiVerifyFolding;       // 79
ApiVerifyFn ApiVerifyUserMacro;     // 262
ApiVerifyFn ApiVerifyTonerSave;     // 264
