// The list of drawn pictures. Ids follow the settings' value names (N-up,
// duplex, staple, punch and quality-set values are picture ids) and the ids
// the sheet engine names itself; the DLL is the one the picture id ranges
// send each id to. An "_ALT" value of a finishing setting is the landscape
// form of the same value.
#include "picture_list.h"

#include <algorithm>

namespace picart {
namespace {

struct Value {
  std::uint16_t id;
  int value;  // the setting's stored value the picture shows
  bool landscape;
};

// Picture ids of kdmNUPType values (item 92).
constexpr Value kNUp[] = {
    {6245, 1, false},     {6246, 2, false},     {6291, 3, false},     {6249, 33, false},    {6250, 34, false},
    {6248, 37, false},    {6247, 38, false},    {6257, 65, false},    {6258, 66, false},    {6256, 69, false},
    {6255, 70, false},    {6261, 97, false},    {6262, 98, false},    {6260, 101, false},   {6259, 102, false},
    {6263, 32769, false}, {6264, 32770, false}, {6265, 32771, false}, {6292, 33, true},     {6293, 34, true},
    {6294, 37, true},     {6295, 38, true},     {6300, 65, true},     {6301, 66, true},     {6302, 69, true},
    {6303, 70, true},     {6287, 97, true},     {6288, 98, true},     {6289, 101, true},    {6290, 102, true},
    {6304, 32769, true},  {6305, 32770, true},  {6306, 32771, true},
};
// kdmDuplexType (item 94).
constexpr Value kDuplex[] = {
    {6329, 1, false},  {6328, 2, false},  {6327, 3, false}, {6345, 17, false}, {6333, 18, false}, {6332, 19, false},
    {6344, 20, false}, {6331, 21, false}, {6330, 22, false}, {6343, 1, true},  {6342, 2, true},   {6341, 3, true},
};
// kdmStapleType (item 121).
constexpr Value kStaple[] = {
    {6360, 33, false}, {6357, 34, false}, {6903, 49, false}, {6901, 50, false}, {6362, 65, false}, {6363, 66, false},
    {6361, 67, false}, {6382, 68, false}, {6378, 33, true},  {6377, 34, true},  {6904, 49, true},  {6902, 50, true},
    {6384, 65, true},  {6383, 66, true},  {6381, 67, true},  {6364, 68, true},
};
// kdmPunchType (item 120).
constexpr Value kPunch[] = {
    {6396, 1, false},  {6397, 2, false},  {6395, 3, false},  {6933, 17, false}, {6932, 18, false}, {6931, 19, false},
    {6945, 33, false}, {6944, 34, false}, {6943, 35, false}, {6957, 49, false}, {6956, 50, false}, {6955, 51, false},
    {6403, 1, true},   {6402, 2, true},   {6401, 3, true},   {6939, 17, true},  {6938, 18, true},  {6937, 19, true},
    {6951, 33, true},  {6950, 34, true},  {6949, 35, true},  {6963, 49, true},  {6962, 50, true},  {6961, 51, true},
};

// The language DLL holds 6001-6228, 6239-6400, 7955-7972, 7983-7999,
// 8101-8169 and 8184-8212; the bitmap DLL the rest up to 10000.
Dll DllOf(int id) {
  const bool bitmap = (id >= 6229 && id <= 6238) || (id >= 6401 && id <= 7954) || (id >= 7973 && id <= 7982) ||
                      (id >= 8000 && id <= 8100) || (id >= 8170 && id <= 8183) || id >= 8213;
  return bitmap ? Dll::Bitmap : Dll::Language;
}

Picture Make(int id, Art art, int w, int h, int bits, int variant = 0, bool landscape = false, bool grey = false) {
  return Picture{static_cast<std::uint16_t>(id), DllOf(id), art, w, h, bits, variant, landscape, grey};
}

// Orientation previews in a landscape frame; the others are portrait.
constexpr int kLandscapePreviews[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020,
                                      6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035, 6036, 6038,
                                      6039, 6041, 6042, 6044, 6045, 7415};

bool LandscapePreview(int id) {
  return std::find(std::begin(kLandscapePreviews), std::end(kLandscapePreviews), id) != std::end(kLandscapePreviews);
}

}  // namespace

std::vector<Picture> PictureList() {
  std::vector<Picture> list;
  // Orientation previews: a page in a 108 x 91 picture.
  for (int id = 6001; id <= 6046; ++id) list.push_back(Make(id, Art::Preview, 108, 91, 8, id - 6001, LandscapePreview(id)));
  for (int id : {7414, 7415}) list.push_back(Make(id, Art::Preview, 108, 91, 8, id - 7414, LandscapePreview(id)));
  // Quality sets 0 to 7 (values of wdmUserSetType) and their grey forms.
  for (int i = 0; i < 8; ++i) {
    list.push_back(Make(6137 + i, Art::QualitySet, 42, 42, 8, i));
    list.push_back(Make(6152 + i, Art::QualitySet, 42, 42, 8, i, false, true));
  }
  // Slider tracks: brightness, contrast, saturation, red, green, blue.
  for (int i = 0; i < 6; ++i) list.push_back(Make(6162 + i, Art::Track, 100, 8, 8, i));
  // Tray bitmaps beside tray labels: an empty and a loaded tray.
  list.push_back(Make(6193, Art::TrayIcon, 14, 14, 4, 0));
  list.push_back(Make(6194, Art::TrayIcon, 14, 14, 4, 1));
  // Opaque page samples.
  list.push_back(Make(6203, Art::SamplePage, 63, 81, 8, 0));
  list.push_back(Make(6204, Art::SamplePage, 63, 81, 8, 1));
  // Printer backgrounds: the plain printer, on a stand, with a large output
  // tray, and both.
  for (int i = 0; i < 4; ++i) list.push_back(Make(6205 + i, Art::Printer, 147, 123, 8, i));
  // The preset buttons' pictures: maintenance and save.
  list.push_back(Make(6210, Art::PresetList, 16, 16, 4));
  list.push_back(Make(6211, Art::PresetSave, 16, 16, 4));
  for (const Value& v : kNUp) list.push_back(Make(v.id, Art::NUp, 77, 78, 8, v.value, v.landscape));
  for (const Value& v : kDuplex) list.push_back(Make(v.id, Art::Duplex, 91, 51, 8, v.value, v.landscape));
  for (const Value& v : kStaple) list.push_back(Make(v.id, Art::Staple, 49, 42, 8, v.value, v.landscape));
  for (const Value& v : kPunch) list.push_back(Make(v.id, Art::Punch, 49, 42, 8, v.value, v.landscape));
  // Option overlays of the printer picture (the values of its picture node).
  list.push_back(Make(6501, Art::Bank, 54, 20, 8));
  list.push_back(Make(6502, Art::FoldingUnit, 46, 46, 8));
  list.push_back(Make(6503, Art::Finisher, 22, 44, 8));
  list.push_back(Make(6504, Art::Mailbox, 30, 32, 8));
  // The second small mark (the first is a fixed test picture).
  list.push_back(Make(6802, Art::Mark, 13, 13, 4));
  // Check-list boxes: unchecked, its grey form, checked, its grey form; the
  // refusal sign.
  for (int i = 0; i < 4; ++i) list.push_back(Make(7001 + i, Art::Check, 16, 14, 4, i / 2, false, i % 2 == 1));
  list.push_back(Make(7005, Art::Refusal, 16, 14, 4));
  // Colour swatches of the copy-deterrent colours and their grey forms.
  for (int i = 0; i < 8; ++i) list.push_back(Make(7445 + i, Art::Swatch, 16, 14, 8, i % 4, false, i >= 4));
  std::sort(list.begin(), list.end(), [](const Picture& a, const Picture& b) { return a.id < b.id; });
  return list;
}

}  // namespace picart
