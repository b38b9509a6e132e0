// Row 1 of the UI's feature-module table: stamps, overlays, margins and the
// header and footer. The edit page's stamp list (2089) shows the stored
// stamps (entry i is stamp i); its buttons make, edit and delete stamps
// through the three stamp dialogs (1022 text, 1023 image, 1037 overlay). The
// margin dialog (1024), the copy-protection dialog (4017) and the text-stamp
// dialog choose a face from the TrueType faces of the system. The command
// handler is the library's (UcfStampsOnCommand).
//
// A stamp dialog opened from the edit page learns why through the change
// flags: kStampNewRequest with the dialog's Default button in the low word
// (the dialog starts from defaults, its texts empty), or kStampEditRequest
// with the string id of its title. The dialog's start-up clears the request.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

inline constexpr std::uint32_t kStampNewRequest = 0x20000000;
inline constexpr std::uint32_t kStampEditRequest = 0x02000000;
// The list holds at most this many stamps; the first kStampFixedCount are
// the printer's own and are never deleted.
inline constexpr int kStampListMax = 32;
inline constexpr int kStampFixedCount = 5;
// The margin dialog's optional area (edge and corner, creep, crop marks),
// folded away while the model has no such finisher; zero-terminated.
inline constexpr int kMarginOptionalCount = 17;
extern const std::uint16_t kMarginOptionalArea[kMarginOptionalCount + 1];

// Row 1's UI hook: page 1024 to MarginDialogHook (and its layout at
// WM_INITDIALOG), 4017 to CopyProtectDialogHook, 1003, 1022, 1023 and 1037
// to StampEditHook; 0 for other pages and without a page.
std::uint32_t StampControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The edit page's stamp controls, the stamp dialogs' start-up and the text
// stamp's face combo: 1 when handled, 0 for other controls and messages.
std::uint32_t StampEditHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                            std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The header-and-footer face (2647), its Default button (2357) and the four
// margin edits; 1 when handled.
std::uint32_t MarginDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The copy-protection pattern's face (2948) and Default button (2973).
std::uint32_t CopyProtectDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                    std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Row 1's event handler: event 3 greys the delete button while a fixed
// stamp (or none) is selected and the new-stamp buttons while the list is
// full; event 7 paints the stamp and watermark previews.
std::uint32_t StampStateHook(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

// The face combos of 1022 (2314, item 945), 1024 (2647, item 115) and 4017
// (2948, item 525) and their dialogs' Default buttons (2330, 2357, 2973): 1
// when handled, 0 for other controls.
std::uint32_t StampFontChoiceHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Face combos. The face item is a 32-byte text: a listed face matches the
// stored one when it equals it cut to the item's capacity.
// Fills the combo with the TrueType faces and selects the item's face, else
// the default face, else entry 0; the item then holds the chosen face.
void StampFillFontCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t fontItem);
// The selected entry becomes the control's value and the item's face.
void StampStoreFontChoice(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t fontItem);
// After a Default button: the locked default face (header and footer, copy
// protection) while the administrator locked the defaults, else the default
// face, selected in the combo fontComboId of the page and stored.
void StampResetFontChoice(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t fontItem,
                          std::uint16_t fontComboId);

// Folds the margin dialog's optional area away (see the .cpp).
void MarginFoldOptionalArea(HWND dialog);
// Both corners of a screen rectangle into the window's client coordinates.
void RectScreenToClient(HWND window, RECT* rect);
// The stamp and watermark previews of a picture's paint event.
void StampPaintPreviews(SettingsContext* ctx, void* paintEvent);
