// What every set handler of a status item shares: the record's field
// readers, the value test, the capability gate, the adjusted colour setting,
// the bounded text reader, and the plan that tests every value before any is
// written and then writes the settings, the DEVMODE's dmFields bits and the
// settings that are stored at once. Handlers are plugged into the status
// rows by id through ApiWithSetHandlers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "api_tables.h"
#include "code64/settings/context/settings_context.h"

// ---- Record fields (little-endian) ----
inline std::uint32_t SetRecU32(const void* record, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, sizeof v);
  return v;
}
// A signed 16-bit field, sign-extended.
inline std::int32_t SetRecS16(const void* record, std::size_t offset) {
  std::int16_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, sizeof v);
  return v;
}

// ---- Tests ----
// The value test: true only when the model offers value for setting (the
// settings library's test answers 1); no such setting, no model node and a
// refused or disabled value all refuse.
bool ApiSetValueOk(SettingsContext* ctx, std::uint16_t setting, std::uint32_t value);
// The capability gate: true unless capability id answers -1 or 0 on the
// handle of ctx (asked as the application would, the outer call's printer
// reused).
bool ApiSetCapabilityOpen(SettingsContext* ctx, std::uint32_t capabilityId);
// The text field of size bytes at offset of an application's record: the
// text only when a NUL ends it inside the field and it holds no control
// byte; null otherwise (the handler refuses).
const char* ApiSetRecordText(const void* record, std::size_t offset, std::size_t size);

// A handler's refusal with a code of its own (the transaction's code 7
// stands when a handler just returns -1).
std::int32_t ApiSetRefuse(SettingsContext* ctx, std::int32_t code);

// ---- Writes ----
// Where a setting is also written at once besides the context's settings.
enum class ApiStoredKind : int {
  None = 0,
  ActionWord = 1,  // the packed action word in the settings ini (job actions)
  SyncItem = 2,    // the setting's own stored place (printer data or ini)
};
// Writes setting to its stored place now, through the context's printer
// handle and settings-ini path; 1 when written (or nothing to write).
int ApiStoreAtOnce(SettingsContext* ctx, std::uint16_t setting, ApiStoredKind kind);
// Sets bits in dmFields of the context's DEVMODE.
void ApiSetDmFields(SettingsContext* ctx, std::uint32_t bits);

// The changes of one request. Each value is queued with its test; a failed
// test (or a queue that is full) fails the plan, and a failed plan writes
// nothing. Commit then writes the values and texts in the order queued, sets
// the dmFields bits, and writes the stored-at-once settings last, so that
// they store the final values.
class ApiSetPlan {
 public:
  // Worst case: the five inserted-sheet settings of one media type, or the
  // four planes with their stored places; 16 leaves room.
  static constexpr int kMaxSteps = 16;

  explicit ApiSetPlan(SettingsContext* ctx) : ctx_(ctx) {}

  // Tests value on setting and queues its write; false when refused.
  bool Test(std::uint16_t setting, std::uint32_t value);
  // Tests value on the base setting and queues its write to the adjusted
  // setting (the object's sister setting while kdmAdjustMode is 1).
  bool TestAdjusted(std::uint16_t base, std::uint32_t value);
  // Queues a write that needs no model test (the handler checked the value).
  bool Put(std::uint16_t setting, std::uint64_t value);
  // Queues a text write; text must stay valid until Commit. Refused when the
  // text holds a control byte or is longer than a path.
  bool PutText(std::uint16_t setting, const char* text);
  // Queues dmFields bits and a stored-at-once write.
  bool PutDmFields(std::uint32_t bits);
  bool PutStored(std::uint16_t setting, ApiStoredKind kind);
  // Fails the plan for a condition of the handler's own.
  bool Refuse() { return failed_ = true, false; }

  bool ok() const { return !failed_; }
  // 1 when everything was written, -1 when the plan failed (nothing written)
  // or a stored-at-once write failed (the transaction puts the rest back).
  std::int32_t Commit();

 private:
  enum class Op : std::uint8_t { Value, Text, DmFields, Stored };
  struct Step {
    Op op;
    std::uint16_t setting;
    std::uint64_t value;  // value, dmFields bits or stored kind
    const char* text;
  };
  bool Queue(const Step& step);

  SettingsContext* ctx_;
  Step steps_[kMaxSteps] = {};
  int count_ = 0;
  bool failed_ = false;
};

// ---- Plugging handlers into the status rows ----
struct StatusSetRow {
  std::uint32_t statusId;
  ApiSetHandler set;
};
// The status rows with their set handlers filled in by id from each list; a
// row that already names one keeps it.
template <std::size_t N, std::size_t... M>
constexpr std::array<StatusItemRow, N> ApiWithSetHandlers(std::array<StatusItemRow, N> rows,
                                                          const StatusSetRow (&... lists)[M]) {
  auto fill = [&rows](const auto& list) {
    for (StatusItemRow& row : rows)
      for (const StatusSetRow& s : list)
        if (s.statusId == row.id && row.set == nullptr) row.set = s.set;
  };
  (fill(lists), ...);
  return rows;
}
