// The attribute table: Windows attributes that a POSIX file cannot carry
// (hidden, system, archive, ..., a folder's read-only bit) and creation times
// set with SetFileTime. One text file per machine, <machine>/fileattrs.txt,
// one row per object:
//   <inode> TAB <attributes, hex> TAB <creation FILETIME, hex, or -> [| <descriptor>] TAB <path>
// (the descriptor's text form is in file_internal.h)
// The path is relative to the machine folder. A row whose inode no longer
// matches its path belongs to an object that is gone and is ignored (and
// dropped at the next write). Writers hold the lock <machine>/fileattrs.lock
// while they read, change and replace the table whole, so processes sharing
// a machine lose no rows; a reader sees the old or the new table.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/files/file_internal.h"
#include "platform/files/file_replace.h"
#include "platform/text/machine.h"

namespace plat::detail {
namespace {

std::mutex g_tableMutex;

std::string TablePath() { return MachineRoot() + "/fileattrs.txt"; }

// The key of a host path: relative to the machine folder.
std::string KeyOf(const std::string& host) {
  std::string root = MachineRoot() + "/";
  return host.compare(0, root.size(), root) == 0 ? host.substr(root.size()) : host;
}

// The table's text; empty when there is none or it cannot be read.
std::string ReadTable() {
  std::string data;
  DWORD err = 0;
  ReadHostFile(TablePath(), data, err);
  return data;
}

}  // namespace

// Parses the table text; malformed rows are skipped.
void ParseAttributeTable(std::string_view data, AttributeTable& table) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string line(data.substr(pos, end - pos));
    pos = end + 1;
    std::size_t t1 = line.find('\t');
    std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    std::size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
    if (t3 == std::string::npos || t3 + 1 >= line.size()) continue;
    AttributeTable::Row row;
    row.ino = static_cast<ino_t>(std::strtoull(line.c_str(), nullptr, 10));
    row.stored.attributes = static_cast<DWORD>(std::strtoul(line.c_str() + t1 + 1, nullptr, 16)) & kStoredFolderBits;
    // The third column: the creation time (or '-'), then "|" and the
    // security descriptor when one is kept. A damaged descriptor drops the
    // row.
    std::string_view third = std::string_view(line).substr(t2 + 1, t3 - t2 - 1);
    std::size_t bar = third.find('|');
    if (bar != std::string_view::npos) {
      FileDescriptor d;
      if (!ParseDescriptorText(third.substr(bar + 1), d)) continue;
      row.stored.descriptor = std::string(third.substr(bar + 1));
      third = third.substr(0, bar);
    }
    if (!third.empty() && third[0] != '-') {
      row.stored.hasCreation = true;
      row.stored.creation = std::strtoull(std::string(third).c_str(), nullptr, 16);
    }
    table.rows[line.substr(t3 + 1)] = row;
  }
}

std::string FormatAttributeTable(const AttributeTable& table) {
  std::string out;
  char buf[64];
  for (const auto& [key, row] : table.rows) {
    if (row.stored.hasCreation)
      std::snprintf(buf, sizeof buf, "%llu\t%x\t%llx\t", static_cast<unsigned long long>(row.ino),
                    row.stored.attributes, static_cast<unsigned long long>(row.stored.creation));
    else
      std::snprintf(buf, sizeof buf, "%llu\t%x\t-\t", static_cast<unsigned long long>(row.ino),
                    row.stored.attributes);
    out += buf;
    if (!row.stored.descriptor.empty()) {
      out.back() = '|';
      out += row.stored.descriptor;
      out += '\t';
    }
    out += key;
    out += '\n';
  }
  return out;
}

namespace {

// Whether the object at key under root is still the one of inode ino.
bool LiveUnder(const std::string& root, const std::string& key, ino_t ino) {
  struct stat st;
  return stat((root + "/" + key).c_str(), &st) == 0 && st.st_ino == ino;
}
bool Live(const std::string& key, ino_t ino) { return LiveUnder(MachineRoot(), key, ino); }

// Reads, changes and writes back the table under the exclusive lock; rows of
// objects that are gone are dropped on the way. False when the table could
// not be written.
bool Update(const std::function<void(AttributeTable&)>& change) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  HostLock fileLock(MachineRoot() + "/fileattrs.lock", false);
  if (!fileLock.locked()) return false;
  std::string before = ReadTable();
  AttributeTable table;
  ParseAttributeTable(before, table);
  change(table);
  for (auto it = table.rows.begin(); it != table.rows.end();) {
    const auto& s = it->second.stored;
    if ((s.attributes == 0 && !s.hasCreation && s.descriptor.empty()) || !Live(it->first, it->second.ino)) it = table.rows.erase(it);
    else ++it;
  }
  std::string text = FormatAttributeTable(table);
  if (text == before) return true;
  DWORD err = 0;
  return ReplaceHostFile(TablePath(), text, err);
}

}  // namespace

StoredAttributes AttributeTable::Find(const std::string& host, ino_t ino) const {
  auto it = rows.find(KeyOf(host));
  return it != rows.end() && it->second.ino == ino ? it->second.stored : StoredAttributes{};
}

