// kvdlhost api get ID[.VERSION] [OFFSET=VALUE]...: a status record filled
// with zeros and the given input fields (decimal, or a text for a text
// field), read through KVDLDrvGetStatus and printed by the fields of a host
// table of each record; fields of passwords are shown as not returned.
#include "cmd_api_status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kvdlhost {
namespace {

// Turns the words of a get step into a call of KVDLDrvGetStatus and prints the answer by a table.
// CheckApiGetStep and RunApiGetStep both go through Parse, so the syntax rules are the same before
// and after the DLL is loaded. RunApiGetStep then writes the inputs into a zeroed record, makes
// the call and picks rows of kFields by item, by the version found in the record and by the
// returned size. The same table decides whether an input is copied as text or as a 32-bit number,
// so changing a row affects both writing and printing.
enum class FieldKind : int { U32, U16, Text, Secret };

struct Field {
  std::uint32_t statusId;  // 0: every 32-byte record without its own rows
  // Compared with the version in the record's first four bytes after the call, not with the
  // version asked for.
  std::uint32_t fromVersion;
  const char* name;
  std::uint32_t offset;
  FieldKind kind;
  std::uint32_t size;  // text bytes
};

// Rows print in the order they stand here. Later versions continue behind the earlier fields: for
// item 10, overlayPath ends at 130 + 260 = 390, where the first version 2 row starts. A new row
// has to end within kRecordBytes; the furthest one now ends at 816 + 4 = 820.
constexpr Field kFields[] = {
    {0, 1, "value", 4, FieldKind::U32, 0},
    {0, 1, "detail8", 8, FieldKind::U32, 0},
    {0, 1, "detail12", 12, FieldKind::U32, 0},
    {0, 1, "detail16", 16, FieldKind::U32, 0},
    {0, 1, "switch", 28, FieldKind::U32, 0},
    {1, 1, "path", 4, FieldKind::Text, 260},
    {1, 1, "name", 264, FieldKind::Text, 37},
    {1, 1, "comment", 301, FieldKind::Text, 513},
    {10, 1, "method", 4, FieldKind::U32, 0},
    {10, 1, "fields", 8, FieldKind::U32, 0},
    {10, 1, "userId", 12, FieldKind::Text, 9},
    {10, 1, "jobPassword", 21, FieldKind::Secret, 5},
    {10, 1, "storedPassword", 26, FieldKind::Secret, 5},
    {10, 1, "ownerName", 31, FieldKind::Text, 17},
    {10, 1, "documentName", 48, FieldKind::Text, 17},
    {10, 1, "mergeFileName", 65, FieldKind::Text, 65},
    {10, 1, "overlayPath", 130, FieldKind::Text, 260},
    {10, 2, "jobPassword8", 390, FieldKind::Secret, 9},
    {10, 2, "storedPassword8", 399, FieldKind::Secret, 9},
    {10, 3, "documentName8", 408, FieldKind::Text, 17},
    {10, 3, "documentName9", 425, FieldKind::Text, 17},
    {10, 3, "storedPassword9", 442, FieldKind::Secret, 9},
    {10, 3, "documentName10", 451, FieldKind::Text, 17},
    {10, 3, "storedPassword10", 468, FieldKind::Secret, 9},
    {10, 3, "sharedPrinterData", 480, FieldKind::U32, 0},
    {26, 1, "flags", 8, FieldKind::U32, 0},
    {26, 1, "userId", 12, FieldKind::Text, 9},
    {47, 1, "flags", 4, FieldKind::U32, 0},
    {47, 1, "fontName", 8, FieldKind::Text, 32},
    {47, 1, "fontSize", 40, FieldKind::U32, 0},
    {47, 1, "text", 68, FieldKind::Text, 36},
    {47, 2, "order", 104, FieldKind::U32, 0},
    {50, 1, "selector", 4, FieldKind::U32, 0},
    {50, 1, "mode", 24, FieldKind::U32, 0},
    {50, 1, "value", 28, FieldKind::U32, 0},
    {50, 1, "text", 40, FieldKind::Text, 260},
    {55, 1, "mode", 4, FieldKind::U32, 0},
    {55, 1, "colour", 8, FieldKind::U32, 0},
    {55, 1, "density", 12, FieldKind::U32, 0},
    {55, 1, "text", 24, FieldKind::Text, 65},
    {55, 1, "fontName", 89, FieldKind::Text, 35},
    {55, 1, "fontSize", 124, FieldKind::U32, 0},
    {55, 1, "position", 136, FieldKind::U32, 0},
    {56, 1, "name", 264, FieldKind::Text, 37},
    {56, 1, "comment", 301, FieldKind::Text, 513},
    {56, 1, "number", 816, FieldKind::U32, 0},
    {59, 1, "mode", 4, FieldKind::U32, 0},
    {59, 1, "userName", 8, FieldKind::Secret, 257},
    {59, 1, "password", 265, FieldKind::Secret, 259},
    {60, 1, "mode", 4, FieldKind::U32, 0},
    {60, 1, "networkKey", 8, FieldKind::Secret, 33},
    {63, 1, "source", 4, FieldKind::U32, 0},
    {63, 1, "paper", 8, FieldKind::U32, 0},
    {63, 1, "orientation", 12, FieldKind::U32, 0},
    {63, 1, "media", 16, FieldKind::U32, 0},
    {63, 1, "lock", 20, FieldKind::U32, 0},
    {63, 1, "minLength1", 24, FieldKind::U32, 0},
    {63, 1, "maxLength1", 28, FieldKind::U32, 0},
    {63, 1, "minWidth1", 32, FieldKind::U32, 0},
    {63, 1, "maxWidth1", 36, FieldKind::U32, 0},
    {63, 1, "minLength2", 40, FieldKind::U32, 0},
    {63, 1, "maxLength2", 44, FieldKind::U32, 0},
    {63, 1, "minWidth2", 48, FieldKind::U32, 0},
    {63, 1, "maxWidth2", 52, FieldKind::U32, 0},
    {67, 1, "chapterFunction", 4, FieldKind::U32, 0},
    {67, 1, "count", 12, FieldKind::U32, 0},
    {67, 1, "number", 16, FieldKind::U32, 0},
    {67, 1, "page", 20, FieldKind::U32, 0},
    {67, 1, "kind", 24, FieldKind::U32, 0},
    {67, 1, "tray", 28, FieldKind::U32, 0},
    {67, 1, "print", 32, FieldKind::U32, 0},
    {67, 2, "lastPage", 36, FieldKind::U32, 0},
};

// Items with rows of their own.
bool HasOwnRows(std::uint32_t id) {
  for (const Field& f : kFields)
    if (f.statusId == id) return true;
  return false;
}

// The largest record of any item and version.
constexpr std::size_t kRecordBytes = 1024;

// The value stays text here because its meaning depends on the item's field at that offset, which
// is looked up only in RunApiGetStep.
struct Input {
  std::uint32_t offset;
  std::string value;
};

bool ParseNumber(const std::string& s, std::uint32_t& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 10);
  // An empty string leaves end on the terminator and would pass as 0, so it is refused by its own
  // test.
  if (s.empty() || *end != 0 || v > 0xFFFFFFFFul) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// ID[.VERSION] and the OFFSET=VALUE words; kOk or a usage error.
int Parse(const Args& step, std::uint32_t& id, std::uint32_t& version, std::vector<Input>& inputs) {
  if (step.size() < 2) return Usage("api: get needs a status id");
  const std::string& item = step[1];
  const std::size_t dot = item.find('.');
  version = 0;
  // Without a dot, substr takes the whole word and version stays 0. "10.3" gives item 10, version
  // 3, while "10." is refused because the part after the dot is empty.
  if (!ParseNumber(item.substr(0, dot), id) ||
      (dot != std::string::npos && (!ParseNumber(item.substr(dot + 1), version) || version > 3)))
    return Usage("api: get: '" + item + "' is not ID or ID.VERSION (version 0 to 3)");
  for (std::size_t i = 2; i < step.size(); ++i) {
    // The first equals sign splits the word, so a text value may itself contain more of them.
    const std::size_t eq = step[i].find('=');
    Input in{};
    if (eq == std::string::npos || !ParseNumber(step[i].substr(0, eq), in.offset) || in.offset < 4 ||
        in.offset + 4 > kRecordBytes)
      return Usage("api: get: '" + step[i] + "' is not OFFSET=VALUE with an offset of 4 to 1020");
    in.value = step[i].substr(eq + 1);
    inputs.push_back(in);
  }
  return kOk;
}

// The text field of the item at offset, or null.
const Field* TextFieldAt(std::uint32_t id, std::uint32_t offset) {
  // Only the exact start of a text field matches; an offset inside one is handled as a number.
  for (const Field& f : kFields)
    if (f.statusId == id && f.offset == offset && f.kind == FieldKind::Text) return &f;
  return nullptr;
}

}  // namespace

