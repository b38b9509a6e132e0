// Papers, trays and font pairs of the open item: PageValue, PageMMValue,
// SlotPaper and TTFS. Each needs the choice named by the qualifier in an
// item of the matching kind; the records of other kinds have no room for
// these values.
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/model_values.h"

struct PageAreaTails {
  std::unordered_map<const PageChoiceEntry*, PageArea**> links;
};

namespace {

// The choice the qualifier names in the open item, when the item has the
// kind and the statement a value.
ChoiceEntry* QualifiedChoice(ModelParseResult* r, ModelStatement* st, ModelKind kind) {
  if (!r->openKey || !r->openBase || st->qualifier.length == 0 || st->value.length == 0) return nullptr;
  if (KindBase(r->openBase->kind) != KindWord(kind)) return nullptr;
  std::uint16_t valueId = 0;
  if (!MdlValueIdOf(st->qualifier.text, &valueId)) return nullptr;
  return MdlFindChoice(r->openBase, valueId);
}

// Puts back a double quote that ended a word, so that it opens what follows.
void UnreadQuote(StatementField* v, char stop) {
  if (stop == '"') v->text[--v->length] = '"';
}

// Reads numbers of a quoted list into out, up to count, stopping at the end
// of the text or at the closing quote.
void ReadQuotedNumbers(StatementField* v, std::int32_t* const* out, int count) {
  char stop = 0;
  for (int i = 0; i < count; ++i) {
    if (MdlPeekNonBlank(v) == '"') return;
    *out[i] = MdlReadNextInt(v, &stop);
    if (stop == '\0' || stop == '"') return;
  }
}

// Counts the braced groups "{...}" from the cursor, separated by blanks and
// line ends; the cursor does not move.
int CountBracedGroups(StatementField* v) {
  std::uint32_t keep = v->length;
  int count = 0;
  while (MdlPeekNonBlank(v) == '{') {
    if (!MdlSkipPastGroupEnd(v)) break;
    ++count;
  }
  v->length = keep;
  return count;
}

}  // namespace

int MdlHandlePageValue(ModelParseResult* r, ModelStatement* st) {
  auto* choice = reinterpret_cast<PageChoiceEntry*>(QualifiedChoice(r, st, ModelKind::PickPage));
  if (!choice) return 1;
  StatementField* v = &st->value;
  MdlBeginRead(v);
  PageArea area{};
  char stop = 0;
  std::uint16_t id = 0;
  // Resolution: a value name or a number.
  char* word = MdlReadNextWord(v, &stop);
  if (!word) return 1;
  if (MdlValueIdOf(word, &id)) {
    area.resolution = id;
  } else {
    int taken = 0;
    bool tooLarge = false;
    const std::int32_t dpi = MdlParseSignedDecimal(word, &taken, &tooLarge);
    // 0 (no number) drops the row; a number the 16-bit field cannot hold
    // would come back as another resolution, or as 0.
    if (tooLarge || !MdlNumberIn(dpi, 0, UINT16_MAX)) {
      return MdlRefuse(r, "the resolution of PageValue lies outside 1 to 65535");
    }
    area.resolution = static_cast<std::uint16_t>(dpi);
  }
  if (area.resolution == 0 || stop == '\0') return 1;
  // Orientation.
  word = MdlReadNextWord(v, &stop);
  if (!MdlValueIdOf(word, &id)) return 1;
  area.orientation = id;
  UnreadQuote(v, stop);
  // An optional condition: an item symbol and a value of it.
  if (MdlPeekNonBlank(v) != '"') {
    word = MdlReadNextWord(v, &stop);
    const SymbolRow* symbol = word ? CtxFindSymbolByName(word) : nullptr;
    if (!symbol || stop == '\0') return 1;
    area.condSymbol = symbol->number;
    word = MdlReadNextWord(v, &stop);
    if (!word) return 1;
    if (MdlValueIdOf(word, &id)) {
      area.condValue = id;
    } else {
      area.condValue = std::strcmp(word, "True") == 0 ? 1 : 0;
    }
    UnreadQuote(v, stop);
  }
  if (MdlPeekNonBlank(v) == '"') {
    ++v->length;
    std::int32_t* const numbers[] = {&area.x, &area.y, &area.width, &area.height, &area.extra1, &area.extra2};
    ReadQuotedNumbers(v, numbers, 6);
    if (v->numberTooLarge) return MdlRefuse(r, "a number of PageValue lies outside -2147483648 to 2147483647");
  }
  auto* row = static_cast<PageArea*>(MemAllocZero(sizeof(PageArea)));
  if (!row) return 1;
  *row = area;
  // The list's end as this compilation last left it (the walk then has
  // nothing to do), else its head.
  if (!r->pageAreaTails) r->pageAreaTails = new (std::nothrow) PageAreaTails;
  PageArea** link = &choice->areas;
  if (r->pageAreaTails) {
    auto known = r->pageAreaTails->links.find(choice);
    if (known != r->pageAreaTails->links.end()) link = known->second;
  }
  while (*link) link = &(*link)->next;
  *link = row;
  if (r->pageAreaTails) r->pageAreaTails->links[choice] = &row->next;
  return 1;
}

