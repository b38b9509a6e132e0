// The model description lexer: splits the description into statements of
// keyword, option, qualifier and value in one forward pass.
#include "code64/settings/model/model_lexer.h"

#include <array>
#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "platform/win32.h"

namespace {

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  t['\r'] |= kCharLineEnd;
  t['\n'] |= kCharLineEnd;
  t[' '] |= kCharBlank;
  t['\t'] |= kCharBlank;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kCharKeyword;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kCharKeyword;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kCharKeyword | kCharDigit;
  for (char c : {'/', '@', '[', '\\', ']', '^', '_', '`'}) t[static_cast<BYTE>(c)] |= kCharKeyword;
  for (int c = 33; c <= 126; ++c) {
    if (c != '/' && c != ':') t[c] |= kCharOption;
  }
  for (char c : {' ', '\t', '\r', '\n', '"', '#', '$', '%', '&', '\'', '(', ')', '*', ',', '.', '/', ':', ';', '<', '=',
                 '>', '?', '{', '|', '}'})
    t[static_cast<BYTE>(c)] |= kCharWordStop;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kCharHexLetter;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kCharHexLetter;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// Bytes that can change the state of a value (quotes, brackets, escapes,
// line ends); runs of other bytes are copied whole.
constexpr std::array<bool, 256> MakeValueStops() {
  std::array<bool, 256> t{};
  for (char c : {'"', '(', ')', '{', '}', '%', '\r', '\n'}) t[static_cast<BYTE>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kValueStops = MakeValueStops();

bool InitField(StatementField* f) {
  f->text = static_cast<char*>(MemAllocZero(kFieldInitialCapacity + 1));
  f->capacity = f->text ? kFieldInitialCapacity : 0;
  f->length = 0;
  f->end = 0;
  return f->text != nullptr;
}

// Next byte, or -1 at the end of the data.
int NextByte(ModelFileReader* r) {
  if (r->left == 0) return -1;
  --r->left;
  return *r->pos++;
}

// Makes room for need bytes and the terminator, growing the capacity
// geometrically up to limit (no field holds more bytes than the data has);
// false when it cannot. The block grows in place where the heap allows it,
// so a long value is not copied at each doubling nor leaves holes behind.
bool ReserveField(StatementField* f, std::size_t need, std::size_t limit) {
  if (need <= f->capacity) return true;
  std::size_t cap = f->capacity;
  while (cap < need) {
    const std::size_t next = cap * 2 < limit ? cap * 2 : limit;
    if (next <= cap) return false;
    cap = next;
  }
  char* grown = static_cast<char*>(MemGrowZero(f->text, cap + 1));
  if (!grown) return false;
  f->text = grown;
  f->capacity = static_cast<std::uint32_t>(cap);
  return true;
}

// Appends n bytes; false when the field cannot hold them.
bool FieldAppendBytes(StatementField* f, const BYTE* bytes, std::size_t n, std::size_t limit) {
  const std::size_t need = static_cast<std::size_t>(f->length) + n;
  if (!ReserveField(f, need, limit)) return false;
  if (n != 0) std::memcpy(f->text + f->length, bytes, n);
  f->length = static_cast<std::uint32_t>(need);
  f->text[f->length] = '\0';
  return true;
}

ModelFileReader* NewReader(const BYTE* base, std::size_t size, bool mapped) {
  auto* r = static_cast<ModelFileReader*>(MemAllocZero(sizeof(ModelFileReader)));
  if (!r) return nullptr;
  r->base = base;
  r->pos = base;
  r->left = size;
  r->size = size;
  r->mapped = mapped;
  // The lead bytes of the code page the description is written for, asked
  // once per code page and thread (a code page's lead bytes never change).
  struct LeadBytes {
    UINT codePage = 0;
    bool known = false;
    bool lead[256] = {};
  };
  thread_local LeadBytes kept;
  const UINT acp = GetACP();
  if (!kept.known || kept.codePage != acp) {
    for (int c = 0x80; c < 256; ++c) kept.lead[c] = IsDBCSLeadByteEx(acp, static_cast<BYTE>(c)) != FALSE;
    kept.codePage = acp;
    kept.known = true;
  }
  std::memcpy(r->leadBytes, kept.lead, sizeof r->leadBytes);
  return r;
}

// Appends a run of bytes of one class; returns the byte that ended the run
// (-1 at the end of the data, -2 when the field cannot grow).
int ReadRun(ModelFileReader* r, StatementField* f, std::uint8_t cls) {
  const BYTE* p = r->pos;
  const BYTE* end = p + r->left;
  while (p != end && (kClasses[*p] & cls)) ++p;
  if (!FieldAppendBytes(f, r->pos, static_cast<std::size_t>(p - r->pos), r->size)) return -2;
  r->left -= static_cast<std::size_t>(p - r->pos);
  r->pos = p;
  return NextByte(r);
}

// Copies the bytes up to the next one that can change a value's state (a
// stop byte or a double-byte lead byte); false when the field cannot grow.
bool CopyPlainValueBytes(ModelFileReader* r, StatementField* v) {
  const BYTE* p = r->pos;
  const BYTE* end = p + r->left;
  while (p != end && !kValueStops[*p] && !r->leadBytes[*p]) ++p;
  const auto n = static_cast<std::size_t>(p - r->pos);
  if (n == 0) return true;
  if (!FieldAppendBytes(v, r->pos, n, r->size)) return false;
  r->left -= n;
  r->pos = p;
  return true;
}

int SkipBlanks(ModelFileReader* r, int c) {
  while (c >= 0 && MdlIsBlank(static_cast<BYTE>(c))) c = NextByte(r);
  return c;
}

LexResult Fail(int c) { return c == -1 ? LexResult::EndOfData : c == -2 ? LexResult::NoMemory : LexResult::Invalid; }

// Reads the value after the ':' and its blanks; c is the first byte.
LexResult ReadValue(ModelFileReader* r, StatementField* v, int c) {
  bool quoted = false;
  int parens = 0, braces = 0;
  for (;; c = NextByte(r)) {
    if (c < 0) return LexResult::EndOfData;
    BYTE b = static_cast<BYTE>(c);
    if (!kValueStops[b] && !r->leadBytes[b]) {
      // An ordinary byte, and the run of ordinary bytes after it.
      if (!MdlFieldAppend(v, static_cast<char>(b), r->size) || !CopyPlainValueBytes(r, v)) return LexResult::NoMemory;
      continue;
    }
    if (MdlIsLineEnd(b) && !quoted && parens == 0 && braces == 0) return LexResult::Statement;
    if (!MdlFieldAppend(v, static_cast<char>(b), r->size)) return LexResult::NoMemory;
    // A double-byte character: its second byte has no meaning here.
    if (r->leadBytes[b]) {
      int t = NextByte(r);
      if (t < 0) return LexResult::EndOfData;
      if (!MdlFieldAppend(v, static_cast<char>(t), r->size)) return LexResult::NoMemory;
      continue;
    }
    if (quoted) {
      switch (b) {
        case '"':
          quoted = false;
          break;
        case '(':
        case ')':
        case '{':
        case '}':
          return LexResult::Invalid;
        case '%': {
          int e = NextByte(r);
          if (e < 0) return LexResult::EndOfData;
          if (MdlIsLineEnd(static_cast<BYTE>(e))) return LexResult::Invalid;
          if (!MdlFieldAppend(v, static_cast<char>(e), r->size)) return LexResult::NoMemory;
          break;
        }
        default:
          break;
      }
      continue;
    }
    switch (b) {
      case '"':
        quoted = true;
        break;
      case '(':
        ++parens;
        break;
      case ')':
        if (parens == 0) return LexResult::Invalid;
        --parens;
        break;
      case '{':
        if (parens > 0) return LexResult::Invalid;
        ++braces;
        break;
      case '}':
        if (parens > 0 || braces == 0) return LexResult::Invalid;
        --braces;
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::uint8_t MdlCharClass(BYTE c) { return kClasses[c]; }

void MdlClearField(StatementField* f) {
  f->length = 0;
  f->end = 0;
  if (f->text) f->text[0] = '\0';
}

bool MdlFieldAppend(StatementField* f, char c, std::size_t limit) {
  if (!ReserveField(f, static_cast<std::size_t>(f->length) + 1, limit)) return false;
  f->text[f->length++] = c;
  f->text[f->length] = '\0';
  return true;
}

void MdlBeginRead(StatementField* f) {
  f->end = f->length;
  f->length = 0;
  f->numberTooLarge = false;
}

ModelStatement* MdlNewStatement() {
  auto* st = static_cast<ModelStatement*>(MemAllocZero(sizeof(ModelStatement)));
  if (!st) return nullptr;
  if (!InitField(&st->keyword) || !InitField(&st->option) || !InitField(&st->qualifier) || !InitField(&st->value)) {
    MdlFreeStatement(st);
    return nullptr;
  }
  return st;
}

void MdlFreeStatement(ModelStatement* st) {
  if (!st) return;
  MemFree(st->keyword.text);
  MemFree(st->option.text);
  MemFree(st->qualifier.text);
  MemFree(st->value.text);
  MemFree(st);
}

namespace {

// Opens a reader on the file, on at most its first head bytes: a small file
// or a head is read into a block of its own, a larger file mapped. The file
// stays open; the bytes are read from its file pointer on.
ModelFileReader* FileReader(HANDLE file, std::size_t head) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return nullptr;
  // Descriptions above the limit are refused before anything is mapped.
  if (high != 0 || low > kModelFileMaxBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  const std::size_t want = low < head ? low : head;
  if (low != 0 && (want < low || low <= kModelReadWholeBytes)) {
    // Worst case kModelReadWholeBytes (4 MiB) or the head asked for; the
    // read fills the whole block or the block is freed unread.
    auto* bytes = static_cast<BYTE*>(MemAllocUnzeroed(want));
    DWORD got = 0;
    const bool read = bytes && ReadFile(file, bytes, static_cast<DWORD>(want), &got, nullptr) && got == want;
    ModelFileReader* r = read ? NewReader(bytes, want, false) : nullptr;
    if (!r) {
      MemFree(bytes);
      if (!bytes || read) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    r->owned = true;
    r->partial = want < low;
    return r;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (!view) return nullptr;
  ModelFileReader* r = NewReader(static_cast<const BYTE*>(view), low, true);
  if (!r) {
    UnmapViewOfFile(view);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return r;
}

ModelFileReader* OpenFileReader(const WCHAR* path, std::size_t head) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  ModelFileReader* r = FileReader(file, head);
  // The reader's error stays the last error.
  const DWORD err = GetLastError();
  CloseHandle(file);
  SetLastError(err);
  return r;
}

}  // namespace

ModelFileReader* MdlOpenReader(const WCHAR* path) { return OpenFileReader(path, kModelFileMaxBytes); }

ModelFileReader* MdlOpenReaderHead(const WCHAR* path, std::size_t head) { return OpenFileReader(path, head); }

ModelFileReader* MdlOpenFileReader(HANDLE file, std::size_t head) { return FileReader(file, head); }

ModelFileReader* MdlOpenMemoryReader(const void* data, std::size_t size) {
  if (size > kModelFileMaxBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  return NewReader(static_cast<const BYTE*>(data), size, false);
}

void MdlCloseReader(ModelFileReader* reader) {
  if (!reader) return;
  if (reader->mapped) UnmapViewOfFile(reader->base);
  if (reader->owned) MemFree(const_cast<BYTE*>(reader->base));
  MemFree(reader);
}

LexResult MdlReadStatement(ModelFileReader* r, ModelStatement* st) {
  MdlClearField(&st->keyword);
  MdlClearField(&st->option);
  MdlClearField(&st->qualifier);
  MdlClearField(&st->value);

  // Start of a line: skip line ends, other lines and comments.
  int c;
  for (;;) {
    c = NextByte(r);
    if (c < 0) return LexResult::EndOfData;
    if (MdlIsLineEnd(static_cast<BYTE>(c))) continue;
    if (c == '*') {
      c = NextByte(r);
      if (c < 0) return LexResult::EndOfData;
      if (c != '%') {
        r->statementStart = r->pos - 2;
        break;
      }
    }
    // The rest of the line, up to its line end.
    if (c >= 0 && !MdlIsLineEnd(static_cast<BYTE>(c))) {
      const BYTE* p = r->pos;
      const BYTE* end = p + r->left;
      while (p != end && !MdlIsLineEnd(*p)) ++p;
      r->left -= static_cast<std::size_t>(p - r->pos);
      r->pos = p;
      c = NextByte(r);
    }
    if (c < 0) return LexResult::EndOfData;
  }

  // Keyword.
  if (!(kClasses[c] & kCharKeyword)) return LexResult::Invalid;
  if (!MdlFieldAppend(&st->keyword, static_cast<char>(c), r->size)) return LexResult::NoMemory;
  c = ReadRun(r, &st->keyword, kCharKeyword);
  if (c < 0) return Fail(c);
  if (MdlIsLineEnd(static_cast<BYTE>(c))) return LexResult::Statement;

  // Option and qualifier.
  c = SkipBlanks(r, c);
  if (c < 0) return LexResult::EndOfData;
  if (c != ':') {
    if (!(kClasses[c] & kCharOption)) return LexResult::Invalid;
    if (!MdlFieldAppend(&st->option, static_cast<char>(c), r->size)) return LexResult::NoMemory;
    c = SkipBlanks(r, ReadRun(r, &st->option, kCharOption));
    if (c < 0) return Fail(c);
    if (c != ':') {
      if (!(kClasses[c] & kCharOption)) return LexResult::Invalid;
      if (!MdlFieldAppend(&st->qualifier, static_cast<char>(c), r->size)) return LexResult::NoMemory;
      c = SkipBlanks(r, ReadRun(r, &st->qualifier, kCharOption));
      if (c < 0) return Fail(c);
      if (c != ':') return LexResult::Invalid;
    }
  }

  // Value.
  c = SkipBlanks(r, NextByte(r));
  return ReadValue(r, &st->value, c);
}

std::uint64_t MdlStatementLine(const ModelFileReader* r) {
  if (r == nullptr || r->statementStart == nullptr) return 0;
  std::uint64_t line = 1;
  for (const BYTE* p = r->base; p < r->statementStart; ++p) {
    // A CR LF is one line end: its CR counts, its LF does not.
    if (*p == '\n' ? p == r->base || p[-1] != '\r' : *p == '\r') ++line;
  }
  return line;
}
