#include "platform/modules/elf_section.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

// An ELF file read in pieces: the header, the section table and only the
// sections asked for. A module's resources are a small part of a DLL of
// several megabytes, and a module is opened on every load.
class ElfFile {
 public:
  explicit ElfFile(const std::string& hostPath) {
    // Opened without blocking, so a FIFO in the file's place cannot stall
    // the open; only a regular file is read.
    fd_ = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
    size_ = static_cast<std::size_t>(st.st_size);
    ok_ = ReadHeaders();
  }
  ~ElfFile() {
    if (fd_ >= 0) close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  bool ok() const { return ok_; }
  const std::vector<Elf64_Shdr>& sections() const { return sh_; }
  const Elf64_Shdr& names() const { return sh_[eh_.e_shstrndx]; }

  // The bytes of a section that lies within the file.
  bool Read(const Elf64_Shdr& s, std::vector<char>& out) const {
    if (s.sh_type == SHT_NOBITS || s.sh_offset > size_ || s.sh_size > size_ - s.sh_offset) return false;
    out.resize(s.sh_size);
    return ReadAt(s.sh_offset, out.data(), out.size());
  }

 private:
  bool ReadAt(std::uint64_t offset, void* to, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = pread(fd_, static_cast<char*>(to) + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The header and the section table of a well-formed 64-bit ELF file,
  // bounds-checked against the file's size.
  bool ReadHeaders() {
    if (size_ < sizeof eh_ || !ReadAt(0, &eh_, sizeof eh_) || std::memcmp(eh_.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh_.e_ident[EI_CLASS] != ELFCLASS64)
      return false;
    if (eh_.e_shentsize != sizeof(Elf64_Shdr) || eh_.e_shoff > size_ ||
        eh_.e_shnum > (size_ - eh_.e_shoff) / sizeof(Elf64_Shdr) || eh_.e_shstrndx >= eh_.e_shnum)
      return false;
    sh_.resize(eh_.e_shnum);
    return ReadAt(eh_.e_shoff, sh_.data(), sh_.size() * sizeof(Elf64_Shdr));
  }

  int fd_ = -1;
  std::size_t size_ = 0;
  bool ok_ = false;
  Elf64_Ehdr eh_{};
  std::vector<Elf64_Shdr> sh_;
};

// The text at off in a string table's bytes; empty when off lies outside.
std::string NameAt(const std::vector<char>& strtab, std::size_t off) {
  if (off >= strtab.size()) return {};
  const char* base = strtab.data() + off;
  return std::string(base, strnlen(base, strtab.size() - off));
}

}  // namespace

bool ReadElfSection(const std::string& hostPath, const std::string& section, std::vector<char>& out) {
  ElfFile elf(hostPath);
  std::vector<char> names;
  if (!elf.ok() || !elf.Read(elf.names(), names)) return false;
  for (const Elf64_Shdr& s : elf.sections()) {
    if (NameAt(names, s.sh_name) != section) continue;
    return elf.Read(s, out);
  }
  return false;
}

bool ReadElfExports(const std::string& hostPath, std::vector<std::string>& out) {
  ElfFile elf(hostPath);
  if (!elf.ok()) return false;
  const std::vector<Elf64_Shdr>& sh = elf.sections();
  out.clear();
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sh.size()) continue;
    std::vector<char> symbols, strtab;
    if (!elf.Read(s, symbols)) continue;
    // A string table that cannot be read leaves every name empty, as one
    // lying outside the file did.
    elf.Read(sh[s.sh_link], strtab);
    const std::size_t count = symbols.size() / sizeof(Elf64_Sym);
    for (std::size_t k = 1; k < count; ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, symbols.data() + k * sizeof(Elf64_Sym), sizeof sym);
      if (sym.st_shndx == SHN_UNDEF) continue;
      int bind = ELF64_ST_BIND(sym.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      out.push_back(NameAt(strtab, sym.st_name));
    }
    return true;
  }
  return false;
}

}  // namespace plat
