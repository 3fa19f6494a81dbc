#pragma once
// Scenes as JSON text and files.
//
//   {
//     "progId": "BricscadApp.AcadApplication",
//     "personality": {"product": "BricsCAD", "GetAcadState": "works",
//                     "GetGcadState": "absent", "GetZcadState": "fails",
//                     "language": "de"},                      (default: by ProgID, in English)
//     "windowState": 1,
//     "view": {"center": [128, 96], "size": 192, "screen": [1024, 768], "twist": 0},
//     "ucs": {"origin": [0, 0], "angle": 0},
//     "viewports": {"corners": [[0, 0, 0.5, 1], [0.5, 0, 1, 1]], "current": 1, "layout": false},
//     "display": {"gpuDrawn": false, "dpiScale": 1},
//     "entities": [
//       {"type": "IMAGE", "file": "photo.png", "insertion": [0, 0], "rotation": 0,
//        "imageWidth": 640, "imageHeight": 480, "width": 640, "height": 480},
//       {"type": "LWPOLYLINE", "vertices": [[1, 2], [3, 4]], "closed": true},
//       {"type": "POLYLINE", "vertices": [[1, 2, 0], [3, 4, 0]], "closed": false}],
//     "picks": [{"entities": [0, 1]}, {"outcome": "cancel"}, {"outcome": "empty"}],
//     "insertionPoints": [[10, 20], null],
//     "imageSizeAnswers": [{"image": 0, "width": 200}, null],
//     "busy": {"polls": 0, "attachPolls": 3, "imageSizePolls": 2},
//     "faults": [{"member": "GetAcadState", "code": "0x80010001", "text": "...", "times": -1}],
//     "waitingCommand": "LINE",
//     "FILEDIA": 0
//   }
//
// Every key but "progId" may be left out. "view" gives the drawing window's client area
// ("screen") and the current viewport's centre, height and twist (radians); "ucs" is the current
// user coordinate system (its origin in world coordinates and its x axis's angle, radians);
// "viewports" splits the window into tiled viewports, or with "layout" true shows a layout with
// those floating viewports, each as [left, bottom, right, top] fractions of the client area;
// "display" draws the view with the GPU (a copy of the window's device context is black) or has
// the system scale the window on screen. An image's "width" and "height" (its pixel size) come
// from its file when left out, and "imageWidth"/"imageHeight" then equal them (one drawing unit
// per pixel); a relative "file" is relative to the scene file's folder. Picks and imgSize answers
// name entities by their index in "entities"; null in "insertionPoints" and "imageSizeAnswers"
// is the user pressing Esc. "waitingCommand" is a command the user left waiting for input, into
// which typed text goes until a cancel; "FILEDIA" the system variable's value at the start (1).

#include <string>

#include "simcad/scene.h"

namespace simcad {

// Throws SceneError. Relative image files are taken relative to `folder` (UTF-8) when given.
Scene ParseScene(const std::string& json, const std::string& folder = "");
// Indented JSON text; with `indent` -1, one line.
std::string SceneToJson(const Scene& scene, int indent = 2);

// Reads or writes a scene file (UTF-8 path). Throws SceneError, or platform::FileError when the
// file cannot be read or written.
Scene LoadSceneFile(const std::string& path);
void SaveSceneFile(const Scene& scene, const std::string& path);

}  // namespace simcad
