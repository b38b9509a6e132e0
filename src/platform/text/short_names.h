// Short (8.3) names of the simulated file system. A name that is not a
// valid 8.3 name has an alias: the first six of its usable characters in
// upper case, "~" and a number, and the first three characters of its
// extension. The number counts the folder's other long names with the same
// six characters and extension that sort before it (without regard to
// case), so an alias stays the same while the folder's names do.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// 1 to 8 characters, optionally a dot and 1 to 3 more, each a printable
// ASCII character that a short name may hold.
bool IsShortName(std::u16string_view name);
// The name itself when it is a short name, else its alias among the names
// of its folder (which may include it).
std::u16string ShortAlias(std::u16string_view name, const std::vector<std::u16string>& folderNames);

}  // namespace plat
