#include "app/cli/cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/cli/demo.h"
#include "app/version.h"
#include "engine/corner_matching.h"
#include "engine/errors.h"
#include "engine/keystone_warp.h"
#include "engine/outline.h"
#include "engine/outline_snap.h"
#include "engine/proportions.h"
#include "engine/size_estimate.h"
#include "platform/exif_orientation.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "platform/trace.h"

namespace rectiq::app {

namespace {

constexpr const char* kUsage =
    "usage: rectiq-cli correct INPUT OUTPUT.png --quad X0,Y0,X1,Y1,X2,Y2,X3,Y3\n"
    "                          [--extent W,H | --aspect auto|W:H] [--snap] [--bicubic] "
    "[--outline]\n"
    "       rectiq-cli demo [--capture] [--bicubic] [--no-outline] [--dir DIR]\n"
    "                       [--language ja|en] [--trace]\n"
    "       rectiq-cli --help | --version\n";

constexpr const char* kHelp =
    "Rectiq corrects the keystone distortion of a photographed rectangle.\n"
    "\n"
    "  correct INPUT OUTPUT.png --quad X0,Y0,X1,Y1,X2,Y2,X3,Y3\n"
    "      Warps the quadrilateral with the four integer pixel corners (in outline order,\n"
    "      starting anywhere, either direction) to an upright rectangle and writes it as\n"
    "      PNG. INPUT is decoded by its extension: .png, .jpg/.jpeg, anything else as a\n"
    "      Windows bitmap.\n"
    "      --extent W,H  last output column and row, both positive (default 0,0: the size\n"
    "                    is estimated from the quadrilateral)\n"
    "      --aspect auto the real object's proportions, found from the quadrilateral as a\n"
    "                    camera with its principal point at the picture's centre sees it\n"
    "                    (whole, uncropped photos); about as many pixels as without it\n"
    "      --aspect W:H  the real object's proportions as known, e.g. 297:210\n"
    "                    (--aspect and --extent exclude each other)\n"
    "      --snap        move each side of the quadrilateral onto the object's edge nearby\n"
    "                    (a few pixels), corners where the sides meet; a side with no\n"
    "                    clear straight edge along it keeps its line\n"
    "      --bicubic     bicubic resampling instead of the nearest pixel\n"
    "      --outline     draw the quadrilateral's outline in red on the source first\n"
    "\n"
    "  demo [--capture] [--bicubic] [--no-outline] [--dir DIR] [--language ja|en]\n"
    "       [--trace]\n"
    "      Runs the whole tool headless against a simulated CAD application with a sample\n"
    "      drawing: a photo of a printed sheet taken at an angle, inserted turned, with the\n"
    "      sheet's outline traced as a polyline. It picks both, corrects the photo (from the\n"
    "      image file, or from the drawing window with --capture), saves the PNG in\n"
    "      DIR/IMAGE/, then types the attach command. Prints the log list and the fields.\n"
    "      DIR defaults to a new folder in the temporary folder. --language: the log's\n"
    "      language (default: the system's display language on Windows, Japanese elsewhere).\n"
    "      --trace: Trace=1 in DIR/rectiq.ini, so the run writes DIR/rectiq-trace.log as\n"
    "      rectiq.exe does with it (every automation call, typed line and quiet failure).\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A usage error told in one line, without the usage.
struct BadValue : UsageError {
  using UsageError::UsageError;
};

// --aspect: the camera model's proportions, or the given width over height.
struct AspectOption {
  bool automatic = false;
  double widthOverHeight = 0;
};

// A positive finite number in decimal notation, the whole text.
std::optional<double> ParsePositive(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [next, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
  if (ec != std::errc() || next != end || !std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

AspectOption ParseAspect(const std::string& text) {
  if (text == "auto") return {true, 0};
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const std::optional<double> w = ParsePositive(text.substr(0, colon));
    const std::optional<double> h = ParsePositive(text.substr(colon + 1));
    if (w && h && std::isfinite(*w / *h) && *w / *h > 0) return {false, *w / *h};
  }
  throw BadValue("--aspect takes auto or W:H with two positive numbers, not \"" + text + "\"");
}

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// One line on where the proportions came from.
std::string DescribeProportions(const engine::Proportions& p) {
  using engine::ProportionsBasis;
  const std::string aspect = "aspect " + Fixed(p.widthOverHeight, 4) + ": ";
  const std::string typical = "typical focal length " + Fixed(p.focalLength, 0) + " px (";
  switch (p.basis) {
    case ProportionsBasis::kCameraModel:
      return aspect + "camera model, focal length " + Fixed(p.focalLength, 0) + " px";
    case ProportionsBasis::kParallelSides:
      return aspect + "opposite sides parallel, no keystone";
    case ProportionsBasis::kOnePairParallel:
      return aspect + typical + "one pair of sides parallel: the corners cannot tell it)";
    case ProportionsBasis::kImaginaryFocalLength:
      return aspect + typical + "no focal length fits the corners: cropped photo or no rectangle?)";
    case ProportionsBasis::kImplausibleFocalLength:
      return aspect + typical + "the focal length found is no camera's)";
    case ProportionsBasis::kNotConvex:
      return aspect + "default rule (the outline is no convex quadrilateral)";
  }
  return aspect;
}

// What became of the focal length the photo's EXIF data records.
std::string DescribeRecordedFocal(const engine::Proportions& p,
                                  const platform::ExifFocalLength& recorded) {
  const std::string what = "EXIF focal length " +
                           (recorded.source == platform::ExifFocalLength::Source::k35mmEquivalent
                                ? Fixed(recorded.millimetres, 0) + " mm (35 mm equivalent)"
                                : Fixed(recorded.millimetres, 2) + " mm (focal plane resolution)") +
                           " = " + Fixed(recorded.pixels, 0) + " px: ";
  switch (p.recordedFocal) {
    case engine::RecordedFocal::kUsed:
      return what + "used";
    case engine::RecordedFocal::kContradicted:
      return what + "not used, the corners say otherwise (cropped or resized photo?)";
    case engine::RecordedFocal::kImplausible:
      return what + "not used, no camera takes this picture with it";
    case engine::RecordedFocal::kUnconfirmed:
      return what + "not used, the corners cannot confirm it";
    case engine::RecordedFocal::kNone:
      break;
  }
  return what + "not needed (no keystone to model)";
}

// Why the snap left a side on its traced line.
const char* KeptBecause(engine::SideSnap outcome) {
  using engine::SideSnap;
  switch (outcome) {
    case SideSnap::kRivalEdges:
      return "two edges of like strength";
    case SideSnap::kOtherAngle:
      return "the edge runs at another angle";
    case SideSnap::kLeavesPicture:
      return "the side leaves the picture";
    case SideSnap::kTooShort:
      return "too short";
    default:
      return "no clear straight edge";
  }
}

// One line per side on what the snap did, then the corners it gives.
std::string DescribeSnap(const engine::SnappedOutline& snap) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const engine::SideResult& side = snap.sides[i];
    text += "snap side " + std::to_string(i) + "-" + std::to_string((i + 1) % 4) + ": " +
            (side.outcome == engine::SideSnap::kMoved
                 ? "moved " + Fixed(side.moved, 1) + " px\n"
                 : "kept as traced (" + std::string(KeptBecause(side.outcome)) + ")\n");
  }
  text += "snapped quad:";
  for (int i = 0; i < 4; ++i) {
    text += i ? ',' : ' ';
    text += std::to_string(snap.quad[i].x) + "," + std::to_string(snap.quad[i].y);
  }
  return text + "\n";
}

// Parses exactly `count` comma-separated 32-bit integers.
std::vector<std::int32_t> ParseIntegers(const std::string& text, std::size_t count,
                                        const std::string& option) {
  std::vector<std::int32_t> values;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    std::int32_t v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next == p) break;
    values.push_back(v);
    p = next;
    if (p == end) {
      if (values.size() == count) return values;
      break;
    }
    if (*p != ',') break;
    ++p;
  }
  throw UsageError(option + " takes " + std::to_string(count) +
                   " comma-separated integers, not \"" + text + "\"");
}

