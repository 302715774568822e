// The outlines transcribed from the standard's preset definitions, compared with
// the definitions themselves: their guide formulas are evaluated here at
// 200 x 100 with the defaults and every point the standard's path reaches must
// be a point our outline reaches, and the other way round for corners.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "slide-editor/geom/tests/geom_test_util.h"
#include "testing/temp_home.h"

namespace quarvelin::geom {
namespace {

struct StdCommand {
  std::string kind;  // moveTo lnTo arcTo quadBezTo cubicBezTo close
  std::vector<std::pair<std::string, std::string>> pts;
  std::string wr, hr, st, sw;
};
struct StdPath {
  bool fill_none = false, stroke = true;
  std::string pw, ph;  // the path's own coordinate space, when given
  std::vector<StdCommand> cmds;
};
struct StdPreset {
  std::vector<std::pair<std::string, std::string>> guides;  // avLst then gdLst, in order
  std::vector<StdPath> paths;
};

std::map<std::string, StdPreset> read_definitions(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::map<std::string, StdPreset> out;
  const std::regex top(R"(^  <([A-Za-z0-9]+)>\s*$)");
  const std::regex gd(R"re(<gd name="([A-Za-z0-9]+)" fmla="([^"]*)")re");
  const std::regex pt(R"re(<pt x="([^"]*)" y="([^"]*)")re");
  const std::regex arc(R"re(<arcTo wR="([^"]*)" hR="([^"]*)" stAng="([^"]*)" swAng="([^"]*)")re");
  const std::regex path_size(R"re( w="([^"]*)" h="([^"]*)")re");
  std::string line;
  StdPreset* cur = nullptr;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, top)) {
      cur = &out[m[1].str()];
      continue;
    }
    if (!cur) continue;
    if (std::regex_search(line, m, gd)) {
      cur->guides.emplace_back(m[1].str(), m[2].str());
    } else if (line.find("<path") != std::string::npos && line.find("<pathLst") == std::string::npos) {
      StdPath p;
      p.fill_none = line.find("fill=\"none\"") != std::string::npos;
      p.stroke = line.find("stroke=\"false\"") == std::string::npos;
      if (std::regex_search(line, m, path_size)) {
        p.pw = m[1].str();
        p.ph = m[2].str();
      }
      cur->paths.push_back(p);
    } else if (std::regex_search(line, m, arc)) {
      cur->paths.back().cmds.push_back({"arcTo", {}, m[1].str(), m[2].str(), m[3].str(), m[4].str()});
    } else if (std::regex_search(line, m, pt)) {
      cur->paths.back().cmds.back().pts.emplace_back(m[1].str(), m[2].str());
    } else {
      for (const char* k : {"moveTo", "lnTo", "quadBezTo", "cubicBezTo", "close"})
        if (line.find(std::string("<") + k) != std::string::npos) cur->paths.back().cmds.push_back({k, {}, {}, {}, {}, {}});
    }
  }
  return out;
}

// The standard's guide formulas.
class Guides {
 public:
  Guides(double w, double h) {
    const double ss = std::min(w, h);
    v_ = {{"w", w},          {"h", h},          {"l", 0},           {"t", 0},          {"r", w},
          {"b", h},          {"hc", w / 2},     {"vc", h / 2},      {"wd2", w / 2},    {"hd2", h / 2},
          {"wd3", w / 3},    {"hd3", h / 3},    {"wd4", w / 4},     {"hd4", h / 4},    {"wd5", w / 5},
          {"hd5", h / 5},    {"wd6", w / 6},    {"hd6", h / 6},     {"wd8", w / 8},    {"hd8", h / 8},
          {"wd10", w / 10},  {"wd12", w / 12},  {"wd32", w / 32},   {"ss", ss},        {"ssd2", ss / 2},
          {"ssd4", ss / 4},  {"ssd6", ss / 6},  {"ssd8", ss / 8},   {"ssd16", ss / 16}, {"ssd32", ss / 32},
          {"ls", std::max(w, h)}, {"cd2", 10800000}, {"cd4", 5400000}, {"cd8", 2700000}, {"3cd4", 16200000},
          {"3cd8", 8100000}, {"5cd8", 13500000}, {"7cd8", 18900000}};
  }
  double get(const std::string& t) const {
    const auto it = v_.find(t);
    return it != v_.end() ? it->second : std::stod(t);
  }
  void define(const std::string& name, const std::string& fmla) {
    std::istringstream in(fmla);
    std::string op, a, b, c;
    in >> op >> a >> b >> c;
    const double x = a.empty() ? 0 : get(a), y = b.empty() ? 0 : get(b), z = c.empty() ? 0 : get(c);
    const double rad = std::numbers::pi / 180 / 60000;
    double r = 0;
    if (op == "val") r = x;
    else if (op == "*/") r = x * y / z;
    else if (op == "+-") r = x + y - z;
    else if (op == "+/") r = (x + y) / z;
    else if (op == "?:") r = x > 0 ? y : z;
    else if (op == "abs") r = std::fabs(x);
    else if (op == "at2") r = std::atan2(y, x) / rad;
    else if (op == "cat2") r = x * std::cos(std::atan2(z, y));
    else if (op == "sat2") r = x * std::sin(std::atan2(z, y));
    else if (op == "cos") r = x * std::cos(y * rad);
    else if (op == "sin") r = x * std::sin(y * rad);
    else if (op == "tan") r = x * std::tan(y * rad);
    else if (op == "max") r = std::max(x, y);
    else if (op == "min") r = std::min(x, y);
    else if (op == "mod") r = std::sqrt(x * x + y * y + z * z);
    else if (op == "pin") r = y < x ? x : (y > z ? z : y);
    else if (op == "sqrt") r = std::sqrt(x);
    else ADD_FAILURE() << "unknown formula " << fmla;
    v_[name] = r;
  }

