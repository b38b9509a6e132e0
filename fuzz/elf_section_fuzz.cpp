// Shared objects found in the machine's folders, read for their resource
// section and their exports: the bytes are the file. No read passes the file;
// a section is handed back only with a true answer and is bytes the file
// holds; every export name is text without a NUL, and there are no more names
// than the file has room for symbols.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/modules/elf_section.h"

namespace {

// The scratch file every input is written to, made once and removed when the
// process exits.
const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string p = "/tmp/kvdl-elf-section-fuzz-XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(ScratchFile().c_str()); });
    return p;
  }();
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  const int fd = open(ScratchFile().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratch(data, size);
  const std::string& path = ScratchFile();

  // A section handed back is a run of the file's bytes; a refusal leaves the
  // caller's buffer as it was.
  const std::vector<char> before{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
  std::vector<char> section = before;
  if (plat::ReadElfSection(path, plat::kResourceSection, section)) {
    if (section.size() > size) __builtin_trap();
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!section.empty() && std::search(bytes, bytes + size, section.begin(), section.end()) == bytes + size)
      __builtin_trap();
  } else if (section != before) {
    __builtin_trap();
  }

  std::vector<std::string> exports;
  if (plat::ReadElfExports(path, exports)) {
    if (exports.size() > size / sizeof(Elf64_Sym)) __builtin_trap();
    for (const std::string& name : exports)
      if (name.size() > size || name.find('\0') != std::string::npos) __builtin_trap();
  }
  return 0;
}
