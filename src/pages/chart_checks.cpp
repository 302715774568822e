#include "pages/chart_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>

#include "base/num.h"
#include "base/text.h"
#include "pages/chart_document.h"
#include "pages/chart_label_parts.h"
#include "pages/chart_number_text.h"
#include "pages/json_fields.h"
#include "slide-editor/render/chart/chart_labels.h"

namespace pelnor::pages {

namespace {

namespace model = quarvelin::model;
namespace render = quarvelin::render;
using render::ChartAxisId;
using render::ChartBoxKind;
using render::ChartLayoutBox;
using render::ChartRect;

// Two boxes collide when they share more than this in both directions (canvas pixels).
constexpr double kOverlapSlack = 1.0;
// The most colliding pairs counted of each pair of nouns (category labels with data labels, data
// labels with data labels, ...); past them the answers say there are more.
constexpr std::size_t kCollisionsCounted = 10000;
// The most candidate pairs of each pair of nouns looked at (boxes that meet along the sweep).
constexpr std::size_t kCandidatesExamined = 4'000'000;
// Texts quoted in a check's summaries are cut to this many characters.
constexpr std::size_t kQuoteChars = 40;

double tenth(double v) { return std::round(v * 10) / 10; }
double ten_thousandth(double v) { return std::round(v * 10000) / 10000; }

Json rect_json(const ChartRect& r) {
  return Json{{"x", tenth(r.x0)}, {"y", tenth(r.y0)}, {"width", tenth(r.width())}, {"height", tenth(r.height())}};
}

Json normalized_json(const ChartRect& r, double w, double h) {
  if (!(w > 0) || !(h > 0)) return nullptr;
  return Json{{"x", ten_thousandth(r.x0 / w)},
              {"y", ten_thousandth(r.y0 / h)},
              {"width", ten_thousandth(r.width() / w)},
              {"height", ten_thousandth(r.height() / h)}};
}

// What the answers call each kind of box: its name in regions, what it is in words, and
// whether its issues come first (what the page lays out itself or what frames the chart).
struct BoxKindInfo {
  ChartBoxKind kind;
  std::string_view name, noun, plural;
  bool prominent;
};
constexpr BoxKindInfo kBoxKinds[] = {
    {ChartBoxKind::plot_area, "plotArea", "plot area", "plot areas", false},
    {ChartBoxKind::axis, "axis", "axis", "axes", false},
    {ChartBoxKind::tick_label, "tickLabel", "value-axis label", "value-axis labels", false},
    {ChartBoxKind::data_label, "dataLabel", "data label", "data labels", false},
    {ChartBoxKind::legend, "legend", "legend", "legends", false},
    {ChartBoxKind::legend_entry, "legendEntry", "legend entry", "legend entries", true},
    {ChartBoxKind::title, "title", "title", "titles", true},
    {ChartBoxKind::axis_title, "axisTitle", "axis title", "axis titles", true},
    {ChartBoxKind::trendline_label, "trendlineLabel", "trendline label", "trendline labels", false},
    {ChartBoxKind::bar, "bar", "bar", "bars", false},
    {ChartBoxKind::point, "point", "point", "points", false},
    {ChartBoxKind::subtitle, "subtitle", "subtitle", "subtitles", true},
    {ChartBoxKind::footnote, "footnote", "footnote", "footnotes", true},
    {ChartBoxKind::text_box, "textBox", "text box", "text boxes", true},
    {ChartBoxKind::annotation, "annotation", "annotation mark", "annotation marks", true},
    {ChartBoxKind::annotation_label, "annotationLabel", "annotation label", "annotation labels", true},
};
static_assert([] {
  for (std::size_t i = 0; i < std::size(kBoxKinds); ++i)
    if (static_cast<std::size_t>(kBoxKinds[i].kind) != i) return false;
  return true;
}(), "kBoxKinds is indexed by ChartBoxKind");

// Tick labels are named by their axis.
struct TickNoun {
  ChartAxisId axis;
  std::string_view noun, plural;
};
constexpr TickNoun kTickNouns[] = {
    {ChartAxisId::category, "category label", "category labels"},
    {ChartAxisId::secondary, "secondary-axis label", "secondary-axis labels"},
    {ChartAxisId::x_value, "x-axis label", "x-axis labels"},
};

const BoxKindInfo& info_of(ChartBoxKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return kBoxKinds[i < std::size(kBoxKinds) ? i : 0];
}
std::string_view kind_name(ChartBoxKind kind) { return info_of(kind).name; }

bool is_text(const ChartLayoutBox& b) { return !b.text.empty(); }
bool is_mark(const ChartLayoutBox& b) { return b.kind == ChartBoxKind::bar || b.kind == ChartBoxKind::point; }
// What the page lays over the chart: text boxes (their area) and annotations (their pieces).
bool is_overlay_area(const ChartLayoutBox& b) {
  return !is_text(b) && (b.kind == ChartBoxKind::text_box || b.kind == ChartBoxKind::annotation);
}

// ---- Region ids --------------------------------------------------------------------------

// The side of the chart an axis is drawn at.
std::string_view axis_side(const render::ChartLayout& layout, ChartAxisId axis) {
  switch (axis) {
    case ChartAxisId::category: return layout.category_axis && !layout.category_axis->horizontal ? "left" : "bottom";
    case ChartAxisId::value: {
      const auto* a = layout.value_axis(ChartAxisId::value);
      return a && a->horizontal ? "bottom" : "left";
    }
    case ChartAxisId::secondary: return "right";
    case ChartAxisId::x_value: return "bottom";
    case ChartAxisId::none: return "";
  }
  return "";
}

std::string_view axis_role(ChartAxisId axis) {
  switch (axis) {
    case ChartAxisId::category:
    case ChartAxisId::x_value: return "domain";
    case ChartAxisId::value: return "primaryRange";
    case ChartAxisId::secondary: return "secondaryRange";
    case ChartAxisId::none: return "";
  }
  return "";
}

// The series of the document's table a series of the model draws.
std::size_t table_series(const ModelChart& built, std::size_t model_series) {
  return model_series < built.drawn.size() ? built.drawn[model_series] : model_series;
}

// The stable id of every box of the layout, in its order: title, subtitle, footnote, legend,
// legend:<n>, plotArea, axis:<side>, axisTitle:<side>, tick:<side>:<n>, label:dataLabel-<col>-<series>,
// seg:<col>:<series>, textbox:<id> (its area) and textbox:<id>:text, annotation:<id> (each of its
// pieces) and annotation:<id>:label, trendline:<n>.
std::vector<std::string> region_ids(const render::ChartLayout& layout, const ModelChart& built) {
  std::vector<std::string> out;
  out.reserve(layout.boxes.size());
  std::map<std::string, std::size_t> ordinal;  // per prefix, for boxes without an index of their own
  const auto next = [&](const std::string& prefix) { return std::to_string(ordinal[prefix]++); };
  for (const ChartLayoutBox& b : layout.boxes) {
    const std::string side(axis_side(layout, b.axis));
    switch (b.kind) {
      case ChartBoxKind::plot_area: out.push_back("plotArea"); break;
      case ChartBoxKind::axis: out.push_back("axis:" + side); break;
      case ChartBoxKind::axis_title: out.push_back("axisTitle:" + side); break;
      case ChartBoxKind::tick_label: {
        const std::string prefix = "tick:" + side + ":";
        out.push_back(prefix + (b.point ? std::to_string(*b.point) : next(prefix)));
        break;
      }
      case ChartBoxKind::data_label:
        if (b.point && b.series) {
          out.push_back("label:dataLabel-" + std::to_string(*b.point) + "-" +
                        std::to_string(table_series(built, *b.series)));
        } else {
          out.push_back("label:" + next("label:"));
        }
        break;
      case ChartBoxKind::legend: out.push_back("legend"); break;
      case ChartBoxKind::legend_entry:
        out.push_back("legend:" + (b.series ? std::to_string(table_series(built, *b.series))
                                            : b.point ? std::to_string(*b.point) : next("legend:")));
        break;
      case ChartBoxKind::title: out.push_back("title"); break;
      case ChartBoxKind::subtitle: out.push_back("subtitle"); break;
      case ChartBoxKind::footnote: out.push_back("footnote"); break;
      case ChartBoxKind::trendline_label: out.push_back("trendline:" + next("trendline:")); break;
      case ChartBoxKind::bar:
      case ChartBoxKind::point:
        out.push_back("seg:" + std::to_string(b.point.value_or(0)) + ":" +
                      std::to_string(table_series(built, b.series.value_or(0))));
        break;
      case ChartBoxKind::text_box: out.push_back("textbox:" + b.ref + (is_text(b) ? ":text" : "")); break;
      case ChartBoxKind::annotation: out.push_back("annotation:" + b.ref); break;
      case ChartBoxKind::annotation_label: out.push_back("annotation:" + b.ref + ":label"); break;
    }
  }
  return out;
}

// What a box is, in words: singular and plural.
struct Noun {
  std::string_view one, many;
  bool operator==(const Noun&) const = default;
  auto operator<=>(const Noun&) const = default;
};
Noun noun_of(const ChartLayoutBox& b) {
  if (b.kind == ChartBoxKind::tick_label) {
    for (const TickNoun& t : kTickNouns)
      if (t.axis == b.axis) return {t.noun, t.plural};
  }
  const BoxKindInfo& info = info_of(b.kind);
  return {info.noun, info.plural};
}

// ---- Collisions ---------------------------------------------------------------------------

double overlap_area(const ChartRect& a, const ChartRect& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > kOverlapSlack && h > kOverlapSlack ? w * h : 0.0;
}

struct Overlap {
  std::size_t a = 0, b = 0;
  double area = 0;
};

// Whether two boxes are parts of one thing the page drew (a text box's area and its text, an
// annotation's pieces and its label).
bool same_owner(const ChartLayoutBox& a, const ChartLayoutBox& b) {
  if (a.ref.empty() || a.ref != b.ref) return false;
  const auto group = [](ChartBoxKind k) {
    return k == ChartBoxKind::text_box ? 1 : k == ChartBoxKind::annotation || k == ChartBoxKind::annotation_label ? 2 : 0;
  };
  return group(a.kind) != 0 && group(a.kind) == group(b.kind);
}

// Whether two boxes count as colliding when they overlap: two texts; a text box's area or an
// annotation's piece over a text or another callout that is not its own; a text box or an
// annotation label over a bar or a point. A data label in its own bar is where it belongs, and
// marks may touch marks.
bool may_collide(const ChartLayoutBox& a, const ChartLayoutBox& b) {
  if (same_owner(a, b)) return false;
  if (is_text(a) && is_text(b)) return true;
  if ((is_overlay_area(a) && (is_text(b) || is_overlay_area(b))) || (is_overlay_area(b) && is_text(a))) return true;
  const auto covers_data = [](const ChartLayoutBox& over, const ChartLayoutBox& mark) {
    return is_mark(mark) && ((over.kind == ChartBoxKind::text_box && !is_text(over)) ||
                             over.kind == ChartBoxKind::annotation_label);
  };
  return covers_data(a, b) || covers_data(b, a);
}

bool takes_part(const ChartLayoutBox& b) { return is_text(b) || is_overlay_area(b) || is_mark(b); }

// What a box covers when collisions and the canvas's edges are judged: a text's ink where it
// was measured (the gaps between its lines and the space around its glyphs touch nothing),
// else its box. For a turned text this is the upright box around its turned ink: the canvas's
// edges are met first by a corner of the ink, so its cuts are exact, and it is where to look
// for collisions, which are then judged on the turned ink itself (ink_overlap).
const ChartRect& judged(const ChartLayoutBox& b) { return is_text(b) && !b.ink.empty() ? b.ink : b.box; }

// What a box covers as a convex outline, in order around it: a turned text's ink as drawn,
// else the corners of its judged box.
using Outline = std::array<render::ChartPoint, 4>;
Outline outline_of(const ChartLayoutBox& b) {
  if (is_text(b) && !b.ink.empty() && b.turned_ink) return *b.turned_ink;
  const ChartRect& r = judged(b);
  return {{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}};
}

// Whether two outlines share more than the slack across each of their edges' directions: the
// separating-axis test, which for two upright boxes is overlap_area's test in x and in y. An
// outline is a box mapped by its text's transform, so its opposite edges are parallel and its
// first two edges give both of its directions.
bool outlines_meet(const Outline& a, const Outline& b) {
  const auto meet_across_edges_of = [&](const Outline& o) {
    for (std::size_t i = 0; i < 2; ++i) {
      const render::ChartPoint& p = o[i];
      const render::ChartPoint& q = o[i + 1];
      const double len = std::hypot(q.x - p.x, q.y - p.y);
      if (!(len > 0)) continue;
      const double nx = (p.y - q.y) / len, ny = (q.x - p.x) / len;
      const auto project = [&](const Outline& s) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const render::ChartPoint& c : s) {
          const double t = c.x * nx + c.y * ny;
          lo = std::min(lo, t), hi = std::max(hi, t);
        }
        return std::pair{lo, hi};
      };
      const auto [alo, ahi] = project(a);
      const auto [blo, bhi] = project(b);
      if (!(std::min(ahi, bhi) - std::max(alo, blo) > kOverlapSlack)) return false;
    }
    return true;
  };
  return meet_across_edges_of(a) && meet_across_edges_of(b);
}

