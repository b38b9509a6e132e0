// Code-page conversions. Single-byte code pages use a 256-entry table (and its
// reverse), built once from iconv; double-byte code pages convert character by
// character through iconv, with an ASCII fast path. Output is bounded by the
// caller's capacity and never splits a character.
#include "platform/text/text.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/lasterror.h"

namespace {

std::atomic<UINT> g_acp{1252};

const char* IconvName(UINT cp) {
  switch (cp) {
    case 65001: return "UTF-8";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 866: return "CP866";
    case 874: return "CP874";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
  }
}

bool IsDoubleByte(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

UINT Resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_OEMCP || cp == 3 /* CP_THREAD_ACP */) return g_acp.load();
  return cp;
}

// Tables of one single-byte code page: byte -> UTF-16, and UTF-16 -> byte (0
// where the code page has no such character, except for U+0000).
struct SingleByteTable {
  std::array<char16_t, 256> toWide{};
  std::unique_ptr<std::uint8_t[]> toByte;  // 65536 entries
};

// One conversion through a descriptor, its state reset first; returns bytes
// written or -1.
long Convert(iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t outCap) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inp = const_cast<char*>(in);
  char* outp = out;
  std::size_t inLeft = inLen, outLeft = outCap;
  std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return -1;
  return static_cast<long>(outCap - outLeft);
}

const SingleByteTable* SingleTable(UINT cp) {
  static std::mutex mu;
  static std::map<UINT, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard<std::mutex> lock(mu);
  auto it = tables.find(cp);
  if (it != tables.end()) return it->second.get();
  const char* name = IconvName(cp);
  if (!name) return nullptr;
  auto t = std::make_unique<SingleByteTable>();
  t->toByte = std::make_unique<std::uint8_t[]>(65536);
  std::memset(t->toByte.get(), 0, 65536);
  // One descriptor for the 256 bytes, its state reset before each: an open
  // costs a converter lookup and several allocations, and every process that
  // sets its code page builds this table.
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    long n = Convert(cd, &in, 1, out, sizeof out);
    // Bytes the code page leaves undefined map to the same code point, as
    // Windows does for 0x81, 0x8D, 0x8F, 0x90 and 0x9D of 1252.
    char16_t w = static_cast<char16_t>(b);
    if (n == 2) w = static_cast<char16_t>(static_cast<std::uint8_t>(out[0]) | (static_cast<std::uint8_t>(out[1]) << 8));
    t->toWide[b] = w;
  }
  iconv_close(cd);
  for (int b = 255; b >= 0; --b) t->toByte[t->toWide[b]] = static_cast<std::uint8_t>(b);
  auto* raw = t.get();
  tables.emplace(cp, std::move(t));
  return raw;
}

// iconv descriptors for double-byte code pages, one per thread and direction.
struct IconvPair {
  iconv_t toWide = reinterpret_cast<iconv_t>(-1);
  iconv_t toNarrow = reinterpret_cast<iconv_t>(-1);
  ~IconvPair() {
    if (toWide != reinterpret_cast<iconv_t>(-1)) iconv_close(toWide);
    if (toNarrow != reinterpret_cast<iconv_t>(-1)) iconv_close(toNarrow);
  }
};

