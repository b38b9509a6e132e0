// The device query: binds the bidirectional library, reads the device's
// answers through its call table and maps them into device-record items.
// Every answer is outside input: sizes are capped, counts bounded by the
// bytes delivered, texts terminated inside their fields.
#include "code64/settings/context/device_query.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "platform/win32.h"

namespace {

// Allowed-value lists of the items a full query clears first: source
// options, output options, tray presence and orientation.
constexpr int kClearedLists[] = {6, 7, 8};

// Platform errors the library's answers are read by.
constexpr DWORD kErrorAccessDenied = 5;
// StartSession and Requests carry on after this error although the call reported failure, and
// BidiMapError records it as no error.
constexpr DWORD kErrorSemIsSet = 102;

// Build switches.
constexpr int kFeatureNoDeviceQuery = 37;
// When this switch is on, Fetch::Trays stores media 0 as it is; otherwise it stores 1 in its
// place.
constexpr int kFeatureKeepMediaZero = 13;
constexpr int kFeatureRemoteStatus = 7;
constexpr int kFeatureRemoteStatusOld = 0;

// Codes of the paper and media tables that stand for none.
constexpr std::uint32_t kCodeNone = 2048;
constexpr std::uint32_t kPaperNone2 = 2049;
// The device tray whose code is the default when no tray is preferred.
constexpr std::uint32_t kFallbackDeviceTray = 3;

// The order is the ranking: of the trays flagged as a default, the one standing earliest here
// wins. Tray 70 has a row in the tray tables but no place here, so it can never win.
constexpr std::uint32_t kPreferredTrays[] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101};
constexpr int kPreferredCount = static_cast<int>(std::size(kPreferredTrays));

// The six tray tables in the order of their model-specific overrides.
enum TrayTable : int { TrayFields, TrayOrients, TrayPapers, TrayMedia, TrayLocks, TrayCodes };

const DeviceMapRow* TrayTableRows(TrayTable which) {
  const DeviceMapRow* over = TblGetBidiModelOverride(which);
  // An override whose first row is the zero row is empty, and the common table is used instead.
  // The enum value doubles as the index of the override, so the enumerators must keep their order.
  if (over != nullptr && (over[0].driverValue != 0 || over[0].deviceCode != 0)) return over;
  switch (which) {
    case TrayFields: return TblGetBidiTrayFields();
    case TrayOrients: return TblGetBidiTrayOrients();
    case TrayPapers: return TblGetBidiTrayPapers();
    case TrayMedia: return TblGetBidiTrayMedia();
    case TrayLocks: return TblGetBidiTrayLocks();
    case TrayCodes: return TblGetBidiTrayCodes();
  }
  return nullptr;
}

std::uint16_t TrayItem(TrayTable which, std::uint32_t deviceTray) {
  return static_cast<std::uint16_t>(TblMapDeviceCode(TrayTableRows(which), deviceTray));
}

int PreferredIndex(std::uint32_t deviceTray) {
  for (int i = 0; i < kPreferredCount; ++i) {
    if (kPreferredTrays[i] == deviceTray) return i;
  }
  return -1;
}

// Tells a missing row apart from a row, which MapPaper needs to choose its table. A null table has
// no rows.
bool HasRow(const DeviceMapRow* table, std::uint32_t deviceCode) {
  for (const DeviceMapRow* r = table; r != nullptr && (r->driverValue != 0 || r->deviceCode != 0); ++r) {
    if (r->deviceCode == deviceCode) return true;
  }
  return false;
}

// The driver paper code of a device paper id; orientation 1 when the second
// table gave it.
std::uint32_t MapPaper(std::uint32_t devicePaper, std::uint32_t* orientation) {
  *orientation = 0;
  std::uint32_t code;
  // The first table wins when both hold the code. The second is searched in the other case, and
  // sets the orientation only if it really has the row.
  if (HasRow(TblGetBidiPapers(), devicePaper)) {
    code = TblMapDeviceCode(TblGetBidiPapers(), devicePaper);
  } else {
    code = TblMapDeviceCode(TblGetBidiPapers2(), devicePaper);
    if (HasRow(TblGetBidiPapers2(), devicePaper)) *orientation = 1;
  }
  // Both codes for no paper become 0, so device papers 0 and 1 store nothing but 0.
  return code == kCodeNone || code == kPaperNone2 ? 0 : code;
}

std::uint32_t MapMedia(std::uint32_t deviceMedia) {
  std::uint32_t code = TblMapDeviceCode(TblGetBidiMedia(), deviceMedia);
  return code == kCodeNone ? 0 : code;
}

