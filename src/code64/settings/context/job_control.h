// Client of the job-control library of the driver package (QXOJC64.DLL in the
// driver directory), which keeps per-user job data outside the DEVMODE: user
// code, owner name, job password, user id, document name, telephone number
// and line, stored password and the three authentication fields. The client
// binds the library at the moment of use, asks it for interface 517, opens a
// session for the printer, moves attributes selected by a mask between the
// library and the context's items, and releases everything again.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/ucf_events.h"

inline constexpr const WCHAR* kJobControlDll = u"QXOJC64.DLL";
inline constexpr const char* kJobControlGetExport = "JCGetInterface";
inline constexpr const char* kJobControlDisposeExport = "JCDisposeInterface";

// Interface versions asked for, in order, ending with 0.
inline constexpr std::uint16_t kJcVersions[] = {517, 0};

// Results of the library the client tells apart.
inline constexpr std::uint32_t kJcNotSupported = 0x20000001;  // the attribute is not supported
inline constexpr std::uint32_t kJcNoValue = 13;                // a size query found no value

enum JcValueKind : std::uint32_t {
  JcKindText = 1,    // UTF-16 text, sizes in bytes
  JcKindNumber = 4,  // a 32-bit number
};

// The table of functions the library returns for interface 517 (slots in
// order; results are 0 on success).
struct JobControlInterface {
  std::uint32_t (*open)(const WCHAR* printerName, std::uint64_t* session);
  std::uint32_t (*close)(std::uint64_t session);
  std::uint32_t (*getAttribute)(std::uint64_t session, std::uint32_t attribute, std::uint32_t kind, void* buffer,
                                std::uint32_t size, std::uint32_t* needed);
  std::uint32_t (*setAttribute)(std::uint64_t session, std::uint32_t attribute, std::uint32_t kind,
                                const void* buffer, std::uint32_t size);
  std::uint32_t (*notify)(std::uint64_t session, std::uint32_t fieldId);
  std::uint32_t (*request)(std::uint64_t session, std::uint32_t code, const void* languageRecord);
  std::uint32_t (*bracket)(std::uint64_t session, std::uint32_t first, std::uint32_t second);
  std::uint32_t (*queryProperty)(std::uint64_t session, std::uint32_t property, std::uint32_t one,
                                 std::uint32_t four, void* buffer, std::uint32_t size, std::uint32_t* needed);
  std::uint32_t (*attributeFlags)(std::uint64_t session, std::uint32_t attribute, std::uint32_t* flags);
};
// The exports take the table untyped, as the library declares them.
using JcGetInterfaceProc = std::uint32_t (*)(std::uint32_t version, void** table);
using JcDisposeInterfaceProc = std::uint32_t (*)(void* table);

// ---- Attributes ----
// How an attribute's value is carried.
enum class JcValueForm : std::uint8_t {
  ItemText,     // the item's text, a buffer of item size x 2 bytes
  TelLine,      // the item's number as decimal text in 32 bytes
  DriverKind,   // the text "KVDL" in 32 bytes, written only
  DriverVersion,  // the text of wdmDriverVersion in 32 bytes, written only
  Language,     // the Windows language id of kdmLanguageID, 4 bytes, written only
};
struct JcAttributeRow {
  std::uint32_t attribute;
  std::uint32_t mask;
  std::uint16_t item;  // 0: none
  JcValueForm form;
};
inline constexpr int kJcAttributeCount = 14;
// The rows in the order every masked operation walks them.
const JcAttributeRow* JcGetAttributeTable();
const JcAttributeRow* JcFindAttribute(std::uint32_t attribute);
// The items that belong to one job or one user: the items the job-control
// attributes carry (user code, owner, passwords, user id, document name,
// telephone, authentication data) and every secret item. A context handed
// to another request never brings them along.
bool JcIsPerJobItem(std::uint16_t itemId);
// Every per-job item of the context back to what a new context holds: texts
// empty (wiped), the telephone line at its model default.
void JcForgetPerJobItems(SettingsContext* ctx);
// Mask bits of the authentication attributes 9 to 11 (build feature 0).
inline constexpr std::uint32_t kJcAuthMask = 0x3800;
inline constexpr std::uint32_t kJcAllMask = 0x3FFF;
// The text attribute 256 always carries.
inline constexpr const WCHAR* kJcDriverKindText = u"KVDL";
// The feature-module event that may adjust the driver version text before
// it goes out; its payload is JcVersionEvent.
inline constexpr std::uint32_t kJcVersionEvent = UcfEvJobVersionText;
using JcVersionEvent = UcfJobVersionTextEvent;