// The area two convex outlines share: the one clipped by each edge of the other in turn.
double shared_area(const Outline& a, const Outline& b) {
  // The side of the line p -> q a point lies on, signed the same for every edge of b.
  double turn = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const render::ChartPoint& p = b[i];
    const render::ChartPoint& q = b[(i + 1) % b.size()];
    turn += p.x * q.y - q.x * p.y;
  }
  const double sign = turn < 0 ? -1.0 : 1.0;
  std::vector<render::ChartPoint> poly(a.begin(), a.end()), next;
  for (std::size_t i = 0; i < b.size() && !poly.empty(); ++i) {
    const render::ChartPoint& p = b[i];
    const render::ChartPoint& q = b[(i + 1) % b.size()];
    const auto side = [&](const render::ChartPoint& c) {
      return sign * ((q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x));
    };
    next.clear();
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const render::ChartPoint& u = poly[k];
      const render::ChartPoint& v = poly[(k + 1) % poly.size()];
      const double su = side(u), sv = side(v);
      if (su >= 0) next.push_back(u);
      if ((su >= 0) != (sv >= 0)) {
        const double t = su / (su - sv);
        next.push_back({u.x + t * (v.x - u.x), u.y + t * (v.y - u.y)});
      }
    }
    std::swap(poly, next);
  }
  double twice = 0;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const render::ChartPoint& u = poly[k];
    const render::ChartPoint& v = poly[(k + 1) % poly.size()];
    twice += u.x * v.y - v.x * u.y;
  }
  return std::abs(twice) / 2;
}

// What two boxes share when collisions are judged: the overlap of their judged boxes, and where
// a text is turned, of what its ink covers as drawn, the upright boxes serving as the quick
// first test. The upright boxes around two turned labels side by side overlap widely where
// their ink lies clear.
double ink_overlap(const ChartLayoutBox& a, const ChartLayoutBox& b) {
  const double upright = overlap_area(judged(a), judged(b));
  if (!(upright > 0)) return 0;
  const bool turned = (is_text(a) && !a.ink.empty() && a.turned_ink) || (is_text(b) && !b.ink.empty() && b.turned_ink);
  if (!turned) return upright;
  const Outline oa = outline_of(a), ob = outline_of(b);
  if (!outlines_meet(oa, ob)) return 0;
  const double area = shared_area(oa, ob);
  return area > 0 ? area : 0;
}

// Neighbouring category labels are judged as the renderer's label fit judges them: their ink
// collides when it comes closer than the gap the fit keeps between labels' ink (kLabelInkGap of
// their size), where other texts may share up to kOverlapSlack. So labels drawn whole that the fit
// would have thinned for want of room count as colliding. Their size is taken from the line height
// of their box (upright or quarter-turned); labels turned otherwise are judged as other texts.
// The farthest apart two boxes may lie along the sweep and still be judged colliding.
constexpr double kNearestReach = 2.0;

bool neighbour_labels(const ChartLayoutBox& a, const ChartLayoutBox& b) {
  const auto label = [](const ChartLayoutBox& x) {
    return x.kind == ChartBoxKind::tick_label && x.axis == ChartAxisId::category && is_text(x) && !x.ink.empty() &&
           !x.turned_ink;
  };
  return label(a) && label(b) && a.axis == b.axis;
}

double label_ink_gap(const ChartLayoutBox& b) {
  const double lines = static_cast<double>(std::max<std::size_t>(std::count(b.text.begin(), b.text.end(), '\n') + 1, 1));
  return render::kLabelInkGap * std::min(b.box.width(), b.box.height()) / (render::kLabelLine * lines);
}

// How near two neighbouring labels' ink comes where they share a band: the overlap along the band
// (positive), or nothing when they are clear by the fit's gap.
std::optional<double> labels_too_near(const ChartLayoutBox& a, const ChartLayoutBox& b) {
  const double gap = std::min(std::max(label_ink_gap(a), label_ink_gap(b)), kNearestReach);
  const double w = std::min(a.ink.x1, b.ink.x1) - std::max(a.ink.x0, b.ink.x0);
  const double h = std::min(a.ink.y1, b.ink.y1) - std::max(a.ink.y0, b.ink.y0);
  if ((w > kOverlapSlack && h > -gap) || (h > kOverlapSlack && w > -gap)) return std::max(w, 0.0) * std::max(h, 0.0);
  return std::nullopt;
}

// The two nouns of a collision in the order its group names them.
std::pair<Noun, Noun> noun_pair(Noun a, Noun b) {
  if (b.many < a.many) std::swap(a, b);
  return {a, b};
}

// The colliding pairs, each once (a before b in drawing order), found by a sweep along the axis
// on which the boxes are sparser, for each pair of the nouns of the boxes up to `limit` pairs: a
// picture of thousands of texts drawn over one another has millions, and what it needs said is
// which of them collide. Each pair of nouns also stops after `examined` candidates, so boxes that
// meet along the sweep but not across it cost a bounded time.
struct Collisions {
  std::vector<Overlap> pairs;
  std::vector<std::pair<Noun, Noun>> capped;  // more pairs of these nouns collide than were counted
  bool capped_for(const std::pair<Noun, Noun>& nouns) const {
    return std::find(capped.begin(), capped.end(), nouns) != capped.end();
  }
};

Collisions collisions(const render::ChartLayout& layout, std::size_t limit = kCollisionsCounted,
                      std::size_t examined = kCandidatesExamined) {
  // The boxes taking part, by noun, with what kinds of box each noun holds.
  struct Members {
    Noun noun;
    std::vector<std::size_t> boxes;
    bool text = false, overlay = false, mark = false, covers = false;
  };
  std::vector<Members> groups;
  double along_x = 0, along_y = 0;
  ChartRect span;
  bool any = false;
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    const ChartLayoutBox& b = layout.boxes[i];
    if (!takes_part(b) || judged(b).empty()) continue;
    const ChartRect& r = judged(b);
    span = !any ? r
                : ChartRect{std::min(span.x0, r.x0), std::min(span.y0, r.y0), std::max(span.x1, r.x1),
                            std::max(span.y1, r.y1)};
    any = true;
    along_x += r.width(), along_y += r.height();
    const Noun noun = noun_of(b);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Members& m) { return m.noun == noun; });
    if (g == groups.end()) g = groups.insert(groups.end(), Members{noun, {}});
    g->boxes.push_back(i);
    g->text = g->text || is_text(b);
    g->overlay = g->overlay || is_overlay_area(b);
    g->mark = g->mark || is_mark(b);
    g->covers = g->covers || (b.kind == ChartBoxKind::text_box && !is_text(b)) ||
                b.kind == ChartBoxKind::annotation_label;
  }
  // How many boxes a box's extent meets on average, along each axis: sweep the lesser.
  const bool by_x = along_x / std::max(span.width(), 1.0) <= along_y / std::max(span.height(), 1.0);
  const auto lo = [&](std::size_t i) { return by_x ? judged(layout.boxes[i]).x0 : judged(layout.boxes[i]).y0; };
  const auto hi = [&](std::size_t i) { return by_x ? judged(layout.boxes[i]).x1 : judged(layout.boxes[i]).y1; };
  for (Members& g : groups) {
    std::sort(g.boxes.begin(), g.boxes.end(), [&](std::size_t a, std::size_t b) {
      const double pa = lo(a), pb = lo(b);
      return pa < pb || (pa == pb && a < b);
    });
  }
  // Whether any box of one noun may collide with any of the other (may_collide, by noun).
  const auto may_meet = [](const Members& a, const Members& b) {
    return (a.text && b.text) || (a.overlay && (b.text || b.overlay)) || (b.overlay && a.text) ||
           (a.covers && b.mark) || (b.covers && a.mark);
  };
  Collisions out;
  for (std::size_t ga = 0; ga < groups.size(); ++ga) {
    for (std::size_t gb = ga; gb < groups.size(); ++gb) {
      const Members& A = groups[ga];
      const Members& B = groups[gb];
      if (!may_meet(A, B)) continue;
      std::size_t counted = 0, tried = 0;
      bool stopped = false;
      // One candidate: a starts no later than b along the sweep.
      const auto visit = [&](std::size_t a, std::size_t b) {
        if (++tried > examined) return !(stopped = true);
        const ChartLayoutBox& ba = layout.boxes[a];
        const ChartLayoutBox& bb = layout.boxes[b];
        if (!may_collide(ba, bb)) return true;
        double area = ink_overlap(ba, bb);
        if (!(area > 0) && neighbour_labels(ba, bb)) {
          const std::optional<double> near = labels_too_near(ba, bb);
          if (!near) return true;
          area = *near;
        } else if (!(area > 0)) {
          return true;
        }
        if (counted == limit) return !(stopped = true);
        ++counted;
        out.pairs.push_back({std::min(a, b), std::max(a, b), area});
        return true;
      };
      if (ga == gb) {
        for (std::size_t i = 0; i < A.boxes.size() && !stopped; ++i)
          for (std::size_t j = i + 1; j < A.boxes.size() && !stopped; ++j) {
            if (lo(A.boxes[j]) >= hi(A.boxes[i]) + kNearestReach) break;
            visit(A.boxes[i], A.boxes[j]);
          }
      } else {
        // Each pair once: from the one that starts first along the sweep (ties from A).
        const auto sweep = [&](const Members& first, const Members& second, bool ties) {
          std::size_t from = 0;
          for (std::size_t i = 0; i < first.boxes.size() && !stopped; ++i) {
            const std::size_t a = first.boxes[i];
            while (from < second.boxes.size() &&
                   (ties ? lo(second.boxes[from]) < lo(a) : lo(second.boxes[from]) <= lo(a)))
              ++from;
            for (std::size_t j = from; j < second.boxes.size() && !stopped; ++j) {
              if (lo(second.boxes[j]) >= hi(a) + kNearestReach) break;
              visit(a, second.boxes[j]);
            }
          }
        };
        sweep(A, B, true);
        sweep(B, A, false);
      }
      if (stopped && counted > 0) out.capped.push_back(noun_pair(A.noun, B.noun));
    }
  }
  std::sort(out.pairs.begin(), out.pairs.end(),
            [](const Overlap& x, const Overlap& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); });
  return out;
}

