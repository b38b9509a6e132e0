// Parsing a 64 KB PJL reply with the parallel-port table, and checking it
// against its query.
#include <benchmark/benchmark.h>

#include <string>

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

void BM_ParseReply64K(benchmark::State& state) {
  std::string reply = Reply64K();
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StsParseReply(&record, kStsPortTable, reply.c_str()));
    ststest::ReleaseRecord(&record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_ParseReply64K);

void BM_CheckReplyComplete64K(benchmark::State& state) {
  std::string reply = Reply64K();
  static const char kQuery[] =
      "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n"
      "@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";
  for (auto _ : state) benchmark::DoNotOptimize(StsCheckReplyComplete(kQuery, reply.c_str()));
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
  for (auto _ : state) benchmark::DoNotOptimize(StsCheckReplyComplete(query.c_str(), reply.c_str()));
}
BENCHMARK(BM_CheckLongQueryAgainstLateAnswer);

}  // namespace
