// The model compiler: turns the statements of a model description into the
// item tree of a ModelParseResult, and the entry points that find, compile
// and probe a printer's description.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/model/model_lexer.h"
#include "code64/settings/model/model_records.h"

// Answers of the dispatcher.
enum class DispatchResult : int { Accepted = 0, Rejected = 3 };

// A zeroed parse result with its zeroed header, or null.
ModelParseResult* MdlNewParseResult();
// Frees the result, its tree and the records of its statement lists.
void MdlFreeParseResult(ModelParseResult* result);

// Routes one statement to its handler.
DispatchResult MdlDispatchStatement(ModelParseResult* result, ModelStatement* st);

// Refuses the statement being compiled as one the model cannot hold: the
// first refusal's reason (a static text) is kept. Always 0, the handlers'
// answer for a rejected statement.
int MdlRefuse(ModelParseResult* result, const char* reason);

// Records a node just appended to the list in the lookup index.
void MdlIndexNode(ModelParseResult* result, ItemNode* node);

// The first node of the list with the symbol number (and variant number).
ItemNode* MdlFindTreeNodeBySymbol(std::uint16_t symbol, ModelParseResult* result);
ItemNode* MdlFindTreeNodeByVariant(std::uint16_t symbol, std::uint16_t variant, ModelParseResult* result);

// The keyword table: keyword and handler (1 accepted, 0 rejected), in the
// order it is searched.
using ModelStatementHandler = int (*)(ModelParseResult* result, ModelStatement* st);
struct ModelKeywordRow {
  const char* keyword;
  ModelStatementHandler handler;
};
inline constexpr int kModelKeywordCount = 23;
const ModelKeywordRow* MdlKeywordTable();

// A newly allocated copy of the data-file path of the printer's driver, or
// null. The caller frees it with MemFree.
WCHAR* MdlGetDataFilePath(HANDLE printer);
// Compiles the description file; null when the file cannot be opened and
// mapped (last error ERROR_FILE_TOO_LARGE for one above 64 MiB) or memory
// runs out.
ModelParseResult* MdlParseDataFile(const WCHAR* path);
// The same over bytes in memory.
ModelParseResult* MdlParseBuffer(const void* data, std::size_t size);
// Copies the value of the first FileVersion statement (at most 14
// characters) into buffer (at least 15 characters); the buffer is left as
// it was when there is none. Always 1.
int MdlProbeFileVersion(const WCHAR* path, WCHAR* buffer);
// The same on a description file the caller has open and keeps open, and
// what it found: the version (copied), none in the file (the buffer left),
// or nothing known (the file could not be read, or memory ran out).
enum class MdlProbeAnswer : std::uint8_t { Unknown, NoVersion, Version };
MdlProbeAnswer MdlProbeOpenFileVersion(HANDLE file, WCHAR* buffer);
