// A placeholder until window surfaces land: rendering answers
// ERROR_CALL_NOT_IMPLEMENTED, so callers report it instead of writing
// empty pictures.
#include "platform/lasterror.h"
#include "platform/ui/render.h"

namespace plat::ui {

bool Render(HWND, Image&) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool WritePng(const Image&, const std::string&) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

}  // namespace plat::ui
