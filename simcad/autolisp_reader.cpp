#include "simcad/autolisp_reader.h"
#include "platform/ascii_case.h"

#include <charconv>
#include <cmath>

namespace simcad::lisp {

namespace {

bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '"' || c == ';' || c == ' ' || c == '\t' || c == '\r' ||
         c == '\n';
}

// Lists nested deeper than this are refused: each level is a frame of the reader (and of the
// evaluator later), so tens of thousands of opening brackets would overflow the stack.
constexpr int kMaxNesting = 1000;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::vector<Expression> ReadAll() {
    std::vector<Expression> expressions;
    while (SkipBlanks()) {
      if (text_[pos_] == ')') throw ReadError("; error: extra right paren on input");
      expressions.push_back(ReadOne());
    }
    return expressions;
  }

 private:
  // Skips blanks and comments; false at the end of the text.
  bool SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ';') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  Expression ReadOne() {
    const char c = text_[pos_];
    if (c == '(') return ReadList();
    if (c == '"') return ReadString();
    return ReadAtom();
  }

  Expression ReadList() {
    if (++depth_ > kMaxNesting) throw ReadError("; error: lists nested too deeply on input");
    ++pos_;  // (
    Expression list;
    while (true) {
      if (!SkipBlanks()) throw ReadError("; error: malformed list on input");
      if (text_[pos_] == ')') {
        ++pos_;
        --depth_;
        return list;
      }
      list.items.push_back(ReadOne());
    }
  }

  Expression ReadString() {
    ++pos_;  // "
    Expression string{Expression::Kind::kString, "", 0, {}};
    while (true) {
      if (pos_ >= text_.size()) throw ReadError("; error: malformed string on input");
      const char c = text_[pos_++];
      if (c == '"') return string;
      if (c != '\\') {
        string.text += c;
        continue;
      }
      if (pos_ >= text_.size()) throw ReadError("; error: malformed string on input");
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          string.text += '\n';
          break;
        case 'r':
          string.text += '\r';
          break;
        case 't':
          string.text += '\t';
          break;
        case 'e':
          string.text += '\x1B';
          break;
        default:
          if (e >= '0' && e <= '7') {
            int code = e - '0';
            for (int digits = 1;
                 digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                 ++digits) {
              code = code * 8 + (text_[pos_++] - '0');
            }
            string.text += char(code & 0xFF);
          } else {
            string.text += e;  // \\, \" and any other character stand for themselves
          }
      }
    }
  }

  Expression ReadAtom() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_])) ++pos_;
    const std::string_view atom = text_.substr(start, pos_ - start);
    Expression expression{Expression::Kind::kSymbol, std::string(atom), 0, {}};
    const char* first = atom.data();
    const char* last = atom.data() + atom.size();
    if (first != last && *first == '+') ++first;
    long long integer = 0;
    if (auto [end, error] = std::from_chars(first, last, integer);
        error == std::errc() && end == last) {
      expression.kind = Expression::Kind::kInteger;
      expression.number = double(integer);
      return expression;
    }
    double real = 0;
    if (auto [end, error] = std::from_chars(first, last, real);
        error == std::errc() && end == last && std::isfinite(real)) {
      expression.kind = Expression::Kind::kReal;
      expression.number = real;
    }
    return expression;
  }

  int depth_ = 0;
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool Expression::IsSymbol(std::string_view name) const {
  return kind == Kind::kSymbol && rectiq::platform::SameAsciiIgnoringCase(text, name);
}

std::vector<Expression> ReadExpressions(std::string_view text) {
  return Reader(text).ReadAll();
}

}  // namespace simcad::lisp
