#pragma once
// What the command line reads from typed text: a line split into inputs, and the numbers, points,
// file names and command names in them.
//
// A line is split as the command line reads typed text: a return or a space ends an input (but
// not inside double quotes or inside an AutoLISP expression), and an empty input is a bare
// return. Esc (character 27) and Ctrl+C (character 3, the ^C of menu macros) cancel wherever they
// come: what was typed of the input they interrupt is dropped. Points are typed "x,y" or "x,y,z"
// with a point as the decimal separator.

#include <deque>
#include <optional>
#include <string>

#include "simcad/geometry.h"

namespace simcad {

struct TypedInput {
  enum class Kind { kText, kLisp, kPause, kCancel };
  Kind kind = Kind::kText;
  std::string text;
};
using TypedInputs = std::deque<TypedInput>;

// The inputs of `line`; text after the last return (or space) goes to `notEntered`.
TypedInputs SplitTypedLine(const std::string& line, std::string& notEntered);

// A finite number with a point as the decimal separator.
std::optional<double> ParseNumber(const std::string& text);
// "x,y" or "x,y,z".
std::optional<Point> ParsePoint(const std::string& text);
// A file name typed in double quotes (so that it may hold spaces) stands without them.
std::string Unquoted(const std::string& text);
// The shortest text that reads back as `value`.
std::string NumberText(double value);
// A distance as the command line shows it (AutoLISP's rtos in decimal units): rounded to the
// drawing's precision of kDistancePlaces places, trailing zeros dropped ("150.9934", "200").
inline constexpr int kDistancePlaces = 4;  // LUPREC's default
std::string DistanceText(double value);

}  // namespace simcad
