#include "ui/picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace rectiq::ui {
namespace {

// Destination pixel i covers the source interval [i * from, (i + 1) * from) measured in units of
// 1 / to of a source pixel, so every weight is an integer and the weights of one destination
// pixel add up to `from`.
struct Span {
  int first;                             // first source pixel it touches
  int last;                              // last source pixel it touches
  std::int64_t firstWeight, lastWeight;  // in 1 / to of a pixel; inner pixels weigh `to`
};

std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const std::int64_t begin = std::int64_t{i} * from;
    const std::int64_t end = begin + from;
    Span& span = spans[static_cast<std::size_t>(i)];
    span.first = int(begin / to);
    span.last = int((end - 1) / to);
    span.firstWeight = std::min<std::int64_t>((span.first + std::int64_t{1}) * to, end) - begin;
    span.lastWeight = end - std::int64_t{span.last} * to;
  }
  return spans;
}

// One source row summed over each destination column's span, weighted; at most 255 times the
// source width, which fits 32 bits for any raster the limits allow.
void SumRow(const std::uint8_t* row, const std::vector<Span>& columns, std::int64_t to,
            std::uint32_t* sums) {
  for (const Span& span : columns) {
    const std::uint8_t* first = row + 3 * std::size_t(span.first);
    if (span.first == span.last) {
      for (int c = 0; c < 3; ++c) sums[c] = std::uint32_t(first[c] * span.firstWeight);
    } else {
      std::uint32_t inner[3] = {0, 0, 0};
      for (const std::uint8_t* p = first + 3; p < row + 3 * std::size_t(span.last); p += 3) {
        inner[0] += p[0];
        inner[1] += p[1];
        inner[2] += p[2];
      }
      const std::uint8_t* last = row + 3 * std::size_t(span.last);
      for (int c = 0; c < 3; ++c) {
        sums[c] =
            std::uint32_t(first[c] * span.firstWeight + inner[c] * to + last[c] * span.lastWeight);
      }
    }
    sums += 3;
  }
}

}  // namespace

engine::Raster ShrinkByAreaAverage(const engine::Raster& source, int width, int height) {
  if (width < 1 || height < 1 || width > source.Width() || height > source.Height()) {
    throw std::invalid_argument("a picture is only shrunk, to at least one pixel");
  }
  engine::Raster result(width, height);
  const std::vector<Span> columns = Spans(source.Width(), width);
  const std::vector<Span> rows = Spans(source.Height(), height);
  // Up to 255 x the source's pixel count: past 32 bits for a 17 MP photograph.
  const std::uint64_t total = std::uint64_t(source.Width()) * std::uint64_t(source.Height());
  const std::size_t values = 3 * std::size_t(width);
  std::vector<std::uint32_t> rowSums(values);
  std::vector<std::uint64_t> areaSums(values);
  int summedRow = -1;  // a row on the border of two areas is summed once for both
  for (int j = 0; j < height; ++j) {
    const Span& span = rows[std::size_t(j)];
    std::fill(areaSums.begin(), areaSums.end(), 0);
    for (int y = span.first; y <= span.last; ++y) {
      if (y != summedRow) {
        SumRow(source.Row(y), columns, width, rowSums.data());
        summedRow = y;
      }
      const std::uint64_t weight =
          y == span.first
              ? std::uint64_t(span.firstWeight)
              : (y == span.last ? std::uint64_t(span.lastWeight) : std::uint64_t(height));
      for (std::size_t v = 0; v < values; ++v) areaSums[v] += rowSums[v] * weight;
    }
    std::uint8_t* out = result.Row(j);
    for (std::size_t v = 0; v < values; ++v) {
      out[v] = std::uint8_t((areaSums[v] + total / 2) / total);
    }
  }
  return result;
}

}  // namespace rectiq::ui
