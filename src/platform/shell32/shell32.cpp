// shell32.dll: SHGetKnownFolderPath over the machine's folders and the
// profile of the calling identity (or of a token's user). The answer is
// allocated from the C heap, which ole32.dll's CoTaskMemFree frees.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/security/security.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/ui/themes.h"

namespace {

struct KnownFolderId {
  DWORD data1;
  WORD data2;
  WORD data3;
  BYTE data4[8];
};

// Where a known folder is: below the user's profile, or a machine folder.
struct KnownFolder {
  KnownFolderId id;
  const char16_t* belowProfile;  // null for a machine folder
  const char16_t* machinePath;
};

// The folders SHGetFolderPathW knows, and LocalAppDataLow.
constexpr KnownFolder kFolders[] = {
    {{0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}}, u"\\AppData\\LocalLow", nullptr},
    {{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}}, u"\\AppData\\Local", nullptr},
    {{0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}}, u"\\AppData\\Roaming", nullptr},
    {{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}}, u"\\Documents", nullptr},
    {{0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}}, u"", nullptr},
    {{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}}, nullptr, u"C:\\ProgramData"},
    {{0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}}, nullptr, u"C:\\Windows"},
    {{0x1AC14E77, 0x02E7, 0x4E5D, {0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7}}, nullptr, u"C:\\Windows\\System32"},
    {{0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}}, nullptr, u"C:\\Program Files"},
};

constexpr DWORD KF_FLAG_DONT_VERIFY = 0x00004000;
constexpr DWORD KF_FLAG_CREATE = 0x00008000;
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000Eu);

bool SameId(const KnownFolderId& a, const void* b) { return std::memcmp(&a, b, sizeof a) == 0; }

void MakeFolders(const std::u16string& path) {
  for (std::size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

}  // namespace

extern "C" {

// rfid points at a KNOWNFOLDERID; *path receives the folder or null. The
// folder must exist unless KF_FLAG_DONT_VERIFY is given (KF_FLAG_CREATE makes
// it); other flags change nothing. E_INVALIDARG for a folder this machine
// does not know or a handle that is not a token.
__attribute__((visibility("default"))) HRESULT SHGetKnownFolderPath(const void* rfid, DWORD flags, HANDLE token,
                                                                    LPWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  if (!rfid) return E_INVALIDARG;
  const KnownFolder* found = nullptr;
  for (const KnownFolder& f : kFolders)
    if (SameId(f.id, rfid)) found = &f;
  std::u16string user;
  if (!found || (token && !plat::TokenUser(token, user))) return E_INVALIDARG;
  if (!token) user = plat::CurrentUserName();
  std::u16string folder =
      found->belowProfile ? plat::UserProfileDirectory(user) + found->belowProfile : std::u16string(found->machinePath);
  if (flags & KF_FLAG_CREATE) MakeFolders(folder);
  if (!(flags & KF_FLAG_DONT_VERIFY)) {
    DWORD a = GetFileAttributesW(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return kFileNotFound;
  }
  auto* out = static_cast<LPWSTR>(std::malloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!out) return kOutOfMemory;
  std::memcpy(out, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  *path = out;
  return S_OK;
}

}  // extern "C"
