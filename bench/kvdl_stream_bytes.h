// Job streams built byte by byte for the kvdldump benchmarks: outer records
// and a one-page A4 job at 600 dpi around given page records.
#pragma once
#include <cstdint>
#include <vector>

namespace kvdlbench {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void Outer(Bytes& out, std::uint8_t tag, const std::uint8_t* p, std::size_t n) {
  out.insert(out.end(), {tag, 0, 0, 0});
  Put32(out, static_cast<std::uint32_t>(n));
  out.insert(out.end(), p, p + n);
}

// A one-page A4 job at 600 dpi (4960 x 7016 dots) holding the page records.
inline Bytes A4Job(const Bytes& records) {
  Bytes page = {0x60, 0, 0, 0};
  Put32(page, 4960), Put32(page, 7016), Put32(page, 600 | 600 << 16);
  page.insert(page.end(), records.begin(), records.end());
  page.insert(page.end(), {0x61, 0, 0, 0});
  static const char kStart[] = "\x1B%-12345X@PJL JOB\r\n";
  Bytes job;
  Outer(job, 0xF3, reinterpret_cast<const std::uint8_t*>(kStart), sizeof kStart - 1);
  Outer(job, 0xF4, nullptr, 0);
  Outer(job, 0xF0, nullptr, 0);
  Outer(job, 0xF5, page.data(), page.size());
  Outer(job, 0xF1, nullptr, 0);
  return job;
}

}  // namespace kvdlbench
