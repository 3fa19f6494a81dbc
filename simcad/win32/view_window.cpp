// The server's drawing window.
// Supports: painting the rendered view, the window state both ways (a put of WindowState
// minimises, maximises or restores the window; the user's doing so shows in WindowState),
// picking with the mouse and the keyboard while SelectOnScreen waits, the command-line pane with
// the person's answers to prompts (clicks in the view, typed text, Enter, Esc) and lines typed
// there as commands, zooming about the cursor with the wheel and panning with the middle button
// (the view variables follow). Does not: resize the view with the window (maximised, the window
// keeps the view's size, so SCREENSIZE stays what the scene says), scroll bars, several
// documents, input methods (typed text is what WM_CHAR brings).

#include "simcad/win32/view_window.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <exception>
#include <stdexcept>

#include "platform/win32/gdi_handles.h"
#include "platform/win32/wide_text.h"
#include "simcad/document.h"
#include "simcad/win32/server_error.h"

namespace simcad::server {

namespace {

using rectiq::platform::win32::SelectInto;
using rectiq::platform::win32::UniqueGdiObject;
using rectiq::platform::win32::Utf8FromWide;
using rectiq::platform::win32::WideFromUtf8;

constexpr wchar_t kWindowClass[] = L"SimcadServerFrame";
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr double kPickTolerancePixels = 3;
constexpr COLORREF kHighlight = RGB(255, 0, 255);
constexpr COLORREF kPaneBackground = RGB(24, 26, 30);
constexpr COLORREF kPaneHistoryText = RGB(170, 175, 185);
constexpr COLORREF kPaneCurrentText = RGB(245, 245, 245);
// One notch of the wheel zooms by this factor, as CAD applications' default does.
constexpr double kWheelZoom = 1.25;

// The window over the view's pixels when the GPU draws it (scene option): the drawing window's
// own surface stays black, as a GPU-drawn view leaves it, while the screen shows this one.
constexpr wchar_t kGpuViewClass[] = L"SimcadServerGpuView";

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(windowClass.hInstance, name, &windowClass)) return;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  windowClass.hbrBackground = nullptr;  // every pixel is painted from the rendered view
  windowClass.lpszClassName = name;
  windowClass.lpfnWndProc = procedure;
  if (!RegisterClassExW(&windowClass)) throw ServerError("cannot register the window class");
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

// A line as the history shows it: returns as spaces, nothing trailing.
// As a command line shows typed text: line ends as blanks, and no trace of the cancel keys (Esc,
// Ctrl+C), which act rather than print.
std::string OneLine(const std::string& typed) {
  std::string text;
  for (const char c : typed) {
    if (c == '\x1B' || c == '\x03') continue;
    text += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= message.size() && !message.empty()) {
    const std::size_t end = message.find('\n', start);
    lines.push_back(OneLine(message.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The process is DPI aware for the whole system: the screen's DPI is the one it draws at.
int ScreenDpi() {
  const rectiq::platform::win32::UniqueWindowDc screen(
      rectiq::platform::win32::WindowDc{nullptr, GetDC(nullptr)});
  const int dpi = screen ? GetDeviceCaps(screen.get().dc, LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

}  // namespace

ViewWindow::ViewWindow(std::shared_ptr<Application> application, const std::string& caption)
    : application_(std::move(application)),
      commandLine_(application_->ActiveDocument()->GetCommandLine()),
      caption_(caption) {
  RegisterWindowClass(kWindowClass, &WindowProc);
  const int dpi = ScreenDpi();
  paneFont_.reset(CreateFontW(-MulDiv(kPaneFontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                              FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
  if (!paneFont_) throw ServerError("cannot make the command line's font");
  {
    // The font's selection ends before the screen's context is given back.
    const rectiq::platform::win32::UniqueWindowDc screen(
        rectiq::platform::win32::WindowDc{nullptr, GetDC(nullptr)});
    const auto selected = SelectInto(screen.get().dc, paneFont_.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get().dc, &metrics);
    paneLineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
  }
  panePadding_ = MulDiv(kPanePadding, dpi, 96);
  commandLine_.SetPersonPresent(true);
  const SIZE size = FrameSize();
  window_.reset(CreateWindowExW(0, kWindowClass, WideFromUtf8(caption_).c_str(), kWindowStyle, 0, 0,
                                size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr),
                                this));
  if (!window_) throw ServerError("cannot create the drawing window");
  if (application_->ActiveDocument()->GetDisplay().gpuDrawn) {
    RegisterWindowClass(kGpuViewClass, &GpuViewProc);
    const Document& document = *application_->ActiveDocument();
    gpuView_.reset(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kGpuViewClass, L"",
                                   WS_POPUP, 0, 0, document.ClientWidth(), document.ClientHeight(),
                                   window_.get(), nullptr, GetModuleHandleW(nullptr), this));
    if (!gpuView_) throw ServerError("cannot create the GPU view's window");
    PlaceGpuView();
  }
  shown_ = TakeSnapshot();
  ApplyWindowState();
  UpdateWindow(window_.get());
}

ViewWindow::~ViewWindow() {
  commandLine_.SetPersonPresent(false);
  if (gpuView_) {
    SetWindowLongPtrW(gpuView_.get(), GWLP_USERDATA, 0);
    gpuView_.reset();
  }
  if (window_) {
    // No messages reach this object any more, whatever the destruction sends.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
  }
}

SIZE ViewWindow::FrameSize() const {
  const Document& document = *application_->ActiveDocument();
  const int paneHeight = kPaneLines * paneLineHeight_ + 2 * panePadding_;
  RECT frame{0, 0, document.ClientWidth(), document.ClientHeight() + paneHeight};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The ViewWindow a window of ours belongs to: handed over with its creation, kept in its data.
ViewWindow* ViewWindow::WindowOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK ViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ViewWindow* const self = WindowOf(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // Nothing is thrown across the window procedure.
  try {
    return self->OnMessage(window, message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ViewWindow::GpuViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ViewWindow* const self = WindowOf(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  try {
    switch (message) {
      case WM_NCHITTEST:
        return HTTRANSPARENT;  // the person's clicks and wheel reach the drawing window below
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        self->PaintView(dc);
        EndPaint(window, &paint);
        return 0;
      }
      default:
        break;
    }
  } catch (...) {
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ViewWindow::PlaceGpuView() {
  if (!gpuView_ || !window_) return;
  POINT corner{0, 0};
  ClientToScreen(window_.get(), &corner);
  const Document& document = *application_->ActiveDocument();
  SetWindowPos(gpuView_.get(), nullptr, corner.x, corner.y, document.ClientWidth(),
               document.ClientHeight(), SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(gpuView_.get(), IsIconic(window_.get()) ? SW_HIDE : SW_SHOWNOACTIVATE);
}

POINT ViewWindow::ViewOrigin() const {
  const rectiq::platform::PixelRect box = application_->ActiveDocument()->CurrentViewportPixels();
  return {box.left, box.top};
}

LRESULT ViewWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE:
      PlaceGpuView();
      return 0;
    case WM_GETMINMAXINFO: {
      // Maximised, the window keeps the view's size: the view does not follow the window.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE size = FrameSize();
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
      PlaceGpuView();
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
      SetFocus(window);
      Click(short(LOWORD(lParam)) - ViewOrigin().x, short(HIWORD(lParam)) - ViewOrigin().y, wParam);
      return 0;
    case WM_RBUTTONUP:
      if (picking_) EndPick(Pick::Outcome::kPicked);
      return 0;
    case WM_MBUTTONDOWN:
      panning_ = true;
      panFrom_ = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      SetCapture(window);
      return 0;
    case WM_MOUSEMOVE:
      if (panning_) {
        const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
        PanBy(at.x - panFrom_.x, at.y - panFrom_.y);
        panFrom_ = at;
      }
      return 0;
    case WM_MBUTTONUP:
      if (panning_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      panning_ = false;
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ScreenToClient(window, &at);
      ZoomAbout(at.x - ViewOrigin().x, at.y - ViewOrigin().y, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_KEYDOWN:
      // Space ends input as Enter does, except inside typed text.
      if (wParam == VK_RETURN || (wParam == VK_SPACE && typed_.empty())) Enter();
      if (wParam == VK_ESCAPE) Escape();
      if (wParam == VK_BACK) Backspace();
      return 0;
    case WM_CHAR:
      Type(wchar_t(wParam));
      return 0;
    case WM_DESTROY:
      if (picking_) EndPick(Pick::Outcome::kCancelled);
      // Nobody is left to answer: a command that waits for the person is cancelled.
      commandLine_.SetPersonPresent(false);
      if (commandLine_.CurrentPrompt()) commandLine_.Answer({});
      window_.release();  // already going: nothing to destroy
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
  UpdateCaption();
  std::vector<std::string> pane = PaneLines();
  if (pane != shownPane_) {
    shownPane_ = std::move(pane);
    const RECT paneRect = PaneRect();
    InvalidateRect(window_.get(), &paneRect, FALSE);
    UpdateWindow(window_.get());
  }
  Snapshot now = TakeSnapshot();
  if (now == shown_) return;
  if (now.view.screenWidth != shown_.view.screenWidth ||
      now.view.screenHeight != shown_.view.screenHeight) {
    const SIZE size = FrameSize();
    SetWindowPos(window_.get(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceGpuView();
  }
  shown_ = std::move(now);
  stale_ = true;
  InvalidateRect(window_.get(), nullptr, FALSE);
  UpdateWindow(window_.get());
  if (gpuView_) {
    InvalidateRect(gpuView_.get(), nullptr, FALSE);
    UpdateWindow(gpuView_.get());
  }
}

void ViewWindow::ApplyWindowState() {
  const int wanted = application_->WindowState();
  if (wanted == shownState_) return;
  shownState_ = wanted;
  ShowWindow(window_.get(), wanted == kWindowMinimized   ? SW_MINIMIZE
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
  GetClientRect(window_.get(), &client);
  PaintPane(dc);
  // Beyond the view (or all of it, when it cannot be rendered) the window is black.
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const LONG paneTop = PaneRect().top;
  const RECT right{bitsWidth_, 0, client.right, paneTop};
  const RECT below{0, std::min<LONG>(bitsHeight_, paneTop), bitsWidth_, paneTop};
  FillRect(dc, &right, black);
  FillRect(dc, &below, black);
  if (gpuView_) {
    // The GPU's drawing never reaches this window's surface.
    const RECT view{0, 0, bitsWidth_, std::min<LONG>(bitsHeight_, paneTop)};
    FillRect(dc, &view, black);
    return;
  }
  PaintView(dc);
}

void ViewWindow::PaintView(HDC dc) {
  RenderIfStale();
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
  const POINT origin = ViewOrigin();
  for (const auto& entity : picked_) {
    bool closed = false;
    std::vector<Point> outline = OutlineOf(*entity, &closed);
    if (outline.empty()) continue;
    if (closed) outline.push_back(outline.front());
    std::vector<POINT> points;
    for (const Point& p : outline) {
      points.push_back({origin.x + LONG(std::lround(view.Column(p.x))),
                        origin.y + LONG(std::lround(view.Row(p.y)))});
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

// The caption says what the window waits for, also when the pane is out of sight.
void ViewWindow::UpdateCaption() {
  if (!window_) return;
  std::string caption = caption_;
  if (picking_) {
    caption += " - Select objects: click them, Enter ends, Esc cancels";
  } else if (const Prompt* prompt = commandLine_.CurrentPrompt()) {
    caption += " - " + prompt->text + (typed_.empty() ? "" : " " + typed_);
  }
  if (caption == shownCaption_) return;
  shownCaption_ = caption;
  SetWindowTextW(window_.get(), WideFromUtf8(caption).c_str());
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
  SetForegroundWindow(window_.get());
  SetFocus(window_.get());
  Refresh();  // the pane asks for the selection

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
  UpdateCaption();
  if (window_) {
    InvalidateRect(window_.get(), nullptr, FALSE);  // the highlight goes
    UpdateWindow(window_.get());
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

namespace simcad::server {

bool ViewWindow::InView(int column, int row) const {
  const View& view = application_->ActiveDocument()->GetView();
  return column >= 0 && row >= 0 && column < view.screenWidth && row < view.screenHeight;
}

RECT ViewWindow::PaneRect() const {
  RECT client{};
  if (window_) GetClientRect(window_.get(), &client);
  const Document& document = *application_->ActiveDocument();
  const int height = kPaneLines * paneLineHeight_ + 2 * panePadding_;
  return {0, document.ClientHeight(), std::max<LONG>(client.right, document.ClientWidth()),
          document.ClientHeight() + height};
}

std::vector<std::string> ViewWindow::PaneLines() const {
  std::vector<std::string> lines;
  for (const CommandRecord& record : commandLine_.History()) {
    lines.push_back("Command: " + OneLine(record.line));
    for (std::string& line : MessageLines(record.message)) lines.push_back(std::move(line));
  }
  std::string current;
  if (picking_) {
    current = "Select objects (" + std::to_string(picked_.size()) + " found; Enter ends): ";
  } else if (const Prompt* prompt = commandLine_.CurrentPrompt()) {
    current = prompt->text + " ";
  } else {
    current = "Command: ";
  }
  lines.push_back(current + typed_);
  if (lines.size() > std::size_t(kPaneLines)) {
    lines.erase(lines.begin(), lines.end() - kPaneLines);
  }
  return lines;
}

void ViewWindow::PaintPane(HDC dc) {
  const RECT pane = PaneRect();
  SetBkColor(dc, kPaneBackground);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &pane, nullptr, 0, nullptr);
  const auto selected = SelectInto(dc, paneFont_.get());
  SetBkMode(dc, TRANSPARENT);
  const std::vector<std::string> lines = PaneLines();
  // The current line sits at the bottom, the history above it.
  int top = pane.bottom - panePadding_ - int(lines.size()) * paneLineHeight_;
  for (std::size_t i = 0; i < lines.size(); ++i, top += paneLineHeight_) {
    const bool current = i + 1 == lines.size();
    SetTextColor(dc, current ? kPaneCurrentText : kPaneHistoryText);
    std::wstring text = WideFromUtf8(lines[i]);
    if (current) text += L"_";  // where typing goes
    RECT line{panePadding_ * 2, top, pane.right - panePadding_ * 2, top + paneLineHeight_};
    // A current line too long for the pane shows its end, where the person types.
    const UINT fit = current ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
    DrawTextW(dc, text.c_str(), int(text.size()), &line, DT_SINGLELINE | DT_NOPREFIX | fit);
  }
}

void ViewWindow::Click(int column, int row, WPARAM keys) {
  if (!InView(column, row)) return;
  if (picking_) {
    const auto entity = EntityAt(column, row);
    const auto found = std::find(picked_.begin(), picked_.end(), entity);
    if (entity && (keys & MK_SHIFT) && found != picked_.end()) picked_.erase(found);
    if (entity && !(keys & MK_SHIFT) && found == picked_.end()) picked_.push_back(entity);
    InvalidateRect(window_.get(), nullptr, FALSE);
    if (gpuView_) InvalidateRect(gpuView_.get(), nullptr, FALSE);
    return;
  }
  const Prompt* prompt = commandLine_.CurrentPrompt();
  if (!prompt) return;
  PersonAnswer answer;
  answer.kind = PersonAnswer::Kind::kPoint;
  answer.point = application_->ActiveDocument()->GetView().DrawingPoint(column + 0.5, row + 0.5);
  if (prompt->kind == Prompt::Kind::kImage) answer.entity = EntityAt(column, row);
  typed_.clear();
  commandLine_.Answer(answer);
  PersonInputDone();
}

void ViewWindow::Enter() {
  if (picking_) {
    typed_.clear();
    EndPick(Pick::Outcome::kPicked);
    return;
  }
  const std::string typed = std::move(typed_);
  typed_.clear();
  if (commandLine_.CurrentPrompt()) {
    commandLine_.Answer({PersonAnswer::Kind::kText, {}, nullptr, typed});
  } else if (!typed.empty()) {
    // A line the person types runs as a line SendCommand types would.
    commandLine_.Send(typed + "\r");
  }
  PersonInputDone();
}

void ViewWindow::Escape() {
  typed_.clear();
  if (picking_) {
    EndPick(Pick::Outcome::kCancelled);
    return;
  }
  if (commandLine_.CurrentPrompt()) commandLine_.Answer({});
  PersonInputDone();
}

void ViewWindow::Type(wchar_t character) {
  // Control characters (Enter, Esc, Backspace) come as keys; a leading space is Enter's.
  if (character < L' ' || character == 0x7F || (character == L' ' && typed_.empty())) return;
  if (character >= 0xD800 && character <= 0xDFFF) return;  // no input method here
  typed_ += Utf8FromWide(std::wstring(1, character));
  PersonInputDone();
}

void ViewWindow::Backspace() {
  // The last character, with all the bytes of its UTF-8 form.
  while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80) {
    typed_.pop_back();
  }
  if (!typed_.empty()) typed_.pop_back();
  PersonInputDone();
}

void ViewWindow::ZoomAbout(int column, int row, int wheelDelta) {
  Document& document = *application_->ActiveDocument();
  View view = document.GetView();
  if (!InView(column, row)) {
    column = view.screenWidth / 2;
    row = view.screenHeight / 2;
  }
  // The drawing point under the cursor stays under it.
  const Point fixed = view.DrawingPoint(column + 0.5, row + 0.5);
  view.size *= std::pow(kWheelZoom, -wheelDelta / double(WHEEL_DELTA));
  const Point moved = view.DrawingPoint(column + 0.5, row + 0.5);
  view.center.x += fixed.x - moved.x;
  view.center.y += fixed.y - moved.y;
  try {
    document.SetView(view);
  } catch (const std::invalid_argument&) {
    return;  // zoomed beyond what the numbers hold: the view stays
  }
  PersonInputDone();
}

void ViewWindow::PanBy(int dx, int dy) {
  Document& document = *application_->ActiveDocument();
  View view = document.GetView();
  // The drawing follows the mouse.
  view.center.x -= dx * view.UnitsPerPixel();
  view.center.y += dy * view.UnitsPerPixel();
  try {
    document.SetView(view);
  } catch (const std::invalid_argument&) {
    return;
  }
  PersonInputDone();
}

void ViewWindow::PersonInputDone() {
  Refresh();
  if (onPersonInput_) onPersonInput_();
}

}  // namespace simcad::server
