// Paper trays: the tray slot table (each tray code's paper, orientation-bit
// and lock-bit inputs), the custom-paper codes and the paper-in-tray tests
// the computed items share. Tray and paper codes are 16-bit; an orientation
// bit is 0 for paper loaded portrait, 1 landscape.
#pragma once
#include <cstdint>

#include "code64/settings/model/computed_inputs.h"

// Tray codes (stored values of dmDefaultSource and the insert-tray items).
enum TrayCode : std::int16_t {
  kTrayCode1 = 1,
  kTrayCode3 = 2,  // tray 3
  kTrayCode2 = 3,  // tray 2
  kTrayCodeManual = 4,
  kTrayCodeAuto = 7,
  kTrayCodeLct = 11,
  kTrayCode4 = 256,
  kTrayCode5 = 261,
  kTrayCode6 = 262,
  kTrayCode7 = 263,
  kTrayCodeExt1 = 286,
};

enum class TraySlot : std::uint8_t { Tray1, Tray2, Tray3, Tray4, Tray5, Tray6, Tray7, Lct, Manual, Multi, Ext1 };
struct TraySlotRow {
  TraySlot slot;
  std::int16_t trayCode;  // 0: reached only through tray code 4
  JudgeInput paper, orient, lock;  // lock JudgeInput::Count: the tray has none
};
// The slot of a tray code (1, 3, 2, 256, 261, 262, 263, 11, 286); null for
// any other code.
const TraySlotRow* TrayFindByCode(std::int16_t trayCode);
const TraySlotRow* TrayFindSlot(TraySlot slot);
// The slot tray code 4 stands for: the manual slot where the machine always
// has one or kdmSourceOptionTypeManual is installed, else the multi slot
// where kdmSourceOptionTypeMulti is; null otherwise.
const TraySlotRow* TrayManualSlot(SettingsContext* ctx);

// What a paper code is: 256, 384-393, 448 and 449 are custom codes,
// 384-393 and 449 the free-size ones (low 16 bits compared).
int JudgeIsCustomPaper(SettingsContext* ctx, std::int32_t code);
int JudgeIsFreeSizePaper(SettingsContext* ctx, std::int32_t code);
// The tray orientation bit a custom paper needs: 0 when its size is
// portrait, else 1; kTrayOrientNone for code 449, which has no size of its
// own and so is loaded in no orientation.
inline constexpr std::int32_t kTrayOrientNone = 2;
std::int32_t JudgeCustomPaperOrient(SettingsContext* ctx, std::int32_t code);

// 1 when the tray holds the paper with that orientation bit.
int IsPaperInTray(SettingsContext* ctx, std::uint16_t trayCode, std::uint16_t paper, std::int32_t orient);
// IsPaperInTray on the job's source.
int JudgePaperInSource(SettingsContext* ctx, std::uint16_t paper, std::int32_t orient);
// Bit 0: the paper is loaded portrait in the job's tray; bit 1: landscape.
std::int32_t JudgeTrayFeedFlags(SettingsContext* ctx, std::uint16_t paper);
// 1 when the tray holds the paper in either orientation.
int JudgePaperInTrayAnyOrient(SettingsContext* ctx, std::int16_t trayCode, std::uint16_t paper);
// The tray's paper and orientation bit; writes nothing for a code without a
// slot (callers preset 0xFFFF and 0xFFFFFFFF, which match no tray).
void JudgeReadTray(SettingsContext* ctx, std::int16_t trayCode, std::uint16_t* paper, std::uint32_t* orient);
