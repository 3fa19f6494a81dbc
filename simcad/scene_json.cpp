#include "simcad/scene_json.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/read_file.h"
#include "platform/utf8_path.h"

namespace simcad {

using nlohmann::json;

namespace {

// A scene is a small file a person writes; anything this size is something else.
constexpr std::size_t kMaxSceneFileBytes = 64 << 20;

[[noreturn]] void Fail(const std::string& what) {
  throw SceneError("scene: " + what);
}

const json* Find(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

double Number(const json& value, const std::string& what) {
  if (!value.is_number()) Fail(what + " is not a number");
  const double number = value.get<double>();
  if (!std::isfinite(number)) Fail(what + " is not a finite number");
  return number;
}

// A whole number within 64 signed bits. The parser keeps numbers beyond INT64_MAX as unsigned,
// and reading those as signed would wrap them (18446744073709551615 would become -1).
std::int64_t WholeNumber(const json& value, const std::string& what) {
  if (!value.is_number_integer()) Fail(what + " is not a whole number");
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
    Fail(what + " is out of range");
  }
  return value.get<std::int64_t>();
}

int Integer(const json& value, const std::string& what) {
  const std::int64_t number = WholeNumber(value, what);
  if (number < INT32_MIN || number > INT32_MAX) Fail(what + " is out of range");
  return int(number);
}

std::string Text(const json& value, const std::string& what) {
  if (!value.is_string()) Fail(what + " is not a string");
  return value.get<std::string>();
}

Point PointOf(const json& value, const std::string& what) {
  if (!value.is_array() || value.size() < 2 || value.size() > 3) {
    Fail(what + " is not a point [x, y] or [x, y, z]");
  }
  return {Number(value[0], what), Number(value[1], what),
          value.size() == 3 ? Number(value[2], what) : 0.0};
}

json PointJson(const Point& p, bool withZ) {
  return withZ ? json::array({p.x, p.y, p.z}) : json::array({p.x, p.y});
}

const char* AvailabilityName(Availability availability) {
  switch (availability) {
    case Availability::kAbsent:
      return "absent";
    case Availability::kFails:
      return "fails";
    case Availability::kWorks:
      return "works";
  }
  return "absent";
}

Availability AvailabilityOf(const json& value, const std::string& what) {
  const std::string name = Text(value, what);
  for (const Availability a : {Availability::kAbsent, Availability::kFails, Availability::kWorks}) {
    if (name == AvailabilityName(a)) return a;
  }
  Fail(what + " is not \"works\", \"fails\" or \"absent\"");
}

// Command languages by their ISO 639-1 codes.
const char* LanguageCode(CommandLanguage language) {
  return language == CommandLanguage::kGerman ? "de" : "en";
}

CommandLanguage LanguageOf(const json& value) {
  const std::string code = Text(value, "personality language");
  for (const CommandLanguage l : {CommandLanguage::kEnglish, CommandLanguage::kGerman}) {
    if (code == LanguageCode(l)) return l;
  }
  Fail("personality language is not \"en\" or \"de\"");
}

// An HRESULT as "0x80010001" or as a (signed or unsigned) number.
std::int32_t HresultOf(const json& value) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    std::size_t used = 0;
    unsigned long parsed = 0;
    try {
      parsed = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != text.size() || text.size() < 3 || parsed > 0xFFFFFFFFul) {
      Fail("fault code " + text + " is not a hexadecimal HRESULT");
    }
    return std::int32_t(std::uint32_t(parsed));
  }
  const std::int64_t number = WholeNumber(value, "a fault code");
  if (number < INT32_MIN || number > std::int64_t(UINT32_MAX)) Fail("a fault code is out of range");
  return std::int32_t(std::uint32_t(number));
}

std::string HresultText(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(std::uint32_t(code)));
  return text;
}

bool IsAbsolutePath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A file the scene names relative to its own folder.
std::string InFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || IsAbsolutePath(path)) return path;
  return rectiq::platform::Utf8FromPath(rectiq::platform::PathFromUtf8(folder) /
                                        rectiq::platform::PathFromUtf8(path));
}

// The folder a drawing is saved in, as the application reports it: an absolute one as written,
// a relative one taken from the scene's own folder, made absolute, without a trailing separator.
std::string DrawingFolderOf(const std::string& folder, const std::string& path) {
  if (path.empty() || IsAbsolutePath(path)) return path;
  std::error_code error;
  std::filesystem::path full =
      std::filesystem::absolute(rectiq::platform::PathFromUtf8(InFolder(folder, path)), error);
  if (error) Fail("drawing path " + path + " cannot be made absolute");
  full = full.lexically_normal();
  if (full.has_relative_path() && full.filename().empty()) full = full.parent_path();
  return rectiq::platform::Utf8FromPath(full);
}

