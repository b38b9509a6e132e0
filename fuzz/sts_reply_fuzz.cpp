// Fuzzes the PJL reply tokenizer and parser with the parallel-port table, and
// the completeness check of a reply against a fixed query.
#include <cstddef>
#include <cstdint>
#include <string>

#include "status/sts_centro.h"
#include "status/sts_reply.h"

namespace {

const char* const kListKeys[] = {"pEngineStatus", "pLoadedEmul",  "pLoadedFont",  "pTrayInfo",
                                 "pOutBinInfo",   "pDeviceInfo",  "pEmulUniqInfo", "pCounterInfo",
                                 "pSupplyInfo",   "pColorCorrection", "pCustomMediaInfo"};

void Release(StsPrnInfoEx* record) {
  for (const char* key : kListKeys) StsPrnInfoClearList(record, key);
  for (char* s : {record->pModelName, record->pMakerName, record->pDescription, record->pSYSVersion,
                  record->pMainProgVersion, record->pKVSVersion})
    if (s) GlobalFree(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reply arrives as a node's bytes; only text up to its NUL is parsed.
  std::string text(reinterpret_cast<const char*>(data), size);
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  StsParseReply(&record, kStsPortTable, text.c_str());
  Release(&record);
  static const char kQuery[] =
      "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";
  StsCheckReplyComplete(kQuery, text.c_str());
  return 0;
}
