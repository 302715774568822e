/*
 * Turns a custGeom into one path string per path element. For each path a guide table is seeded
 * with the built-in names, extended by the avLst and gdLst formulas, and then used to resolve the
 * coordinates of the drawing commands. Each command's text is built apart and added only if it
 * fits both the geometry's allowance and the one the caller shares across the read. Arcs are
 * rewritten as cubic curves.
 */
#include "slide-editor/pptx/read/shapes/custom_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr double kLimit = 1e15;
// The guide cap applies to each list, the name cap to the whole table with its built-ins, and the
// command cap to each path.
constexpr size_t kMaxGuides = 5'000;
constexpr size_t kMaxNames = 10'000;
constexpr size_t kMaxPaths = 1'000;
constexpr size_t kMaxCommands = 100'000;
constexpr double kPi = std::numbers::pi;

// NaN and infinities become 0, not the limit, so one bad formula cannot spread them to later
// guides.
double clamp_value(double v) { return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0; }
// Angles come in 60,000ths of a degree: 5,400,000 is 90 degrees, or pi/2.
double angle_rad(double v) { return v / 60'000.0 * kPi / 180.0; }

// A known name is overwritten even when the table is full, so a guide can redefine a built-in;
// only new names are dropped at the cap.
void put(GeometryGuideTable& t, std::string_view name, double v) {
  if (auto it = t.find(name); it != t.end()) {
    it->second = v;
  } else if (t.size() < kMaxNames) {
    t.emplace(std::string(name), v);
  }
}

GeometryGuideTable builtins(double w, double h) {
  GeometryGuideTable t;
  put(t, "w", w);
  put(t, "r", w);
  put(t, "h", h);
  put(t, "b", h);
  put(t, "l", 0);
  put(t, "t", 0);
  put(t, "hc", w * 0.5);
  put(t, "vc", h * 0.5);
  put(t, "ss", std::min(w, h));
  put(t, "ls", std::max(w, h));
  for (int n : {2, 3, 4, 5, 6, 8, 10, 12, 16, 32}) {
    put(t, "wd" + std::to_string(n), w / n);
    put(t, "hd" + std::to_string(n), h / n);
    put(t, "ssd" + std::to_string(n), std::min(w, h) / n);
  }
  put(t, "cd2", 10'800'000);
  put(t, "cd4", 5'400'000);
  put(t, "cd8", 2'700'000);
  put(t, "3cd4", 16'200'000);
  put(t, "3cd8", 8'100'000);
  put(t, "5cd8", 13'500'000);
  put(t, "7cd8", 18'900'000);
  return t;
}

// The first white-space separated token of `s` and the text after it.
std::pair<std::string_view, std::string_view> first_token(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    const auto d = base::decode_utf8_at(s, start);
    if (!base::is_white_space(d.scalar)) break;
    start += d.length;
  }
  size_t end = start;
  while (end < s.size()) {
    const auto d = base::decode_utf8_at(s, end);
    if (base::is_white_space(d.scalar)) break;
    end += d.length;
  }
  return {s.substr(start, end - start), s.substr(end)};
}

double evaluate(std::string_view op, const std::vector<double>& a) {
  const size_t n = a.size();
  const double x = n > 0 ? a[0] : 0, y = n > 1 ? a[1] : 0, z = n > 2 ? a[2] : 0;
  if (op == "*/") return n < 3 || z == 0 ? 0 : x * y / z;
  if (op == "+-") return x + y - z;
  if (op == "+/") return n < 3 || z == 0 ? 0 : (x + y) / z;
  if (op == "?:") return x > 0 ? y : z;
  if (op == "abs") return std::fabs(x);
  // The first operand is the horizontal leg; the result returns to 60,000ths of a degree, so "at2
  // 1 1" gives about 2,700,000.
  if (op == "at2") return std::atan2(y, x) * 180.0 / kPi * 60'000.0;
  if (op == "cat2") return x * std::cos(std::atan2(z, y));
  if (op == "sat2") return x * std::sin(std::atan2(z, y));
  if (op == "cos") return x * std::cos(angle_rad(y));
  if (op == "sin") return x * std::sin(angle_rad(y));
  if (op == "tan") return x * std::tan(angle_rad(y));
  if (op == "max") return std::max(x, y);
  if (op == "min") return std::min(x, y);
  if (op == "mod") {
    double s = 0;
    for (double v : a) s += v * v;
    return std::sqrt(s);
  }
  // Operands are low, value, high: "pin 0 150 100" gives 100. The low bound is tested first and
  // wins if the bounds cross.
  if (op == "pin") return y < x ? x : (y > z ? z : y);
  if (op == "sqrt") return std::sqrt(std::max(x, 0.0));
  if (op == "val") return x;
  return 0;
}