void MdlFreePageAreaTails(ModelParseResult* r) {
  delete r->pageAreaTails;
  r->pageAreaTails = nullptr;
}

int MdlHandlePageMMValue(ModelParseResult* r, ModelStatement* st) {
  auto* choice = reinterpret_cast<PageChoiceEntry*>(QualifiedChoice(r, st, ModelKind::PickPage));
  if (!choice) return 1;
  StatementField* v = &st->value;
  MdlBeginRead(v);
  if (!MdlSkipPastChar(v, '"')) return 1;
  // Read whole before the choice changes: a refused statement leaves it.
  std::int32_t width = choice->width, length = choice->length;
  std::int32_t* const numbers[] = {&width, &length};
  ReadQuotedNumbers(v, numbers, 2);
  if (v->numberTooLarge) return MdlRefuse(r, "a number of PageMMValue lies outside -2147483648 to 2147483647");
  choice->width = width;
  choice->length = length;
  return 1;
}

int MdlHandleSlotPaper(ModelParseResult* r, ModelStatement* st) {
  auto* choice = reinterpret_cast<SlotChoiceEntry*>(QualifiedChoice(r, st, ModelKind::PickSlot));
  if (!choice) return 1;
  StatementField* v = &st->value;
  MdlBeginRead(v);
  if (!MdlSkipPastChar(v, '{')) return 1;
  std::vector<std::uint16_t> papers;
  char stop = 0;
  while (MdlPeekNonBlank(v) != '}') {
    char* word = MdlReadNextWord(v, &stop);
    if (!word) break;
    std::uint16_t id = 0;
    if (!MdlValueIdOf(word, &id)) return 1;
    papers.push_back(id);
    if (stop == '}' || stop == '\0') break;
  }
  if (papers.empty()) return 1;
  auto* array = static_cast<std::uint16_t*>(MemAllocZero(papers.size() * sizeof(std::uint16_t)));
  if (!array) return 1;
  std::memcpy(array, papers.data(), papers.size() * sizeof(std::uint16_t));
  MemFree(choice->papers);
  choice->papers = array;
  choice->paperCount = static_cast<std::int32_t>(papers.size());
  return 1;
}

int MdlHandleTTFS(ModelParseResult* r, ModelStatement* st) {
  auto* choice = reinterpret_cast<FontChoiceEntry*>(QualifiedChoice(r, st, ModelKind::FontTbl));
  if (!choice) return 1;
  StatementField* v = &st->value;
  MdlBeginRead(v);
  char stop = 0;
  char* word = MdlReadNextWord(v, &stop);
  // The list's brace follows the word's consumed stop byte.
  if (!word || std::strcmp(word, "IDList") != 0) return 1;
  if (stop == '\0' || MdlPeekNonBlank(v) != '{') return 1;
  ++v->length;
  int count = CountBracedGroups(v);
  auto** faces = static_cast<char**>(MemAllocZero(static_cast<std::size_t>(count + 1) * sizeof(char*)));
  auto** fonts = static_cast<char**>(MemAllocZero(static_cast<std::size_t>(count + 1) * sizeof(char*)));
  if (!faces || !fonts) {
    MemFree(faces);
    MemFree(fonts);
    return 1;
  }
  int read = 0;
  for (; read < count; ++read) {
    if (!MdlSkipPastChar(v, '{')) break;
    char* face = MdlCopyQuotedText(v, &stop);
    // The device font is the pair's second text, before its closing brace.
    char* font = face && stop != '\0' && MdlPeekNonBlank(v) == '"' ? MdlCopyQuotedText(v, &stop) : nullptr;
    if (!face || !font) {
      MemFree(face);
      MemFree(font);
      break;
    }
    faces[read] = face;
    fonts[read] = font;
    MdlSkipPastGroupEnd(v);
  }
  MdlFreeFontPairs(choice);
  choice->faces = faces;
  choice->deviceFonts = fonts;
  choice->pairCount = read;
  return 1;
}
