// Text entries of the chosen statuses: which text each status shows and which
// locations fill its placeholders.
#include <algorithm>
#include <cstring>

#include "status/sts_text.h"

namespace {

// Turns the most urgent status codes of a request into text entries, each a text code with a
// location number or 0. StsCollectStatusEntries takes the codes from StsSelectTopStatuses and
// hands them in that order to StsStatusEntriesForCode, which settles some codes from the installed
// devices and leaves the rest to the table search of StsLookupStatusEntries. Entries are appended
// to the caller's vector, which is not cleared here. Order matters, because the front entry later
// decides which text is shown while the others only add locations.
void Add(std::vector<StsTextEntry>* entries, LONG textCode, DWORD location) {
  StsTextEntry e{};
  e.textCode = textCode;
  e.location = location;
  entries->push_back(e);
}

bool Has(const StsStatusRequest& request, StsDevice device) {
  return StsPrnInfoHasDevice(request.prnInfo, device) != FALSE;
}

// A status with a second text (with a duplex unit, or without a finisher)
// shows the text of its code plus this offset.
constexpr LONG kOtherTextOffset = 1000000;

// The service code shown with status 40800: taken from the first status item
// of that code.
void ServiceCodeEntry(const StsStatusRequest& request, std::vector<StsTextEntry>* entries) {
  StsTextEntry e{};
  e.textCode = 40800;
  const StsPrnInfoEx& info = *request.prnInfo;
  const StsEngineStatus* item = info.pEngineStatus;
  for (DWORD i = 0; item && i < info.dwEngineStatusCount; ++i) {
    if (item->code == 40800) {
      // The length is bounded by the array size because the text may fill the array without a NUL.
      StsExtractServiceCode(item->text, ::strnlen(item->text, sizeof item->text), e.name, sizeof e.name);
      break;
    }
    item = static_cast<const StsEngineStatus*>(item->next);
  }
  // The entry is added even when no item or no "SC" was found; its name is then empty and the
  // status still gets its text.
  entries->push_back(e);
}

}  // namespace

void StsExtractServiceCode(const char* text, std::size_t textLength, char* destination, std::size_t capacity) {
  if (capacity == 0) return;
  destination[0] = '\0';
  const char* last = nullptr;
  // Later hits overwrite earlier ones, so the last "SC" wins: "SC12 SC899" gives "SC899". Writing
  // i + 1 < textLength instead of subtracting keeps a length of 0 from wrapping.
  for (std::size_t i = 0; i + 1 < textLength; ++i)
    if (text[i] == 'S' && text[i + 1] == 'C') last = text + i;
  if (!last) return;
  std::size_t n = std::min<std::size_t>(textLength - static_cast<std::size_t>(last - text), capacity - 1);
  std::memcpy(destination, last, n);
  destination[n] = '\0';
}

DWORD StsLookupStatusEntries(DWORD kind, LONG code, std::vector<StsTextEntry>* entries) {
  bool alternate = (kind & kStsKindAlternate) != 0;
  const StsEntryRow* rows = alternate ? kStsAlternateEntries : kStsNormalEntries;
  std::size_t count = alternate ? kStsAlternateEntriesCount : kStsNormalEntriesCount;
  StsCodeText text = StsFormatCode(code);
  // The vector may already hold entries of earlier codes, so a match shows as growth, not as a
  // non-empty vector.
  std::size_t before = entries->size();
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(rows[i].pattern, text.text) == 0) Add(entries, rows[i].textCode, rows[i].location);
  if (entries->size() == before)
    for (std::size_t i = 0; i < count; ++i)
      if (StsMatchCodePattern(rows[i].pattern, text.text)) Add(entries, rows[i].textCode, rows[i].location);
  return kStsOk;
}

DWORD StsStatusEntriesForCode(const StsStatusRequest& request, LONG code, std::vector<StsTextEntry>* entries) {
  switch (code) {
    case 30341:
    case 40341:
      Add(entries, code, Has(request, kStsDevFinisher2Tray) ? 16 : 17);
      return kStsOk;
    case 40023:
    case 40100:
    case 40157:
    case 40204:
    case 42001:
      // With a duplex unit 40023 becomes text code 1040023; the location is 24 either way.
      Add(entries, Has(request, kStsDevDuplexUnit) ? code + kOtherTextOffset : code, 24);
      return kStsOk;
    case 40243:
      Add(entries, code, Has(request, kStsDevFinisher2Tray) ? 27 : 29);
      return kStsOk;
    case 40370:
      // Every output tray that can be full: the standard tray and those of
      // the installed mailbox and finishers.
      Add(entries, code, 10);
      if (Has(request, kStsDevMailbox))
        for (DWORD location : {11, 12, 13, 14}) Add(entries, code, location);
      if (Has(request, kStsDevFinisher2Tray))
        for (DWORD location : {15, 16}) Add(entries, code, location);
      if (Has(request, kStsDevBookletFinisher))
        for (DWORD location : {17, 18}) Add(entries, code, location);
      return kStsOk;
    // Text and location change together: 40392 with location 26 when the finisher is present, else
    // 1040392 with location 41.
    case 40392:
      if (Has(request, kStsDevFinisher2Tray))
        Add(entries, code, 26);
      else
        Add(entries, code + kOtherTextOffset, 41);
      return kStsOk;
    case 40800:
      ServiceCodeEntry(request, entries);
      return kStsOk;
    case 42005:
      Add(entries, code, 26);
      if (Has(request, kStsDevBookletFinisher))
        for (DWORD location : {29, 30}) Add(entries, code, location);
      return kStsOk;
    default:
      return StsLookupStatusEntries(request.kind, code, entries);
  }
}

DWORD StsCollectStatusEntries(const StsStatusRequest& request, std::vector<StsTextEntry>* entries) {
  std::vector<LONG> codes;
  DWORD rc = StsSelectTopStatuses(request, &codes);
  // A request without any status passes this test with no codes, so the result is kStsOk with
  // nothing added.
  if (rc != kStsOk) return rc;
  // Only growth of the vector can throw here; entries added before a failure stay in it.
  try {
    for (LONG code : codes) {
      rc = StsStatusEntriesForCode(request, code, entries);
      if (rc != kStsOk) return rc;
    }
  } catch (const std::bad_alloc&) {
    return kStsNoMemory;
  }
  return kStsOk;
}