// Rounds to three decimals and adds a separating space: 1234.56789 becomes "1234.568 ", and a
// whole number is written without a fraction.
void put_number(std::string& out, double v) {
  v = clamp_value(v);
  double r = base::round_half_away(v * 1000.0) / 1000.0;
  if (r == 0) r = 0;  // no "-0"
  if (r == std::trunc(r) && std::fabs(r) < 9.2e18) {
    out += base::format_i64(static_cast<int64_t>(r));
  } else {
    out += base::format_f64_shortest_fixed(r);
  }
  out += ' ';
}

// The points of a path being written (its text is kept apart: commands are staged on a copy
// of the points and committed when they fit).
struct PathWriter {
  double cx = 0, cy = 0;  // current point
  double sx = 0, sy = 0;  // sub-path start

  void point(std::string& cmd, double x, double y) {
    put_number(cmd, x);
    put_number(cmd, y);
  }
};

// The command's text, appended to `cmd`; the writer's points follow it.
void arc_to(PathWriter& w, std::string& cmd, double wr, double hr, double st, double sw) {
  // A flat or zero-sweep arc writes nothing and leaves the current point where it was.
  if (std::fabs(wr) < 1e-9 || std::fabs(hr) < 1e-9 || sw == 0) return;
  st = angle_rad(st);
  sw = std::clamp(angle_rad(sw), -4 * kPi, 4 * kPi);
  // The given angle is that of a ray from the centre, while the curve formulas need the ellipse
  // parameter. With radii 2 and 1, 45 degrees becomes about 63.4, whose point (0.894, 0.894) does
  // lie on the 45 degree ray.
  const double t0 = std::atan2(wr * std::sin(st), hr * std::cos(st));
  double t1 = std::atan2(wr * std::sin(st + sw), hr * std::cos(st + sw));
  // atan2 drops whole turns, so a sweep of a full turn or more is set to exactly one turn. Shorter
  // sweeps move the end by turns to the proper side: on a circle, 135 plus 90 degrees comes back
  // as -135 and is raised to 225.
  if (std::fabs(sw) >= 2 * kPi - 1e-9) {
    t1 = t0 + (sw > 0 ? 2 * kPi : -2 * kPi);
  } else if (sw > 0) {
    while (t1 < t0) t1 += 2 * kPi;
  } else {
    while (t1 > t0) t1 -= 2 * kPi;
  }
  // The current point lies on the ellipse at t0, so the centre is found by stepping back from it.
  const double ccx = w.cx - wr * std::cos(t0);
  const double ccy = w.cy - hr * std::sin(t0);
  // Pieces span about a quarter turn at most, where a cubic stays close to the ellipse: 200
  // degrees on a circle gives 3. A negative sweep makes d and k negative, which turns the control
  // points round with it.
  int n = static_cast<int>(std::ceil(std::fabs(t1 - t0) / (kPi / 2)));
  n = std::clamp(n, 1, 16);
  const double d = (t1 - t0) / n;
  const double k = 4.0 / 3.0 * std::tan(d / 4);
  for (int i = 0; i < n; ++i) {
    const double a = t0 + i * d;
    const double b = a + d;
    cmd += "C ";
    w.point(cmd, ccx + wr * (std::cos(a) - k * std::sin(a)), ccy + hr * (std::sin(a) + k * std::cos(a)));
    w.point(cmd, ccx + wr * (std::cos(b) + k * std::sin(b)), ccy + hr * (std::sin(b) - k * std::cos(b)));
    w.point(cmd, ccx + wr * std::cos(b), ccy + hr * std::sin(b));
    w.cx = ccx + wr * std::cos(b);
    w.cy = ccy + hr * std::sin(b);
  }
}

model::PathFillMode fill_mode(std::string_view s) {
  if (s == "none") return model::PathFillMode::none;
  if (s == "lighten") return model::PathFillMode::lighten;
  if (s == "lightenLess") return model::PathFillMode::lightenLess;
  if (s == "darken") return model::PathFillMode::darken;
  if (s == "darkenLess") return model::PathFillMode::darkenLess;
  return model::PathFillMode::norm;
}

double attr_number(const PptxXmlElement& e, std::string_view name) {
  const auto text = pptx_xml_attr(e, name);
  if (!text) return 0;
  const auto v = base::parse_decimal_f64(base::trim(*text));
  return v && std::isfinite(*v) ? *v : 0;
}

}  // namespace

// Guides are evaluated in document order against the table so far, so a formula sees the values
// set before it. Entries lacking a name or formula still count towards the cap.
void geometry_guides_evaluate(GeometryGuideTable& guides, const PptxXmlElement* list) {
  if (!list) return;
  size_t seen = 0;
  for (const PptxXmlNode& n : list->children) {
    const PptxXmlElement* gd = n.element();
    if (!gd || !pptx_xml_is_named(*gd, "gd")) continue;
    if (++seen > kMaxGuides) break;
    const auto name = pptx_xml_attr(*gd, "name");
    const auto fmla = pptx_xml_attr(*gd, "fmla");
    if (!name || !fmla) continue;
    const auto [op, rest] = first_token(*fmla);
    double v = 0;
    if (!op.empty()) v = evaluate(op, custgeom_formula_operands(rest, guides));
    put(guides, *name, clamp_value(v));
  }
}

