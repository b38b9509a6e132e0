// Fuzzes the PJL reply tokenizer and parser with the parallel-port table, and
// the completeness check of a reply against a fixed query.
#include <cstddef>
#include <cstdint>
#include <string>

#include "status/sts_centro.h"
#include "status/sts_reply.h"
#include "../tests/code64/status/sts_record_release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reply arrives as a node's bytes; only text up to its NUL is parsed.
  std::string text(reinterpret_cast<const char*>(data), size);
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  StsParseReply(&record, kStsPortTable, text.c_str());
  ststest::ReleaseRecord(&record);
  static const char kQuery[] =
      "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";
  StsCheckReplyComplete(kQuery, text.c_str());
  return 0;
}
