// Symbolic and hard links of the machine (links.h) and the information of an
// open handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/files/links.h"
#include "platform/lasterror.h"
#include "platform/sync/clock.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat::detail {

// Uses lstat, which looks at the name itself, so a link whose target is gone still counts; a
// failed lookup answers false.
bool IsSymbolicLink(const std::string& host) {
  struct stat lst;
  return lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
}

// FILE_ATTRIBUTE_NORMAL is valid only on its own, so it goes when the link bit comes in: 0x80
// becomes 0x400, while a folder's 0x10 becomes 0x410.
DWORD WithLinkBits(DWORD attributes, bool link) {
  if (!link) return attributes;
  return (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}

}  // namespace plat::detail

using namespace plat::detail;

namespace {

// Whether a Windows path names its drive or share (and is not relative).
bool AbsoluteWindowsPath(std::u16string_view p) {
  if (p.size() >= 2 && (p[0] == u'\\' || p[0] == u'/') && (p[1] == u'\\' || p[1] == u'/')) return true;
  // A bare "C:" or a drive-relative "C:name" fails this test; "C:\name" passes.
  return p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
}

}  // namespace

// The directory flag is accepted but has no further effect, since a host link does not record
// whether it leads to a file or a folder.
extern "C" BOOLEAN CreateSymbolicLinkW(LPCWSTR symlinkFileName, LPCWSTR targetFileName, DWORD flags) {
  return plat::ApiEdge<BOOLEAN>(FALSE, [&]() -> BOOLEAN {
    if (!symlinkFileName || !targetFileName || !*targetFileName ||
        (flags & ~(SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)))
      return Fail(ERROR_INVALID_PARAMETER);
    // Tested before either path is mapped, so a caller without the right gets this error whatever
    // the paths are.
    if (!(flags & SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) && !plat::CurrentUserIsAdmin())
      return Fail(ERROR_PRIVILEGE_NOT_HELD);
    std::string linkHost, targetHost;
    if (!MapFilePath(symlinkFileName, linkHost)) return FALSE;
    // A relative target is taken from the link's folder.
    std::u16string target(targetFileName);
    // For link C:\a\l and target ..\b this gives C:\a\..\b, which is then mapped like any other
    // path. A link name without a slash leaves the target as it was.
    if (!AbsoluteWindowsPath(target)) {
      std::u16string link(symlinkFileName);
      std::size_t slash = link.find_last_of(u"\\/");
      target = (slash == std::u16string::npos ? std::u16string() : link.substr(0, slash + 1)) + target;
    }
    if (!MapFilePath(target.c_str(), targetHost)) return FALSE;
    struct stat lst;
    // With lstat, a link that leads nowhere also counts as an existing name.
    if (lstat(linkHost.c_str(), &lst) == 0) return Fail(ERROR_ALREADY_EXISTS);
    // The host link is relative, so the machine folder may move.
    std::filesystem::path folder = std::filesystem::path(linkHost).parent_path();
    // Computed from the text of the two paths alone: a link in /m/c/a to /m/c/b/t holds ../b/t.
    std::string content = std::filesystem::path(targetHost).lexically_relative(folder).string();
    if (content.empty()) return Fail(ERROR_INVALID_PARAMETER);
    if (symlink(content.c_str(), linkHost.c_str()) != 0) return Fail(ErrnoError(errno, linkHost));
    return TRUE;
  });
}

extern "C" BOOL CreateHardLinkW(LPCWSTR fileName, LPCWSTR existingFileName, LPSECURITY_ATTRIBUTES) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::string newHost, oldHost;
    if (!MapFilePath(existingFileName, oldHost) || !MapFilePath(fileName, newHost)) return FALSE;
    struct stat st;
    // Follows links, so a link to a file passes the next test and a link to a folder is refused.
    if (stat(oldHost.c_str(), &st) != 0) return Fail(ErrnoError(errno, oldHost));
    if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // AT_SYMLINK_FOLLOW gives the new name to the target file rather than to the link. linkat
    // never replaces a name, so EEXIST serves as the existence check.
    if (linkat(AT_FDCWD, oldHost.c_str(), AT_FDCWD, newHost.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == EXDEV ? ERROR_NOT_SAME_DEVICE : ErrnoError(errno, newHost));
    return TRUE;
  });
}

extern "C" BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    FileObject* f = FileFromHandle(file);
    if (!f) return FALSE;
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(f->fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
    ObjectInfo oi;
    // A handle on the link itself takes no stored attributes; otherwise they are looked up by host
    // path and inode.
    InfoOf(f->host, f->fd, st, f->link ? StoredAttributes{} : LoadStored(f->host, st.st_ino), oi);
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = WithLinkBits(oi.attributes, f->link);
    info->ftCreationTime = plat::MakeFileTime(oi.creation);
    info->ftLastAccessTime = plat::MakeFileTime(oi.lastAccess);
    info->ftLastWriteTime = plat::MakeFileTime(oi.lastWrite);
    info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    // A size of 0x100000005 is reported as high 1, low 5.
    info->nFileSizeHigh = static_cast<DWORD>(oi.size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(oi.size);
    // A folder counts as one name, as on Windows (the host counts its "." entries).
    info->nNumberOfLinks = S_ISDIR(st.st_mode) ? 1 : static_cast<DWORD>(st.st_nlink);
    // Names made by CreateHardLinkW share one inode, so they report the same index.
    info->nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_ino) >> 32);
    info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
    return TRUE;
  });
}

std::u16string plat::SymbolicLinkTarget(const std::u16string& winPath) {
  std::string host;
  if (!MapPath(winPath, host) || !IsSymbolicLink(host)) return {};
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink(host.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::filesystem::path target(std::string(buf, static_cast<std::size_t>(n)));
  // A relative target counts from the link's folder. The ".." parts are then resolved in the text
  // only, so the target need not exist.
  if (target.is_relative()) target = std::filesystem::path(host).parent_path() / target;
  return UnmapPath(target.lexically_normal().string());
}
