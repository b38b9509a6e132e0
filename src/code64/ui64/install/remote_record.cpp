// The remote-configuration record: loading the client, the server type,
// names a folder may hold, the transfer folder and its paths, the file table.
#include "code64/ui64/install/remote_record.h"

#include <cstring>
#include <string>
#include <string_view>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/modules/modules.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::EqualI;

// StrRemoveUnsafeChars drops what this matches, while RcfgIsPlainLeaf refuses the whole name:
// "a\b" becomes "ab" in the one and answers 0 in the other.
bool IsUnsafeChar(WCHAR c) {
  if (c < 0x20) return true;
  for (WCHAR u : std::u16string_view(u"\"*/<>?\\|:")) {
    if (c == u) return true;
  }
  return false;
}

bool IsDeviceName(std::u16string_view name) {
  // Only the part before the first dot counts, so "nul.tar.gz" is a device name just as "NUL" is;
  // without a dot the whole name is compared. "COM1" is caught by the four-character test below,
  // "COM10" is not.
  const std::u16string_view base = name.substr(0, name.find(u'.'));
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
    if (EqualI(base, device)) return true;
  }
  if (base.size() == 4 && (kvdl_text::StartsWithI(base, u"COM") || kvdl_text::StartsWithI(base, u"LPT")) &&
      base[3] >= u'1' && base[3] <= u'9') {
    return true;
  }
  return false;
}

int LoadFrom(RemoteConfigRecord* record, const WCHAR* dllPath) {
  if (record == nullptr || dllPath == nullptr || dllPath[0] == 0) return 0;
  HMODULE module = LoadLibraryW(dllPath);
  if (module == nullptr) return 0;
  for (const RemoteCallRow& row : kRemoteCallRows) {
    FARPROC proc = GetProcAddress(module, row.name);
    // All or nothing: one missing export gives the module back and clears the pointers already
    // stored, so none is left pointing into freed code. The module handle is stored only after the
    // last row, so RcfgUnloadClient cannot free it a second time.
    if (proc == nullptr) {
      FreeLibrary(module);
      std::memset(record->client, 0, sizeof record->client);
      return 0;
    }
    record->client[static_cast<int>(row.id)] = proc;
  }
  record->module = module;
  return 1;
}

// Needs the server printer name that RcfgGetServerType puts into the record, so the server type is
// asked before the handlers run.
int ImportFlagFile(const WCHAR* path, RemoteConfigRecord* record, SettingsContext* ctx) {
  const FlagFileImportRecord import{record->serverPrinterName};
  return BidiImportFlagsIni(path, &import, ctx);
}

// One table serves both directions: RcfgTransferFiles fetches each row's file and
// RcfgRunFileHandlers later passes the local copy to the handler. A file name here must be a plain
// leaf, or the whole transfer fails on it.
constexpr RemoteFileRow kFileTable[] = {
    {kBidiFlagFile, ImportFlagFile},
};

}  // namespace

// ---- The client ----

int RcfgLoadClient(RemoteConfigRecord* record, SettingsContext* ctx) {
  WCHAR path[kMaxPathChars] = {};
  BidiGetRemoteStatusDllPath(path, kMaxPathChars, ctx);
  return LoadFrom(record, path);
}

int RcfgLoadClientNoCtx(RemoteConfigRecord* record) {
  WCHAR path[kMaxPathChars] = {};
  // A path left empty ends in LoadFrom as 0, before any library is loaded.
  EnvMakeSystemPath(path, kMaxPathChars, kRemoteStatusDll);
  return LoadFrom(record, path);
}

int RcfgUnloadClient(RemoteConfigRecord* record) {
  // A null record is accepted because the scope's destructor calls this even when its allocation
  // gave nothing. Handle and pointers are cleared after the free, so a repeated call does nothing
  // more.
  if (record == nullptr) return 1;
  if (record->module != nullptr) FreeLibrary(record->module);
  record->module = nullptr;
  std::memset(record->client, 0, sizeof record->client);
  return 1;
}

RemoteRecordScope::RemoteRecordScope()
    : record_(static_cast<RemoteConfigRecord*>(MemAllocZero(sizeof(RemoteConfigRecord)))) {}

