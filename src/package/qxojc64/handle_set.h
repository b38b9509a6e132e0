// The live objects behind the 64-bit handles the job-control stand-in hands
// out: a handle is the object's address, and only one this set holds is
// taken, so a stale or made-up handle is refused instead of followed.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

template <typename T>
class HandleSet {
 public:
  // Takes ownership of a new object and answers its handle; the object is
  // deleted when the set has no room for it.
  std::uint64_t Add(T* object) {
    std::unique_ptr<T> owned(object);
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.insert(object);
    owned.release();
    return reinterpret_cast<std::uintptr_t>(object);
  }
  // The object of a handle, or null for one this set did not give.
  T* Find(std::uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    T* object = reinterpret_cast<T*>(static_cast<std::uintptr_t>(handle));
    return objects_.count(object) ? object : nullptr;
  }
  // Deletes the object of a handle; false for one this set did not give.
  bool Remove(std::uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    T* object = reinterpret_cast<T*>(static_cast<std::uintptr_t>(handle));
    if (!objects_.erase(object)) return false;
    delete object;
    return true;
  }

 private:
  std::mutex mutex_;
  std::set<T*> objects_;
};
