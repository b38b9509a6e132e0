// The job header's special formats, chosen by the item row's unit class:
// date and time, lengths scaled to the job's resolution, the driver and
// printer names, paths and log names, filtered texts, the chapter lines, the
// localised texts and the colour-matching files.
#include <cstring>
#include <string_view>

#include "code64/gr64/gr_pdev.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "platform/gdi/services.h"

namespace {

// Items the special formats read.

// Paths and names go out as at most 260 bytes of the ANSI code page; a
// profile path is read as at most 522 characters.
constexpr std::size_t kPathBytes = 260;
constexpr std::size_t kProfilePathChars = 522;

// What one record reads outside the model: the local time and the paths
// and names the platform gives. The first node that needs one during the
// measuring pass reads it; the fill pass that follows on the thread reuses
// it, so both passes agree (a printer-data value changed between them would
// change the record's length) and the platform is asked once per record.
struct RecordFacts {
  const SettingsContext* context;
  bool valid;
  bool haveTime, haveIni, haveLog, haveDir;
  ENG_TIME_FIELDS time;
  std::size_t iniBytes, logBytes, dirBytes;
  char ini[kPathBytes];
  char log[kPathBytes];
  char dir[kPathBytes];
};
thread_local RecordFacts g_facts{};

RecordFacts& FactsOf(SettingsContext* context) {
  if (!g_facts.valid || g_facts.context != context) {
    g_facts.context = context;
    g_facts.valid = true;
    g_facts.haveTime = g_facts.haveIni = g_facts.haveLog = g_facts.haveDir = false;
  }
  return g_facts;
}

ENG_TIME_FIELDS TimeOfPass(SettingsContext* context) {
  RecordFacts& f = FactsOf(context);
  if (!f.haveTime) {
    EngQueryLocalTime(&f.time);
    f.haveTime = true;
  }
  return f.time;
}

// A UTF-16 text (up to its NUL or chars) in the ANSI code page, cut to
// capacity bytes at a whole character.
std::size_t ToAnsi(const WCHAR* wide, std::size_t chars, char* out, std::size_t capacity) {
  if (!wide) return 0;
  std::size_t n = 0;
  while (n < chars && wide[n] != 0) ++n;
  return GrUnicodeToAnsi(out, static_cast<ULONG>(capacity), wide, static_cast<ULONG>(n * sizeof(WCHAR)),
                         kGrAnsiMode);
}

// prefix + value + suffix when the value is not empty and may stand in a
// command line.
void EmitValue(const JobCommandNode& node, const char* value, std::size_t n, JobText* text) {
  if (n > 0 && JobIsSafeValue(value, n)) JobAppendCommandText(text, node.prefix, value, n, node.suffix);
}

std::uint64_t Item(SettingsContext* context, std::uint16_t id) { return CtxGetItemValue(context, id); }

// The printer-data value "LogFileName" in the ANSI code page.
std::size_t LogFileName(SettingsContext* context, char* out) {
  WCHAR wide[kPathBytes / sizeof(WCHAR) + 1] = {};
  if (!context->printer || !PrnGetData(context->printer, wide, kPathBytes, u"LogFileName")) return 0;
  return ToAnsi(wide, kPathBytes / sizeof(WCHAR), out, kPathBytes);
}

// The record's settings-ini path, log file name and driver directory in
// the ANSI code page.
std::string_view IniPathOf(SettingsContext* context) {
  RecordFacts& f = FactsOf(context);
  if (!f.haveIni) {
    f.iniBytes = ToAnsi(CtxGetSettingsIniPath(context), kMaxPathChars, f.ini, sizeof f.ini);
    f.haveIni = true;
  }
  return {f.ini, f.iniBytes};
}
std::string_view LogNameOf(SettingsContext* context) {
  RecordFacts& f = FactsOf(context);
  if (!f.haveLog) {
    f.logBytes = LogFileName(context, f.log);
    f.haveLog = true;
  }
  return {f.log, f.logBytes};
}
std::string_view DriverDirOf(SettingsContext* context) {
  RecordFacts& f = FactsOf(context);
  if (!f.haveDir) {
    f.dirBytes = ToAnsi(CtxGetDriverDir(context), kMaxPathChars, f.dir, sizeof f.dir);
    f.haveDir = true;
  }
  return {f.dir, f.dirBytes};
}

// The object a colour node stands for: 0 text, 1 and 2 line, else image.
enum class ColorObject { Text, Line, Image };
ColorObject ObjectOf(const JobCommandNode& node) {
  if (node.variant == 0) return ColorObject::Text;
  if (node.variant == 1 || node.variant == 2) return ColorObject::Line;
  return ColorObject::Image;
}
std::uint16_t ObjectItem(ColorObject object) {
  return object == ColorObject::Text ? item::wdmColorMatchingText
         : object == ColorObject::Line ? item::wdmColorMatchingLine
                                       : item::wdmColorMatchingImage;
}

// Driver directory + stem + selector + extension, affix around it.
void EmitColorFile(SettingsContext* context, const JobCommandNode& node, const char* stem, char selector,
                   const char* extension, JobText* text) {
  char path[kPathBytes];
  const std::string_view dir = DriverDirOf(context);
  const std::size_t n = dir.size();
  std::memcpy(path, dir.data(), n);
  // The model table's stems and extensions are a few characters.
  const std::size_t stemBytes = std::strlen(stem);
  const std::size_t extensionBytes = std::strlen(extension);
  const std::size_t m = stemBytes + (selector ? 1 : 0) + extensionBytes;
  if (n == 0 || n + m > sizeof path) return;
  char* at = path + n;
  std::memcpy(at, stem, stemBytes);
  at += stemBytes;
  if (selector) *at++ = selector;
  std::memcpy(at, extension, extensionBytes);
  EmitValue(node, path, n + m, text);
}

// "name" followed by the decimal n; the names are at most 18 characters,
// so 40 bytes hold them with any n.
constexpr std::size_t kIndexedNameBytes = 40;
void IndexedName(char (&out)[kIndexedNameBytes], const char* name, long n) {
  const std::size_t length = std::strlen(name);
  std::memcpy(out, name, length);
  char digits[kJobDecimalBytes];
  const std::size_t d = JobDecimal(digits, n);
  std::memcpy(out + length, digits, d + 1);
}

// Two or four digits with leading zeros, from a value below 10^width.
char* PutDigits(char* at, unsigned v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return at + width;
}

// A chapter range "a-b" or "a" as numbers; false when it is neither.
bool ParseRange(const WCHAR* range, unsigned* first, unsigned* second) {
  unsigned v[2] = {0, 0};
  int part = 0;
  bool digits = false;
  for (int i = 0; i < kChapterRangeChars && range[i] != 0; ++i) {
    const WCHAR c = range[i];
    if (c >= u'0' && c <= u'9') {
      v[part] = v[part] * 10 + static_cast<unsigned>(c - u'0');
      if (v[part] > 0xFFFF) return false;
      digits = true;
    } else if (c == u'-' && part == 0 && digits) {
      part = 1;
      digits = false;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  *first = v[0];
  *second = part == 1 ? v[1] : v[0];
  return true;
}

}  // namespace

void JobForgetRecordFacts() { g_facts.valid = false; }

int JobFormatSpecialValue(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                          std::uint64_t value, JobText* text) {
  switch (static_cast<JobSpecialKind>(item->unitClass)) {
    case JobSpecialKind::Date:
      JobFormatDate(context, node, text);
      return 1;
    case JobSpecialKind::ScaledLength:
      JobFormatScaledLength(context, node, value, 0, text);
      return 1;
    case JobSpecialKind::ShiftX: {
      const std::uint64_t dir = Item(context, item::kdmShiftDir);
      JobFormatScaledLength(context, node, value, dir == 2 || dir == 4, text);
      return 1;
    }
    case JobSpecialKind::ShiftY: {
      const std::uint64_t dir = Item(context, item::kdmShiftDir);
      JobFormatScaledLength(context, node, value, dir == 3 || dir == 4, text);
      return 1;
    }
    case JobSpecialKind::Names:
      JobFormatNames(context, node, text);
      return 1;
    case JobSpecialKind::SettingsIniPath:
      JobFormatSettingsIniPath(context, node, text);
      return 1;
    case JobSpecialKind::LogFileName:
      JobFormatLogFileName(context, node, text);
      return 1;
    case JobSpecialKind::LogDllName:
      JobFormatLogDllName(context, node, text);
      return 1;
    case JobSpecialKind::FilteredString:
      JobFormatFilteredString(context, node, item, text);
      return 1;
    case JobSpecialKind::ChapterList:
      JobFormatChapterList(context, node, value, text);
      return 1;
    case JobSpecialKind::DriverDirectory:
      JobFormatDriverDirectory(context, node, text);
      return 1;
    case JobSpecialKind::LocalizedText:
      JobFormatLocalizedText(context, node, value, text);
      return 1;
    case JobSpecialKind::ColorMatchFile:
      JobSelectColorMatchFile(context, node, text);
      return 1;
    case JobSpecialKind::ObjectColorFile:
      JobSelectObjectColorFile(context, node, text);
      return 1;
    default:
      return 0;
  }
}

void JobFormatDate(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  // The date and time come from one reading of the clock.
  ENG_TIME_FIELDS t = TimeOfPass(context);
  // "YYYY/MM/DD" and "HH:MM:SS", quotes included, and the NUL.
  char date[13], time[11];
  date[0] = time[0] = '"';
  char* at = PutDigits(date + 1, t.usYear % 10000u, 4);
  *at++ = '/';
  at = PutDigits(at, t.usMonth % 100u, 2);
  *at++ = '/';
  at = PutDigits(at, t.usDay % 100u, 2);
  at[0] = '"';
  at[1] = '\0';
  at = PutDigits(time + 1, t.usHour % 100u, 2);
  *at++ = ':';
  at = PutDigits(at, t.usMinute % 100u, 2);
  *at++ = ':';
  at = PutDigits(at, t.usSecond % 100u, 2);
  at[0] = '"';
  at[1] = '\0';
  JobBuildSetCommand(text, "DATE", date);
  JobAppendCommandText(text, node.prefix, time, sizeof time - 1, node.suffix);
}

void JobFormatScaledLength(SettingsContext* context, const JobCommandNode& node, std::uint64_t value, int negate,
                           JobText* text) {
  if (node.divisor == 0) return;
  const long long v = static_cast<std::int32_t>(value);
  const long long resolution = static_cast<std::int32_t>(Item(context, item::kdmDstResolutionW));
  long long scaled = v * node.multiplier * resolution / (static_cast<long long>(node.divisor) * 1200);
  if (negate) scaled = -scaled;
  JobAppendNumberCommand(node, scaled, text);
}

void JobFormatNames(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  // Both names go out in double quotes; a name that could break its line
  // leaves the node out whole.
  char driver[kPathBytes + 3], printer[kPathBytes + 3];
  std::size_t nd = ToAnsi(CtxGetDriverName(context), kMaxPathChars, driver + 1, kPathBytes);
  std::size_t np = ToAnsi(CtxGetPrinterName(context), kMaxPathChars, printer + 1, kPathBytes);
  if (!JobIsSafeValue(driver + 1, nd) || !JobIsSafeValue(printer + 1, np)) return;
  driver[0] = printer[0] = '"';
  driver[nd + 1] = printer[np + 1] = '"';
  driver[nd + 2] = printer[np + 2] = '\0';
  if (JobBuildSetCommand(text, "KVDLDRIVERNAME", driver) != 0) return;
  JobAppendCommandText(text, node.prefix, printer, np + 2, node.suffix);
}

void JobFormatSettingsIniPath(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  const std::string_view path = IniPathOf(context);
  EmitValue(node, path.data(), path.size(), text);
}

void JobFormatLogFileName(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  const std::string_view name = LogNameOf(context);
  EmitValue(node, name.data(), name.size(), text);
}

void JobFormatLogDllName(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  char name[kPathBytes];
  const std::string_view log = LogNameOf(context);
  const std::size_t n = log.size();
  std::memcpy(name, log.data(), n);
  if (n > 3) std::memcpy(name + n - 3, "DLL", 3);
  EmitValue(node, name, n, text);
}

void JobFormatFilteredString(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                             JobText* text) {
  char value[kJobItemTextBytes];
  std::size_t n = 0;
  if (!JobReadItemText(context, item, value, sizeof value, &n)) return;
  // At most what the item holds without its NUL.
  const std::size_t size = ItemTypeSize(item->type);
  const std::size_t bound = size > 0 ? size - 1 : 0;
  char filtered[kJobItemTextBytes];
  std::size_t m = 0;
  for (std::size_t i = 0; i < n && m < bound; ++i)
    if (value[i] != '-' && value[i] != '(' && value[i] != ')') filtered[m++] = value[i];
  EmitValue(node, filtered, m, text);
}

void JobFormatChapterList(SettingsContext* context, const JobCommandNode& node, std::uint64_t value,
                          JobText* text) {
  const char* s = value != 0 ? node.onText : node.offText;
  JobAppendCommandText(text, node.prefix, s, s ? std::strlen(s) : 0, node.suffix);
  const auto count = static_cast<std::int32_t>(Item(context, item::wdmChapterNum));
  const auto trayMax = static_cast<std::int32_t>(Item(context, item::wdmChapterTrayMax));
  if (value == 0 || count <= 0 || trayMax <= 0) return;
  // The distinct trays of tray and range entries in first-seen order, with
  // the last non-zero print value of each.
  std::uint16_t trays[256];
  BYTE prints[256];
  int trayCount = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(context, i);
    if (!e || (e->kind != kChapterKindTray && e->kind != kChapterKindRange)) continue;
    int at = 0;
    while (at < trayCount && trays[at] != e->tray) ++at;
    if (at == trayCount) {
      if (trayCount == 256) continue;
      trays[trayCount] = e->tray;
      prints[trayCount++] = 0;
    }
    if (e->print != 0) prints[at] = e->print;
  }
  const int used = trayCount < trayMax ? trayCount : trayMax;
  SettingsItem* trayItem = CtxFindItem(context, item::wdmChapterTray);
  JobCommandNode trayNode{};
  const bool haveTrayNode =
      trayItem && GrFindCommandNode(static_cast<std::uint16_t>(trayItem->symbol), 0, context, &trayNode);
  const bool duplex = Item(context, item::kdmFuncSelectDuplex) != 0;
  char name[kIndexedNameBytes];
  for (int n = 1; n <= used; ++n) {
    const char* option =
        haveTrayNode ? JobOptionText(trayNode, CtxMapValueToId(context, trayItem, trays[n - 1])) : nullptr;
    IndexedName(name, "CHAPTERPRINTTRAY", n);
    if (option) JobBuildSetCommand(text, name, option);
    IndexedName(name, "CHAPTERPRINTDUPLEX", n);
    JobBuildSetCommand(text, name, duplex && prints[n - 1] == 1 ? "ON" : "OFF");
  }
  char number[kJobDecimalBytes];
  for (std::int32_t i = 0; i < count; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(context, i);
    if (!e) continue;
    const long n = i + 1;
    int at = 0;
    while (at < trayCount && trays[at] != e->tray) ++at;
    char trayRef[kIndexedNameBytes];
    IndexedName(trayRef, "CHAPTERPRINTTRAY", at + 1);
    if (e->kind == kChapterKindRange) {
      unsigned first = 0, second = 0;
      if (!ParseRange(e->range, &first, &second)) continue;
      IndexedName(name, "CHAPTERPAGESTART", n);
      JobDecimal(number, first);
      JobBuildSetCommand(text, name, number);
      IndexedName(name, "CHAPTERPAGEEND", n);
      JobDecimal(number, second);
      JobBuildSetCommand(text, name, number);
      IndexedName(name, "CHAPTERPAGETRAY", n);
      JobBuildSetCommand(text, name, trayRef);
      continue;
    }
    IndexedName(name, "CHAPTERPAGENUMBER", n);
    JobDecimal(number, e->page);
    JobBuildSetCommand(text, name, number);
    IndexedName(name, "CHAPTERPAGE", n);
    if (e->kind == kChapterKindTray) {
      JobBuildSetCommand(text, name, e->print == 1 || e->print == 2 ? "COPY" : "BLANK");
      IndexedName(name, "CHAPTERPAGETRAY", n);
      JobBuildSetCommand(text, name, trayRef);
    } else {
      JobBuildSetCommand(text, name, "BREAK");
    }
  }
}

void JobFormatDriverDirectory(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  const std::string_view dir = DriverDirOf(context);
  EmitValue(node, dir.data(), dir.size(), text);
}

void JobFormatLocalizedText(SettingsContext* context, const JobCommandNode& node, std::uint64_t value,
                            JobText* text) {
  const char* option = JobOptionText(node, value);
  if (!option || option[0] == '\0') return;
  EscapeTextRow row{};
  if (!GrReadEscapeTextRow(static_cast<std::uint16_t>(value), &row)) {
    JobAppendCommandText(text, node.prefix, option, std::strlen(option), node.suffix);
    return;
  }
  // Without an escape 122 the row's string is loaded for this call only:
  // the shared row stays empty for jobs in other languages.
  if (row.text[0] == 0) ResLoadString(context, row.stringId, row.text, static_cast<int>(kEscapeTextChars), 0);
  char narrow[kPathBytes];
  EmitValue(node, narrow, ToAnsi(row.text, kEscapeTextChars, narrow, sizeof narrow), text);
}

void JobSelectColorMatchFile(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  if (Item(context, item::kdmMachineTypeColor) == 0) return;
  const ColorModelRow& model = JobFindColorModel(static_cast<std::uint32_t>(CtxGetConstNumber(context, DrvConstMachineId)));
  const ColorObject object = ObjectOf(node);
  auto m = static_cast<std::uint32_t>(Item(context, item::kdmColorMatchingMode));
  // Per-object mode, for the groups that use it.
  if (model.group != ColorGroup::First) {
    if (Item(context, item::kdmAdjustMode) == 1)
      m = static_cast<std::uint32_t>(Item(context, ObjectItem(object)));
    else if (object == ColorObject::Image && m != 0 && m != 1)
      m = 2;
  }
  const bool media2 = Item(context, item::kdmMediaType) == 2;
  char selector = 0;
  if ((model.group == ColorGroup::Default || model.group == ColorGroup::OwnFile) && object == ColorObject::Image) {
    if (m != 0 && m != 131) selector = media2 ? '4' : '2';
  } else {
    selector = JobColorMatchSelector(model.group, m, media2);
  }
  if (selector) EmitColorFile(context, node, model.stem, selector, ".qcm", text);
}

void JobSelectObjectColorFile(SettingsContext* context, const JobCommandNode& node, JobText* text) {
  if (Item(context, item::kdmMachineTypeColor) == 0) return;
  const ColorObject object = ObjectOf(node);
  std::uint32_t c;
  char letter;
  if (Item(context, item::kdmAdjustMode) == 1) {
    c = static_cast<std::uint32_t>(Item(context, ObjectItem(object)));
    letter = object == ColorObject::Text ? 's' : object == ColorObject::Line ? 't' : 'u';
  } else {
    c = static_cast<std::uint32_t>(Item(context, item::kdmColorMatchingMode));
    letter = 'r';
    if (c >= 128 && c <= 131) {
      if (object == ColorObject::Image || c == 129)
        c = 2;
      else if (c == 128 || c == 130)
        c = object == ColorObject::Line ? 1 : 6;
      else
        c = 0;
    }
  }
  if (c == 0) return;
  if (c >= 200 && c <= 215) {
    // A user profile: the feature modules load it into the profile-path
    // control's item.
    UcfSendCommand(context, static_cast<std::uint16_t>(letter));
    SettingsItem* pathItem = UcfCmmControlItem(context, kCmmFileControl, false);
    if (!pathItem) return;
    WCHAR path[kProfilePathChars + 1] = {};
    if (!CtxGetItemText(context, pathItem, path, kProfilePathChars + 1)) return;
    char narrow[kPathBytes];
    EmitValue(node, narrow, ToAnsi(path, kProfilePathChars, narrow, sizeof narrow), text);
    return;
  }
  // Only the third group and the model with its own file have object files
  // of their own; every other machine takes the default stem.
  const ColorModelRow* model = &JobFindColorModel(static_cast<std::uint32_t>(CtxGetConstNumber(context, DrvConstMachineId)));
  if (model->group != ColorGroup::Third && model->group != ColorGroup::ThirdPlus && model->group != ColorGroup::OwnFile)
    model = &JobFindColorModel(0);
  const char selector = JobObjectColorSelector(model->group, c);
  if (model->group == ColorGroup::OwnFile)
    EmitColorFile(context, node, model->stem, 0, ".dat", text);
  else if (selector)
    EmitColorFile(context, node, model->stem, selector, ".qcm", text);
}