std::size_t line_count(const std::string& text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool too_small(const ChartLayoutBox& b) {
  return is_text(b) && b.box.height() / static_cast<double>(line_count(b.text)) < kReadableLineHeight;
}
// Too small to read, or holding characters drawn as empty boxes.
bool unreadable(const ChartLayoutBox& b) { return too_small(b) || (is_text(b) && b.unmapped > 0); }

// Series that draw nothing a reader can see: no value at all, or (pie and donut) no positive
// total; and, on the charts whose bars and points the drawing reports, a series of which no bar
// or point is in the picture, or a plot in which none is.
std::vector<std::string> degenerate_series(const ChartRecord& document, const ModelChart& built,
                                           const render::ChartLayout& layout) {
  const ChartTable& table = document.table;
  const std::string& type = document.type;
  std::vector<std::string> out;
  if (table.categories.empty()) {
    out.push_back("the chart has no categories");
    return out;
  }
  if (table.series.empty()) {
    out.push_back("the chart has no series");
    return out;
  }
  if ((type == "scatter" || type == "bubble") && table.series.size() < 2) {
    out.push_back(type + " needs an x series and a y series");
  }
  std::vector<bool> valueless(table.series.size(), false);
  for (std::size_t i = 0; i < table.series.size(); ++i) {
    const auto& s = table.series[i];
    std::size_t values = 0;
    double positive = 0;
    for (const auto& v : s.values) {
      values += v.has_value();
      if (v && std::isfinite(*v)) positive += std::abs(*v);  // a pie draws a negative value by its size
    }
    if (values == 0) {
      out.push_back("series \"" + s.name + "\" has no values");
      valueless[i] = true;
    } else if (chart_type_is_pie(type) && positive <= 0) {
      out.push_back("series \"" + s.name + "\" has no positive value to draw");
    }
  }
  if (chart_type_is_pie(type) || built.chart.series.empty()) return out;
  std::vector<bool> drawn(built.chart.series.size(), false);
  bool any = false;
  for (const ChartLayoutBox& b : layout.boxes) {
    if (!is_mark(b) || !b.series) continue;
    any = true;
    if (*b.series < drawn.size()) drawn[*b.series] = true;
  }
  const auto said = [&](std::size_t m) {
    const std::size_t t = table_series(built, m);
    return t < valueless.size() && valueless[t];
  };
  if (!any) {
    bool all_said = true;
    for (std::size_t m = 0; m < drawn.size(); ++m) all_said = all_said && said(m);
    if (!all_said) out.push_back("the plot is empty: no bar or point of any series is drawn");
    return out;
  }
  for (std::size_t m = 0; m < drawn.size(); ++m) {
    if (drawn[m] || said(m)) continue;
    const std::size_t t = table_series(built, m);
    const std::string name = t < table.series.size() ? table.series[t].name : built.chart.series[m].name;
    out.push_back("series \"" + name + "\" draws nothing: none of its bars or points is in the picture");
  }
  return out;
}

// ---- Free space ----------------------------------------------------------------------------

// Which pixels of the plot area hold ink, as an integral image: everything that is neither the
// chart's own background nor a light neutral grey (gridlines and the base line), and every box
// of a text, a callout or a data mark, whatever its colour.
class Occupancy {
 public:
  Occupancy(const Drawing& drawing, const ChartRecord& document) {
    const auto* plot = drawing.layout.find(ChartBoxKind::plot_area);
    if (!plot || plot->box.empty() || drawing.rgba.empty() || drawing.canvas_width == 0) return;
    sx_ = static_cast<double>(drawing.width) / drawing.canvas_width;
    sy_ = static_cast<double>(drawing.height) / drawing.canvas_height;
    area_ = plot->box;
    x0_ = clamp_px(area_.x0 * sx_, drawing.width), y0_ = clamp_px(area_.y0 * sy_, drawing.height);
    x1_ = clamp_px(area_.x1 * sx_, drawing.width), y1_ = clamp_px(area_.y1 * sy_, drawing.height);
    if (x1_ <= x0_ || y1_ <= y0_) return;
    std::vector<std::uint32_t> paper = {model::kOpaqueWhite};
    if (document.background_color)
      if (auto rgba = css_color_rgba(*document.background_color)) paper.push_back(*rgba);
    const std::size_t w = x1_ - x0_, h = y1_ - y0_;
    std::vector<std::uint8_t> ink(w * h, 0);
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* row = &drawing.rgba[((y0_ + y) * drawing.width + x0_) * 4];
      for (std::size_t x = 0; x < w; ++x) ink[y * w + x] = is_ink(row + 4 * x, paper) ? 1 : 0;
    }
    for (const ChartLayoutBox& b : drawing.layout.boxes) {
      if (!takes_part(b) && b.kind != ChartBoxKind::legend) continue;
      const std::size_t bx0 = clamp_px(b.box.x0 * sx_, drawing.width), bx1 = clamp_px(b.box.x1 * sx_, drawing.width);
      const std::size_t by0 = clamp_px(b.box.y0 * sy_, drawing.height), by1 = clamp_px(b.box.y1 * sy_, drawing.height);
      for (std::size_t y = std::max(by0, y0_); y < std::min(by1, y1_); ++y)
        for (std::size_t x = std::max(bx0, x0_); x < std::min(bx1, x1_); ++x) ink[(y - y0_) * w + (x - x0_)] = 1;
    }
    integral_.assign((w + 1) * (h + 1), 0);
    for (std::size_t y = 0; y < h; ++y) {
      std::uint32_t run = 0;
      for (std::size_t x = 0; x < w; ++x) {
        run += ink[y * w + x];
        integral_[(y + 1) * (w + 1) + x + 1] = integral_[y * (w + 1) + x + 1] + run;
      }
    }
    width_ = w;
  }
  bool usable() const { return width_ > 0; }
  const ChartRect& area() const { return area_; }
  // Ink pixels and all pixels of a canvas rectangle inside the plot area.
  std::pair<std::size_t, std::size_t> ink_in(const ChartRect& r) const {
    const std::size_t h = integral_.size() / (width_ + 1) - 1;
    const auto at = [&](double v, double s, std::size_t origin, std::size_t limit) {
      const double p = std::round(v * s) - static_cast<double>(origin);
      return static_cast<std::size_t>(std::clamp(p, 0.0, static_cast<double>(limit)));
    };
    const std::size_t ax = at(r.x0, sx_, x0_, width_), bx = at(r.x1, sx_, x0_, width_);
    const std::size_t ay = at(r.y0, sy_, y0_, h), by = at(r.y1, sy_, y0_, h);
    if (bx <= ax || by <= ay) return {0, 0};
    const std::size_t stride = width_ + 1;
    const std::size_t ink = integral_[by * stride + bx] + integral_[ay * stride + ax] - integral_[ay * stride + bx] -
                            integral_[by * stride + ax];
    return {ink, (bx - ax) * (by - ay)};
  }

 private:
  static std::size_t clamp_px(double v, std::uint32_t limit) {
    return static_cast<std::size_t>(std::clamp(std::round(v), 0.0, static_cast<double>(limit)));
  }
  static bool is_ink(const std::uint8_t* p, const std::vector<std::uint32_t>& paper) {
    for (const std::uint32_t c : paper) {
      if (std::abs(int(p[0]) - int(c & 0xff)) <= 24 && std::abs(int(p[1]) - int((c >> 8) & 0xff)) <= 24 &&
          std::abs(int(p[2]) - int((c >> 16) & 0xff)) <= 24)
        return false;
    }
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return !(hi - lo <= 8 && lo >= 0xB8);
  }
  ChartRect area_;
  double sx_ = 1, sy_ = 1;
  std::size_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, width_ = 0;
  std::vector<std::uint32_t> integral_;
};

// A grid of cells over the plot area, each free or not.
struct Grid {
  int cols = 0, rows = 0;
  double cell_w = 0, cell_h = 0;
  ChartRect area;
  std::vector<bool> free;  // row-major, top row first
  ChartRect cell(int c, int r, int w = 1, int h = 1) const {
    return {area.x0 + c * cell_w, area.y0 + r * cell_h, area.x0 + (c + w) * cell_w, area.y0 + (r + h) * cell_h};
  }
};

// Cells free of ink; a cell may hold a stray pixel in `tolerance` of its pixels.
Grid grid_of(const Occupancy& occupancy, int cols, int rows, double tolerance) {
  Grid g;
  g.cols = cols, g.rows = rows, g.area = occupancy.area();
  g.cell_w = g.area.width() / cols, g.cell_h = g.area.height() / rows;
  g.free.resize(static_cast<std::size_t>(cols * rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const auto [ink, all] = occupancy.ink_in(g.cell(c, r));
      g.free[static_cast<std::size_t>(r * cols + c)] = static_cast<double>(ink) <= tolerance * static_cast<double>(all);
    }
  }
  return g;
}

// The largest rectangle of free cells (histograms of free runs, a stack per row).
std::optional<ChartRect> largest_free(const Grid& g) {
  std::vector<int> height(static_cast<std::size_t>(g.cols), 0);
  double best = 0;
  ChartRect found;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.cols; ++c) height[c] = g.free[static_cast<std::size_t>(r * g.cols + c)] ? height[c] + 1 : 0;
    std::vector<int> stack;
    for (int c = 0; c <= g.cols; ++c) {
      const int h = c < g.cols ? height[c] : 0;
      while (!stack.empty() && height[stack.back()] >= h) {
        const int top = height[stack.back()];
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        const double area = (c - left) * g.cell_w * top * g.cell_h;
        if (top > 0 && area > best) best = area, found = g.cell(left, r - top + 1, c - left, top);
      }
      stack.push_back(c);
    }
  }
  if (!(best > 0)) return std::nullopt;
  return found;
}

