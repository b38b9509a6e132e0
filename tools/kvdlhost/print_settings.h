// Driver items set by field name on a DEVMODE for kvdlhost print (--set and
// a script's setting lines), through the settings library.
#pragma once
#include <string>
#include <vector>

#include "platform/player/player.h"

namespace kvdlhost {

// What became of one item set by name: the value asked for and the value
// the driver reads back from the DEVMODE it gets. When they differ, why
// names what replaced the value: the administrator's lock, a rule of the
// printer's model, a value the model does not offer, or a public DEVMODE
// field the merge applies over the item.
struct SettingOutcome {
  std::string name;
  std::string asked;
  std::string used;
  std::string why;  // empty when the value asked for is used
};

// What the settings did to the job: each item once, in the order of its
// last setting, and the items of the printer model's commands (the job's
// PJL) whose value the settings changed, as "NAME OLD -> NEW" (each
// distinct value the commands send, "(not sent)" for none).
struct SettingsApplied {
  std::vector<SettingOutcome> items;
  std::vector<std::string> commandChanges;
};

// Merges devmode into the printer's current settings, sets each item (by
// its field name) after checking the value against the item's kind and value
// map, and hands back the context's DEVMODE; each value is then read back
// from that DEVMODE as the graphics DLL's document start merges it. False
// with error naming the item and the reason; devmode is then unchanged.
// Secret items cannot be set this way.
bool ApplyPrintSettings(const std::string& printer, std::vector<BYTE>& devmode,
                        const std::vector<plat::player::SettingValue>& settings, SettingsApplied& applied,
                        std::string& error);

// Prints the item names a setting takes (the DEVMODE's fields, public and
// private), each with the symbol of its model item and whether the printer's
// model describes it. kOk, or kFailed after saying why.
int ListSettingNames(const std::string& printer);

}  // namespace kvdlhost
