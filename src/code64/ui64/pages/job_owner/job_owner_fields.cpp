// The job-owner field table and the items' copy in printer data.
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "platform/win32.h"

namespace {

using Kind = JobOwnerFieldKind;

const JobOwnerField kFields[kJobOwnerFieldCount] = {
    {1, 0x0001, 203, Kind::Text, false},      // kdmUserCode
    {2, 0x0002, 204, Kind::Text, false},      // kdmOwnerName
    {3, 0x0004, 207, Kind::Text, false},      // kdmJOBPassword
    {4, 0x0008, 202, Kind::Text, false},      // kdmUserID
    {5, 0x0010, 206, Kind::Text, false},      // kdmDocumentName
    {6, 0x0020, 231, Kind::Text, false},      // kdmTelNo
    {7, 0x0040, 232, Kind::TelLine, false},   // kdmTelLine
    {8, 0x0080, 208, Kind::Text, false},      // kdmStoredPassword
    {256, 0x0100, 0, Kind::LibraryOnly, false},  // driver kind
    {257, 0x0200, 0, Kind::LibraryOnly, false},  // driver version
    {258, 0x0400, 0, Kind::LibraryOnly, false},  // display language
    {9, 0x0800, 1112, Kind::Text, true},      // wdmAuthenticationUserName
    {10, 0x1000, 1113, Kind::Text, false},    // wdmAuthenticationPassword
    {11, 0x2000, 1114, Kind::Text, false},    // wdmAuthenticationNetworkKey
};

// The largest printer-data value a read takes: a sealed copy of the largest
// item (193 bytes) with its header, description and tag is well below it.
constexpr DWORD kMaxStoredBytes = 4096;

bool IsAuthAttribute(std::uint32_t attribute) { return attribute >= 9 && attribute <= 11; }

// The row of an attribute that has an item and is on in this build; null
// for any other number.
const JobOwnerField* ItemRow(SettingsContext* ctx, std::uint32_t attribute, bool* skipped) {
  *skipped = false;
  const JobOwnerField* row = JobOwnerFindField(attribute);
  if (row == nullptr || row->kind == Kind::LibraryOnly) return nullptr;
  if (IsAuthAttribute(attribute) && !EnvIsFeatureOn(ctx, 0)) *skipped = true;
  return row;
}

// Entropy of a sealed value: a blob copied under another field's name does
// not unseal there.
std::string Entropy(const WCHAR* fieldName) { return "JobOwner." + plat::ToUtf8(fieldName); }

// Wipes a buffer that held plain bytes of a secret.
void Wipe(std::vector<BYTE>& bytes) {
  if (!bytes.empty()) CtxWipeSecret(bytes.data(), bytes.size());
}

}  // namespace

bool JobOwnerReadValue(HANDLE printer, const WCHAR* name, std::vector<BYTE>& out) {
  std::u16string n(name);
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, n.data(), &type, nullptr, 0, &needed);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || needed == 0 || needed > kMaxStoredBytes) return false;
  out.assign(needed, 0);
  rc = GetPrinterDataW(printer, n.data(), &type, out.data(), needed, &needed);
  if (rc != ERROR_SUCCESS || needed > out.size()) {
    Wipe(out);
    out.clear();
    return false;
  }
  out.resize(needed);
  return true;
}

