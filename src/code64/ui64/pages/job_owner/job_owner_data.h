// Job-owner data: the eleven items that name and protect a job (user code,
// owner name, job password, user id, document name, telephone number and
// line, stored password and the three authentication fields), the field
// table that ties them to the job-control library's attributes and to mask
// bits, their copy in printer data, and the connection steps that go to the
// library directly (notify, request, bracket, query, probe).
//
// Names. Some callers describe these operations by other names; a caller
// takes the operation its step describes:
//   a step that stores the items in printer data  -> JobOwnerSaveItems
//   a step that reads them from printer data      -> JobOwnerLoadItems
//   a step that reads one item under its field name -> JobOwnerReadItemData
//   a step that loads a default stamp              -> StampLoadDefaultEntry
//     (StampDeleteEntry deletes an entry and shifts the rest)
//   a step that loads a default free size          -> FreeSizeLoadDefaultEntry
//   a step that copies a stamp from the ini        -> StampLoadEntryFromIni
//
// Secrets in printer data. The job password, the stored password, the
// authentication password and network key (the secret items) and the
// authentication user name are never stored in the clear: their field bytes
// are sealed with the platform's data protection and kept as a binary value
// under the field name. A value written inside an installation scope (the
// administrator's values, meant for every user of the machine) is sealed
// for the machine, any other for the writing user. A sealed value that does
// not unseal for the reader leaves the item empty; a value of exactly the
// item's size is the plain field of an older store, read as it is and sealed
// at the next write.
#pragma once
#include <cstdint>
#include <vector>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"

// Masks that callers use.
inline constexpr std::uint32_t kJobOwnerMaskUserCode = 0x0001;
inline constexpr std::uint32_t kJobOwnerMaskDriverInfo = 0x0700;      // attributes 256-258
inline constexpr std::uint32_t kJobOwnerMaskAuthUserName = 0x0800;
inline constexpr std::uint32_t kJobOwnerMaskAuthPassword = 0x1000;
inline constexpr std::uint32_t kJobOwnerMaskAuthNetworkKey = 0x2000;
inline constexpr std::uint32_t kJobOwnerMaskAuthFields = 0x3800;      // gated by build feature 0
inline constexpr std::uint32_t kJobOwnerMaskNoAuth = 0x009E;          // 0x389E without the authentication fields
inline constexpr std::uint32_t kJobOwnerMaskNoNetworkKey = 0x189E;    // 0x389E without the network key
inline constexpr std::uint32_t kJobOwnerMaskOwnerFields = 0x389E;     // every item but the user code
inline constexpr std::uint32_t kJobOwnerMaskAll = 0x389F;             // every item

// The answer of a per-attribute step for an attribute without an item.
inline constexpr int kJobOwnerNoItem = 0x20000001;

// How a field is carried.
enum class JobOwnerFieldKind : std::uint8_t {
  Text,         // a text item
  TelLine,      // the telephone line, an 8-bit number
  LibraryOnly,  // written to the library only, no item
};

struct JobOwnerField {
  std::uint32_t attribute;
  std::uint32_t mask;
  std::uint16_t item;  // 0: none
  JobOwnerFieldKind kind;
  bool personal;  // sealed in printer data although not a secret item
};
inline constexpr int kJobOwnerFieldCount = 14;
// The rows in the order every masked operation visits them.
const JobOwnerField* JobOwnerFields();
const JobOwnerField* JobOwnerFindField(std::uint32_t attribute);
const JobOwnerField* JobOwnerFindFieldByItem(std::uint64_t item);
// 1 when the item's printer-data value is sealed.
int JobOwnerIsSealedItem(std::uint64_t item);
// The mask as the build gives it: without build feature 0 the
// authentication fields are dropped.
std::uint32_t JobOwnerEffectiveMask(SettingsContext* ctx, std::uint32_t mask);

// ---- Library operations without a page of their own (behind the job-control
// switch) ----
// Clears kdmUserCodeGet and kdmUserCodeDLL; no library call.
void JobOwnerResetFlags(SettingsContext* ctx);
// Empties each masked item and writes the empty value (open connection only).
void JobOwnerEraseAttributes(SettingsContext* ctx, std::uint32_t mask);

// ---- The printer-data copy ----
// For every masked row: LoadItem / SaveItem / ClearItem; 0. ClearItems is
// behind the job-control switch.
int JobOwnerLoadItems(SettingsContext* ctx, std::uint32_t mask);
int JobOwnerSaveItems(SettingsContext* ctx, std::uint32_t mask);
int JobOwnerClearItems(SettingsContext* ctx, std::uint32_t mask);
// 0, or kJobOwnerNoItem (nothing touched) for an attribute outside 1-11.
// Attributes 9-11 do nothing without build feature 0.
int JobOwnerLoadItem(SettingsContext* ctx, std::uint32_t attribute);
int JobOwnerSaveItem(SettingsContext* ctx, std::uint32_t attribute);
int JobOwnerClearItem(SettingsContext* ctx, std::uint32_t attribute);
// One item from or to the printer-data value named by its field name; 1 when
// it was read or written, 0 for a null item, one without a field name, a
// missing value or a failed write.
int JobOwnerReadItemData(HANDLE printer, SettingsContext* ctx, SettingsItem* item);
// The whole printer-data value of a name, its size asked first; false when
// it is missing, empty or larger than 4096 bytes (far above any value of
// this store, sealed ones included).
bool JobOwnerReadValue(HANDLE printer, const WCHAR* name, std::vector<BYTE>& out);
int JobOwnerWriteItemData(HANDLE printer, SettingsContext* ctx, SettingsItem* item);

// ---- Direct calls of the library's interface ----
// The 8-byte language record of the request call.
struct JobOwnerLanguageRecord {
  std::uint32_t size;         // 8
  std::uint16_t primary;      // Windows primary language id of kdmLanguageID, 0 for none
  std::uint16_t subLanguage;  // set for the two Chinese languages, else 0
};
static_assert(sizeof(JobOwnerLanguageRecord) == 8);
JobOwnerLanguageRecord JobOwnerMakeLanguageRecord(SettingsContext* ctx);
// The library's answer while a connection is open, 0 otherwise.
int JobOwnerNotify(SettingsContext* ctx, std::uint32_t fieldId);
int JobOwnerRequest(SettingsContext* ctx, std::uint32_t code);
// Request code 1, behind the job-control switch.
int JobOwnerRequestIfOn(SettingsContext* ctx);
// While a connection is open and the interface version is above 516, the
// library's answer; 0 otherwise. The query fills a 4-byte property word.
int JobOwnerBracket(SettingsContext* ctx, std::uint32_t first, std::uint32_t second);
int JobOwnerQuery(SettingsContext* ctx, std::uint32_t attribute, std::uint32_t* word);

// ---- Connection set-up ----
// 1 when the library loads and the printer's connection opens (or one is
// open already, or the job-control switch is off); leaves nothing open.
int JobOwnerProbe(SettingsContext* ctx);
// The user code of printer data or of the user's defaults into kdmUserCode
// and attribute 1, when it is to be used and not empty; 1.
int JobOwnerSeedUserCode(SettingsContext* ctx);
// Without a usable library the user-code flags are cleared and the code is
// seeded; then the library receives attributes 256-258.
void JobOwnerInitSession(SettingsContext* ctx);
// 1 when attribute 9's property word says that the library takes the
// authentication user name itself.
int JobOwnerNeedsAttr9(SettingsContext* ctx);