// Records a failed library call for a settings-API handle.
void RecordError(SettingsContext* ctx, DWORD platformError) {
  // Reads the work area without a test, so callers must have checked it. Without settings-API
  // state or the storing hook the error is dropped.
  if (ctx->work->apiState == nullptr || CtxSeams().apiStoreLastError == nullptr) return;
  CtxSeams().apiStoreLastError(ctx, static_cast<std::int32_t>(BidiMapError(platformError)));
}

// The library for the time of one fetch or open test.
class BidiLibrary {
 public:
  BidiLibrary(SettingsContext* ctx, std::uint32_t flags) {
    // The second library file needs both the flag and a Windows 9x system; otherwise the path
    // comes from the driver's files.
    const WCHAR* path = (flags & kBidiQueryAllow9x) != 0 && EnvIsWin9x() ? kBidiLibrary9xFile
                                                                          : CtxGetDriverFilePath(ctx, kBidiLibraryFile);
    if (path == nullptr || path[0] == 0) return;
    module_ = LoadLibraryW(path);
    // Any early return leaves ready_ false. A module already loaded is still freed by the
    // destructor.
    if (module_ == nullptr) return;
    auto init = reinterpret_cast<BidiInitProc>(GetProcAddress(module_, kBidiInitExport));
    if (init == nullptr) return;
    // The table starts zeroed and gets its size before the library fills it, so an entry the
    // library leaves alone stays null.
    table_.headerSize = sizeof table_;
    init(&table_);
    // The answer of the init call is not used; readiness is judged by the entries this code calls
    // being present.
    ready_ = table_.openDevice != nullptr && table_.closeDevice != nullptr && table_.startSession != nullptr &&
             table_.openRequest != nullptr && table_.modelName != nullptr && table_.getInfo != nullptr &&
             table_.query != nullptr;
  }
  // The table's functions live in the module, so whatever uses them must be gone by now. Callers
  // declare the library before the OpenDevice, and reverse destruction closes the device first.
  ~BidiLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  BidiLibrary(const BidiLibrary&) = delete;
  BidiLibrary& operator=(const BidiLibrary&) = delete;
  bool ready() const { return ready_; }
  const BidiCallTable& table() const { return table_; }

 private:
  HMODULE module_ = nullptr;
  BidiCallTable table_{};
  bool ready_ = false;
};

// An open device, closed at the end of its scope.
class OpenDevice {
 public:
  OpenDevice(const BidiCallTable& table, SettingsContext* ctx) : table_(table) {
    DWORD ready = 0;
    // The error is read right after the failed call, before another platform call can replace it.
    if (!table.openDevice(CtxGetPrinterName(ctx), &device_, &ready)) {
      RecordError(ctx, GetLastError());
      return;
    }
    // A device may open without being ready. It then counts as unusable, but its handle is kept so
    // that the destructor closes it.
    ready_ = ready != 0;
  }
  ~OpenDevice() {
    if (device_ != nullptr) table_.closeDevice(device_);
  }
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;
  bool ready() const { return ready_ && device_ != nullptr; }
  HANDLE handle() const { return device_; }

 private:
  // A reference, not a copy: the table must outlive this object, since the destructor calls
  // through it.
  const BidiCallTable& table_;
  HANDLE device_ = nullptr;
  bool ready_ = false;
};