IconvPair* PairFor(UINT cp) {
  thread_local std::map<UINT, std::unique_ptr<IconvPair>> pairs;
  auto it = pairs.find(cp);
  if (it != pairs.end()) return it->second.get();
  const char* name = IconvName(cp);
  if (!name) return nullptr;
  auto p = std::make_unique<IconvPair>();
  p->toWide = iconv_open("UTF-16LE", name);
  p->toNarrow = iconv_open(name, "UTF-16LE");
  if (p->toWide == reinterpret_cast<iconv_t>(-1) || p->toNarrow == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto* raw = p.get();
  pairs.emplace(cp, std::move(p));
  return raw;
}

bool LeadByte(UINT cp, std::uint8_t b) {
  switch (cp) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

// Decodes one character of narrow text at in[0..len): code units into w
// (one or two), returns bytes used, 0 on an invalid sequence (w gets U+FFFD).
std::size_t DecodeOne(UINT cp, const SingleByteTable* sb, const std::uint8_t* in, std::size_t len, char16_t w[2],
                      int* units) {
  *units = 1;
  std::uint8_t b = in[0];
  if (sb) {
    w[0] = sb->toWide[b];
    return 1;
  }
  if (b < 0x80) {
    w[0] = b;
    return 1;
  }
  if (cp == 65001) {
    int need = (b >= 0xF0 && b < 0xF5) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC2 && b < 0xE0) ? 2 : 0;
    if (need == 0 || static_cast<std::size_t>(need) > len) {
      w[0] = 0xFFFD;
      return 0;
    }
    std::uint32_t c = b & (0xFF >> (need + 1));
    for (int i = 1; i < need; ++i) {
      if ((in[i] & 0xC0) != 0x80) {
        w[0] = 0xFFFD;
        return 0;
      }
      c = (c << 6) | (in[i] & 0x3F);
    }
    if ((need == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (need == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      w[0] = 0xFFFD;
      return 0;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      w[0] = static_cast<char16_t>(0xD800 + (c >> 10));
      w[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      *units = 2;
    } else {
      w[0] = static_cast<char16_t>(c);
    }
    return static_cast<std::size_t>(need);
  }
  std::size_t n = (LeadByte(cp, b) && len >= 2) ? 2 : 1;
  IconvPair* p = PairFor(cp);
  char out[8];
  long got = p ? Convert(p->toWide, reinterpret_cast<const char*>(in), n, out, sizeof out) : -1;
  if (got == 2) {
    w[0] = static_cast<char16_t>(static_cast<std::uint8_t>(out[0]) | (static_cast<std::uint8_t>(out[1]) << 8));
    return n;
  }
  w[0] = 0xFFFD;
  return 0;
}

// Encodes one UTF-16 character (one or two units) into out; returns bytes
// written, 0 when the code page has no such character.
std::size_t EncodeOne(UINT cp, const SingleByteTable* sb, const char16_t* w, int units, char out[8]) {
  if (sb) {
    std::uint8_t b = sb->toByte[w[0]];
    if (b == 0 && w[0] != 0) return 0;
    if (units != 1) return 0;
    out[0] = static_cast<char>(b);
    return 1;
  }
  if (w[0] < 0x80 && units == 1) {
    out[0] = static_cast<char>(w[0]);
    return 1;
  }
  if (cp == 65001) {
    std::uint32_t c = w[0];
    if (units == 2) c = 0x10000 + ((static_cast<std::uint32_t>(w[0]) - 0xD800) << 10) + (w[1] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    if (c < 0x800) {
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      return 2;
    }
    if (c < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
  }
  IconvPair* p = PairFor(cp);
  if (!p) return 0;
  long got = Convert(p->toNarrow, reinterpret_cast<const char*>(w), static_cast<std::size_t>(units) * 2, out, 8);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool Supported(UINT cp) { return cp == 65001 || IconvName(cp) != nullptr; }

}  // namespace

extern "C" int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst) {
  UINT cp = Resolve(codePage);
  if (!src || cbSrc == 0 || cchDst < 0 || (cchDst > 0 && !dst) || !Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t len = cbSrc < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbSrc);
  const SingleByteTable* sb = (IsDoubleByte(cp) || cp == 65001) ? nullptr : SingleTable(cp);
  if (!sb && !IsDoubleByte(cp) && cp != 65001) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto in = reinterpret_cast<const std::uint8_t*>(src);
  std::size_t pos = 0, out = 0;
  while (pos < len) {
    char16_t w[2];
    int units;
    std::size_t used = DecodeOne(cp, sb, in + pos, len - pos, w, &units);
    if (used == 0) {
      if (flags & MB_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      used = 1;
    }
    // The count is returned as an int: a longer result (a source of more
    // than 2^31 bytes) cannot be reported.
    if (out + static_cast<std::size_t>(units) > static_cast<std::size_t>(INT_MAX)) {
      SetLastError(ERROR_ARITHMETIC_OVERFLOW);
      return 0;
    }
    if (cchDst > 0) {
      if (out + static_cast<std::size_t>(units) > static_cast<std::size_t>(cchDst)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      for (int i = 0; i < units; ++i) dst[out + i] = w[i];
    }
    out += static_cast<std::size_t>(units);
    pos += used;
  }
  return static_cast<int>(out);
}

extern "C" int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                                   LPCSTR defaultChar, LPBOOL usedDefault) {
  UINT cp = Resolve(codePage);
  if (!src || cchSrc == 0 || cbDst < 0 || (cbDst > 0 && !dst) || !Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t len = cchSrc < 0 ? plat::WLen(src) + 1 : static_cast<std::size_t>(cchSrc);
  const SingleByteTable* sb = (IsDoubleByte(cp) || cp == 65001) ? nullptr : SingleTable(cp);
  if (!sb && !IsDoubleByte(cp) && cp != 65001) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (usedDefault) *usedDefault = FALSE;
  char fallback = (defaultChar && *defaultChar) ? *defaultChar : '?';
  std::size_t pos = 0, out = 0;
  while (pos < len) {
    int units = 1;
    if (src[pos] >= 0xD800 && src[pos] < 0xDC00 && pos + 1 < len && src[pos + 1] >= 0xDC00 && src[pos + 1] < 0xE000)
      units = 2;
    char bytes[8];
    std::size_t n = EncodeOne(cp, sb, src + pos, units, bytes);
    if (n == 0) {
      bytes[0] = fallback;
      n = 1;
      if (usedDefault) *usedDefault = TRUE;
    }
    // Up to four bytes a character: the int count overflows from 2^29
    // characters on.
    if (out + n > static_cast<std::size_t>(INT_MAX)) {
      SetLastError(ERROR_ARITHMETIC_OVERFLOW);
      return 0;
    }
    if (cbDst > 0) {
      if (out + n > static_cast<std::size_t>(cbDst)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      std::memcpy(dst + out, bytes, n);
    }
    out += n;
    pos += static_cast<std::size_t>(units);
  }
  return static_cast<int>(out);
}

extern "C" UINT GetACP() { return g_acp.load(); }
extern "C" UINT GetOEMCP() { return g_acp.load() == 1252 ? 850 : g_acp.load(); }
extern "C" BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) { return LeadByte(Resolve(codePage), c) ? TRUE : FALSE; }
extern "C" BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }

extern "C" LPSTR CharNextA(LPCSTR p) {
  if (!p || !*p) return const_cast<LPSTR>(p);
  if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

extern "C" LPSTR CharUpperA(LPSTR text) {
  // A value below 0x10000 is a single character passed by value.
  if (reinterpret_cast<std::uintptr_t>(text) < 0x10000) {
    auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c));
  }
  UINT cp = GetACP();
  const SingleByteTable* sb = IsDoubleByte(cp) ? nullptr : SingleTable(cp);
  for (char* p = text; *p;) {
    auto b = static_cast<unsigned char>(*p);
    if (!sb && LeadByte(cp, b) && p[1]) {
      p += 2;  // the trail byte of a double-byte character is never a letter
      continue;
    }
    if (b >= 'a' && b <= 'z') {
      *p = static_cast<char>(b - 32);
    } else if (sb && b >= 0x80) {
      char16_t w = sb->toWide[b];
      std::uint8_t nb = sb->toByte[plat::WFold(w)];
      if (nb) *p = static_cast<char>(nb);
    }
    ++p;
  }
  return text;
}

extern "C" int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(plat::WLen(s)) : 0; }
extern "C" int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
extern "C" int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  return plat::WCompareI(a ? std::u16string_view(a) : std::u16string_view(), b ? std::u16string_view(b) : std::u16string_view());
}
extern "C" int lstrcmpiA(LPCSTR a, LPCSTR b) {
  return plat::WCompareI(plat::Widen(a ? a : ""), plat::Widen(b ? b : ""));
}

namespace plat {

bool SetProcessCodePage(UINT codePage) {
  if (codePage == CP_UTF8 || !IconvName(codePage)) {
    if (codePage != CP_UTF8) return false;
  }
  if (!IsDoubleByte(codePage) && codePage != CP_UTF8 && !SingleTable(codePage)) return false;
  if (IsDoubleByte(codePage) && !PairFor(codePage)) return false;
  g_acp.store(codePage);
  return true;
}

std::string ToUtf8(std::u16string_view s) { return Narrow(s, CP_UTF8); }
std::u16string FromUtf8(std::string_view s) { return Widen(s, CP_UTF8); }

// Short text converts in one pass through a stack buffer sized so that it
// always fits (a byte gives at most one UTF-16 unit; a unit at most three
// bytes of UTF-8 or two of a double-byte code page), instead of a sizing pass
// and a converting pass.
constexpr std::size_t kStackUnits = 128;

std::u16string Widen(std::string_view s, UINT codePage) {
  if (s.empty()) return {};
  if (s.size() <= kStackUnits) {
    char16_t buf[kStackUnits];
    int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), buf, static_cast<int>(kStackUnits));
    return n > 0 ? std::u16string(buf, static_cast<std::size_t>(n)) : std::u16string();
  }
  int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Narrow(std::u16string_view s, UINT codePage) {
  if (s.empty()) return {};
  if (s.size() <= kStackUnits) {
    char buf[kStackUnits * 3];
    int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), buf, static_cast<int>(sizeof buf),
                                nullptr, nullptr);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Four characters a step, each tested before the next is read (never past
// the terminator or the bound): one loop branch for four tests.
std::size_t AnsiCutPoint(std::string_view text, std::size_t capacity, UINT codePage) {
  std::size_t n = 0;
  while (n < text.size()) {
    std::size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > capacity) break;
    n += step;
  }
  return n;
}

std::size_t WLen(const WCHAR* s) {
  if (!s) return 0;
  for (std::size_t n = 0;; n += 4) {
    if (!s[n]) return n;
    if (!s[n + 1]) return n + 1;
    if (!s[n + 2]) return n + 2;
    if (!s[n + 3]) return n + 3;
  }
}

std::size_t WLenMax(const WCHAR* s, std::size_t max) {
  if (!s) return 0;
  std::size_t n = 0;
  for (; n + 4 <= max; n += 4) {
    if (!s[n]) return n;
    if (!s[n + 1]) return n + 1;
    if (!s[n + 2]) return n + 2;
    if (!s[n + 3]) return n + 3;
  }
  while (n < max && s[n]) ++n;
  return n;
}

std::size_t WCopy(WCHAR* dst, std::size_t cap, std::u16string_view src) {
  if (!dst || cap == 0) return 0;
  std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return n;
}

WCHAR WFold(WCHAR c) {
  if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 32);
  if (c >= 0x100 && c < 0x180 && (c & 1)) return static_cast<WCHAR>(c - 1);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  return c;
}

int WCompareI(std::u16string_view a, std::u16string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // equal units fold alike
    WCHAR x = WFold(a[i]), y = WFold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool WEqualI(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && WCompareI(a, b) == 0; }

}  // namespace plat
