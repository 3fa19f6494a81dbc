#include "engine/outline_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rectiq::engine {

namespace {

// The smallest colour step across an edge that counts as one, summed over blue, green and red
// (about 10 levels each): the gradient below is half the step.
constexpr double kMinGradient = 15;
// An edge point must stand out of its own profile this many times over the profile's median
// gradient, so that a textured background's every grain is no edge.
constexpr double kOverTexture = 2.0;
// Share of the side's stations that must show the edge on one straight line.
constexpr double kMinCoverage = 0.6;
// A second edge at least this far from the one found, with at least this share of its gradient,
// at this share of the edge's points, is a rival: which of the two was meant is unclear.
constexpr double kRivalDistance = 2.5;
constexpr double kRivalGradient = 0.5;
constexpr double kRivalPoints = 0.25;
// Edge points further than this from the fitted line are left out of the fit; the rest must
// scatter less than kMaxScatter (root mean square) for the edge to count as straight.
constexpr double kOutlierDistance = 1.0;
constexpr double kMaxScatter = 0.6;
// Stations along a side: every pixel, at most this many; the line search takes fewer.
constexpr int kMaxStations = 2048;
constexpr int kSearchStations = 256;
// Fewer usable stations than this: the side is too short to tell its edge.
constexpr int kMinStations = 8;
// Where two snapped sides meet further than this many band widths from the traced corner, the
// sides are no edges of one rectangle.
constexpr double kMaxCornerShift = 3.0;

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a) {
  return {k * a.x, k * a.y};
}
double Cross(Vec a, Vec b) {
  return a.x * b.y - a.y * b.x;
}
double Length(Vec a) {
  return std::hypot(a.x, a.y);
}

// The colour at (x, y), interpolated between the four nearest pixel centres; false outside the
// picture's pixel centres.
bool Sample(const Raster& r, double x, double y, double colour[3]) {
  if (!(x >= 0 && y >= 0 && x <= r.Width() - 1 && y <= r.Height() - 1)) return false;
  const int x0 = int(x), y0 = int(y);
  const int x1 = std::min(x0 + 1, r.Width() - 1), y1 = std::min(y0 + 1, r.Height() - 1);
  const double fx = x - x0, fy = y - y0;
  const std::uint8_t *a = r.Pixel(x0, y0), *b = r.Pixel(x1, y0);
  const std::uint8_t *c = r.Pixel(x0, y1), *d = r.Pixel(x1, y1);
  for (int k = 0; k < 3; ++k) {
    const double top = a[k] + fx * (b[k] - a[k]);
    const double bottom = c[k] + fx * (d[k] - c[k]);
    colour[k] = top + fy * (bottom - top);
  }
  return true;
}

// The gradient across a side at its stations: for each station (a point on the traced side)
// the colour change along the side's normal at whole-pixel offsets -band to band.
struct Profiles {
  int band = 0;
  std::vector<double> along;     // each station's distance from the side's first corner
  std::vector<double> gradient;  // (2 band + 1) per station
  int outside = 0;               // stations whose profile leaves the picture, not kept
  double At(std::size_t station, double offset) const {
    const double i = std::clamp(offset + band, 0.0, 2.0 * band);
    const int lo = std::min(int(i), 2 * band - 1);
    const double* g = gradient.data() + station * (2 * band + 1);
    return g[lo] + (i - lo) * (g[lo + 1] - g[lo]);
  }
  const double* Of(std::size_t station) const { return gradient.data() + station * (2 * band + 1); }
  // The offset at distance t of the line through `first` at the first station and `last` at the
  // last one.
  double OffsetAt(double first, double last, double t) const {
    const double t0 = along.front();
    const double t1 = along.back();
    return first + (last - first) * (t - t0) / (t1 - t0);
  }
};

// A line near the side, by its offsets along the normal at the first and the last station.
struct Candidate {
  int first = 0, last = 0;
  double score = 0;
};

