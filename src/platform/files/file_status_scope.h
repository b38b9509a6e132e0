// A stretch of file calls that takes each opened file's status once.
//
// Opening an existing file reads its status (to refuse a pipe or a device put
// in its place); GetFileTime and GetFileSize(Ex) on the handle read it again,
// one system call each. While a FileStatusScope lives on a thread, a handle
// that thread opens within the scope for reading only, through a path the
// path cache holds, keeps the status its open read, and the thread's
// GetFileSize(Ex), its GetFileTime asking for the last-write time alone and
// its plat::FileIdentityOfHandle (file_identity.h) answer from it until the
// scope ends. Any other call, another thread's, one
// asking for the creation or last-access time (a read moves the latter), or
// one on a handle opened outside the scope, reads the status as always. Once
// the outermost scope of the thread ends no kept status serves again: a later
// call sees every change made meanwhile.
//
// Such an open through the path cache also reads the cache's change notices
// (path_cache.h). The opens of one scope that follow each other with no
// other use of the path cache between them (by any thread: every path
// mapping, and so every change made through the file calls, uses it) read
// them once: the later ones answer from the first one's look.
//
// What a scope is for: a few questions about files opened together, asked
// one right after the other with no wait in between. A writer that changes
// one of those files during the stretch races with the questions either way:
// asked one by one, the stretch could see the change in one answer and not
// in the one before; within a scope every answer is as of the file's open,
// the outcome of the change coming just after. Do not hold a scope across a
// wait for another thread or process (a lock, an event) after which the
// caller expects to see its change, nor across a change the thread makes to
// one of those files itself (a write, a new size or a new time).
#pragma once

namespace plat {

class FileStatusScope {
 public:
  FileStatusScope();
  ~FileStatusScope();
  FileStatusScope(const FileStatusScope&) = delete;
  FileStatusScope& operator=(const FileStatusScope&) = delete;
};

}  // namespace plat
