// Owner and access rights of the settings directory, which every user who
// prints reads and writes: Administrators own it; Administrators and SYSTEM
// have full control, everyone else may read, write, run and delete but not
// change rights or ownership. Every access entry is inherited by the files
// and folders made in it later.
#pragma once
#include <cstdint>

#include "platform/types.h"

// What a setter covers besides the directory itself.
enum DirApplyFlags : std::uint32_t {
  // The directory alone; when clear, the files directly inside get the
  // descriptor too.
  DirApplySelfOnly = 0x1,
  // Folders directly inside get it as well.
  DirApplySubfolders = 0x2,
  // Folders inside are walked with the same flags.
  DirApplyRecurse = 0x4,
};

// Set the owner (Administrators) or the access list on a directory and, as
// the flags say, on what it holds. The walk never acts through a name that
// leads elsewhere: symbolic links and files with other hard links keep
// their descriptor; a directory that is itself a link is left alone. 1 when
// the descriptor was built and the directory took it; 0 otherwise (also for
// a directory that refused it, e.g. an owner a plain user may not give).
int EnvSetDirOwner(const WCHAR* path, std::uint32_t flags);
int EnvSetDirAccess(const WCHAR* path, std::uint32_t flags);