bool IsApiGetStep(const Args& step) { return !step.empty() && step[0] == "get"; }

// The parsed values are dropped, as only the syntax counts here. "8=abc" passes for any item;
// RunApiGetStep later takes it as fontName for item 47 but refuses it for item 55, where offset 8
// is a number.
int CheckApiGetStep(const Args& step) {
  std::uint32_t id = 0, version = 0;
  std::vector<Input> inputs;
  return Parse(step, id, version, inputs);
}

int RunApiGetStep(HMODULE dll, KvdlApiHandle h, const std::string& printer, const Args& step) {
  auto get = reinterpret_cast<decltype(&KVDLDrvGetStatus)>(GetProcAddress(dll, "KVDLDrvGetStatus"));
  auto lastError = reinterpret_cast<decltype(&KVDLDrvGetLastError)>(GetProcAddress(dll, "KVDLDrvGetLastError"));
  if (get == nullptr || lastError == nullptr) return Fail("kvdlexc.dll lacks the export KVDLDrvGetStatus");
  std::uint32_t id = 0, version = 0;
  std::vector<Input> inputs;
  if (int rc = Parse(step, id, version, inputs)) return rc;
  // Fields without an input reach the call as zeros.
  std::vector<std::uint8_t> record(kRecordBytes, 0);
  // Inputs are applied in the order given, so a later one overwrites an earlier one at the same
  // offset.
  for (const Input& in : inputs) {
    if (const Field* text = TextFieldAt(id, in.offset)) {
      // The field size includes the terminator: userId with size 9 takes at most 8 bytes of text.
      if (in.value.size() + 1 > text->size)
        return Usage("api: get: the text at " + std::to_string(in.offset) + " is longer than its field");
      std::memcpy(record.data() + in.offset, in.value.c_str(), in.value.size() + 1);
      continue;
    }
    std::uint32_t v = 0;
    if (!ParseNumber(in.value, v)) return Usage("api: get: '" + in.value + "' is not a decimal number");
    // Copied bytewise because the offset comes from the command line and need not be a multiple of
    // 4.
    std::memcpy(record.data() + in.offset, &v, 4);
  }
  const std::int32_t size = get(h, id, record.data(), version);
  if (size == -1) {
    const std::int32_t code = lastError(h);
    return Fail("printer " + printer + ": status item " + std::to_string(id) + " cannot be read (last error " +
                std::to_string(code) + ")");
  }
  // The version is read back from the record because it decides which rows are shown. Using the
  // requested version instead would hide every row for a request of version 0, as the rows start
  // at version 1.
  std::uint32_t filled = 0;
  std::memcpy(&filled, record.data(), 4);
  std::printf("status %u: %d bytes, version %u\n", id, size, filled);
  // Items without rows of their own fall back to the generic rows listed under id 0.
  const std::uint32_t rowsOf = HasOwnRows(id) ? id : 0;
  for (const Field& f : kFields) {
    // With item 10, version 2 and a size of 408, the last row printed is storedPassword8 at 399;
    // the version 3 rows from 408 on are skipped.
    if (f.statusId != rowsOf || f.fromVersion > filled || f.offset >= static_cast<std::uint32_t>(size)) continue;
    const std::uint8_t* at = record.data() + f.offset;
    switch (f.kind) {
      case FieldKind::U32: {
        std::uint32_t v = 0;
        std::memcpy(&v, at, 4);
        std::printf("  %s (%u): %u\n", f.name, f.offset, v);
        break;
      }
      case FieldKind::U16: {
        std::uint16_t v = 0;
        std::memcpy(&v, at, 2);
        std::printf("  %s (%u): %u\n", f.name, f.offset, v);
        break;
      }
      case FieldKind::Text: {
        // The length is bounded by the field, so a text that fills it without a terminator does
        // not run into the next field.
        const std::string text(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), f.size));
        std::printf("  %s (%u): \"%s\"\n", f.name, f.offset, text.c_str());
        break;
      }
      case FieldKind::Secret:
        // Prints the name and offset alone; the bytes in the record are not looked at, whatever
        // the call left there.
        std::printf("  %s (%u): not returned\n", f.name, f.offset);
        break;
    }
  }
  return kOk;
}

}  // namespace kvdlhost