namespace {

// Unseals a stored value into plain; false when it does not unseal for the
// caller (another user, another field, changed bytes).
bool Unseal(std::vector<BYTE>& sealed, const WCHAR* fieldName, std::vector<BYTE>& plain) {
  std::string entropy = Entropy(fieldName);
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
  DATA_BLOB ent{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  plain.assign(out.pbData, out.pbData + out.cbData);
  CtxWipeSecret(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

// Puts up to the field's size of bytes into the item: a text ends inside its
// field, a number takes the field's width (the telephone line one byte).
void StoreBytes(SettingsContext* ctx, SettingsItem* item, const std::vector<BYTE>& bytes) {
  const std::uint32_t size = ItemTypeSize(item->type);
  const ValueKind kind = ItemTypeKind(item->type);
  const std::size_t n = bytes.size() < size ? bytes.size() : size;
  if (IsTextKind(kind)) {
    // Two spare zero bytes terminate a narrow or a wide text cut at the field.
    std::vector<BYTE> text(size + 2, 0);
    std::memcpy(text.data(), bytes.data(), n);
    if (IsWideTextKind(kind) && size >= sizeof(WCHAR))
      std::memset(text.data() + (size & ~1u) - sizeof(WCHAR), 0, sizeof(WCHAR));
    else if (size != 0)
      text[size - 1] = 0;
    CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(text.data()));
    Wipe(text);
    return;
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n && i < sizeof value; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  CtxWriteItemValue(ctx, item, value);
}

// Empties a text item: a zero-filled text of the field's size in characters.
void EmptyText(SettingsContext* ctx, SettingsItem* item) {
  std::vector<WCHAR> zeros(ItemTypeSize(item->type) + 1, 0);
  CtxSetItemText(ctx, item, zeros.data());
}

// Seals the item's field bytes and stores them as a binary value.
int WriteSealed(HANDLE printer, SettingsContext* ctx, SettingsItem* item, const WCHAR* fieldName) {
  const BYTE* field = CtxGetItemAddress(ctx, item);
  const std::uint32_t size = ItemTypeSize(item->type);
  if (field == nullptr || size == 0) return 0;
  std::vector<BYTE> plain(field, field + size);
  std::string entropy = Entropy(fieldName);
  // Values of an installation step are the administrator's, for every user.
  DWORD flags = CRYPTPROTECT_UI_FORBIDDEN | (CtxGetInstallFlag() != 0 ? CRYPTPROTECT_LOCAL_MACHINE : 0);
  DATA_BLOB in{size, plain.data()};
  DATA_BLOB ent{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
  DATA_BLOB out{};
  BOOL sealed = CryptProtectData(&in, fieldName, &ent, nullptr, nullptr, flags, &out);
  Wipe(plain);
  if (!sealed) return 0;
  int ok = PrnSetData(printer, out.pbData, out.cbData, REG_BINARY, fieldName);
  LocalFree(out.pbData);
  return ok;
}

}  // namespace

const JobOwnerField* JobOwnerFields() { return kFields; }

const JobOwnerField* JobOwnerFindField(std::uint32_t attribute) {
  for (const JobOwnerField& f : kFields)
    if (f.attribute == attribute) return &f;
  return nullptr;
}

const JobOwnerField* JobOwnerFindFieldByItem(std::uint64_t item) {
  if (item == 0) return nullptr;
  for (const JobOwnerField& f : kFields)
    if (f.item == item) return &f;
  return nullptr;
}

int JobOwnerIsSealedItem(std::uint64_t item) {
  const JobOwnerField* f = JobOwnerFindFieldByItem(item);
  return CtxIsSecretItem(item) || (f != nullptr && f->personal) ? 1 : 0;
}

std::uint32_t JobOwnerEffectiveMask(SettingsContext* ctx, std::uint32_t mask) {
  return EnvIsFeatureOn(ctx, 0) ? mask : mask & ~kJobOwnerMaskAuthFields;
}

int JobOwnerReadItemData(HANDLE printer, SettingsContext* ctx, SettingsItem* item) {
  if (ctx == nullptr || item == nullptr) return 0;
  const WCHAR* name = CtxGetItemName(ctx, static_cast<std::uint16_t>(item->id));
  if (name == nullptr || name[0] == 0) return 0;
  std::vector<BYTE> stored;
  if (!JobOwnerReadValue(printer, name, stored)) return 0;
  // A sealed item's value of exactly the item's size is the plain field of
  // an older store; any other must unseal for this user and field, or the
  // item is left empty.
  int result = 1;
  if (JobOwnerIsSealedItem(item->id) && stored.size() != ItemTypeSize(item->type)) {
    std::vector<BYTE> plain;
    if (Unseal(stored, name, plain)) {
      StoreBytes(ctx, item, plain);
    } else {
      EmptyText(ctx, item);
      result = 0;
    }
    Wipe(plain);
  } else {
    StoreBytes(ctx, item, stored);
  }
  Wipe(stored);
  return result;
}

int JobOwnerWriteItemData(HANDLE printer, SettingsContext* ctx, SettingsItem* item) {
  if (ctx == nullptr || item == nullptr) return 0;
  const WCHAR* name = CtxGetItemName(ctx, static_cast<std::uint16_t>(item->id));
  if (name == nullptr || name[0] == 0) return 0;
  if (JobOwnerIsSealedItem(item->id)) return WriteSealed(printer, ctx, item, name);
  // The library's writer under the field name in place of the item's key.
  const WCHAR* key = item->iniKey;
  item->iniKey = name;
  int ok = SyncWritePrinterItem(printer, ctx, item);
  item->iniKey = key;
  return ok;
}

int JobOwnerLoadItem(SettingsContext* ctx, std::uint32_t attribute) {
  bool skipped = false;
  const JobOwnerField* row = ItemRow(ctx, attribute, &skipped);
  if (row == nullptr) return kJobOwnerNoItem;
  if (!skipped && ctx != nullptr) JobOwnerReadItemData(ctx->printer, ctx, CtxFindItem(ctx, row->item));
  return 0;
}

int JobOwnerSaveItem(SettingsContext* ctx, std::uint32_t attribute) {
  bool skipped = false;
  const JobOwnerField* row = ItemRow(ctx, attribute, &skipped);
  if (row == nullptr) return kJobOwnerNoItem;
  if (!skipped && ctx != nullptr) JobOwnerWriteItemData(ctx->printer, ctx, CtxFindItem(ctx, row->item));
  return 0;
}

int JobOwnerClearItem(SettingsContext* ctx, std::uint32_t attribute) {
  bool skipped = false;
  const JobOwnerField* row = ItemRow(ctx, attribute, &skipped);
  if (row == nullptr) return kJobOwnerNoItem;
  SettingsItem* item = !skipped && ctx != nullptr ? CtxFindItem(ctx, row->item) : nullptr;
  if (item == nullptr) return 0;
  if (row->kind == Kind::TelLine)
    CtxWriteItemValue(ctx, item, 0);
  else
    EmptyText(ctx, item);
  return 0;
}

int JobOwnerLoadItems(SettingsContext* ctx, std::uint32_t mask) {
  mask = JobOwnerEffectiveMask(ctx, mask);
  for (const JobOwnerField& f : kFields)
    if (mask & f.mask) JobOwnerLoadItem(ctx, f.attribute);
  return 0;
}

int JobOwnerSaveItems(SettingsContext* ctx, std::uint32_t mask) {
  mask = JobOwnerEffectiveMask(ctx, mask);
  for (const JobOwnerField& f : kFields)
    if (mask & f.mask) JobOwnerSaveItem(ctx, f.attribute);
  return 0;
}

int JobOwnerClearItems(SettingsContext* ctx, std::uint32_t mask) {
  if (EnvJobControlOn() == 0) return 0;
  mask = JobOwnerEffectiveMask(ctx, mask);
  for (const JobOwnerField& f : kFields)
    if (mask & f.mask) JobOwnerClearItem(ctx, f.attribute);
  return 0;
}
