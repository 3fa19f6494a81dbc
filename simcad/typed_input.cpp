#include "simcad/typed_input.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace simcad {

std::optional<double> ParseNumber(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<Point> ParsePoint(const std::string& text) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const auto number = ParseNumber(text.substr(start, comma - start));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != 2 && numbers.size() != 3) return std::nullopt;
  return Point{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0.0};
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string DistanceText(double value) {
  // Room for the largest double written out in full.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    kDistancePlaces);
  if (result.ec != std::errc()) return NumberText(value);
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

namespace {

// The inputs of text without cancels.
TypedInputs SplitEnteredText(const std::string& line, std::string& notEntered) {
  using Input = TypedInput;
  TypedInputs inputs;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    const std::size_t start = i;
    if (line[i] == '(') {
      // AutoLISP expressions, one after another: each runs to its closing parenthesis, returns
      // and spaces included; a return or space after the last one enters them all.
      std::size_t expressions = 0;
      const auto notEnteredFrom = [&](std::size_t from) {
        inputs.erase(inputs.end() - std::ptrdiff_t(expressions), inputs.end());
        notEntered = line.substr(from);
        return inputs;
      };
      while (i < n && line[i] == '(') {
        const std::size_t expressionStart = i;
        int depth = 0;
        bool inString = false;
        for (; i < n; ++i) {
          const char c = line[i];
          if (inString) {
            if (c == '\\') {
              ++i;
            } else if (c == '"') {
              inString = false;
            }
          } else if (c == '"') {
            inString = true;
          } else if (c == '(') {
            ++depth;
          } else if (c == ')' && --depth == 0) {
            ++i;
            break;
          }
        }
        if (depth > 0 || i > n) return notEnteredFrom(start);
        inputs.push_back({Input::Kind::kLisp, line.substr(expressionStart, i - expressionStart)});
        ++expressions;
      }
      if (i == n) return notEnteredFrom(start);
      if (line[i] == '\r' || line[i] == ' ') ++i;
      continue;
    }
    bool inQuotes = false;
    for (; i < n; ++i) {
      const char c = line[i];
      if (c == '"') inQuotes = !inQuotes;
      if (!inQuotes && (c == '\r' || c == ' ')) break;
    }
    if (i == n) {
      notEntered = line.substr(start);
      return inputs;
    }
    inputs.push_back({Input::Kind::kText, line.substr(start, i - start)});
    ++i;  // the return or space that ended it
  }
  return inputs;
}

}  // namespace

TypedInputs SplitTypedLine(const std::string& line, std::string& notEntered) {
  static constexpr const char* kCancels = "\x1B\x03";
  TypedInputs inputs;
  std::size_t start = 0;
  for (std::size_t at = line.find_first_of(kCancels); at != std::string::npos;
       at = line.find_first_of(kCancels, start)) {
    std::string cancelled;  // typed without a return before the cancel: gone
    TypedInputs entered = SplitEnteredText(line.substr(start, at - start), cancelled);
    inputs.insert(inputs.end(), entered.begin(), entered.end());
    inputs.push_back({TypedInput::Kind::kCancel, ""});
    start = at + 1;
  }
  TypedInputs entered = SplitEnteredText(line.substr(start), notEntered);
  inputs.insert(inputs.end(), entered.begin(), entered.end());
  return inputs;
}

}  // namespace simcad
