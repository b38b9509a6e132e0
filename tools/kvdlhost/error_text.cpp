// The standard wording of the Windows error codes the host can meet from the
// platform's file, registry, spooler, loader and profile calls.
#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"
#include "platform/gdi/engine_types.h"

namespace kvdlhost {
namespace {

// The loader's answer when a DLL's attach fails.
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

// Pairs one error code with its wording for the lookup in ErrorText. Both members are plain
// constants, so the whole table can be constexpr and needs no setup at start-up.
struct ErrorRow {
  // The lookup key, compared for equality. A second row with the same code would never be reached,
  // because the scan returns at the first match.
  DWORD code;
  // Points at a string literal, so nothing owns or frees it. It must not be null, since ErrorText
  // builds a std::string from it. The wording ends with its own full stop and leaves out the
  // number, which ErrorText appends.
  const char* text;
};

// The rows are not in strict numeric order: ERROR_FILE_TOO_LARGE (223) stands before
// ERROR_OUTOFMEMORY (14). A new row can go anywhere, but a binary search would need the table
// sorted first. ERROR_SUCCESS has no row.
constexpr ErrorRow kErrors[] = {
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_FILE_INVALID, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid Win32 application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is unknown."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
    {ERROR_PRINTER_ALREADY_EXISTS, "The printer already exists."},
    {ERROR_INVALID_PRINTER_COMMAND, "The printer command is invalid."},
    {ERROR_INVALID_DATATYPE, "The specified datatype is invalid."},
    {ERROR_INVALID_ENVIRONMENT, "The environment specified is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language ID cannot be found in the image file."},
    {ERROR_INVALID_FORM_NAME, "The specified form name is invalid."},
    {ERROR_INVALID_FORM_SIZE, "The specified form size is invalid."},
    {ERROR_PRINTER_DELETED, "The specified printer has been deleted."},
    {ERROR_INVALID_PRINTER_STATE, "The state of the printer is invalid."},
    {ERROR_SPL_NO_STARTDOC, "No StartDocPrinter call was issued."},
    {ERROR_BAD_DRIVER_LEVEL, "The system does not support the command requested."},
    {ERROR_BAD_USERNAME, "The specified username is invalid."},
};

}  // namespace

// Takes the code as an argument and does not read the thread's last error, so a caller must save
// that value before other calls can change it. An unlisted code still yields a usable message.
std::string ErrorText(DWORD error) {
  // Built before the search because both returns end with it. The number is unsigned decimal, so
  // an HRESULT-style value such as 0x80070005 appears as 2147942405. It also tells apart codes
  // with similar wording, such as the two for a full disk.
  std::string number = "(error " + std::to_string(error) + ")";
  // A linear scan is enough for a short table read when a message is being made. Code 5 gives
  // "Access is denied. (error 5)".
  for (const ErrorRow& row : kErrors)
    if (row.code == error) return std::string(row.text) + " " + number;
  // Reached when no row matches: code 0 gives "Unknown error (error 0)".
  return "Unknown error " + number;
}

// Hands the joined text to the one-argument Fail, which adds the "kvdlhost: " prefix and the
// newline, so `what` should carry neither these nor a closing colon. The result is kFailed
// whatever the error, so the Windows code survives only in the message. When "printer add" runs
// out of memory, main's handler prints "kvdlhost: printer add: out of memory: Not enough memory
// resources are available to process this command. (error 8)".
int Fail(const std::string& what, DWORD error) { return Fail(what + ": " + ErrorText(error)); }

}  // namespace kvdlhost
