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
//
// A folder is watched once: while no notice says it (or a folder above it)
// went, moved or was made anew, its watch serves every later entry through
// it. A missing path whose folders were all watched before its lookup, with
// no notice taken until its store, needs no second listing of its folder.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::detail {

// The cache key of a Windows path: "/" as "\", spelled as given; written into
// key (reusing its storage).
void PathCacheKey(std::u16string_view winPath, std::u16string& key);
// What a mapping asks of the cache and learns from it.
struct PathQuery {
  bool wantStat = false;  // fill st when the mapping came from the cache
  // Remember an existing object's path after a full resolution; false when
  // the caller is about to remove or move the object.
  bool keep = true;
  struct stat st {};
  bool haveStat = false;  // st holds the object's status
  bool missing = false;   // the path names no object
  // For a missing path whose cached entry knows it: ERROR_FILE_NOT_FOUND
  // (its folder exists) or ERROR_PATH_NOT_FOUND; 0 when the caller must ask.
  std::uint32_t missingError = 0;
  // For an existing object's path answered by an entry that notices keep
  // true: a number that stays the same while no notice dropped or renewed
  // the entry, so the path still leads to the object it led to when the
  // caller last saw this number (a caller that watches the object itself
  // then needs no status to know it is the same file). 0 otherwise.
  std::uint64_t generation = 0;
  // The object itself is known to be no symbolic link (false: not known).
  bool notLink = false;
  // The caller maps the path only to read what it names: within the
  // thread's stretch of reads (read_scope.h) the lookup answers from the
  // stretch's look at the notices. Any other lookup makes the next check of
  // the stretch read the notices again, since a change may follow it.
  bool readOnly = false;
};
// The host path cached for a key, checked as above; false when there is none
// (or it no longer holds). On a miss, epoch receives the notice state the
// lookup saw, which the store after the full resolution hands back.
bool PathCacheFind(const std::u16string& key, std::string& host, PathQuery& q, std::uint64_t& epoch);
// Opens the host path cached for a key beneath the machine folder, with the
// same refusal of links leading out as the check, in one call: the
// descriptor (the caller closes it), or -1 when there is no entry or the open
// fails (the caller then maps the path in full). st receives the status.
// missingError, when given, receives the error of a path cached as missing
// (as PathQuery::missingError; else 0): the caller may answer with it.
// Within a file status scope, an open right after one of the same scope
// (no other use of the cache between them) answers from that open's look at
// the change notices instead of reading them again; any other open for
// reading answers from the look of the thread's stretch of reads, as a
// read-only lookup does (read_scope.h).
int PathCacheOpen(const std::u16string& key, std::string& host, int flags, struct stat& st,
                  std::uint32_t* missingError = nullptr);
// The number of the calling thread's outermost file status scope
// (file_status_scope.h), 0 outside any.
std::uint64_t FileStatusScopeNumber();
// Remembers the host path of an existing object under a machine root.
void PathCacheStore(const std::u16string& key, const std::string& root, const std::string& host);
// Remembers the host path a full resolution gave for a missing object, whose
// first existingLen characters name the deepest folder that exists. epoch is
// what the lookup before the resolution gave: when no notice was taken and
// no folder newly watched since, and every folder was watched already, the
// resolution's own listing saw the folder after its watches were in place,
// and no second listing is needed.
void PathCacheStoreMissing(const std::u16string& key, const std::string& root, const std::string& host,
                           std::size_t existingLen, std::uint64_t epoch);
// The real path of the machine root, computed once per machine (root itself
// when it cannot be resolved yet).
std::string PathCacheRootReal(const std::string& root);
// Drops every entry and the root's state (machine switched).
void PathCacheReset();

// Content watches: the same notices keep a file's content true between
// looks. ContentWatch places watches on every folder from the machine
// folder down to the file's own (its names, and the content and attributes
// of the files in it) and answers a token, or 0 when notices cannot vouch
// for the file (lookup caches off, no notices, a link on the way, the file
// itself a link, outside the machine folder). The watches come first: the
// caller takes the token before it reads or checks the file, and keeps it
// with what it found. ContentUnchanged tells whether no notice touched the
// file (written, cut, its attributes or links changed, made, removed or
// renamed over, a folder on the way moved or removed, notices lost) since
// the token was given; it reads the pending notices, once for a whole
// stretch of reads (read_scope.h). A file written through another name of
// the same inode (a hard link elsewhere) is not noticed.
std::uint64_t ContentWatch(const std::string& host);
bool ContentUnchanged(const std::string& host, std::uint64_t token);

// plat::MapPath that also gives the object's status when the mapping came
// from the cache (haveStat), sparing the caller a second walk of the path.
// missing, when given, tells that the path was found to name no object.
bool MapPathWithStat(std::u16string_view winPath, std::string& host, struct stat& st, bool& haveStat,
                     bool* missing = nullptr);
// plat::MapPath that also tells whether the path was found to name no object.
bool MapPathOrMissing(std::u16string_view winPath, std::string& host, bool& missing);
// plat::MapPath with what the query asks (PathQuery).
bool MapPathQuery(std::u16string_view winPath, std::string& host, PathQuery& q);
// Opens a Windows path through the path cache (PathCacheOpen): -1 when it is
// not cached or the open fails.
int OpenCachedPath(std::u16string_view winPath, std::string& host, int flags, struct stat& st,
                   std::uint32_t* missingError = nullptr);

}  // namespace plat::detail

namespace plat {
// Turns the lookup caches of this process on or off: this path cache and the
// spooler's one-stat check of its cached state (benchmarks compare both ways;
// on by default). Turning them off also empties the path cache.
void SetLookupCachesEnabled(bool enabled);
bool LookupCachesEnabled();
}  // namespace plat