// Edge points along a side: where each station's edge lies across the side, to a fraction of a
// pixel, and how strong it is there.
struct EdgePoints {
  std::vector<double> ts;       // the station's distance from the side's first corner
  std::vector<double> offsets;  // the edge's offset along the normal
  std::vector<double> peaks;    // the gradient at the edge
  std::vector<std::size_t> at;  // the station
  std::size_t Size() const { return ts.size(); }
};

// A straight line through edge points: offset = intercept + slope (t - tMean).
struct EdgeLine {
  double slope = 0, intercept = 0, tMean = 0;
  double scatter = 0;  // root mean square distance of the inliers
  std::size_t inliers = 0;
};

struct SideFit {
  SideResult result;
  Vec start, end;  // the side's line at its two corners' places
};

// The profiles at `stations` points spread over `span` of the side from p along u, past
// `startMargin`; a station whose profile leaves the picture is counted and left out.
Profiles SampleProfiles(const Raster& picture, Vec p, Vec u, Vec n, double startMargin, double span,
                        int stations, int band) {
  const int width = 2 * band + 1;
  Profiles profiles;
  profiles.band = band;
  std::vector<double> colours(std::size_t(width + 2) * 3);
  std::vector<double> gradient(width);
  for (int s = 0; s < stations; ++s) {
    const double t = startMargin + span * s / std::max(stations - 1, 1);
    const Vec at = p + t * u;
    bool inside = true;
    for (int o = -band - 1; o <= band + 1 && inside; ++o) {
      const Vec v = at + double(o) * n;
      inside = Sample(picture, v.x, v.y, &colours[std::size_t(o + band + 1) * 3]);
    }
    if (!inside) {
      ++profiles.outside;
      continue;
    }
    for (int o = 0; o < width; ++o) {
      const double* before = &colours[std::size_t(o) * 3];
      const double* after = &colours[std::size_t(o + 2) * 3];
      gradient[o] = (std::abs(after[0] - before[0]) + std::abs(after[1] - before[1]) +
                     std::abs(after[2] - before[2])) /
                    2;
    }
    profiles.along.push_back(t);
    profiles.gradient.insert(profiles.gradient.end(), gradient.begin(), gradient.end());
  }
  return profiles;
}

// The line search: every line through whole-pixel offsets at both ends of the stations,
// scored by the gradient it gathers over a sample of them.
Candidate SearchLine(const Profiles& profiles) {
  const int band = profiles.band;
  const std::size_t usable = profiles.along.size();
  const std::size_t step = std::max<std::size_t>(1, usable / kSearchStations);
  Candidate best{0, 0, -1};
  for (int a = -band; a <= band; ++a) {
    for (int b = -band; b <= band; ++b) {
      double score = 0;
      for (std::size_t s = 0; s < usable; s += step) {
        score += profiles.At(s, profiles.OffsetAt(a, b, profiles.along[s]));
      }
      if (score > best.score) best = {a, b, score};
    }
  }
  return best;
}

// Edge points near the line found, each to a fraction of a pixel (a parabola through the
// gradient's peak and its neighbours), where the edge stands out of its profile.
EdgePoints FindEdgePoints(const Profiles& profiles, const Candidate& line) {
  const int band = profiles.band;
  const int width = 2 * band + 1;
  EdgePoints points;
  std::vector<double> sorted(width);
  for (std::size_t s = 0; s < profiles.along.size(); ++s) {
    const double* g = profiles.Of(s);
    const double expected = profiles.OffsetAt(line.first, line.last, profiles.along[s]);
    const int centre = int(std::lround(expected)) + band;
    int peak = -1;
    for (int i = std::max(centre - 2, 0); i <= std::min(centre + 2, width - 1); ++i) {
      if (peak < 0 || g[i] > g[peak]) peak = i;
    }
    if (peak <= 0 || peak >= width - 1) continue;
    std::copy(g, g + width, sorted.begin());
    std::nth_element(sorted.begin(), sorted.begin() + width / 2, sorted.end());
    if (g[peak] < std::max(kMinGradient, kOverTexture * sorted[width / 2])) continue;
    const double curve = g[peak - 1] - 2 * g[peak] + g[peak + 1];
    const double shift =
        curve < 0 ? std::clamp(0.5 * (g[peak - 1] - g[peak + 1]) / curve, -0.5, 0.5) : 0.0;
    points.ts.push_back(profiles.along[s]);
    points.offsets.push_back(peak - band + shift);
    points.peaks.push_back(g[peak]);
    points.at.push_back(s);
  }
  return points;
}

