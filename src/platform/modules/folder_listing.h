// A host folder's names, listed once and listed again only when the folder
// changed: the module search by bare name looks in the program's folder on
// every load.
#pragma once
#include <string>
#include <string_view>

namespace plat::detail {

// The host path of the entry of dir named name without regard to case (the
// first in the folder's order), or empty when there is none. The listing is
// kept while the folder's stamp stays the same and was old enough, when it
// was listed, to vouch for the names (a change within the file system's
// timestamp granularity could leave the stamp unchanged).
std::string FindInListedFolder(const std::string& dir, std::u16string_view name);

}  // namespace plat::detail
