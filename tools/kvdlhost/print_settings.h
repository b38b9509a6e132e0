// Driver items set by field name on a DEVMODE for kvdlhost print (--set and
// a script's setting lines), through the settings library.
#pragma once
#include <string>
#include <vector>

#include "platform/player/player.h"

namespace kvdlhost {

// Merges devmode into the printer's current settings, sets each item (by
// its field name) after checking the value against the item's kind and value
// map, and hands back the context's DEVMODE; each value is then read back
// from that DEVMODE by the library into `read` ("NAME=VALUE", each item once
// in the order of its last setting). False with
// error naming the item and the reason; devmode is then unchanged. Secret
// items cannot be set this way.
bool ApplyPrintSettings(const std::string& printer, std::vector<BYTE>& devmode,
                        const std::vector<plat::player::SettingValue>& settings, std::vector<std::string>& read,
                        std::string& error);

}  // namespace kvdlhost
