// The message builder, its wrappers, the progress box and the system error
// box.
#include "code64/ui64/sheet/messages.h"

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/text/text.h"

namespace {

// The most numbers a format takes; a count beyond it formats the first only.
constexpr std::size_t kMaxFormatNumbers = 8;
// Room of one formatted number: a u16 has at most 5 digits (32 bytes each,
// as the buffers have always reserved).
constexpr std::uint64_t kNumberChars = 16;
// CR LF CR LF between the parts.
constexpr WCHAR kBlankLine[] = u"\r\n\r\n";
constexpr std::uint64_t kBlankLineChars = 4;
// The user's default language for the system's texts.
constexpr DWORD kUserDefaultLanguage = MAKELANGID(0, 1);

// a + b in 64 bits; false when it does not fit.
bool AddChecked(std::uint64_t& sum, std::uint64_t add) { return !__builtin_add_overflow(sum, add, &sum); }

// The three buffers of one message, freed together.
struct MessageBuffers {
  WCHAR* message = nullptr;
  WCHAR* formatted = nullptr;
  WCHAR* format = nullptr;
  ~MessageBuffers() {
    MemFree(message);
    MemFree(formatted);
    MemFree(format);
  }
};

WCHAR* AllocChars(std::uint64_t chars) {
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "a 64-bit module");
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(chars, sizeof(WCHAR), &bytes)) return nullptr;
  return static_cast<WCHAR*>(MemAllocZero(static_cast<std::size_t>(bytes)));
}

// Appends text at *length within capacity (terminator included).
void Append(WCHAR* buffer, std::uint64_t capacity, std::uint64_t& length, const WCHAR* text) {
  length += plat::WCopy(buffer + length, static_cast<std::size_t>(capacity - length), text);
}

HWND OwnerOrActive(HWND owner) { return owner != nullptr ? owner : GetActiveWindow(); }

}  // namespace

int DlgShowMessage(SettingsContext* ctx, const MessageRecord* record, HWND owner) {
  if (ctx == nullptr || record == nullptr) return 0;
  if (record->args != nullptr && record->argKind == FormatArgKind::None) return 0;
  if (record->argKind == FormatArgKind::Numbers && record->argCount == 0) return 0;
  if (record->argKind != FormatArgKind::None && record->argKind != FormatArgKind::Text &&
      record->argKind != FormatArgKind::Numbers)
    return 0;

  // The sizes from the real lengths, in 64 bits: the format and its
  // expansion, the argument, the prefix and suffix with their line breaks.
  const std::uint64_t prefixChars = record->prefix != nullptr ? plat::WLen(record->prefix) : 0;
  const std::uint64_t suffixChars = record->suffix != nullptr ? plat::WLen(record->suffix) : 0;
  std::uint64_t argChars = 0;
  if (record->argKind == FormatArgKind::Text && record->args != nullptr)
    argChars = plat::WLen(static_cast<const WCHAR*>(record->args));
  else if (record->argKind == FormatArgKind::Numbers)
    argChars = kNumberChars * kMaxFormatNumbers;
  std::uint64_t formattedChars = kMessageFormatChars;
  std::uint64_t messageChars = 0;
  if (!AddChecked(formattedChars, argChars) || !AddChecked(formattedChars, 1)) return 0;
  if (!AddChecked(messageChars, prefixChars) || !AddChecked(messageChars, suffixChars) ||
      !AddChecked(messageChars, 3 * kBlankLineChars) || !AddChecked(messageChars, formattedChars))
    return 0;

  MessageBuffers b;
  b.format = AllocChars(kMessageFormatChars + 1);
  b.formatted = AllocChars(formattedChars);
  b.message = AllocChars(messageChars);
  if (b.format == nullptr || b.formatted == nullptr || b.message == nullptr) return 0;

  WCHAR caption[kMessageCaptionChars] = {};
  if (record->captionId != 0)
    ResLoadString(ctx, record->captionId, caption, kMessageCaptionChars, 0);
  else
    plat::WCopy(caption, kMessageCaptionChars, CtxGetPrinterName(ctx));

  std::uint64_t length = 0;
  if (record->prefix != nullptr) {
    Append(b.message, messageChars, length, record->prefix);
    Append(b.message, messageChars, length, kBlankLine);
  }
  ResLoadString(ctx, record->textId, b.format, kMessageFormatChars, 0);
  if (record->argKind == FormatArgKind::None) {
    Append(b.message, messageChars, length, b.format);
  } else {
    FormatArgs args;
    args.kind = record->argKind;
    std::int32_t numbers[kMaxFormatNumbers] = {};
    if (record->argKind == FormatArgKind::Text) {
      args.text = static_cast<const WCHAR*>(record->args);
    } else if (record->args != nullptr) {
      // Counts 1 to 8 pass that many numbers; any other the first only.
      const auto* values = static_cast<const std::uint16_t*>(record->args);
      const std::size_t count = record->argCount <= kMaxFormatNumbers ? record->argCount : 1;
      for (std::size_t i = 0; i < count; ++i) numbers[i] = values[i];
      args.numbers = numbers;
      args.count = count;
    }
    DlgFormatText(b.formatted, static_cast<std::size_t>(formattedChars), b.format, args);
    Append(b.message, messageChars, length, b.formatted);
  }
  if (record->suffix != nullptr) {
    Append(b.message, messageChars, length, kBlankLine);
    Append(b.message, messageChars, length, record->suffix);
    Append(b.message, messageChars, length, kBlankLine);
  }
  return MessageBoxW(OwnerOrActive(owner), b.message, caption, static_cast<UINT>(record->buttons) | record->icon);
}