// An answer buffer of at least minBytes, zero-filled.
class Answer {
 public:
  // A size of 0 still allocates one byte, so a null block means that memory ran out. The
  // constructor does not report this; users test data() before they read.
  explicit Answer(DWORD bytes) : bytes_(bytes), data_(static_cast<BYTE*>(MemAllocZero(bytes != 0 ? bytes : 1))) {}
  ~Answer() { MemFree(data_); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  BYTE* data() { return data_; }
  DWORD bytes() const { return bytes_; }
  // Copies the four bytes rather than casting the pointer, so alignment does not matter. There is
  // no bounds check: entry 2 reads bytes 8 to 11, and the caller must keep i below the count
  // ReadInfo set.
  std::uint32_t Entry(std::uint32_t i) const {
    std::uint32_t v;
    std::memcpy(&v, data_ + i * 4, 4);
    return v;
  }

 private:
  DWORD bytes_;
  BYTE* data_;
};

// A device that has nothing to deliver is not an error: the steps answer success for NotDelivered
// and stop the query on Failed.
enum class Read { Ok, NotDelivered, Failed };

// A list of 32-bit entries through slot 6.
struct DeviceList {
  // Starts as Failed, so each early return of ReadInfo reports failure without setting anything.
  Read read = Read::Failed;
  Answer* answer = nullptr;
  std::uint32_t count = 0;
  DeviceList() = default;
  // Owns the answer, also one left behind by a read that failed after allocating it.
  ~DeviceList() { delete answer; }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  std::uint32_t at(std::uint32_t i) const { return answer->Entry(i); }
};

// Needed sizes above the cap fail; the entries counted are those the
// delivered bytes hold. minBytes: the buffer offered is at least this large.
void ReadInfo(const BidiCallTable& t, HANDLE session, DWORD infoId, DWORD minBytes, DeviceList& out) {
  // Two calls: the first has no buffer and asks for the size, the second fills the buffer.
  DWORD needed = 0;
  if (t.getInfo(session, infoId, nullptr, 0, &needed) == -1) return;
  if (needed == 0) {
    out.read = Read::NotDelivered;
    return;
  }
  // Tested before the size is rounded and allocated, so a huge size claimed by the device reaches
  // neither.
  if (needed > kBidiMaxAnswerBytes) return;
  // A needed size of 10 is rounded up to 12, so that the buffer holds whole entries.
  DWORD bytes = (needed < minBytes ? minBytes : needed + 3) & ~3u;
  out.answer = new (std::nothrow) Answer(bytes);
  if (out.answer == nullptr || out.answer->data() == nullptr) return;
  DWORD got = 0;
  std::int32_t n = t.getInfo(session, infoId, out.answer->data(), bytes, &got);
  if (n <= 0) return;
  // The count the device claims is not relied on. With needed 10 and a claimed count of 5, two
  // entries fit in the announced bytes, so count becomes 2.
  std::uint32_t fits = (needed < bytes ? needed : bytes) / 4;
  out.count = static_cast<std::uint32_t>(n) < fits ? static_cast<std::uint32_t>(n) : fits;
  out.read = Read::Ok;
}

// Writes an answer text into a text item, cut and terminated inside it.
void StoreAnswerText(SettingsContext* ctx, std::uint16_t itemId, Answer& answer) {
  SettingsItem* item = CtxFindItem(ctx, itemId);
  if (item == nullptr) return;
  std::uint32_t size = ItemTypeSize(item->type);
  // The write gets just an address, not a length, so the buffer has to cover the whole field. A
  // shorter answer is not stored.
  if (size == 0 || answer.bytes() < size) return;
  // Cuts a text that fills the field; its last byte is given up for the terminator.
  answer.data()[size - 1] = 0;
  CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(answer.data()));
}

DWORD ItemSize(SettingsContext* ctx, std::uint16_t itemId) {
  SettingsItem* item = CtxFindItem(ctx, itemId);
  return item != nullptr ? ItemTypeSize(item->type) : 0;
}

// The session's work, with the device open.
class Fetch {
 public:
  Fetch(const BidiCallTable& t, SettingsContext* ctx, HANDLE device) : t_(t), ctx_(ctx), device_(device) {}

  // Answers true when the session started or was reported as already set. The error is fetched
  // into a variable because RecordError calls other code, which may change the last error.
  bool StartSession(DWORD mask) {
    DWORD unused = 0;
    if (t_.startSession(device_, &session_, mask, &unused)) return true;
    DWORD error = GetLastError();
    RecordError(ctx_, error);
    return error == kErrorSemIsSet;
  }

  bool SystemVersion() {
    DeviceList text;
    // Offering the item's size as the minimum lets a short version text pass the size test in
    // StoreAnswerText.
    ReadInfo(t_, session_, BidiInfoSystemVersion, ItemSize(ctx_, item::kdmSystemVersion), text);
    if (text.read == Read::Ok) StoreAnswerText(ctx_, item::kdmSystemVersion, *text.answer);
    return text.read != Read::Failed;
  }

  bool Options() {
    DeviceList list;
    ReadInfo(t_, session_, BidiInfoOptions, 0, list);
    if (list.read != Read::Ok) return list.read == Read::NotDelivered;
    std::uint32_t finisher = 0;
    for (std::uint32_t i = 0; i < list.count; ++i) {
      std::uint32_t option = list.at(i);
      auto item = static_cast<std::uint16_t>(TblMapDeviceCode(TblGetDeviceOptionMap(), option));
      if (item != 0) {
        CtxSetItemValue(ctx_, item, 1);
        // Gets the raw option code, since two device codes lead to the same item and the item
        // alone no longer tells which was reported.
        BidiSetOneStepCount(item, option, nullptr, ctx_);
      }
      // Noted even when the option has no item. If the device reports several finishers, the last
      // one is kept.
      if (BidiIsFinisherCode(option)) finisher = option;
    }
    // Called after the loop, once all option items are set, and with 0 when no finisher was
    // reported.
    BidiNormaliseFinisher(finisher, ctx_);
    return true;
  }

