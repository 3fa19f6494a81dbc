#include "simcad/view_renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include "platform/exif_orientation.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"

namespace simcad {

using rectiq::engine::Raster;

namespace {

// Clips the segment to the box [lo, hi] in both coordinates (Liang-Barsky); false when nothing
// of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hiX,
                 double hiY) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x0 - lo, hiX - x0, y0 - lo, hiY - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double sx = x0, sy = y0;
  x0 = sx + t0 * dx;
  y0 = sy + t0 * dy;
  x1 = sx + t1 * dx;
  y1 = sy + t1 * dy;
  return true;
}

void Plot(Raster& raster, double x, double y, Colour colour) {
  const double column = std::floor(x), row = std::floor(y);
  if (column >= 0 && row >= 0 && column < raster.Width() && row < raster.Height()) {
    raster.SetPixel(int(column), int(row), colour.b, colour.g, colour.r);
  }
}

// A line one pixel wide: one pixel per column (or per row, for a steep line), the one the exact
// line passes at that column's centre, so the pixels do not depend on where the line was clipped.
void DrawLine(Raster& raster, const View& view, const Point& a, const Point& b, Colour colour) {
  double x0 = view.Column(a.x), y0 = view.Row(a.y);
  double x1 = view.Column(b.x), y1 = view.Row(b.y);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Just beyond the window, so that what is left to walk is a few thousand pixels at most.
  if (!ClipSegment(x0, y0, x1, y1, -2, raster.Width() + 2.0, raster.Height() + 2.0)) return;
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double slope = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  for (double major = std::floor(x0); major <= std::floor(x1); ++major) {
    const double x = std::clamp(major + 0.5, x0, x1);
    const double y = y0 + (x - x0) * slope;
    if (steep) {
      Plot(raster, y, x, colour);
    } else {
      Plot(raster, x, y, colour);
    }
  }
}

void DrawOutline(Raster& raster, const View& view, const std::vector<Point>& points, bool closed,
                 Colour colour) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    DrawLine(raster, view, points[i], points[i + 1], colour);
  }
  if (closed && points.size() > 2) DrawLine(raster, view, points.back(), points.front(), colour);
}

// Each window pixel inside the image shows the image pixel under its centre (inverse mapping,
// nearest pixel).
void DrawImage(Raster& raster, const View& view, const RasterImage& image, const Raster& picture) {
  const Bounds box = image.BoundingBox();
  const auto clampColumn = [&](double c) {
    return int(std::clamp(c, -1.0, double(raster.Width())));
  };
  const auto clampRow = [&](double r) { return int(std::clamp(r, -1.0, double(raster.Height()))); };
  const int left = std::max(0, clampColumn(std::floor(view.Column(box.min.x))));
  const int right = std::min(raster.Width() - 1, clampColumn(std::ceil(view.Column(box.max.x))));
  const int top = std::max(0, clampRow(std::floor(view.Row(box.max.y))));
  const int bottom = std::min(raster.Height() - 1, clampRow(std::ceil(view.Row(box.min.y))));

  const double c = std::cos(image.Rotation());
  const double s = std::sin(image.Rotation());
  const double w = image.ImageWidth();
  const double h = image.ImageHeight();
  const int pw = picture.Width();
  const int ph = picture.Height();
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const Point p = view.DrawingPoint(column + 0.5, row + 0.5);
      const double dx = p.x - image.Origin().x;
      const double dy = p.y - image.Origin().y;
      // Along the image's bottom edge and up its left edge.
      const double u = dx * c + dy * s;
      const double v = -dx * s + dy * c;
      if (u < 0 || u >= w || v < 0 || v >= h) continue;
      const int i = std::clamp(int(std::floor(u / w * pw)), 0, pw - 1);
      const int j = std::clamp(int(std::floor((h - v) / h * ph)), 0, ph - 1);
      const std::uint8_t* source = picture.Pixel(i, j);
      raster.SetPixel(column, row, source[0], source[1], source[2]);
    }
  }
}

}  // namespace