int DlgMessageBox(SettingsContext* ctx, HWND owner, std::uint16_t textId, std::uint16_t icon, std::uint16_t buttons) {
  MessageRecord record{};
  record.textId = textId;
  record.icon = icon;
  record.buttons = buttons;
  return DlgShowMessage(ctx, &record, owner);
}

int DlgWarnBox(SettingsContext* ctx, HWND owner, std::uint16_t textId, std::uint16_t buttons) {
  return DlgMessageBox(ctx, owner, textId, MB_ICONEXCLAMATION, buttons);
}

int DlgWarn(SettingsContext* ctx, HWND owner, std::uint16_t textId) { return DlgWarnBox(ctx, owner, textId, MB_OK); }

int DlgWarnOkCancel(SettingsContext* ctx, HWND owner, std::uint16_t textId) {
  return DlgWarnBox(ctx, owner, textId, MB_OKCANCEL);
}

int DlgWarnWithText(SettingsContext* ctx, HWND owner, std::uint16_t textId, const WCHAR* text) {
  MessageRecord record{};
  record.textId = textId;
  record.icon = MB_ICONEXCLAMATION;
  record.buttons = MB_OK;
  record.argKind = FormatArgKind::Text;
  record.args = text;
  return DlgShowMessage(ctx, &record, owner);
}

HWND DlgShowProgress(SettingsContext* ctx, std::uint16_t textId) {
  UiRecord* ui = UiRecordOf(ctx);
  HMODULE language = ResLoadResourceDll(ctx);
  if (ui == nullptr || language == nullptr) return nullptr;
  HWND box = CreateDialogParamW(language, MAKEINTRESOURCEW(kProgressTemplateId), GetActiveWindow(), nullptr, 0);
  if (box == nullptr) return nullptr;
  SetWindowTextW(box, CtxGetPrinterName(ctx));
  ResLoadString(ctx, textId, ui->textBuffer, kUiTextChars, 0);
  SetDlgItemTextW(box, kProgressTextId, ui->textBuffer);
  // No loop runs while the box is up: shown and painted once here.
  ShowWindow(box, SW_SHOW);
  UpdateWindow(box);
  return box;
}

void DlgCloseProgress(SettingsContext*, HWND window) {
  if (window != nullptr) DestroyWindow(window);
}

int DlgShowSystemError(SettingsContext* ctx, DWORD errorCode, HWND owner) {
  WCHAR* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, errorCode, kUserDefaultLanguage, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length != 0 && text != nullptr) {
    // The system's texts end with a line break, which is no part of the
    // message: the box shows the text without it.
    DWORD end = length;
    while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
    text[end] = 0;
    MessageBoxW(OwnerOrActive(owner), text, ctx != nullptr ? CtxGetPrinterName(ctx) : u"", MB_ICONWARNING);
  }
  if (text != nullptr) LocalFree(text);
  return 1;
}
