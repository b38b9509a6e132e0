// kvdlhost api set ID[.VERSION] OFFSET=VALUE... OFFSET:TEXT... [--mode M]:
// the record starts as the item's get answer (an empty record of VERSION
// when the DLL has no KVDLDrvGetStatus), the given 32-bit fields and texts
// (each written with its NUL) are changed, and KVDLDrvSetStatus runs with a
// changed-items bitmap. The result, the last error and the changed items are
// printed, and those items are read again. Records and texts are never
// printed back, not even in a usage error: some carry passwords.
#include "cmd_api_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kvdlhost {
namespace {

// The largest status record (status 56's, which reads offset 816) with room
// to spare; every offset given must leave 4 bytes inside it.
constexpr std::size_t kRecordBytes = 1024;

struct SetExports {
  decltype(&KVDLDrvSetStatus) set = nullptr;
  decltype(&KVDLDrvGetStatus) get = nullptr;  // null: not exported yet
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
};

struct Field {
  std::uint32_t offset;
  std::uint32_t value;
};
// A text field: its bytes are written with their NUL.
struct TextField {
  std::uint32_t offset;
  std::string text;
};

struct SetRequest {
  std::uint32_t id = 0;
  std::uint32_t version = 0;  // 0: the get answer's
  std::int32_t mode = 0;
  std::vector<Field> fields;
  std::vector<TextField> texts;
};

bool ParseNumber(const std::string& s, long long low, long long high, long long& v) {
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 0);
  return !s.empty() && *end == 0 && v >= low && v <= high;
}

// The words after "set": kOk or a usage error.
int Parse(const Args& step, SetRequest& r) {
  if (step.size() < 2) return Usage("api: set needs ID[.VERSION] and at least one OFFSET=VALUE or OFFSET:TEXT");
  const std::string& idWord = step[1];
  const std::size_t dot = idWord.find('.');
  long long v = 0;
  if (!ParseNumber(idWord.substr(0, dot), 1, 0xFFFFFFFFll, v))
    return Usage("api: set: '" + idWord + "' is not a status id (ID or ID.VERSION)");
  r.id = static_cast<std::uint32_t>(v);
  if (dot != std::string::npos) {
    if (!ParseNumber(idWord.substr(dot + 1), 1, 0xFFFFFFFFll, v))
      return Usage("api: set: the version in '" + idWord + "' is not a whole number from 1");
    r.version = static_cast<std::uint32_t>(v);
  }
  for (std::size_t i = 2; i < step.size(); ++i) {
    const std::string& w = step[i];
    if (w == "--mode") {
      if (i + 1 >= step.size() || !ParseNumber(step[i + 1], INT32_MIN, INT32_MAX, v))
        return Usage("api: set: --mode needs a whole number");
      r.mode = static_cast<std::int32_t>(v);
      ++i;
      continue;
    }
    const std::size_t colon = w.find(':');
    const std::size_t eq = w.find('=');
    if (colon != std::string::npos && (eq == std::string::npos || colon < eq)) {
      // The text itself may be a secret: the error names only the offset.
      long long offset = 0;
      const std::string text = w.substr(colon + 1);
      if (!ParseNumber(w.substr(0, colon), 0, kRecordBytes - 1, offset) ||
          static_cast<std::size_t>(offset) + text.size() + 1 > kRecordBytes)
        return Usage("api: set: a text at '" + w.substr(0, colon) + "' is not OFFSET:TEXT inside the " +
                     std::to_string(kRecordBytes) + "-byte record");
      r.texts.push_back({static_cast<std::uint32_t>(offset), text});
      continue;
    }
    long long offset = 0, value = 0;
    if (eq == std::string::npos || !ParseNumber(w.substr(0, eq), 0, kRecordBytes - 4, offset) ||
        !ParseNumber(w.substr(eq + 1), INT32_MIN, 0xFFFFFFFFll, value))
      return Usage("api: set: '" + w + "' is not OFFSET=VALUE (offset 0 to " + std::to_string(kRecordBytes - 4) +
                   ", a 32-bit value)");
    r.fields.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value)});
  }
  if (r.fields.empty() && r.texts.empty()) return Usage("api: set needs at least one OFFSET=VALUE or OFFSET:TEXT");
  return kOk;
}

