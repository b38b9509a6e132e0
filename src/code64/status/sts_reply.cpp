// The reply parser and its built-in table.
#include "status/sts_reply.h"

#include <cstring>

namespace {

const StsReplyRow kBuiltInTable[] = {
    {"INFO", "KVDL", "", "", "", StsOnEmulUniqInfo, 0},
    {"INFO", "CONFIG", "", "", "", StsOnInfoConfig, 0},
    {"INFO", "CONFIG", "VERSION", "", "", StsOnConfigVersion, 0},
    {"INFO", "CONFIG", "IN TRAYS", "", "", StsOnConfigInTrays, 0},
    {"INFO", "CONFIG", "MEMORY", "", "", StsOnConfigMemory, 0},
    {"INFO", "CONFIG", "PUNCH", "", "", StsOnConfigPunch, 0},
    {"INFO", "OUTBINSTATUS", "", "", "", StsOnOutBinStatus, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

// The five current keys, each a token text.
struct ReplyKeys {
  char command[kStsTokenCapacity];
  char category[kStsTokenCapacity];
  char section[kStsTokenCapacity];
  char key[kStsTokenCapacity];
  char value[kStsTokenCapacity];
};

bool Same(const char* rowKey, const char* current) { return std::strcmp(rowKey ? rowKey : "", current) == 0; }

void CallMatching(const StsReplyRow* table, const ReplyKeys& keys, StsTokenizer* tokenizer,
                  StsPrnInfoEx* record) {
  for (const StsReplyRow* row = table; row && row->command; ++row)
    if (Same(row->command, keys.command) && Same(row->category, keys.category) &&
        Same(row->section, keys.section) && Same(row->key, keys.key) && Same(row->value, keys.value) &&
        row->handler)
      row->handler(tokenizer, record, row->argument);
}

}  // namespace

DWORD StsParseReply(StsPrnInfoEx* record, const StsReplyRow* table, const char* text) {
  if (!record || !text) return kStsInvalidArg;
  StsTokenizer tokenizer;
  StsTokenizerInit(&tokenizer, text);
  ReplyKeys keys{};
  char token[kStsTokenCapacity];
  for (;;) {
    DWORD kind = kStsTokEnd;
    if (DWORD rc = StsReadToken(&tokenizer, token, sizeof token, &kind)) return rc;
    char* target = nullptr;
    switch (kind) {
      case kStsTokEnd:
        return kStsOk;
      case kStsTokCommand:
        keys = ReplyKeys{};
        target = keys.command;
        break;
      case kStsTokLineEnd:
        keys.key[0] = keys.value[0] = '\0';
        break;
      case kStsTokCategory: target = keys.category; break;
      case kStsTokSection: target = keys.section; break;
      case kStsTokKey: target = keys.key; break;
      case kStsTokKeyValue: target = keys.value; break;
      default: break;
    }
    if (!target) continue;
    std::memcpy(target, token, sizeof token);
    CallMatching(table, keys, &tokenizer, record);
    CallMatching(kBuiltInTable, keys, &tokenizer, record);
  }
}

DWORD StsFieldLookup(const StsFieldTable& table, const char* name) {
  for (std::size_t i = 0; i < table.count; ++i)
    if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].value;
  return table.other;
}
