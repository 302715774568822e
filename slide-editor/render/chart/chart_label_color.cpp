#include "slide-editor/render/chart/chart_label_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

namespace {

// The finest cell a label is read on, and the most cells a frame's grid holds (8 bytes each):
// a frame larger than this many half points takes coarser cells.
constexpr double kCellStep = 0.5;
constexpr double kMaxCells = 1 << 19;
// The underlay is coarser: a slide's background and shapes change over points, not half points.
constexpr double kUnderlayStep = 2.0;
constexpr double kMaxUnderlayCells = 1 << 14;
// The most rectangles a leaf of the rectangles' tree holds.
constexpr std::uint32_t kRectsPerLeaf = 8;

bool strictly_overlaps(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

double turn_cross(Point u, Point v) { return u.x * v.y - u.y * v.x; }

int cell_index(double v, int n) {
  if (!(v > 0)) return 0;
  return v >= n - 1 ? n - 1 : static_cast<int>(v);
}

thread_local const ChartUnderlayScope::Grid* g_underlay = nullptr;

}  // namespace

ChartUnderlayScope::ChartUnderlayScope(RenderCanvas& canvas, const model::ColorContext& colors,
                                       const model::Chart& chart, const Affine& transform, double w, double h)
    : outer_(g_underlay) {
  g_underlay = nullptr;
  // Only a deck's labels that state no colour are judged; an opaque chart area hides the slide.
  if (!chart.from_deck || !(w > 0) || !(h > 0) || !std::isfinite(w * h)) return;
  if (const auto area = chart_solid_color(colors, chart.chart_area_fill); area && model::rgba_alpha(*area) == 255)
    return;
  const double step = std::max(kUnderlayStep, std::sqrt(w * h / kMaxUnderlayCells));
  const int nx = std::max(1, static_cast<int>(std::ceil(w / step))), ny = std::max(1, static_cast<int>(std::ceil(h / step)));
  std::vector<std::array<std::uint32_t, 2>> at;
  at.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Point d = transform.apply({std::min((i + 0.5) * step, w), std::min((j + 0.5) * step, h)});
      const auto px = [](double v) { return v >= 0 && v < 4e9 ? static_cast<std::uint32_t>(v) : 0xFFFFFFFFu; };
      at.push_back({px(d.x), px(d.y)});
    }
  }
  std::vector<std::uint32_t> shown;
  if (!canvas.read_shown(at, shown)) return;
  grid_.step = step, grid_.nx = nx, grid_.ny = ny;
  grid_.cells.reserve(shown.size());
  // A pixel left transparent shows the white page the slide is looked at on.
  const model::Rgba page = chart_under_frame_color(colors);
  for (const std::uint32_t c : shown) grid_.cells.push_back(chart_blend_over(c, page));
  g_underlay = &grid_;
}

ChartUnderlayScope::~ChartUnderlayScope() { g_underlay = outer_; }

ChartCover::ChartCover(const model::ColorContext& colors, const model::Chart& chart, Box frame)
    : frame_(frame), uniform_(chart_under_marks_color(colors, chart)), underlay_(g_underlay) {
  if (frame_.x0 > frame_.x1) std::swap(frame_.x0, frame_.x1);
  if (frame_.y0 > frame_.y1) std::swap(frame_.y0, frame_.y1);
  const double w = frame_.x1 - frame_.x0, h = frame_.y1 - frame_.y0;
  if (std::isfinite(w * h) && w * h > 0) {
    step_ = std::max(kCellStep, std::sqrt(w * h / kMaxCells));
    nx_ = std::max(1, static_cast<int>(std::min(std::ceil(w / step_), 65536.0)));
    ny_ = std::max(1, static_cast<int>(std::min(std::ceil(h / step_), 65536.0)));
  }
  if (underlay_ != nullptr) {
    area_ = chart_solid_color(colors, chart.chart_area_fill);
    plot_ = chart_solid_color(colors, chart.plot_area_fill);
  }
}