  bool Memory() {
    DeviceList list;
    ReadInfo(t_, session_, BidiInfoMemory, 4, list);
    // The division drops the remainder: 262144 is stored as 256, 1023 as 0.
    if (list.read == Read::Ok && list.count >= 1) CtxSetItemValue(ctx_, item::kdmPrinterMemory, list.at(0) / 1024);
    return list.read != Read::Failed;
  }

  bool Trays();

  // Memory type, emulation version and other information: success in every
  // case.
  void Requests(bool full) {
    // Writes into the same session handle that the list reads used, so these requests have to come
    // after them.
    if (!t_.openRequest(device_, &session_, kBidiRequestKind, 1)) {
      DWORD error = GetLastError();
      RecordError(ctx_, error);
      if (error != kErrorSemIsSet) return;
    }
    if (full) MemoryType();
    RequestText(BidiRequestEmulationVersion, item::kdmEmulationVersion);
    if (full) RequestText(BidiRequestOther, item::kdmOther);
  }

 private:
  void MemoryType() {
    std::uint32_t value = 0;
    DWORD needed = 0;
    // A failed query leaves the item as it was.
    if (!t_.query(session_, kBidiRequestKind, BidiRequestMemoryType, &value, sizeof value, &needed)) return;
    // The result is 0 only for a delivered value of 2; an empty answer or any other value gives 1.
    CtxSetItemValue(ctx_, item::kdmMemoryType, needed == 0 || value != 2 ? 1 : 0);
  }

  void RequestText(DWORD subId, std::uint16_t itemId) {
    DWORD needed = 0;
    // The size question may fail with access denied and still have filled in the size, so that
    // error is let through; others end the request.
    if (!t_.query(session_, kBidiRequestKind, subId, nullptr, 0, &needed) && GetLastError() != kErrorAccessDenied) {
      return;
    }
    if (needed == 0 || needed > kBidiMaxAnswerBytes) return;
    DWORD size = ItemSize(ctx_, itemId);
    // The larger of both sizes: an answer of 6 bytes for a field of 32 gets 32 zero-filled bytes,
    // enough for StoreAnswerText.
    Answer answer(needed > size ? needed : size);
    if (answer.data() == nullptr) return;
    DWORD got = 0;
    if (t_.query(session_, kBidiRequestKind, subId, answer.data(), answer.bytes(), &got)) {
      StoreAnswerText(ctx_, itemId, answer);
    }
  }

  const BidiCallTable& t_;
  SettingsContext* ctx_;
  HANDLE device_;
  HANDLE session_ = nullptr;
};

// The default-tray lists of the trays step: the best preferred position
// reported, and whether any tray was reported.
struct DefaultTrayList {
  int best = -1;
  bool any = false;
  void Add(std::uint32_t deviceTray) {
    any = true;
    int at = PreferredIndex(deviceTray);
    // Keeps the smallest position. Trays 5 and then 3 have positions 2 and 0, so best ends at 0. A
    // tray without a position sets any but leaves best alone.
    if (at >= 0 && (best < 0 || at < best)) best = at;
  }
  std::uint32_t TrayCode() const {
    // With no ranked tray the code of device tray 3 is given, which is 1 in the common table.
    return BidiMapDeviceTray(best >= 0 ? kPreferredTrays[best] : kFallbackDeviceTray);
  }
};