// ---- Operations ----
enum JcOperation : std::uint32_t {
  JcOpSessionRead = 0x100,    // read the masked attributes through the open session
  JcOpSessionWrite = 0x200,   // write them
  JcOpReset = 0x400,          // clear each masked item and write the cleared value
  JcOpOpen = 0x10004,         // connect and open; the session stays open
  JcOpOpenReadAll = 0x10010,  // connect, open, read all; the session stays open
  JcOpClose = 0x20008,        // close and disconnect
  JcOpClose2 = 0x20020,
  JcOpClearFlags = 0x30001,   // kdmUserCodeGet and kdmUserCodeDLL := 0
  JcOpRead = 0x30040,         // connect, open, read, close, disconnect
  JcOpWrite = 0x30080,        // connect, open, write, close, disconnect
};

// JcDispatch with JcOpRead / JcOpWrite.
std::uint32_t JcReadAttributes(SettingsContext* ctx, std::uint32_t mask);
std::uint32_t JcWriteAttributes(SettingsContext* ctx, std::uint32_t mask);
// The same when the job-control switch is on (it is in this build); else 0.
std::uint32_t JcReadAttributesIfEnabled(SettingsContext* ctx, std::uint32_t mask);
std::uint32_t JcWriteAttributesIfEnabled(SettingsContext* ctx, std::uint32_t mask);
// 0, or the first failure code of connect or open.
std::uint32_t JcDispatch(SettingsContext* ctx, std::uint32_t operation, std::uint32_t mask);

// 0, the platform's error code, or the library's result. Loads the library
// unless the state holds it; any failure unloads it again.
std::uint32_t JcConnect(JobControlState* state, SettingsContext* ctx);
// Whether the context's last connect found no library to load: its file
// missing or refusing to load (a library that loads but offers no interface
// does not count). A connect that follows at once finds the same.
bool JcLibraryWouldNotLoad(SettingsContext* ctx);
// Disposes the interface, unloads the library; the session field stays.
std::uint32_t JcDisconnect(JobControlState* state, SettingsContext* ctx);
// The library's result; 0 when nothing was to do.
std::uint32_t JcOpenPrinter(SettingsContext* ctx);
std::uint32_t JcClosePrinter(SettingsContext* ctx);
// Through the open session (0 without one). kJcNotSupported for an
// attribute without a readable item; ERROR_INVALID_DATA, reading nothing,
// when the library says the value needs more than 64 KiB (JcReadAttributeOnce
// then answers 0).
std::uint32_t JcReadAttribute(SettingsContext* ctx, std::uint32_t attribute);
std::uint32_t JcWriteAttribute(SettingsContext* ctx, std::uint32_t attribute, std::uint32_t operation);
// Property 9 of the session, bracketed by (2, 0) and (0, 2); 0 on failure.
std::uint32_t JcReadOptionFlags(JobControlInterface* iface, std::uint64_t session);

// The job-control library of the printer's own driver directory, loaded by
// its full path; null when the path does not fit or the library will not load.
HMODULE JcLoadPrinterLibrary(HANDLE printer);
// Asks the library for the versions of the list in order; 0 with the table
// and its version, or the last result (an answer of success without a table
// counts as not supported).
std::uint32_t JcAskInterface(JcGetInterfaceProc get, JobControlInterface** table, std::uint16_t* version);
// A self-contained session for callers without a context: the library of
// the printer's own driver directory, its interface (at least `minVersion`),
// a session opened for the printer's name; `use` runs on it, then the
// session, interface, library and printer information are released. 1 when
// `use` ran.
using JcSessionUse = void (*)(JobControlInterface* iface, std::uint64_t session, void* data);
int JcRunPrinterSession(HANDLE printer, std::uint16_t minVersion, JcSessionUse use, void* data);

// A self-contained read for callers without a session: the printer's own
// driver directory, its name, one attribute in the caller's value kind. The
// buffer must hold the attribute's size: 18 bytes for attributes 1, 3, 4, 7
// and 8, 34 for 2 and 5, 130 for 6, 258 for 9, 2 for any other. A longer
// value is cut, the last character being the terminator. 1 when read.
int JcReadAttributeOnce(HANDLE printer, std::uint32_t attribute, std::uint32_t kind, WCHAR* buffer);
// The byte size JcReadAttributeOnce uses for an attribute.
std::uint32_t JcOnceBufferBytes(std::uint32_t attribute);