const char* TypeName(SceneEntity::Type type) {
  switch (type) {
    case SceneEntity::Type::kImage:
      return "IMAGE";
    case SceneEntity::Type::kLightweightPolyline:
      return "LWPOLYLINE";
    case SceneEntity::Type::kHeavyPolyline:
      return "POLYLINE";
  }
  return "IMAGE";
}

SceneEntity EntityOf(const json& value, const std::string& what, const std::string& folder) {
  if (!value.is_object()) Fail(what + " is not an object");
  SceneEntity entity;
  const json* type = Find(value, "type");
  if (!type) Fail(what + " has no type");
  const std::string typeName = Text(*type, what + " type");
  if (const json* layer = Find(value, "layer")) entity.layer = Text(*layer, what + " layer");
  if (typeName == "IMAGE") {
    entity.type = SceneEntity::Type::kImage;
    const json* file = Find(value, "file");
    if (!file) Fail(what + " has no file");
    entity.file = InFolder(folder, Text(*file, what + " file"));
    // Kept as written: it is the text the drawing holds, whatever folder the scene lies in.
    if (const json* saved = Find(value, "savedPath")) {
      entity.savedPath = Text(*saved, what + " savedPath");
    }
    if (const json* p = Find(value, "insertion"))
      entity.insertion = PointOf(*p, what + " insertion");
    const auto size = [&](const char* key, std::optional<double>& field) {
      if (const json* v = Find(value, key)) {
        field = Number(*v, what + " " + key);
        if (!(*field > 0)) Fail(what + " " + key + " is not positive");
      }
    };
    size("imageWidth", entity.imageWidth);
    size("imageHeight", entity.imageHeight);
    size("width", entity.pixelWidth);
    size("height", entity.pixelHeight);
    if (const json* r = Find(value, "rotation")) entity.rotation = Number(*r, what + " rotation");
    return entity;
  }
  if (typeName == "LWPOLYLINE") {
    entity.type = SceneEntity::Type::kLightweightPolyline;
  } else if (typeName == "POLYLINE") {
    entity.type = SceneEntity::Type::kHeavyPolyline;
  } else {
    Fail(what + " has the type " + typeName + ", not IMAGE, LWPOLYLINE or POLYLINE");
  }
  const json* vertices = Find(value, "vertices");
  if (!vertices || !vertices->is_array() || vertices->size() < 2) {
    Fail(what + " needs two vertices or more");
  }
  for (const json& vertex : *vertices) entity.vertices.push_back(PointOf(vertex, what + " vertex"));
  // A lightweight polyline is planar, as the drawing keeps it: a z given for a vertex is dropped
  // here, so that the scene written back (x and y only) reads as the same scene.
  if (entity.type == SceneEntity::Type::kLightweightPolyline) {
    for (Point& p : entity.vertices) p.z = 0;
  }
  if (const json* closed = Find(value, "closed")) {
    if (!closed->is_boolean()) Fail(what + " closed is not true or false");
    entity.closed = closed->get<bool>();
  }
  return entity;
}

int EntityIndex(const json& value, const Scene& scene, const std::string& what) {
  const int index = Integer(value, what);
  if (index < 0 || std::size_t(index) >= scene.entities.size()) {
    Fail(what + " names no entity: " + std::to_string(index));
  }
  return index;
}

template <class F>
void ForEach(const json& root, const char* key, F each) {
  const json* list = Find(root, key);
  if (!list) return;
  if (!list->is_array()) Fail(std::string(key) + " is not a list");
  for (std::size_t i = 0; i < list->size(); ++i) {
    each((*list)[i], std::string(key) + "[" + std::to_string(i) + "]");
  }
}

}  // namespace