bool Fetch::Trays() {
  // The answer to this event decides whether paper, media and flags are read at all; with 0, just
  // the presence items are set.
  UcfReadExtendedDataEvent extended{0};
  SeamSendEvent(ctx_, UcfEvReadExtendedData, &extended);
  bool details = extended.answer != 0;
  bool batch = CtxSeams().qstGetBatchInstQst != nullptr && CtxSeams().qstGetBatchInstQst(ctx_) != 0;

  DeviceList trays, papers, media, flags;
  ReadInfo(t_, session_, BidiInfoTrays, 0, trays);
  // An absent tray list is a success that ends the step here, before the function bits are set.
  if (trays.read != Read::Ok) return trays.read == Read::NotDelivered;
  if (details) {
    ReadInfo(t_, session_, BidiInfoTrayPaper, 0, papers);
    ReadInfo(t_, session_, BidiInfoTrayMedia, 0, media);
    ReadInfo(t_, session_, BidiInfoTrayFlags, 0, flags);
    for (const DeviceList* l : {&papers, &media, &flags}) {
      if (l->read == Read::Failed) return false;
      // Returns before any tray item is written: with one detail list undelivered, not even the
      // presence items are set.
      if (l->read == Read::NotDelivered) return true;
    }
    // Lists that do not cover every tray carry no details.
    if (papers.count < trays.count || media.count < trays.count || flags.count < trays.count) details = false;
  }
  if (details && !batch) SeamSendEvent(ctx_, UcfEvChapterTraysReset, nullptr);

  DefaultTrayList cover, insert, reverse;
  std::uint32_t chapterWords[3] = {};
  BYTE accumulator = 0;
  SettingsItem* mediaTypeItem = CtxFindItem(ctx_, item::kdmMediaType);
  for (std::uint32_t i = 0; i < trays.count; ++i) {
    std::uint32_t tray = trays.at(i);
    std::uint16_t presence = TrayItem(TrayFields, tray);
    // A tray the presence table does not know is skipped as a whole, defaults and chapter bits
    // included.
    if (presence == 0) continue;
    CtxSetItemValue(ctx_, presence, 1);
    if (!details) continue;

    std::uint32_t orientation = 0;
    std::uint16_t paperItemId = TrayItem(TrayPapers, tray);
    std::uint32_t paper = MapPaper(papers.at(i), &orientation);
    // A paper that the item's value mapping does not accept is stored as 0.
    if (!CtxIsValueMapped(ctx_, CtxFindItem(ctx_, paperItemId), paper)) paper = 0;
    CtxSetItemValue(ctx_, paperItemId, paper);
    BidiStoreItemValue(0, TrayItem(TrayOrients, tray), orientation, ctx_);

    std::uint32_t mediaCode = MapMedia(media.at(i));
    if (!CtxIsValueMapped(ctx_, mediaTypeItem, mediaCode)) mediaCode = 0;
    // Comes after the mapping test, so a refused media is replaced as well. Device media 0 maps to
    // 2048, then 0, and is stored as 1 unless the switch keeps it.
    if (mediaCode == 0 && !EnvTestFeatureBit(kFeatureKeepMediaZero)) mediaCode = 1;
    CtxSetItemValue(ctx_, TrayItem(TrayMedia, tray), mediaCode);

    std::uint32_t word = flags.at(i);
    std::uint16_t lockItem = TrayItem(TrayLocks, tray);
    // Stores the masked bit itself, which is 1 only if the mask is 1.
    CtxSetItemValue(ctx_, lockItem, word & kBidiTrayLocked);
    // A batch installation takes paper, media and lock from the device but none of the default
    // trays or chapter words.
    if (batch) continue;

    std::uint32_t code = BidiMapDeviceTray(tray);
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
      UcfChapterTrayFlagsEvent ask{word, kind, 0};
      SeamSendEvent(ctx_, UcfEvChapterTrayFlags, &ask);
      // Kinds 1 to 3 fill one word each, a bit per tray. The comparison rejects a tray without a
      // lock item, whose distance would be negative, and the remainder keeps the shift below 32.
      if (ask.answer != 0 && lockItem >= item::kdmTrayLock0) {
        chapterWords[kind - 1] |= 1u << ((lockItem - item::kdmTrayLock0) % 32);
      }
    }
    if (word & kBidiTrayCoverDefault) {
      // This value lasts until the loop ends, when the best ranked tray replaces it; the same
      // holds for the two other defaults below.
      CtxSetItemValue(ctx_, item::kdmCoverDefTray, code);
      cover.Add(tray);
    }
    if (word & kBidiTrayInsertDefault) {
      CtxSetItemValue(ctx_, item::kdmMPDefTray, code);
      insert.Add(tray);
    }
    if (word & kBidiTrayReverseCoverDefault) {
      CtxSetItemValue(ctx_, item::kdmReverseCoverDefTray, code);
      reverse.Add(tray);
    }
    UcfChapterTrayFlagsEvent ask{word, 0, 0};
    SeamSendEvent(ctx_, UcfEvChapterTrayFlags, &ask);
    if (ask.answer != 0) {
      // Hands out the address of the accumulator, so that the receiver can add its own function
      // bits.
      UcfChapterDefaultTrayEvent offer{word, code, &accumulator};
      SeamSendEvent(ctx_, UcfEvChapterDefaultTray, &offer);
    }
  }

  if (details && !batch) {
    // Written even when no tray was flagged, and then with the code of device tray 3. Whether the
    // device really named a default is told by the function bits below.
    CtxSetItemValue(ctx_, item::kdmCoverDefTray, cover.TrayCode());
    CtxSetItemValue(ctx_, item::kdmMPDefTray, insert.TrayCode());
    CtxSetItemValue(ctx_, item::kdmReverseCoverDefTray, reverse.TrayCode());
    if (cover.any) accumulator |= BidiFuncCover;
    if (insert.any) accumulator |= BidiFuncInsert;
    if (reverse.any) accumulator |= BidiFuncReverseCover;
    constexpr BYTE kChapterBits[3] = {BidiFuncChapter1, BidiFuncChapter2, BidiFuncChapter3};
    for (int k = 0; k < 3; ++k) {
      if (chapterWords[k] != 0) accumulator |= kChapterBits[k];
      // Adding k relies on the three separator items having consecutive ids.
      CtxSetItemValue(ctx_, static_cast<std::uint16_t>(item::kdmTrayChapterSep1 + k), chapterWords[k]);
    }
  }
  // Without details the accumulator is still 0 here, so the function bits are cleared in that case
  // too.
  CtxSetBidiFunc(ctx_, batch ? 0 : accumulator);
  return true;
}

