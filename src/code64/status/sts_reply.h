// Table-driven parser of PJL replies. The parser keeps the current command,
// category, section, key and value, and calls the handler of every table row
// whose five keys equal them; handlers may read further tokens and write into
// the printer-information record.
#pragma once

#include "status/sts_tokenizer.h"

using StsReplyHandler = DWORD (*)(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);

struct StsReplyRow {
  const char* command;  // null ends a table
  const char* category;
  const char* section;
  const char* key;
  const char* value;
  StsReplyHandler handler;
  DWORD argument;
};
static_assert(sizeof(StsReplyRow) == 56);

// Parses text into record with the caller's table (or null) and then the
// built-in table: kStsOk, or kStsInvalidData when the tokenizer fails.
DWORD StsParseReply(StsPrnInfoEx* record, const StsReplyRow* table, const char* text);

// The table of the parallel-port reply: 47 rows and the end row.
extern const StsReplyRow kStsPortTable[];

// A name-to-value table; lookups compare exactly.
struct StsFieldRow {
  const char* name;
  DWORD value;
};

struct StsFieldTable {
  const StsFieldRow* rows;
  std::size_t count;
  DWORD other;  // value of a name that is not listed
};

DWORD StsFieldLookup(const StsFieldTable& table, const char* name);

extern const StsFieldTable kStsPaperSizes;
extern const StsFieldTable kStsMediaTypes;
extern const StsFieldTable kStsPaperQuantities;
extern const StsFieldTable kStsVersionKeywords;  // emulation codes; FIRMWARE handled apart
extern const StsFieldTable kStsMemoryUsages;
extern const StsFieldTable kStsImageRotations;

// Handlers of the built-in table.
DWORD StsOnEmulUniqInfo(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnInfoConfig(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnConfigVersion(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnConfigInTrays(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnConfigMemory(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnConfigPunch(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnOutBinStatus(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
// Handlers of the port table; the argument is a tray id, bin id or device code.
DWORD StsOnTrayPresent(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnDeviceOption(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnOutBin(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnTrayLocked(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnTraySize(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnTrayMedia(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);
DWORD StsOnTrayQuantity(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument);

// The tray item with the id, created and added at the tail when missing.
StsTrayInfo* StsGetTray(StsPrnInfoEx* record, WORD trayId);