model::Rgba ChartCover::backdrop_at(Point p) const {
  if (underlay_ == nullptr) return uniform_;
  if (backdrop_.empty()) {
    // The chart's and the plot's fills over each cell of the underlay, once.
    backdrop_.reserve(underlay_->cells.size());
    for (model::Rgba under : underlay_->cells) {
      if (area_) under = chart_blend_over(*area_, under);
      if (plot_) under = chart_blend_over(*plot_, under);
      backdrop_.push_back(under);
    }
  }
  const auto& g = *underlay_;
  return backdrop_[static_cast<std::size_t>(cell_index((p.y - frame_.y0) / g.step, g.ny)) * static_cast<std::size_t>(g.nx) +
                   static_cast<std::size_t>(cell_index((p.x - frame_.x0) / g.step, g.nx))];
}

void ChartCover::add(Mark m) {
  if (m.kind == Mark::Kind::rect) rects_.push_back(static_cast<std::uint32_t>(marks_.size()));
  marks_.push_back(std::move(m));
}

void ChartCover::index_rects() const {
  if (rects_indexed_ == rects_.size()) return;
  // Rectangles come in a group's run (a chart's bars, before their labels): the tree is built
  // again over all of them when a label asks after more came.
  rects_indexed_ = rects_.size();
  rect_order_ = rects_;
  rect_colors_.clear();
  rect_nodes_.clear();
  rect_nodes_.reserve(2 * (rects_.size() / (kRectsPerLeaf / 2) + 1));
  index_rect_range(0, static_cast<std::uint32_t>(rect_order_.size()));
  // Each as it shows over the backdrop at its middle, by the tree's order.
  rect_colors_.reserve(rect_order_.size());
  for (const std::uint32_t index : rect_order_) {
    const Mark& m = marks_[index];
    rect_colors_.push_back(
        chart_blend_over(m.color, backdrop_at({(m.bounds.x0 + m.bounds.x1) / 2, (m.bounds.y0 + m.bounds.y1) / 2})));
  }
  const auto take = [](RectNode& node, model::Rgba c) {
    const auto end = node.colors.begin() + node.color_count;
    if (node.color_count == kManyColors || std::find(node.colors.begin(), end, c) != end) return;
    if (node.color_count == node.colors.size()) node.color_count = kManyColors;
    else node.colors[node.color_count++] = c;
  };
  // A node's children stand after it: its colours are its leaves', or its children's.
  for (std::size_t n = rect_nodes_.size(); n-- > 0;) {
    RectNode& node = rect_nodes_[n];
    if (node.first == 0) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) take(node, rect_colors_[k]);
      continue;
    }
    for (const std::uint32_t child : {node.first, node.second}) {
      const RectNode& c = rect_nodes_[child];
      if (c.color_count == kManyColors) node.color_count = kManyColors;
      for (std::uint8_t k = 0; c.color_count != kManyColors && k < c.color_count; ++k) take(node, c.colors[k]);
    }
  }
}

std::uint32_t ChartCover::index_rect_range(std::uint32_t begin, std::uint32_t end) const {
  const auto at = static_cast<std::uint32_t>(rect_nodes_.size());
  RectNode node;
  node.begin = begin, node.end = end;
  node.reach = node.every = marks_[rect_order_[begin]].bounds;
  for (std::uint32_t k = begin; k < end; ++k) {
    const Mark& m = marks_[rect_order_[k]];
    const Box& b = m.bounds;
    node.reach = {std::min(node.reach.x0, b.x0), std::min(node.reach.y0, b.y0), std::max(node.reach.x1, b.x1),
                  std::max(node.reach.y1, b.y1)};
    node.every = {std::max(node.every.x0, b.x0), std::max(node.every.y0, b.y0), std::min(node.every.x1, b.x1),
                  std::min(node.every.y1, b.y1)};
    node.opaque = node.opaque && model::rgba_alpha(m.color) == 255;
  }
  rect_nodes_.push_back(node);
  if (end - begin <= kRectsPerLeaf) return at;
  // Halved across the way their middles spread further for their size, so that the halves
  // overlap the least (a row of columns across, a stack of bars down).
  double lo_x = 1e300, hi_x = -1e300, lo_y = 1e300, hi_y = -1e300, wide = 0, tall = 0;
  for (std::uint32_t k = begin; k < end; ++k) {
    const Box& b = marks_[rect_order_[k]].bounds;
    lo_x = std::min(lo_x, b.x0 + b.x1), hi_x = std::max(hi_x, b.x0 + b.x1);
    lo_y = std::min(lo_y, b.y0 + b.y1), hi_y = std::max(hi_y, b.y0 + b.y1);
    wide += b.x1 - b.x0, tall += b.y1 - b.y0;
  }
  const double count = end - begin;
  const bool across = (hi_x - lo_x) * (tall / count + 1e-9) >= (hi_y - lo_y) * (wide / count + 1e-9);
  const auto middle = [&](std::uint32_t index) {
    const Box& b = marks_[index].bounds;
    return across ? b.x0 + b.x1 : b.y0 + b.y1;
  };
  const std::uint32_t half = begin + (end - begin) / 2;
  std::nth_element(rect_order_.begin() + begin, rect_order_.begin() + half, rect_order_.begin() + end,
                   [&](std::uint32_t p, std::uint32_t q) { return middle(p) < middle(q); });
  const std::uint32_t first = index_rect_range(begin, half);
  const std::uint32_t second = index_rect_range(half, end);
  rect_nodes_[at].first = first, rect_nodes_[at].second = second;
  return at;
}

