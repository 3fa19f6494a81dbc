// The server's drawing window.
// Supports: painting the rendered view, the window state both ways (a put of WindowState
// minimises, maximises or restores the window; the user's doing so shows in WindowState),
// picking with the mouse and the keyboard while SelectOnScreen waits. Does not: resize the view
// with the window (maximised, the window keeps the view's size, so SCREENSIZE stays what the
// scene says), scroll, zoom or pan by the mouse (the view changes only through the object model),
// several documents.

#include "simcad/win32/view_window.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/win32/gdi_handles.h"
#include "platform/win32/wide_text.h"

namespace simcad::server {

namespace {

using rectiq::platform::win32::SelectInto;
using rectiq::platform::win32::UniqueGdiObject;
using rectiq::platform::win32::WideFromUtf8;

constexpr wchar_t kWindowClass[] = L"SimcadServerFrame";
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr double kPickTolerancePixels = 3;
constexpr COLORREF kHighlight = RGB(255, 0, 255);

void RegisterWindowClass(WNDPROC procedure) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  windowClass.hbrBackground = nullptr;  // every pixel is painted from the rendered view
  windowClass.lpszClassName = kWindowClass;
  windowClass.lpfnWndProc = procedure;
  if (!RegisterClassExW(&windowClass)) throw std::runtime_error("cannot register the window class");
  registered = true;
}

double DistanceToSegment(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Inside the convex polygon `corners` (either orientation), or on its edge.
bool InsideConvex(const Point& p, const std::vector<Point>& corners) {
  bool positive = false, negative = false;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 0) positive = true;
    if (cross < 0) negative = true;
  }
  return !(positive && negative);
}

// The outline of an entity: its points and whether the last joins the first.
std::vector<Point> OutlineOf(const Entity& entity, bool* closed) {
  if (const auto* polyline = dynamic_cast<const PolylineEntity*>(&entity)) {
    *closed = polyline->Closed();
    return polyline->Vertices();
  }
  if (const auto* image = dynamic_cast<const RasterImage*>(&entity)) {
    *closed = true;
    return image->Corners();
  }
  *closed = false;
  return {};
}

}  // namespace

ViewWindow::ViewWindow(std::shared_ptr<Application> application, const std::string& caption)
    : application_(std::move(application)), caption_(caption) {
  RegisterWindowClass(&WindowProc);
  const SIZE size = FrameSize(application_->ActiveDocument()->GetView());
  window_ = CreateWindowExW(0, kWindowClass, WideFromUtf8(caption_).c_str(), kWindowStyle, 0, 0,
                            size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) throw std::runtime_error("cannot create the drawing window");
  shown_ = TakeSnapshot();
  ApplyWindowState();
  UpdateWindow(window_);
}

