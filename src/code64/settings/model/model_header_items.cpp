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
void ReadFontList(StatementField* v, IdListEntry**& list, std::int32_t& count) {
  MdlFreeFontList(list, count);
  list = nullptr;
  count = 0;
  if (v->length == 0) return;
  MdlBeginRead(v);
  char stop = 0;
  char* word = MdlReadNextWord(v, &stop);
  // The list's brace follows the word's consumed stop byte.
  if (!word || std::strcmp(word, "IDList") != 0 || stop == '\0') return;
  if (MdlPeekNonBlank(v) != '{') return;
  ++v->length;
  // Count the braced entries without moving.
  std::uint32_t keep = v->length;
  int entries = 0;
  while (MdlPeekNonBlank(v) == '{' && MdlSkipPastGroupEnd(v)) ++entries;
  v->length = keep;
  if (entries == 0) return;
  auto** array = static_cast<IdListEntry**>(MemAllocZero(static_cast<std::size_t>(entries) * sizeof(IdListEntry*)));
  if (!array) return;
  int read = 0;
  while (read < entries) {
    // The name is the entry's first text, right after its brace.
    if (!MdlSkipPastChar(v, '{') || MdlPeekNonBlank(v) != '"') break;
    char* name = MdlCopyQuotedText(v, &stop);
    if (!name) break;
    auto* entry = static_cast<IdListEntry*>(MemAllocZero(sizeof(IdListEntry)));
    if (!entry) {
      MemFree(name);
      break;
    }
    entry->name = name;
    if (stop != '\0') entry->fontNumber = static_cast<std::uint32_t>(MdlReadNextInt(v, &stop));
    array[read++] = entry;
    if (!MdlSkipPastGroupEnd(v)) break;
  }
  list = array;
  count = read;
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
  if (!list) return;
  for (std::int32_t i = 0; i < count && list[i]; ++i) {
    MemFree(list[i]->name);
    MemFree(list[i]);
  }
  MemFree(list);
}

int MdlHandleFileVersion(ModelParseResult* r, ModelStatement* st) {
  std::memset(r->header.fileVersion, 0, sizeof r->header.fileVersion);
  StrAnsiToWideN(r->header.fileVersion, 15, st->value.text, st->value.length);
  return 1;
}

int MdlHandleDeviceFonts(ModelParseResult* r, ModelStatement* st) {
  ReadFontList(&st->value, r->header.deviceFonts, r->header.deviceFontCount);
  return 1;
}

int MdlHandleFontCartridge(ModelParseResult* r, ModelStatement* st) {
  ReadFontList(&st->value, r->header.fontCartridges, r->header.fontCartridgeCount);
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
