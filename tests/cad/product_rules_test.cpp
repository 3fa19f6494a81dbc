// The product rules decide for every ProgID what the per-step rules decided before there was a
// table: the same state methods in the same order, attach command, capture route and zoom form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/product_rules.h"
#include "cad/prog_id.h"

namespace rectiq::cad {
namespace {

const std::string kAcad = "GetAcadState";
const std::string kGcad = "GetGcadState";
const std::string kZcad = "GetZcadState";
const std::string kImageAttach = "(vl-cmdf \"_.-IMAGEATTACH\" \"";
const std::string kImageOption = "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \"";
constexpr CaptureRoute kCopy = CaptureRoute::kWindowCopy;
constexpr CaptureRoute kExport = CaptureRoute::kExport;
constexpr ZoomForm kOnce = ZoomForm::kZoomWindow;
constexpr ZoomForm kTwice = ZoomForm::kZoomWindowTwice;
constexpr ZoomForm kTyped = ZoomForm::kCommandLine;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// The four decisions as the busy test, the attach command, the capture workflow and the zoom
// made them, each with its own way of matching, before they became rows of one table.
int OldVersion(const std::string& progId) {
  if (progId.size() < 2) return 20;
  const char tens = progId[progId.size() - 2];
  const char ones = progId[progId.size() - 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 20;
  return (tens - '0') * 10 + (ones - '0');
}

ProductRules OldRules(const std::string& progId) {
  ProductRules rules;
  const std::string upper = Upper(progId);
  if (Contains(upper, "GCAD")) {
    rules.busyStateMethods =
        OldVersion(progId) >= 24 ? std::vector{kAcad, kGcad} : std::vector{kGcad, kAcad};
  } else if (Contains(upper, "ZWCAD")) {
    rules.busyStateMethods = {kZcad};
  } else {
    rules.busyStateMethods = {kAcad};
  }
  rules.attachCommand = Contains(progId, "Brics") ? kImageAttach : kImageOption;
  rules.captureRoute = kCopy;
  for (const char* prefix : {"AUTOCAD", "PCAD", "DRAFTSIGHT"}) {
    if (upper.rfind(prefix, 0) == 0) rules.captureRoute = kExport;
  }
  rules.zoomForm = Contains(progId, "PCAD") ? kTyped : Contains(progId, "Gcad") ? kTwice : kOnce;
  return rules;
}

TEST(ProductRulesTest, EachProductAsTheStepsDecidedBefore) {
  struct Case {
    const char* progId;
    ProductRules rules;
  };
  const Case cases[] = {
      {"BricscadApp.AcadApplication", {{kAcad}, kImageAttach, kCopy, kOnce}},
      {"BricscadApp.AcadApplication.24", {{kAcad}, kImageAttach, kCopy, kOnce}},
      {"MyBricsCAD.Application", {{kAcad}, kImageAttach, kCopy, kOnce}},       // "Brics" anywhere
      {"bricscadapp.acadapplication", {{kAcad}, kImageOption, kCopy, kOnce}},  // as written only
      {"BRICSCADAPP.ACADAPPLICATION", {{kAcad}, kImageOption, kCopy, kOnce}},
      {"AutoCAD.Application.24", {{kAcad}, kImageOption, kExport, kOnce}},
      {"autocad.application", {{kAcad}, kImageOption, kExport, kOnce}},   // any letter case
      {"My.AutoCAD.Application", {{kAcad}, kImageOption, kCopy, kOnce}},  // at the start only
      {"DraftSight.Application", {{kAcad}, kImageOption, kExport, kOnce}},
      {"X.DRAFTSIGHT.Application", {{kAcad}, kImageOption, kCopy, kOnce}},
      {"ZWCAD.Application", {{kZcad}, kImageOption, kCopy, kOnce}},
      {"ZwCad.Application.2024", {{kZcad}, kImageOption, kCopy, kOnce}},  // any case, anywhere
      // GstarCAD: the state objects by "GCAD" in any letter case and the version, the double
      // zoom by "Gcad" as written.
      {"Gcad.Application", {{kGcad, kAcad}, kImageOption, kCopy, kTwice}},  // version 20
      {"GCAD.Application", {{kGcad, kAcad}, kImageOption, kCopy, kOnce}},
      {"Gcad.Application.23", {{kGcad, kAcad}, kImageOption, kCopy, kTwice}},
      {"Gcad.Application.24", {{kAcad, kGcad}, kImageOption, kCopy, kTwice}},
      {"GCAD.Application.25", {{kAcad, kGcad}, kImageOption, kCopy, kOnce}},
      {"gcad.application.124", {{kAcad, kGcad}, kImageOption, kCopy, kOnce}},  // last two: 24
      {"Gcad.Application.2x", {{kGcad, kAcad}, kImageOption, kCopy, kTwice}},
      {"My.GstarGcad", {{kGcad, kAcad}, kImageOption, kCopy, kTwice}},
      // PCAD: the typed zoom by "PCAD" anywhere as written, the export route by its start in
      // any letter case.
      {"PCAD.Application", {{kAcad}, kImageOption, kExport, kTyped}},
      {"Pcad.Application", {{kAcad}, kImageOption, kExport, kOnce}},
      {"XPCAD.Application", {{kAcad}, kImageOption, kCopy, kTyped}},
      {"X.PCAD.Application", {{kAcad}, kImageOption, kCopy, kTyped}},
      {"x.pcad.application", {{kAcad}, kImageOption, kCopy, kOnce}},
      // Two marks in one ProgID: "GCAD" before "ZWCAD", "PCAD" before "Gcad".
      {"GCAD.ZWCAD.Application", {{kGcad, kAcad}, kImageOption, kCopy, kOnce}},
      {"ZWCAD.Gcad.Application.24", {{kAcad, kGcad}, kImageOption, kCopy, kTwice}},
      {"PCAD.Gcad.Application", {{kGcad, kAcad}, kImageOption, kExport, kTyped}},
      {"Gcad.PCAD.Application", {{kGcad, kAcad}, kImageOption, kCopy, kTyped}},
      {"AutoCAD.Brics", {{kAcad}, kImageAttach, kExport, kOnce}},
      {"Brics.ZWCAD", {{kZcad}, kImageAttach, kCopy, kOnce}},
      // Unknown products and no ProgID at all: the AutoCAD way.
      {"Unknown.Application", {{kAcad}, kImageOption, kCopy, kOnce}},
      {"\xEF\xBC\xA7\xEF\xBC\xA3\xEF\xBC\xA1\xEF\xBC\xA4", {{kAcad}, kImageOption, kCopy, kOnce}},
      {"", {{kAcad}, kImageOption, kCopy, kOnce}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    const ProductRules rules = ProductRulesFor(c.progId);
    EXPECT_EQ(rules.busyStateMethods, c.rules.busyStateMethods);
    EXPECT_EQ(rules.attachCommand, c.rules.attachCommand);
    EXPECT_EQ(rules.captureRoute, c.rules.captureRoute);
    EXPECT_EQ(rules.zoomForm, c.rules.zoomForm);
    // The table above was read off the old steps; they agree with it themselves.
    EXPECT_EQ(OldRules(c.progId), c.rules);
  }
}

// Every ProgID made of two marks (in the letter cases users type them), each at the start or
// after another part, with and without a version.
TEST(ProductRulesTest, EveryCombinationOfMarksAsTheStepsDecidedBefore) {
  const std::vector<std::string> parts = {
      "Application", "X",          "GCAD",       "Gcad",       "gcad",    "GstarCAD",
      "ZWCAD",       "ZwCad",      "zwcad",      "Brics",      "BRICS",   "bricscad",
      "AUTOCAD",     "AutoCAD",    "autocad",    "PCAD",       "Pcad",    "pcad",
      "XPCAD",       "DRAFTSIGHT", "DraftSight", "draftsight", "AcadApp", "BricscadApp"};
  const std::vector<std::string> endings = {"", ".Application", ".23", ".24", ".25", "9", ".2x"};
  int compared = 0;
  for (const std::string& first : parts) {
    for (const std::string& second : parts) {
      for (const std::string& ending : endings) {
        for (const std::string& progId : {first + "." + second + ending, first + second + ending}) {
          ASSERT_EQ(ProductRulesFor(progId), OldRules(progId)) << progId;
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 24 * 24 * 7 * 2);
}

TEST(ProductRulesTest, VersionIsTheTwoDigitsTheProgIDEndsWith) {
  struct Case {
    const char* progId;
    int version;
  };
  const Case cases[] = {
      {"GCAD.Application.24", 24},
      {"GCAD.Application.23", 23},
      {"Gcad.Application.124", 24},
      {"X.09", 9},
      {"99", 99},
      {"GCAD.Application", 20},
      {"GCAD.Application.2x", 20},
      {"GCAD.Application.x2", 20},
      {"GCAD.Application.7", 20},
      {"5", 20},
      {"", 20},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgIDVersion(c.progId), c.version) << c.progId;
}

}  // namespace
}  // namespace rectiq::cad
