// Key filters of the edit controls.
#include "code64/ui64/sheet/control_keys.h"

#include "code64/settings/context/languages.h"

// Tests digits and backspace first, so the display language is looked up only for the characters
// that remain.
int CtlIsNumericKey(SettingsContext* ctx, WCHAR character) {
  if (character >= u'0' && character <= u'9') return 1;
  if (character == VK_BACK) return 1;
  const WCHAR mark = ResIsDecimalCommaLanguage(ctx) != 0 ? u',' : u'.';
  return character == mark ? 1 : 0;
}
