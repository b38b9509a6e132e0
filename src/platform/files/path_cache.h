// The per-process cache of Windows paths mapped onto host paths (MapPath).
//
// An entry maps a Windows path, as spelled, to the host path a full resolution
// gave for an object that existed. An entry whose host path holds no link is
// kept true by inotify notices on the folders along it: a name on the path
// made, removed or renamed in any case (by any process) drops it, so a hit
// costs one read of the pending notices (and one fstat of a descriptor the
// entry keeps when the caller wants the status). Any other entry is trusted again only after one openat2
// of the host path beneath the machine folder succeeds: the object still
// exists, and no link along the way (placed or repointed since) leads out of
// the machine. Anything else drops the entry and the caller resolves the path
// in full.
//
// A path to an object that does not exist is cached only when notices can
// keep it true: every folder from the machine folder down to the deepest one
// that exists is watched, and the path holds no link. Any name made, removed
// or renamed along it (in any case, by any process) drops the entry, so a
// file or folder made later is found under any spelling. A missing name
// holding "~" is never cached (it could be the short alias of a name made
// later, which no notice names).
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace plat::detail {

// The cache key of a Windows path: "/" as "\", spelled as given; written into
// key (reusing its storage).
void PathCacheKey(std::u16string_view winPath, std::u16string& key);
// The host path cached for a key, checked as above; false when there is none
// (or it no longer holds). st, when given, receives the object's status read
// through the descriptor the check opened. missing, when given, tells that
// the path names no object (st is then not filled).
bool PathCacheFind(const std::u16string& key, std::string& host, struct stat* st = nullptr,
                   bool* missing = nullptr);
// Opens the host path cached for a key beneath the machine folder, with the
// same refusal of links leading out as the check, in one call: the
// descriptor (the caller closes it), or -1 when there is no entry or the open
// fails (the caller then maps the path in full). st receives the status.
int PathCacheOpen(const std::u16string& key, std::string& host, int flags, struct stat& st);
// Remembers the host path of an existing object under a machine root.
void PathCacheStore(const std::u16string& key, const std::string& root, const std::string& host);
// Remembers the host path a full resolution gave for a missing object, whose
// first existingLen characters name the deepest folder that exists.
void PathCacheStoreMissing(const std::u16string& key, const std::string& root, const std::string& host,
                           std::size_t existingLen);
// The real path of the machine root, computed once per machine (root itself
// when it cannot be resolved yet).
std::string PathCacheRootReal(const std::string& root);
// Drops every entry and the root's state (machine switched).
void PathCacheReset();

// plat::MapPath that also gives the object's status when the mapping came
// from the cache (haveStat), sparing the caller a second walk of the path.
// missing, when given, tells that the path was found to name no object.
bool MapPathWithStat(std::u16string_view winPath, std::string& host, struct stat& st, bool& haveStat,
                     bool* missing = nullptr);
// plat::MapPath that also tells whether the path was found to name no object.
bool MapPathOrMissing(std::u16string_view winPath, std::string& host, bool& missing);
// Opens a Windows path through the path cache (PathCacheOpen): -1 when it is
// not cached or the open fails.
int OpenCachedPath(std::u16string_view winPath, std::string& host, int flags, struct stat& st);

}  // namespace plat::detail

namespace plat {
// Turns the lookup caches of this process on or off: this path cache and the
// spooler's one-stat check of its cached state (benchmarks compare both ways;
// on by default). Turning them off also empties the path cache.
void SetLookupCachesEnabled(bool enabled);
bool LookupCachesEnabled();
}  // namespace plat
