// File mappings and their views. A mapping keeps its own descriptor of the
// file for mmap and a second, separately opened one holding a shared flock;
// every view keeps a duplicate of the latter. While any mapping or view of a
// file lives, in this or another process, the file cannot take the exclusive
// lock that shrinking it needs: a view reaching past a cut end would fault
// on access instead of failing cleanly (Windows refuses the cut with
// ERROR_USER_MAPPED_FILE, and so do we).
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/lasterror.h"

using namespace plat::detail;

namespace {

struct MappingObject {
  int fd = -1;      // for mmap
  int lockFd = -1;  // holds the shared lock; -1 when the file could not be reopened
  DWORD protect = 0;
  ULONGLONG size = 0;

  MappingObject() = default;
  MappingObject(const MappingObject&) = delete;
  MappingObject& operator=(const MappingObject&) = delete;
  ~MappingObject() {
    if (fd >= 0) close(fd);
    if (lockFd >= 0) close(lockFd);
  }
};

struct View {
  std::size_t length = 0;
  int lockFd = -1;
};

std::mutex g_viewMutex;
std::map<std::uintptr_t, View>& Views() {
  static std::map<std::uintptr_t, View> views;
  return views;
}

BOOL CloseMapping(void* object) {
  delete static_cast<MappingObject*>(object);
  return TRUE;
}

HANDLE FailNull(DWORD code) {
  SetLastError(code);
  return nullptr;
}

// A new open file description of the same file, holding a shared lock.
int SharedLockOf(int fd) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int lockFd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd < 0) return -1;
  while (flock(lockFd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      close(lockFd);
      return -1;
    }
  }
  return lockFd;
}

}  // namespace

namespace plat::detail {

bool TakeTruncateLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }
void ReleaseTruncateLock(int fd) { flock(fd, LOCK_UN); }

}  // namespace plat::detail

namespace {

HANDLE CreateMappingBody(HANDLE file, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow) {
  if (file == INVALID_HANDLE_VALUE || !file) return FailNull(ERROR_INVALID_HANDLE);
  FileObject* f = FileFromHandle(file);
  if (!f) return nullptr;
  if (f->folder) return FailNull(ERROR_ACCESS_DENIED);
  DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)
    return FailNull(ERROR_INVALID_PARAMETER);
  if (!(f->access & FILE_READ_DATA) || (page == PAGE_READWRITE && !(f->access & FILE_WRITE_DATA)))
    return FailNull(ERROR_ACCESS_DENIED);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailNull(ERROR_INVALID_HANDLE);
  ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
  ULONGLONG size = (static_cast<ULONGLONG>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (size == 0) {
    if (fileSize == 0) return FailNull(ERROR_FILE_INVALID);
    size = fileSize;
  } else if (size > fileSize) {
    // Only a writable mapping may grow the file to its size.
    if (page != PAGE_READWRITE) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    if (size > static_cast<ULONGLONG>(INT64_MAX) || ftruncate(f->fd, static_cast<off_t>(size)) != 0)
      return FailNull(ERROR_DISK_FULL);
  }
  // The object holds its descriptors from the start, so a call that runs
  // out of memory part way closes them.
  auto m = std::make_unique<MappingObject>();
  m->fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (m->fd < 0) return FailNull(ERROR_TOO_MANY_OPEN_FILES);
  m->lockFd = SharedLockOf(f->fd);
  m->protect = page;
  m->size = size;
  HANDLE h = plat::NewHandle(plat::HandleKind::FileMapping, CloseMapping, m.release());
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

extern "C" HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                                     DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR /*name*/) {
  return plat::ApiEdge<HANDLE>(nullptr,
                               [&] { return CreateMappingBody(file, protect, maximumSizeHigh, maximumSizeLow); });
}

extern "C" LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                                SIZE_T bytes) {
  auto* m = static_cast<MappingObject*>(plat::HandleObject(mapping, plat::HandleKind::FileMapping));
  if (!m) return nullptr;
  bool copy = desiredAccess == FILE_MAP_COPY || (m->protect == PAGE_WRITECOPY && (desiredAccess & FILE_MAP_WRITE));
  bool write = copy || (desiredAccess & FILE_MAP_WRITE);
  if (!(desiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY))) return FailNull(ERROR_INVALID_PARAMETER);
  if (write && !copy && m->protect != PAGE_READWRITE) return FailNull(ERROR_ACCESS_DENIED);
  ULONGLONG offset = (static_cast<ULONGLONG>(offsetHigh) << 32) | offsetLow;
  if (offset % kAllocationGranularity != 0) return FailNull(ERROR_MAPPED_ALIGNMENT);
  if (offset >= m->size) return FailNull(ERROR_ACCESS_DENIED);
  ULONGLONG length = bytes ? bytes : m->size - offset;
  if (length > m->size - offset) return FailNull(ERROR_ACCESS_DENIED);
  void* addr = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | (write ? PROT_WRITE : 0),
                    copy ? MAP_PRIVATE : MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (addr == MAP_FAILED) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  View view{static_cast<std::size_t>(length), m->lockFd >= 0 ? fcntl(m->lockFd, F_DUPFD_CLOEXEC, 0) : -1};
  try {
    std::lock_guard<std::mutex> lock(g_viewMutex);
    Views()[reinterpret_cast<std::uintptr_t>(addr)] = view;
  } catch (const std::bad_alloc&) {
    // A view the table cannot hold is not handed out.
    munmap(addr, view.length);
    if (view.lockFd >= 0) close(view.lockFd);
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
  return addr;
}

extern "C" BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  View view;
  {
    std::lock_guard<std::mutex> lock(g_viewMutex);
    auto it = Views().find(reinterpret_cast<std::uintptr_t>(baseAddress));
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = it->second;
    Views().erase(it);
  }
  munmap(const_cast<void*>(baseAddress), view.length);
  if (view.lockFd >= 0) close(view.lockFd);
  return TRUE;
}
