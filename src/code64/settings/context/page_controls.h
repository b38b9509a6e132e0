// The control rows the settings library carries for a few pages ahead of the
// property-sheet tables (see page_control_data.cpp for the scheme), and the
// template page rows that point at them.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"

namespace settings_data {

inline constexpr std::int16_t kEditPageControls = 10;           // page 1003
inline constexpr std::int16_t kFreeSizePageControls = 12;       // page 1017
inline constexpr std::int16_t kFreeSizeInputPageControls = 12;  // page 1041
inline constexpr std::int16_t kChapterPageControls = 1;         // page 1044
inline constexpr std::int16_t kUserIcmPageControls = 1;         // page 4010
inline constexpr std::int16_t kCmmAddProfilePageControls = 2;   // page 4011
inline constexpr std::int16_t kUserTtfPageControls = 1;         // page 4004

extern ControlEntry g_editPageControls[kEditPageControls];
extern ControlEntry g_freeSizePageControls[kFreeSizePageControls];
extern ControlEntry g_freeSizeInputPageControls[kFreeSizeInputPageControls];
extern ControlEntry g_chapterPageControls[kChapterPageControls];
extern ControlEntry g_userIcmPageControls[kUserIcmPageControls];
extern ControlEntry g_cmmAddProfilePageControls[kCmmAddProfilePageControls];
extern ControlEntry g_userTtfPageControls[kUserTtfPageControls];

}  // namespace settings_data
