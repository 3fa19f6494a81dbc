#include "tests/e2e/scene_files.h"

#include <cmath>
#include <sstream>

#include "engine/raster.h"
#include "platform/image_codec.h"

namespace rectiq::e2e {

const Colour& QuarterAt(double u, double v) {
  return kQuarters[(v >= 0.5) * 2 + (u >= 0.5)];
}

void WritePhoto(const std::string& path) {
  engine::Raster photo(kPhotoWidth, kPhotoHeight);
  const PixelCorner tl = kSheet[0], tr = kSheet[1], br = kSheet[2], bl = kSheet[3];
  for (int y = 0; y < kPhotoHeight; ++y) {
    // The sheet's top and bottom edges are level, so each row crosses it between its two slanted
    // sides; rows further away (higher up) are foreshortened, as a camera looking down the sheet
    // sees them.
    const double t = double(y - tl.row) / (bl.row - tl.row);
    const double left = tl.column + t * (bl.column - tl.column);
    const double right = tr.column + t * (br.column - tr.column);
    const double farWidth = tr.column - tl.column, nearWidth = br.column - bl.column;
    const double rowWidth = right - left;
    // Across the sheet, its fraction u grows evenly along a row; down the sheet, its fraction v
    // is interpolated in perspective (depth goes as 1 / width).
    const double v = t * nearWidth / ((1 - t) * farWidth + t * nearWidth);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const double u = (x + 0.5 - left) / rowWidth;
      Colour c = kBackground;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) c = QuarterAt(u, v);
      photo.SetPixel(x, y, std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r));
    }
  }
  platform::SaveCorrectedPng(photo, path);
}

std::string SceneJson(const SceneOptions& options) {
  std::ostringstream json;
  json << "{\n  \"progId\": \"" << options.progId << "\",\n";
  if (!options.language.empty()) {
    json << "  \"personality\": {\"language\": \"" << options.language << "\"},\n";
  }
  if (!options.savedPath.empty()) {
    json << "  \"drawing\": {\"path\": \".\", \"name\": \"sheet.dwg\"},\n";
  }
  if (!options.waitingCommand.empty()) {
    json << "  \"waitingCommand\": \"" << options.waitingCommand << "\",\n";
  }
  // The view shows the whole photo; the window is small enough to leave room for rectiq.exe's
  // main window on the 1280 x 1024 test screen.
  json << "  \"view\": {\"center\": [200, 150], \"size\": 330, \"screen\": [600, 480]},\n";
  if (!options.viewOptions.empty()) json << "  " << options.viewOptions << "\n";
  const std::string layer =
      options.lockedLayer.empty() ? "" : ", \"layer\": \"" + options.lockedLayer + "\"";
  std::string savedPath;
  for (const char c : options.savedPath)
    savedPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
  if (!savedPath.empty()) savedPath = ", \"savedPath\": \"" + savedPath + "\"";
  json << "  \"entities\": [\n";
  json << "    {\"type\": \"IMAGE\", \"file\": \"" << options.photoFile
       << "\", \"insertion\": [0, 0], \"rotation\": 0, \"imageWidth\": " << kPhotoWidth
       << ", \"imageHeight\": " << kPhotoHeight << ", \"width\": " << kPhotoWidth
       << ", \"height\": " << kPhotoHeight << layer << savedPath << "},\n";
  // Drawing y runs up, photo rows down; the image's lower-left corner is the origin.
  json << "    {\"type\": \"LWPOLYLINE\", \"closed\": true, \"vertices\": [";
  for (int i = 0; i < 4; ++i) {
    json << (i ? ", " : "") << "[" << kSheet[i].column << ", " << kPhotoHeight - kSheet[i].row
         << "]";
  }
  json << "]" << layer << "}\n  ],\n";
  if (!options.lockedLayer.empty()) {
    json << "  \"lockedLayers\": [\"" << options.lockedLayer << "\"],\n";
  }
  json << "  \"picks\": [";
  for (int i = 0; i < options.scriptedPicks; ++i)
    json << (i ? ", " : "") << "{\"entities\": [0, 1]}";
  json << "],\n";
  json << "  \"faults\": [";
  if (!options.failingMember.empty()) {
    json << "{\"member\": \"" << options.failingMember << "\", \"times\": -1}";
  }
  json << "]\n}\n";
  return json.str();
}

}  // namespace rectiq::e2e
