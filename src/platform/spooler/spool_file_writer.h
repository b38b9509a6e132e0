// The writer of one job's spool file. The spooler gathers a job's small
// writes into buffers; each full buffer is handed to the writer, which puts
// it into the file on a thread of its own while the caller gathers the next,
// as a spooler process takes a job's bytes off the printing program. At most
// one buffer is handed over and not yet written: handing over the next waits
// for it, so a job never holds more than two buffers and a failed write shows
// by the next hand-over at the latest. A failure sticks: nothing is written
// after it, and every later call answers it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/types.h"

namespace plat::spool {

class SpoolFileWriter {
 public:
  // Takes the open file; closed when the writer goes.
  explicit SpoolFileWriter(int fd) : fd_(fd) {}
  // Waits for the buffer under way, then ends the thread and closes the file.
  ~SpoolFileWriter();
  SpoolFileWriter(const SpoolFileWriter&) = delete;
  SpoolFileWriter& operator=(const SpoolFileWriter&) = delete;

  // Hands bytes over to be written after everything handed before; bytes
  // comes back empty, holding the buffer written last (so its memory is
  // used again). Waits while the buffer before is still being written. The
  // error of an earlier write (bytes then dropped), else ERROR_SUCCESS.
  DWORD Hand(std::vector<BYTE>& bytes);
  // Writes bytes now, after everything handed over; the error, if any.
  DWORD WriteNow(const BYTE* bytes, std::size_t count);
  // Waits until everything handed over is in the file; the error, if any.
  DWORD Finish();

 private:
  void Run();
  // Waits, with lock held, until no buffer is waiting or being written.
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<BYTE> handed_;  // the buffer being written while busy_
  bool busy_ = false;
  bool stopping_ = false;
  DWORD failure_ = ERROR_SUCCESS;
  std::thread thread_;  // started by the first hand-over
};

// Writes all of bytes to fd; the error code when the file took fewer (what
// it took stays in the file).
DWORD WriteAllTo(int fd, const BYTE* bytes, std::size_t count);

}  // namespace plat::spool