AttributeTable LoadAttributeTable() {
  AttributeTable table;
  std::lock_guard<std::mutex> lock(g_tableMutex);
  ParseAttributeTable(ReadTable(), table);
  return table;
}

StoredAttributes LoadStored(const std::string& host, ino_t ino) { return LoadAttributeTable().Find(host, ino); }

bool StoreStored(const std::string& host, ino_t ino, const StoredAttributes& stored) {
  std::string key = KeyOf(host);
  return Update([&](AttributeTable& t) { t.rows[key] = AttributeTable::Row{ino, stored}; });
}

namespace {

// Whether key k is base itself or lies below it.
bool Below(const std::string& k, const std::string& base) {
  return k == base || k.compare(0, base.size() + 1, base + "/") == 0;
}

// Whether the table as it stands holds a row at or below one of the keys.
// Removing or moving an object that has none changes nothing the table
// answers, so the caller need not take the lock and rewrite it: a row made
// meanwhile by another process is as if made just after the call, and a row
// of an object that is gone is ignored by every reader (its inode no longer
// matches).
bool HoldsRowBelow(std::initializer_list<const std::string*> keys) {
  const AttributeTable table = LoadAttributeTable();
  for (const std::string* key : keys) {
    if (table.rows.count(*key)) return true;
    // Rows below key ("key/...") sort together, right from key + "/" on.
    const std::string folder = *key + "/";
    auto it = table.rows.lower_bound(folder);
    if (it != table.rows.end() && it->first.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}

}  // namespace

void ForgetStored(const std::string& host) {
  std::string key = KeyOf(host);
  if (!HoldsRowBelow({&key})) return;
  Update([&](AttributeTable& t) {
    for (auto it = t.rows.begin(); it != t.rows.end();) it = Below(it->first, key) ? t.rows.erase(it) : std::next(it);
  });
}

void MoveStored(const std::string& from, const std::string& to) {
  std::string src = KeyOf(from), dst = KeyOf(to);
  if (!HoldsRowBelow({&src, &dst})) return;
  Update([&](AttributeTable& t) {
    std::map<std::string, AttributeTable::Row> moved;
    for (auto it = t.rows.begin(); it != t.rows.end();) {
      if (Below(it->first, src)) {
        moved[dst + it->first.substr(src.size())] = it->second;
        it = t.rows.erase(it);
      } else if (Below(it->first, dst)) {
        it = t.rows.erase(it);  // the replaced target
      } else {
        ++it;
      }
    }
    for (auto& [k, row] : moved) t.rows[k] = row;
  });
}

DWORD AttributesOf(const struct stat& st, const StoredAttributes& stored) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = FILE_ATTRIBUTE_DIRECTORY | (stored.attributes & kStoredFolderBits);
  } else {
    a = stored.attributes & kStoredFileBits;
    if (ReadOnlyFile(st)) a |= FILE_ATTRIBUTE_READONLY;
  }
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

void InfoOf(const std::string& host, int fd, const struct stat& st, const StoredAttributes& stored,
            ObjectInfo& info) {
  info.attributes = AttributesOf(st, stored);
  info.lastAccess = FileTimeFromTimespec(st.st_atim);
  info.lastWrite = FileTimeFromTimespec(st.st_mtim);
  info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  if (stored.hasCreation) {
    info.creation = stored.creation;
    return;
  }
  // The birth time where the file system keeps one, else the older of the
  // change and write times.
  struct statx sx {};
  int rc = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) : statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx);
  if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
    ts.tv_nsec = static_cast<long>(sx.stx_btime.tv_nsec);
    info.creation = FileTimeFromTimespec(ts);
  } else {
    info.creation = std::min(FileTimeFromTimespec(st.st_ctim), info.lastWrite);
  }
}

bool ApplyAttributes(const std::string& host, const struct stat& st, DWORD attributes) {
  StoredAttributes stored = LoadStored(host, st.st_ino);
  if (S_ISDIR(st.st_mode)) {
    stored.attributes = attributes & kStoredFolderBits;
  } else {
    mode_t mode = st.st_mode & 07777;
    mode_t want = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (want != mode && chmod(host.c_str(), want) != 0) return false;
    stored.attributes = attributes & kStoredFileBits;
  }
  return StoreStored(host, st.st_ino, stored);
}

bool CopyAttributeTable(const std::string& fromRoot, const std::string& toRoot, DWORD& error) {
  std::string text;
  // No table: nothing is stored, in the original or the copy.
  if (!ReadHostFile(fromRoot + "/fileattrs.txt", text, error)) return error == ERROR_FILE_NOT_FOUND;
  AttributeTable table;
  ParseAttributeTable(text, table);
  // A row stays when its object in the original is still the one it was
  // written for and takes the inode of that object's copy.
  for (auto it = table.rows.begin(); it != table.rows.end();) {
    struct stat to;
    if (!LiveUnder(fromRoot, it->first, it->second.ino) || stat((toRoot + "/" + it->first).c_str(), &to) != 0) {
      it = table.rows.erase(it);
      continue;
    }
    it->second.ino = to.st_ino;
    ++it;
  }
  return ReplaceHostFile(toRoot + "/fileattrs.txt", FormatAttributeTable(table), error);
}

}  // namespace plat::detail