Scene ParseScene(const std::string& text, const std::string& folder) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& error) {
    Fail(std::string("not JSON: ") + error.what());
  }
  if (!root.is_object()) Fail("not a JSON object");

  Scene scene;
  const json* progId = Find(root, "progId");
  if (!progId) Fail("no progId");
  scene.progId = Text(*progId, "progId");
  if (const json* p = Find(root, "personality")) {
    if (!p->is_object()) Fail("personality is not an object");
    Personality personality = Personality::ForProgID(scene.progId);
    if (const json* v = Find(*p, "product")) personality.product = Text(*v, "product");
    if (const json* v = Find(*p, "GetAcadState"))
      personality.acadState = AvailabilityOf(*v, "GetAcadState");
    if (const json* v = Find(*p, "GetGcadState"))
      personality.gcadState = AvailabilityOf(*v, "GetGcadState");
    if (const json* v = Find(*p, "GetZcadState"))
      personality.zcadState = AvailabilityOf(*v, "GetZcadState");
    if (const json* v = Find(*p, "HWND")) personality.hwnd = AvailabilityOf(*v, "HWND");
    if (const json* v = Find(*p, "language")) personality.language = LanguageOf(*v);
    if (const json* v = Find(*p, "Preferences"))
      personality.preferences = AvailabilityOf(*v, "Preferences");
    if (const json* v = Find(*p, "appliesExifOrientation")) {
      if (!v->is_boolean()) Fail("appliesExifOrientation is not true or false");
      personality.appliesExifOrientation = v->get<bool>();
    }
    scene.personality = personality;
  }
  if (const json* w = Find(root, "windowState")) {
    scene.windowState = Integer(*w, "windowState");
    if (scene.windowState < kWindowNormal || scene.windowState > kWindowMaximized) {
      Fail("windowState is not 1, 2 or 3");
    }
  }
  if (const json* d = Find(root, "drawing")) {
    if (!d->is_object()) Fail("drawing is not an object");
    if (const json* p = Find(*d, "path")) {
      scene.drawingFolder = DrawingFolderOf(folder, Text(*p, "drawing path"));
    }
    if (const json* n = Find(*d, "name")) scene.drawingName = Text(*n, "drawing name");
  }
  if (const json* s = Find(root, "supportPath")) scene.supportPath = Text(*s, "supportPath");
  if (const json* v = Find(root, "view")) {
    if (!v->is_object()) Fail("view is not an object");
    if (const json* c = Find(*v, "center")) scene.view.center = PointOf(*c, "view center");
    scene.view.center.z = 0;
    if (const json* s = Find(*v, "size")) scene.view.size = Number(*s, "view size");
    if (const json* s = Find(*v, "screen")) {
      if (!s->is_array() || s->size() != 2) Fail("view screen is not [width, height]");
      scene.view.screenWidth = Integer((*s)[0], "view screen width");
      scene.view.screenHeight = Integer((*s)[1], "view screen height");
    }
    if (const json* t = Find(*v, "twist")) scene.view.twist = Number(*t, "view twist");
    try {
      CheckView(scene.view);
    } catch (const std::invalid_argument&) {
      Fail("the view needs a positive size and a screen of one pixel or more");
    }
  }
  if (const json* u = Find(root, "ucs")) {
    if (!u->is_object()) Fail("ucs is not an object");
    if (const json* o = Find(*u, "origin")) scene.ucs.origin = PointOf(*o, "ucs origin");
    if (const json* a = Find(*u, "angle")) scene.ucs.angle = Number(*a, "ucs angle");
  }
  if (const json* v = Find(root, "viewports")) {
    if (!v->is_object()) Fail("viewports is not an object");
    ForEach(*v, "corners", [&](const json& value, const std::string& what) {
      if (!value.is_array() || value.size() != 4) Fail(what + " is not [left, bottom, right, top]");
      scene.windowLayout.viewports.push_back({Number(value[0], what), Number(value[1], what),
                                              Number(value[2], what), Number(value[3], what)});
    });
    if (const json* c = Find(*v, "current")) {
      scene.windowLayout.current = Integer(*c, "viewports current");
    }
    if (const json* l = Find(*v, "layout")) {
      if (!l->is_boolean()) Fail("viewports layout is not true or false");
      scene.windowLayout.layout = l->get<bool>();
    }
    try {
      CheckWindowLayout(scene.windowLayout);
    } catch (const std::invalid_argument& error) {
      Fail(std::string("viewports: ") + error.what());
    }
  }
  if (const json* d = Find(root, "display")) {
    if (!d->is_object()) Fail("display is not an object");
    if (const json* g = Find(*d, "gpuDrawn")) {
      if (!g->is_boolean()) Fail("display gpuDrawn is not true or false");
      scene.display.gpuDrawn = g->get<bool>();
    }
    if (const json* s = Find(*d, "dpiScale")) {
      scene.display.dpiScale = Number(*s, "display dpiScale");
      if (!(scene.display.dpiScale >= 1 && scene.display.dpiScale <= 4)) {
        Fail("display dpiScale is not between 1 and 4");
      }
    }
  }
  ForEach(root, "entities", [&](const json& value, const std::string& what) {
    scene.entities.push_back(EntityOf(value, what, folder));
  });
  ForEach(root, "lockedLayers", [&](const json& value, const std::string& what) {
    scene.lockedLayers.push_back(Text(value, what));
  });
  ForEach(root, "picks", [&](const json& value, const std::string& what) {
    if (!value.is_object()) Fail(what + " is not an object");
    ScenePick pick;
    if (const json* outcome = Find(value, "outcome")) {
      const std::string name = Text(*outcome, what + " outcome");
      if (name == "cancel") {
        pick.outcome = Pick::Outcome::kCancelled;
      } else if (name == "empty") {
        pick.outcome = Pick::Outcome::kEndedEmpty;
      } else if (name != "picked") {
        Fail(what + " outcome is not \"picked\", \"cancel\" or \"empty\"");
      }
    }
    if (const json* entities = Find(value, "entities")) {
      if (!entities->is_array()) Fail(what + " entities is not a list");
      for (const json& index : *entities) pick.entities.push_back(EntityIndex(index, scene, what));
    }
    scene.picks.push_back(std::move(pick));
  });
  ForEach(root, "insertionPoints", [&](const json& value, const std::string& what) {
    scene.insertionPoints.push_back(value.is_null() ? std::nullopt
                                                    : std::optional(PointOf(value, what)));
  });
  ForEach(root, "imageSizeAnswers", [&](const json& value, const std::string& what) {
    if (value.is_null()) {
      scene.imageSizeAnswers.push_back(std::nullopt);
      return;
    }
    if (!value.is_object() || !Find(value, "image") || !Find(value, "width")) {
      Fail(what + " is not {\"image\": index, \"width\": number}");
    }
    const int image = EntityIndex(value["image"], scene, what + " image");
    if (scene.entities[std::size_t(image)].type != SceneEntity::Type::kImage) {
      Fail(what + " image names no raster image");
    }
    scene.imageSizeAnswers.push_back(SceneImageSizeAnswer{image, Number(value["width"], what)});
  });
  if (const json* busy = Find(root, "busy")) {
    if (!busy->is_object()) Fail("busy is not an object");
    const auto polls = [&](const char* key, int& field) {
      if (const json* v = Find(*busy, key)) {
        field = Integer(*v, std::string("busy ") + key);
        if (field < 0) Fail(std::string("busy ") + key + " is negative");
      }
    };
    polls("polls", scene.busyPolls);
    polls("attachPolls", scene.attachBusyPolls);
    polls("imageSizePolls", scene.imageSizeBusyPolls);
  }
  if (const json* w = Find(root, "waitingCommand")) {
    scene.waitingCommand = Text(*w, "waitingCommand");
  }
  if (const json* f = Find(root, "FILEDIA")) {
    scene.fileDia = Integer(*f, "FILEDIA");
    if (scene.fileDia != 0 && scene.fileDia != 1) Fail("FILEDIA is not 0 or 1");
  }
  ForEach(root, "faults", [&](const json& value, const std::string& what) {
    if (!value.is_object() || !Find(value, "member")) Fail(what + " has no member");
    Fault fault;
    if (const json* code = Find(value, "code")) fault.code = HresultOf(*code);
    if (const json* t = Find(value, "text")) fault.text = Text(*t, what + " text");
    if (const json* times = Find(value, "times")) fault.times = Integer(*times, what + " times");
    scene.faults[Text(value["member"], what + " member")] = fault;
  });
  return scene;
}