// A straight line through the edge points by least squares, points far off it left out and the
// line fitted again.
EdgeLine FitEdgeLine(const EdgePoints& points) {
  const std::vector<double>& ts = points.ts;
  const std::vector<double>& offsets = points.offsets;
  std::vector<bool> kept(ts.size(), true);
  EdgeLine line;
  for (int round = 0; round < 3; ++round) {
    double st = 0, so = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      if (!kept[i]) continue;
      st += ts[i];
      so += offsets[i];
      ++count;
    }
    if (count < std::size_t(kMinStations)) break;
    line.tMean = st / count;
    const double oMean = so / count;
    double stt = 0, sto = 0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      if (!kept[i]) continue;
      stt += (ts[i] - line.tMean) * (ts[i] - line.tMean);
      sto += (ts[i] - line.tMean) * (offsets[i] - oMean);
    }
    line.slope = stt > 0 ? sto / stt : 0;
    line.intercept = oMean;
    double squares = 0;
    line.inliers = 0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const double r = offsets[i] - (line.intercept + line.slope * (ts[i] - line.tMean));
      kept[i] = std::abs(r) <= kOutlierDistance;
      if (kept[i]) {
        squares += r * r;
        ++line.inliers;
      }
    }
    line.scatter = line.inliers ? std::sqrt(squares / line.inliers) : 0;
  }
  return line;
}

// Edge points that see a second edge of like strength beside their own.
std::size_t CountRivals(const Profiles& profiles, const EdgePoints& points) {
  const int band = profiles.band;
  const int width = 2 * band + 1;
  std::size_t rivals = 0;
  for (std::size_t i = 0; i < points.Size(); ++i) {
    const double* g = profiles.Of(points.at[i]);
    for (int o = 0; o < width; ++o) {
      if (std::abs(o - band - points.offsets[i]) >= kRivalDistance &&
          g[o] >= kRivalGradient * points.peaks[i]) {
        ++rivals;
        break;
      }
    }
  }
  return rivals;
}

SideFit FitSide(const Raster& picture, Vec p, Vec q, double startMargin, double endMargin,
                int band) {
  SideFit fit{{}, p, q};
  const double length = Length(q - p);
  const double span = length - startMargin - endMargin;
  if (!(span >= kMinStations)) {
    fit.result.outcome = SideSnap::kTooShort;
    return fit;
  }
  const Vec u = (1 / length) * (q - p);
  const Vec n{-u.y, u.x};
  const int stations = std::min(kMaxStations, int(span) + 1);

  const Profiles profiles = SampleProfiles(picture, p, u, n, startMargin, span, stations, band);
  if (profiles.outside > stations * (1 - kMinCoverage)) {
    fit.result.outcome = SideSnap::kLeavesPicture;
    return fit;
  }
  if (profiles.along.size() < std::size_t(kMinStations)) {
    fit.result.outcome = SideSnap::kTooShort;
    return fit;
  }
  const EdgePoints points = FindEdgePoints(profiles, SearchLine(profiles));
  const EdgeLine line = FitEdgeLine(points);
  if (double(CountRivals(profiles, points)) >= kRivalPoints * double(points.Size()) &&
      points.Size() >= std::size_t(kMinStations)) {
    fit.result.outcome = SideSnap::kRivalEdges;
    return fit;
  }
  if (double(line.inliers) < kMinCoverage * stations || line.scatter > kMaxScatter) {
    fit.result.outcome = SideSnap::kNoClearEdge;
    return fit;
  }
  const double atStart = line.intercept + line.slope * (0 - line.tMean);
  const double atEnd = line.intercept + line.slope * (length - line.tMean);
  if (std::abs(atStart) > band + 1 || std::abs(atEnd) > band + 1) {
    fit.result.outcome = SideSnap::kOtherAngle;
    return fit;
  }
  fit.result = {SideSnap::kMoved, std::max(std::abs(atStart), std::abs(atEnd))};
  fit.start = p + atStart * n;
  fit.end = q + atEnd * n;
  return fit;
}

