// Linked into the sanitizer build's often started programs
// (kvdl_populate_bss, cmake/kvdl.cmake). At start the program's
// zero-initialised data (.bss, about 10 MB of it the sanitizer runtime's own
// tables) is mapped to the kernel's shared zero page in one call. At exit the
// leak checker reads every word of it; mapped a page at a time by those
// reads, each page cost a page fault of its own (a sanitized kvdlhost
// `printer list` took 13 % less CPU without them on the machine measured).
// The bytes are the same zeros, a page written later is copied as before,
// and the leak checker scans the same memory.
#define _GNU_SOURCE
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

// Linux 5.14; an older kernel refuses it and the pages are mapped as they are
// read, as before.
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

// The writable segments' zero-filled tails of the first module listed, the
// program itself; whole pages only (the page holding the end of the file's
// data is already mapped).
static int PopulateProgramBss(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    if (ph->p_type != PT_LOAD || !(ph->p_flags & PF_W) || ph->p_memsz <= ph->p_filesz) continue;
    const uintptr_t begin = (info->dlpi_addr + ph->p_vaddr + ph->p_filesz + page - 1) & ~(page - 1);
    const uintptr_t end = (info->dlpi_addr + ph->p_vaddr + ph->p_memsz) & ~(page - 1);
    if (end > begin) madvise((void*)begin, end - begin, MADV_POPULATE_READ);
  }
  return 1;
}

__attribute__((constructor)) static void PopulateBss(void) { dl_iterate_phdr(PopulateProgramBss, NULL); }