 private:
  std::map<std::string, double> v_;
};

// Every point the standard's path reaches: move and line targets, curve ends, arc ends.
std::vector<Point> standard_points(const StdPath& path, const Guides& g, double w, double h) {
  // Points of a path with its own w and h are scaled onto the frame.
  const double sx = path.pw.empty() ? 1 : w / g.get(path.pw);
  const double sy = path.ph.empty() ? 1 : h / g.get(path.ph);
  std::vector<Point> out;
  Point cur{}, start{};
  const double rad = std::numbers::pi / 180 / 60000;
  for (const auto& c : path.cmds) {
    if (c.kind == "arcTo") {
      const double wr = g.get(c.wr), hr = g.get(c.hr), st = g.get(c.st) * rad, sw = g.get(c.sw) * rad;
      const double t1 = std::atan2(wr * std::sin(st), hr * std::cos(st));
      const double t2 = std::atan2(wr * std::sin(st + sw), hr * std::cos(st + sw));
      const Point centre{cur.x - wr * std::cos(t1), cur.y - hr * std::sin(t1)};
      cur = {centre.x + wr * std::cos(t2), centre.y + hr * std::sin(t2)};
    } else if (c.kind == "close") {
      cur = start;
      continue;
    } else if (!c.pts.empty()) {
      cur = {g.get(c.pts.back().first), g.get(c.pts.back().second)};
      if (c.kind == "moveTo") start = cur;
    }
    out.push_back({cur.x * sx, cur.y * sy});
  }
  return out;
}

// Our segment ends; with corners_only the line ends and the moves that begin a
// line (a move that begins an arc may start where the standard does not).
std::vector<Point> our_points(const GeomPath& path, bool corners_only) {
  std::vector<Point> out;
  const auto& segs = path.segments;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const auto& s = segs[i];
    if (s.kind == SegmentKind::close) continue;
    if (corners_only) {
      const bool starts_line = s.kind == SegmentKind::move && i + 1 < segs.size() && segs[i + 1].kind == SegmentKind::line;
      if (s.kind != SegmentKind::line && !starts_line) continue;
    }
    out.push_back(s.end());
  }
  return out;
}

bool contains(const std::vector<Point>& pts, Point p, double tol = 1e-6) {
  for (const auto& q : pts)
    if (std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol) return true;
  return false;
}

TEST(StandardDefinitions, TranscribedOutlinesReachTheSamePoints) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus) GTEST_SKIP() << "shared corpus not found beside the checkout";
  const auto file = *corpus / "ecma-376" / "presetShapeDefinitions.xml";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "standard preset definitions not found at " << file;
  const auto defs = read_definitions(file);

  struct Case {
    const char* name;
    std::size_t std_path, our_path;  // which path of each to compare
  };
  // bracePair: our first path is a rounded rectangle, so only the braces compare.
  // quadArrow's defaults satisfy the standard's dependent pins, so the outlines agree.
  const Case cases[] = {{"quadArrow", 0, 0}, {"doubleWave", 0, 0}, {"parallelogram", 0, 0}, {"trapezoid", 0, 0},
                        {"octagon", 0, 0},   {"teardrop", 0, 0},   {"plus", 0, 0},          {"plaque", 0, 0},
                        {"heart", 0, 0},     {"sun", 0, 0},        {"moon", 0, 0},          {"bracePair", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = defs.find(c.name);
    ASSERT_NE(it, defs.end());
    Guides g(200, 100);
    for (const auto& [name, fmla] : it->second.guides) g.define(name, fmla);
    ASSERT_GT(it->second.paths.size(), c.std_path);
    const auto theirs = standard_points(it->second.paths[c.std_path], g, 200, 100);
    ASSERT_GE(theirs.size(), 3u);
    const auto ours = testing::build(c.name, 200, 100);
    ASSERT_TRUE(ours);
    const auto& path = ours->paths[c.our_path];
    const auto reached = our_points(path, false);
    for (const auto& p : theirs) EXPECT_TRUE(contains(reached, p)) << "(" << p.x << ", " << p.y << ")";
    for (const auto& p : our_points(path, true)) EXPECT_TRUE(contains(theirs, p)) << "(" << p.x << ", " << p.y << ")";
  }
}

