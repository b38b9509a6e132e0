// An open host file descriptor, closed when its scope ends: also when a call
// runs out of memory between its open and the handle that takes it over, so
// no descriptor stays open behind a failed call.
#pragma once
#include <unistd.h>

#include <utility>

namespace plat {

class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~HostFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up to a new owner.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace plat
