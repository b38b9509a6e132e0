// Interface 642 of the job-control stand-in: the transform that turns a login
// password into the form the printer checks. Mode 2 (secure mode) mixes the
// password with a key of two texts given as parameter 256, mode 4 uses a
// built-in key, and mode 1 turns a first result into the final text. The
// stand-in's transform is an encoding that tests can predict, not a
// protection: out = hex(byte XOR key byte) for modes 2 and 4, "J1" + input
// for mode 1.
#include <cstring>
#include <string>

#include "handle_set.h"
#include "job_tables.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kKeyParameter = 256;
// Each key text holds at most 128 characters with its terminator.
constexpr std::size_t kMaxKeyChars = 128;
// Inputs of more than this many bytes are refused.
constexpr DWORD kMaxInputBytes = 4096;

struct Context {
  DWORD mode;
  std::string key;  // UTF-8 of the two key texts
};

HandleSet<Context>& Contexts() {
  static HandleSet<Context> s;
  return s;
}

Context* Find(std::uint64_t handle) { return Contexts().Find(handle); }

DWORD Open(DWORD mode, std::uint64_t* handle) {
  if (handle == nullptr) return ERROR_INVALID_PARAMETER;
  *handle = 0;
  if (mode != 1 && mode != 2 && mode != 4) return ERROR_INVALID_PARAMETER;
  *handle = Contexts().Add(new Context{mode, mode == 4 ? std::string("KVDL") : std::string()});
  return ERROR_SUCCESS;
}

DWORD Close(std::uint64_t handle) { return Contexts().Remove(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

DWORD SetParameter(std::uint64_t handle, DWORD id, const void* value, DWORD size) {
  Context* c = Find(handle);
  if (c == nullptr) return ERROR_INVALID_HANDLE;
  if (id != kKeyParameter || value == nullptr || size != 2 * sizeof(const WCHAR*)) return ERROR_INVALID_PARAMETER;
  const WCHAR* texts[2];
  std::memcpy(texts, value, sizeof texts);
  c->key.clear();
  for (const WCHAR* t : texts)
    if (t != nullptr) c->key += plat::ToUtf8(std::u16string_view(t, plat::WLenMax(t, kMaxKeyChars)));
  return ERROR_SUCCESS;
}

std::string Apply(const Context& c, const BYTE* in, DWORD length) {
  if (c.mode == 1) {
    std::string out = "J1";
    if (length != 0) out.append(reinterpret_cast<const char*>(in), length);
    return out;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (DWORD i = 0; i < length; ++i) {
    BYTE b = in[i];
    if (!c.key.empty()) b ^= static_cast<BYTE>(c.key[i % c.key.size()]);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

DWORD Transform(std::uint64_t handle, const void* input, DWORD inputLength, void* output, DWORD* outputLength) {
  Context* c = Find(handle);
  if (c == nullptr) return ERROR_INVALID_HANDLE;
  if (outputLength == nullptr || (input == nullptr && inputLength != 0) || inputLength > kMaxInputBytes)
    return ERROR_INVALID_PARAMETER;
  std::string out = Apply(*c, static_cast<const BYTE*>(input), inputLength);
  DWORD capacity = *outputLength;
  *outputLength = static_cast<DWORD>(out.size());
  if (output == nullptr) return ERROR_SUCCESS;
  if (capacity < out.size()) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(output, out.data(), out.size());
  return ERROR_SUCCESS;
}

const JcTransformTable kTransformTable = {JcNoThrow<Open>::Call, JcNoThrow<Close>::Call, JcNoThrow<SetParameter>::Call,
                                          JcNoThrow<Transform>::Call};

}  // namespace

const JcTransformTable* JcGetTransformTable() { return &kTransformTable; }
