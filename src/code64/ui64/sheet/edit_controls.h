// The edit boxes bound to a settings item: text edits (types 61 and 62) show
// and store a text item; numeric edits (type 63) show a number, scaled by
// the node's divisor or in display units (tenths of a millimetre or
// hundredths of an inch over 1200-dpi dots), with its unit text behind it.
#pragma once
#include <cstdint>
#include <string>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Control flags the edits read.
inline constexpr std::uint32_t kCtlFlagDisplayUnits = 0x80000000u;
inline constexpr std::uint32_t kCtlFlagKeepBlanks = 0x800000u;
inline constexpr std::uint32_t kCtlFlagLimit260 = 0x400000u;

// The text as a number scaled by the divisor (10 one decimal, 100 two, 1000
// three, 10000 four; 0 and 1 none): signs before the first digit, other
// characters skipped, the integer run, after the decimal mark up to as many
// digits as the divisor has decimals, the missing decimals made up by
// factors of ten; nothing after the number is read. No digit, or a value
// beyond the signed 32-bit range, gives 0. The mark is "," in the decimal-
// comma languages of the context, else ".".
std::int32_t CtlParseDecimal(const WCHAR* text, std::int32_t divisor, SettingsContext* ctx);
std::int32_t CtlParseDecimalMark(const WCHAR* text, std::int32_t divisor, WCHAR mark);

// A window's whole text, read with its real length.
std::u16string CtlWholeWindowText(HWND hwnd);
// What a text pane shows of its own: the text of its bound item when the item
// is stored in the settings block, else its window's text.
std::u16string CtlPaneOwnText(SettingsContext* ctx, const ControlEntry* control);
// Shows text in the window, each backslash-n turned into CR LF when the
// window is a multi-line edit; the text is set only when it differs from the
// window's whole text.
void CtlShowPaneText(HWND hwnd, std::u16string text);

// The slots of the edit kinds in the control-type table.
int CtlTextEditInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlTextEditRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlTextEditCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                       LPARAM lParam);
int CtlNumEditInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlNumEditRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlNumEditCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                      LPARAM lParam);
int CtlNumEditMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                      WPARAM wParam, LPARAM lParam);

// The attribute record of a numeric item's node as the controls read it.
struct CtlNumberRecord {
  std::uint16_t unitTextId;  // 0: no unit text
  std::uint16_t maxLength;   // characters of the number
  std::uint16_t divisor;     // 0 or 1 integer, 10 to 10000 decimals
  std::uint16_t pageStep;
  std::int32_t minimum;
  std::int32_t maximum;
};
// The attribute record of a text item's node.
struct CtlTextRecord {
  std::uint16_t maxLength;   // characters
  std::uint16_t inputFlags;  // bit 1: letters and digits only
  std::uint16_t textKind;    // 256: password
};
inline constexpr std::uint16_t kCtlTextKindPassword = 256;
// False when the control's node has no record of that shape.
bool CtlReadNumberRecord(const ControlEntry* control, CtlNumberRecord* out);
bool CtlReadTextRecord(const ControlEntry* control, CtlTextRecord* out);
// The divisor of a display-unit control: 10 in millimetres, 100 in inches.
std::int32_t CtlDisplayDivisor(SettingsContext* ctx);
