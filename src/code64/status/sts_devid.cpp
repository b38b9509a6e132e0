// The IEEE 1284 device ID: fields "key:value;" one after the other.
#include <cstring>

#include "status/sts_centro.h"
#include "status/sts_tokenizer.h"

namespace {

// Tables this system carries without rows, only their end rows: command
// languages (name to emulation code), model names (name to index) and
// supply ids (0 ends the list).
struct NameCode {
  const char* name;  // null ends a table
  WORD code;
};
// With only the end row here, ReadCommandSet passes over the field and leaves the record's
// emulation list as it was.
const NameCode kCommandLanguages[] = {{nullptr, 0}};
const NameCode kModels[] = {{nullptr, 0}};
const WORD kSupplyIds[] = {0};

// Worst-case sizes of the pieces: keys and values 255 characters, list items
// 29 characters.
constexpr std::size_t kFieldRoom = 256;
constexpr std::size_t kItemRoom = 30;

// The comparison is exact, including case, and the first matching row wins; null when the end row
// is reached.
const NameCode* FindName(const NameCode* rows, const char* name) {
  for (; rows->name; ++rows)
    if (std::strcmp(rows->name, name) == 0) return rows;
  return nullptr;
}

const char* ReadCommandSet(const char* p, StsPrnInfoEx* record) {
  char value[kFieldRoom];
  p = StsSplitField(p, value, sizeof value, ";");
  // This return has to come before the list is cleared, or a table without rows would empty the
  // list and then fill it with unknown entries.
  if (!kCommandLanguages[0].name) return p;
  StsPrnInfoClearList(record, "pLoadedEmul");
  for (const char* q = value; *q;) {
    char name[kItemRoom];
    q = StsSplitField(q, name, sizeof name, ",");
    if (!name[0]) continue;
    const NameCode* row = FindName(kCommandLanguages, name);
    // A name that is not in the table still gets an item, with the code kStsEmulUnknown.
    if (void* item = StsNewItem(sizeof(StsLoadedEmul), row ? row->code : WORD{kStsEmulUnknown}))
      StsPrnInfoAddItem(record, "pLoadedEmul", item);
  }
  return p;
}

// For "10/20,1,Ready;" the codes are 10 and 20, the on-line part is "1" and the status text is
// "Ready". The old status list goes first, so the new one holds only this field's codes.
const char* ReadStatus(const char* p, StsPrnInfoEx* record) {
  StsPrnInfoClearList(record, "pEngineStatus");
  // First part: codes separated by '/'. A field without the on-line part
  // ends at its ';'.
  char codes[kFieldRoom];
  const char* afterCodes = StsSplitField(p, codes, sizeof codes, ",;");
  // The character before the returned position tells which delimiter ended the codes. The first
  // test keeps an empty rest of the text from being read one byte before its start.
  bool hasSecond = afterCodes > p && afterCodes[-1] == ',';
  bool operatorError = false;
  for (const char* q = codes; *q;) {
    char piece[kItemRoom];
    q = StsSplitField(q, piece, sizeof piece, "/");
    if (!piece[0]) continue;
    auto code = static_cast<LONG>(StsParseNumberIn(piece, INT32_MIN, INT32_MAX));
    StsPrnInfoAddStatus(record, code);
    if (StsIsOperatorError(code)) operatorError = true;
  }
  char second[kFieldRoom] = "";
  const char* next = afterCodes;
  if (hasSecond) next = StsSplitField(afterCodes, second, sizeof second, ";");
  char online[kItemRoom];
  const char* rest = StsSplitField(second, online, sizeof online, ",");
  auto v = static_cast<BYTE>(StsParseNumberIn(online, INT32_MIN, INT32_MAX) & 0xFF);
  record->bOnline = v;
  // Every value but 1 counts as off line, so the two flags are not simply the reverse of each
  // other: a value of 2 sets both.
  record->bOffline = v != 1 ? 1 : 0;
  record->bOperatorCall = operatorError ? 1 : 0;
  // The status text goes to every status item, cut to the item's field.
  if (*rest)
    for (auto* s = record->pEngineStatus; s; s = static_cast<StsEngineStatus*>(s->next))
      StsCopyField(s->text, sizeof s->text, rest);
  return next;
}

// In "1234/50,60;" the total is 1234 and the supplies are 50 and 60. Both lists are cleared at the
// start, so a field with a total alone leaves the supply list empty.
const char* ReadCounters(const char* p, StsPrnInfoEx* record) {
  StsPrnInfoClearList(record, "pCounterInfo");
  StsPrnInfoClearList(record, "pSupplyInfo");
  char total[kFieldRoom];
  const char* afterTotal = StsSplitField(p, total, sizeof total, "/;");
  if (auto* counter = static_cast<StsCounterInfo*>(StsNewItem(sizeof(StsCounterInfo), kStsTotalCounter))) {
    counter->value = static_cast<LONG>(StsParseNumberIn(total, INT32_MIN, INT32_MAX));
    StsPrnInfoAddItem(record, "pCounterInfo", counter);
  }
  if (!(afterTotal > p && afterTotal[-1] == '/')) return afterTotal;
  char supplies[kFieldRoom];
  const char* next = StsSplitField(afterTotal, supplies, sizeof supplies, ";");
  const WORD* id = kSupplyIds;
  // Values pair with ids by position, and an id is used up even when its item cannot be allocated,
  // so later values keep their own ids. The loop ends at the id list's 0; the rest of the field
  // has already been passed over.
  for (const char* q = supplies; *q && *id;) {
    char value[kItemRoom];
    q = StsSplitField(q, value, sizeof value, ",");
    if (!value[0]) continue;
    if (auto* supply = static_cast<StsSupplyInfo*>(StsNewItem(sizeof(StsSupplyInfo), *id++))) {
      supply->value = static_cast<LONG>(StsParseNumberIn(value, INT32_MIN, INT32_MAX));
      StsPrnInfoAddItem(record, "pSupplyInfo", supply);
    }
  }
  return next;
}

}  // namespace