std::string SceneToJson(const Scene& scene, int indent) {
  json root = json::object();
  root["progId"] = scene.progId;
  if (scene.personality) {
    root["personality"] = {{"product", scene.personality->product},
                           {"GetAcadState", AvailabilityName(scene.personality->acadState)},
                           {"GetGcadState", AvailabilityName(scene.personality->gcadState)},
                           {"GetZcadState", AvailabilityName(scene.personality->zcadState)},
                           {"HWND", AvailabilityName(scene.personality->hwnd)},
                           {"Preferences", AvailabilityName(scene.personality->preferences)},
                           {"appliesExifOrientation", scene.personality->appliesExifOrientation}};
    if (scene.personality->language != CommandLanguage::kEnglish) {
      root["personality"]["language"] = LanguageCode(scene.personality->language);
    }
  }
  root["windowState"] = scene.windowState;
  // Only what a scene sets: an unsaved drawing and no support path write as before.
  if (!scene.drawingFolder.empty() || !scene.drawingName.empty()) {
    root["drawing"] = {{"path", scene.drawingFolder}, {"name", scene.drawingName}};
  }
  if (!scene.supportPath.empty()) root["supportPath"] = scene.supportPath;
  root["view"] = {{"center", PointJson(scene.view.center, false)},
                  {"size", scene.view.size},
                  {"screen", json::array({scene.view.screenWidth, scene.view.screenHeight})}};
  if (scene.view.twist != 0) root["view"]["twist"] = scene.view.twist;
  if (!scene.ucs.IsWorld()) {
    root["ucs"] = {{"origin", PointJson(scene.ucs.origin, scene.ucs.origin.z != 0)},
                   {"angle", scene.ucs.angle}};
  }
  if (!scene.windowLayout.viewports.empty()) {
    json corners = json::array();
    for (const ViewportCorners& c : scene.windowLayout.viewports) {
      corners.push_back({c.left, c.bottom, c.right, c.top});
    }
    root["viewports"] = {{"corners", corners},
                         {"current", scene.windowLayout.current},
                         {"layout", scene.windowLayout.layout}};
  }
  if (!(scene.display == Display{})) {
    root["display"] = {{"gpuDrawn", scene.display.gpuDrawn}, {"dpiScale", scene.display.dpiScale}};
  }
  json entities = json::array();
  for (const SceneEntity& entity : scene.entities) {
    json e = {{"type", TypeName(entity.type)}};
    if (entity.layer != "0") e["layer"] = entity.layer;
    if (entity.type == SceneEntity::Type::kImage) {
      e["file"] = entity.file;
      if (!entity.savedPath.empty()) e["savedPath"] = entity.savedPath;
      e["insertion"] = PointJson(entity.insertion, entity.insertion.z != 0);
      if (entity.imageWidth) e["imageWidth"] = *entity.imageWidth;
      if (entity.imageHeight) e["imageHeight"] = *entity.imageHeight;
      if (entity.pixelWidth) e["width"] = *entity.pixelWidth;
      if (entity.pixelHeight) e["height"] = *entity.pixelHeight;
      e["rotation"] = entity.rotation;
    } else {
      json vertices = json::array();
      const bool withZ = entity.type == SceneEntity::Type::kHeavyPolyline;
      for (const Point& p : entity.vertices) vertices.push_back(PointJson(p, withZ));
      e["vertices"] = vertices;
      e["closed"] = entity.closed;
    }
    entities.push_back(e);
  }
  root["entities"] = entities;
  if (!scene.lockedLayers.empty()) root["lockedLayers"] = scene.lockedLayers;
  json picks = json::array();
  for (const ScenePick& pick : scene.picks) {
    switch (pick.outcome) {
      case Pick::Outcome::kPicked:
        picks.push_back({{"entities", pick.entities}});
        break;
      case Pick::Outcome::kCancelled:
        picks.push_back({{"outcome", "cancel"}});
        break;
      case Pick::Outcome::kEndedEmpty:
        picks.push_back({{"outcome", "empty"}});
        break;
    }
  }
  root["picks"] = picks;
  json points = json::array();
  for (const auto& p : scene.insertionPoints)
    points.push_back(p ? PointJson(*p, p->z != 0) : json());
  root["insertionPoints"] = points;
  json answers = json::array();
  for (const auto& a : scene.imageSizeAnswers) {
    answers.push_back(a ? json{{"image", a->image}, {"width", a->width}} : json());
  }
  root["imageSizeAnswers"] = answers;
  root["busy"] = {{"polls", scene.busyPolls},
                  {"attachPolls", scene.attachBusyPolls},
                  {"imageSizePolls", scene.imageSizeBusyPolls}};
  json faults = json::array();
  for (const auto& [member, fault] : scene.faults) {
    faults.push_back({{"member", member},
                      {"code", HresultText(fault.code)},
                      {"text", fault.text},
                      {"times", fault.times}});
  }
  root["faults"] = faults;
  if (!scene.waitingCommand.empty()) root["waitingCommand"] = scene.waitingCommand;
  if (scene.fileDia != 1) root["FILEDIA"] = scene.fileDia;
  return root.dump(indent) + (indent < 0 ? "" : "\n");
}

Scene LoadSceneFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = rectiq::platform::ReadFileBytes(path, kMaxSceneFileBytes);
  if (bytes.size() == kMaxSceneFileBytes) Fail(path + " is too large for a scene");
  const std::filesystem::path folder = rectiq::platform::PathFromUtf8(path).parent_path();
  return ParseScene(std::string(bytes.begin(), bytes.end()),
                    rectiq::platform::Utf8FromPath(folder.empty() ? "." : folder));
}

void SaveSceneFile(const Scene& scene, const std::string& path) {
  rectiq::platform::WriteFileAtomically(path, SceneToJson(scene));
}

}  // namespace simcad