bool ChartCover::note_rects(const Box& box, std::size_t tops, std::vector<model::Rgba>& colors) const {
  index_rects();
  if (rect_nodes_.empty()) return false;
  bool any = false;
  const auto noted = [&colors](model::Rgba c) { return std::find(colors.begin(), colors.end(), c) != colors.end(); };
  const auto note = [&](model::Rgba c) {
    if (!noted(c)) colors.push_back(c);
  };
  std::vector<std::uint32_t>& stack = rect_stack_;
  stack.assign(1, 0);
  while (!stack.empty()) {
    const RectNode& node = rect_nodes_[stack.back()];
    stack.pop_back();
    if (!strictly_overlaps(node.reach, box)) continue;
    const bool few = node.color_count != kManyColors;
    const std::span<const model::Rgba> node_colors(node.colors.data(), few ? node.color_count : 0);
    // Nothing to add: every colour it may show is noted, and some rectangle was found.
    if (any && few && std::all_of(node_colors.begin(), node_colors.end(), noted)) continue;
    // The box overlaps every rectangle of the node, and more of them than the cells showed on
    // top: each of its colours shows (an opaque one the same as where a cell showed it).
    if (few && node.opaque && strictly_overlaps(node.every, box) &&
        node.end - node.begin > tops) {
      for (const model::Rgba c : node_colors) note(c);
      any = true;
      continue;
    }
    if (node.first != 0) {
      stack.push_back(node.second);
      stack.push_back(node.first);
      continue;
    }
    for (std::uint32_t k = node.begin; k < node.end; ++k) {
      const std::uint32_t index = rect_order_[k];
      if (!strictly_overlaps(marks_[index].bounds, box) || shown_[index] == stamp_) continue;
      note(rect_colors_[k]);
      any = true;
    }
  }
  return any;
}

void ChartCover::add_rect(Box box, model::Rgba color) {
  if (box.x0 > box.x1) std::swap(box.x0, box.x1);
  if (box.y0 > box.y1) std::swap(box.y0, box.y1);
  if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;  // paints nothing
  Mark m;
  m.kind = Mark::Kind::rect;
  m.bounds = box;
  m.color = color;
  add(std::move(m));
}

void ChartCover::add_polygon(std::vector<Point> points, model::Rgba color) {
  if (points.size() < 3) return;
  std::vector<std::vector<Point>> rings;
  rings.push_back(std::move(points));
  Mark m;
  m.kind = Mark::Kind::polygon;
  m.rings = std::move(rings);
  m.color = color;
  add(std::move(m));
}