void FillRaster(Raster& raster, Colour colour) {
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) raster.SetPixel(x, y, colour.b, colour.g, colour.r);
  }
}

Raster TurnedAboutCentre(const Raster& window, double angle, Colour background) {
  Raster turned(window.Width(), window.Height());
  const double c = std::cos(angle), s = std::sin(angle);
  const double halfW = window.Width() / 2.0, halfH = window.Height() / 2.0;
  for (int row = 0; row < turned.Height(); ++row) {
    for (int column = 0; column < turned.Width(); ++column) {
      // Upward y about the centre, turned back by the angle to where it was drawn.
      const double dx = column + 0.5 - halfW, dy = halfH - (row + 0.5);
      const double sx = halfW + dx * c + dy * s;
      const double sy = halfH - (-dx * s + dy * c);
      const double fx = std::floor(sx), fy = std::floor(sy);
      if (fx >= 0 && fy >= 0 && fx < window.Width() && fy < window.Height()) {
        const std::uint8_t* p = window.Pixel(int(fx), int(fy));
        turned.SetPixel(column, row, p[0], p[1], p[2]);
      } else {
        turned.SetPixel(column, row, background.b, background.g, background.r);
      }
    }
  }
  return turned;
}

void PasteRaster(Raster& target, const Raster& piece, int left, int top) {
  for (int y = 0; y < piece.Height(); ++y) {
    const std::int64_t row = std::int64_t(top) + y;
    if (row < 0 || row >= target.Height()) continue;
    for (int x = 0; x < piece.Width(); ++x) {
      const std::int64_t column = std::int64_t(left) + x;
      if (column < 0 || column >= target.Width()) continue;
      const std::uint8_t* p = piece.Pixel(x, y);
      target.SetPixel(int(column), int(row), p[0], p[1], p[2]);
    }
  }
}

Raster ViewRenderer::Render(const View& view, const Drawing& drawing) {
  CheckView(view);
  Raster raster(view.screenWidth, view.screenHeight);
  FillRaster(raster, kModelSpaceBackground);
  for (const auto& entity : drawing.Entities()) {
    if (const auto* image = dynamic_cast<const RasterImage*>(entity.get())) {
      if (const auto picture = Picture(image->File()); picture && !picture->Empty()) {
        DrawImage(raster, view, *image, *picture);
      } else {
        DrawOutline(raster, view, image->Corners(), true, kImageFrameColour);
      }
    } else if (const auto* polyline = dynamic_cast<const PolylineEntity*>(entity.get())) {
      const Colour colour =
          polyline->CoordinateDimension() == 2 ? kLightweightPolylineColour : kHeavyPolylineColour;
      DrawOutline(raster, view, polyline->Vertices(), polyline->Closed(), colour);
    }
  }
  return raster;
}

void ViewRenderer::SetAppliesExifOrientation(bool applies) {
  if (applies != appliesExifOrientation_) pictures_.clear();
  appliesExifOrientation_ = applies;
}

std::shared_ptr<const Raster> ViewRenderer::Picture(const std::string& file) {
  std::error_code error;
  const std::filesystem::path path = rectiq::platform::PathFromUtf8(file);
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return nullptr;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return nullptr;
  CachedPicture& cached = pictures_[file];
  if (cached.raster && cached.time == time && cached.size == size) return cached.raster;
  try {
    Raster picture = rectiq::platform::LoadSourceRaster(file);
    if (appliesExifOrientation_ &&
        rectiq::platform::SourceFormatOf(file) == rectiq::platform::SourceFormat::kJpeg) {
      picture = rectiq::platform::OrientedRaster(picture,
                                                 rectiq::platform::JpegFileExifOrientation(file));
    }
    cached.raster = std::make_shared<const Raster>(std::move(picture));
  } catch (const std::exception&) {
    // As the CAD application shows an image whose file it cannot read: its frame only.
    cached.raster = nullptr;
  }
  cached.time = time;
  cached.size = size;
  return cached.raster;
}

}  // namespace simcad
