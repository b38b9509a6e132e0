// A copy of a whole machine folder: a machine laid out and set up once (a
// printer added, say) can then start other machines in the same state
// without the set-up being done again.
#pragma once
#include <string>

namespace plat {

// Copies the machine folder fromRoot to toRoot, which must not exist yet:
// every folder and file below it with its bytes, mode bits and times, each
// symbolic link as it stands (the machine's links are relative, so they lead
// to the same place in the copy), files with several names as one file with
// the same names, and the file-attribute table with each row moved to the
// copy of its object. The copy then answers as the original does: attributes,
// creation times, owners and DACLs, the registry's hives, the spooler's
// store and its printers. The original must be at rest while it is copied
// (no process changing it). False with the last error set when something
// could not be copied (ERROR_ALREADY_EXISTS when toRoot exists); toRoot may
// then hold part of the copy. The process stays on its machine folder.
bool CopyMachine(const std::string& fromRoot, const std::string& toRoot);

}  // namespace plat