RemoteRecordScope::~RemoteRecordScope() {
  // The module handle lives in the record, so the client goes before the memory does.
  RcfgUnloadClient(record_);
  MemFree(record_);
}

int RcfgGetServerType(RemoteConfigRecord* record, const WCHAR* printerName, int* noTransfer) {
  if (noTransfer != nullptr) *noTransfer = 0;
  auto call = RcfgProc<QMGetServerTypeProc>(record, RemoteCall::GetServerType);
  if (call == nullptr || printerName == nullptr) return 0;
  std::memset(record->serverPrinterName, 0, sizeof record->serverPrinterName);
  const int answer =
      call(printerName, kRemoteNameBytes, kRemoteServerInfoBytes, record->serverPrinterName, record->serverInfo);
  // The client filled this buffer; the last character is forced to 0 because the name is used as a
  // terminated string from here on.
  record->serverPrinterName[kRemoteNameChars - 1] = 0;
  // Only the low byte is the type: an answer of 0x0113 leaves 0x13 = 19, which is then stored as
  // 17 with *noTransfer set to 1.
  BYTE type = static_cast<BYTE>(answer & 0xFF);
  if (type == RemoteServerNoTransfer) {
    type = RemoteServerConfigured;
    if (noTransfer != nullptr) *noTransfer = 1;
  }
  // The server's name of the printer becomes an ini section and the section
  // settings files are read from: only a plain name is taken.
  const bool served = type == RemoteServerConfigured || type == RemoteServerWithDevmode;
  if (served && RcfgIsPlainLeaf(record->serverPrinterName) == 0) {
    record->serverType = 0;
    return 0;
  }
  // Other types arrive here too, with their name unchecked, and also answer 1. The answer says
  // that the client was asked, not that a server configures the printer; RcfgClearServedPrinter
  // tests the type itself for that.
  record->serverType = type;
  StrWideToAnsiN(record->serverPrinterNameAnsi, sizeof record->serverPrinterNameAnsi, record->serverPrinterName,
                 kRemoteNameChars);
  return 1;
}

int RcfgClearServedPrinter(RemoteConfigRecord* record, SettingsContext* ctx) {
  if (record == nullptr || ctx == nullptr || RcfgLoadClient(record, ctx) == 0) return 0;
  const WCHAR* printerName = CtxGetPrinterName(ctx);
  int noTransfer = 0;
  if (RcfgGetServerType(record, printerName, &noTransfer) == 0) return 0;
  if (record->serverType != RemoteServerConfigured && record->serverType != RemoteServerWithDevmode) return 0;
  auto clear = RcfgProc<QMSaveInformationClearProc>(record, RemoteCall::SaveInformationClear);
  // The clear call stands first in the condition, so it also runs for a printer reported as 19,
  // with type 17 passed; the answer is then 0 all the same.
  return clear(printerName, record->serverType) == 0 && noTransfer == 0 ? 1 : 0;
}

// ---- Names ----

int StrRemoveUnsafeChars(WCHAR* text, int size) {
  if (text == nullptr || size <= 0) return 0;
  const std::u16string_view in = Bounded(text, static_cast<std::size_t>(size));
  // No terminator within size characters: the text is refused before anything is written.
  if (in.size() >= static_cast<std::size_t>(size)) return 0;
  std::u16string out;
  out.reserve(in.size());
  for (WCHAR c : in) {
    if (!IsUnsafeChar(c)) out.push_back(c);
  }
  return kvdl_text::PutText(text, static_cast<std::size_t>(size), out) ? 1 : 0;
}

int RcfgIsPlainLeaf(const WCHAR* name) {
  const std::u16string_view text = Bounded(name, kMaxPathChars);
  if (text.empty() || text.size() >= static_cast<std::size_t>(kMaxPathChars)) return 0;
  for (WCHAR c : text) {
    if (IsUnsafeChar(c)) return 0;
  }
  // Windows strips trailing dots and blanks from a file name, so "a.ini." would reach the file
  // "a.ini".
  if (text.back() == u'.' || text.back() == u' ') return 0;  // also "." and ".."
  return IsDeviceName(text) ? 0 : 1;
}

