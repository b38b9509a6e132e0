// Read scopes: a stretch of reads of one store (the profile files, the
// spooler's store, the registry hives) that looks at the store's state once.
//
// Every read of such a store looks at its file again (a stat or an fstat),
// so a caller making several reads in a row pays that look for each. While a
// scope of the store lives on a thread, that thread's reads after the first
// look answer from the state that look found, without looking again. A look
// that found nothing usable (a file missing or damaged) holds nothing: the
// next read looks again.
//
// The rules every scope keeps:
// - It gives up what it holds (the next read looks again) as soon as this
//   process learns of any change of the store: a write through the store's
//   calls by any of its threads, or a read by any of its threads that found
//   the store changed (the store's ChangeCount). So a thread never reads a
//   state older than one another thread of the process has seen.
// - A look also names the machine folder it was made in (its generation):
//   a switch of the folder makes the next read look again.
// - Scopes nest; once the outermost scope of the thread ends, the next read
//   looks again, so a change another process made during the scope is seen
//   by the first read after it.
// - What a scope is for: reads made one after the other that wait for
//   nothing between them. A writer in another process that changes the
//   store during such a stretch races with the reads either way: read one
//   by one, the stretch could see some values as they were and others as
//   they became; within a scope it sees every value as it was when it first
//   looked, the outcome of the write coming just after the stretch. Do not
//   hold a scope across a wait for another process (a lock, an event, a
//   call into another program's module) after which the caller expects to
//   see that process's change; suspend the thread's scope for it.
// - While any scope of any store is open on a thread, its reads make one
//   stretch: the stores whose files change notices keep true (path_cache.h,
//   content watches) answer from the stretch's first read of the notices.
//   Any change any store's count notes, a path mapped for other than a
//   read, a suspend, or the end of the outermost scope makes the next check
//   read the notices again. A path found missing holds nothing: its first
//   read under that look answers from it, and each later read of it reads
//   the notices again.
// - A named mutex taken within a stretch (the one wait a stretch may span):
//   when the take waited for nothing and nobody released the mutex since
//   the stretch read the notices, no holder of it can have changed anything
//   after that read, and the stretch goes on; any other take ends the
//   stretch's look and every look its scopes hold (sync.cpp).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace plat::detail {

// The thread's stretch of reads (every store's scopes together): Enter and
// Leave count its depth; a suspend lifts depth scopes and, with forget,
// gives up the stretch's look at the notices though other scopes stay open
// (path_cache.cpp).
void StretchEnter(int depth);
void StretchLeave(int depth, bool forget = false);
// Forgets every thread's look at the notices: this process changed, or
// learnt of a change of, something a stretch may have read.
void NoteAnyChange();
// Whether a stretch is open on the thread: only then do the stores answer
// from content watches (a look shared with the stretch's other reads);
// outside one each read keeps its own look at its file.
bool InStretch();
// After the thread took a mutex: waited, or the mutex's last release (host
// monotonic nanoseconds) came at or after the stretch's look, ends the
// stretch's look and every look of the thread's scopes.
void StretchAfterLock(bool waited, std::int64_t lastReleaseNs);
// Counts the thread's ended stretches; a scope's look holds only while it
// stays as it was when the look was kept.
std::uint64_t StretchBreaks();
// The host's CLOCK_MONOTONIC in nanoseconds, the same in every process.
std::int64_t MonotonicNs();

// What this process has learnt of changes of one store; raised by every
// change seen, never lowered.
class ChangeCount {
 public:
  std::uint64_t Now() const { return count_.load(std::memory_order_acquire); }
  void Note() {
    count_.fetch_add(1, std::memory_order_acq_rel);
    NoteAnyChange();
  }

 private:
  std::atomic<std::uint64_t> count_{0};
};

// One thread's scopes of one store (kept thread_local by the store): the
// nesting depth and up to N looks, each a key (what was looked at), the
// value the look found, the count of changes seen before it and the machine
// folder's generation it was made in. A look beyond N is not kept: that key
// is looked at by every read, as without a scope.
template <typename Key, typename Value, std::size_t N>
class ScopedLooks {
 public:
  void Enter() {
    ++depth_;
    StretchEnter(1);
  }
  void Leave() {
    if (--depth_ == 0) Forget();
    StretchLeave(1);
  }
  // Lifts the thread's scopes (for a wait on another process); Resume gives
  // back the depth Suspend answered, holding nothing.
  int Suspend() {
    const int depth = depth_;
    depth_ = 0;
    Forget();
    StretchLeave(depth, true);
    return depth;
  }
  void Resume(int depth) {
    Forget();
    depth_ = depth;
    StretchEnter(depth);
    StretchLeave(0, true);
  }

  // Whether the thread holds any look (never outside a scope).
  bool HoldsAny() const { return count_ != 0; }
  // The value a look at key found, while a scope is open and neither a
  // change nor a switch of the folder came since; null otherwise.
  const Value* Find(const Key& key, std::uint64_t changesNow, std::uint64_t rootGeneration) const {
    for (std::size_t i = 0; i < count_; ++i) {
      const Look& look = looks_[i];
      if (look.key == key) {
        return look.changesSeen == changesNow && look.rootGeneration == rootGeneration &&
                       look.breaks == StretchBreaks()
                   ? &look.value
                   : nullptr;
      }
    }
    return nullptr;
  }
  // Keeps a look while a scope is open; changesSeen is the count taken
  // before the look, so a change seen during it makes the next read look
  // again.
  void Keep(const Key& key, Value value, std::uint64_t changesSeen, std::uint64_t rootGeneration) {
    if (depth_ == 0) return;
    const std::uint64_t breaks = StretchBreaks();
    for (std::size_t i = 0; i < count_; ++i) {
      if (looks_[i].key == key) {
        looks_[i] = Look{key, std::move(value), changesSeen, rootGeneration, breaks};
        return;
      }
    }
    if (count_ < N) looks_[count_++] = Look{key, std::move(value), changesSeen, rootGeneration, breaks};
  }

 private:
  struct Look {
    Key key{};
    Value value{};
    std::uint64_t changesSeen = 0;
    std::uint64_t rootGeneration = 0;
    std::uint64_t breaks = 0;
  };
  void Forget() {
    for (std::size_t i = 0; i < count_; ++i) looks_[i] = Look{};
    count_ = 0;
  }
  int depth_ = 0;
  std::size_t count_ = 0;
  Look looks_[N];
};

}  // namespace plat::detail
