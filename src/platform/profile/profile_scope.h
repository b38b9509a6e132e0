// A stretch of profile reads that takes each file's state once.
//
// Every profile read looks at its file again (the path's check and the
// file's stamp: two system calls), so a caller reading many keys of one file
// pays that look for each. While a ProfileReadScope lives on a thread, that
// thread's reads of a file it has already read within the scope answer from
// the parse that read found, under the rules of every read scope
// (platform/sync/read_scope.h). A change of the profile files this process
// learns of is a write through the profile calls by any of its threads, a
// read by any of its threads that found a file changed, or a flush
// (WritePrivateProfileStringW with three nulls) of any file. A write on the
// thread within the scope that would leave a file as the scope's look found
// it is done as of that look, as the scope's reads answer from it; any other
// write looks at the file again.
//
// What a scope is for here: many reads of one file made while holding a lock
// that every writer following the caller's rules takes to change the file.
// Do not hold a scope across a change this process makes to a file through
// the file calls without a flush of it.
#pragma once
#include <memory>

#include "platform/types.h"

namespace plat {

// The parsed content a read of the file by this thread would answer from
// now, looked at as a read looks (its read scope's look, the stretch's
// notices, else the file), or null when a read would find nothing usable.
// A parse is never changed once made (every change of the file makes a new
// one), and the answer holds it alive: two answers that are the same object
// mean the reads made between them answered from that one content.
std::shared_ptr<const void> ProfileContentNow(LPCWSTR file);
// The parse the thread's read scope holds for the file, which its reads
// answer from without looking again; null when it holds none (no scope, the
// file not read within it, or a change learnt of since). Never looks at the
// file: a write within the scope that left the file as the look found it
// leaves the same parse held, any other write ends the hold.
std::shared_ptr<const void> ProfileContentHeld(LPCWSTR file);

class ProfileReadScope {
 public:
  ProfileReadScope();
  ~ProfileReadScope();
  ProfileReadScope(const ProfileReadScope&) = delete;
  ProfileReadScope& operator=(const ProfileReadScope&) = delete;
};

}  // namespace plat