// Rows that follow the standard's outline (at the defaults, where their pins and
// the standard's agree): every point of every standard path is reached by some
// path of ours, and every corner of ours is a point of the standard's. Rows with
// shape factors or rounded constants of their own (polygons, stars, hexagon,
// the summing junction's 0.70711) compare to 0.01 pt. flowChartCollate is left
// out: its outline runs corner to corner (0, 0), (w, 0), (0, h), (w, h) where the
// standard also visits the centre twice; the region is the same.
TEST(StandardDefinitions, StandardRowsReachTheSamePoints) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus) GTEST_SKIP() << "shared corpus not found beside the checkout";
  const auto file = *corpus / "ecma-376" / "presetShapeDefinitions.xml";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "standard preset definitions not found at " << file;
  const auto defs = read_definitions(file);
  const char* const exact[] = {
      "line", "straightConnector1", "bentConnector2", "bentConnector3", "curvedConnector3", "rect", "roundRect",
      "snip1Rect", "snip2SameRect", "snip2DiagRect", "snipRoundRect", "round1Rect", "round2SameRect",
      "round2DiagRect", "ellipse", "triangle", "rtTriangle", "diamond", "pie", "chord", "arc",
      "blockArc", "frame", "corner", "diagStripe", "cube", "bevel", "donut", "lightningBolt", "bracketPair",
      "leftBracket", "rightBracket", "leftBrace", "rightBrace", "cloud", "rightArrow", "leftArrow", "upArrow",
      "downArrow", "leftRightArrow", "upDownArrow", "homePlate", "chevron", "leftRightUpArrow", "leftUpArrow",
      "bentUpArrow", "mathPlus", "mathMinus", "mathEqual", "mathDivide", "flowChartProcess",
      "flowChartAlternateProcess", "flowChartDecision", "flowChartPredefinedProcess", "flowChartInternalStorage",
      "flowChartDocument", "flowChartMultidocument", "flowChartManualInput", "flowChartManualOperation",
      "flowChartConnector", "flowChartOffpageConnector", "flowChartPunchedCard", "flowChartPunchedTape",
      "flowChartOr", "flowChartSort", "flowChartExtract",
      "flowChartMerge", "flowChartOnlineStorage", "flowChartMagneticTape", "flowChartMagneticDrum",
      "flowChartDisplay", "irregularSeal1", "irregularSeal2", "wave", "borderCallout1", "lineInv", "pieWedge",
      "chartX", "chartStar", "chartPlus", "flowChartOfflineStorage", "nonIsoscelesTrapezoid", "callout1",
      "callout2", "callout3", "accentCallout1", "accentCallout2", "accentCallout3", "borderCallout2",
      "borderCallout3", "accentBorderCallout1", "accentBorderCallout2", "accentBorderCallout3",
      "leftRightArrowCallout"};
  const char* const shaped[] = {"pentagon", "heptagon", "decagon", "dodecagon", "star4", "star5", "star6",
                                "star7", "star8", "star10", "star12", "star16", "star24", "star32",
                                "mathMultiply", "hexagon", "flowChartSummingJunction"};
  auto check = [&](const char* name, double tol) {
    SCOPED_TRACE(name);
    const auto it = defs.find(name);
    ASSERT_NE(it, defs.end());
    Guides g(200, 100);
    for (const auto& [n, fmla] : it->second.guides) g.define(n, fmla);
    std::vector<Point> theirs;
    for (const auto& p : it->second.paths) {
      const auto pts = standard_points(p, g, 200, 100);
      theirs.insert(theirs.end(), pts.begin(), pts.end());
    }
    const auto ours = testing::build(name, 200, 100);
    ASSERT_TRUE(ours);
    std::vector<Point> reached, corners;
    for (const auto& p : ours->paths) {
      const auto r = our_points(p, false), c = our_points(p, true);
      reached.insert(reached.end(), r.begin(), r.end());
      corners.insert(corners.end(), c.begin(), c.end());
    }
    for (const auto& p : theirs) EXPECT_TRUE(contains(reached, p, tol)) << "(" << p.x << ", " << p.y << ")";
    for (const auto& p : corners) EXPECT_TRUE(contains(theirs, p, tol)) << "(" << p.x << ", " << p.y << ")";
  };
  for (const char* name : exact) check(name, 1e-6);
  for (const char* name : shaped) check(name, 0.01);
}

}  // namespace
}  // namespace quarvelin::geom