void ChartCover::add_path(const Path& path, model::Rgba color) {
  Mark m;
  m.kind = Mark::Kind::polygon;
  m.color = color;
  Point at{}, start{};
  const auto ring = [&]() -> std::vector<Point>& {
    if (m.rings.empty()) m.rings.push_back({at});
    return m.rings.back();
  };
  for (const geom::PathSegment& seg : path) {
    switch (seg.kind) {
      case geom::SegmentKind::move:
        at = start = seg.p[0];
        m.rings.push_back({at});
        break;
      case geom::SegmentKind::line: ring().push_back(at = seg.p[0]); break;
      case geom::SegmentKind::quadratic:
      case geom::SegmentKind::cubic: {
        // A marker's curves are a few points across: eight chords each are finer than a cell.
        const bool cubic = seg.kind == geom::SegmentKind::cubic;
        const Point p0 = at, c1 = seg.p[0], c2 = cubic ? seg.p[1] : seg.p[0], p3 = cubic ? seg.p[2] : seg.p[1];
        std::vector<Point>& r = ring();
        for (int k = 1; k <= 8; ++k) {
          const double t = k / 8.0, u = 1 - t;
          if (cubic) {
            r.push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                         u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
          } else {
            r.push_back({u * u * p0.x + 2 * u * t * c1.x + t * t * p3.x, u * u * p0.y + 2 * u * t * c1.y + t * t * p3.y});
          }
        }
        at = p3;
        break;
      }
      case geom::SegmentKind::close: at = start; break;
    }
  }
  std::erase_if(m.rings, [](const std::vector<Point>& r) { return r.size() < 3; });
  if (!m.rings.empty()) add(std::move(m));
}

void ChartCover::add_stroke(const std::vector<Point>& points, double width, model::Rgba color) {
  Mark m;
  m.kind = Mark::Kind::polygon;
  m.color = color;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const Point u = points[k], v = points[k + 1];
    const double length = std::hypot(v.x - u.x, v.y - u.y);
    if (!(length > 0) || !std::isfinite(length)) continue;
    // Each quad turns the same way, so that where two overlap the winding stays non-zero.
    const double nx = -(v.y - u.y) / length * width / 2, ny = (v.x - u.x) / length * width / 2;
    m.rings.push_back({{u.x + nx, u.y + ny}, {v.x + nx, v.y + ny}, {v.x - nx, v.y - ny}, {u.x - nx, u.y - ny}});
  }
  if (!m.rings.empty()) add(std::move(m));
}

void ChartCover::add_sector(Point centre, double ri, double ro, double a, double w, model::Rgba color,
                            std::optional<model::Rgba> edge) {
  if (!(ro > 0) || !std::isfinite(ro) || !std::isfinite(a) || !std::isfinite(w) || !(w > 0)) return;
  Mark m;
  m.kind = Mark::Kind::sector;
  m.color = color;
  m.edge = edge;
  m.centre = centre;
  m.ri = std::max(ri, 0.0), m.ro = ro, m.a = a, m.w = std::min(w, 2 * M_PI);
  // The sector's own bounds, not its circle's: the ends of its arcs, and the circle's extremes
  // its sweep passes.
  Box b{centre.x, centre.y, centre.x, centre.y};
  const auto take = [&](double r, double t) {
    const Point p{centre.x + r * std::cos(t), centre.y + r * std::sin(t)};
    b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x), b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
  };
  if (m.w >= 2 * M_PI - 1e-9) {
    b = {centre.x - ro, centre.y - ro, centre.x + ro, centre.y + ro};
  } else {
    if (m.ri > 0) b = {centre.x + m.ri * std::cos(a), centre.y + m.ri * std::sin(a), 0, 0}, b.x1 = b.x0, b.y1 = b.y0;
    take(ro, a), take(ro, a + m.w), take(m.ri, a), take(m.ri, a + m.w);
    for (double q = std::ceil(a / (M_PI / 2)) * (M_PI / 2); q <= a + m.w; q += M_PI / 2) take(ro, q);
  }
  m.bounds = b;
  add(std::move(m));
}

void ChartCover::add_disc(Point centre, double r, model::Rgba color) {
  add_sector(centre, 0, r, 0, 2 * M_PI, color, std::nullopt);
}

std::pair<int, int> ChartCover::centres(double a, double b, double origin, int n) const {
  // Cell k's centre lies at origin + (k + 0.5) step.
  const double lo = std::ceil((a - origin) / step_ - 0.5), hi = std::floor((b - origin) / step_ - 0.5);
  if (!(hi >= 0) || !(lo <= n - 1) || lo > hi) return {0, -1};
  return {static_cast<int>(std::max(lo, 0.0)), static_cast<int>(std::min(hi, n - 1.0))};
}