ViewWindow::~ViewWindow() {
  if (window_ && IsWindow(window_)) {
    // No messages reach this object any more, whatever the destruction sends.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

SIZE ViewWindow::FrameSize(const View& view) const {
  RECT frame{0, 0, view.screenWidth, view.screenHeight};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

LRESULT CALLBACK ViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // Nothing is thrown across the window procedure.
  try {
    return self->OnMessage(window, message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT ViewWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // Maximised, the window keeps the view's size: the view does not follow the window.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE size = FrameSize(application_->ActiveDocument()->GetView());
      limits->ptMaxSize = {size.cx, size.cy};
      limits->ptMaxPosition = {0, 0};
      return 0;
    }
    case WM_SIZE: {
      // The user's minimising or maximising is what WindowState reports from then on.
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED) {
        shownState_ = wParam == SIZE_MINIMIZED   ? kWindowMinimized
                      : wParam == SIZE_MAXIMIZED ? kWindowMaximized
                                                 : kWindowNormal;
        application_->SetWindowState(shownState_);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (picking_) {
        const auto entity = EntityAt(short(LOWORD(lParam)), short(HIWORD(lParam)));
        const auto found = std::find(picked_.begin(), picked_.end(), entity);
        if (entity && (wParam & MK_SHIFT) && found != picked_.end()) picked_.erase(found);
        if (entity && !(wParam & MK_SHIFT) && found == picked_.end()) picked_.push_back(entity);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_RBUTTONUP:
      if (picking_) EndPick(Pick::Outcome::kPicked);
      return 0;
    case WM_KEYDOWN:
      if (picking_ && (wParam == VK_RETURN || wParam == VK_SPACE)) EndPick(Pick::Outcome::kPicked);
      if (picking_ && wParam == VK_ESCAPE) EndPick(Pick::Outcome::kCancelled);
      return 0;
    case WM_DESTROY:
      if (picking_) EndPick(Pick::Outcome::kCancelled);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

ViewWindow::Snapshot ViewWindow::TakeSnapshot() const {
  Snapshot snapshot;
  snapshot.view = application_->ActiveDocument()->GetView();
  for (const auto& entity : application_->ActiveDocument()->GetDrawing().Entities()) {
    snapshot.entities.push_back(entity->BoundingBox());
  }
  return snapshot;
}

void ViewWindow::Refresh() {
  if (!window_) return;
  ApplyWindowState();
  Snapshot now = TakeSnapshot();
  if (now == shown_) return;
  if (now.view.screenWidth != shown_.view.screenWidth ||
      now.view.screenHeight != shown_.view.screenHeight) {
    const SIZE size = FrameSize(now.view);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shown_ = std::move(now);
  stale_ = true;
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

void ViewWindow::ApplyWindowState() {
  const int wanted = application_->WindowState();
  if (wanted == shownState_) return;
  shownState_ = wanted;
  ShowWindow(window_, wanted == kWindowMinimized   ? SW_MINIMIZE
                      : wanted == kWindowMaximized ? SW_MAXIMIZE
                                                   : SW_SHOWNORMAL);
}

void ViewWindow::RenderIfStale() {
  if (!stale_) return;
  stale_ = false;
  bits_.clear();
  bitsWidth_ = bitsHeight_ = 0;
  try {
    const rectiq::engine::Raster raster = application_->ActiveDocument()->RenderView();
    // DIB rows start on four-byte boundaries; the raster's rows are packed.
    const std::size_t stride = (raster.Stride() + 3) & ~std::size_t(3);
    bits_.assign(stride * std::size_t(raster.Height()), 0);
    for (int y = 0; y < raster.Height(); ++y) {
      std::copy_n(raster.Row(y), raster.Stride(), bits_.data() + stride * std::size_t(y));
    }
    bitsWidth_ = raster.Width();
    bitsHeight_ = raster.Height();
  } catch (const std::exception&) {
    bits_.clear();  // painted black below
  }
}

void ViewWindow::Paint(HDC dc) {
  RenderIfStale();
  RECT client;
  GetClientRect(window_, &client);
  // Beyond the view (or all of it, when it cannot be rendered) the window is black.
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT right{bitsWidth_, 0, client.right, client.bottom};
  const RECT below{0, bitsHeight_, bitsWidth_, client.bottom};
  FillRect(dc, &right, black);
  FillRect(dc, &below, black);
  if (!bits_.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitsWidth_;
    info.bmiHeader.biHeight = -bitsHeight_;  // top row first, as the raster keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, bitsWidth_, bitsHeight_, 0, 0, bitsWidth_, bitsHeight_, bits_.data(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
  }
  if (!picking_ || picked_.empty()) return;

  // The picked entities' outlines, as a CAD application highlights a selection.
  UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, 3, kHighlight));
  const auto selected = SelectInto(dc, pen.get());
  const View view = application_->ActiveDocument()->GetView();
  for (const auto& entity : picked_) {
    bool closed = false;
    std::vector<Point> outline = OutlineOf(*entity, &closed);
    if (outline.empty()) continue;
    if (closed) outline.push_back(outline.front());
    std::vector<POINT> points;
    for (const Point& p : outline) {
      points.push_back({LONG(std::lround(view.Column(p.x))), LONG(std::lround(view.Row(p.y)))});
    }
    Polyline(dc, points.data(), int(points.size()));
  }
}

std::shared_ptr<Entity> ViewWindow::EntityAt(int column, int row) const {
  const View view = application_->ActiveDocument()->GetView();
  const Point p = view.DrawingPoint(column + 0.5, row + 0.5);
  const double tolerance = kPickTolerancePixels * view.UnitsPerPixel();
  const auto& entities = application_->ActiveDocument()->GetDrawing().Entities();
  for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
    const auto* polyline = dynamic_cast<const PolylineEntity*>(it->get());
    if (!polyline) continue;
    const auto& vertices = polyline->Vertices();
    const std::size_t segments = polyline->Closed() ? vertices.size() : vertices.size() - 1;
    for (std::size_t i = 0; i < segments && vertices.size() > 1; ++i) {
      if (DistanceToSegment(p, vertices[i], vertices[(i + 1) % vertices.size()]) <= tolerance) {
        return *it;
      }
    }
  }
  for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
    const auto* image = dynamic_cast<const RasterImage*>(it->get());
    if (image && InsideConvex(p, image->Corners())) return *it;
  }
  return nullptr;
}

void ViewWindow::SetPickingCaption(bool picking) {
  if (!window_) return;
  std::string caption = caption_;
  if (picking) caption += " - Select objects: click them, Enter ends, Esc cancels";
  SetWindowTextW(window_, WideFromUtf8(caption).c_str());
}

void ViewWindow::EndPick(Pick::Outcome outcome) {
  pickEnded_ = true;
  pickOutcome_ = outcome;
}

Pick ViewWindow::PickInteractively(const EntityFilter&) {
  if (!window_) return Pick::Cancel();
  picking_ = true;
  pickEnded_ = false;
  picked_.clear();
  SetPickingCaption(true);
  SetForegroundWindow(window_);
  SetFocus(window_);

  // The caller waits in SelectOnScreen; this thread serves the window meanwhile.
  MSG message;
  while (!pickEnded_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(message.wParam));  // the main loop must see it too
      EndPick(Pick::Outcome::kCancelled);
      break;
    }
    if (got == -1) {
      EndPick(Pick::Outcome::kCancelled);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  picking_ = false;
  std::vector<std::shared_ptr<Entity>> picked = std::move(picked_);
  picked_.clear();
  SetPickingCaption(false);
  if (window_) {
    InvalidateRect(window_, nullptr, FALSE);  // the highlight goes
    UpdateWindow(window_);
  }
  switch (pickOutcome_) {
    case Pick::Outcome::kCancelled:
      return Pick::Cancel();
    case Pick::Outcome::kPicked:
      if (!picked.empty()) return Pick::Of(std::move(picked));
      break;
    case Pick::Outcome::kEndedEmpty:
      break;
  }
  return Pick::EndEmpty();
}

}  // namespace simcad::server