const WCHAR* RcfgPlainLeafOf(const WCHAR* path) {
  const std::u16string_view text = Bounded(path, kMaxPathChars);
  const std::size_t slash = text.rfind(u'\\');
  // A bare name without a backslash is refused as well; list values are expected to be paths.
  if (slash == std::u16string_view::npos) return nullptr;
  // While start is below slash, find stops at the last backslash at the latest, so end is never
  // npos. For "C:\kv\p.ini" the parts tested are "C:" and "kv", and the leaf is "p.ini".
  for (std::size_t start = 0; start < slash;) {
    std::size_t end = text.find(u'\\', start);
    const std::u16string_view part = text.substr(start, end - start);
    if (part == u"." || part == u"..") return nullptr;
    start = end + 1;
  }
  // The result points into the caller's path and lives only as long as that buffer.
  const WCHAR* leaf = path + slash + 1;
  return RcfgIsPlainLeaf(leaf) != 0 ? leaf : nullptr;
}

// ---- Paths ----

int RcfgGetTransferFolder(WCHAR* buf, int size, SettingsContext* ctx) {
  if (buf == nullptr || size <= 0) return 0;
  buf[0] = 0;
  const std::u16string_view name = Bounded(CtxGetPrinterName(ctx), kMaxPathChars);
  // A ':' or control character would make the folder another name's, or
  // a stream of a file: such a printer gets no transfer.
  for (WCHAR c : name) {
    if (c == u':' || c < 0x20) return 0;
  }
  WCHAR leaf[kMaxPathChars] = {};
  // The name is cleaned in a copy, the context's own stays as it is: "\\srv\laser" gives the
  // folder "srvlaser". A name with nothing usable left fails the leaf test.
  if (!kvdl_text::PutText(leaf, kMaxPathChars, name) || StrRemoveUnsafeChars(leaf, kMaxPathChars) == 0 ||
      RcfgIsPlainLeaf(leaf) == 0) {
    return 0;
  }
  WCHAR dir[kMaxPathChars] = {};
  if (CtxFindSettingsDir(dir, kMaxPathChars, ctx) <= 0) return 0;
  std::u16string path(Bounded(dir, kMaxPathChars));
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += leaf;
  return kvdl_text::PutPathResult(buf, size, path);
}

int RcfgGetTransferPath(WCHAR* buf, int size, const WCHAR* leaf, SettingsContext* ctx) {
  WCHAR folder[kMaxPathChars] = {};
  // The leaf is tested here for every caller, so the path names an entry directly in the transfer
  // folder. On failure the buffer is emptied, not left with old text.
  if (RcfgGetTransferFolder(folder, kMaxPathChars, ctx) == 0 || RcfgIsPlainLeaf(leaf) == 0) {
    if (buf != nullptr && size > 0) buf[0] = 0;
    return 0;
  }
  std::u16string path(Bounded(folder, kMaxPathChars));
  path += u'\\';
  path += Bounded(leaf, kMaxPathChars);
  return kvdl_text::PutPathResult(buf, size, path);
}

int RcfgGetTransferredIni(WCHAR* buf, int size, SettingsContext* ctx) {
  // The transferred ini has the same leaf name as the context's settings ini; only the folder
  // tells the two apart.
  return RcfgGetTransferPath(buf, size, StrGetLeafName(CtxGetSettingsIniPath(ctx)), ctx);
}

int RcfgFormatServerPath(WCHAR* buf, int size, const OSVERSIONINFOW& os, const WCHAR* leaf) {
  // Platform id 1 and the others share the older format.
  std::u16string path(os.dwMajorVersion > 4 ? u"%SystemDrive%\\_kvdl\\" : u"%SystemRoot%\\");
  // The variable stays unexpanded in the text, which RcfgTransferFile hands to the client as it
  // stands. The version must have been asked from the server first: a record still zeroed has
  // major version 0 and takes the "%SystemRoot%" form.
  path += Bounded(leaf, kMaxPathChars);
  return kvdl_text::PutPathResult(buf, size, path);
}

const RemoteFileRow* RcfgFileTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kFileTable / sizeof kFileTable[0]);
  return kFileTable;
}
