/*
 * Turns a command line into one run of the tool and its outcome into an exit status. RunCli picks
 * the command by its first argument; Correct and Demo parse their own options and throw UsageError
 * or BadValue for text they cannot use. Correct settles its whole command line before it touches a
 * file, then corrects the picture while it is still being loaded and saves the PNG last. Results
 * go to `out`, while errors and the passing progress text go to `err`, so redirected output holds
 * results alone.
 */
#include "app/cli/cli.h"

#include <charconv>
#include <cmath>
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
#include "engine/errors.h"
#include "engine/outline.h"
#include "platform/exif_orientation.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/language.h"
#include "platform/read_file.h"
#include "platform/trace.h"
#include "workflows/correction_pipeline.h"
#include "workflows/correction_text.h"
#include "workflows/request_steps.h"

namespace rectiq::app {

namespace {

// Follows the message of a plain UsageError on `err`, and comes before kHelp on `out` when help is
// asked for.
constexpr const char* kUsage =
    "usage: rectiq-cli correct INPUT OUTPUT.png --quad X0,Y0,X1,Y1,X2,Y2,X3,Y3\n"
    "                          [--extent W,H | --aspect auto|W:H] [--snap] [--bicubic] "
    "[--outline]\n"
    "                          [--language ja|en]\n"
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
    "      --language    the language of the lines on what was done: en (default) or ja\n"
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

// The command line itself is wrong: RunCli prints the message with the usage after it and returns
// kExitUsage. It derives from std::runtime_error, so its handler has to stand before the one for
// std::exception.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A usage error told in one line, without the usage.
struct BadValue : UsageError {
  using UsageError::UsageError;
};

// --aspect: the camera model's proportions, or the given width over height.
struct AspectOption {
  // When true, widthOverHeight stays 0; when false, ParseAspect has made sure that widthOverHeight
  // is finite and above zero.
  bool automatic = false;
  double widthOverHeight = 0;
};

// A positive finite number in decimal notation, the whole text.
std::optional<double> ParsePositive(const std::string& text) {
  // Fixed notation stops at an exponent, so "1e3" leaves text over and is refused by the test on
  // `next`, as are a trailing space or unit. from_chars accepts "inf" and "nan", hence the checks
  // on the value too. Empty text gives an error code.
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [next, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
  if (ec != std::errc() || next != end || !std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

AspectOption ParseAspect(const std::string& text) {
  if (text == "auto") return {true, 0};
  // Splits at the first colon; a second one, as in "4:3:2", ends up in the height text and makes
  // ParsePositive refuse it.
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const std::optional<double> w = ParsePositive(text.substr(0, colon));
    const std::optional<double> h = ParsePositive(text.substr(colon + 1));
    // The quotient is tested as well as its parts, because two finite positive numbers can still
    // divide to infinity or to 0. "297:210" gives about 1.414.
    if (w && h && std::isfinite(*w / *h) && *w / *h > 0) return {false, *w / *h};
  }
  throw BadValue("--aspect takes auto or W:H with two positive numbers, not \"" + text + "\"");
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
    // Fails on a space, on a number too large for 32 bits, and on the empty rest after a trailing
    // comma, so "1,2," is refused. Each of these leaves the loop for the one error message below.
    if (ec != std::errc() || next == p) break;
    values.push_back(v);
    p = next;
    if (p == end) {
      // The count is judged only when the text is used up, so too few and too many values are
      // refused alike.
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
  // Compares whether each value is zero, not the values: "0,5" and "5,0" are refused, while "0,0"
  // and "799,559" pass.
  if ((extent[0] == 0) != (extent[1] == 0)) {
    throw UsageError("--extent " + text +
                     ": give both values, or 0,0 to have the size estimated from the quad");
  }
  return extent;
}

// The language of the lines that tell what the correction did: English unless one is asked for,
// whatever the system's, so that scripts read the same lines everywhere.
platform::Language ParseLanguage(const std::string& code) {
  const std::optional<platform::Language> language = platform::LanguageFromCode(code);
  if (!language) throw BadValue("--language takes ja or en");
  return *language;
}

int Correct(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            bool progress) {
  std::vector<std::string> positional;
  std::optional<std::vector<std::int32_t>> quadValues;
  std::vector<std::int32_t> extent{0, 0};
  bool extentGiven = false;
  std::optional<AspectOption> aspect;
  workflows::CorrectionOptions options;
  platform::Language language = platform::Language::kEnglish;
  // Starts at 1 because args[0] is the command. Options and file names may come in any order, and
  // a repeated option with a value keeps its last one.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not read it again as an option. The value is
    // taken whatever it begins with: "--extent -1,5" reaches ParseExtent, which can then say what
    // is wrong with it.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--quad") {
      quadValues = ParseIntegers(value(), 8, "--quad");
    } else if (a == "--extent") {
      extent = ParseExtent(value());
      // Kept apart from the values because 0,0 is also the default: "--extent 0,0" together with
      // "--aspect" still counts as giving both.
      extentGiven = true;
    } else if (a == "--aspect") {
      aspect = ParseAspect(value());
    } else if (a == "--bicubic") {
      options.bicubic = true;
    } else if (a == "--outline") {
      options.drawOutline = true;
    } else if (a == "--snap") {
      options.snap = true;
    } else if (a == "--language") {
      language = ParseLanguage(value());
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) throw UsageError("correct needs INPUT and OUTPUT.png");
  if (!quadValues) throw UsageError("correct needs --quad");
  if (aspect && extentGiven) throw UsageError("--aspect and --extent exclude each other");
  // Declared before the override built on it, so it is destroyed after it. The override lasts
  // until Correct returns or throws, and so covers the texts made below.
  platform::FixedLanguage chosenLanguage(language);
  const platform::LanguageSeam::ScopedOverride useLanguage(chosenLanguage);

  workflows::CorrectionRequest request;
  request.options = options;
  // The values lie as x,y pairs: corner 2 takes values 4 and 5. ParseIntegers has already made
  // sure that there are eight.
  for (int i = 0; i < 4; ++i) request.quad[i] = {(*quadValues)[2 * i], (*quadValues)[2 * i + 1]};
  request.extent = {extent[0], extent[1]};
  // "auto" sets realProportions and leaves knownAspect at 0; "W:H" does the reverse. The two are
  // not set together.
  if (aspect) {
    request.options.realProportions = aspect->automatic;
    request.knownAspect = aspect->widthOverHeight;
  }

  // Tested before the picture is opened, so the refusal comes before any decoding and long before
  // the output is written.
  if (platform::IsSameFile(positional[0], positional[1])) {
    throw platform::FileError("cannot write " + positional[1] +
                              ": it is the input file, which would be lost");
  }
  // The warp begins on the picture's upper rows while the lower ones are still being decoded.
  // What it says waits until the whole picture has decoded, so that a damaged file reads as
  // before: its error alone.
  const std::unique_ptr<platform::SourceLoading> loading =
      platform::StartLoadingSourceRaster(positional[0]);
  // A reference to the raster that `loading` hands out, not a copy. The request points at the same
  // raster and at `loading`, so both have to stay alive and in place until RunCorrection is done.
  engine::Raster& source = loading->Picture();
  request.source = &source;
  request.loading = loading.get();
  request.outlinePenWidth = engine::OutlinePenWidth(source.Width());
  if (request.options.realProportions &&
      platform::SourceFormatOf(positional[0]) == platform::SourceFormat::kJpeg) {
    // The camera's own focal length, where the photo records one.
    request.recordedFocal =
        platform::JpegFileExifFocalLength(positional[0], source.Width(), source.Height());
  }

  // Collects the lines of the correction's events; they reach `out` only after RunCorrection has
  // returned, or after Finish has in the handler below.
  std::ostringstream held;
  std::string shown;  // the progress text on the terminal
  // The carriage return writes each text over the last one, and the three spaces cover the end of
  // a slightly longer predecessor. `shown` keeps the text so that its length is known when the
  // line is wiped.
  const auto show = [&](const std::string& text) {
    shown = text;
    err << '\r' << text << "   " << std::flush;
  };
  workflows::CorrectionProgress watch;
  watch.event = [&held](const workflows::CorrectionEvent& event) {
    for (const std::string& line : workflows::EventLines(event, workflows::TextStyle::kConsole)) {
      held << line << '\n';
    }
  };
  // Without a terminal the row callback stays unset, so a log file receives no carriage returns.
  if (progress) {
    watch.rows = [&](int done, int rows) { show(workflows::ProgressText(done, rows)); };
  }
  engine::Raster corrected;
  try {
    corrected = workflows::RunCorrection(request, watch).corrected;
  } catch (...) {
    // If Finish throws, its exception replaces the one being handled and the held lines are
    // dropped. If it returns, the lines are printed and the correction's own exception goes on to
    // RunCli.
    loading->Finish();  // a decoding error alone, with nothing of what the correction said
    out << held.str();
    throw;
  }
  if (progress) {
    show(workflows::SizeText(corrected));
    // Wipes the progress line with as many spaces as `show` last wrote: a text of 20 characters
    // and its 3 spaces take 23. The cursor ends at the line's start, ready for the results.
    err << '\r' << std::string(shown.size() + 3, ' ') << '\r' << std::flush;
  }
  // Printed before saving, so the account of the correction survives a failed write; the size line
  // below appears only once SaveCorrectedPng has returned.
  out << held.str();
  source = engine::Raster();  // its memory goes back before the PNG writer takes its own
  platform::SaveCorrectedPng(corrected, positional[1]);
  out << workflows::SizeText(corrected) << '\n';
  return kExitOk;
}

// Takes options only: a plain word is refused like an unknown option. RunDemo's result is passed
// on as the exit status.
int Demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DemoOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--capture") {
      options.capture = true;
    } else if (a == "--bicubic") {
      options.bicubic = true;
    } else if (a == "--no-outline") {
      // The outline is on by default here, unlike in Correct, so the option can only switch it
      // off.
      options.outline = false;
    } else if (a == "--dir") {
      if (i + 1 >= args.size()) throw UsageError("--dir needs a value");
      options.dir = args[++i];
    } else if (a == "--trace") {
      options.trace = true;
    } else if (a == "--language") {
      if (i + 1 >= args.size()) throw UsageError("--language needs a value");
      options.language = ParseLanguage(args[++i]);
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
  // Reached only from the last two handlers, which print their message and do not return.
  return kExitFailure;
}

}  // namespace rectiq::app
