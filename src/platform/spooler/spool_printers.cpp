// Printers: GetPrinterW, SetPrinterW, AddPrinterW, DeletePrinter and
// printer connections. Each user may keep an own default DEVMODE for a
// printer (levels 8 and 9): level 2 shows it in place of the printer's.
// A connection "\\server\share" is a record of its own whose printer
// data, driver and settings are its server printer's.
#include <mutex>

#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/spooler/spool_handles.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat::spool {
namespace {

// A printer as seen through the name it was opened by.
struct PrinterView {
  // self is the record whose name was opened and owner the one that DataOwner found for it. They
  // must be the same object for a local printer, because connection() compares addresses; a view
  // built over a copied record would pass for a connection.
  const PrinterRecord& self;
  const PrinterRecord& owner;
  bool connection() const { return &self != &owner; }
  // The published state lives in a flag of its own and is merged in here. For a connection the
  // owner's bits are kept except that NETWORK replaces LOCAL: an owner with LOCAL and SHARED reads
  // as SHARED and NETWORK through the connection.
  DWORD attributes() const {
    DWORD a = owner.attributes | (owner.published ? PRINTER_ATTRIBUTE_PUBLISHED : 0);
    return connection() ? (a | PRINTER_ATTRIBUTE_NETWORK) & ~PRINTER_ATTRIBUTE_LOCAL : a;
  }
  // The calling user's own default DEVMODE under this name, or null.
  const std::vector<BYTE>* userDevmode() const { return FindUserDevmode(self, plat::CurrentUserName()); }
  // The DEVMODE the calling user starts from: their own when they set one,
  // else the printer's global one.
  const std::vector<BYTE>& defaultDevmode() const {
    // The result refers into the record, not to a copy, so it is good only as long as the spooler
    // state behind the view.
    const std::vector<BYTE>* own = userDevmode();
    return own ? *own : owner.devmode;
  }
};

// A PRINTER_INFO_8W or _9W: one DEVMODE pointer into the buffer.
BOOL PackDevmodeLevel(const std::vector<BYTE>* dm, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  // One struct serves both levels here and in SetPrinterW, which holds only while the two have the
  // same size.
  static_assert(sizeof(PRINTER_INFO_8W) == sizeof(PRINTER_INFO_9W));
  return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_9W), [&](Packer& pk, BYTE* out) {
    PRINTER_INFO_9W r{};
    // A null dm gives a null pDevMode, which is how level 9 says that the caller has set no
    // default of their own.
    r.pDevMode = dm ? reinterpret_cast<DEVMODEW*>(pk.Blob(*dm)) : nullptr;
    // out can be null, and then there is no record to write. The struct is built on the stack and
    // copied bytewise, so the caller's buffer needs no particular alignment.
    if (out) std::memcpy(out, &r, sizeof r);
  });
}


// Names come from the record that was opened, while settings come from its owner. A connection
// therefore reports its own "\\server\share" name with the server printer's driver, port and
// status.
BOOL PackPrinter(const PrinterView& v, DWORD level, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  const PrinterRecord& o = v.owner;
  switch (level) {
    case 1:
      return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_1W), [&](Packer& pk, BYTE* out) {
        PRINTER_INFO_1W r{};
        // An empty part still leaves its comma: printer "Office" with driver "Gen" and no location
        // gives "Office,Gen,".
        r.pDescription = pk.Text(v.self.name + u"," + o.driverName + u"," + o.location);
        r.pName = pk.Text(v.self.name);
        r.pComment = pk.Text(o.comment);
        if (out) std::memcpy(out, &r, sizeof r);
      });
    case 2:
      return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_2W), [&](Packer& pk, BYTE* out) {
        PRINTER_INFO_2W r{};
        r.pDevMode = reinterpret_cast<DEVMODEW*>(pk.Blob(v.defaultDevmode()));
        r.pServerName = pk.Text(v.self.serverName);
        r.pPrinterName = pk.Text(v.self.name);
        // A connection reports the share name it was added with, even if the owner's share name
        // has been changed since.
        r.pShareName = pk.Text(v.connection() ? v.self.shareName : o.shareName);
        r.pPortName = pk.Text(o.portName);
        r.pDriverName = pk.Text(o.driverName);
        r.pComment = pk.Text(o.comment);
        r.pLocation = pk.Text(o.location);
        r.pPrintProcessor = pk.Text(o.printProcessor);
        r.pDatatype = pk.Text(o.datatype);
        r.pParameters = pk.Text(o.parameters);
        r.Attributes = v.attributes();
        r.Priority = o.priority;
        r.DefaultPriority = o.defaultPriority;
        r.Status = o.status;
        // Jobs are counted under the owner's name, so a connection shows the length of the server
        // printer's queue.
        r.cJobs = JobCount(o.name);
        if (out) std::memcpy(out, &r, sizeof r);
      });
    case 4:
      return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_4W), [&](Packer& pk, BYTE* out) {
        PRINTER_INFO_4W r{};
        r.pPrinterName = pk.Text(v.self.name);
        r.pServerName = pk.Text(v.self.serverName);
        r.Attributes = v.attributes();
        if (out) std::memcpy(out, &r, sizeof r);
      });
    case 5:
      return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_5W), [&](Packer& pk, BYTE* out) {
        PRINTER_INFO_5W r{};
        r.pPrinterName = pk.Text(v.self.name);
        r.pPortName = pk.Text(o.portName);
        r.Attributes = v.attributes();
        // Both timeouts are the same for every printer; no field of the record feeds them.
        r.DeviceNotSelectedTimeout = 15000;
        r.TransmissionRetryTimeout = 45000;
        if (out) std::memcpy(out, &r, sizeof r);
      });
    case 7:
      return PackInto(buf, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_7W), [&](Packer&, BYTE* out) {
        PRINTER_INFO_7W r{};
        r.dwAction = o.published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
        if (out) std::memcpy(out, &r, sizeof r);
      });
    case 8:
      // This is the global DEVMODE even for a user who has their own, unlike level 2. The pointer
      // passed is never null, whereas the one for level 9 can be.
      return PackDevmodeLevel(&o.devmode, buf, cbBuf, pcbNeeded);
    case 9:
      return PackDevmodeLevel(v.userDevmode(), buf, cbBuf, pcbNeeded);
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
}

