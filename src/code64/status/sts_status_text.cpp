// Code-to-text lookup and the filling of "%s" placeholders with location
// names.
#include <algorithm>
#include <cstring>

#include "status/sts_text.h"

// Builds the finished status text from text entries. StsGetStatusText calls StsFormatStatusText,
// which loads the template of the front entry's text code and replaces each "%s" with the list
// that StsFormatLocations joins from the locations of all entries. StsFindTextTable and
// StsLookupText serve these steps and the option names alike, while tray and bin names come from a
// table of their own. Strings are loaded in the selected language, and its code page governs where
// they may be cut.
bool StsFindTextTable(StsGroup group, int variant, StsTextTable* table) {
  bool shortTitle = variant == static_cast<int>(StsVariant::kShortTitle);
  bool longMessage = variant == static_cast<int>(StsVariant::kLongMessage);
  // Both variants share one row: a string id of 100 would load 100 for the short title and 1100
  // for the long message.
  WORD offset = longMessage ? kStsLongMessageOffset : 0;
  switch (group) {
    case StsGroup::kStatus:
      if (!shortTitle && !longMessage) return false;
      *table = {kStsGroup1Status, kStsGroup1StatusCount, offset};
      return true;
    case StsGroup::kAlternateStatus:
      if (!shortTitle && !longMessage) return false;
      *table = {kStsGroup2Status, kStsGroup2StatusCount, offset};
      return true;
    case StsGroup::kLocation:
      if (!shortTitle) return false;
      *table = {kStsGroup3Locations, kStsGroup3LocationsCount, 0};
      return true;
    case StsGroup::kOption:
      if (!shortTitle) return false;
      *table = {kStsGroup4Options, kStsGroup4OptionsCount, 0};
      return true;
  }
  return false;
}

DWORD StsLookupText(const StsTextTable& table, LONG code, char* destination, DWORD capacity) {
  if (capacity > 0) destination[0] = '\0';
  for (std::size_t i = 0; i < table.count; ++i)
    if (table.rows[i].code == code) return StsLoadString(table.rows[i].stringId + table.idOffset, destination, capacity);
  return kStsNotFound;
}

namespace {

const StsPlaceholderGroup* FindPlaceholderGroup(LONG textCode) {
  for (std::size_t i = 0; i < kStsPlaceholderGroupCount; ++i)
    if (kStsPlaceholderGroups[i].textCode == textCode) return &kStsPlaceholderGroups[i];
  return nullptr;
}

// Whether an entry's location fills the n-th placeholder.
bool LocationCounts(const StsTextEntry& entry, int n) {
  if (entry.location == 0) return false;
  const StsPlaceholderGroup* group = FindPlaceholderGroup(entry.textCode);
  // Without a group the location fills every placeholder of the text; with one it must equal the
  // location listed for position n, and a third placeholder gets none.
  if (!group) return true;
  return n >= 1 && n <= 2 && group->locations[n - 1] == entry.location;
}

}  // namespace

// No capacity is passed, so the destination must hold kStsNameCapacity (256) bytes.
DWORD StsFormatLocations(const std::vector<StsTextEntry>& entries, int n, char* destination) {
  destination[0] = '\0';
  StsTextTable table;
  char separator[kStsSeparatorCapacity];
  if (!StsFindTextTable(StsGroup::kLocation, 1, &table)) return kStsNotFound;
  if (StsLoadString(kStsSeparatorId, separator, sizeof separator) != kStsOk) return kStsNotFound;

  // Each counted location once, in the row order of the location table.
  std::vector<std::size_t> rows;
  for (const StsTextEntry& entry : entries) {
    if (!LocationCounts(entry, n)) continue;
    std::size_t row = 0;
    while (row < table.count && table.rows[row].code != static_cast<LONG>(entry.location)) ++row;
    // One location without a table row fails the whole list and leaves the destination empty.
    if (row == table.count) return kStsNotFound;
    bool seen = false;
    for (std::size_t r : rows) seen = seen || r == row;
    if (!seen) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());

  // Names that cannot be loaded are left out; the last load's result stands.
  UINT codePage = StsLanguageCodePage(StsLanguage());
  std::string joined;
  // When no location counts, the loop does not run and the result is kStsOk with an empty text, so
  // the caller removes the placeholder and goes on to the next position.
  DWORD rc = kStsOk;
  for (std::size_t row : rows) {
    char name[kStsNameCapacity];
    rc = StsLoadString(table.rows[row].stringId, name, sizeof name);
    if (rc != kStsOk) continue;
    if (!joined.empty()) joined += separator;
    joined += name;
  }
  StsCopyText(codePage, destination, kStsNameCapacity, joined.data(), joined.size());
  return rc;
}