// A free rectangle in canvas pixels, and where a text box goes to fill it.
Json free_rect_json(const ChartRect& r, const ChartRect& plot, double w, double h) {
  Json out = rect_json(r);
  out["normalized"] = normalized_json(r, w, h);
  out["inPlotArea"] = Json{{"leftXPercentage", ten_thousandth((r.x0 - plot.x0) / plot.width())},
                           {"topYPercentage", ten_thousandth((r.y0 - plot.y0) / plot.height())},
                           {"widthPercentage", ten_thousandth(r.width() / plot.width())},
                           {"heightPercentage", ten_thousandth(r.height() / plot.height())}};
  return out;
}

// The largest free rectangle of the plot area, on cells of about 8 canvas pixels.
Json largest_free_rect(const Occupancy& occupancy, const Drawing& drawing) {
  if (!occupancy.usable()) return nullptr;
  const ChartRect& area = occupancy.area();
  const int cols = std::clamp(static_cast<int>(std::round(area.width() / 8)), 4, 160);
  const int rows = std::clamp(static_cast<int>(std::round(area.height() / 8)), 4, 120);
  const auto rect = largest_free(grid_of(occupancy, cols, rows, 0.0));
  if (!rect) return nullptr;
  return free_rect_json(*rect, area, drawing.canvas_width, drawing.canvas_height);
}

// ---- Issues -------------------------------------------------------------------------------

std::string quoted(const std::string& text) {
  std::string one = text;
  std::replace(one.begin(), one.end(), '\n', ' ');
  const std::u32string u = base::to_utf32(one);
  if (u.size() > kQuoteChars) one = base::from_utf32(u.substr(0, kQuoteChars - 1)) + "\u2026";
  return "\"" + one + "\"";
}

std::string counted(std::size_t n, const Noun& noun) {
  return std::to_string(n) + " " + std::string(n == 1 ? noun.one : noun.many);
}

// The edges of the canvas a box runs past.
std::string edges_of(const ChartRect& r, double w, double h) {
  std::vector<std::string> edges;
  constexpr double e = 0.5;
  if (r.x0 < -e) edges.push_back("left");
  if (r.x1 > w + e) edges.push_back("right");
  if (r.y0 < -e) edges.push_back("top");
  if (r.y1 > h + e) edges.push_back("bottom");
  std::string out;
  for (std::size_t i = 0; i < edges.size(); ++i) out += (i == 0 ? "" : i + 1 == edges.size() ? " and " : ", ") + edges[i];
  return out + (edges.size() == 1 ? " edge" : " edges");
}

std::string px_text(double v) { return base::format_f64_shortest_fixed(tenth(v)); }

// The kinds of issue check_chart reports, each with its name in the answer and its weight
// (a group's severity: its kind's, more for prominent boxes).
enum class IssueKind : std::uint8_t { degenerate, clipped, collision, unreadable, misread };
struct IssueKindInfo {
  std::string_view name;
  int severity, prominent_severity;
};
constexpr IssueKindInfo kIssueKinds[] = {
    {"degenerate", 100, 100},
    {"clipped", 70, 90},
    {"collision", 60, 85},
    {"unreadable", 50, 50},
    {"misread", 80, 80},
};
const IssueKindInfo& info_of(IssueKind kind) { return kIssueKinds[static_cast<std::size_t>(kind)]; }

// How a box is clipped: cut by the canvas's edge, larger than its room (running over the plot),
// left out (legend entries that found no room), or, for a bar, cut by the plot area's edge where
// its value lies past the value axis's range. How a text is unreadable: too small, or drawn with
// empty boxes for characters no installed font maps, or (pie slices) too thin to tell apart.
// How numbers misread: ticks of different values written alike, a value that is not zero
// written as zero, a label that reads as another number (a scale's letter on a number it did
// not divide).
// A bridge's column whose cell its role contradicts misreads too: a step that holds the running
// total before it (drawn at twice that total), a total drawn at another number than its cell.
enum class Variant : std::uint8_t {
  none, cut, room, left_out, small, unmapped, plot_edge, thin, alike, zero, other_number, total_as_step,
  total_off_cell
};

// What the issues of one group share: their kind, the nouns of the boxes involved (one, or the
// two of a collision, in order), the variant, and for degenerate series the case itself.
struct GroupKey {
  IssueKind kind = IssueKind::degenerate;
  Noun a, b;
  Variant variant = Variant::none;
  std::size_t ordinal = 0;
  auto operator<=>(const GroupKey&) const = default;
};

struct Group {
  GroupKey key;
  int severity = 0;
  std::size_t order = 0;  // first seen
  std::size_t count = 0;
  std::vector<std::size_t> members;  // boxes involved (same-kind collisions count boxes)
  std::string first;                 // the summary's tail, from the first case
  std::vector<std::string> regions;  // ids of the first case
};

class Issues {
 public:
  Group& group(const GroupKey& key, bool prominent) {
    auto [it, fresh] = index_.try_emplace(key, groups_.size());
    if (fresh) {
      const IssueKindInfo& info = info_of(key.kind);
      groups_.push_back(Group{key, prominent ? info.prominent_severity : info.severity, groups_.size(), 0, {}, {}, {}});
    }
    return groups_[it->second];
  }
  std::vector<Group> sorted() && {
    std::stable_sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) {
      if (a.severity != b.severity) return a.severity > b.severity;
      if (a.count != b.count) return a.count > b.count;
      return a.order < b.order;
    });
    return std::move(groups_);
  }

 private:
  std::vector<Group> groups_;
  std::map<GroupKey, std::size_t> index_;
};

std::string described(const ChartLayoutBox& b, const std::string& id) {
  return is_text(b) ? quoted(b.text) + " (" + id + ")" : id;
}

std::string group_summary(const Group& g, const render::ChartLayout& layout, bool capped) {
  const GroupKey& k = g.key;
  switch (k.kind) {
    case IssueKind::degenerate: return g.first;
    case IssueKind::collision: {
      const std::string overlaps = std::to_string(g.count) + (capped ? " or more" : "") + " overlap" +
                                   (g.count == 1 && !capped ? "" : "s");
      if (k.a == k.b) {
        std::vector<std::size_t> boxes = g.members;
        std::sort(boxes.begin(), boxes.end());
        boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
        const Noun noun = noun_of(layout.boxes[g.members.front()]);
        const std::string boxes_said = capped ? std::to_string(boxes.size()) + " or more " + std::string(noun.many)
                                              : counted(boxes.size(), noun);
        return boxes_said + " collide (" + overlaps + "); first: " + g.first;
      }
      return overlaps + " of " + std::string(k.a.many) + " with " + std::string(k.b.many) + "; first: " + g.first;
    }
    case IssueKind::clipped:
      switch (k.variant) {
        case Variant::left_out: return counted(g.count, k.a) + " left out for want of room; first left out: " + g.first;
        case Variant::cut: return counted(g.count, k.a) + " cut by the canvas edge; first: " + g.first;
        case Variant::plot_edge:
          return counted(g.count, k.a) +
                 " cut by the plot area's edge (a value lies past the value axis's range, so the bar is not drawn to "
                 "scale); first: " + g.first;
        default: return counted(g.count, k.a) + " larger than their room; first: " + g.first;
      }
    case IssueKind::misread:
      if (k.variant == Variant::alike)
        return counted(g.count, k.a) + " read like another of the same axis though their values differ; first: " +
               g.first;
      if (k.variant == Variant::zero) return counted(g.count, k.a) + " read as 0 for values that are not; first: " + g.first;
      if (k.variant == Variant::total_as_step || k.variant == Variant::total_off_cell) return g.first;
      return counted(g.count, k.a) + " read as another number than their value; first: " + g.first;
    case IssueKind::unreadable:
      if (k.variant == Variant::thin)
        return counted(g.count, k.a) + " under " + px_text(kReadableSliceArc) +
               " px along the rim, too thin to tell apart; first: " + g.first;
      if (k.variant == Variant::unmapped)
        return counted(g.count, k.a) + " with characters no installed font has, drawn as empty boxes; first: " +
               g.first;
      return counted(g.count, k.a) + " under " + px_text(kReadableLineHeight) + " px a line; first: " + g.first;
  }
  return g.first;
}

// Whether a text larger than its room runs over the plot area: past its room into empty margin
// it hides nothing, and where it meets another text that is a collision of its own.
bool runs_over_plot(const ChartLayoutBox& b, const render::ChartLayout& layout) {
  if (!b.overflows) return false;
  const ChartLayoutBox* plot = layout.find(ChartBoxKind::plot_area);
  if (plot == nullptr || plot->box.empty()) return false;
  const ChartRect& r = judged(b);
  const ChartRect& p = plot->box;
  const ChartRect& room = b.room;
  // The parts of the text outside its room, each a strip along one side.
  const ChartRect strips[] = {{r.x0, r.y0, std::min(r.x1, room.x0), r.y1},
                              {std::max(r.x0, room.x1), r.y0, r.x1, r.y1},
                              {r.x0, r.y0, r.x1, std::min(r.y1, room.y0)},
                              {r.x0, std::max(r.y0, room.y1), r.x1, r.y1}};
  for (const ChartRect& strip : strips)
    if (!strip.empty() && overlap_area(strip, p) > 0) return true;
  return false;
}

// The legend entries a legend drew, and the names of those it left out (at most `most`): series,
// or the categories of the legends that list points.
struct LegendLeftOut {
  std::size_t shown = 0;
  std::vector<std::string> names;
};
LegendLeftOut legend_left_out_names(const ChartRecord& document, const ModelChart& built,
                                    const render::ChartLayout& layout, std::size_t most) {
  LegendLeftOut out;
  bool of_points = chart_type_is_pie(document.type);
  for (const ChartLayoutBox& b : layout.boxes) {
    if (b.kind != ChartBoxKind::legend_entry || !is_text(b)) continue;
    ++out.shown;
    of_points = of_points || (!b.series && b.point);
  }
  const std::size_t end = out.shown + layout.legend_entries_left_out;
  for (std::size_t k = out.shown; k < end && out.names.size() < most; ++k) {
    if (of_points) {
      if (k >= document.table.categories.size()) break;
      out.names.push_back(document.table.categories[k]);
    } else {
      if (k >= built.chart.series.size()) break;
      const std::size_t t = table_series(built, k);
      out.names.push_back(t < document.table.series.size() ? document.table.series[t].name
                                                           : built.chart.series[k].name);
    }
  }
  return out;
}