void Put(std::vector<BYTE>& record, std::uint32_t offset, std::uint32_t value) {
  std::memcpy(record.data() + offset, &value, sizeof value);
}

std::uint32_t Get(const std::vector<BYTE>& record, std::uint32_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + offset, sizeof value);
  return value;
}

}  // namespace

bool IsApiSetStep(const Args& step) { return !step.empty() && step[0] == "set"; }

int CheckApiSetStep(const Args& step) {
  SetRequest r;
  return Parse(step, r);
}

int RunApiSetStep(HMODULE dll, KvdlApiHandle h, const Args& step) {
  SetRequest r;
  if (int rc = Parse(step, r)) return rc;
  SetExports x;
  x.set = reinterpret_cast<decltype(x.set)>(GetProcAddress(dll, "KVDLDrvSetStatus"));
  x.get = reinterpret_cast<decltype(x.get)>(GetProcAddress(dll, "KVDLDrvGetStatus"));
  x.lastError = reinterpret_cast<decltype(x.lastError)>(GetProcAddress(dll, "KVDLDrvGetLastError"));
  if (x.set == nullptr || x.lastError == nullptr) return Fail("kvdlexc.dll lacks the export KVDLDrvSetStatus");

  std::vector<BYTE> record(kRecordBytes, 0);
  // An item the DLL cannot read (no get answer) starts from an empty record,
  // as when the DLL does not export KVDLDrvGetStatus.
  bool fromGet = false;
  if (x.get != nullptr) {
    Put(record, 0, r.version);
    if (x.get(h, r.id, record.data(), r.version != 0 ? r.version : 1) == -1) {
      std::printf("status %u: KVDLDrvGetStatus answered -1 (last error %d): the record starts empty\n", r.id,
                  x.lastError(h));
      std::fill(record.begin(), record.end(), BYTE{0});
    } else {
      fromGet = true;
    }
  } else {
    std::printf("KVDLDrvGetStatus is not exported: the record starts empty\n");
  }
  if (r.version != 0 || !fromGet) Put(record, 0, r.version != 0 ? r.version : 1);
  for (const Field& f : r.fields) Put(record, f.offset, f.value);
  for (const TextField& t : r.texts) std::memcpy(record.data() + t.offset, t.text.c_str(), t.text.size() + 1);

  ChangedItemsBitmap bits{};
  const std::int32_t result = x.set(h, r.id, record.data(), bits.bits, r.mode);
  // The record held the texts given: it is wiped before anything is printed.
  std::fill(record.begin(), record.end(), BYTE{0});
  for (TextField& t : r.texts) std::fill(t.text.begin(), t.text.end(), '\0');
  std::printf("result: %d\n", result);
  const std::int32_t code = x.lastError(h);
  std::printf("last error: %d\n", code);
  std::printf("changed items:");
  std::vector<std::uint32_t> changed;
  for (std::uint32_t id = 1; KvdlBitmapHasBit(id); ++id)
    if ((bits.bits[KvdlBitmapByte(id)] & KvdlBitmapMask(id)) != 0) changed.push_back(id);
  for (std::uint32_t id : changed) std::printf(" status %u", id);
  std::printf(changed.empty() ? " none\n" : "\n");
  // The changed items read again, as the application reads them: in each
  // item's current version (record version 0), as a version-1 layout is
  // refused where the item has outgrown it; a failure names its code.
  for (std::uint32_t id : changed) {
    if (x.get == nullptr) break;
    std::vector<BYTE> again(kRecordBytes, 0);
    const std::int32_t size = x.get(h, id, again.data(), 0);
    if (size == -1) {
      std::printf("status %u read again: -1 (last error %d)\n", id, x.lastError(h));
    } else {
      std::printf("status %u read again: %d bytes, version %u\n", id, size, Get(again, 0));
    }
  }
  return kOk;
}

}  // namespace kvdlhost
