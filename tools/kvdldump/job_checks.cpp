/*
 * Compares what a job's PJL SET lines say with its DEVMODE record and with the size and resolution
 * its pages are drawn at. NewJob clears the state of a section, Set and Devmode fill it while the
 * header is read, and PageStart does the comparing and appends one message per mismatch to the
 * caller's list. Nothing is kept about a page itself, so a page is judged by the settings held
 * when its page-start record arrives.
 */
#include "job_checks.h"

#include <charconv>
#include <utility>

#include "byte_reader.h"

namespace kvdldump {
namespace {

// The papers a PJL PAPER line names, in 0.1 mm (portrait).
struct PaperSize {
  // Matched whole and case-sensitively against the PAPER value.
  std::string_view name;
  int width, length;
};
constexpr PaperSize kPapers[] = {
    {"LETTER", 2159, 2794}, {"LEGAL", 2159, 3556}, {"EXECUTIVE", 1842, 2667}, {"A3", 2970, 4200},
    {"A4", 2100, 2970},     {"A5", 1480, 2100},    {"B5", 1820, 2570},        {"COM10", 1048, 2413},
};

// DEVMODEW fields of the public part, by their offsets.
constexpr std::size_t kFieldsAt = 72, kOrientationAt = 76, kPaperSizeAt = 78, kPaperLengthAt = 80,
                      kPaperWidthAt = 82, kCopiesAt = 86, kPrintQualityAt = 90, kDuplexAt = 94, kCollateAt = 100;
// dmCollate, the last field read, starts at 100 and takes two bytes, so 102 bytes must be present
// before any field is read.
constexpr std::size_t kPublicBytes = 102;
// Bits of dmFields: a DEVMODE member states a setting only when its bit is set, so each one is
// tested before its member is used.
constexpr std::uint32_t kFieldPaperLength = 0x4, kFieldPaperWidth = 0x8, kFieldCopies = 0x100,
                        kFieldPrintQuality = 0x400, kFieldDuplex = 0x1000, kFieldCollate = 0x8000;
constexpr std::int16_t kSimplex = 1;

// A page may lose at most half an inch to the margins on each side.
constexpr std::uint32_t kMarginInchesBothSides = 1;

bool ParseNumber(std::string_view text, long* out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
  // from_chars stops at the first character it cannot use: "600x600" yields 600 but fails here, as
  // the end was not reached. An empty or overflowing text fails by its error code. *out counts
  // only after true.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Tenths of a millimetre as dots at a resolution, rounded.
std::uint32_t Dots(int mm10, std::uint32_t dpi) {
  // An inch is 254 tenths of a millimetre; doubling both sides of the division lets 254 serve as
  // the half that rounds. A4 width at 600 dpi: (2100 * 600 * 2 + 254) / 508 = 4961. The 64-bit
  // product keeps large resolutions from overflowing.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(mm10) * dpi * 2 + 254) / 508);
}

std::string Size(std::uint32_t w, std::uint32_t l) { return std::to_string(w) + "x" + std::to_string(l); }

}  // namespace

// Must run before the lines of the job-start text reach Set, or it would erase them.
void JobSettingsCheck::NewJob() {
  settings_.clear();
  devmode_ = DevmodeFields();
  devmodeCompared_ = false;
}

void JobSettingsCheck::Set(std::string_view name, std::string_view value) {
  settings_[std::string(name)] = std::string(value);
}

void JobSettingsCheck::Devmode(const std::uint8_t* p, std::size_t n) {
  // A record too short for the public fields changes nothing, so without an earlier one in the
  // section there is no DEVMODE comparison.
  if (n < kPublicBytes) return;
  devmode_.present = true;
  devmode_.fields = U32(p + kFieldsAt);
  devmode_.orientation = S16(p + kOrientationAt);
  devmode_.paperSize = S16(p + kPaperSizeAt);
  devmode_.paperLength = S16(p + kPaperLengthAt);
  devmode_.paperWidth = S16(p + kPaperWidthAt);
  devmode_.copies = S16(p + kCopiesAt);
  devmode_.printQuality = S16(p + kPrintQualityAt);
  devmode_.duplex = S16(p + kDuplexAt);
  devmode_.collate = S16(p + kCollateAt);
}

const std::string* JobSettingsCheck::Find(const char* name) const {
  const auto it = settings_.find(std::string_view(name));
  return it == settings_.end() ? nullptr : &it->second;
}

void JobSettingsCheck::PageStart(std::uint32_t width, std::uint32_t length, std::uint32_t xres, std::uint32_t yres,
                                 std::vector<std::string>* problems) {
  if (devmode_.present && !devmodeCompared_) {
    // Keeps later pages of the section from repeating the same mismatches.
    devmodeCompared_ = true;
    CheckDevmode(problems);
  }
  long set = 0;
  // One number has to match both axes, so RESOLUTION=600 with a 600x1200 page is a problem. A
  // value that is not a plain number is passed over here.
  if (const std::string* r = Find("RESOLUTION"); r && ParseNumber(*r, &set) && (set != long(xres) || set != long(yres)))
    problems->push_back("page drawn at " + Size(xres, yres) + " dpi under RESOLUTION=" + *r);
  CheckPaper(width, length, xres, yres, problems);
}

// The page-start record carries the printable area: within the paper at the
// page's resolution, and not smaller than the paper less its margins.
void JobSettingsCheck::CheckPaper(std::uint32_t width, std::uint32_t length, std::uint32_t xres, std::uint32_t yres,
                                  std::vector<std::string>* problems) const {
  const std::string* paper = Find("PAPER");
  if (!paper || xres == 0 || yres == 0) return;
  int w = 0, l = 0;
  for (const PaperSize& p : kPapers)
    if (*paper == p.name) w = p.width, l = p.length;
  // A custom paper's size is the DEVMODE's, when the job carries one.
  if (*paper == "CUSTOM" && devmode_.present && (devmode_.fields & (kFieldPaperLength | kFieldPaperWidth)) ==
                                                    (kFieldPaperLength | kFieldPaperWidth)) {
    w = devmode_.paperWidth, l = devmode_.paperLength;
  }
  // Still zero for a name the table lacks and for CUSTOM without both DEVMODE sizes; such a paper
  // is not judged.
  if (w <= 0 || l <= 0) return;
  const std::string* orientation = Find("ORIENTATION");
  if (orientation && *orientation == "LANDSCAPE") std::swap(w, l);
  const std::uint32_t paperW = Dots(w, xres), paperL = Dots(l, yres);
  // One dot too many is allowed for rounding. Portrait LETTER at 600 dpi is 5100x6600 dots, so
  // widths 4500 to 5101 and lengths 6000 to 6601 pass.
  const bool inside = width <= paperW + 1 && length <= paperL + 1;
  const bool margins = width + kMarginInchesBothSides * xres >= paperW && length + kMarginInchesBothSides * yres >= paperL;
  if (!inside || !margins)
    problems->push_back("page of " + Size(width, length) + " dots is not the printable area of " + *paper + " (" +
                        Size(paperW, paperL) + " dots) at " + Size(xres, yres) + " dpi");
}

void JobSettingsCheck::CheckDevmode(std::vector<std::string>* problems) const {
  const DevmodeFields& dm = devmode_;
  long n = 0;
  if ((dm.fields & kFieldCopies) != 0 && dm.copies > 0) {
    const std::string* qty = Find("QTY");
    // COPIES counts only when there is no QTY line. With neither, a single copy is accepted
    // without a message.
    if (!qty) qty = Find("COPIES");
    if (!qty && dm.copies > 1) problems->push_back("no QTY line for the DEVMODE's " + std::to_string(dm.copies) + " copies");
    if (qty && (!ParseNumber(*qty, &n) || n != dm.copies))
      problems->push_back("QTY=" + *qty + " but the DEVMODE asks for " + std::to_string(dm.copies) + " copies");
  }
  if ((dm.fields & kFieldDuplex) != 0 && dm.duplex > 0) {
    const std::string* duplex = Find("DUPLEX");
    // A missing line counts as off and any value but OFF as on, so a job without a DUPLEX line
    // agrees with dmDuplex 1 and disagrees with 2 or 3.
    const bool on = duplex && *duplex != "OFF";
    if (on != (dm.duplex != kSimplex))
      problems->push_back("DUPLEX=" + (duplex ? *duplex : std::string("(none)")) + " but the DEVMODE's dmDuplex is " +
                          std::to_string(dm.duplex));
  }
  if ((dm.fields & kFieldCollate) != 0) {
    const std::string* collate = Find("COLLATE");
    const bool on = collate && *collate != "OFF";
    if (on != (dm.collate == 1))
      problems->push_back("COLLATE=" + (collate ? *collate : std::string("(none)")) + " but the DEVMODE's dmCollate is " +
                          std::to_string(dm.collate));
  }
  // Negative dmPrintQuality values are Windows quality levels, not dots per inch, so only positive
  // ones are compared.
  if ((dm.fields & kFieldPrintQuality) != 0 && dm.printQuality > 0) {
    const std::string* r = Find("RESOLUTION");
    if (r && (!ParseNumber(*r, &n) || n != dm.printQuality))
      problems->push_back("RESOLUTION=" + *r + " but the DEVMODE's dmPrintQuality is " + std::to_string(dm.printQuality));
  }
}

}  // namespace kvdldump
