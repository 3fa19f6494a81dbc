/*
 * Makes a synthetic photograph by arithmetic alone, with no image file and no random source.
 * MakeSamplePattern paints the flat sheet from filled rectangles, its lettering included.
 * MakeSamplePhoto then visits each photo pixel and maps it back into the sheet, taking a shaded
 * sample where it lands inside and a table colour elsewhere. Working backwards from the photo
 * leaves no holes where the sheet is stretched.
 */
#include "app/cli/sample_photo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace rectiq::app {

namespace {

// 5 x 7 glyphs, one row per byte, the top bit of the five the leftmost pixel.
struct Glyph {
  char c;
  std::array<std::uint8_t, 7> rows;
};
// Holds the digits and the letters of RECTIQ, which is all the sheet needs. DrawText leaves a gap
// for any other character, so new lettering needs its glyphs added here.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

// Fills up to but not including x1 and y1, clipped to the raster, so callers may pass rectangles
// that reach past its edges.
void FillRect(engine::Raster& r, int x0, int y0, int x1, int y1, std::uint8_t b, std::uint8_t g,
              std::uint8_t red) {
  for (int y = std::max(0, y0); y < std::min(r.Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(r.Width(), x1); ++x) r.SetPixel(x, y, b, g, red);
}

void DrawText(engine::Raster& r, const std::string& text, int x, int y, int scale) {
  for (char c : text) {
    for (const Glyph& g : kFont) {
      if (g.c != c) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g.rows[row] & (0x10 >> col))
            FillRect(r, x + col * scale, y + row * scale, x + (col + 1) * scale,
                     y + (row + 1) * scale, 40, 30, 30);
    }
    // Five columns and one blank: at scale 2 the next character starts 12 pixels on.
    x += 6 * scale;
  }
}

// Deterministic grain for the table, so that every run makes the same photo.
std::uint8_t Grain(int x, int y) {
  // Unsigned arithmetic wraps by definition, so the products may overflow. The mask keeps the
  // result within 0 to 15.
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return std::uint8_t((h ^ (h >> 16)) & 15);
}

}  // namespace

engine::Raster MakeSamplePattern(int width, int height) {
  engine::Raster r(width, height);
  // Later fills cover earlier ones, so the order counts: paper, grid, lettering, corner marks, and
  // last the dark border, which runs over the marks' outer 4 pixels.
  FillRect(r, 0, 0, width, height, 245, 248, 250);
  for (int x = 0; x < width; x += 50) FillRect(r, x, 0, x + 2, height, 150, 110, 60);
  for (int y = 0; y < height; y += 50) FillRect(r, 0, y, width, y + 2, 150, 110, 60);
  // Begins at the second grid line and stops 25 pixels short of the edge: a width of 800 gives the
  // numbers 1 to 15.
  for (int x = 50, n = 1; x < width - 25; x += 50, ++n)
    DrawText(r, std::to_string(n), x + 8, 10, 2);
  for (int y = 50, n = 1; y < height - 25; y += 50, ++n)
    DrawText(r, std::to_string(n), 8, y + 10, 2);
  const int scale = std::max(2, width / 60);
  // Six letters of 6 columns make 36 columns. For 800 x 560 the scale is 13, so the word takes 468
  // x 91 pixels and starts at 166,234.
  DrawText(r, "RECTIQ", (width - 36 * scale) / 2, (height - 7 * scale) / 2, scale);
  const int mark = std::max(10, width / 16);
  FillRect(r, 0, 0, mark, mark, 40, 40, 220);                            // red
  FillRect(r, width - mark, 0, width, mark, 40, 180, 40);                // green
  FillRect(r, width - mark, height - mark, width, height, 200, 60, 30);  // blue
  FillRect(r, 0, height - mark, mark, height, 30, 210, 230);             // yellow
  FillRect(r, 0, 0, width, 4, 20, 20, 20);
  FillRect(r, 0, height - 4, width, height, 20, 20, 20);
  FillRect(r, 0, 0, 4, height, 20, 20, 20);
  FillRect(r, width - 4, 0, width, height, 20, 20, 20);
  return r;
}

SamplePhoto MakeSamplePhoto(const engine::Raster& pattern, const engine::PixelQuad& quad) {
  SamplePhoto s;
  s.photo = engine::Raster(1200, 900);
  s.quad = quad;

  // Homography from the unit square to the quad (the classic square-to-quad mapping), then
  // inverted so that each photo pixel finds its place on the sheet.
  const double x0 = s.quad[0].x, y0 = s.quad[0].y, x1 = s.quad[1].x, y1 = s.quad[1].y;
  const double x2 = s.quad[2].x, y2 = s.quad[2].y, x3 = s.quad[3].x, y3 = s.quad[3].y;
  // Both are 0 for a parallelogram, which makes g and h 0 and the mapping affine. kSampleQuad
  // gives 215 and 15.
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  // The cross product of the two sides that meet at corner 2; it is 0 when corners 1, 2 and 3 lie
  // on one line, so the quad must not have them so.
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
  const double m[3][3] = {{x1 - x0 + g * x1, x3 - x0 + h * x3, x0},
                          {y1 - y0 + g * y1, y3 - y0 + h * y3, y0},
                          {g, h, 1}};
  // Inverse by the adjugate.
  double inv[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Cyclic indices give each cofactor its sign without a separate factor. The division by the
      // determinant is left out because it cancels when u and v are divided by w.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    }

  const int pw = pattern.Width(), ph = pattern.Height();
  for (int y = 0; y < s.photo.Height(); ++y) {
    for (int x = 0; x < s.photo.Width(); ++x) {
      const double w = inv[2][0] * x + inv[2][1] * y + inv[2][2];
      const double u = (inv[0][0] * x + inv[0][1] * y + inv[0][2]) / w;
      const double v = (inv[1][0] * x + inv[1][1] * y + inv[1][2]) / w;
      if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
        // Bilinear sample of the sheet, a little darker towards the far edge like real light.
        const double px = u * (pw - 1), py = v * (ph - 1);
        // Held one short of the last pixel so that ix + 1 and iy + 1 exist: at u = 1 and a width
        // of 800, ix is 798 and fx is 1. The pattern must be at least 2 x 2.
        const int ix = std::min(int(px), pw - 2), iy = std::min(int(py), ph - 2);
        const double fx = px - ix, fy = py - iy;
        const double shade = 0.86 + 0.14 * v;
        std::uint8_t* out = s.photo.Pixel(x, y);
        for (int c = 0; c < 3; ++c) {
          const double top =
              pattern.Pixel(ix, iy)[c] * (1 - fx) + pattern.Pixel(ix + 1, iy)[c] * fx;
          const double bottom =
              pattern.Pixel(ix, iy + 1)[c] * (1 - fx) + pattern.Pixel(ix + 1, iy + 1)[c] * fx;
          // The weights add up to 1 and the shade is at most 1, so the result fits a byte.
          out[c] = std::uint8_t(std::lround((top * (1 - fy) + bottom * fy) * shade));
        }
      } else {
        // A wooden table: brown with a slow gradient and grain.
        const std::uint8_t grain = Grain(x, y);
        // Runs from 0 to 19 down the 900 rows; with at most 15 of grain the largest channel
        // reaches 154, well within a byte.
        const int warm = 20 * y / s.photo.Height();
        s.photo.SetPixel(x, y, std::uint8_t(40 + grain), std::uint8_t(75 + warm + grain),
                         std::uint8_t(120 + warm + grain));
      }
    }
  }
  return s;
}

}  // namespace rectiq::app