// What a count of overlaps says when it stopped for some pairs of nouns.
std::string counting_stopped(const Collisions& found) {
  std::string which;
  for (std::size_t i = 0; i < found.capped.size(); ++i) {
    const auto& [a, b] = found.capped[i];
    which += (i == 0 ? "" : i + 1 == found.capped.size() ? " and " : ", ") + std::string(a.many) + " with " +
             std::string(b.many);
  }
  return "counts at most " + std::to_string(kCollisionsCounted) +
         " overlapping pairs of each kind of box with each: more pairs of " + which + " overlap than were counted";
}

}  // namespace

Json chart_check_report(const Json& document, const Drawing& drawing) {
  return chart_check_report(chart_record_of(document), drawing);
}

namespace {

// How many category labels a drawing drew of how many categories, and how many of them were
// shortened.
struct CategoryLabelCount {
  std::size_t drawn = 0, total = 0, shortened = 0;
  std::uint32_t every = 1;
};
std::optional<CategoryLabelCount> category_label_count(const render::ChartLayout& layout) {
  if (!layout.category_axis) return std::nullopt;
  CategoryLabelCount out;
  out.total = layout.category_axis->bands.size();
  out.every = std::max<std::uint32_t>(layout.category_labels_every, 1);
  for (const ChartLayoutBox& b : layout.boxes) {
    if (b.kind != ChartBoxKind::tick_label || b.axis != ChartAxisId::category || !is_text(b)) continue;
    ++out.drawn;
    if (!b.point || *b.point >= out.total) continue;
    std::string text = b.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::string& name = layout.category_axis->bands[*b.point].label;
    if (text != name && text.find("\u2026") != std::string::npos && name.find(text) == std::string::npos)
      ++out.shortened;
  }
  return out;
}

std::string ordinal(std::uint32_t n) {
  const std::string_view suffix = n % 100 >= 11 && n % 100 <= 13 ? "th"
                                  : n % 10 == 1                  ? "st"
                                  : n % 10 == 2                  ? "nd"
                                  : n % 10 == 3                  ? "rd"
                                                                 : "th";
  return std::to_string(n) + std::string(suffix);
}

// Labels thinned for want of room, after `subject` ("label", "category label is"): "only every
// 2nd label drawn for want of room (20 of 40)".
std::string thinned_text(const render::ChartLayout& layout, std::string_view subject) {
  std::string out = "only every " + ordinal(layout.category_labels_every) + " " + std::string(subject) +
                    " drawn for want of room";
  if (const auto n = category_label_count(layout); n && n->total > 0)
    out += " (" + std::to_string(n->drawn) + " of " + std::to_string(n->total) + ")";
  return out;
}

}  // namespace

std::optional<std::string> category_label_fit_note(const ChartRecord& document, const render::ChartLayout& layout) {
  using render::ChartLabelFitDrawn;
  const std::optional<std::string>& asked = document.bottom.overflow_strategy;
  if (!asked || *asked == "automatic" || layout.category_labels_drawn == ChartLabelFitDrawn::none) return std::nullopt;
  const ChartLabelFitDrawn wanted = *asked == "rotation"      ? ChartLabelFitDrawn::turned
                                    : *asked == "alternating" ? ChartLabelFitDrawn::staggered
                                    : *asked == "wrap"        ? ChartLabelFitDrawn::wrapped
                                                              : ChartLabelFitDrawn::flat;
  const ChartLabelFitDrawn drawn = layout.category_labels_drawn;
  const bool thinned = layout.category_labels_every > 1;
  if (thinned || layout.category_labels_shortened) {
    // Drawn in part or shortened: said whatever fit was drawn.
  } else if (drawn == wanted || (wanted == ChartLabelFitDrawn::wrapped && drawn == ChartLabelFitDrawn::flat)) {
    // As asked, or wrapping where needed on labels that fit level and whole: nothing fell back.
    // (Turns and rows asked for are drawn whenever the axis can draw them, so labels level
    // then are a fit the axis does not draw.)
    return std::nullopt;
  }
  std::string how;
  switch (drawn) {
    case ChartLabelFitDrawn::none:
    case ChartLabelFitDrawn::flat: how = "drawn level"; break;
    case ChartLabelFitDrawn::wrapped: how = "wrapped onto more lines"; break;
    case ChartLabelFitDrawn::turned:
      how = "turned by " + base::format_f64_shortest_fixed(std::round(std::abs(layout.category_label_angle))) +
            "\u00b0";
      break;
    case ChartLabelFitDrawn::staggered: how = "set in two alternating rows"; break;
  }
  if (thinned) how += ", " + thinned_text(layout, "label");
  if (layout.category_labels_shortened) how += ", some shortened with \u201c\u2026\u201d";
  return "overflowStrategy \"" + *asked + "\" did not fit the category labels as asked: they were " + how;
}

namespace {

// check_chart's word on the category labels: a fit that fell back, and labels left out or
// shortened for want of room whatever fit was asked for.
std::optional<std::string> category_labels_note(const ChartRecord& document, const render::ChartLayout& layout) {
  if (auto fit = category_label_fit_note(document, layout)) return fit;
  const bool thinned = layout.category_labels_every > 1;
  if (!thinned && !layout.category_labels_shortened) return std::nullopt;
  std::string note = thinned ? thinned_text(layout, "category label is") : "some category labels are";
  if (layout.category_labels_shortened) note += std::string(thinned ? ", some" : "") + " shortened with \u201c\u2026\u201d";
  return note;
}

// How many boxes check_chart counts as clipped and as unreadable.
struct BoxIssueCounts {
  std::size_t clipped = 0, unreadable = 0;
};

// Each box's own issues: a box cut by the plot's edge, a text clipped or running over the plot,
// a text too small or drawn as empty boxes.
BoxIssueCounts add_box_issues(const render::ChartLayout& layout, const std::vector<std::string>& ids, double w,
                              double h, Issues& issues) {
  BoxIssueCounts counts;
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    const ChartLayoutBox& b = layout.boxes[i];
    if (b.cut_by_plot) {
      ++counts.clipped;
      Group& g = issues.group({IssueKind::clipped, noun_of(b), {}, Variant::plot_edge}, true);
      if (g.count++ == 0) {
        g.first = ids[i] + (b.value ? ", standing at " + chart_value_said(*b.value) : std::string());
        g.regions = {ids[i]};
      }
      g.members.push_back(i);
    }
    if (!is_text(b)) continue;
    const Noun noun = noun_of(b);
    const bool prominent = info_of(b.kind).prominent;
    if (b.clipped || runs_over_plot(b, layout)) {
      ++counts.clipped;
      Group& g = issues.group({IssueKind::clipped, noun, {}, b.clipped ? Variant::cut : Variant::room}, prominent);
      if (g.count++ == 0) {
        g.first = described(b, ids[i]) + (b.clipped ? " at the " + edges_of(judged(b), w, h)
                                                     : ", " + px_text(b.box.width()) + " x " + px_text(b.box.height()) +
                                                           " px in a room of " + px_text(b.room.width()) + " x " +
                                                           px_text(b.room.height()) + " px");
        g.regions = {ids[i]};
      }
      g.members.push_back(i);
    }
    if (unreadable(b)) {
      ++counts.unreadable;
      const bool small = too_small(b);
      Group& g = issues.group({IssueKind::unreadable, noun, {}, small ? Variant::small : Variant::unmapped}, false);
      if (g.count++ == 0) {
        g.first = described(b, ids[i]) +
                  (small ? ", " + px_text(b.box.height() / static_cast<double>(line_count(b.text))) + " px a line"
                         : ", " + std::to_string(b.unmapped) + " character" + (b.unmapped == 1 ? "" : "s"));
        g.regions = {ids[i]};
      }
      g.members.push_back(i);
    }
  }
  return counts;
}

// The legend entries left out for want of room, as one group of clipped entries named by the
// first of them.
void add_legend_left_out(const ChartRecord& document, const ModelChart& built, const render::ChartLayout& layout,
                         Issues& issues) {
  const BoxKindInfo& entry = info_of(ChartBoxKind::legend_entry);
  Group& g = issues.group({IssueKind::clipped, {entry.noun, entry.plural}, {}, Variant::left_out}, entry.prominent);
  g.count += layout.legend_entries_left_out;
  const LegendLeftOut left = legend_left_out_names(document, built, layout, 1);
  g.first = left.names.empty() ? "entry " + std::to_string(left.shown + 1) : quoted(left.names.front());
  if (layout.find(ChartBoxKind::legend)) g.regions = {"legend"};
}

// The overlapping pairs, grouped by their two nouns (in the order noun_pair gives them).
void add_collisions(const render::ChartLayout& layout, const Collisions& found, const std::vector<std::string>& ids,
                    Issues& issues) {
  for (const Overlap& o : found.pairs) {
    const ChartLayoutBox& a = layout.boxes[o.a];
    const ChartLayoutBox& b = layout.boxes[o.b];
    const Noun na = noun_of(a), nb = noun_of(b);
    const bool swap = nb.many < na.many;
    const auto [first_noun, second_noun] = noun_pair(na, nb);
    Group& g = issues.group({IssueKind::collision, first_noun, second_noun}, info_of(a.kind).prominent || info_of(b.kind).prominent);
    if (g.count++ == 0) {
      const std::size_t first = swap ? o.b : o.a, second = swap ? o.a : o.b;
      g.first = described(layout.boxes[first], ids[first]) + " with " + described(layout.boxes[second], ids[second]) +
                ", " + px_text(o.area) + " px\u00b2";
      g.regions = {ids[first], ids[second]};
    }
    g.members.push_back(o.a);
    g.members.push_back(o.b);
  }
}

