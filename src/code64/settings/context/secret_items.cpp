// The one list of secret items.
#include "code64/settings/context/secret_items.h"

bool CtxIsSecretItem(std::uint64_t itemId) {
  switch (itemId) {
    case 207:   // kdmJOBPassword
    case 208:   // kdmStoredPassword
    case 610:   // kdmSavePrintPassword
    case 682:   // kdmPrintAndSavePassword
    case 1113:  // wdmAuthenticationPassword
    case 1114:  // wdmAuthenticationNetworkKey
    case 1115:  // wdmChkAuthenticationPassword
    case 1116:  // wdmChkAuthenticationNetworkKey
      return true;
    default:
      return false;
  }
}