// The warp reads 0 in either value as "choose both", so "0,5" would drop the 5 without a word:
// only 0,0 asks for the estimate, and a given extent names both values.
std::vector<std::int32_t> ParseExtent(const std::string& text) {
  std::vector<std::int32_t> extent = ParseIntegers(text, 2, "--extent");
  if (extent[0] < 0 || extent[1] < 0) {
    throw UsageError("--extent takes the last column and row, which cannot be negative: \"" + text +
                     "\"");
  }
  if ((extent[0] == 0) != (extent[1] == 0)) {
    throw UsageError("--extent " + text +
                     ": give both values, or 0,0 to have the size estimated from the quad");
  }
  return extent;
}

class ConsoleOutlets : public engine::WarpOutlets {
 public:
  ConsoleOutlets(bool bicubic, std::ostream& out, std::ostream& err, bool progress)
      : bicubic_(bicubic), out_(out), err_(err), progress_(progress) {}
  bool BicubicChecked() override { return bicubic_; }
  void AppendLog(const std::string& line) override { out_ << line << '\n'; }
  void SetResultText(const std::string& text) override {
    last_ = text;
    if (progress_) err_ << '\r' << text << "   " << std::flush;
  }
  void ShowCorrected(const engine::Raster&) override {
    if (progress_) err_ << '\r' << std::string(last_.size() + 3, ' ') << '\r' << std::flush;
  }
  void PumpMessages() override {}

