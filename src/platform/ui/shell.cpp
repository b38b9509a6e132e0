// Shell folders of the machine and the user, and the system message texts.
#include <array>
#include <cstring>

#include "platform/files/files.h"
#include "platform/lasterror.h"
#include "platform/memory.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/ui/shell.h"
#include "platform/ui/themes.h"

namespace {

// Answers two lookups: a CSIDL becomes a folder path, and a system error code becomes its English
// text. SHGetFolderPathW takes the path from FolderOf, has MakeFolders build it when the create
// flag is set, and then checks the disk to choose its result. FormatMessageW searches kSystemTexts
// and copies the text either into the caller's buffer or into a block it allocates. The two share
// no state; the first reports refusals through its HRESULT, the second through a zero return and
// the last error.
struct MessageRow {
  DWORD code;
  const char16_t* text;
};
// Rows are found by code, so their order does not matter. The texts carry no line end, because
// FormatMessageW appends it.
constexpr std::array kSystemTexts{
    MessageRow{ERROR_SUCCESS, u"The operation completed successfully."},
    MessageRow{ERROR_INVALID_FUNCTION, u"Incorrect function."},
    MessageRow{ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    MessageRow{ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    MessageRow{ERROR_ACCESS_DENIED, u"Access is denied."},
    MessageRow{ERROR_INVALID_HANDLE, u"The handle is invalid."},
    MessageRow{ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    MessageRow{ERROR_INVALID_DATA, u"The data is invalid."},
    MessageRow{ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    MessageRow{ERROR_SHARING_VIOLATION,
               u"The process cannot access the file because it is being used by another process."},
    MessageRow{ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    MessageRow{ERROR_NOT_SUPPORTED, u"The request is not supported."},
    MessageRow{ERROR_FILE_EXISTS, u"The file exists."},
    MessageRow{ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    MessageRow{ERROR_DISK_FULL, u"There is not enough space on the disk."},
    MessageRow{ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    MessageRow{ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    MessageRow{ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    MessageRow{ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown."},
    MessageRow{ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
};

// The folder of a CSIDL, or empty for one this machine does not know.
std::u16string FolderOf(int csidl) {
  std::u16string profile = plat::UserProfileDirectory(plat::CurrentUserName());
  switch (csidl) {
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_APPDATA: return profile + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return profile + u"\\AppData\\Local";
    case CSIDL_PROFILE: return profile;
    case CSIDL_COMMON_APPDATA: return u"C:\\ProgramData";
    case CSIDL_WINDOWS: return plat::WindowsDirectory();
    case CSIDL_SYSTEM: return plat::SystemDirectory();
    case CSIDL_PROGRAM_FILES: return plat::ProgramFilesDirectory();
    // The empty result is what SHGetFolderPathW turns into E_INVALIDARG.
    default: return {};
  }
}

// Makes a folder and the folders above it.
void MakeFolders(const std::u16string& path) {
  // The search starts at index 3, past the root "C:\", so the first prefix made is a real folder.
  // Results are ignored: a prefix that already exists simply fails to be created, and the caller
  // checks the final folder itself.
  for (std::size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  // The last folder has no backslash after it, so the loop never makes it. For C:\ProgramData the
  // loop finds nothing and this call does all the work.
  CreateDirectoryW(path.c_str(), nullptr);
}

}  // namespace

extern "C" HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // Emptied first, so a refused request leaves an empty string in the caller's buffer.
  path[0] = 0;
  // The flag shares the integer with the folder number: 0x801A becomes 0x001A, CSIDL_APPDATA.
  // Other extra bits stay and end in the default case.
  std::u16string folder = FolderOf(csidl & ~CSIDL_FLAG_CREATE);
  // The path must be shorter than MAX_PATH so that the terminator still fits.
  if (folder.empty() || folder.size() >= MAX_PATH) return E_INVALIDARG;
  if (csidl & CSIDL_FLAG_CREATE) MakeFolders(folder);
  std::copy(folder.begin(), folder.end(), path);
  path[folder.size()] = 0;
  // Asked after MakeFolders, so a folder just created gives S_OK and one that could not be made
  // gives S_FALSE. A plain file of that name also gives S_FALSE.
  DWORD a = GetFileAttributesW(folder.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? S_OK : 1 /* S_FALSE */;
}

extern "C" DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // The system table must be the sole source: adding the string or module flag is refused even
  // when the system flag is set.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      !buffer)
    return plat::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
  const char16_t* found = nullptr;
  for (const MessageRow& row : kSystemTexts)
    if (row.code == messageId) found = row.text;
  if (!found) return plat::FailWith(ERROR_MR_MID_NOT_FOUND, DWORD{0});
  std::u16string text = std::u16string(found) + u"\r\n";
  // Counts the terminator, which c_str() supplies to the copies below. "Access is denied." has 17
  // characters, 19 with CR LF, so 40 bytes are copied and 19 is returned.
  std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // buffer is really a pointer to the caller's pointer.
    auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, bytes));
    // The caller's pointer has not been written at this point, so it keeps its old value on
    // failure.
    if (!out) return plat::FailWith(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    std::memcpy(out, text.c_str(), bytes);
    *reinterpret_cast<LPWSTR*>(buffer) = out;
    return static_cast<DWORD>(text.size());
  }
  // Equality is refused too, since the terminator needs a place: a text of 19 characters needs a
  // size of at least 20. Nothing is written to a buffer that is too small.
  if (size <= text.size()) return plat::FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
  std::memcpy(buffer, text.c_str(), bytes);
  return static_cast<DWORD>(text.size());
}