// Clears the items of the lists a full query rebuilds.
void ClearQueriedItems(SettingsContext* ctx) {
  for (int row = 0; row < ctx->items->count; ++row) {
    SettingsItem* item = &ctx->items->rows[row];
    // Narrows the walk to the option and tray items before the slower list lookups; an item
    // outside this range is never cleared, even if a list names it.
    if (item->id < item::kdmSourceOptionTypeDuplex || item->id > item::kdmOutputOption4Type31) continue;
    for (int list : kClearedLists) {
      if (TblIsValueAllowedAt(list, static_cast<std::int32_t>(item->id))) {
        CtxWriteItemValue(ctx, item, 0);
        // An item in two lists is cleared once.
        break;
      }
    }
  }
}

// The model walk: the driver's lists of further models, then the device's
// model name against them (model check on) or the "Models" entry.
bool ModelAllowed(SettingsContext* ctx, const WCHAR* deviceModel, const WCHAR* modelsKey) {
  const WCHAR* iniPath = CtxGetDriverIniPath(ctx);
  const WCHAR* driver = CtxGetDriverName(ctx);
  bool check = BidiIsModelCheckOn(ctx) != 0;
  bool listFound = false;
  // Reads sections Models1, Models2 and so on until one has no entry for the driver, so the
  // numbering must not have gaps. With the check on, entries A and B and a device named B, the
  // second round answers true; a device named C ends at Models3 with false.
  for (int n = 1;; ++n) {
    WCHAR section[24];
    char narrow[24];
    std::snprintf(narrow, sizeof narrow, "Models%d", n);
    for (int i = 0; i < 24; ++i) section[i] = static_cast<WCHAR>(narrow[i]);
    WCHAR value[kBidiModelNameChars] = {};
    IniGetString(section, driver, u"", value, kBidiModelNameChars, iniPath);
    if (value[0] == 0) {
      if (n == 1) break;
      return false;
    }
    listFound = true;
    if (check && std::u16string_view(deviceModel) == std::u16string_view(value)) return true;
  }
  // Reached when there is no Models1 entry. The model is then refused only if the check is on and
  // the name differs from the "Models" entry.
  return !(check && !listFound && std::u16string_view(deviceModel) != std::u16string_view(modelsKey));
}