void ChartCover::paint_span(int row, int i0, int i1, std::uint32_t mark) const {
  if (i0 > i1) return;
  const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i0);
  const std::size_t to = from + static_cast<std::size_t>(i1 - i0) + 1;
  const model::Rgba over = marks_[mark].color;
  std::fill(top_.begin() + static_cast<std::ptrdiff_t>(from), top_.begin() + static_cast<std::ptrdiff_t>(to), mark);
  if (model::rgba_alpha(over) == 255) {
    std::fill(color_.begin() + static_cast<std::ptrdiff_t>(from), color_.begin() + static_cast<std::ptrdiff_t>(to), over);
    return;
  }
  // A mark mostly lies over runs of one colour: the last blend is kept.
  for (std::size_t k = from; k < to; ++k) {
    const model::Rgba under = color_[k];
    if (over != blend_over_ || under != blend_under_) {
      blend_over_ = over, blend_under_ = under;
      blend_ = chart_blend_over(over, under);
    }
    color_[k] = blend_;
  }
}

void ChartCover::paint_rect(const Mark& m, std::uint32_t index) const {
  const auto [i0, i1] = centres(m.bounds.x0, m.bounds.x1, frame_.x0, nx_);
  const auto [j0, j1] = centres(m.bounds.y0, m.bounds.y1, frame_.y0, ny_);
  for (int j = j0; j <= j1; ++j)
    paint_span(j, i0, i1, index);
}