// Turns a null string into an empty one. SetLevel2 uses it for the fields that a null pointer
// clears.
std::u16string Or(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Applies a PRINTER_INFO_2W to the printer behind a handle name.
DWORD SetLevel2(SpoolState& s, const std::u16string& handleName, const PRINTER_INFO_2W& in,
                std::u16string& renamedTo) {
  PrinterRecord* self = FindPrinter(s, handleName);
  if (!self) return ERROR_INVALID_PRINTER_NAME;
  PrinterRecord* o = DataOwner(s, *self);
  if (!o) return ERROR_INVALID_PRINTER_NAME;
  // Everything that can be refused is checked before the first assignment to a record, so an error
  // return leaves the state as it was. Keep new checks above the rename.
  std::vector<BYTE> dm;
  if (in.pDevMode) {
    dm = CopyDevmode(in.pDevMode);
    // An empty copy means that the DEVMODE was not accepted, which is why a null pDevMode has to
    // be told apart beforehand.
    if (dm.empty()) return ERROR_INVALID_PARAMETER;
  }
  if (in.pDriverName && !FindDriver(s, in.pDriverName)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  // A local printer may be renamed; a connection keeps its name.
  if (self == o && in.pPrinterName && !WEqualI(in.pPrinterName, o->name)) {
    // Only a name that differs by more than case gets here; a change of case alone is not a rename
    // and the old spelling stays.
    if (!ValidPrinterName(in.pPrinterName)) return ERROR_INVALID_PRINTER_NAME;
    if (FindPrinter(s, in.pPrinterName)) return ERROR_PRINTER_ALREADY_EXISTS;
    // Connections find their printer by name, so their targets must follow the rename. This has to
    // run while o->name still holds the old name, since that is what the targets are compared
    // with.
    for (auto& p : s.printers)
      if (WEqualI(p.target, o->name)) p.target = in.pPrinterName;
    o->name = in.pPrinterName;
    renamedTo = o->name;
  }
  // A null driver, port, print processor or datatype keeps the stored value, but a null share
  // name, comment, location or parameters string clears it. A caller changing one field should
  // therefore start from what GetPrinterW returned: passing just a new comment would also wipe the
  // location.
  if (in.pDriverName) o->driverName = in.pDriverName;
  if (in.pPortName) o->portName = in.pPortName;
  o->shareName = Or(in.pShareName);
  o->comment = Or(in.pComment);
  o->location = Or(in.pLocation);
  if (in.pPrintProcessor) o->printProcessor = in.pPrintProcessor;
  if (in.pDatatype) o->datatype = in.pDatatype;
  o->parameters = Or(in.pParameters);
  if (!dm.empty()) o->devmode = std::move(dm);
  // The record is the real printer even when the handle is a connection's. Writing back attributes
  // read through a connection would bring NETWORK without LOCAL, so both are forced here.
  // PUBLISHED is dropped because the published flag holds it and level 7 changes it.
  o->attributes = (in.Attributes & ~(PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_PUBLISHED)) |
                  PRINTER_ATTRIBUTE_LOCAL;
  o->priority = in.Priority;
  o->defaultPriority = in.DefaultPriority;
  return ERROR_SUCCESS;
}

// Level 8 sets the printer's global default DEVMODE, which becomes the
// caller's again (their own is dropped); level 9 sets the caller's own
// default, which no other user sees, or drops it when pDevMode is null.
DWORD SetDefaultDevmode(SpoolState& s, const std::u16string& handleName, DWORD level, const DEVMODEW* in) {
  PrinterRecord* self = FindPrinter(s, handleName);
  PrinterRecord* o = self ? DataOwner(s, *self) : nullptr;
  if (!o) return ERROR_INVALID_PRINTER_NAME;
  std::vector<BYTE> dm;
  if (in) {
    dm = CopyDevmode(in);
    if (dm.empty()) return ERROR_INVALID_PARAMETER;
  } else if (level == 8) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::u16string user = plat::CurrentUserName();
  // The caller's own default hangs on the name that was opened, so a connection and its server
  // printer can hold different ones for the same user. Removing the old entry first keeps at most
  // one per user; for level 9 with a null pDevMode this removal is the whole job.
  std::erase_if(self->userDevmodes, [&](const UserDevmode& u) { return WEqualI(u.user, user); });
  // The global default goes to the owner, so setting it through a connection changes the server
  // printer.
  if (level == 8) o->devmode = std::move(dm);
  else if (!dm.empty()) self->userDevmodes.push_back({user, std::move(dm)});
  return ERROR_SUCCESS;
}

}  // namespace

// Accepts 1 to 220 characters: a name of 220 passes, one of 221 does not. Barring the backslash
// keeps printer names apart from "\\server\share" connection names, and barring the comma keeps
// the name separable in the level 1 description.
bool ValidPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > 220) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == u'\\' || c == u',') return false;
  return true;
}

}  // namespace plat::spool

