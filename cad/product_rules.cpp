#include "cad/product_rules.h"

#include <climits>
#include <optional>

#include "cad/prog_id.h"
#include "platform/ascii_case.h"

namespace rectiq::cad {

namespace {

// Where a row's mark must stand in the ProgID, and whether letter case counts. Each rule has
// matched ProgIDs its own way since users first typed them into their lists; a ProgID that works
// today must keep working the same way, so the ways are kept exactly, odd ones included: "PCAD"
// anywhere decides the zoom but only at the start the capture route, and GstarCAD's state
// objects follow "GCAD" in any letter case while its double zoom follows "Gcad" as written.
enum class Place { kPrefix, kAnywhere };
enum class LetterCase { kExact, kIgnored };

struct Mark {
  const char* text;  // upper case where letter case is ignored
  Place place;
  LetterCase letterCase;
  // The ProgID's version (ProgIDVersion) must lie in [fromVersion, belowVersion).
  int fromVersion = 0;
  int belowVersion = INT_MAX;
};

// A family's rules. A row leaves unsaid (empty) what it does not decide.
struct Row {
  const char* family;
  Mark mark;
  std::vector<std::string> busyStateMethods = {};
  const char* attachCommand = nullptr;
  std::optional<CaptureRoute> captureRoute = std::nullopt;
  std::optional<ZoomForm> zoomForm = std::nullopt;
};

// Command names and keywords are typed in their global forms: localized versions translate the
// plain ones ("_" asks for the English name or keyword, "." for the built-in command even where
// an add-on has redefined it). BricsCAD's command-line image attachment is its own command; the
// others take the Attach option of -IMAGE.
constexpr const char* kAttachImageAttach = "(vl-cmdf \"_.-IMAGEATTACH\" \"";
constexpr const char* kAttachImageOption = "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \"";

constexpr Place kPrefix = Place::kPrefix;
constexpr Place kAnywhere = Place::kAnywhere;
constexpr LetterCase kExact = LetterCase::kExact;
constexpr LetterCase kIgnored = LetterCase::kIgnored;

// For each rule, the first row whose mark the ProgID carries and that says the rule decides it:
// the order matters where a ProgID could carry two marks ("GCAD" wins over "ZWCAD" for the state
// objects, "PCAD" over "Gcad" for the zoom). The last row matches every ProgID and says every
// rule.
//
// Not in the table: what a family does not answer. HWND (brings the application forward),
// Preferences (the support folders that image files are looked for in) and the drawing's Path
// are asked of every family, and each step does without the answer where the application has
// none (ApplicationWindowHandle, LocateImageFile): no ProgID tells which installation answers
// them.
const Row kRows[] = {
    // GstarCAD moved its state object to the AutoCAD name with version 24; the other name is
    // asked when the expected one does not answer.
    {.family = "GstarCAD before 24",
     .mark = {"GCAD", kAnywhere, kIgnored, 0, 24},
     .busyStateMethods = {"GetGcadState", "GetAcadState"}},
    {.family = "GstarCAD 24 and later",
     .mark = {"GCAD", kAnywhere, kIgnored, 24},
     .busyStateMethods = {"GetAcadState", "GetGcadState"}},
    {.family = "ZWCAD",
     .mark = {"ZWCAD", kAnywhere, kIgnored},
     .busyStateMethods = {"GetZcadState"}},
    {.family = "PCAD", .mark = {"PCAD", kAnywhere, kExact}, .zoomForm = ZoomForm::kCommandLine},
    {.family = "PCAD", .mark = {"PCAD", kPrefix, kIgnored}, .captureRoute = CaptureRoute::kExport},
    // GstarCAD's view is not always fitted to the box after the first ZoomWindow.
    {.family = "GstarCAD",
     .mark = {"Gcad", kAnywhere, kExact},
     .zoomForm = ZoomForm::kZoomWindowTwice},
    {.family = "BricsCAD",
     .mark = {"Brics", kAnywhere, kExact},
     .attachCommand = kAttachImageAttach},
    // These export a bitmap of their view instead of having their drawing window's pixels copied.
    {.family = "AutoCAD",
     .mark = {"AUTOCAD", kPrefix, kIgnored},
     .captureRoute = CaptureRoute::kExport},
    {.family = "DraftSight",
     .mark = {"DRAFTSIGHT", kPrefix, kIgnored},
     .captureRoute = CaptureRoute::kExport},
    {.family = "every other product",
     .mark = {"", kPrefix, kIgnored},
     .busyStateMethods = {"GetAcadState"},
     .attachCommand = kAttachImageOption,
     .captureRoute = CaptureRoute::kWindowCopy,
     .zoomForm = ZoomForm::kZoomWindow},
};

bool Carries(const std::string& progId, const std::string& upperProgId, int version,
             const Mark& mark) {
  if (version < mark.fromVersion || version >= mark.belowVersion) return false;
  const std::string& text = mark.letterCase == LetterCase::kExact ? progId : upperProgId;
  if (mark.place == Place::kPrefix) return text.starts_with(mark.text);
  return text.find(mark.text) != std::string::npos;
}

}  // namespace

ProductRules ProductRulesFor(const std::string& progId) {
  const std::string upper = platform::AsciiUpperCase(progId);
  const int version = ProgIDVersion(progId);
  std::optional<std::vector<std::string>> busy;
  const char* attach = nullptr;
  std::optional<CaptureRoute> route;
  std::optional<ZoomForm> zoom;
  for (const Row& row : kRows) {
    if (!Carries(progId, upper, version, row.mark)) continue;
    if (!busy && !row.busyStateMethods.empty()) busy = row.busyStateMethods;
    if (!attach) attach = row.attachCommand;
    if (!route) route = row.captureRoute;
    if (!zoom) zoom = row.zoomForm;
  }
  // The last row says every rule, so each one is decided here.
  return {busy.value(), attach, route.value(), zoom.value()};
}

}  // namespace rectiq::cad
