// Ini files read whole as narrow text, searched in memory, and one section
// rewritten in one piece.
#include <cstring>
#include <new>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/files/files.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"
#include "platform/sync/sync.h"
#include "platform/text/text.h"

namespace {

// Worst case of a UTF-16 text in narrow form: two bytes per character.
std::string ToNarrow(const WCHAR* s, std::size_t maxChars) {
  std::u16string_view w = kvdl_text::Bounded(s, maxChars);
  std::string out(w.size() * 2 + 1, '\0');
  StrWideToAnsiN(out.data(), out.size(), w.data(), w.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNI(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The start of the line after p (after its LF), or the terminator.
const char* NextLine(const char* p) {
  while (*p != 0 && *p != '\n') ++p;
  return *p == '\n' ? p + 1 : p;
}

// Reads a whole file; false on a short read. A missing file is created empty.
// An open that ran out of memory throws, as the reader's text does: it is
// no file that cannot be opened.
bool ReadWholeFile(const WCHAR* path, std::string& out, bool& opened) {
  out.clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  opened = file != INVALID_HANDLE_VALUE;
  if (!opened && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
  if (!opened) return true;
  // The file is closed however the read ends, also when there is no room
  // for its text.
  struct Closer {
    HANDLE file;
    ~Closer() { CloseHandle(file); }
  } closer{file};
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0;
  if (ok && size > 0) {
    out.resize(size);
    DWORD got = 0;
    ok = ReadFile(file, out.data(), size, &got, nullptr) && got == size;
  }
  return ok;
}

bool WriteAll(HANDLE file, const char* data, std::size_t n) {
  if (n == 0) return true;
  DWORD done = 0;
  return WriteFile(file, data, static_cast<DWORD>(n), &done, nullptr) && done == n;
}

// A UTF-16 ini file (one a printer named outside the ANSI code page needs)
// begins with the mark FF FE.
bool IsUtf16File(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

std::u16string FromUtf16Bytes(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

void AppendUtf16Bytes(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

// ANSI text to UTF-16 and back, whole (no capacity limit); characters the
// code page lacks become '?' on the way back, as in any narrow image.
std::u16string AnsiToWide(const char* text, std::size_t n) {
  if (n == 0) return {};
  const int chars = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(chars > 0 ? chars : 0), u'\0');
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), out.data(), chars);
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

char16_t FoldW(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// IniTextFindSection on UTF-16 text: the offset of the section's header line
// and, in *length, the characters of the header and its lines; npos when
// the section is absent.
std::size_t FindSectionW(std::u16string_view name, std::u16string_view text, std::size_t* length) {
  for (std::size_t line = 0; line < text.size();) {
    std::size_t end = text.find(u'\n', line);
    end = end == std::u16string_view::npos ? text.size() : end + 1;
    const std::u16string_view l = text.substr(line, end - line);
    bool match = l.size() >= name.size() + 2 && l[0] == u'[' && l[name.size() + 1] == u']';
    for (std::size_t i = 0; match && i < name.size(); ++i) match = FoldW(l[i + 1]) == FoldW(name[i]);
    if (match) {
      std::size_t next = end;
      while (next < text.size() && text[next] != u'[') {
        const std::size_t lf = text.find(u'\n', next);
        next = lf == std::u16string_view::npos ? text.size() : lf + 1;
      }
      *length = next - line;
      return line;
    }
    line = end;
  }
  return std::u16string_view::npos;
}

// True when the file's bytes are already the new section text followed by
// the old text without the section (the bytes before and after it).
bool SameAsRewrite(const std::string& old, const char* text, std::size_t length, std::size_t before,
                   std::size_t after) {
  if (old.size() != length + before + (old.size() - after)) return false;
  if (length > 0 && std::memcmp(old.data(), text, length) != 0) return false;
  return std::memcmp(old.data() + length, old.data(), before) == 0 &&
         std::memcmp(old.data() + length + before, old.data() + after, old.size() - after) == 0;
}

}  // namespace

char* IniReadImage(const WCHAR* path, int largeOnly) {
  if (!IniIsDrivePath(path)) return nullptr;
  std::string text;
  bool opened = false;
  if (!ReadWholeFile(path, text, opened) || !opened || (largeOnly && text.size() < 65536)) return nullptr;
  // The image is the file's bytes and a terminator; a UTF-16 file is read
  // as its ANSI text.
  if (IsUtf16File(text)) text = WideToAnsi(FromUtf16Bytes(text));
  // Memory that runs out is no unreadable file: the reader's text already
  // throws then, and so does its image.
  auto* image = static_cast<char*>(MemAllocZero(text.size() + 1));
  if (image == nullptr) throw std::bad_alloc();
  std::memcpy(image, text.data(), text.size());
  return image;
}

int IniFreeImage(char* image) {
  MemFree(image);
  return 1;
}

const char* IniImageFindSection(const WCHAR* section, const char* image) {
  if (section == nullptr || image == nullptr) return nullptr;
  std::string name = ToNarrow(section, kIniSectionChars);
  for (const char* line = image; *line != 0; line = NextLine(line)) {
    if (line[0] != '[') continue;
    std::size_t i = 0;
    while (i < name.size() && line[1 + i] != 0 && Fold(line[1 + i]) == Fold(name[i])) ++i;
    if (i == name.size() && line[1 + i] == ']') return NextLine(line);
  }
  return nullptr;
}

int IniImageGetString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buf, int size, const char* sectionText,
                      std::uint32_t* readPos) {
  if (buf == nullptr || size <= 0) return 0;
  auto useDefault = [&]() {
    std::u16string_view def = kvdl_text::Bounded(defaultValue, static_cast<std::size_t>(size - 1));
    kvdl_text::PutText(buf, static_cast<std::size_t>(size), def);
    return static_cast<int>(def.size());
  };
  if (sectionText == nullptr || key == nullptr) {
    if (readPos != nullptr) *readPos = 0;
    return useDefault();
  }
  std::string name = ToNarrow(key, kIniSectionChars);
  // The read position must fall inside the section text; otherwise start over.
  // (Only the text up to the position is measured: the section text runs on
  // to the end of the file image.)
  std::uint32_t pos = readPos != nullptr ? *readPos : 0;
  if (pos != 0 && strnlen(sectionText, pos) < pos) pos = 0;
  const char* start = sectionText + pos;
  const char* line = start;
  bool wrapped = false;
  for (;;) {
    if (*line == '[' || *line == 0) {
      if (wrapped) break;
      wrapped = true;
      line = sectionText;
      if (line == start) break;
      continue;
    }
    if (wrapped && line == start) break;
    if (!name.empty() && EqualNI(line, name.c_str(), name.size()) && line[name.size()] == '=') {
      const char* value = line + name.size() + 1;
      std::size_t n = 0;
      while (value[n] != 0 && value[n] != '\r' && value[n] != '\n' && n < static_cast<std::size_t>(size - 1)) ++n;
      StrAnsiToWideN(buf, static_cast<std::size_t>(size), value, n);
      if (readPos != nullptr) *readPos = static_cast<std::uint32_t>(NextLine(line) - sectionText);
      return static_cast<int>(n);
    }
    line = NextLine(line);
  }
  if (readPos != nullptr) *readPos = 0;
  return useDefault();
}

int IniImageGetInt(const WCHAR* key, int defaultValue, const char* sectionText, std::uint32_t* readPos) {
  WCHAR text[11] = {};
  if (IniImageGetString(key, u"", text, 11, sectionText, readPos) <= 0 || text[0] == 0) return defaultValue;
  // Decimal with an optional sign, as far as digits go.
  int i = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') negative = text[i++] == u'-';
  long long value = 0;
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0');
  if (negative) value = -value;
  return static_cast<int>(value);
}

int IniImageAppendSection(std::uint32_t* length, const WCHAR* section, char* buffer, std::uint32_t capacity) {
  if (length == nullptr || section == nullptr || buffer == nullptr) return 0;
  std::string name = ToNarrow(section, kIniSectionChars + 1);
  if (name.empty()) return 1;
  std::string line = "[" + name + "]\r\n";
  if (*length > capacity || line.size() > capacity - *length) return 0;
  std::memcpy(buffer + *length, line.data(), line.size());
  *length += static_cast<std::uint32_t>(line.size());
  return 1;
}

int IniImageAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* buffer,
                      std::uint32_t capacity) {
  if (length == nullptr || key == nullptr || value == nullptr || buffer == nullptr) return 0;
  std::string name = ToNarrow(key, kIniSectionChars + 1);
  if (name.empty()) return 1;
  std::string line = name + "=" + ToNarrow(value, capacity) + "\r\n";
  if (*length > capacity || line.size() > capacity - *length) return 0;
  std::memcpy(buffer + *length, line.data(), line.size());
  *length += static_cast<std::uint32_t>(line.size());
  return 1;
}

const char* IniTextFindSection(const char* section, const char* text, std::uint32_t textLength,
                               std::uint32_t* outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (section == nullptr || text == nullptr) return nullptr;
  const std::size_t nameLen = std::strlen(section);
  const char* end = text + textLength;
  auto next = [end](const char* p) {
    while (p < end && *p != '\n') ++p;
    return p < end ? p + 1 : end;
  };
  for (const char* line = text; line < end; line = next(line)) {
    if (*line != '[' || static_cast<std::size_t>(end - line) < nameLen + 2) continue;
    if (!EqualNI(line + 1, section, nameLen) || line[1 + nameLen] != ']') continue;
    const char* stop = next(line);
    while (stop < end && *stop != '[') stop = next(stop);
    if (outLength != nullptr) *outLength = static_cast<std::uint32_t>(stop - line);
    return line;
  }
  return nullptr;
}

int IniRewriteSection(SettingsContext* ctx, const WCHAR* path, const WCHAR* section, const char* text,
                      std::uint32_t length) {
  if (path == nullptr || section == nullptr || (text == nullptr && length > 0)) return 0;
  // A path of 260 characters or more is refused whole: a cut one would put
  // the temporary file somewhere else.
  std::u16string_view target = kvdl_text::Bounded(path, kIniPathChars);
  if (target.size() < 3 || target.size() >= kIniPathChars || target[1] != u':' ||
      kvdl_text::Bounded(section, kIniSectionChars + 1).size() > static_cast<std::size_t>(kIniSectionChars))
    return 0;
  auto fail = [ctx](DWORD error) {
    if (ctx != nullptr && ctx->work != nullptr) ctx->work->lastIniError = error;
    return 0;
  };

  // The file is read, the section replaced and the file put back under the
  // named mutex every other read-modify-write of a settings ini takes: a
  // section another process stores meanwhile is not lost to a copy of the
  // file read before it.
  EnvDriverMutexScope lock(ctx);
  std::string old;
  bool opened = false;
  if (!ReadWholeFile(path, old, opened)) return 0;
  // A UTF-16 file stays UTF-16: the new section goes in as UTF-16 text, and
  // every other section keeps what the ANSI code page could not carry.
  std::string utf16;
  bool unchanged = false;
  if (IsUtf16File(old)) {
    const std::u16string oldText = FromUtf16Bytes(old);
    std::size_t sectionChars = 0;
    const std::size_t at = FindSectionW(kvdl_text::Bounded(section, kIniSectionChars), oldText, &sectionChars);
    const std::size_t before = at != std::u16string::npos ? at : oldText.size();
    const std::size_t after = at != std::u16string::npos ? at + sectionChars : oldText.size();
    // The header the narrow text may only name with '?' takes the section's
    // own name, so the section is found and replaced next time.
    const std::u16string_view wideName = kvdl_text::Bounded(section, kIniSectionChars);
    const std::string header = "[" + ToNarrow(section, kIniSectionChars) + "]";
    std::u16string fresh = AnsiToWide(text, length);
    if (length >= header.size() && std::memcmp(text, header.data(), header.size()) == 0)
      fresh.replace(0, AnsiToWide(header.data(), header.size()).size(), u"[" + std::u16string(wideName) + u"]");
    utf16 = "\xFF\xFE";
    AppendUtf16Bytes(utf16, fresh);
    AppendUtf16Bytes(utf16, std::u16string_view(oldText).substr(0, before));
    AppendUtf16Bytes(utf16, std::u16string_view(oldText).substr(after));
    unchanged = utf16 == old;
    old.clear();
    text = utf16.data();
    length = static_cast<std::uint32_t>(utf16.size());
  }
  std::uint32_t sectionLen = 0;
  std::string name = ToNarrow(section, kIniSectionChars);
  const char* found = IniTextFindSection(name.c_str(), old.data(), static_cast<std::uint32_t>(old.size()), &sectionLen);
  std::size_t before = found != nullptr ? static_cast<std::size_t>(found - old.data()) : old.size();
  std::size_t after = found != nullptr ? before + sectionLen : old.size();
  if (!unchanged) unchanged = SameAsRewrite(old, text, length, before, after);
  // The new text goes to a file beside the target that then replaces it, so
  // the settings file is never seen half written.
  std::u16string temp(target);
  temp += u".new";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  // A file that already holds what the rewrite would leave is not replaced:
  // the temporary file made above answers whether the folder takes the
  // rewrite, and a read-only target refuses it as its replacement would.
  if (unchanged && (GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY) == 0) {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    return 1;
  }
  bool ok = WriteAll(file, text, length) && WriteAll(file, old.data(), before) &&
            WriteAll(file, old.data() + after, old.size() - after) && FlushFileBuffers(file);
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return fail(error != 0 ? error : static_cast<DWORD>(ERROR_WRITE_FAULT));
  }
  return 1;
}

int IniMakeUnicode(const WCHAR* path) {
  std::u16string_view target = kvdl_text::Bounded(path, kIniPathChars);
  if (!IniIsDrivePath(path) || target.size() < 3 || target.size() >= kIniPathChars) return 0;
  // A file that begins with the mark is UTF-16 already: two bytes tell.
  HANDLE probe = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    unsigned char mark[2] = {};
    DWORD got = 0;
    const bool unicode = ReadFile(probe, mark, 2, &got, nullptr) && got == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    CloseHandle(probe);
    if (unicode) return 1;
  }
  // Read and replaced whole under the named mutex, as a section rewrite is.
  EnvDriverMutexScope lock(nullptr);
  std::string old;
  bool opened = false;
  if (!ReadWholeFile(path, old, opened) || !opened) return 0;
  // Every ANSI text has a UTF-16 form, so the rewrite keeps the whole file.
  std::u16string text = u"\xFEFF";
  if (!old.empty()) {
    const int n = MultiByteToWideChar(CP_ACP, 0, old.data(), static_cast<int>(old.size()), nullptr, 0);
    if (n <= 0) return 0;
    text.resize(1 + static_cast<std::size_t>(n));
    if (MultiByteToWideChar(CP_ACP, 0, old.data(), static_cast<int>(old.size()), text.data() + 1, n) != n) return 0;
  }
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  // Written beside the file, then put in its place, as a section rewrite is.
  std::u16string temp(target);
  temp += u".new";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  bool ok = WriteAll(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
  CloseHandle(file);
  ok = ok && MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(temp.c_str());
    return 0;
  }
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
  return 1;
}

int IniIsAnsiText(const WCHAR* text) {
  std::u16string_view t = kvdl_text::Bounded(text, kIniPathChars);
  if (t.empty()) return 1;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, t.data(), static_cast<int>(t.size()), nullptr, 0, nullptr, &usedDefault);
  return n > 0 && !usedDefault ? 1 : 0;
}
