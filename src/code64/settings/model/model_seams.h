// Installs the model readers and the rule evaluator into the settings
// core's seams (process attach).
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

void MdlInstallSeams();

// The numeric range of a control's model node (its bound node, else the
// node of its symbol's item); 1 when the node has one.
int MdlGetControlNodeRange(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                           std::int32_t* maximum);
// The default of the same range; 1 when the node has one.
int MdlGetControlNodeDefault(SettingsContext* ctx, const ControlEntry* control, std::int32_t* value);
