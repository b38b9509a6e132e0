// Folder listings kept per host folder and checked against its stamp.
#include "platform/modules/folder_listing.h"

#include <dirent.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files/host_dir.h"
#include "platform/files/file_replace.h"
#include "platform/text/text.h"

namespace plat::detail {

namespace {

struct FolderListing {
  HostFileStamp stamp;
  bool trusted = false;
  std::vector<std::pair<std::u16string, std::string>> names;  // as compared, as on disk
};

}  // namespace

std::string FindInListedFolder(const std::string& dir, std::u16string_view name) {
  static std::mutex lock;
  static std::map<std::string, FolderListing> listings;
  // The stamp is read before the names, so a change made while they are
  // read leaves a stamp that differs at the next search.
  HostFileStamp stamp;
  if (!StampHostFile(dir, stamp)) return {};
  std::lock_guard<std::mutex> guard(lock);
  FolderListing& listing = listings[dir];
  if (!listing.trusted || !(listing.stamp == stamp)) {
    const long long readAt = HostNowNs();
    listing.names.clear();
    listing.trusted = false;
    HostDir d(opendir(dir.c_str()));
    if (d == nullptr) return {};
    while (dirent* e = readdir(d.get())) listing.names.emplace_back(FromUtf8(e->d_name), e->d_name);
    d.reset();
    listing.stamp = stamp;
    listing.trusted = !StampIsRacy(stamp, readAt);
  }
  for (const auto& [wide, host] : listing.names)
    if (WEqualI(wide, name)) return dir + "/" + host;
  return {};
}

}  // namespace plat::detail
