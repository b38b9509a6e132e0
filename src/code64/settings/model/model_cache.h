// The model cache: each printer model's description is compiled at most
// once per process (the relocated image is kept until the DLL unloads), and
// between processes the image in offset form is shared through a cache file
// written beside the description.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// The relocated image of the context's printer model (owned by the process
// cache), or null. The context carries its printer handle and constants.
const void* MdlLoadModel(SettingsContext* ctx);

// Compiles the description into a relocated image (null on failure); with
// mayWrite, an image whose FileVersion is the driver's model version is
// also written to the cache file. The caller owns the image (MemFree).
void* MdlCompileModel(SettingsContext* ctx, const WCHAR* path, bool mayWrite);

// The cache file of the description in offset form, or null when either
// file is missing, the cache file is older than the description, or its
// size is not that of its header (above the header, below the image limit).
// Neither the version nor the records are checked. The caller frees it.
// With descriptionVersion (at least kFileVersionChars characters), a cache
// file read also gets the description's FileVersion (MdlProbeFileVersion).
void* MdlReadCacheFile(const WCHAR* path, WCHAR* descriptionVersion = nullptr);
// The model load's cache-file road: the cache file read with the
// description's FileVersion, and its image taken when that version is the
// driver's, the image carries it too, and its records hold together (then
// relocated); null otherwise, a refused cache file deleted. mayWrite tells
// whether a compile may write a cache file: false when the description's
// version is not the driver's.
void* MdlLoadCacheFile(const WCHAR* path, const WCHAR* driverVersion, bool* mayWrite);
// Writes the image in offset form through a temporary file renamed over the
// cache file; a short write leaves no file. Failures are ignored.
void MdlWriteCacheFile(const void* image, const WCHAR* path);
void MdlDeleteCacheFile(const WCHAR* path);

// The cache file name: the text after the last '.' of the path's last
// component replaced by "BCS", or ".BCS" appended when the last component
// has no '.'. False (and an empty name) when it does not fit.
inline constexpr int kCacheNameChars = 264;
bool MdlMakeCacheFileName(WCHAR (&name)[kCacheNameChars], const WCHAR* path);

// The process cache, keyed by the description's full path without regard
// to case. Lookup gives the image or null; insert takes the image over, or
// answers false (the image still the caller's) when memory runs out.
const void* MdlCacheLookup(const WCHAR* path);
bool MdlCacheInsert(void* image, const WCHAR* path);
// The row-to-node table kept with a cached image, built on first use for
// the given rows; null for an image the cache does not hold. The table
// lives as long as the image and may have been built for other rows
// (MdlRowNodesFit).
struct MdlRowNodes;
const MdlRowNodes* MdlCacheRowNodes(const void* image, const ItemTable* items);
// Frees every cached image (process detach).
void MdlFreeModelCache();

// Case-insensitive comparison of an image's FileVersion with a version.
bool MdlVersionMatches(const void* image, const WCHAR* version);
