// Reads one named section of an ELF file: how a module's resources travel
// inside the shared object (section ".kvdlrsrc"), and how tests read a DLL's
// dynamic symbol table.
#pragma once
#include <string>
#include <vector>

namespace plat {

inline constexpr const char* kResourceSection = ".kvdlrsrc";

// False when the file is not a 64-bit ELF file or has no such section.
bool ReadElfSection(const std::string& hostPath, const std::string& section, std::vector<char>& out);

// Names of the functions and objects a shared object defines in its dynamic
// symbol table (what it exports).
bool ReadElfExports(const std::string& hostPath, std::vector<std::string>& out);

}  // namespace plat
