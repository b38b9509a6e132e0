// The handle table. Handle values count up in steps of four from 0x1000, like
// Windows handles, and are never reused, so a handle closed twice is reported
// invalid instead of closing someone else's object.
#include "platform/handles.h"

#include <map>
#include <mutex>
#include <new>

#include "platform/lasterror.h"

namespace plat {
namespace {

struct Row {
  HandleKind kind;
  HandleCloseFn closeFn;
  void* object;
};

std::mutex g_mutex;
std::map<std::uintptr_t, Row>& Rows() {
  static std::map<std::uintptr_t, Row> rows;
  return rows;
}
std::uintptr_t g_next = 0x1000;

BOOL CloseRow(HANDLE h, bool anyClosable, HandleKind kind) {
  Row row{};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Rows().find(reinterpret_cast<std::uintptr_t>(h));
    bool ok = it != Rows().end() && (anyClosable ? HandleClosable(it->second.kind) : it->second.kind == kind);
    if (!ok) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    row = it->second;
    Rows().erase(it);
  }
  // The close function runs outside the lock: it may close further handles.
  return row.closeFn ? row.closeFn(row.object) : TRUE;
}

}  // namespace

bool HandleClosable(HandleKind kind) { return kind != HandleKind::FindFile && kind != HandleKind::Printer; }

HANDLE NewHandle(HandleKind kind, HandleCloseFn closeFn, void* object) noexcept {
  try {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::uintptr_t value = g_next;
    Rows().emplace(value, Row{kind, closeFn, object});
    g_next += 4;
    return reinterpret_cast<HANDLE>(value);
  } catch (const std::bad_alloc&) {
    // The row was never added: its object goes as a closed row's would, and
    // the caller's last error is the table's.
    if (closeFn) closeFn(object);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void* HandleObject(HANDLE h, HandleKind kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Rows().find(reinterpret_cast<std::uintptr_t>(h));
  if (it == Rows().end() || it->second.kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.object;
}

bool HandleKindOf(HANDLE h, HandleKind& kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Rows().find(reinterpret_cast<std::uintptr_t>(h));
  if (it == Rows().end()) return false;
  kind = it->second.kind;
  return true;
}

BOOL CloseHandleOf(HANDLE h, HandleKind kind) { return CloseRow(h, false, kind); }

std::size_t OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Rows().size();
}

}  // namespace plat

extern "C" BOOL CloseHandle(HANDLE h) { return plat::CloseRow(h, true, plat::HandleKind::File); }
