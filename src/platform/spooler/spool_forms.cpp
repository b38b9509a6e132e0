// Forms: the built-in forms of the form database (in the order of their
// DEVMODE paper codes) and the forms added on the machine. Sizes are in
// thousandths of a millimetre; a built-in form's imageable area is the
// whole sheet.
#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/spooler/spool_handles.h"
#include "platform/text/text.h"

#include <mutex>

using plat::Fail;

namespace plat::spool {
namespace {

struct BuiltinForm {
  WORD paper;  // DEVMODE paper code
  const char16_t* name;
  LONG cx, cy;
};

constexpr BuiltinForm kBuiltinForms[] = {
    {1, u"Letter", 215900, 279400},
    {2, u"Letter Small", 215900, 279400},
    {3, u"Tabloid", 279400, 431800},
    {4, u"Ledger", 431800, 279400},
    {5, u"Legal", 215900, 355600},
    {6, u"Statement", 139700, 215900},
    {7, u"Executive", 184150, 266700},
    {8, u"A3", 297000, 420000},
    {9, u"A4", 210000, 297000},
    {10, u"A4 Small", 210000, 297000},
    {11, u"A5", 148000, 210000},
    {12, u"B4 (JIS)", 257000, 364000},
    {13, u"B5 (JIS)", 182000, 257000},
    {14, u"Folio", 215900, 330200},
    {15, u"Quarto", 215000, 275000},
    {16, u"10x14", 254000, 355600},
    {17, u"11x17", 279400, 431800},
    {18, u"Note", 215900, 279400},
    {19, u"Envelope #9", 98425, 225425},
    {20, u"Envelope #10", 104775, 241300},
    {21, u"Envelope #11", 114300, 263525},
    {22, u"Envelope #12", 120650, 279400},
    {23, u"Envelope #14", 127000, 292100},
    {24, u"C size sheet", 431800, 558800},
    {25, u"D size sheet", 558800, 863600},
    {26, u"E size sheet", 863600, 1117600},
    {27, u"Envelope DL", 110000, 220000},
    {28, u"Envelope C5", 162000, 229000},
    {29, u"Envelope C3", 324000, 458000},
    {30, u"Envelope C4", 229000, 324000},
    {31, u"Envelope C6", 114000, 162000},
    {32, u"Envelope C65", 114000, 229000},
    {33, u"Envelope B4", 250000, 353000},
    {34, u"Envelope B5", 176000, 250000},
    {35, u"Envelope B6", 176000, 125000},
    {36, u"Envelope", 110000, 230000},
    {37, u"Envelope Monarch", 98425, 190500},
    {38, u"6 3/4 Envelope", 92075, 165100},
    {39, u"US Std Fanfold", 377825, 279400},
    {40, u"German Std Fanfold", 215900, 304800},
    {41, u"German Legal Fanfold", 215900, 330200},
    {42, u"B4 (ISO)", 250000, 353000},
    {43, u"Japanese Postcard", 100000, 148000},
    {44, u"9x11", 228600, 279400},
    {45, u"10x11", 254000, 279400},
    {46, u"15x11", 381000, 279400},
    {47, u"Envelope Invite", 220000, 220000},
    {70, u"A6", 105000, 148000},
    {88, u"B6 (JIS)", 128000, 182000},
};

// Every form, built-in ones first, handed to visit(flags, name, cx, cy, area)
// where the form lives: a call lists them without copying a name.
template <typename Visit>
void ForEachForm(const SpoolState& s, Visit&& visit) {
  for (const auto& f : kBuiltinForms) visit(FORM_BUILTIN, std::u16string_view(f.name), f.cx, f.cy, RECTL{0, 0, f.cx, f.cy});
  for (const auto& f : s.forms) visit(FORM_USER, std::u16string_view(f.name), f.cx, f.cy, f.area);
}

std::size_t FormCount(const SpoolState& s) { return std::size(kBuiltinForms) + s.forms.size(); }

}  // namespace

}  // namespace plat::spool

using namespace plat::spool;