using namespace plat::spool;

static BOOL GetPrinterWBody(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  // self and owner point into the state that s holds, so s must live until PackPrinter has copied
  // everything out.
  StateRef s;
  const PrinterRecord* self = HandlePrinter(*h, s);
  if (!self) return FALSE;
  const PrinterRecord* owner = DataOwner(*s, *self);
  if (!owner) return Fail(ERROR_INVALID_PRINTER_NAME);
  return PackPrinter(PrinterView{*self, *owner}, Level, pPrinter, cbBuf, pcbNeeded);
}

static BOOL SetPrinterWBody(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  (void)Command;
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (Level != 2 && Level != 7 && Level != 8 && Level != 9) return Fail(ERROR_INVALID_LEVEL);
  if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
  // A user's own defaults are theirs to set with any handle; everything
  // else changes the printer for all.
  if (Level != 9 && !(h->granted & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  std::u16string renamedTo;
  DWORD rc;
  if (Level == 8 || Level == 9) {
    PRINTER_INFO_9W in;
    // Only the struct is copied; the pointers in it still lead to the caller's memory, which is
    // read before this call returns.
    std::memcpy(&in, pPrinter, sizeof in);
    rc = Update([&](SpoolState& s) { return SetDefaultDevmode(s, h->name, Level, in.pDevMode); });
  } else if (Level == 2) {
    PRINTER_INFO_2W in;
    std::memcpy(&in, pPrinter, sizeof in);
    rc = Update([&](SpoolState& s) { return SetLevel2(s, h->name, in, renamedTo); });
  } else {
    PRINTER_INFO_7W in;
    std::memcpy(&in, pPrinter, sizeof in);
    // The published flag belongs to the owner, so publishing through a connection publishes the
    // server printer. DSPRINT_UPDATE succeeds without changing the record.
    rc = Update([&](SpoolState& s) -> DWORD {
      PrinterRecord* self = FindPrinter(s, h->name);
      PrinterRecord* o = self ? DataOwner(s, *self) : nullptr;
      if (!o) return ERROR_INVALID_PRINTER_NAME;
      switch (in.dwAction) {
        case DSPRINT_PUBLISH:
        case DSPRINT_REPUBLISH: o->published = true; return ERROR_SUCCESS;
        case DSPRINT_UNPUBLISH: o->published = false; return ERROR_SUCCESS;
        case DSPRINT_UPDATE: return ERROR_SUCCESS;
        default: return ERROR_INVALID_PARAMETER;
      }
    });
  }
  if (rc != ERROR_SUCCESS) return Fail(rc);
  // The handle finds its printer by name, so it must take the new one or its next call would look
  // for a printer that is gone. A valid name is never empty, so an empty renamedTo means there was
  // no rename.
  if (!renamedTo.empty()) h->name = renamedTo;
  return TRUE;
}

static HANDLE AddPrinterWBody(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  // Printers are added on this machine only: a null or empty server name passes, and other values
  // are refused.
  if (pName && *pName) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!plat::CurrentUserIsAdmin()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  PRINTER_INFO_2W in;
  std::memcpy(&in, pPrinter, sizeof in);
  if (!in.pPrinterName || !ValidPrinterName(in.pPrinterName)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  // The port and driver are required here because SetLevel2 treats a null in either as "keep the
  // old value", and a new printer has none to keep.
  if (!in.pPortName || !*in.pPortName || !in.pDriverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = in.pPrinterName;
  DWORD rc = Update([&](SpoolState& s) -> DWORD {
    // The name and driver are looked up inside the update, against the same state that the record
    // is then added to.
    if (FindPrinter(s, name)) return ERROR_PRINTER_ALREADY_EXISTS;
    if (!FindDriver(s, in.pDriverName)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    std::vector<BYTE> dm;
    if (in.pDevMode) {
      dm = CopyDevmode(in.pDevMode);
      if (dm.empty()) return ERROR_INVALID_PARAMETER;
    }
    PrinterRecord p;
    p.name = name;
    // Set before SetLevel2 runs, which replaces them when the caller names others and leaves them
    // when the caller passes null.
    p.printProcessor = u"winprint";
    p.datatype = u"RAW";
    // The record has to be in the list first, because SetLevel2 finds it by name. As that name
    // equals in.pPrinterName, the rename branch is not taken and unused stays empty.
    s.printers.push_back(std::move(p));
    std::u16string unused;
    PRINTER_INFO_2W fields = in;
    // The DEVMODE was already checked and copied above, so SetLevel2 is told to leave it alone and
    // the copy is moved in afterwards. SetLevel2 adds no records, so back() is still the new
    // printer.
    fields.pDevMode = nullptr;
    DWORD r = SetLevel2(s, name, fields, unused);
    s.printers.back().devmode = std::move(dm);
    return r;
  });
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &all)) return nullptr;
  // The driver sets the new printer up; a driver that refuses leaves no
  // printer behind.
  if (!NotifyPrinterEvent(name, PRINTER_EVENT_INITIALIZE, 0)) {
    // Saved first because the update and ClosePrinter may replace the last error. If the driver
    // left none, ERROR_INVALID_FUNCTION is reported, so a failure never comes with error 0.
    DWORD err = GetLastError();
    Update([&](SpoolState& s) -> DWORD {
      std::erase_if(s.printers, [&](const PrinterRecord& p) { return plat::WEqualI(p.name, name); });
      return ERROR_SUCCESS;
    });
    ClosePrinter(h);
    SetLastError(err ? err : ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // A driver that gives no default leaves the printer without a DEVMODE.
  SetDriverDefaultDevmode(name);
  return h;
}

static BOOL DeletePrinterBody(HANDLE hPrinter) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!(h->granted & DELETE)) return Fail(ERROR_ACCESS_DENIED);
  StateRef s;
  const PrinterRecord* p = HandlePrinter(*h, s);
  if (!p) return FALSE;
  if (!p->target.empty()) return Fail(ERROR_INVALID_PARAMETER);  // a connection: DeletePrinterConnectionW
  // The driver hears of the deletion while the printer is still in the store. Its answer is not
  // looked at, so unlike in AddPrinterW it cannot refuse.
  NotifyPrinterEvent(h->name, PRINTER_EVENT_DELETE, 0);
  DWORD rc = Update([&](SpoolState& st) -> DWORD {
    auto n = std::erase_if(st.printers, [&](const PrinterRecord& r) { return plat::WEqualI(r.name, h->name); });
    // Nothing erased means that the printer went away between the lookup above and this update.
    return n ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
  });
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

static BOOL AddPrinterConnectionWBody(LPWSTR pName) {
  // "\\server\share": both parts present, nothing after the share.
  std::u16string name = pName ? pName : u"";
  // The search starts behind the two leading backslashes. In "\\srv\laser" it finds index 5,
  // giving server "\\srv" and share "laser". An index of 2 means an empty server, and a backslash
  // in last place means an empty share.
  std::size_t slash = name.size() > 2 ? name.find(u'\\', 2) : std::u16string::npos;
  if (name.rfind(u"\\\\", 0) != 0 || slash == std::u16string::npos || slash == 2 || slash + 1 >= name.size() ||
      name.find(u'\\', slash + 1) != std::u16string::npos)
    return Fail(ERROR_INVALID_PRINTER_NAME);
  std::u16string server = name.substr(0, slash), share = name.substr(slash + 1);
  bool added = false;
  DWORD rc = Update([&](SpoolState& s) -> DWORD {
    // An existing connection counts as success but leaves added false, so the driver is not told
    // again and a refusal can never remove a connection that was there before.
    if (FindPrinter(s, name)) return ERROR_SUCCESS;
    const PrinterRecord* owner = nullptr;
    // Records with a target are skipped, so a connection always points at a real printer and never
    // at another connection. Printers without a share name cannot match.
    for (const auto& p : s.printers)
      if (p.target.empty() && !p.shareName.empty() && plat::WEqualI(p.shareName, share)) owner = &p;
    if (!owner) return ERROR_INVALID_PRINTER_NAME;
    PrinterRecord c;
    c.name = name;
    c.serverName = server;
    c.shareName = share;
    // The name is copied before push_back, which may move the records and leave owner dangling.
    c.target = owner->name;
    s.printers.push_back(std::move(c));
    added = true;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return Fail(rc);
  if (added && !NotifyPrinterEvent(name, PRINTER_EVENT_ADD_CONNECTION, 0)) {
    DWORD err = GetLastError();
    Update([&](SpoolState& s) -> DWORD {
      std::erase_if(s.printers, [&](const PrinterRecord& p) { return plat::WEqualI(p.name, name); });
      return ERROR_SUCCESS;
    });
    return Fail(err ? err : ERROR_INVALID_FUNCTION);
  }
  return TRUE;
}

static BOOL DeletePrinterConnectionWBody(LPWSTR pName) {
  if (!pName) return Fail(ERROR_INVALID_PRINTER_NAME);
  std::u16string name = pName;
  SpoolState s;
  if (!Read(s)) return FALSE;
  const PrinterRecord* c = FindPrinter(s, name);
  if (!c || c->target.empty()) return Fail(ERROR_INVALID_PRINTER_NAME);
  // c points into the local copy s, so it stays good while the driver is told and the store is
  // updated.
  NotifyPrinterEvent(c->name, PRINTER_EVENT_DELETE_CONNECTION, 0);
  DWORD rc = Update([&](SpoolState& st) -> DWORD {
    // The target is tested again so that a local printer of this name would not be erased. A
    // connection that has gone in the meantime still counts as success, unlike in DeletePrinter.
    std::erase_if(st.printers, [&](const PrinterRecord& p) { return !p.target.empty() && plat::WEqualI(p.name, name); });
    return ERROR_SUCCESS;
  });
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

namespace plat {

// Lists local printers and connections alike. An empty list can mean no printers or a failed read;
// the two differ only in *error, which may be null when the caller does not care.
std::vector<std::u16string> SpoolPrinterNames(DWORD* error) {
  std::vector<std::u16string> names;
  spool::SpoolState s;
  bool ok = spool::Read(s);
  if (ok)
    for (const auto& p : s.printers) names.push_back(p.name);
  if (error) *error = ok ? DWORD{ERROR_SUCCESS} : GetLastError();
  return names;
}

}  // namespace plat

// The calls run out of memory as Windows' do: failure and ERROR_NOT_ENOUGH_MEMORY, never an exception.
extern "C" BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  // The bodies build strings and vectors, which can throw when memory runs out. The first argument
  // is what the caller gets back in that case.
  return plat::ApiEdge<BOOL>(FALSE, [&] { return GetPrinterWBody(hPrinter, Level, pPrinter, cbBuf, pcbNeeded); });
}

extern "C" BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return SetPrinterWBody(hPrinter, Level, pPrinter, Command); });
}

extern "C" HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  // Failure is a null handle here, as in AddPrinterWBody, and not INVALID_HANDLE_VALUE.
  return plat::ApiEdge<HANDLE>(nullptr, [&] { return AddPrinterWBody(pName, Level, pPrinter); });
}

extern "C" BOOL DeletePrinter(HANDLE hPrinter) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return DeletePrinterBody(hPrinter); });
}

extern "C" BOOL AddPrinterConnectionW(LPWSTR pName) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return AddPrinterConnectionWBody(pName); });
}

extern "C" BOOL DeletePrinterConnectionW(LPWSTR pName) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return DeletePrinterConnectionWBody(pName); });
}
