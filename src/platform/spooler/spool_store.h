// The spooler's persistent state: printers, drivers and user forms, kept in
// one file <machine>/spooler/spool.dat. Readers take a shared flock on
// <machine>/spooler/spool.lock, writers an exclusive one; a write replaces
// the whole file through a temporary file and rename, so a reader never sees
// half a state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::spool {

struct DataValue {
  std::u16string key;   // "PrinterDriverData" for GetPrinterDataW
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// A user's own default DEVMODE for a printer (the printing preferences).
struct UserDevmode {
  std::u16string user;  // compared without regard to case
  std::vector<BYTE> devmode;
};

struct PrinterRecord {
  std::u16string name;        // compared without regard to case
  std::u16string serverName;  // "\\server" for a connection, else empty
  std::u16string target;      // a connection's server printer (local name)
  std::u16string shareName, portName, driverName, comment, location;
  std::u16string printProcessor, datatype, parameters;
  DWORD attributes = 0;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD status = 0;
  bool published = false;
  std::vector<BYTE> devmode;  // the stored DEVMODE (public and private part)
  std::vector<DataValue> data;
  // Each user's own default DEVMODE for the printer under this name.
  std::vector<UserDevmode> userDevmodes;
};

struct DriverRecord {
  std::u16string name;  // compared without regard to case
  std::u16string driverPath, dataFile, configFile, helpFile, monitorName, defaultDatatype;
  std::vector<std::u16string> dependentFiles;
};

struct FormRecord {
  std::u16string name;
  LONG cx = 0, cy = 0;
  RECTL area{};
};

struct SpoolState {
  // Raised by every write; a reader whose cached copy has the file's
  // generation need not read further.
  std::uint64_t generation = 0;
  std::vector<PrinterRecord> printers;
  std::vector<DriverRecord> drivers;
  std::vector<FormRecord> forms;  // forms added on the machine
};

// The file format (little-endian): "KVSPOOL1", the 64-bit generation, then
// counts and records; when any printer holds a user's DEVMODE, the printers'
// user DEVMODEs follow the forms (for each printer in order, a count and
// user/DEVMODE pairs), so a file written before they existed still reads;
// a text is a 32-bit unit count and UTF-16 units, a blob a 32-bit byte count
// and the bytes. Parse checks every count against the bytes left.
std::vector<BYTE> Serialize(const SpoolState& state);
bool Parse(const BYTE* data, std::size_t size, SpoolState& out);

using StateRef = std::shared_ptr<const SpoolState>;

// The current state, read under a shared lock; a missing file is an empty
// state. The last state read is kept and reused while the file's generation
// is unchanged; once the file is old enough for its stamp to be trusted, one
// fstat() of the file it was read from, still named and unchanged, reuses it
// without taking the lock. Null (last error ERROR_INVALID_DATA, ERROR_CANTREAD) when
// the file is damaged or unreadable.
StateRef Snapshot();
// A copy of the current state.
bool Read(SpoolState& out);
// Reads, lets change() edit the state under an exclusive lock and writes it
// back when change() answers ERROR_SUCCESS. Returns change()'s answer or the
// error of reading or writing.
DWORD Update(const std::function<DWORD(SpoolState&)>& change);

PrinterRecord* FindPrinter(SpoolState& s, std::u16string_view name);
const PrinterRecord* FindPrinter(const SpoolState& s, std::u16string_view name);
// The record whose printer data and driver a printer uses: a connection's
// server printer, else the printer itself; null when it is gone.
PrinterRecord* DataOwner(SpoolState& s, PrinterRecord& p);
const PrinterRecord* DataOwner(const SpoolState& s, const PrinterRecord& p);
const DriverRecord* FindDriver(const SpoolState& s, std::u16string_view name);
// The user's own default DEVMODE for a printer, or null when the user has
// none.
const std::vector<BYTE>* FindUserDevmode(const PrinterRecord& p, std::u16string_view user);

}  // namespace plat::spool
