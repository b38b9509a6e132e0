// The PJL command engine of the settings API: per handle, which settings the
// application's "@PJL SET" lines touched and the values last seen for them;
// applying lines to the handle's settings context, writing the settings back
// as PJL text, and telling the application which options the printer
// model's rules changed as a consequence.
#pragma once
#include <cstdint>

#include "code64/settings/pjl/pjl_options.h"
#include "platform/win32.h"

struct ExcHandle {
  SettingsContext* context;
  HANDLE printer;
  std::int32_t slotCount;  // kPjlSlotCount
  PjlSlots slots;          // ids 723 and 724 are the engine's own
  std::int32_t baseLength;  // bytes with the NUL; 0: no base
  char* baseText;
  std::int32_t changeLength;  // bytes with the NUL; 0: no change pending
  char* changeText;
  const PjlOptionTable* options;  // the option table the engine reads
};

// How a line is applied: a base records and stores every value; an update
// only a value that differs from the recorded one, followed by its rule.
enum class PjlApplyMode : int { Base = 0, Update = 1 };

// Results of applying one line.
inline constexpr int kPjlAppliedPunchHole = 2;
inline constexpr int kPjlAppliedPunch = 3;

// Sets up a handle on a context with the shipped option table; releases the
// handle's texts (not the context).
void PjlInitHandle(ExcHandle* h, SettingsContext* ctx, HANDLE printer);
void PjlFreeHandleTexts(ExcHandle* h);

int PjlRecordValue(ExcHandle* h, std::uint32_t id, std::int32_t value);
int PjlIsValueNew(const ExcHandle* h, std::uint32_t id, std::int32_t value);
void PjlSetValue(ExcHandle* h, std::uint32_t id, std::int32_t value, PjlApplyMode mode);
int PjlRefreshValues(ExcHandle* h, int holeSync);

// Punching: a punch type is a punch base plus a position (0 top, 1 right,
// 2 left); the hole kind picks the base.
std::int32_t PjlPunchTypeForHole(const ExcHandle* h, std::int32_t punchType);
std::int32_t PjlHoleForPunchType(const ExcHandle* h, std::int32_t punchType);
std::int32_t PjlApplyPunchHole(ExcHandle* h, const PjlOptionRow* row, const PjlChoiceRow* choice, PjlApplyMode mode);
void PjlSyncPunchToHole(ExcHandle* h);
void PjlSyncHoleFromPunch(ExcHandle* h);
// Booklets: a duplex type is a binding base plus a position; the booklet
// kind picks the base.
std::int32_t PjlBindingForBooklet(const ExcHandle* h, std::int32_t binding);
std::int32_t PjlApplyBooklet(ExcHandle* h, const PjlOptionRow* row, const PjlChoiceRow* choice, PjlApplyMode mode);
void PjlSyncBookletFromBinding(ExcHandle* h);

int PjlApplySetLine(ExcHandle* h, const PjlOptionRow* row, const char* key, const char* value, PjlApplyMode mode);
int PjlIsOptionApplicable(const ExcHandle* h, const PjlOptionRow* row);
int PjlHasBaseItems(const ExcHandle* h);

// Every recorded option as PJL lines, then one NUL counted as content. 0; -1
// when the text could not grow to take every line (it is then incomplete) or
// without a handle.
int PjlWriteCurrentSettings(PjlText* out, const ExcHandle* h);
// The lines of current whose value differs from the base's (keys the base
// lacks left out), as the update line asked or refused.
void PjlDiffLines(PjlText* out, const char* base, const char* current, const char* update);
// The base with every key's current value; keys that current lacks stay only
// for job options while an update is applied.
void PjlRebuildBase(PjlText* out, const ExcHandle* h, const char* base, const char* current, const char* update);
// Force feed: 1 when it does not matter or a feed was written, 0 when an
// update of it was refused (the base's line written instead).
int PjlHandleForceFeed(PjlText* out, const ExcHandle* h, const char* update, int append);
// 1 when the feed (SEF, LEF or ALL) may be offered: while force feed
// matters only the feed the engine would write, otherwise every feed (no
// choice makes a change).
int PjlForceFeedAllowed(const ExcHandle* h, const char* feed);
// 1 change text pending, 0 none, -1 out of memory (the base kept).
int PjlBuildChangeText(ExcHandle* h, const char* update, int applyResult);

// Trials.
int PjlIsChoiceAllowed(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice);
int PjlTestValueByTrial(ExcHandle* h, const PjlOptionRow* row, const PjlChoiceRow* choice, std::uint64_t value,
                        const char* text);
std::int64_t PjlTestNumberByTrial(SettingsContext* ctx, const PjlOptionRow* row, std::int64_t value);
