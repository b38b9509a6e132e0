// Statements that fill the model header: FileVersion, the device and
// cartridge font lists and the names of the two resource DLLs.
#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/model_values.h"

namespace {

// "IDList { {"name" number} ... }" into a list and its count; the header's
// earlier list is replaced (by none when the statement makes no list).
// A list of thousands of fonts costs two blocks rather than two a font: the
// entry references with the entries, then the names of their exact length
// together. Each name is unescaped in place in the value (which nothing
// read later overwrites), then copied once all are known. False, with no
// list, when a font number lies outside the 32-bit range (the field would
// hold another number).
bool ReadFontList(StatementField* v, IdListEntry**& list, std::int32_t& count) {
  MdlFreeFontList(list, count);
  list = nullptr;
  count = 0;
  if (v->length == 0) return true;
  MdlBeginRead(v);
  char stop = 0;
  char* word = MdlReadNextWord(v, &stop);
  // The list's brace follows the word's consumed stop byte.
  if (!word || std::strcmp(word, "IDList") != 0 || stop == '\0') return true;
  if (MdlPeekNonBlank(v) != '{') return true;
  ++v->length;
  // Count the braced entries without moving.
  std::uint32_t keep = v->length;
  std::size_t entries = 0;
  while (MdlPeekNonBlank(v) == '{' && MdlSkipPastGroupEnd(v)) ++entries;
  v->length = keep;
  if (entries == 0) return true;
  // Each entry holds at least its two braces: the sizes stay below twelve
  // times the value's length.
  const std::size_t refBytes = entries * sizeof(IdListEntry*);
  auto* block = static_cast<char*>(MemAllocUnzeroed(refBytes + entries * sizeof(IdListEntry)));
  if (!block) return true;
  auto** array = reinterpret_cast<IdListEntry**>(block);
  auto* entry = reinterpret_cast<IdListEntry*>(block + refBytes);
  std::size_t read = 0, nameBytes = 0;
  while (read < entries) {
    // The name is the entry's first text, right after its brace.
    if (!MdlSkipPastChar(v, '{') || MdlPeekNonBlank(v) != '"') break;
    const char* text = nullptr;
    const std::size_t n = MdlUnquoteInPlace(v, &stop, &text);
    if (n == 0) break;
    IdListEntry& e = entry[read];
    e.fontNumber = stop != '\0' ? static_cast<std::uint32_t>(MdlReadNextInt(v, &stop)) : 0;
    // Until the names are copied, the reserved word holds the name's length
    // (below the value's, a 32-bit length).
    e.zero = static_cast<std::uint32_t>(n);
    e.name = const_cast<char*>(text);
    array[read++] = &e;
    nameBytes += n + 1;
    if (!MdlSkipPastGroupEnd(v)) break;
  }
  if (v->numberTooLarge) {
    MemFree(block);
    return false;
  }
  list = array;
  count = static_cast<std::int32_t>(read);
  if (read == 0) return true;
  char* names = static_cast<char*>(MemAllocUnzeroed(nameBytes));
  if (!names) {
    // The failed allocation fails the compile; nothing points into the value.
    count = 0;
    return true;
  }
  for (std::size_t i = 0; i < read; ++i) {
    const std::size_t n = entry[i].zero;
    std::memcpy(names, entry[i].name, n);
    names[n] = '\0';
    entry[i].name = names;
    entry[i].zero = 0;
    names += n + 1;
  }
  return true;
}

// The value's first quoted text as UTF-16 into a header name field.
void ReadDllName(StatementField* v, WCHAR*& field) {
  MemFree(field);
  MdlBeginRead(v);
  char stop = 0;
  field = MdlCopyQuotedTextWide(v, &stop);
}

}  // namespace

void MdlFreeFontList(IdListEntry** list, std::int32_t count) {
  // The first entry's name starts the block of all the names.
  if (list != nullptr && count > 0) MemFree(list[0]->name);
  MemFree(list);
}

int MdlHandleFileVersion(ModelParseResult* r, ModelStatement* st) {
  std::memset(r->header.fileVersion, 0, sizeof r->header.fileVersion);
  StrAnsiToWideN(r->header.fileVersion, 15, st->value.text, st->value.length);
  return 1;
}

constexpr const char* kFontNumberRange = "a font number lies outside -2147483648 to 2147483647";

int MdlHandleDeviceFonts(ModelParseResult* r, ModelStatement* st) {
  if (!ReadFontList(&st->value, r->header.deviceFonts, r->header.deviceFontCount)) {
    return MdlRefuse(r, kFontNumberRange);
  }
  return 1;
}

int MdlHandleFontCartridge(ModelParseResult* r, ModelStatement* st) {
  if (!ReadFontList(&st->value, r->header.fontCartridges, r->header.fontCartridgeCount)) {
    return MdlRefuse(r, kFontNumberRange);
  }
  return 1;
}

int MdlHandleUIResDLLName(ModelParseResult* r, ModelStatement* st) {
  ReadDllName(&st->value, r->header.uiResDllName);
  return 1;
}

int MdlHandleExcDepDLLName(ModelParseResult* r, ModelStatement* st) {
  ReadDllName(&st->value, r->header.excDepDllName);
  return 1;
}