const char* StsSplitField(const char* source, char* destination, std::size_t capacity, const char* delimiters) {
  std::size_t n = 0;
  const char* p = source;
  // Characters beyond the room are dropped while p keeps moving: "abcdef;g" with capacity 4 gives
  // "abc" and returns the position of "g".
  for (; *p && !std::strchr(delimiters, *p); ++p)
    if (n + 1 < capacity) destination[n++] = *p;
  if (capacity) destination[n] = '\0';
  return *p ? p + 1 : p;
}

// Each pass reads a key up to ':' and then lets one branch consume the value up to its ';', so
// every branch must leave p after its whole field or the next key is misread. Unknown keys are
// passed over, and fields stored before a failure stay in the record.
DWORD StsParseDeviceId(const char* text, StsPrnInfoEx* record) {
  if (!text || !record) return kStsInvalidArg;
  const char* p = text;
  while (*p) {
    char key[kFieldRoom];
    p = StsSplitField(p, key, sizeof key, ":");
    if (std::strcmp(key, "CMD") == 0) {
      p = ReadCommandSet(p, record);
    } else if (std::strcmp(key, "STS") == 0) {
      p = ReadStatus(p, record);
    } else if (std::strcmp(key, "QIJ") == 0) {
      p = ReadCounters(p, record);
    } else {
      char value[kFieldRoom];
      p = StsSplitField(p, value, sizeof value, ";");
      if (std::strcmp(key, "MFG") == 0) {
        if (!StsPrnInfoSetString(record, "pMakerName", value)) return kStsNoMemory;
      } else if (std::strcmp(key, "DES") == 0) {
        if (!StsPrnInfoSetString(record, "pDescription", value)) return kStsNoMemory;
      } else if (std::strcmp(key, "MDL") == 0) {
        const NameCode* model = nullptr;
        if (StsPrnInfoSetString(record, "pModelName", value)) model = FindName(kModels, value);
        // Unlike the maker and description, a model name that cannot be stored does not end the
        // parse; the index then says not listed, as it does for an unknown name.
        record->bModelIndex = model ? static_cast<BYTE>(model->code) : kStsModelNotListed;
      }
    }
  }
  return kStsOk;
}