namespace plat::spool {
namespace {

// The form list of one state of the store as EnumFormsW lays it out, packed
// at address 0: each record's name pointer holds its text's offset. Callers
// list the forms far more often than anyone adds or deletes one, so the
// list of the state last asked about is kept whole and a call copies it.
struct FormImage {
  StateRef state;  // held, so no later state can take its address
  std::vector<BYTE> bytes;
  std::size_t count = 0;
};

std::shared_ptr<const FormImage> MakeFormImage(StateRef state) {
  auto image = std::make_shared<FormImage>();
  image->count = FormCount(*state);
  DWORD needed = 0;
  const auto fill = [&](Packer& pk, BYTE* out) {
    std::size_t i = 0;
    ForEachForm(*state, [&](DWORD flags, std::u16string_view name, LONG cx, LONG cy, const RECTL& area) {
      FORM_INFO_1W r{};
      r.Flags = flags;
      r.pName = pk.Text(name);
      r.Size = SIZEL{cx, cy};
      r.ImageableArea = area;
      if (out) std::memcpy(out + i * sizeof r, &r, sizeof r);
      ++i;
    });
  };
  const std::size_t fixed = image->count * sizeof(FORM_INFO_1W);
  PackInto(nullptr, 0, &needed, fixed, fill);
  image->bytes.resize(needed);
  PackInto(image->bytes.data(), needed, &needed, fixed, fill);
  // Names as offsets from the list's start.
  BYTE* base = image->bytes.data();
  for (std::size_t i = 0; i < image->count; ++i) {
    FORM_INFO_1W r;
    std::memcpy(&r, base + i * sizeof r, sizeof r);
    if (r.pName != nullptr)
      r.pName = reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(reinterpret_cast<BYTE*>(r.pName) - base));
    std::memcpy(base + i * sizeof r, &r, sizeof r);
  }
  image->state = std::move(state);
  return image;
}

std::mutex g_formImageMutex;
std::shared_ptr<const FormImage> g_formImage;

// The packed form list of the state given, made once per state.
std::shared_ptr<const FormImage> FormImageOf(const StateRef& state) {
  {
    std::lock_guard<std::mutex> lock(g_formImageMutex);
    if (g_formImage && g_formImage->state == state) return g_formImage;
  }
  std::shared_ptr<const FormImage> image = MakeFormImage(state);
  std::lock_guard<std::mutex> lock(g_formImageMutex);
  g_formImage = image;
  return image;
}

}  // namespace
}  // namespace plat::spool

static BOOL EnumFormsWBody(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                           LPDWORD pcReturned) {
  if (!FromHandle(hPrinter)) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  StateRef s = Snapshot();
  if (!s) return FALSE;
  const std::shared_ptr<const FormImage> image = FormImageOf(s);
  const std::size_t need = image->bytes.size();
  *pcbNeeded = static_cast<DWORD>(need);
  if (!pForm || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The list copied, each name's offset made a pointer into the caller's
  // buffer.
  std::memcpy(pForm, image->bytes.data(), need);
  for (std::size_t i = 0; i < image->count; ++i) {
    FORM_INFO_1W r;
    std::memcpy(&r, pForm + i * sizeof r, sizeof r);
    if (r.pName != nullptr) r.pName = reinterpret_cast<LPWSTR>(pForm + reinterpret_cast<std::uintptr_t>(r.pName));
    std::memcpy(pForm + i * sizeof r, &r, sizeof r);
  }
  *pcReturned = static_cast<DWORD>(image->count);
  return TRUE;
}

static BOOL AddFormWBody(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  auto h = FromHandle(hPrinter);
  if (!h) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pForm) return Fail(ERROR_INVALID_PARAMETER);
  // Forms belong to the machine: only an administrator adds them.
  if (!plat::CurrentUserIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  FORM_INFO_1W in;
  std::memcpy(&in, pForm, sizeof in);
  if (!in.pName || !*in.pName || plat::WLenMax(in.pName, 64) >= 64) return Fail(ERROR_INVALID_FORM_NAME);
  const RECTL& a = in.ImageableArea;
  if (in.Size.cx <= 0 || in.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.right > in.Size.cx ||
      a.bottom > in.Size.cy || a.left >= a.right || a.top >= a.bottom)
    return Fail(ERROR_INVALID_FORM_SIZE);
  FormRecord f{in.pName, in.Size.cx, in.Size.cy, a};
  DWORD rc = Update([&](SpoolState& s) -> DWORD {
    bool taken = false;
    ForEachForm(s, [&](DWORD, std::u16string_view name, LONG, LONG, const RECTL&) {
      taken = taken || plat::WEqualI(name, f.name);
    });
    if (taken) return ERROR_FILE_EXISTS;
    s.forms.push_back(f);
    return ERROR_SUCCESS;
  });
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

// The calls run out of memory as Windows' do: failure and ERROR_NOT_ENOUGH_MEMORY, never an exception.
extern "C" BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                           LPDWORD pcReturned) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return EnumFormsWBody(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned); });
}

extern "C" BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  return plat::ApiEdge<BOOL>(FALSE, [&] { return AddFormWBody(hPrinter, Level, pForm); });
}