int QueryDevice(SettingsContext* ctx, std::uint32_t flags) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // Answers 1 although nothing was asked: the query is switched off, which is not a failure.
  if (EnvTestFeatureBit(kFeatureNoDeviceQuery)) {
    CtxSetBiDirect(ctx, 0);
    return 1;
  }
  // Also a success, but unlike the case above it leaves the bidirectional state untouched. Either
  // switch is enough.
  if ((EnvTestFeatureBit(kFeatureRemoteStatusOld) || EnvTestFeatureBit(kFeatureRemoteStatus)) &&
      BidiGetRemoteStatusMode(ctx) == 1) {
    return 1;
  }
  int answer = 0;
  // The order saves work: the ini switch first, then a trial open, and the full read last. The
  // trial opens and closes the device by itself, so the read opens it again.
  if (!BidiIsSupportedByIni(ctx)) {
    CtxSetBiDirect(ctx, 0);
    answer = 1;
  } else if (CtxIsBidiEnabled(ctx) && BidiCanOpenDevice(ctx, flags) && BidiFetchDeviceData(flags, ctx)) {
    BidiSaveFlag(ctx->printer, 1, ctx);
    BidiSaveFunc(ctx->printer, CtxGetBidiFunc(ctx), ctx);
    CtxSetBiDirect(ctx, 1);
    // After a good read the ini section is either removed, where the stored flag can be rewritten,
    // or saved, unless the server-client mode is 1.
    if (BidiCanRewriteStoredFlag(ctx)) {
      BidiDeleteIniSection(ctx);
    } else if (CtxGetServerClientMode(ctx) != 1) {
      BidiSaveIniSection(ctx);
    }
    answer = 1;
  } else {
    CtxSetBiDirect(ctx, 0);
  }
  // Only a failed query comes here. When the device is switched off by the ini, the old version
  // texts stay.
  if (answer == 0) {
    // The version texts are emptied.
    CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmSystemVersion), 0);
    CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmEmulationVersion), 0);
  }
  return answer;
}

}  // namespace

// RecordError passes its errors through this. Codes without a case of their own, access denied
// included, become Other.
BidiApiError BidiMapError(DWORD platformError) {
  switch (platformError) {
    case 14:
    case 56:
      return BidiApiError::NoMemory;
    case 10:
      return BidiApiError::Busy;
    case kErrorSemIsSet:
      return BidiApiError::None;
    default:
      return BidiApiError::Other;
  }
}

std::uint32_t BidiMapDeviceTray(std::uint32_t deviceTray) {
  return TblMapDeviceCode(TrayTableRows(TrayCodes), deviceTray);
}

// The pointer leads to a static table that the caller must not free; a null count is accepted.
const std::uint32_t* BidiPreferredTrays(int* count) {
  if (count != nullptr) *count = kPreferredCount;
  return kPreferredTrays;
}

int BidiIsSupportedByIni(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const WCHAR* path = CtxGetSettingsIniPath(ctx);
  if (!StrIsAbsolutePath(path)) return 0;
  // A missing key reads as 1, so support is on by default. Any value other than 1 counts as off.
  return IniGetInt(CtxGetLanguageSection(ctx), u"bIsBIDISupportForKVDL", 1, path) == 1 ? 1 : 0;
}

int BidiIsModelCheckOn(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const WCHAR* path = CtxGetSettingsIniPath(ctx);
  // Without an absolute settings path the check is off, so a model is not refused for its name
  // alone.
  if (!StrIsAbsolutePath(path)) return 0;
  return IniGetInt(CtxGetLanguageSection(ctx), u"bIsBIDISupportForKVDLModel", 1, path) == 1 ? 1 : 0;
}

// Opens the device just to see whether it is ready; on return it is closed and the library
// unloaded.
int BidiCanOpenDevice(SettingsContext* ctx, std::uint32_t flags) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  BidiLibrary library(ctx, flags);
  if (!library.ready()) return 0;
  OpenDevice device(library.table(), ctx);
  return device.ready() ? 1 : 0;
}

namespace {

// Open, model check, then the session's reads; the device is closed at the
// end.
int FetchWithTable(const BidiCallTable& table, const WCHAR* models, std::uint32_t flags, SettingsContext* ctx) {
  OpenDevice device(table, ctx);
  if (!device.ready()) return 0;
  WCHAR model[kBidiModelNameChars + 1] = {};
  if (!table.modelName(device.handle(), 0, model, kBidiModelNameChars)) {
    RecordError(ctx, GetLastError());
    return 0;
  }
  // Terminates the name whatever the device wrote; a name that fills the buffer loses its last
  // character.
  model[kBidiModelNameChars - 1] = 0;
  if (!ModelAllowed(ctx, model, models)) return 0;
  return BidiReadDevice(table, device.handle(), flags, ctx);
}

}  // namespace