std::vector<model::CustomPath> dml_read_custom_geometry(const PptxXmlElement& cust_geom, double width, double height,
                                                        PathTextBudget& budget) {
  std::vector<model::CustomPath> out;
  const PptxXmlElement* list = pptx_xml_child(cust_geom, "pathLst");
  if (!list) return out;
  uint64_t geometry_left = kMaxGeometryPathText;
  bool stopped = false;
  size_t paths = 0;
  for (const PptxXmlNode& node : list->children) {
    const PptxXmlElement* path = node.element();
    if (!path || !pptx_xml_is_named(*path, "path")) continue;
    if (++paths > kMaxPaths) break;
    const double pw = attr_number(*path, "w");
    const double ph = attr_number(*path, "h");
    model::CustomPath result;
    double gw = 0, gh = 0;
    // One positive side is enough to use the path's own space; the other is then taken as read, 0
    // when absent.
    if (pw > 0 || ph > 0) {
      gw = pw;
      gh = ph;
      result.width = pw;
      result.height = ph;
    } else {
      gw = width;
      gh = height;
      // The stored size is at least 1, while the guides keep the shape's real size, even 0.
      result.width = std::max(width, 1.0);
      result.height = std::max(height, 1.0);
    }
    // Rebuilt for each path because the built-ins depend on its size. avLst goes first so that
    // gdLst formulas can use the adjust values.
    GeometryGuideTable guides = builtins(clamp_value(gw), clamp_value(gh));
    geometry_guides_evaluate(guides, pptx_xml_child(cust_geom, "avLst"));
    geometry_guides_evaluate(guides, pptx_xml_child(cust_geom, "gdLst"));

    PathWriter w;
    std::string data;
    size_t commands = 0;
    std::string cmd;
    for (const PptxXmlNode& cn : path->children) {
      if (stopped) break;
      const PptxXmlElement* c = cn.element();
      if (!c) continue;
      if (++commands > kMaxCommands) break;
      const std::string_view name = pptx_xml_local_name(*c);
      cmd.clear();
      // A malformed command is skipped with `continue`, leaving `w` untouched, so the next one
      // starts from the last accepted point.
      PathWriter next = w;
      if (name == "moveTo" || name == "lnTo") {
        const PptxXmlElement* pt = pptx_xml_child(*c, "pt");
        if (!pt) continue;
        const double x = geometry_guide_lookup(guides, pptx_xml_attr(*pt, "x").value_or("0"));
        const double y = geometry_guide_lookup(guides, pptx_xml_attr(*pt, "y").value_or("0"));
        cmd += name == "moveTo" ? "M " : "L ";
        next.point(cmd, x, y);
        next.cx = x;
        next.cy = y;
        if (name == "moveTo") {
          next.sx = x;
          next.sy = y;
        }
      } else if (name == "quadBezTo" || name == "cubicBezTo") {
        const auto pts = custgeom_read_points(c->children, guides);
        const size_t want = name == "quadBezTo" ? 2 : 3;
        if (pts.size() != want) continue;
        cmd += want == 2 ? "Q " : "C ";
        for (const auto& [x, y] : pts) next.point(cmd, x, y);
        next.cx = pts.back().first;
        next.cy = pts.back().second;
      } else if (name == "close") {
        // Closing returns to the sub-path's start, where an arcTo that follows would begin.
        cmd += "Z ";
        next.cx = next.sx;
        next.cy = next.sy;
      } else if (name == "arcTo") {
        auto v = [&](std::string_view a) { return geometry_guide_lookup(guides, pptx_xml_attr(*c, a).value_or("0")); };
        arc_to(next, cmd, v("wR"), v("hR"), v("stAng"), v("swAng"));
      } else {
        continue;
      }
      // Checked before anything is added, so the text ends on a whole command and the unsigned
      // subtractions below cannot wrap. An arc's curves stand or fall together.
      if (cmd.size() > geometry_left || cmd.size() > budget.read_left) {
        stopped = true;
        budget.cut = true;
        break;
      }
      geometry_left -= cmd.size();
      budget.read_left -= cmd.size();
      data += cmd;
      w = next;
    }
    while (!data.empty() && data.back() == ' ') data.pop_back();
    result.data = std::move(data);
    // Anything but an explicit false leaves the stroke on.
    result.stroke = pptx_xml_attr_bool(*path, "stroke") != kFalse;
    result.fill_mode = fill_mode(pptx_xml_attr(*path, "fill").value_or("norm"));
    out.push_back(std::move(result));
  }
  return out;
}

}  // namespace quarvelin::pptx