// Numbers that read wrong: tick labels of one value axis written alike (every tick stands at its
// own value), and ticks, data labels and the labels of lines at a value whose number is not
// their value as their format writes it (zero for a value that is not, or more than twice or
// under half of it: a scale's letter on an undivided number, a share multiplied twice). A label
// with a text of its own is not a number.
std::size_t add_misread_numbers(const ChartRecord& document, const ModelChart& built,
                                const render::ChartLayout& layout, const std::vector<std::string>& ids,
                                Issues& issues) {
  std::size_t count = 0;
  std::map<std::pair<ChartAxisId, std::string>, std::size_t> ticks;
  // A number that reads as another: 0 for one that is not, or more than twice or under half of it.
  const auto misread_as = [&](std::size_t i, const ChartNumberFormat& format, double value) {
    const ChartLayoutBox& b = layout.boxes[i];
    if (value == 0 || !std::isfinite(value)) return;
    const std::optional<double> read = chart_number_read(format, b.text);
    if (!read) return;
    const double ratio = *read / value;
    const Variant variant = *read == 0 ? Variant::zero : ratio > 2 || ratio < 0.5 ? Variant::other_number : Variant::none;
    if (variant == Variant::none) return;
    ++count;
    Group& g = issues.group({IssueKind::misread, noun_of(b), {}, variant}, true);
    if (g.count++ == 0) {
      g.first = described(b, ids[i]) + " for the value " + chart_value_said(value);
      g.regions = {ids[i]};
    }
    g.members.push_back(i);
  };
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    const ChartLayoutBox& b = layout.boxes[i];
    if (!is_text(b)) continue;
    if (b.kind == ChartBoxKind::annotation_label) {
      // A line's own number, as its axis writes it.
      for (const ChartAnnotation& a : document.annotations) {
        if (a.id != b.ref || a.kind != "horizontalLine" || !a.value || (a.label && !base::trim(*a.label).empty()))
          continue;
        misread_as(i, chart_axis_number_format(document, a.secondary_range), *a.value);
      }
      continue;
    }
    if (b.kind == ChartBoxKind::tick_label && b.axis != ChartAxisId::category) {
      const auto [first, fresh] = ticks.try_emplace({b.axis, b.text}, i);
      if (fresh) {
        // A tick stands at a step of its axis: the one nearest its centre.
        const render::ChartValueAxis* axis = layout.value_axis(b.axis);
        const bool secondary = b.axis == ChartAxisId::secondary;
        if (axis && !axis->log && axis->major_unit > 0) {
          const double centre = axis->horizontal ? (b.box.x0 + b.box.x1) / 2 : (b.box.y0 + b.box.y1) / 2;
          if (auto at = axis->value_at(centre)) {
            const double step = std::round((*at - axis->minimum) / axis->major_unit);
            const double value = axis->minimum + step * axis->major_unit;
            const ChartNumberFormat format = b.axis == ChartAxisId::x_value ? chart_default_number_format()
                                                                            : chart_axis_number_format(document, secondary);
            if (std::fabs(value) > 1e-9 * axis->major_unit) misread_as(i, format, value);
          }
        }
        continue;
      }
      ++count;
      Group& g = issues.group({IssueKind::misread, noun_of(b), {}, Variant::alike}, true);
      if (g.count++ == 0) {
        g.first = described(layout.boxes[first->second], ids[first->second]) + " and " + described(b, ids[i]);
        g.regions = {ids[first->second], ids[i]};
      }
      g.members.push_back(i);
      continue;
    }
    if (b.kind != ChartBoxKind::data_label || !b.series || !b.point || *b.series >= built.chart.series.size()) continue;
    const model::ChartSeries& series = built.chart.series[*b.series];
    // A label's own text (dataLabelTexts, a point's name) is not a number; the page's own
    // texts of a 100 % area's values are.
    if (*b.point < series.label_texts.size() && series.label_texts[*b.point] && document.type != "stackedArea100")
      continue;
    // A label of other parts than the value (a share, a name) is not read as the value.
    if (!model::series_labels_show_value_only(built.chart, series)) continue;
    if (*b.point >= series.values.size() || !series.values[*b.point]) continue;
    // A 100 % area draws shares and labels them with the values the table holds.
    std::optional<double> value = series.values[*b.point];
    if (document.type == "stackedArea100") {
      const std::size_t row = *b.series < built.drawn.size() ? built.drawn[*b.series] : document.table.series.size();
      value = row < document.table.series.size() && *b.point < document.table.series[row].values.size()
                  ? document.table.series[row].values[*b.point]
                  : std::nullopt;
    }
    if (value) misread_as(i, chart_label_number_format(document, series), *value);
  }
  return count;
}

// How many columns of a bridge check_chart names one by one, of each of its two findings; the
// rest are counted in one more issue.
constexpr std::size_t kBridgeColumnsNamed = 20;

// A bridge's columns whose role its cells contradict, each a misread number: a total whose cell
// holds another number than the running total it is drawn at (a mark an edit left on a driver, a
// stale closing), and a step whose cell holds the running total before it (a subtotal or closing
// nobody marked, drawn as one more step to twice the total). The running total a step is
// compared with leaves out the columns already found to hold one, and is also taken with each
// total counted at its own cell (a mark left on a driver): either match names the step. A column
// unmarked on purpose (`isTotal: false`), the first column (the opening) and a column with no step
// between it and the opening or the last total (it would repeat that total) are left be. Gives
// how many columns.
std::size_t add_bridge_roles_misread(const ChartRecord& document, const ModelChart& built,
                                     const render::ChartLayout& layout, const std::vector<std::string>& ids,
                                     Issues& issues) {
  const model::Chart& chart = built.chart;
  if (document.type != "waterfall" || chart.series.empty() || chart.series[0].values.size() < 2) return 0;
  const auto& values = chart.series[0].values;
  const std::size_t n = values.size();
  std::vector<std::optional<std::size_t>> bar_of(n);
  for (std::size_t i = 0; i < layout.boxes.size(); ++i)
    if (layout.boxes[i].kind == ChartBoxKind::bar && layout.boxes[i].point && *layout.boxes[i].point < n &&
        !bar_of[*layout.boxes[i].point])
      bar_of[*layout.boxes[i].point] = i;
  const auto name = [&](std::size_t c) {
    return "\"" + (c < chart.categories.size() ? chart.categories[c] : std::to_string(c + 1)) + "\"";
  };
  std::size_t off_cells = 0, unmarked = 0;
  const auto found = [&](std::size_t c, Variant variant, std::size_t& seen, std::string text) {
    ++seen;
    if (seen > kBridgeColumnsNamed) return;
    const std::optional<std::size_t> bar = bar_of[c];
    Group& g = issues.group({IssueKind::misread, bar ? noun_of(layout.boxes[*bar]) : Noun{}, {}, variant, c + 1}, true);
    ++g.count;
    g.first = std::move(text);
    if (bar) g.regions = {ids[*bar]};
  };
  for (const BridgeRoleFinding& f :
       bridge_role_findings(values, chart.subtotal_points, document.setup.waterfall_totals, document.table)) {
    const std::size_t c = f.column;
    if (f.total) {
      found(c, Variant::total_off_cell, off_cells,
            name(c) + " holds " + chart_value_said(f.cell) + " but is drawn as a total at " +
                chart_value_said(f.drawn) +
                (c == 0 ? ", from zero as the opening" : ", the running total before it") + ": give its cell " +
                chart_value_said(f.drawn) + ", or unmark it (setup_chart_type waterfall.totals {columnIndex: " +
                std::to_string(c) + ", isTotal: false}) if it is a step");
      continue;
    }
    found(c, Variant::total_as_step, unmarked, name(c) + bridge_step_said(f));
  }
  // The columns past those named, one issue for each finding.
  for (const auto& [seen, variant, what] :
       {std::tuple{off_cells, Variant::total_off_cell, "totals drawn at another number than their cell"},
        std::tuple{unmarked, Variant::total_as_step, "steps that hold the running total before them"}}) {
    if (seen <= kBridgeColumnsNamed) continue;
    Group& g = issues.group({IssueKind::misread, Noun{}, {}, variant, n + 1}, true);
    g.count += seen - kBridgeColumnsNamed;
    g.first = "and " + std::to_string(seen - kBridgeColumnsNamed) + " more " + what;
  }
  return off_cells + unmarked;
}

// The series of which nothing is drawn, each a group of its own.
void add_degenerate(const std::vector<std::string>& degenerate, Issues& issues) {
  for (std::size_t i = 0; i < degenerate.size(); ++i) {
    Group& g = issues.group({IssueKind::degenerate, {}, {}, Variant::none, i}, true);
    ++g.count;
    g.first = degenerate[i];
  }
}

// The slices of a pie or donut too thin to tell apart, as one group of unreadable slices named
// by their category and share: under kReadableSliceArc canvas pixels along the rim, the pie's
// radius being the renderer's (0.475 of the plot area's shorter side). Gives how many.
std::size_t add_thin_slices(const ChartRecord& document, const ModelChart& built, const render::ChartLayout& layout,
                            Issues& issues) {
  const model::Chart& chart = built.chart;
  const ChartLayoutBox* plot = layout.find(ChartBoxKind::plot_area);
  if (!chart_type_is_pie(document.type) || chart.series.empty() || plot == nullptr) return 0;
  const std::vector<std::optional<double>>& values = chart.series[0].values;
  double total = 0;
  for (const auto& v : values) total += v && std::isfinite(*v) ? std::abs(*v) : 0;
  const double rim = 2 * M_PI * 0.475 * std::min(plot->box.width(), plot->box.height());
  if (!(total > 0) || !(rim > 0)) return 0;
  std::size_t thin = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double share = values[i] && std::isfinite(*values[i]) ? std::abs(*values[i]) / total : 0;
    if (!(share > 0) || share * rim >= kReadableSliceArc) continue;
    Group& g = issues.group({IssueKind::unreadable, {"pie slice", "pie slices"}, {}, Variant::thin, 0}, false);
    if (++g.count == 1) {
      const std::string name = i < chart.categories.size() ? chart.categories[i] : "slice " + std::to_string(i + 1);
      g.first = quoted(name) + " (" + base::format_f64_shortest_fixed(std::round(share * 1e5) / 1e3) + " %)";
    }
    ++thin;
  }
  return thin;
}

// The report's "issues" and "more": the worst groups first, one fewer at a time until the
// written report fits its bound.
void list_issue_groups(Json& report, const std::vector<Group>& groups, const render::ChartLayout& layout,
                       const Collisions& found) {
  std::size_t total = 0;
  for (const Group& g : groups) total += g.count;
  std::size_t listed = std::min(groups.size(), kCheckIssueGroups);
  for (;;) {
    Json list = Json::array();
    std::size_t shown = 0;
    for (std::size_t i = 0; i < listed; ++i) {
      const Group& g = groups[i];
      Json entry{{"issue", info_of(g.key.kind).name},
                 {"count", g.count},
                 {"summary", group_summary(g, layout,
                                           g.key.kind == IssueKind::collision &&
                                               found.capped_for({g.key.a, g.key.b}))}};
      if (!g.regions.empty()) entry["regions"] = g.regions;
      list.push_back(std::move(entry));
      shown += g.count;
    }
    report["issues"] = std::move(list);
    if (listed < groups.size()) {
      report["more"] = std::to_string(groups.size() - listed) + " more issue group" +
                       (groups.size() - listed == 1 ? "" : "s") + " (" + std::to_string(total - shown) +
                       " issues); get_chart_layout has them all";
    } else if (shown > listed) {
      report["more"] = "each group names its first; get_chart_layout has them all";
    } else {
      report.erase("more");
    }
    if (listed == 0 || base::json::write(report, base::json::Style::pretty).size() <= kCheckReportBytes) break;
    --listed;
  }
}

}  // namespace

