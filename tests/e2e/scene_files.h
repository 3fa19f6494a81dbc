#pragma once
// The drawing the end-to-end runs work on, made by the test: a photograph of a sheet with four
// coloured quarters taken at an angle (so the sheet shows as a trapezoid), inserted at one drawing
// unit per pixel, and the trapezoid polyline traced over the sheet's outline; written as the
// photo's PNG file and the simulated CAD application's scene file.

#include <string>
#include <vector>

namespace rectiq::e2e {

// The photo's size and the sheet's corners in it (pixels; top-left, top-right, bottom-right,
// bottom-left, the polyline's vertex order).
inline constexpr int kPhotoWidth = 400;
inline constexpr int kPhotoHeight = 300;
struct PixelCorner {
  int column, row;
};
inline constexpr PixelCorner kSheet[4] = {{120, 60}, {280, 60}, {360, 260}, {40, 260}};

// The sheet's quarters, as blue, green, red: top-left, top-right, bottom-left, bottom-right.
struct Colour {
  int b, g, r;
};
inline constexpr Colour kQuarters[4] = {
    {40, 40, 220}, {40, 200, 40}, {220, 60, 40}, {30, 210, 230}};
inline constexpr Colour kBackground = {128, 128, 128};

// Writes the photo as PNG.
void WritePhoto(const std::string& path);

struct SceneOptions {
  std::string progId;
  std::string photoFile;  // as the scene names it (relative to the scene's folder)
  int scriptedPicks = 1;  // picks of the image and the polyline; 0: the user picks in the window
  // A member that fails on every call ("" for none), as the application's faults say.
  std::string failingMember;
  // The layer the photo and the polyline lie on, locked ("" for neither: layer 0, unlocked).
  std::string lockedLayer;
  // The photo's path as the drawing saved it, e.g. ".\\photo.png" ("" for the file's own): the
  // drawing is then saved in the scene's folder.
  std::string savedPath;
  std::string language;        // the CAD application's command language ("" for English)
  std::string waitingCommand;  // a command the user left waiting for input ("" for none)
  // More of the scene's top-level members, as JSON text ending in a comma ("" for none): the
  // view's options, such as "ucs" or "display".
  std::string viewOptions;
};
std::string SceneJson(const SceneOptions& options);

// The colour of the quarter in which the fraction (u, v) of a picture lies.
const Colour& QuarterAt(double u, double v);

}  // namespace rectiq::e2e
