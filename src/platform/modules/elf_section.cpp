#include "platform/modules/elf_section.h"

#include <elf.h>

#include <cstring>

#include "platform/files/file_replace.h"

namespace plat {
namespace {

bool ReadAll(const std::string& path, std::string& data) {
  DWORD err = 0;
  return ReadHostFile(path, data, err);
}

// The section headers of a well-formed 64-bit ELF image, bounds-checked. The
// table is used in place, so it must be aligned (the image itself is heap
// memory, aligned for any type).
bool Sections(const std::string& data, const Elf64_Shdr** shdrs, std::size_t* count) {
  if (data.size() < sizeof(Elf64_Ehdr) || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64)
    return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff % alignof(Elf64_Shdr) != 0 || eh.e_shoff > data.size() ||
      eh.e_shnum > (data.size() - eh.e_shoff) / sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
    return false;
  *shdrs = reinterpret_cast<const Elf64_Shdr*>(data.data() + eh.e_shoff);
  *count = eh.e_shnum;
  return true;
}

bool InFile(const std::string& data, const Elf64_Shdr& s) {
  return s.sh_type == SHT_NOBITS || (s.sh_offset <= data.size() && s.sh_size <= data.size() - s.sh_offset);
}

std::string NameAt(const std::string& data, const Elf64_Shdr& strtab, std::size_t off) {
  if (!InFile(data, strtab) || off >= strtab.sh_size) return {};
  const char* base = data.data() + strtab.sh_offset + off;
  return std::string(base, strnlen(base, strtab.sh_size - off));
}

}  // namespace

bool ReadElfSection(const std::string& hostPath, const std::string& section, std::vector<char>& out) {
  std::string data;
  const Elf64_Shdr* sh;
  std::size_t n;
  if (!ReadAll(hostPath, data) || !Sections(data, &sh, &n)) return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  for (std::size_t i = 0; i < n; ++i) {
    if (NameAt(data, sh[eh.e_shstrndx], sh[i].sh_name) != section) continue;
    if (sh[i].sh_type == SHT_NOBITS || !InFile(data, sh[i])) return false;
    out.assign(data.begin() + static_cast<long>(sh[i].sh_offset),
               data.begin() + static_cast<long>(sh[i].sh_offset + sh[i].sh_size));
    return true;
  }
  return false;
}

bool ReadElfExports(const std::string& hostPath, std::vector<std::string>& out) {
  std::string data;
  const Elf64_Shdr* sh;
  std::size_t n;
  if (!ReadAll(hostPath, data) || !Sections(data, &sh, &n)) return false;
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM || !InFile(data, sh[i]) || sh[i].sh_link >= n) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    std::size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
    for (std::size_t k = 1; k < count; ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, data.data() + sh[i].sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
      if (sym.st_shndx == SHN_UNDEF) continue;
      int bind = ELF64_ST_BIND(sym.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      out.push_back(NameAt(data, strtab, sym.st_name));
    }
    return true;
  }
  return false;
}

}  // namespace plat
