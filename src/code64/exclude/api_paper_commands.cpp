// The settings API's commands and the custom paper of a status record.
#include "api_paper_commands.h"

#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "platform/win32.h"

namespace {

// Record offsets of the custom paper.
constexpr std::size_t kRecordPaperSize = 4;
// Width and length are read as 16 bits each, so the two bytes after each value, 10 to 11 and 14 to
// 15, are ignored.
constexpr std::size_t kRecordPaperWidth = 8;
constexpr std::size_t kRecordPaperLength = 12;

}  // namespace

void ApiApplyCommand(SettingsContext* ctx, std::uint16_t code) {
  if (ctx == nullptr) return;
  if (code == 1) {
    CtxApplyPaperChange(ctx, static_cast<int>(PaperChange::PaperSetting));
  } else {
    UcfSendCommand(ctx, code);
  }
}

void ApiSetCustomPaperFromRecord(SettingsContext* ctx, const BYTE* record) {
  if (ctx == nullptr || ctx->block == nullptr || record == nullptr) return;
  std::uint32_t paper = 0;
  std::uint16_t width = 0, length = 0;
  // The record is a plain byte pointer with no promised alignment, hence memcpy instead of a cast.
  std::memcpy(&paper, record + kRecordPaperSize, sizeof paper);
  std::memcpy(&width, record + kRecordPaperWidth, sizeof width);
  std::memcpy(&length, record + kRecordPaperLength, sizeof length);
  CtxSetItemValue(ctx, item::dmPaperSize, paper);
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx->block);
  // DEVMODE counts paper in tenths of a millimetre and the record's number is stored unscaled, so
  // 2100 means 210 mm.
  dm->dmPaperWidth = static_cast<SHORT>(width);
  dm->dmPaperLength = static_cast<SHORT>(length);
  // Width and length bits on with DM_PAPERSIZE off mark the paper as custom; geometry code that
  // tests for both bits then uses these dimensions.
  dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
}
