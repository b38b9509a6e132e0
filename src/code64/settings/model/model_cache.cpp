// The model cache: the cache file beside a model description, the process
// cache of relocated images, and the load that ties them together.
#include "code64/settings/model/model_cache.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_row_nodes.h"
#include "platform/files/file_identity.h"
#include "platform/files/file_status_scope.h"
#include "platform/files/files.h"
#include "platform/handles.h"
#include "platform/security/security.h"
#include "platform/text/text.h"

namespace {

// ---- The process cache ----
struct ModelCacheEntry {
  ModelCacheEntry* next;
  void* image;
  WCHAR* path;
  MdlRowNodes* rowNodes;  // built on first use, freed with the image
};

// Guards the list and serialises loads within the process, also for
// contexts created without the driver mutex. Taken after the driver mutex.
std::recursive_mutex g_cacheLock;
ModelCacheEntry* g_head = nullptr;
ModelCacheEntry* g_tail = nullptr;

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE OpenForRead(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::uint64_t TimeValue(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// ---- What the last probes of descriptions found ----
// A description's FileVersion together with the file's identity when its
// bytes were read. A later cache-file read whose description still has that
// identity, trusted (plat::FileIdentitySettled), answers from it with one
// status look instead of opening and reading the file; any other identity,
// a description missing or not a regular file, takes the full road. Kept
// per process in fixed storage (no allocation, nothing to free at detach);
// a forked child's copy stays true, identities being the host's.
struct KeptProbe {
  WCHAR path[kCacheNameChars];  // empty: a free slot; the path as spelled
  plat::FileIdentity identity;
  bool found;  // the file holds a FileVersion (else the buffer is left)
  WCHAR version[kFileVersionChars];  // NUL-terminated
};
// Far above the descriptions one process loads; past it the oldest slot
// is reused. Guarded by g_cacheLock.
constexpr std::size_t kKeptProbes = 8;
KeptProbe g_probes[kKeptProbes];
std::size_t g_nextProbe = 0;

KeptProbe* FindKeptProbe(const WCHAR* path) {
  for (KeptProbe& p : g_probes) {
    if (p.path[0] != 0 && std::u16string_view(p.path) == std::u16string_view(path)) return &p;
  }
  return nullptr;
}

// Keeps what a probe found, or forgets the path's probe when the identity
// cannot be trusted (changed too recently) or the probe failed.
void KeepProbe(const WCHAR* path, const plat::FileIdentity* identity, bool found, const WCHAR* version) {
  KeptProbe* slot = FindKeptProbe(path);
  if (identity == nullptr) {
    if (slot != nullptr) slot->path[0] = 0;
    return;
  }
  const std::size_t len = plat::WLen(path);
  if (len >= kCacheNameChars) return;
  if (slot == nullptr) {
    slot = &g_probes[g_nextProbe];
    g_nextProbe = (g_nextProbe + 1) % kKeptProbes;
  }
  std::memcpy(slot->path, path, (len + 1) * sizeof(WCHAR));
  slot->identity = *identity;
  slot->found = found;
  std::memset(slot->version, 0, sizeof slot->version);
  if (found) std::memcpy(slot->version, version, plat::WLen(version) * sizeof(WCHAR));
}

const WCHAR* DriverModelVersion(SettingsContext* ctx) {
  const WCHAR* v = ctx->constants != nullptr ? ctx->constants->slot[DrvConstModelVersion].text : nullptr;
  return v != nullptr ? v : u"";
}

}  // namespace

bool MdlMakeCacheFileName(WCHAR (&name)[kCacheNameChars], const WCHAR* path) {
  name[0] = 0;
  if (path == nullptr) return false;
  const std::size_t len = plat::WLen(path);
  // Only the last path component can carry the extension.
  std::size_t component = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (path[i] == u'\\' || path[i] == u'/') component = i + 1;
  }
  std::size_t keep = len;
  bool dot = false;
  for (std::size_t i = len; i > component; --i) {
    if (path[i - 1] == u'.') {
      keep = i;
      dot = true;
      break;
    }
  }
  const std::size_t total = keep + (dot ? 0 : 1) + 3;
  if (total + 1 > kCacheNameChars) return false;
  std::memcpy(name, path, keep * sizeof(WCHAR));
  std::size_t at = keep;
  if (!dot) name[at++] = u'.';
  for (WCHAR c : {u'B', u'C', u'S'}) name[at++] = c;
  name[at] = 0;
  return true;
}

bool MdlVersionMatches(const void* image, const WCHAR* version) {
  WCHAR own[kFileVersionChars + 1] = {};
  std::memcpy(own, image, kFileVersionChars * sizeof(WCHAR));
  return lstrcmpiW(own, version) == 0;
}

void* MdlReadCacheFile(const WCHAR* path, WCHAR* descriptionVersion) {
  WCHAR name[kCacheNameChars];
  if (!MdlMakeCacheFileName(name, path)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  // Both files are asked their time and size right after they are opened,
  // waiting for nothing in between, and neither is changed here: the status
  // each open read answers (file_status_scope.h) until the call returns, and
  // the second open answers from the first one's look at the path cache's
  // change notices.
  plat::FileStatusScope oneLook;
  FileHandle cache(OpenForRead(name));
  if (!cache.ok()) return nullptr;
  // The description's version as its last probe found it, when the file
  // still has the identity it had then: its time comes from the same look.
  FILETIME own{}, source{};
  const KeptProbe* kept = descriptionVersion != nullptr ? FindKeptProbe(path) : nullptr;
  plat::FileIdentity now;
  if (kept != nullptr && (!plat::FileIdentityOfPath(path, now) || !now.regular || !(now == kept->identity))) {
    kept = nullptr;
  }
  // Otherwise the description is opened as the load always did; the clock
  // is read before its open, whose status gives the identity kept with
  // the version probed after it (plat::FileIdentitySettled).
  const std::int64_t clock = kept != nullptr ? 0 : plat::RealTimeNs();
  FileHandle description(kept != nullptr ? nullptr : OpenForRead(path));
  if (kept != nullptr) {
    source = FILETIME{static_cast<DWORD>(now.lastWrite), static_cast<DWORD>(now.lastWrite >> 32)};
  } else if (!description.ok() || !GetFileTime(description.get(), nullptr, nullptr, &source)) {
    return nullptr;
  }
  // A cache file older than its description is stale; equal times are not.
  if (!GetFileTime(cache.get(), nullptr, nullptr, &own) || TimeValue(own) < TimeValue(source)) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(cache.get(), &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size <= kImgHeaderSize || size >= kImgMaxSize) return nullptr;
  // The read fills the whole block or the block is freed unread; the probe
  // below may run out of memory too, and the block goes with it.
  MemBlock<void> block(MemAllocUnzeroed(size));
  if (block == nullptr) return nullptr;
  DWORD read = 0;
  if (!ReadFile(cache.get(), block.get(), size, &read, nullptr) || read != size ||
      ImgRead<std::uint32_t>(block.get(), kImgSize) != size) {
    return nullptr;
  }
  if (descriptionVersion == nullptr) return block.release();
  if (kept != nullptr) {
    // As the probe writes it: the text and its terminator, the rest left.
    if (kept->found) std::memcpy(descriptionVersion, kept->version, (plat::WLen(kept->version) + 1) * sizeof(WCHAR));
    return block.release();
  }
  // The description is open already: its version is probed through the
  // same handle rather than by opening it again.
  plat::FileIdentity identity;
  const bool identified = plat::FileIdentityOfHandle(description.get(), identity) && identity.regular;
  const MdlProbeAnswer answer = MdlProbeOpenFileVersion(description.get(), descriptionVersion);
  const bool trusted = identified && answer != MdlProbeAnswer::Unknown && plat::FileIdentitySettled(identity, clock);
  KeepProbe(path, trusted ? &identity : nullptr, answer == MdlProbeAnswer::Version, descriptionVersion);
  return block.release();
}

void MdlWriteCacheFile(const void* image, const WCHAR* path) {
  WCHAR name[kCacheNameChars];
  if (!MdlMakeCacheFileName(name, path)) return;
  const std::uint32_t size = ImgRead<std::uint32_t>(image, kImgSize);
  // A file of its own per process and thread, renamed over the cache file
  // once complete, so that no reader ever sees a partial image.
  std::u16string temp(name);
  for (char c : "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetCurrentThreadId()) + ".tmp") {
    if (c != 0) temp.push_back(static_cast<WCHAR>(c));
  }
  bool complete = false;
  {
    FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return;
    DWORD written = 0;
    complete = WriteFile(file.get(), image, size, &written, nullptr) && written == size;
  }
  if (!complete || !MoveFileExW(temp.c_str(), name, MOVEFILE_REPLACE_EXISTING)) DeleteFileW(temp.c_str());
}

void MdlDeleteCacheFile(const WCHAR* path) {
  WCHAR name[kCacheNameChars];
  if (MdlMakeCacheFileName(name, path)) DeleteFileW(name);
}

void* MdlCompileModel(SettingsContext* ctx, const WCHAR* path, bool mayWrite) {
  ModelParseResult* parsed = MdlParseDataFile(path);
  if (parsed == nullptr) return nullptr;
  const std::uint64_t size = MdlImageSize(parsed);
  void* block = size < kImgMaxSize ? MemAllocZero(size) : nullptr;
  if (block == nullptr) {
    MdlFreeParseResult(parsed);
    return nullptr;
  }
  parsed->header.imageSize = static_cast<std::uint32_t>(size);
  if (MdlFlattenModel(block, parsed) == 0) {
    MemFree(block);
    return nullptr;
  }
  if (mayWrite && MdlVersionMatches(block, DriverModelVersion(ctx))) MdlWriteCacheFile(block, path);
  MdlRelocateImage(block);
  return block;
}

const void* MdlCacheLookup(const WCHAR* path) {
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  if (path == nullptr) return nullptr;
  for (ModelCacheEntry* e = g_head; e != nullptr; e = e->next) {
    if (lstrcmpiW(e->path, path) == 0) return e->image;
  }
  return nullptr;
}

bool MdlCacheInsert(void* image, const WCHAR* path) {
  if (image == nullptr || path == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  auto* entry = static_cast<ModelCacheEntry*>(MemAllocZero(sizeof(ModelCacheEntry)));
  const std::size_t bytes = (plat::WLen(path) + 1) * sizeof(WCHAR);
  WCHAR* key = entry != nullptr ? static_cast<WCHAR*>(MemAllocZero(bytes)) : nullptr;
  if (key == nullptr) {
    MemFree(entry);
    return false;
  }
  std::memcpy(key, path, bytes);
  *entry = ModelCacheEntry{nullptr, image, key, nullptr};
  if (g_tail != nullptr) g_tail->next = entry;
  else g_head = entry;
  g_tail = entry;
  return true;
}

const MdlRowNodes* MdlCacheRowNodes(const void* image, const ItemTable* items) {
  if (image == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  for (ModelCacheEntry* e = g_head; e != nullptr; e = e->next) {
    if (e->image != image) continue;
    if (e->rowNodes == nullptr) e->rowNodes = MdlBuildRowNodes(image, items);
    return e->rowNodes;
  }
  return nullptr;
}

void MdlFreeModelCache() {
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  for (ModelCacheEntry* e = g_head; e != nullptr;) {
    ModelCacheEntry* next = e->next;
    MemFree(e->image);
    MemFree(e->path);
    delete e->rowNodes;
    MemFree(e);
    e = next;
  }
  g_head = g_tail = nullptr;
}

void* MdlLoadCacheFile(const WCHAR* path, const WCHAR* driverVersion, bool* mayWrite) {
  *mayWrite = true;
  // The description's FileVersion decides whether a cache file may exist at
  // all; the image must carry the same one and hold together.
  WCHAR version[kFileVersionChars] = {};
  MemBlock<void> image(MdlReadCacheFile(path, version));
  if (image == nullptr) return nullptr;
  *mayWrite = lstrcmpiW(version, driverVersion) == 0;
  if (*mayWrite && MdlVersionMatches(image.get(), driverVersion) &&
      MdlCheckAndRelocateImage(image.get(), ImgRead<std::uint32_t>(image.get(), kImgSize)))
    return image.release();
  // A refused image may be part-relocated: it is only freed.
  image.reset();
  MdlDeleteCacheFile(path);
  return nullptr;
}

const void* MdlLoadModel(SettingsContext* ctx) {
  EnvDriverMutexScope driver(ctx);
  MemBlock<WCHAR> path(MdlGetDataFilePath(ctx->printer));
  if (path == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_cacheLock);
  if (const void* cached = MdlCacheLookup(path.get())) return cached;
  bool mayWrite = true;
  MemBlock<void> image(MdlLoadCacheFile(path.get(), DriverModelVersion(ctx), &mayWrite));
  if (image == nullptr) image.reset(MdlCompileModel(ctx, path.get(), mayWrite));
  // The cache owns the image from here; without an entry it would be lost
  // with the context, so a load that cannot make one fails.
  if (image == nullptr || !MdlCacheInsert(image.get(), path.get())) return nullptr;
  return image.release();
}