void ChartCover::paint_polygon(const Mark& m, std::uint32_t index) const {
  // Each row's centre line crosses the edges at points; between two crossings the winding of
  // the edges to their left decides (non-zero). An edge takes the rows whose centres lie in
  // [its lower end, its upper end), so that a vertex on a row line counts once. The rows are
  // swept downwards with the edges that reach the row at hand, so that what is held follows
  // the polygon's edges, not the rows each of them crosses (a jagged line of many points
  // crosses most rows many times over).
  struct Edge {
    int first, last;  // the rows it takes
    Point u, v;
  };
  std::vector<Edge> edges;
  for (const std::vector<Point>& ring : m.rings) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point u = ring[k], v = ring[(k + 1) % ring.size()];
      if (!(u.y != v.y) || !std::isfinite(u.x + u.y + v.x + v.y)) continue;
      const double lo = std::min(u.y, v.y), hi = std::max(u.y, v.y);
      const double first = std::max(std::ceil((lo - frame_.y0) / step_ - 0.5), 0.0);
      const double last = std::min(std::ceil((hi - frame_.y0) / step_ - 0.5) - 1, ny_ - 1.0);
      if (first <= last) edges.push_back({static_cast<int>(first), static_cast<int>(last), u, v});
    }
  }
  if (edges.empty()) return;
  // The edges by their first row (counted into place).
  std::vector<std::uint32_t> order(edges.size());
  {
    std::vector<std::uint32_t> start(static_cast<std::size_t>(ny_) + 1, 0);
    for (const Edge& e : edges) ++start[static_cast<std::size_t>(e.first) + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    for (std::uint32_t k = 0; k < edges.size(); ++k) order[start[static_cast<std::size_t>(edges[k].first)]++] = k;
  }
  // The edges that reach the row at hand, by where they cross it: the order of the row above
  // mostly holds, so that each row is put in order by moving the few that swapped places.
  struct Crossing {
    double x;
    int dir;
    std::uint32_t edge;
  };
  std::vector<Crossing> active;
  std::size_t next = 0;
  for (int row = edges[order[0]].first; row < ny_ && (next < order.size() || !active.empty()); ++row) {
    if (active.empty() && edges[order[next]].first > row) row = edges[order[next]].first;
    for (; next < order.size() && edges[order[next]].first == row; ++next)
      active.push_back({0, edges[order[next]].v.y > edges[order[next]].u.y ? 1 : -1, order[next]});
    const double y = frame_.y0 + (row + 0.5) * step_;
    for (Crossing& c : active) {
      const Point u = edges[c.edge].u, v = edges[c.edge].v;
      c.x = u.x + (y - u.y) * (v.x - u.x) / (v.y - u.y);
    }
    std::size_t moves = 0;
    const std::size_t budget = 8 * active.size() + 64;
    for (std::size_t k = 1; k < active.size() && moves <= budget; ++k) {
      const Crossing c = active[k];
      std::size_t at = k;
      for (; at > 0 && c.x < active[at - 1].x; --at, ++moves) active[at] = active[at - 1];
      active[at] = c;
    }
    if (moves > budget)  // much reordered (edges that cross each other): sorted afresh
      std::stable_sort(active.begin(), active.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int winding = 0;
    for (std::size_t k = 0; k + 1 < active.size(); ++k) {
      winding += active[k].dir;
      if (winding == 0) continue;
      const auto [i0, i1] = centres(active[k].x, active[k + 1].x, frame_.x0, nx_);
      paint_span(row, i0, i1, index);
    }
    std::erase_if(active, [&](const Crossing& c) { return edges[c.edge].last <= row; });
  }
}

void ChartCover::paint_sector(const Mark& m, std::uint32_t index) const {
  const bool whole = m.w >= 2 * M_PI - 1e-9;
  const Point from{std::cos(m.a), std::sin(m.a)}, to{std::cos(m.a + m.w), std::sin(m.a + m.w)};
  // Within the sweep: at most half a turn, past its start and short of its end; more, outside
  // the rest of the turn.
  const auto in_sweep = [&](Point d) {
    if (whole) return true;
    if (m.w <= M_PI) return turn_cross(from, d) >= 0 && turn_cross(d, to) >= 0;
    return !(turn_cross(to, d) > 0 && turn_cross(d, from) > 0);
  };
  // A sweep of at most half a turn is a wedge, two half planes: along a row each bounds the
  // offset from the centre on one side, so the row's cells inside are found without testing each.
  const bool wedge = !whole && m.w <= M_PI;
  const auto narrow = [](double& lo, double& hi, double k, double bound, bool keep) {
    // k * x >= bound on the offset x (k = 0: all or nothing).
    if (k > 0) lo = std::max(lo, bound / k);
    else if (k < 0) hi = std::min(hi, bound / k);
    else if (!keep) hi = lo - 1;
  };
  const auto [j0, j1] = centres(m.bounds.y0, m.bounds.y1, frame_.y0, ny_);
  const double ri2 = m.ri * m.ri, ro2 = m.ro * m.ro;
  for (int j = j0; j <= j1; ++j) {
    const double dy = frame_.y0 + (j + 0.5) * step_ - m.centre.y;
    if (dy * dy > ro2) continue;
    const double reach = std::sqrt(ro2 - dy * dy);
    double lo = -reach, hi = reach;
    if (wedge) {
      // cross(from, d) >= 0: -from.y x >= -from.x dy; cross(d, to) >= 0: to.y x >= to.x dy.
      narrow(lo, hi, -from.y, -from.x * dy, from.x * dy >= 0);
      narrow(lo, hi, to.y, to.x * dy, -dy * to.x >= 0);
      if (lo > hi) continue;
    }
    // Less the hole: a ring's row is the span on either side of it.
    const double hole = dy * dy < ri2 ? std::sqrt(ri2 - dy * dy) : -1;
    const std::pair<double, double> spans[2] = {
        {lo, hole >= 0 ? std::min(hi, -hole) : hi}, {hole >= 0 ? std::max(lo, hole) : hi + 1, hi}};
    for (const auto& [a, b] : spans) {
      if (a > b) continue;
      const auto [i0, i1] = centres(std::max(m.bounds.x0, m.centre.x + a), std::min(m.bounds.x1, m.centre.x + b),
                                    frame_.x0, nx_);
      if (wedge) {
        paint_span(j, i0, i1, index);
        continue;
      }
      // Runs of the cells within the sweep.
      int run = -1;
      for (int i = i0; i <= i1 + 1; ++i) {
        const bool in = i <= i1 && in_sweep({frame_.x0 + (i + 0.5) * step_ - m.centre.x, dy});
        if (in && run < 0) run = i;
        if (!in && run >= 0) paint_span(j, run, i - 1, index), run = -1;
      }
    }
  }
}

void ChartCover::paint_pending() const {
  if (painted_ == marks_.size() && !color_.empty()) return;
  if (color_.empty()) {
    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    top_.assign(cells, kNoMark);
    if (underlay_ == nullptr) {
      color_.assign(cells, uniform_);
    } else {
      // Each cell takes the underlay cell its centre falls in: the columns looked up once.
      const auto& g = *underlay_;
      backdrop_at({frame_.x0, frame_.y0});  // composes the underlay's cells once
      std::vector<std::size_t> column(static_cast<std::size_t>(nx_));
      for (int i = 0; i < nx_; ++i)
        column[static_cast<std::size_t>(i)] = static_cast<std::size_t>(cell_index((i + 0.5) * step_ / g.step, g.nx));
      color_.resize(cells);
      for (int j = 0; j < ny_; ++j) {
        const model::Rgba* row =
            backdrop_.data() + static_cast<std::size_t>(cell_index((j + 0.5) * step_ / g.step, g.ny)) * g.nx;
        model::Rgba* out = color_.data() + static_cast<std::size_t>(j) * nx_;
        for (int i = 0; i < nx_; ++i) out[i] = row[column[static_cast<std::size_t>(i)]];
      }
    }
  }
  for (; painted_ < marks_.size(); ++painted_) {
    const Mark& m = marks_[painted_];
    const auto index = static_cast<std::uint32_t>(painted_);
    switch (m.kind) {
      case Mark::Kind::rect: paint_rect(m, index); break;
      case Mark::Kind::polygon:
        paint_polygon(m, index);
        m.rings = {};  // drawn: its points are not needed again
        break;
      case Mark::Kind::sector: paint_sector(m, index); break;
    }
  }
}

ChartCover::Under ChartCover::under(Box box) const {
  if (box.x0 > box.x1) std::swap(box.x0, box.x1);
  if (box.y0 > box.y1) std::swap(box.y0, box.y1);
  paint_pending();
  Under out;
  const auto note = [&out](model::Rgba c) {
    if (std::find(out.colors.begin(), out.colors.end(), c) == out.colors.end()) out.colors.push_back(c);
  };
  const int ic = cell_index(((box.x0 + box.x1) / 2 - frame_.x0) / step_, nx_);
  const int jc = cell_index(((box.y0 + box.y1) / 2 - frame_.y0) / step_, ny_);
  note(color_[static_cast<std::size_t>(jc) * nx_ + ic]);
  // The box is read at points a cell apart, the first and the last half that inside its edges,
  // each in the cell it falls in: a mark's edge a fraction of a cell inside the box counts, one
  // that only touches it does not.
  const auto samples = [this](double a, double b, double origin, int n, std::vector<int>& at) {
    const int count = std::clamp(static_cast<int>(std::ceil((b - a) / step_)), 1, 4 * n);
    at.clear();
    for (int k = 0; k < count; ++k) {
      const int cell = cell_index((a + (b - a) * (k + 0.5) / count - origin) / step_, n);
      if (at.empty() || at.back() != cell) at.push_back(cell);
    }
  };
  std::vector<int>& columns = sample_columns_;
  std::vector<int>& rows = sample_rows_;
  samples(box.x0, box.x1, frame_.x0, nx_, columns);
  samples(box.y0, box.y1, frame_.y0, ny_, rows);
  // The marks the cells show on top, each once (marked with this label's stamp).
  if (shown_.size() < marks_.size()) shown_.resize(marks_.size(), 0);
  if (++stamp_ == 0) std::fill(shown_.begin(), shown_.end(), 0), stamp_ = 1;
  std::vector<std::uint32_t>& tops = tops_;
  tops.clear();
  bool bare = false;  // some cell shows no mark
  model::Rgba last_color = out.colors.front();
  std::uint32_t last_top = kNoMark - 1;
  for (const int j : rows) {
    for (const int i : columns) {
      const std::size_t k = static_cast<std::size_t>(j) * nx_ + i;
      if (color_[k] != last_color) note(last_color = color_[k]);
      if (top_[k] == last_top) continue;
      last_top = top_[k];
      if (last_top == kNoMark) {
        bare = true;
      } else if (shown_[last_top] != stamp_) {
        shown_[last_top] = stamp_;
        tops.push_back(last_top);
      }
    }
  }
  // A rectangle the box overlaps shows even where no point read lies in it: a bar of a tiny
  // value, thinner than a cell, or one the box reaches a fraction of a cell into. One such is
  // counted with the marks shown, which is all that is asked of their number.
  const bool rects = note_rects(box, tops.size(), out.colors);
  // Where the box reaches past a bordered mark (onto another mark or the backdrop), it covers
  // the border.
  if (tops.size() + (bare ? 1 : 0) + (rects ? 1 : 0) > 1)
    for (const std::uint32_t index : tops)
      if (marks_[index].edge) note(*marks_[index].edge);
  out.marks = !tops.empty() || rects;
  return out;
}

model::Rgba chart_under_frame_color(const model::ColorContext& colors) {
  const RenderState& state = render_state();
  if (state.background) {
    // A background taken from the theme's styles paints its placeholder colour in the colour
    // the slide gives it.
    const auto& bg = *state.background;
    if (const auto* solid = std::get_if<model::SolidFill>(&bg.fill))
      return chart_blend_over(model::color_resolve(bg.context, solid->color, bg.style_color), kChartWhite);
  }
  (void)colors;
  return kChartWhite;
}

model::Rgba chart_under_marks_color(const model::ColorContext& colors, const model::Chart& chart) {
  model::Rgba under = chart_under_frame_color(colors);
  if (const auto area = chart_solid_color(colors, chart.chart_area_fill)) under = chart_blend_over(*area, under);
  if (const auto plot = chart_solid_color(colors, chart.plot_area_fill)) under = chart_blend_over(*plot, under);
  return under;
}

model::Rgba chart_label_color_over(const model::ColorContext& colors, std::span<const model::Rgba> under) {
  if (under.size() == 1) return chart_label_color_on_fill(colors, under.front());
  const model::Rgba dark = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kTx1));
  const model::Rgba light = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kBg1));
  const auto lowest = [&](model::Rgba text) {
    double low = 21;
    for (const model::Rgba c : under) low = std::min(low, chart_contrast_ratio(text, c));
    return low;
  };
  const model::Rgba best = lowest(light) > lowest(dark) ? light : dark;
  // Over a light fill and a dark one together (a light bar on a dark slide) neither may stand
  // out from both: the colour half way between them does, so that no part of the label is lost.
  constexpr double kLeast = 1.5;
  if (lowest(best) >= kLeast) return best;
  const model::Rgba between = chart_blend_over(chart_scale_alpha(light, 0.5), dark);
  return lowest(between) > lowest(best) ? between : best;
}