int BidiReadDevice(const BidiCallTable& table, HANDLE device, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  Fetch fetch(table, ctx, device);
  bool light = (flags & kBidiQueryLight) != 0;
  if (!fetch.StartSession(light ? kBidiMaskLight : kBidiMaskFull)) return 0;
  // The light query reads two version texts and clears nothing, so it needs no copy of the record.
  if (light) {
    if (!fetch.SystemVersion()) return 0;
    fetch.Requests(false);
    return 1;
  }

  BYTE* record = CtxGetDeviceRecord(ctx);
  const std::uint32_t recordSize = CtxGetDeviceRecordSize();
  auto* copy = record != nullptr ? static_cast<BYTE*>(MemAllocZero(recordSize)) : nullptr;
  // Checked before anything is cleared, so running out of memory leaves the record as it was.
  if (copy == nullptr) return 0;
  std::memcpy(copy, record, recordSize);
  // Options and trays only ever set items to present, so items of removed equipment have to be
  // cleared first.
  ClearQueriedItems(ctx);
  // The first step that fails stops the rest. The steps share one session, and the requests follow
  // once all four have succeeded.
  bool ok = fetch.Trays() && fetch.Options() && fetch.Memory() && fetch.SystemVersion();
  if (ok) {
    SeamSendEvent(ctx, UcfEvDeviceQueryRead, nullptr);
    fetch.Requests(true);
    if (CtxSeams().syncSaveArea != nullptr) CtxSeams().syncSaveArea(ctx, 2, 1);
  } else {
    // Puts back the record's bytes, including the items cleared above, so a query that broke off
    // does not leave a half-filled record.
    std::memcpy(record, copy, recordSize);
  }
  MemFree(copy);
  return ok ? 1 : 0;
}

int BidiFetchDeviceData(std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  // The driver's "Models" entry, kept before the work area's buffer is reused.
  const WCHAR* modelsKey = CtxGetModelsKey(ctx);
  if (modelsKey == nullptr) return 0;
  WCHAR models[kModelsKeyChars] = {};
  // Copies at most one character less than the array holds; the zero-filled array supplies the
  // terminator.
  for (int i = 0; i + 1 < kModelsKeyChars && modelsKey[i] != 0; ++i) models[i] = modelsKey[i];
  BidiLibrary library(ctx, flags);
  if (!library.ready()) return 0;
  return FetchWithTable(library.table(), models, flags, ctx);
}

int BidiQueryDevice(SettingsContext* ctx) { return QueryDevice(ctx, kBidiQueryAllow9x); }

// The DEVMODE is not read; the call differs from BidiQueryDevice in its flag alone.
int BidiQueryDeviceInto(SettingsContext* ctx, const DEVMODEW*) { return QueryDevice(ctx, kBidiQueryInto); }

int BidiSetBiDirectFromIni(SettingsContext* ctx) {
  // Answers 1 in either case, so the result does not tell whether the bidirectional state was
  // turned on.
  CtxSetBiDirect(ctx, !EnvTestFeatureBit(kFeatureNoDeviceQuery) && BidiIsSupportedByIni(ctx) ? 1 : 0);
  return 1;
}

int BidiUpdateBiDirect(SettingsContext* ctx, int queryFlag) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // The flag stored with the printer decides in server-client mode 1 or when the ini holds no
  // flag; otherwise the ini flag does.
  bool on = CtxGetServerClientMode(ctx) == 1 || !BidiIsIniFlagPresent(ctx) ? BidiIsStoredFlagOn(ctx->printer, ctx) != 0
                                                                            : BidiIsIniFlagOn(ctx) != 0;
  if (on) {
    // A flag that is on does not settle it: the build switch and the ini can still turn the state
    // off, yet the answer stays 1.
    BidiSetBiDirectFromIni(ctx);
    return 1;
  }
  if (queryFlag) return BidiQueryDevice(ctx);
  CtxSetBiDirect(ctx, 0);
  return 0;
}

void BidiApplyDefaultInsertTrays(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  // A batch installation stores no default trays in Fetch::Trays, so there is nothing to carry
  // over.
  if (CtxSeams().qstGetBatchInstQst != nullptr && CtxSeams().qstGetBatchInstQst(ctx) != 0) return;
  // Call this after the query has stored the default trays, since their values are copied as they
  // stand. The one cover tray feeds both the front and the back cover.
  std::uint64_t cover = CtxGetItemValue(ctx, item::kdmCoverDefTray);
  CtxSetItemValue(ctx, item::kdmCoverInputTray, cover);
  CtxSetItemValue(ctx, item::kdmBackCoverInputTray, cover);
  CtxSetItemValue(ctx, item::kdmMPInputTray, CtxGetItemValue(ctx, item::kdmMPDefTray));
  CtxSetItemValue(ctx, item::kdmReverseCoverInputTray, CtxGetItemValue(ctx, item::kdmReverseCoverDefTray));
  CtxSetItemValue(ctx, item::wdmChapterTray, CtxGetItemValue(ctx, item::kdmChapterDefTray1));
}
