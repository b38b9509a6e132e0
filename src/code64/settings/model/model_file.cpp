// Finding, compiling and probing a printer's model description: the parse
// loop over the lexer and the FileVersion probe.
#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/rule_statements.h"
#include "platform/win32.h"

namespace {

// Compiles every statement the reader delivers; null unless the reader
// reached the end of the data. A handler that meets an allocation failure
// drops its statement and goes on, so the failures are counted: any failed
// allocation fails the whole compile rather than leave a truncated model.
ModelParseResult* Compile(ModelFileReader* reader, ModelStatement* st, ModelParseResult* result) {
  const unsigned failedBefore = MemFailedAllocations();
  LexResult lex;
  while ((lex = MdlReadStatement(reader, st)) == LexResult::Statement || lex == LexResult::Invalid) {
    if (lex != LexResult::Statement) continue;
    MdlDispatchStatement(result, st);
    // The first refusal's line, counted once (refusals are rare; the parse
    // keeps no line count of its own).
    if (result->refusalCount != 0 && result->refusalLine == 0) result->refusalLine = MdlStatementLine(reader);
  }
  // The rule-name lists and the area-list ends serve this compilation only.
  RuleFreeNameLists(result);
  MdlFreePageAreaTails(result);
  if (lex == LexResult::EndOfData && MemFailedAllocations() == failedBefore) return result;
  MdlFreeParseResult(result);
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// Makes the statement and result, opens the reader with open and compiles.
template <typename Open>
ModelParseResult* ParseWith(Open open) {
  ModelStatement* st = MdlNewStatement();
  ModelParseResult* result = MdlNewParseResult();
  ModelFileReader* reader = st && result ? open() : nullptr;
  ModelParseResult* answer = nullptr;
  if (reader) {
    answer = Compile(reader, st, result);
    result = nullptr;
  } else if (!st || !result) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  // The reader's error (a missing or oversized file) stays the last error.
  DWORD err = GetLastError();
  MdlCloseReader(reader);
  MdlFreeParseResult(result);
  MdlFreeStatement(st);
  SetLastError(err);
  return answer;
}

}  // namespace

WCHAR* MdlGetDataFilePath(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W))
    return nullptr;
  auto* info = static_cast<BYTE*>(MemAllocZero(needed));
  if (!info) return nullptr;
  WCHAR* copy = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
    const WCHAR* path = reinterpret_cast<DRIVER_INFO_2W*>(info)->pDataFile;
    if (path) {
      std::size_t len = plat::WLen(path) + 1;
      copy = static_cast<WCHAR*>(MemAllocZero(len * sizeof(WCHAR)));
      if (copy) std::memcpy(copy, path, len * sizeof(WCHAR));
    }
  }
  MemFree(info);
  return copy;
}

ModelParseResult* MdlParseDataFile(const WCHAR* path) {
  return ParseWith([&] { return MdlOpenReader(path); });
}

ModelParseResult* MdlParseBuffer(const void* data, std::size_t size) {
  return ParseWith([&] { return MdlOpenMemoryReader(data, size); });
}

namespace {

// Head of the file the probe reads first (4 KiB): descriptions declare their
// version near the top.
constexpr std::size_t kProbeHeadBytes = 4096;

// Lexes up to the first FileVersion statement. Over a partial head, a
// statement that reaches the head's end may be cut short: then nothing is
// known and the whole file is probed.
MdlProbeAnswer ProbeReader(ModelFileReader* reader, ModelStatement* st, WCHAR* buffer) {
  LexResult lex;
  while ((lex = MdlReadStatement(reader, st)) == LexResult::Statement || lex == LexResult::Invalid) {
    if (reader->partial && reader->left == 0) return MdlProbeAnswer::Unknown;
    if (lex == LexResult::Statement && std::strcmp(st->keyword.text, "FileVersion") == 0) {
      StrAnsiToWideN(buffer, 15, st->value.text, st->value.length);
      return MdlProbeAnswer::Version;
    }
  }
  return reader->partial ? MdlProbeAnswer::Unknown : MdlProbeAnswer::NoVersion;
}

}  // namespace

int MdlProbeFileVersion(const WCHAR* path, WCHAR* buffer) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  MdlProbeOpenFileVersion(file, buffer);
  CloseHandle(file);
  return 1;
}

MdlProbeAnswer MdlProbeOpenFileVersion(HANDLE file, WCHAR* buffer) {
  ModelStatement* st = MdlNewStatement();
  if (!st) return MdlProbeAnswer::Unknown;
  MdlProbeAnswer answer = MdlProbeAnswer::Unknown;
  if (ModelFileReader* head = MdlOpenFileReader(file, kProbeHeadBytes)) {
    answer = ProbeReader(head, st, buffer);
    MdlCloseReader(head);
  }
  // The whole file from its start, the head included.
  if (answer == MdlProbeAnswer::Unknown && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) {
    if (ModelFileReader* reader = MdlOpenFileReader(file, kModelFileMaxBytes)) {
      answer = ProbeReader(reader, st, buffer);
      MdlCloseReader(reader);
    }
  }
  MdlFreeStatement(st);
  return answer;
}
