// Handlers of the reply tables: each reads the tokens of its answer and
// writes the record. A handler's result is not examined by the parser.
#include <cstring>

#include "status/sts_reply.h"
#include "status/sts_tokenizer_machine.h"

namespace {

// Reads one token of handler size, with the tokenizer's step in place (the
// handlers read a good share of a reply's tokens). The tokenizer always
// writes the text and its NUL, so the buffer is not filled beforehand.
struct Token {
  // The text has no default, so rc must be checked before anything else here is used.
  DWORD rc = kStsOk;
  DWORD kind = kStsTokEnd;
  DWORD length = 0;
  char text[kStsTokenCapacity];
};

// The error code travels inside the token instead of being returned, so each caller tests rc
// first. The tokenizer is the one StsParseReply reads from: a token taken here is used up, and the
// parser neither sees it nor makes a key of it.
Token Read(StsTokenizer* tokenizer) {
  Token t;
  t.rc = ststoken::ReadToken(tokenizer, t.text, sizeof t.text, &t.kind, &t.length);
  return t;
}

// The token's text is word: lengths first, then the characters.
template <std::size_t N>
bool Is(const Token& t, const char (&word)[N]) {
  // N counts the literal's NUL, so "FULL" has N = 5 and needs a token of length 4. Checking the
  // length first means a token that merely starts with the word does not match.
  return t.length == N - 1 && std::memcmp(t.text, word, N - 1) == 0;
}

// Texts the record's items keep: the other text of the emulation-unique
// item (32 characters) and an emulation's version (15 characters), each with
// its NUL.
constexpr std::size_t kOtherTextRoom = 33;
constexpr std::size_t kVersionRoom = 16;
// Copies are limited by these rooms, not by the size of the record's fields, so the build must
// stop if a field becomes smaller than its room.
static_assert(kOtherTextRoom <= sizeof StsEmulUniqInfo::other && kVersionRoom <= sizeof StsLoadedEmul::version);

// A bracket count: the next token must be the count.
DWORD ReadCount(StsTokenizer* tokenizer, std::int64_t* count) {
  Token t = Read(tokenizer);
  if (t.rc) return t.rc;
  // A token of another kind is used up all the same, and *count keeps the value the caller gave
  // it.
  if (t.kind != kStsTokCount) return kStsInvalidArg;
  *count = StsParseNumberIn(t.text, 0, 0x7FFFFFFF);
  return kStsOk;
}

// The answer to an "@PJL INQUIRE" of a tray: the tray item (created when
// missing), then a line end and the answer line.
DWORD ReadTrayAnswer(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD trayId, StsTrayInfo** tray,
                     Token* answer) {
  *tray = StsGetTray(record, static_cast<WORD>(trayId));
  // The tray is created before the answer is read, so it stays in the record even if the answer
  // then turns out to be missing or malformed.
  if (!*tray) return kStsNoMemory;
  Token end = Read(tokenizer);
  if (end.rc) return end.rc;
  // The line end and the answer are both consumed here, so the parser never takes the answer as
  // its current section.
  if (end.kind != kStsTokLineEnd) return kStsInvalidArg;
  *answer = Read(tokenizer);
  if (answer->rc) return answer->rc;
  return answer->kind == kStsTokSection ? DWORD{kStsOk} : DWORD{kStsInvalidArg};
}

// Key names that together select one device code. count is the number of names in use and also the
// bracket count the reply must announce.
struct PunchSet {
  const char* keys[2];
  std::size_t count;
  WORD device;
};

// No reply can match two sets: a lone JP2 has count 1, while JP2 with EU4 has count 2. The order
// of the rows is therefore free.
const PunchSet kPunchSets[] = {
    {{"JP2", nullptr}, 1, kStsDevPunchJp2},
    {{"US2", "US3"}, 2, kStsDevPunchUs23},
    {{"JP2", "EU4"}, 2, kStsDevPunchJp2Eu4},
    {{"NEU4", nullptr}, 1, kStsDevPunchNeu4},
    {{"EU4", nullptr}, 1, kStsDevPunchEu4},
};

// Size of the key buffer in StsOnConfigPunch and the largest count it accepts. It must not be
// below the largest set's count.
constexpr std::int64_t kMaxPunchKeys = 5;

// Unlike StsGetTray, this does not look for an item with the same code first; StsOnInfoConfig
// empties the list when a CONFIG answer begins.
DWORD AddDevice(StsPrnInfoEx* record, WORD code) {
  return StsPrnInfoAddItem(record, "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), code)) ? DWORD{kStsOk}
                                                                                           : DWORD{kStsNoMemory};
}

}  // namespace

// Looking up before creating lets separate answers (presence, lock, size, media, quantity) meet in
// one item per tray id. The item belongs to the record's list, so callers write through the
// pointer and do not free it.
StsTrayInfo* StsGetTray(StsPrnInfoEx* record, WORD trayId) {
  if (auto* tray = static_cast<StsTrayInfo*>(StsPrnInfoFindItem(record, "pTrayInfo", trayId))) return tray;
  auto* tray = static_cast<StsTrayInfo*>(StsNewItem(sizeof(StsTrayInfo), trayId));
  return StsPrnInfoAddItem(record, "pTrayInfo", tray) ? tray : nullptr;
}

// Reads the rest of the reply itself, as pairs of a section token and the token after it, up to a
// form feed or the end of the text. An existing item is reused, so settings the reply does not
// name keep their values.
DWORD StsOnEmulUniqInfo(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD) {
  auto* info = static_cast<StsEmulUniqInfo*>(StsPrnInfoFindItem(record, "pEmulUniqInfo", kStsEmulKvdl));
  if (!info) {
    info = static_cast<StsEmulUniqInfo*>(StsNewItem(sizeof(StsEmulUniqInfo), kStsEmulKvdl));
    if (!StsPrnInfoAddItem(record, "pEmulUniqInfo", info)) return kStsNoMemory;
  }
  for (;;) {
    Token t = Read(tokenizer);
    if (t.rc) return t.rc;
    if (t.kind == kStsTokFormFeed || t.kind == kStsTokEnd) return kStsOk;
    if (t.kind != kStsTokSection) continue;
    Token value = Read(tokenizer);
    if (value.rc) return value.rc;
    if (Is(t, "MEMORYUSAGE"))
      info->memoryUsage = StsFieldLookup(kStsMemoryUsages, value.text);
    else if (Is(t, "OTHER"))
      StsCopyField(info->other, kOtherTextRoom, value.text);
    else if (Is(t, "IMAGEROTATION"))
      info->imageRotation = StsFieldLookup(kStsImageRotations, value.text);
    // The value token may itself be the end of the reply. It is already used up, so without this
    // test the loop would read on into the next reply.
    if (value.kind == kStsTokFormFeed || value.kind == kStsTokEnd) return kStsOk;
  }
}

// Matches as soon as the CONFIG category is read, while the section is still empty, so the list is
// cleared before the rows for later sections add devices.
DWORD StsOnInfoConfig(StsTokenizer*, StsPrnInfoEx* record, DWORD) {
  StsPrnInfoClearList(record, "pDeviceInfo");
  return kStsOk;
}

DWORD StsOnConfigVersion(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD) {
  StsPrnInfoClearList(record, "pLoadedEmul");
  std::int64_t count = 0;
  // The old list is already gone here, so a missing or zero count leaves it empty.
  if (ReadCount(tokenizer, &count) != kStsOk || count == 0) return kStsOk;
  DWORD result = kStsOk;
  for (std::int64_t keys = 0; keys < count;) {
    Token key = Read(tokenizer);
    if (key.rc) return key.rc;
    // A count larger than the lines given stops at the end of this reply.
    if (key.kind == kStsTokEnd || key.kind == kStsTokFormFeed) break;
    if (key.kind != kStsTokKey) continue;
    // Only key tokens count, and unlisted names count too; line ends and other tokens are skipped
    // above.
    ++keys;
    Token value = Read(tokenizer);
    if (value.rc) return value.rc;
    const char* version = value.kind == kStsTokKeyValue ? value.text : "";
    if (Is(key, "FIRMWARE")) {
      // A failure is only remembered, so the remaining keys are still read.
      if (!StsPrnInfoSetString(record, "pSYSVersion", version)) result = kStsNoMemory;
      continue;
    }
    // An unlisted keyword gives kStsEmulUnknown and still gets an item.
    auto code = static_cast<WORD>(StsFieldLookup(kStsVersionKeywords, key.text));
    auto* emul = static_cast<StsLoadedEmul*>(StsNewItem(sizeof(StsLoadedEmul), code));
    if (!emul) return kStsNoMemory;
    StsCopyField(emul->version, kVersionRoom, version);
    StsPrnInfoAddItem(record, "pLoadedEmul", emul);
    // These two strings take the whole token, while the item's copy is limited to kVersionRoom.
    if (code == kStsEmulKvem) StsPrnInfoSetString(record, "pMainProgVersion", version);
    if (code == kStsEmulPostScript) StsPrnInfoSetString(record, "pKVSVersion", version);
    if (value.kind == kStsTokEnd || value.kind == kStsTokFormFeed) break;
  }
  return result;
}

// Runs before the tray keys that follow are read. With 3 trays in the record, a count of 4 clears
// the list so that StsOnTrayPresent can rebuild it; a count of 3 keeps the items with their lock,
// size, media and level.
DWORD StsOnConfigInTrays(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD) {
  std::int64_t count = 0;
  if (DWORD rc = ReadCount(tokenizer, &count)) return rc;
  if (count != record->dwTrayInfoCount) StsPrnInfoClearList(record, "pTrayInfo");
  return kStsOk;
}

// A value of 268435456 is stored as 262144. A token of another kind leaves the field unchanged.
DWORD StsOnConfigMemory(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD) {
  Token t = Read(tokenizer);
  if (t.rc) return t.rc;
  // Bytes, rounded down to KB; saturates at the field's range.
  if (t.kind == kStsTokSectionValue)
    record->dwMemoryKB = static_cast<DWORD>(StsParseNumberIn(t.text, 0, 0xFFFFFFFFll * 1024) / 1024);
  return kStsOk;
}

DWORD StsOnConfigPunch(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD) {
  std::int64_t count = 0;
  if (DWORD rc = ReadCount(tokenizer, &count)) return rc;
  // Rejected before any key is stored, since got can grow up to count.
  if (count > kMaxPunchKeys) return kStsInvalidArg;
  char keys[kMaxPunchKeys][kStsTokenCapacity];
  std::int64_t got = 0;
  while (got < count) {
    Token t = Read(tokenizer);
    if (t.rc) return t.rc;
    if (t.kind == kStsTokEnd || t.kind == kStsTokFormFeed) break;
    // The extra byte copies the NUL, which strcmp below relies on.
    if (t.kind == kStsTokKey) std::memcpy(keys[got++], t.text, t.length + 1);
  }
  auto received = [&](const char* name) {
    for (std::int64_t i = 0; i < got; ++i)
      if (std::strcmp(keys[i], name) == 0) return true;
    return false;
  };
  for (const PunchSet& set : kPunchSets) {
    // Compares the announced count, not the number read. If 2 are announced but only JP2 arrives,
    // the lone JP2 set is passed over and no device is added.
    if (static_cast<std::int64_t>(set.count) != count) continue;
    bool all = true;
    for (std::size_t i = 0; i < set.count; ++i) all = all && received(set.keys[i]);
    if (all) return AddDevice(record, set.device);
  }
  return kStsOk;
}

// Runs on the category token, before the bin names that follow it, so StsOnOutBin fills an empty
// list.
DWORD StsOnOutBinStatus(StsTokenizer*, StsPrnInfoEx* record, DWORD) {
  StsPrnInfoClearList(record, "pOutBinInfo");
  record->dwOutBinAux = kStsBinUnknown;
  return kStsOk;
}

DWORD StsOnTrayPresent(StsTokenizer*, StsPrnInfoEx* record, DWORD argument) {
  return StsGetTray(record, static_cast<WORD>(argument)) ? kStsOk : kStsNoMemory;
}

DWORD StsOnDeviceOption(StsTokenizer*, StsPrnInfoEx* record, DWORD argument) {
  return AddDevice(record, static_cast<WORD>(argument));
}

DWORD StsOnOutBin(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument) {
  auto* bin = static_cast<StsOutBinInfo*>(StsNewItem(sizeof(StsOutBinInfo), static_cast<WORD>(argument)));
  if (!bin) return kStsNoMemory;
  Token t = Read(tokenizer);
  if (t.rc == kStsOk && t.kind == kStsTokSectionValue) {
    if (Is(t, "PAPEREXIST"))
      bin->state = kStsBinPaperPresent;
    else if (Is(t, "FULL"))
      bin->state = kStsBinFull;
  }
  // The bin is added whatever the state text was, even after a failed read; its state is then as
  // StsNewItem left it.
  StsPrnInfoAddItem(record, "pOutBinInfo", bin);
  return t.rc;
}

// Every answer other than LOCKED clears the flag; the tray's other flags are kept.
DWORD StsOnTrayLocked(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument) {
  StsTrayInfo* tray = nullptr;
  Token answer;
  if (DWORD rc = ReadTrayAnswer(tokenizer, record, argument, &tray, &answer)) return rc;
  if (Is(answer, "LOCKED"))
    tray->flags |= kStsTrayLocked;
  else
    tray->flags &= ~kStsTrayLocked;
  return kStsOk;
}

// "A4LONG" stores 8, and a name not in the table stores 0.
DWORD StsOnTraySize(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument) {
  StsTrayInfo* tray = nullptr;
  Token answer;
  if (DWORD rc = ReadTrayAnswer(tokenizer, record, argument, &tray, &answer)) return rc;
  tray->paperSize = static_cast<SHORT>(StsFieldLookup(kStsPaperSizes, answer.text));
  return kStsOk;
}

DWORD StsOnTrayMedia(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument) {
  StsTrayInfo* tray = nullptr;
  Token answer;
  if (DWORD rc = ReadTrayAnswer(tokenizer, record, argument, &tray, &answer)) return rc;
  tray->media = static_cast<WORD>(StsFieldLookup(kStsMediaTypes, answer.text));
  return kStsOk;
}

// "3/5" stores 60. An unlisted answer stores 0, the same level as "END".
DWORD StsOnTrayQuantity(StsTokenizer* tokenizer, StsPrnInfoEx* record, DWORD argument) {
  StsTrayInfo* tray = nullptr;
  Token answer;
  if (DWORD rc = ReadTrayAnswer(tokenizer, record, argument, &tray, &answer)) return rc;
  tray->level = static_cast<WORD>(StsFieldLookup(kStsPaperQuantities, answer.text));
  return kStsOk;
}
