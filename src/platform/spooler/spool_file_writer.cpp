// The spool file writer: one thread per job that has filled a buffer, which
// writes the buffers handed to it in order.
#include "platform/spooler/spool_file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace plat::spool {

DWORD WriteAllTo(int fd, const BYTE* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    done += static_cast<std::size_t>(n);
  }
  return ERROR_SUCCESS;
}

SpoolFileWriter::~SpoolFileWriter() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void SpoolFileWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [&] { return !busy_; });
}

DWORD SpoolFileWriter::Hand(std::vector<BYTE>& bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  if (failure_ != ERROR_SUCCESS || bytes.empty()) {
    bytes.clear();
    return failure_;
  }
  // The buffer written last comes back for the next bytes.
  handed_.swap(bytes);
  bytes.clear();
  busy_ = true;
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&SpoolFileWriter::Run, this);
    } catch (const std::system_error&) {
      // No thread to be had: the caller writes.
      failure_ = WriteAllTo(fd_, handed_.data(), handed_.size());
      busy_ = false;
      return failure_;
    }
  }
  lock.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

DWORD SpoolFileWriter::WriteNow(const BYTE* bytes, std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  if (failure_ == ERROR_SUCCESS) failure_ = WriteAllTo(fd_, bytes, count);
  return failure_;
}

DWORD SpoolFileWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  return failure_;
}

void SpoolFileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return busy_ || stopping_; });
    if (!busy_) return;
    // The handed buffer is the writer's until busy_ is cleared: it is
    // written without the lock.
    lock.unlock();
    const DWORD failure = WriteAllTo(fd_, handed_.data(), handed_.size());
    lock.lock();
    failure_ = failure;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace plat::spool