model::Rgba chart_deck_label_color(const model::ColorContext& colors, const ChartCover& cover, Box box,
                                   model::Rgba text_color) {
  constexpr double kReadable = 3.0;
  const ChartCover::Under under = cover.under(box);
  if (!under.marks && std::all_of(under.colors.begin(), under.colors.end(), [&](model::Rgba c) {
        return chart_contrast_ratio(text_color, c) >= kReadable;
      }))
    return text_color;
  return chart_label_color_over(colors, under.colors);
}

std::optional<model::Rgba> chart_label_stated_color(const model::ColorContext& colors, const model::Chart& chart,
                                                    const model::ChartSeries& series, std::size_t i) {
  if (auto said = chart_point_label_color(colors, chart, series, i)) return said;
  if (chart.from_deck && chart.space_text_color) return model::color_resolve(colors, *chart.space_text_color);
  return std::nullopt;
}

Box chart_text_box_in_room(Box room, ChartTextSize size, ChartAlign align, ChartAnchor anchor) {
  const double x0 = align == ChartAlign::left     ? room.x0
                    : align == ChartAlign::right  ? room.x1 - size.width
                                                  : (room.x0 + room.x1 - size.width) / 2;
  const double y0 = anchor == ChartAnchor::top      ? room.y0
                    : anchor == ChartAnchor::bottom ? room.y1 - size.height
                                                    : (room.y0 + room.y1 - size.height) / 2;
  return {x0, y0, x0 + size.width, y0 + size.height};
}

bool chart_color_is_light(model::Rgba color) {
  return chart_contrast_ratio(color, chart_rgba(0, 0, 0)) > chart_contrast_ratio(color, kChartWhite);
}

}  // namespace quarvelin::render
