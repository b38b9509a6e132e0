// The attribute records of the nodes bound to edits and bars, read from the
// model's numeric and text records: numbers 5 to 8 of the numeric record are
// the divisor, the page step, the unit text and the text length (its lead
// number and number 1 are the job language's display ratio); the text
// record's length, character set and display kind.
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/sheet/edit_controls.h"

bool CtlReadNumberRecord(const ControlEntry* control, CtlNumberRecord* out) {
  if (control == nullptr || out == nullptr) return false;
  NumericValueRecord record{};
  if (!MdlReadNumericRecord(static_cast<const ItemNode*>(control->node), &record)) return false;
  out->divisor = static_cast<std::uint16_t>(record.number5);
  out->pageStep = static_cast<std::uint16_t>(record.number6);
  out->unitTextId = static_cast<std::uint16_t>(record.number7);
  out->maxLength = static_cast<std::uint16_t>(record.number8);
  out->minimum = record.minimum;
  out->maximum = record.maximum;
  return true;
}

bool CtlReadTextRecord(const ControlEntry* control, CtlTextRecord* out) {
  if (control == nullptr || out == nullptr) return false;
  StringValueRecord record{};
  if (!MdlReadStringRecord(static_cast<const ItemNode*>(control->node), &record)) return false;
  out->maxLength = static_cast<std::uint16_t>(record.maxLength);
  out->inputFlags = record.charset;
  out->textKind = record.display;
  return true;
}

std::int32_t CtlDisplayDivisor(SettingsContext* ctx) { return CtxIsDspUnitMm(ctx) != 0 ? 10 : 100; }
