#pragma once
// Reads AutoLISP expressions as the CAD application's command line does, for the few forms the
// simulated application evaluates.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace simcad::lisp {

struct Expression {
  enum class Kind { kList, kSymbol, kString, kInteger, kReal };
  Kind kind = Kind::kList;
  std::string text;  // a symbol's name as typed, a string's value (escapes resolved)
  double number = 0;
  std::vector<Expression> items;  // a list's elements

  bool IsSymbol(std::string_view name) const;  // letter case ignored, as AutoLISP does
};

// Unbalanced parentheses or a string without its closing quote.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every expression in `text`, in order. Strings resolve AutoLISP's escapes: \\ and \" give the
// character, \n newline, \r return, \t tab, \e escape, \nnn (one to three octal digits) that
// character; a backslash before any other character gives that character. Throws ReadError.
std::vector<Expression> ReadExpressions(std::string_view text);

}  // namespace simcad::lisp