Json chart_check_report(const ChartRecord& document, const Drawing& drawing) {
  const render::ChartLayout& layout = drawing.layout;
  const ModelChart built = chart_model_of(document);
  const std::vector<std::string> ids = region_ids(layout, built);
  Issues issues;
  const BoxIssueCounts boxes = add_box_issues(layout, ids, drawing.canvas_width, drawing.canvas_height, issues);
  std::size_t clipped = boxes.clipped;
  if (layout.legend_entries_left_out > 0) {
    clipped += layout.legend_entries_left_out;
    add_legend_left_out(document, built, layout, issues);
  }
  const Collisions found = collisions(layout);
  add_collisions(layout, found, ids, issues);
  const std::vector<std::string> degenerate = degenerate_series(document, built, layout);
  add_degenerate(degenerate, issues);
  const std::size_t unreadable = boxes.unreadable + add_thin_slices(document, built, layout, issues);
  const LabelPartsFinding labels = label_parts_finding(document, built, layout);
  const std::size_t misread = add_misread_numbers(document, built, layout, ids, issues) +
                              add_bridge_roles_misread(document, built, layout, ids, issues);
  const bool ok = clipped == 0 && found.pairs.empty() && unreadable == 0 && degenerate.empty() &&
                  labels.mislabelled == 0 && misread == 0;
  const Occupancy occupancy(drawing, document);
  Json report{{"ok", ok},
              {"counts",
               {{"clipped", clipped},
                {"collisions", found.pairs.size()},
                 {"unreadable", unreadable},
                 {"degenerate", degenerate.size()},
                 {"mislabelled", labels.mislabelled},
                 {"misread", misread}}},
               {"measured", Json::array({"clipped", "collisions", "unreadable", "degenerate", "mislabelled", "misread"})},
              // Every check is carried out: the page draws no axis breaks, so none can be illegal.
              {"not_measured", Json::array()},
              {"largestFreeRect", largest_free_rect(occupancy, drawing)},
              {"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}}};
  if (!found.capped.empty()) report["countsNote"] = "collisions " + counting_stopped(found);
  if (auto note = category_labels_note(document, layout)) report["categoryLabels"] = *note;
  const std::vector<Group> groups = std::move(issues).sorted();
  // What the drawing does with data it cannot show as given (as get_chart_state says).
  if (built.note) report["drawnAs"] = *built.note;
  // What the data labels show where it is not what was asked.
  if (labels.summary) report["labels"] = *labels.summary;
  list_issue_groups(report, groups, layout, found);
  return report;
}

LayoutRequest layout_request_of(const Json& args) {
  LayoutRequest r;
  r.include_segments = json_field_flag(args, "include_segments").value_or(false);
  r.include_labels = json_field_flag(args, "include_labels").value_or(false);
  const auto bounded = [&](std::string_view key, int fallback) {
    const auto v = json_field_number(args, key);
    return v ? static_cast<int>(base::clamp_f64(std::round(*v), 2, 24)) : fallback;
  };
  r.grid_cols = bounded("grid_cols", 8);
  r.grid_rows = bounded("grid_rows", 6);
  return r;
}

namespace {

// The bytes a JSON value takes on the wire: its compact text, each quote and backslash escaped
// once more where the text travels as a string of the message.
std::size_t wire_bytes(const Json& value) {
  const std::string text = base::json::write(value);
  return text.size() + static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                              [](char c) { return c == '"' || c == '\\'; }));
}

// What the answer leaves to the message around it and to what is written after the lists are
// filled (summary regions, the texts that say what was summarised).
constexpr std::size_t kLayoutReserveBytes = 8 * 1024;
// The most names of left-out legend entries listed.
constexpr std::size_t kLeftOutNames = 100;

// A list of entries filled up to a budget of bytes on the wire, counting what did not fit.
struct Budgeted {
  Json items = Json::array();
  std::size_t bytes = 0, budget = 0, left_out = 0;
  bool add(Json item) {
    const std::size_t size = wire_bytes(item) + 1;
    if (bytes + size > budget) {
      ++left_out;
      return false;
    }
    bytes += size;
    items.push_back(std::move(item));
    return true;
  }
};

// The overlaps as entries of one region against a run of others: a run of boxes numbered one
// after the other ("tick:bottom:6..40") stands in one entry with its number of pairs and the
// largest overlap, so that crowded labels stay listed in full at any length.
std::vector<Json> overlap_runs(const std::vector<Overlap>& overlaps, const std::vector<std::string>& ids) {
  const auto split = [](const std::string& id) -> std::pair<std::string_view, std::optional<std::size_t>> {
    const auto colon = id.rfind(':');
    if (colon == std::string::npos || colon + 1 == id.size()) return {id, std::nullopt};
    std::size_t n = 0;
    for (std::size_t i = colon + 1; i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9') return {id, std::nullopt};
      n = n * 10 + static_cast<std::size_t>(id[i] - '0');
    }
    return {std::string_view(id).substr(0, colon + 1), n};
  };
  std::vector<Json> out;
  std::size_t i = 0;
  while (i < overlaps.size()) {
    const std::size_t a = overlaps[i].a;
    const auto [prefix, first] = split(ids[overlaps[i].b]);
    std::size_t last = first.value_or(0), pairs = 1, j = i + 1;
    double largest = overlaps[i].area;
    while (first && j < overlaps.size() && overlaps[j].a == a) {
      const auto [p, n] = split(ids[overlaps[j].b]);
      if (p != prefix || !n || *n != last + 1) break;
      last = *n, largest = std::max(largest, overlaps[j].area), ++pairs, ++j;
    }
    Json entry{{"a", ids[a]},
               {"b", pairs == 1 ? ids[overlaps[i].b]
                                : std::string(prefix) + std::to_string(*first) + ".." + std::to_string(last)},
               {"overlapPixels", tenth(largest)}};
    if (pairs > 1) entry["pairs"] = pairs;
    out.push_back(std::move(entry));
    i = j;
  }
  return out;
}

Json region_json(const ChartLayoutBox& b, const std::string& id, double w, double h) {
  Json out{{"id", id}, {"kind", kind_name(b.kind)}, {"box", rect_json(b.box)}, {"normalized", normalized_json(b.box, w, h)}};
  if (is_text(b)) {
    out["text"] = b.text;
    if (b.room != b.box) out["room"] = rect_json(b.room);
  }
  if (b.value) out["value"] = *b.value;
  if (b.level) out["level"] = tenth(*b.level);
  if (b.overflows) out["overflows"] = true;
  if (b.clipped) out["clipped"] = true;
  if (b.cut_by_plot) out["cutByPlot"] = true;
  if (b.wrapped) out["wrapped"] = true;
  if (unreadable(b)) out["unreadable"] = true;
  if (b.unmapped > 0) out["unmappedChars"] = b.unmapped;
  return out;
}

Json axis_mapping(const render::ChartLayout& layout, Budgeted& bands) {
  Json out = Json::array();
  for (const render::ChartValueAxis& a : layout.value_axes) {
    Json axis{{"id", "axis:" + std::string(axis_side(layout, a.axis))},
              {"role", axis_role(a.axis)},
              {"type", "value"},
              {"orientation", a.horizontal ? "horizontal" : "vertical"},
              {"min", a.minimum},
              {"max", a.maximum},
              {"majorUnit", a.major_unit},
              {"pixelAtMin", tenth(a.pixel_at_minimum)},
              {"pixelAtMax", tenth(a.pixel_at_maximum)},
              {"across", {{"start", tenth(a.across_start)}, {"end", tenth(a.across_end)}}}};
    if (a.log) {
      axis["logBase"] = a.log_base;
    } else if (a.maximum != a.minimum) {
      axis["pixelsPerUnit"] = ten_thousandth((a.pixel_at_maximum - a.pixel_at_minimum) / (a.maximum - a.minimum));
    }
    out.push_back(std::move(axis));
  }
  if (layout.category_axis) {
    const auto& c = *layout.category_axis;
    for (std::size_t i = 0; i < c.bands.size(); ++i)
      bands.add(Json{{"index", i}, {"label", c.bands[i].label}, {"start", tenth(c.bands[i].start)},
                     {"end", tenth(c.bands[i].end)}});
    Json axis{{"id", "axis:" + std::string(axis_side(layout, ChartAxisId::category))},
              {"role", "domain"},
              {"type", "category"},
              {"orientation", c.horizontal ? "horizontal" : "vertical"},
              {"across", {{"start", tenth(c.across_start)}, {"end", tenth(c.across_end)}}},
              {"bands", std::move(bands.items)}};
    if (bands.left_out > 0) axis["bandsLeftOut"] = bands.left_out;
    out.push_back(std::move(axis));
  }
  return out;
}

Json free_space_json(const Occupancy& occupancy, const Drawing& drawing, const LayoutRequest& request) {
  if (!occupancy.usable()) return nullptr;
  // A coarse cell counts as taken when more than 1 % of it holds ink.
  const Grid grid = grid_of(occupancy, request.grid_cols, request.grid_rows, 0.01);
  Json rows = Json::array();
  for (int r = 0; r < grid.rows; ++r) {
    std::string row;
    for (int c = 0; c < grid.cols; ++c) row += grid.free[static_cast<std::size_t>(r * grid.cols + c)] ? '.' : '#';
    rows.push_back(std::move(row));
  }
  return Json{{"grid",
               {{"cols", grid.cols},
                {"rows", grid.rows},
                {"origin", {{"x", tenth(grid.area.x0)}, {"y", tenth(grid.area.y0)}}},
                {"cellWidth", tenth(grid.cell_w)},
                {"cellHeight", tenth(grid.cell_h)},
                {"occupied", std::move(rows)},
                {"reading", "one text per row of the plot area, top first: # holds ink or a box, . is free"}}},
              {"largestFreeRect", largest_free_rect(occupancy, drawing)}};
}

// The legend entries a legend left out: how many, and their names.
Json legend_left_out(const ChartRecord& document, const ModelChart& built, const render::ChartLayout& layout) {
  const LegendLeftOut left = legend_left_out_names(document, built, layout, kLeftOutNames);
  Json out{{"count", layout.legend_entries_left_out}, {"shown", left.shown}, {"entries", left.names}};
  if (layout.legend_entries_left_out > left.names.size()) out["entriesListed"] = left.names.size();
  return out;
}

// The answer's canvas, plot area and margins, free space, legend entries left out and category
// labels: the part that is given whole, before the lists share what room is left.
Json layout_overview(const ChartRecord& document, const ModelChart& built, const Drawing& drawing,
                     const LayoutRequest& request) {
  const render::ChartLayout& layout = drawing.layout;
  const double w = drawing.canvas_width, h = drawing.canvas_height;
  Json out{{"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}}};
  if (const auto* plot = layout.find(ChartBoxKind::plot_area)) {
    out["plotArea"] = rect_json(plot->box);
    out["plotArea"]["normalized"] = normalized_json(plot->box, w, h);
    out["margins"] = Json{{"left", tenth(plot->box.x0)},
                          {"top", tenth(plot->box.y0)},
                          {"right", tenth(w - plot->box.x1)},
                          {"bottom", tenth(h - plot->box.y1)}};
  } else {
    out["plotArea"] = nullptr;
    out["margins"] = nullptr;
  }
  out["freeSpace"] = free_space_json(Occupancy(drawing, document), drawing, request);
  if (layout.legend_entries_left_out > 0) out["legendLeftOut"] = legend_left_out(document, built, layout);
  if (const auto n = category_label_count(layout)) {
    out["categoryLabels"] =
        Json{{"drawn", n->drawn}, {"total", n->total}, {"every", n->every}, {"shortened", n->shortened}};
  }
  return out;
}

// The regions of a kind that did not fit the budget, as one summary region of their union box.
struct RegionsCut {
  std::size_t count = 0;
  ChartRect box;
  std::string id;
};

struct RegionList {
  Json items;
  std::map<std::string, RegionsCut> summarised;  // by kind name
};

// The regions within their budget: the chart's frame and callouts first, then tick labels, then
// the marks and data labels the request asks for; each kind's regions past the budget summarised.
RegionList region_list(const render::ChartLayout& layout, const std::vector<std::string>& ids, double w, double h,
                       const LayoutRequest& request, std::size_t budget) {
  Budgeted regions{.budget = budget};
  std::map<std::string, RegionsCut> summarised;
  const auto pass = [&](auto wanted) {
    for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
      const ChartLayoutBox& b = layout.boxes[i];
      if (!wanted(b) || regions.add(region_json(b, ids[i], w, h))) continue;
      RegionsCut& cut = summarised[std::string(kind_name(b.kind))];
      cut.box = cut.count++ == 0 ? b.box
                                 : ChartRect{std::min(cut.box.x0, b.box.x0), std::min(cut.box.y0, b.box.y0),
                                             std::max(cut.box.x1, b.box.x1), std::max(cut.box.y1, b.box.y1)};
      const std::string id = ids[i].substr(0, ids[i].rfind(':') + 1) + "*";
      cut.id = cut.count == 1 ? id : cut.id == id ? id : std::string(kind_name(b.kind)) + ":*";
    }
  };
  pass([](const ChartLayoutBox& b) {
    return b.kind != ChartBoxKind::tick_label && b.kind != ChartBoxKind::data_label && !is_mark(b);
  });
  pass([](const ChartLayoutBox& b) { return b.kind == ChartBoxKind::tick_label; });
  if (request.include_segments) pass([](const ChartLayoutBox& b) { return is_mark(b); });
  if (request.include_labels) pass([](const ChartLayoutBox& b) { return b.kind == ChartBoxKind::data_label; });
  for (const auto& [kind, cut] : summarised) {
    regions.items.push_back(Json{{"id", cut.id},
                                 {"kind", kind},
                                 {"summary", true},
                                 {"count", cut.count},
                                 {"box", rect_json(cut.box)},
                                 {"normalized", normalized_json(cut.box, w, h)}});
  }
  return {std::move(regions.items), std::move(summarised)};
}

// The answer's "omitted": the marks and data labels the request did not ask for.
std::optional<std::string> omitted_note(const LayoutRequest& request, std::size_t segments, std::size_t data_labels) {
  std::vector<std::string> omitted;
  if (!request.include_segments && segments > 0)
    omitted.push_back(std::to_string(segments) + " bars and points (include_segments adds them as seg:<col>:<series>)");
  if (!request.include_labels && data_labels > 0)
    omitted.push_back(std::to_string(data_labels) + " data labels (include_labels adds them as label:<key>)");
  if (omitted.empty()) return std::nullopt;
  std::string text = "left out: ";
  for (std::size_t i = 0; i < omitted.size(); ++i) text += (i ? "; " : "") + omitted[i];
  return text;
}

// The answer's "summarised": what the lists left out to keep within the budget.
std::optional<std::string> summarised_note(const std::map<std::string, RegionsCut>& summarised,
                                           std::size_t bands_left_out, std::size_t overlaps_cut,
                                           std::size_t overlaps, std::size_t budget) {
  std::vector<std::string> cut;
  for (const auto& [kind, c] : summarised)
    cut.push_back(std::to_string(c.count) + " " + kind + " regions as one summary region " + c.id + " (their union box)");
  if (bands_left_out > 0) cut.push_back(std::to_string(bands_left_out) + " category bands (bandsLeftOut)");
  if (overlaps_cut > 0)
    cut.push_back(std::to_string(overlaps_cut) + " overlaps beyond the first " + std::to_string(overlaps - overlaps_cut) +
                  " (counts.overlaps has their number)");
  if (cut.empty()) return std::nullopt;
  std::string text = "the answer is kept under " + std::to_string(budget / 1024) + " KB, so it summarises ";
  for (std::size_t i = 0; i < cut.size(); ++i) text += (i ? "; " : "") + cut[i];
  return text;
}

}  // namespace

Json chart_layout_report(const Json& document, const Drawing& drawing, const LayoutRequest& request) {
  return chart_layout_report(chart_record_of(document), drawing, request);
}

Json chart_layout_report(const ChartRecord& document, const Drawing& drawing, const LayoutRequest& request) {
  const render::ChartLayout& layout = drawing.layout;
  const ModelChart built = chart_model_of(document);
  const std::vector<std::string> ids = region_ids(layout, built);
  const std::size_t budget = request.byte_budget;
  Json out = layout_overview(document, built, drawing, request);
  // What the lists of bands, regions and overlaps share.
  const std::size_t fixed = wire_bytes(out) + kLayoutReserveBytes;
  const std::size_t room = budget > fixed ? budget - fixed : 0;
  Budgeted bands{.budget = room / 5};
  out["axisMapping"] = axis_mapping(layout, bands);

  std::size_t segments = 0, data_labels = 0;
  for (const ChartLayoutBox& b : layout.boxes) {
    segments += is_mark(b);
    data_labels += b.kind == ChartBoxKind::data_label;
  }
  RegionList regions = region_list(layout, ids, drawing.canvas_width, drawing.canvas_height, request, room * 11 / 20);
  out["regions"] = std::move(regions.items);

  Budgeted overlaps{.budget = room / 4};
  const Collisions found = collisions(layout);
  std::size_t overlaps_cut = 0;
  for (const Json& entry : overlap_runs(found.pairs, ids))
    if (!overlaps.add(entry)) overlaps_cut += entry.value("pairs", std::size_t{1});
  out["overlaps"] = std::move(overlaps.items);
  out["counts"] = Json{{"regions", layout.boxes.size()},
                       {"segments", segments},
                       {"dataLabels", data_labels},
                       {"overlaps", found.pairs.size()}};
  if (!found.capped.empty()) out["countsNote"] = "overlaps " + counting_stopped(found);
  if (auto note = omitted_note(request, segments, data_labels)) out["omitted"] = *note;
  if (auto note = summarised_note(regions.summarised, bands.left_out, overlaps_cut, found.pairs.size(), budget))
    out["summarised"] = *note;
  return out;
}

base::Result<LabelRequest> label_request_of(const Json& args) {
  const bool has_x = args.is_object() && args.contains("probe_x"), has_y = args.is_object() && args.contains("probe_y");
  if (has_x != has_y) {
    return base::fail(std::string(has_x ? "probe_x needs probe_y" : "probe_y needs probe_x") +
                      ": a probe is one canvas point, give both (or neither to list the labels)");
  }
  LabelRequest out;
  if (auto id = base::json::string_member(args, "label_id"); id && !base::trim(*id).empty()) {
    out.label_id = std::string(base::trim(*id));
  }
  const auto x = json_field_number(args, "probe_x");
  const auto y = json_field_number(args, "probe_y");
  if (x && y) out.probe = std::pair{*x, *y};
  return out;
}

base::Result<Json> chart_label_report(const Json& document, const Drawing& drawing, const LabelRequest& request) {
  return chart_label_report(chart_record_of(document), drawing, request);
}

base::Result<Json> chart_label_report(const ChartRecord& document, const Drawing& drawing, const LabelRequest& request) {
  const render::ChartLayout& layout = drawing.layout;
  const std::vector<std::string> ids = region_ids(layout, chart_model_of(document));
  const double w = drawing.canvas_width, h = drawing.canvas_height;
  const auto is_label = [&](std::size_t i) {
    const ChartBoxKind kind = layout.boxes[i].kind;
    return kind == ChartBoxKind::data_label || kind == ChartBoxKind::tick_label || kind == ChartBoxKind::legend_entry;
  };
  // The label asked for, by its id as the list gives it or without the "label:" of data labels.
  std::optional<std::size_t> asked;
  if (request.label_id) {
    for (std::size_t i = 0; i < layout.boxes.size() && !asked; ++i) {
      if (is_label(i) && (ids[i] == *request.label_id || ids[i] == "label:" + *request.label_id)) asked = i;
    }
    if (!asked) {
      return base::fail("explain_label_placement: no label " + *request.label_id +
                        " on this chart; call it without label_id to list the labels and their ids");
    }
  }
  const auto label_json = [&](std::size_t i) {
    const ChartLayoutBox& b = layout.boxes[i];
    Json label = region_json(b, ids[i], w, h);
    if (!b.ink.empty() && b.ink != b.box) label["ink"] = rect_json(b.ink);
    return label;
  };
  Json labels = Json::array();
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    if (is_label(i) && (!asked || *asked == i)) labels.push_back(label_json(i));
  }
  std::vector<Overlap> texts;
  for (const Overlap& o : collisions(layout).pairs) {
    if (!is_text(layout.boxes[o.a]) || !is_text(layout.boxes[o.b])) continue;
    if (asked && o.a != *asked && o.b != *asked) continue;
    texts.push_back(o);
  }
  // Runs of neighbours in one entry, as get_chart_layout lists them.
  Json overlaps = Json::array();
  for (Json& entry : overlap_runs(texts, ids)) overlaps.push_back(std::move(entry));
  Json out{{"labels", std::move(labels)},
           {"overlaps", std::move(overlaps)},
           {"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}},
           {"reading",
            "box is the space the text took, room the space the chart renderer gave it; overflows "
            "marks a text larger than its room, wrapped one the renderer broke onto more lines; ink is "
            "what its glyphs cover, on which overlaps and the canvas's edges are judged; of a turned text, "
            "box, room and ink are the upright boxes around them as drawn, and overlaps are judged on its "
            "turned ink itself"}};
  if (asked) {
    const ChartLayoutBox& b = layout.boxes[*asked];
    // A data label stands at the one place its label position gives beside its own mark.
    if (b.kind == ChartBoxKind::data_label && b.point && b.series) {
      for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
        const ChartLayoutBox& m = layout.boxes[i];
        if (is_mark(m) && m.point == b.point && m.series == b.series) {
          out["mark"] = region_json(m, ids[i], w, h);
          break;
        }
      }
    }
    out["placement"] =
        "the chart renderer puts each label at the one place its kind and label position give (beside its mark, "
        "its tick or its legend key) and does not search other places: there are no candidates to compare";
  }
  if (request.probe) {
    const auto [px, py] = *request.probe;
    Json inside = Json::array();
    for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
      if (!is_label(i) || (asked && *asked != i)) continue;
      const ChartRect& r = layout.boxes[i].box;
      if (px >= r.x0 && px <= r.x1 && py >= r.y0 && py <= r.y1) inside.push_back(ids[i]);
    }
    out["probe"] = Json{{"x", px}, {"y", py}, {"inLabels", std::move(inside)}};
  }
  return out;
}

}  // namespace pelnor::pages
