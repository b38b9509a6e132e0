// The rule and UI tests of the settings API: which model node speaks for a
// setting, whether a setting or value is on offer under the model's rules
// and the property-sheet tables, and the alerts of a setting's node.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_records.h"

// Flags of the offered tests: not disabled, not hidden.
inline constexpr std::uint32_t kApiTestDisabled = 1;
inline constexpr std::uint32_t kApiTestHidden = 2;

// The node of the setting's UI control when the item-control table binds it
// to a control of a page with bit 0 or 5 whose own item is not disabled;
// else the setting's own node (null when it has none).
const ItemNode* ApiGetEffectiveNode(std::uint16_t setting, SettingsContext* ctx);
// 1 when the model supports the setting, it has an effective node and, as
// the flags ask, the rules neither disable nor hide the value (0: the whole
// setting).
int ApiIsItemOffered(SettingsContext* ctx, std::uint16_t setting, std::uint16_t valueId, std::uint32_t flags);
// 1 when the control is on the page and has a symbol whose rule, as the
// flags ask, neither disables nor hides it; a symbol without a rule counts
// as disabled and hidden.
int ApiIsPageControlEnabled(SettingsContext* ctx, std::int16_t pageId, std::int16_t controlId, std::uint32_t flags);
// 1 when the setting has a model node, a control of some page (of pageId
// only) is bound to its symbol and the rules do not disable the setting.
int ApiIsItemShown(SettingsContext* ctx, std::uint16_t setting);
int ApiIsItemOnPage(SettingsContext* ctx, std::uint16_t setting, std::int16_t pageId);
// Stores the model node of its symbol in the setting's UI control entry.
void ApiBindControlNode(std::uint16_t setting, SettingsContext* ctx);
// 1 when the setting's node has an active alert of messageId whose message
// row has stringId. Mode 1 first sets the setting to trial and, when the
// test holds, puts the earlier value back; the trial value stays otherwise.
int ApiIsAlertActive(SettingsContext* ctx, std::uint16_t setting, std::uint16_t stringId, std::uint64_t trial,
                     int mode);
