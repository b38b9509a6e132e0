// The pictures of the property sheets: which DLL carries each, its size,
// depth and what is drawn. One list feeds the drawing and the resource lists.
#pragma once
#include <cstdint>
#include <vector>

namespace picart {

enum class Dll { Language, Bitmap };

enum class Art {
  Preview,      // a page in its portrait (50 x 69) or landscape (68 x 50) frame
  QualitySet,   // a quality set's icon: a badge with the set's number of dots
  Track,        // a slider track: a ramp of the slider's colour
  TrayIcon,     // a paper tray beside a tray label
  SamplePage,   // an opaque page sample
  Printer,      // the printer background with its trays and output bins
  NUp,          // pages laid out on a sheet
  Duplex,       // two sides and the binding edge
  Staple,       // a sheet and its staples
  Punch,        // a sheet and its holes
  Bank,         // the option overlays of the printer picture
  FoldingUnit,
  Finisher,
  Mailbox,
  Mark,         // a small round mark placed on a picture
  Check,        // a check-list box
  Refusal,      // the sign beside a refused value
  Swatch,       // a colour swatch beside a colour value
  PresetList,   // the preset buttons: the list of presets (maintenance)
  PresetSave,   // and a disk (store the settings as a preset)
};

struct Picture {
  std::uint16_t id;
  Dll dll;
  Art art;
  int width;
  int height;
  int bits;     // 4 or 8
  int variant;  // what the art draws differs by this number (see draw.cpp)
  bool landscape;
  bool grey;
};

// Every picture the tool draws, in id order.
std::vector<Picture> PictureList();

}  // namespace picart