DWORD StsFormatStatusText(DWORD kind, const std::vector<StsTextEntry>& entries, int variant, char* destination,
                          DWORD capacity) {
  if (capacity == 0) return kStsNotFound;
  destination[0] = '\0';
  StsTextTable table;
  StsGroup group = (kind & kStsKindAlternate) ? StsGroup::kAlternateStatus : StsGroup::kStatus;
  if (entries.empty() || !StsFindTextTable(group, variant, &table)) return kStsNotFound;
  char templ[kStsTextCapacity];
  // Only the front entry picks the template; the text codes of the others matter just for
  // placeholder groups.
  DWORD rc = StsLookupText(table, entries.front().textCode, templ, sizeof templ);
  if (rc != kStsOk) {
    return rc;
  }

  // Copy the template character by character (a double-byte character as a
  // whole); a placeholder that cannot be filled within the room is dropped.
  UINT codePage = StsLanguageCodePage(StsLanguage());
  std::size_t out = 0;
  // One byte is kept back for the terminating NUL.
  const std::size_t room = capacity - 1;
  int n = 1;
  for (std::size_t i = 0; templ[i] != '\0';) {
    if (templ[i] == '%' && templ[i + 1] == 's') {
      char names[kStsNameCapacity];
      if (StsFormatLocations(entries, n, names) == kStsOk) {
        std::size_t len = std::strlen(names);
        // The list goes in whole or not at all: with a capacity of 20 the room is 19, so 6 bytes
        // at position 15 are not written. The position n advances only after a list was accepted.
        if (out + len <= room) {
          std::memcpy(destination + out, names, len);
          out += len;
          ++n;
        }
      }
      i += 2;
      continue;
    }
    // Stepping over both bytes keeps a trail byte from being tested as a character of its own. The
    // check for a following byte stops a lone lead byte at the end from carrying i past the NUL.
    std::size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(templ[i])) && templ[i + 1] != '\0' ? 2 : 1;
    if (out + step <= room) {
      std::memcpy(destination + out, templ + i, step);
      out += step;
    }
    i += step;
  }
  destination[out] = '\0';
  return kStsOk;
}

DWORD StsGetStatusText(DWORD kind, const std::vector<StsTextEntry>& entries, int variant, char* destination,
                       DWORD capacity) {
  if (capacity == 0) return kStsNotFound;
  destination[0] = '\0';
  if (entries.empty()) return kStsNotFound;
  DWORD rc = StsFormatStatusText(kind, entries, variant, destination, capacity);
  if (rc != kStsOk) return rc;
  // The long message of a service call ends with its service code.
  if (variant == static_cast<int>(StsVariant::kLongMessage) && entries.front().textCode == 40800) {
    // The code is appended over the NUL of the formatted text. That text ends within the capacity,
    // so at least one byte remains: 500 bytes used of 512 leave room for 11 more and the NUL.
    std::size_t used = std::strlen(destination);
    const char* code = entries.front().name;
    StsCopyText(StsLanguageCodePage(StsLanguage()), destination + used, capacity - used, code,
                ::strnlen(code, sizeof entries.front().name));
  }
  return kStsOk;
}

DWORD StsOptionName(DWORD option, char* destination, DWORD capacity) {
  StsTextTable table;
  if (!StsFindTextTable(StsGroup::kOption, 1, &table)) return kStsNotFound;
  // An option without a row comes back as kStsNotFound with an empty name.
  return StsLookupText(table, static_cast<LONG>(option), destination, capacity);
}

DWORD StsTrayOrBinName(StsNameKind kind, const char* english, char* destination, DWORD capacity) {
  if (capacity > 0) destination[0] = '\0';
  // Kind and name must both match, and the comparison is case-sensitive. A name that is not listed
  // gives kStsInvalidArg, not the kStsNotFound of the code lookups.
  for (std::size_t i = 0; i < kStsNameCount; ++i)
    if (kStsNameTable[i].kind == kind && std::strcmp(kStsNameTable[i].english, english) == 0)
      return StsLoadString(kStsNameTable[i].stringId, destination, capacity);
  return kStsInvalidArg;
}
