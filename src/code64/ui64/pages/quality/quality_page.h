// Row 2 of the UI's feature-module table: print quality and colour
// profiles. Its command handler re-binds the user quality dialogs' controls
// to the items of the object kind being adjusted, runs the follow-ups of a
// manual adjustment, adds the UI's part to the profile commands the library
// shares, and applies, names and saves the user's quality sets; its UI hook
// fills the profile selector, drives the print-quality page's quality sets
// and the profile dialogs' browse button. The event handler is the
// library's.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// One row of the per-object re-binding table: a control of a page and the
// items it shows for the whole page and for text, line art and images. The
// sample picture has no item (all zero): its extra data names the items.
struct QualityRebindRow {
  std::uint16_t pageId;
  std::uint16_t controlId;
  std::uint16_t baseItem;
  std::uint16_t textItem;
  std::uint16_t lineItem;
  std::uint16_t imageItem;
};
inline constexpr int kQualityRebindRowCount = 20;
extern const QualityRebindRow kQualityRebindRows[kQualityRebindRowCount];

// The object kinds a re-binding chooses; the order of the copies of the
// sample picture's extra data in the UI record.
enum class QualityObject : std::uint8_t { Text = 0, Line = 1, Image = 2, Page = 3 };

// 1 when the code was the row's (100 to 124, 308, 310, 311, 325), else 0.
std::uint32_t QualityCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
// 1 when the message is handled, else 0; page 1006 goes to QualityPageHook.
std::uint32_t QualityControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The print-quality page: the user-set switch 2133, the owner-drawn list of
// quality sets 2134 and its edit button 2136.
std::uint32_t QualityPageHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// Binds every control of the table that the context has to the kind's
// items, and the sample picture to a copy of its extra data naming them.
void QualityRebind(SettingsContext* ctx, QualityObject kind);
