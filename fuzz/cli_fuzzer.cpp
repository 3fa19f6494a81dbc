// rectiq-cli's arguments: the input is the argument list, NUL-separated. File names are taken in
// a scratch folder holding a small PNG and BMP picture, so that "correct" gets as far as warping
// and writing; outputs are removed after each run.
//
// Left out, so that the fuzzer stays fast and inside its folder: arguments that hold a path
// separator, the demo command (a whole correction request, which the workflow tests and the
// fault sweep cover), and runs that would warp more than 2^16 output pixels (asked for with
// --extent, or estimated from a quadrilateral more than 64 pixels across).

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "engine/raster.h"
#include "fuzz/scratch_folder.h"
#include "platform/png_encoder.h"
#include "simcad/bitmap_writer.h"

namespace {

constexpr std::size_t kMaxArguments = 12;
constexpr std::int64_t kMaxOutputPixels = 1 << 16;
constexpr std::int64_t kMaxEstimatedSide = 64;

struct Sandbox {
  Sandbox() {
    rectiq::engine::Raster picture(8, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x)
        picture.SetPixel(x, y, std::uint8_t(x * 30), std::uint8_t(y * 40), 99);
    }
    const std::vector<std::uint8_t> encoded = rectiq::platform::EncodeRgbPng(picture);
    png.assign(encoded.begin(), encoded.end());
    const std::vector<std::uint8_t> bitmap = simcad::EncodeBitmap(picture);
    bmp.assign(bitmap.begin(), bitmap.end());
  }
  // The inputs as they were, everything else gone.
  void Reset() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
    folder.Write("in.png", png);
    folder.Write("in.bmp", bmp);
  }

  rectiq::fuzz::ScratchFolder folder;
  std::string png;
  std::string bmp;
};

std::optional<std::vector<std::int64_t>> Numbers(const std::string& text) {
  std::vector<std::int64_t> values;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    std::int64_t v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc()) return std::nullopt;
    values.push_back(v);
    p = next;
    if (p < end && *p++ != ',') return std::nullopt;
  }
  return values;
}

// Whether the run would warp more pixels than the fuzzer spends time on.
bool TooLarge(const std::vector<std::string>& args) {
  std::optional<std::vector<std::int64_t>> quad, extent;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--quad") quad = Numbers(args[i + 1]);
    if (args[i] == "--extent") extent = Numbers(args[i + 1]);
  }
  if (extent && extent->size() == 2 && (*extent)[0] > 0 && (*extent)[1] > 0) {
    const std::int64_t w = std::min<std::int64_t>((*extent)[0], 1 << 20);
    const std::int64_t h = std::min<std::int64_t>((*extent)[1], 1 << 20);
    return (w + 1) * (h + 1) > kMaxOutputPixels;
  }
  if (quad && quad->size() == 8) {
    for (int axis = 0; axis < 2; ++axis) {
      std::int64_t low = (*quad)[axis], high = (*quad)[axis];
      for (int i = 1; i < 4; ++i) {
        low = std::min(low, (*quad)[2 * i + axis]);
        high = std::max(high, (*quad)[2 * i + axis]);
      }
      if (high - low > kMaxEstimatedSide) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Sandbox sandbox;
  std::vector<std::string> args;
  const std::string_view input = rectiq::fuzz::AsText(data, size);
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (args.size() > kMaxArguments) return 0;
  for (const std::string& a : args) {
    if (a.find_first_of("/\\") != std::string::npos) return 0;
  }
  if (!args.empty() && args[0] == "demo") return 0;
  if (TooLarge(args)) return 0;
  // File names (arguments that are no option, no option's value and no command) name files in
  // the scratch folder. An option is what the command line takes for one: a lone "-" is a file
  // name there, and was written into the fuzzer's working folder before.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool optionValue =
        args[i - 1] == "--quad" || args[i - 1] == "--extent" || args[i - 1] == "--aspect";
    const bool option = args[i].size() > 1 && args[i][0] == '-';
    if (!optionValue && !option) args[i] = sandbox.folder.File(args[i]);
  }

  sandbox.Reset();
  std::ostringstream out, err;
  const int status = rectiq::app::RunCli(args, out, err, false);
  if (status != rectiq::app::kExitOk && status != rectiq::app::kExitFailure &&
      status != rectiq::app::kExitUsage) {
    rectiq::fuzz::Broken("an exit status outside 0, 1 and 2");
  }
  // A failure is one line on stderr (a usage error adds the usage).
  const std::string errors = err.str();
  if (status == rectiq::app::kExitFailure && std::count(errors.begin(), errors.end(), '\n') != 1) {
    rectiq::fuzz::Broken("a failure that is not one line");
  }
  return 0;
}