 private:
  bool bicubic_;
  std::ostream& out_;
  std::ostream& err_;
  bool progress_;
  std::string last_;
};

int Correct(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool progress) {
  std::vector<std::string> positional;
  std::optional<std::vector<std::int32_t>> quadValues;
  std::vector<std::int32_t> extent{0, 0};
  bool extentGiven = false;
  std::optional<AspectOption> aspect;
  bool bicubic = false;
  bool outline = false;
  bool snap = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--quad") {
      quadValues = ParseIntegers(value(), 8, "--quad");
    } else if (a == "--extent") {
      extent = ParseExtent(value());
      extentGiven = true;
    } else if (a == "--aspect") {
      aspect = ParseAspect(value());
    } else if (a == "--bicubic") {
      bicubic = true;
    } else if (a == "--outline") {
      outline = true;
    } else if (a == "--snap") {
      snap = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) throw UsageError("correct needs INPUT and OUTPUT.png");
  if (!quadValues) throw UsageError("correct needs --quad");
  if (aspect && extentGiven) throw UsageError("--aspect and --extent exclude each other");

  engine::PixelQuad quad;
  for (int i = 0; i < 4; ++i) quad[i] = {(*quadValues)[2 * i], (*quadValues)[2 * i + 1]};

  if (platform::IsSameFile(positional[0], positional[1])) {
    throw platform::FileError("cannot write " + positional[1] +
                              ": it is the input file, which would be lost");
  }
  // The warp begins on the picture's upper rows while the lower ones are still being decoded.
  // What it says waits until the whole picture has decoded, so that a damaged file reads as
  // before: its error alone.
  const std::unique_ptr<platform::SourceLoading> loading =
      platform::StartLoadingSourceRaster(positional[0]);
  engine::Raster& source = loading->Picture();
  std::ostringstream held;
  // The snap reads the whole picture, before the outline is drawn on it.
  std::optional<engine::SnappedOutline> snapped;
  if (snap) {
    loading->Finish();
    snapped = engine::SnapOutline(source, quad);
    held << DescribeSnap(*snapped);
    quad = snapped->quad;
  }
  if (outline) {
    loading->Finish();
    engine::DrawQuadOutline(source, quad, engine::OutlinePenWidth(source.Width()));
  }
  engine::Raster corrected;
  try {
    if (aspect) {
      double widthOverHeight = aspect->widthOverHeight;
      if (aspect->automatic) {
        // The camera's own focal length, where the photo records one.
        const std::optional<platform::ExifFocalLength> recorded =
            platform::SourceFormatOf(positional[0]) == platform::SourceFormat::kJpeg
                ? platform::JpegFileExifFocalLength(positional[0], source.Width(), source.Height())
                : std::nullopt;
        const double recordedPixels = recorded ? recorded->pixels : 0;
        const engine::Proportions p =
            snapped ? engine::EstimateSubPixelProportions(snapped->corners, source.Width(),
                                                          source.Height(), recordedPixels)
                    : engine::EstimateProportions(quad, source.Width(), source.Height(),
                                                  recordedPixels);
        held << DescribeProportions(p) << '\n';
        if (recorded) held << DescribeRecordedFocal(p, *recorded) << '\n';
        widthOverHeight = p.widthOverHeight;
      }
      const engine::OutputExtent e = engine::ProportionalExtent(
          engine::MatchRasterCorners(quad, source.Width(), source.Height()).corners,
          widthOverHeight);
      extent = {e.W, e.H};
    }
    ConsoleOutlets outlets(bicubic, held, err, progress);
    engine::WarpOptions options;
    options.awaitSourceRows = [&](int rows) { loading->AwaitRows(rows); };
    engine::CorrectTrapezoid(quad, extent[0], extent[1], source, corrected, outlets, options);
  } catch (...) {
    loading->Finish();  // a decoding error outranks any other, as when decoding came first
    out << held.str();
    throw;
  }
  loading->Finish();
  out << held.str();
  source = engine::Raster();  // its memory goes back before the PNG writer takes its own
  platform::SaveCorrectedPng(corrected, positional[1]);
  out << corrected.Width() << " x " << corrected.Height() << '\n';
  return kExitOk;
}

int Demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DemoOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--capture") {
      options.capture = true;
    } else if (a == "--bicubic") {
      options.bicubic = true;
    } else if (a == "--no-outline") {
      options.outline = false;
    } else if (a == "--dir") {
      if (i + 1 >= args.size()) throw UsageError("--dir needs a value");
      options.dir = args[++i];
    } else if (a == "--trace") {
      options.trace = true;
    } else if (a == "--language") {
      if (i + 1 >= args.size()) throw UsageError("--language needs a value");
      options.language = platform::LanguageFromCode(args[++i]);
      if (!options.language) throw BadValue("--language takes ja or en");
    } else {
      throw UsageError("unknown demo option " + a);
    }
  }
  return RunDemo(options, out, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progressIsTerminal) {
  try {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
      out << kUsage << '\n' << kHelp;
      return kExitOk;
    }
    if (command == "--version") {
      out << "rectiq-cli " << RECTIQ_VERSION_TEXT << '\n';
      return kExitOk;
    }
    if (command == "correct") return Correct(args, out, err, progressIsTerminal);
    if (command == "demo") return Demo(args, out, err);
    throw UsageError("unknown command \"" + command + "\"");
  } catch (const BadValue& e) {
    err << "rectiq-cli: " << platform::VisibleControls(e.what()) << '\n';
    return kExitUsage;
  } catch (const UsageError& e) {
    err << "rectiq-cli: " << platform::VisibleControls(e.what()) << '\n' << kUsage;
    return kExitUsage;
  } catch (const engine::FloatError& e) {
    err << "rectiq-cli: error: the quadrilateral cannot be corrected ("
        << platform::VisibleControls(e.what()) << ")\n";
  } catch (const std::exception& e) {
    err << "rectiq-cli: error: " << platform::VisibleControls(e.what()) << '\n';
  }
  return kExitFailure;
}

}  // namespace rectiq::app
