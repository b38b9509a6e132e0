// Parsing a 64 KB PJL reply with the parallel-port table beside a memchr pass
// over the same bytes, and checking the reply against its query. The parse
// is to reach at least 200 MB/s and at least 0.08 times the memchr pass's
// throughput, both in thread CPU time in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "status/sts_centro.h"
#include "status/sts_reply.h"
#include "../tests/code64/status/sts_record_release.h"

namespace {

// Whole answers (config, tray inquiries, bin status) repeated to 64 KB.
std::string Reply64K() {
  const std::string block =
      "@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n\tINTRAYMANUAL\r\n"
      "VERSION [2 ENUMERATED]\r\n\tFIRMWARE=1.02\r\n\tKVDL=2.10\r\nMEMORY=268435456\r\nDUPLEX\r\n\f"
      "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f@PJL INQUIRE INTRAY1QUANT\r\n3/5\r\n\f"
      "@PJL INQUIRE INTRAY1MEDIA\r\nPLAIN\r\n\f@PJL INQUIRE INTRAY1\r\nUNLOCKED\r\n\f"
      "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\nLOWER=FULL\r\n\f";
  std::string reply;
  while (reply.size() + block.size() <= 64 * 1024) reply += block;
  return reply;
}

// One parse into an empty record: kStsOk and tray 1 and bin status read, or
// false. The record is emptied again.
bool ParseOnce(StsPrnInfoEx* record, const std::string& reply) {
  const bool ok = StsParseReply(record, kStsPortTable, reply.c_str()) == kStsOk &&
                  StsPrnInfoFindItem(record, "pTrayInfo", kStsTray1) != nullptr &&
                  StsPrnInfoFindItem(record, "pOutBinInfo", kStsBinStandard) != nullptr;
  ststest::ReleaseRecord(record);
  return ok;
}

// Line ends found by memchr over the same bytes: the floor a parser that
// reads every byte is measured against.
std::size_t MemchrPass(const std::string& reply) {
  std::size_t lines = 0;
  for (const char* p = reply.data(), *end = p + reply.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    ++lines;
  }
  return lines;
}

// The counter "vs_memchr" is the parse's throughput over a memchr pass's,
// both in thread CPU time in the same run; "MB_per_s" the parse's own.
void BM_ParseReply64K(benchmark::State& state) {
  const std::string reply = Reply64K();
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  double parse = 0, scan = 0;
  std::int64_t parses = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const bool ok = ParseOnce(&record, reply);
    parse += kvdlbench::ThreadCpuSeconds() - start;
    ++parses;
    if (!kvdlbench::Check(state, ok, "reply not parsed")) break;
    state.PauseTiming();
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(MemchrPass(reply));
    scan += (kvdlbench::ThreadCpuSeconds() - start) / 10;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
  if (state.error_occurred()) return;
  kvdlbench::AtLeast(state, "MB_per_s",
                     parse > 0 ? static_cast<double>(parses) * static_cast<double>(reply.size()) / parse / 1e6 : 0, 200,
                     "64 KB PJL reply parse, MB/s of thread CPU");
  kvdlbench::AtLeast(state, "vs_memchr", parse > 0 ? scan / parse : 0, 0.08,
                     "reply parse vs memchr pass over the bytes, throughput");
}
BENCHMARK(BM_ParseReply64K)->Iterations(2000);

void BM_MemchrPass64K(benchmark::State& state) {
  const std::string reply = Reply64K();
  const std::size_t lines = MemchrPass(reply);
  for (auto _ : state) {
    if (!kvdlbench::Check(state, MemchrPass(reply) == lines && lines > 0, "no line ends")) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_MemchrPass64K);

void BM_CheckReplyComplete64K(benchmark::State& state) {
  std::string reply = Reply64K();
  static const char kQuery[] =
      "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n"
      "@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";
  for (auto _ : state) {
    if (!kvdlbench::Check(state, StsCheckReplyComplete(kQuery, reply.c_str()) == kStsOk, "reply judged incomplete")) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_CheckReplyComplete64K);

// A query handed back by the monitor may be as long as the reply: 64 KB of
// INFO CONFIG lines against a 64 KB reply whose CONFIG answer comes last.
void BM_CheckLongQueryAgainstLateAnswer(benchmark::State& state) {
  std::string query, reply;
  while (query.size() < 64 * 1024) query += "@PJL INFO CONFIG\r\n";
  query += "\x1b%-12345X";
  while (reply.size() < 64 * 1024) reply += "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f";
  reply += "@PJL INFO CONFIG\r\nDUPLEX\r\n\f";
  for (auto _ : state) {
    if (!kvdlbench::Check(state, StsCheckReplyComplete(query.c_str(), reply.c_str()) == kStsOk,
                          "reply judged incomplete")) {
      break;
    }
  }
}
BENCHMARK(BM_CheckLongQueryAgainstLateAnswer);

}  // namespace