// Where the lines a0-a1 and b0-b1 meet; false for lines too near parallel to meet sensibly.
bool Intersect(Vec a0, Vec a1, Vec b0, Vec b1, Vec& at) {
  const Vec da = a1 - a0, db = b1 - b0;
  const double denominator = Cross(da, db);
  if (!(std::abs(denominator) > 1e-9 * Length(da) * Length(db))) return false;
  at = a0 + (Cross(b0 - a0, db) / denominator) * da;
  return true;
}

// How far along a side, from a corner whose sides meet at an angle with sine `sine`, the
// other side's edge stays within the band.
double CornerMargin(double sine, int band, double length) {
  return std::min((band + 2) / std::max(std::abs(sine), 0.1), length / 4);
}

}  // namespace

int SnapBandHalfWidth(int pictureWidth, int pictureHeight) {
  return std::max(4, std::max(pictureWidth, pictureHeight) / 200);
}

SnappedOutline SnapOutline(const Raster& picture, const PixelQuad& traced) {
  SnappedOutline out;
  out.quad = traced;
  out.corners = ToSubPixel(traced);
  std::array<Vec, 4> c;
  for (int i = 0; i < 4; ++i) c[i] = {out.corners[i].x, out.corners[i].y};
  const int band = SnapBandHalfWidth(picture.Width(), picture.Height());

  std::array<SideFit, 4> fits;
  for (int i = 0; i < 4; ++i) {
    const Vec p = c[i], q = c[(i + 1) % 4];
    const Vec before = c[i] - c[(i + 3) % 4], after = c[(i + 2) % 4] - q;
    const double length = Length(q - p);
    if (!(length > 0)) {
      fits[i] = {{SideSnap::kTooShort, 0}, p, q};
      continue;
    }
    const auto sine = [&](Vec other) {
      const double l = Length(other);
      return l > 0 ? Cross(other, q - p) / (l * length) : 0.0;
    };
    fits[i] = FitSide(picture, p, q, CornerMargin(sine(before), band, length),
                      CornerMargin(sine(after), band, length), band);
  }

  // Corner k joins side k - 1 and side k. Sides whose lines meet nowhere near the traced corner
  // are no edges of this outline: they keep their traced lines, and the corners are found again.
  std::array<Vec, 4> corners = c;
  for (int attempt = 0; attempt < 5; ++attempt) {  // each failed attempt keeps a side more
    bool settled = true;
    for (int k = 0; k < 4; ++k) {
      SideFit& previous = fits[(k + 3) % 4];
      SideFit& next = fits[k];
      if (previous.result.outcome != SideSnap::kMoved && next.result.outcome != SideSnap::kMoved) {
        corners[k] = c[k];
        continue;
      }
      Vec at;
      if (Intersect(previous.start, previous.end, next.start, next.end, at) &&
          Length(at - c[k]) <= kMaxCornerShift * band) {
        corners[k] = at;
        continue;
      }
      for (SideFit* side : {&previous, &next}) {
        if (side->result.outcome != SideSnap::kMoved) continue;
        const int index = int(side - fits.data());
        *side = {{SideSnap::kOtherAngle, 0}, c[index], c[(index + 1) % 4]};
      }
      settled = false;
    }
    if (settled) break;
  }
  for (int k = 0; k < 4; ++k) {
    out.corners[k] = {corners[k].x, corners[k].y};
    out.quad[k] = {std::int32_t(std::lround(corners[k].x)),
                   std::int32_t(std::lround(corners[k].y))};
    out.sides[k] = fits[k].result;
  }
  return out;
}

}  // namespace rectiq::engine
