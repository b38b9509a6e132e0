// Fuzzes the status texts with arbitrary string-table blocks (lengths that
// run past the block, lone double-byte lead bytes, stray "%" and "%s"),
// arbitrary status codes, locale codes and tray names, and small buffers.
//
// Input: byte 0 picks the language, byte 1 the number of status codes (0 to
// 15, 4 bytes each, little-endian) that follow, then a NUL-terminated tray
// name; the rest is the string-table block served for every block number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "status/sts_text.h"

namespace {

std::vector<BYTE> g_block;

const BYTE* FuzzBlock(LANGID, WORD, DWORD* size) {
  *size = static_cast<DWORD>(g_block.size());
  return g_block.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const StsLocaleRow& locale = kStsLocaleTable[data[0] % kStsLocaleCount];
  std::size_t codeCount = data[1] % 16;
  std::size_t pos = 2;
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  record.bNoResponse = data[0] & 0x80 ? 1 : 0;
  for (std::size_t i = 0; i < codeCount && pos + 4 <= size; ++i, pos += 4) {
    LONG code;
    std::memcpy(&code, data + pos, 4);
    StsPrnInfoAddStatus(&record, code);
  }
  std::string name;
  while (pos < size && data[pos] != 0) name += static_cast<char>(data[pos++]);
  if (pos < size) ++pos;
  g_block.assign(data + pos, data + size);
  StsSetStringBlockFinder(&FuzzBlock);
  PatSetLocale(locale.code);
  PatSetLocale(name.c_str());

  StsNode* root = StsNodeCreate(nullptr, kStsTagStatusRoot, nullptr, 0);
  StsPrnInfoEx* address = &record;
  StsNode* general = StsNodeCreate(root, kStsTagGeneralRecord, &address, sizeof address);
  StsNode* kind = StsNodeCreate(root, kStsTagKindRecord, &address, sizeof address);
  char buffer[kStsTextCapacity];
  for (DWORD kindWord : {1u, 0x80000001u})
    for (DWORD variant : {1u, 2u})
      for (DWORD room : {DWORD{0}, DWORD{7}, DWORD{sizeof buffer}}) {
        DWORD n = room;
        PatGetStatusString(kindWord, root, kStsCallStatus, variant, buffer, &n);
      }
  DWORD option = 538;
  if (name.size() >= 2) option = static_cast<BYTE>(name[0]) | static_cast<DWORD>(static_cast<BYTE>(name[1])) << 8;
  for (DWORD room : {DWORD{3}, DWORD{sizeof buffer}}) {
    DWORD n = room;
    PatGetDeviceName(1, name.c_str(), 0x97, buffer, &n);
    n = room;
    PatGetDeviceName(2, name.c_str(), 0x97, buffer, &n);
    n = room;
    PatGetDeviceName(3, &option, 0x96, buffer, &n);
  }

  GlobalFree(kind);
  GlobalFree(general);
  GlobalFree(root);
  StsPrnInfoClearList(&record, "pEngineStatus");
  StsSetStringBlockFinder(nullptr);
  StsSetLanguage(kStsDefaultLanguage);
  return 0;
}
