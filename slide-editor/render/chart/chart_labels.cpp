#include "slide-editor/render/chart/chart_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/text.h"

namespace quarvelin::render {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The band the plot leaves its unturned labels on one row.
constexpr double kRowBand = 1.8;
// Below the plot's bottom edge before the first row of labels.
constexpr double kLabelDrop = 3;
// The shortest run, in multiples of the size, a turned label is cut to before labels are left out.
constexpr double kShortestTurned = 3;

// The labels' fit, each label's one-line width and ink measured when a test first needs it:
// crowded labels are turned or thinned after a few of them are measured.
struct Fitting {
  std::span<const CategoryLabelSlot> slots;
  std::span<const std::string> labels;
  const LabelMeasure* measure = nullptr;
  const LabelInkMeasure* ink = nullptr;  // null when the labels' lines stand for their ink
  double s = 0;
  double lines = 1;  // lines of each label
  mutable std::vector<double> widths;  // one line, measured (negative: not yet)
  mutable std::vector<std::optional<LabelInk>> inks;
  // Every one-line width measured, kept for the plan's caller whatever widths the plan keeps.
  std::vector<double>* measured = nullptr;

  Fitting(std::span<const CategoryLabelSlot> label_slots, std::span<const std::string> texts, double size,
          const LabelMeasure& measure_width, const LabelInkMeasure& measure_ink, std::vector<double>* kept = nullptr)
      : slots(label_slots), labels(texts), measure(&measure_width), ink(measure_ink ? &measure_ink : nullptr),
        s(size), widths(label_slots.size(), -1.0), inks(measure_ink ? label_slots.size() : 0), measured(kept) {}

  double width(std::size_t i) const {
    if (widths[i] < 0) {
      widths[i] = std::max((*measure)(labels[i]), 0.0);
      if (measured) (*measured)[i] = widths[i];
    }
    return widths[i];
  }
  const LabelInk& ink_of(std::size_t i) const {
    if (!inks[i]) inks[i] = (*ink)(labels[i]);
    return *inks[i];
  }
  double line() const { return kLabelLine * s; }
  double gap() const { return kLabelGap * s; }
  // How much room two labels side by side need across their lines for their ink (on each of
  // their lines) to keep a small gap, whichever of them faces the other.
  double across(std::size_t a, std::size_t b) const {
    if (!ink) return lines * line() + gap();
    const double more = (lines - 1) * line();
    const LabelInk &ia = ink_of(a), &ib = ink_of(b);
    return std::max(ia.bottom - ib.top, ib.bottom - ia.top) + more + kLabelInkGap * s;
  }

  // Calls fn(left, right) for each pair of neighbouring labels drawn when every n-th is.
  template <class F>
  bool all_pairs(std::size_t every, F&& fn) const {
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < slots.size(); i += every) {
      if (previous) {
        const bool forward = slots[i].centre >= slots[*previous].centre;
        if (!fn(forward ? *previous : i, forward ? i : *previous)) return false;
      }
      previous = i;
    }
    return true;
  }
  bool whole_fits(std::size_t every) const {
    return all_pairs(every, [&](std::size_t a, std::size_t b) {
      return slots[b].centre - slots[a].centre >= (width(a) + width(b)) / 2 + gap();
    });
  }
  // Staggered labels are clear of the next label on their own row.
  bool stagger_fits() const {
    for (std::size_t i = 0; i + 2 < slots.size(); ++i) {
      if (std::abs(slots[i + 2].centre - slots[i].centre) < (width(i) + width(i + 2)) / 2 + gap()) return false;
    }
    return true;
  }
  // Turned labels are clear of each other: by the boxes around them (a box check sees no
  // overlap), or by the turned lines of text themselves.
  bool turned_fits(double degrees, std::size_t every, bool by_boxes) const {
    const double t = std::abs(degrees) * kPi / 180, sin = std::sin(t), cos = std::cos(t);
    return all_pairs(every, [&](std::size_t a, std::size_t b) {
      const double pitch = slots[b].centre - slots[a].centre;
      if (by_boxes) return pitch >= width(b) * cos + across(a, b) * sin;
      return pitch * sin >= across(a, b);
    });
  }
  // Turned lines of text whose glyphs do not reach into each other: by their ink where it was
  // measured, else an em apart per line (the gap between lines is left to the line height).
  bool lines_clear(double degrees, std::size_t every) const {
    const double sin = std::sin(std::abs(degrees) * kPi / 180);
    return all_pairs(every, [&](std::size_t a, std::size_t b) {
      return (slots[b].centre - slots[a].centre) * sin >= (ink ? across(a, b) : lines * s);
    });
  }
  // The depth turned labels take, within max_depth, and the longest a label may run to stay in
  // it (0 when every label fits).
  std::pair<double, double> turned_depth(double degrees, std::size_t every, double max_depth) const {
    const double t = std::abs(degrees) * kPi / 180, sin = std::sin(t), cos = std::cos(t);
    double depth = kRowBand * s;
    for (std::size_t i = 0; i < slots.size(); i += every) {
      depth = std::max(depth, kLabelDrop + width(i) * sin + lines * line() * cos);
    }
    const double room = std::max(max_depth, kRowBand * s);
    if (depth <= room) return {depth, 0};
    return {room, sin > 1e-6 ? std::max((room - kLabelDrop - lines * line() * cos) / sin, 0.0) : 0};
  }
};


// Flat labels in the chart part's own form (split or whole), measured once each when needed.
class FlatLabels {
 public:
  FlatLabels(std::span<const std::string> labels, std::span<const CategoryLabelSlot> slots, double s, bool split,
             const LabelMeasure& measure)
      : labels_(labels), slots_(slots), s_(s), split_(split), measure_(measure), widths_(labels.size(), -1) {}

  // Whether the labels drawn when every n-th is keep gap clear of their drawn neighbours. A pair
  // whose lengths by a generous estimate cannot reach each other is not measured.
  bool clear(std::size_t every, double gap) {
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < labels_.size(); i += every) {
      if (previous) {
        const double pitch = std::abs(slots_[i].centre - slots_[*previous].centre);
        const double need = pitch - gap;
        if ((bound(i) + bound(*previous)) / 2 > need && (width(i) + width(*previous)) / 2 > need) return false;
      }
      previous = i;
    }
    return true;
  }

 private:
  double bound(std::size_t i) const {
    return chart_label_width_bound(split_ ? split_label_once(labels_[i]) : labels_[i]) * s_;
  }
  double width(std::size_t i) {
    if (widths_[i] < 0) widths_[i] = std::max(measure_(split_ ? split_label_once(labels_[i]) : labels_[i]), 0.0);
    return widths_[i];
  }
  std::span<const std::string> labels_;
  std::span<const CategoryLabelSlot> slots_;
  double s_;
  bool split_;
  const LabelMeasure& measure_;
  std::vector<double> widths_;
};

// The Part-style rule: split every label when any is wider than its band by the estimate.
bool labels_need_split(std::span<const std::string> labels, std::span<const CategoryLabelSlot> slots, double s,
                       std::size_t every) {
  for (std::size_t i = 0; i < labels.size() && i < slots.size(); i += every) {
    if (static_cast<double>(base::scalar_count(labels[i])) * 0.5 * s > slots[i].width) return true;
  }
  return false;
}

// Thinned turned labels start at the first one whose turned line stays right of the plot's left
// edge, clear of the value axis's lowest label there; the labels left out before it cost nothing.
CategoryLabelPlan& start_clear(const Fitting& f, CategoryLabelPlan& plan) {
  const std::size_t m = f.slots.size(), every = plan.every;
  if (every > 1 && m > 1 && f.slots[0].centre < f.slots[m - 1].centre) {
    const double left = f.slots[0].centre - f.slots[0].width / 2;
    while (plan.first + 1 < every && plan.first + 1 < m && f.slots[plan.first].centre - f.line() / 2 < left)
      ++plan.first;
  }
  return plan;
}

}  // namespace

// A width no face draws the text (of its widest line) wider than, in multiples of its size, bold
// faces included: each character by the widest advance of its kind; letters of the Latin, Greek
// and Cyrillic blocks and the East Asian ideographs, syllables and full-width forms as wider than
// an em, any other character (a ligature sign, a three-em dash) as six ems.
double chart_label_width_bound(std::string_view text) {
  const auto em_or_so = [](char32_t c) {
    return c <= 0x52F || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
  };
  double width = 0, widest = 0;
  for (const char32_t c : base::to_utf32(text)) {
    if (c == U'\n') {
      widest = std::max(widest, width);
      width = 0;
    } else if (c == U' ') {
      width += 0.4;
    } else if (c > 0x7E && !em_or_so(c)) {
      width += 6;
    } else if (c == U'm' || c == U'w' || c == U'M' || c == U'W' || c == U'%' || c == U'@' || c == U'&' || c == U'#' ||
               c > 0x7E) {
      width += 1.15;
    } else if ((c >= U'A' && c <= U'Z') || c == U'+' || c == U'=' || c == U'<' || c == U'>' || c == U'~' || c == U'^') {
      width += 0.9;
    } else {
      width += 0.75;
    }
  }
  return std::max(widest, width);
}

std::string shorten_label(const std::string& label, double room, const LabelMeasure& measure) {
  if (measure(label) <= room) return label;
  static constexpr std::string_view kEllipsis = "\u2026";
  const std::u32string u = base::to_utf32(label);
  const auto cut = [&](std::size_t k) {
    std::u32string head = u.substr(0, k);
    while (!head.empty() && base::is_white_space(head.back())) head.pop_back();
    return base::from_utf32(head) + std::string(kEllipsis);
  };
  // The longest head that fits with the ellipsis: widths grow with the head's length.
  std::size_t lo = 0, hi = u.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (measure(cut(mid)) <= room) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  if (lo == 0 && measure(kEllipsis) > room) return {};
  return cut(lo);
}

std::string split_label_once(std::string label) {
  const std::u32string u = base::to_utf32(label);
  const std::size_t n = u.size();
  if (n == 0) return label;
  const std::size_t middle = n / 2;
  std::optional<std::size_t> best;
  const auto distance = [&](std::size_t i) { return i > middle ? i - middle : middle - i; };
  for (std::size_t i = 0; i < n; ++i) {
    if (base::is_white_space(u[i]) && (!best || distance(i) < distance(*best))) best = i;
  }
  if (!best || *best == 0 || *best == n - 1) return label;
  return base::from_utf32(u.substr(0, *best)) + "\n" + base::from_utf32(u.substr(*best + 1));
}

namespace {

// The label on two lines at most max_width wide where it has white space: split at the middle
// when that holds it, else as many words on the first line as fit. Unchanged without a break.
std::string wrap_two_lines(const std::string& label, double max_width, const LabelMeasure& measure) {
  const std::string middle = split_label_once(label);
  if (middle == label || measure(middle) <= max_width) return middle;
  const std::u32string u = base::to_utf32(label);
  std::optional<std::size_t> best;
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    if (!base::is_white_space(u[i])) continue;
    if (best && measure(base::from_utf32(u.substr(0, i))) > max_width) break;
    best = i;
  }
  if (!best) return label;
  return base::from_utf32(u.substr(0, *best)) + "\n" + base::from_utf32(u.substr(*best + 1));
}

}  // namespace

SideLabelPlan plan_side_labels(const model::Chart& chart, std::span<const std::string> labels,
                               std::span<const CategoryLabelSlot> slots, double s, double line, double max_width,
                               const LabelMeasure& measure, const LabelInkMeasure& ink) {
  SideLabelPlan plan;
  const std::size_t m = std::min(labels.size(), slots.size());
  const bool whole = chart.category_label_fit == model::CategoryLabelFit::whole;
  // The closest two neighbouring labels drawn when every n-th is.
  const auto pitch = [&](std::size_t every) {
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t i = every; i < m; i += every)
      closest = std::min(closest, std::abs(slots[i].centre - slots[i - every].centre));
    return closest;
  };
  // Each label's ink across its line, measured when a pair first needs it: a pair a line or
  // more apart is clear whatever its ink.
  std::vector<std::optional<LabelInk>> inks(m);
  const auto ink_of = [&](std::size_t i) {
    if (!inks[i]) inks[i] = ink ? ink(labels[i]) : LabelInk{-line / 2, line / 2};
    return *inks[i];
  };
  // Whether the ink of the labels drawn when every n-th is keeps a small gap from its drawn
  // neighbours' (labels centred on their categories).
  const auto clear = [&](std::size_t every) {
    for (std::size_t i = every; i < m; i += every) {
      const std::size_t a = slots[i - every].centre <= slots[i].centre ? i - every : i, b = a == i ? i - every : i;
      const double apart = slots[b].centre - slots[a].centre, gap = kLabelInkGap * s;
      if (apart >= line + gap) continue;
      if (apart < ink_of(a).bottom - ink_of(b).top + gap) return false;
    }
    return true;
  };
  plan.every = std::max<std::size_t>(chart.category_label_skip, 1);
  if (!whole) {
    while (plan.every < m && !clear(plan.every)) ++plan.every;
  }
  const bool two_lines = !whole && pitch(plan.every) >= 2 * line + kLabelGap * s;
  max_width = std::max(max_width, 0.0);
  plan.texts.assign(m, std::string());
  plan.widths.assign(m, 0);
  for (std::size_t i = 0; i < m; i += plan.every) {
    std::string text = labels[i];
    double width = std::max(measure(text), 0.0);
    if (width > max_width && two_lines) {
      std::string wrapped = wrap_two_lines(text, max_width, measure);
      if (wrapped != text) {
        text = std::move(wrapped);
        width = std::max(measure(text), 0.0);
      }
    }
    if (width > max_width) {
      text = shorten_label(text, max_width, measure);
      width = text.empty() ? 0 : std::max(measure(text), 0.0);
      plan.shortened = true;
      ++plan.cut;
    }
    plan.width = std::max(plan.width, width);
    plan.widths[i] = width;
    plan.wrapped = plan.wrapped || text.find('\n') != std::string::npos;
    plan.texts[i] = std::move(text);
  }
  return plan;
}

namespace {

// The plan, its widths negative where a label's one-line width was not measured.
CategoryLabelPlan fit_category_labels(const model::Chart& chart, std::span<const std::string> labels,
                                      std::span<const CategoryLabelSlot> slots, double s, double max_depth,
                                      const LabelMeasure& measure, const LabelInkMeasure& ink,
                                      std::vector<double>& measured) {
  using Fit = model::CategoryLabelFit;
  CategoryLabelPlan plan;
  plan.depth = kRowBand * s;
  const std::size_t m = std::min(labels.size(), slots.size());
  const Fit fit = chart.category_label_fit;
  const bool deck_turned = fit == Fit::deck && chart.category_label_angle && std::isfinite(*chart.category_label_angle) &&
                           std::abs(*chart.category_label_angle) >= 0.5;
  const std::size_t deck_every = std::max<std::size_t>(chart.category_label_skip, 1);
  const bool deck_skip = chart.category_label_skip > 0;
  std::optional<FlatLabels> flat;
  if (fit == Fit::deck && !deck_turned) {
    plan.every = deck_every;
    plan.split_labels = labels_need_split(labels.first(m), slots, s, plan.every);
    // A chart that says its labels lie flat keeps them so; one that leaves the turn unsaid has
    // them fitted once the labels drawn would overlap.
    if (chart.category_label_angle) return plan;
    flat.emplace(labels.first(m), slots.first(m), s, plan.split_labels, measure);
    if (flat->clear(plan.every, 0)) return plan;
  }
  const CategoryLabelPlan flat_plan = plan;
  if (fit == Fit::wrap) {
    plan.split_labels = labels_need_split(labels.first(m), slots, s, 1);
    if (plan.split_labels) plan.depth = std::max(plan.depth, kLabelDrop + 2 * kLabelLine * s);
    return plan;
  }

  const Fitting f(slots.first(m), labels.first(m), s, measure, ink, &measured);
  plan.widths = f.widths;
  // A width the plan holds, measured now if it is a one-line width not yet measured.
  const auto plan_width = [&](std::size_t i) { return plan.widths[i] < 0 ? f.width(i) : plan.widths[i]; };
  std::vector<double> split_widths;  // of the labels split once, measured when first needed
  // by_lines: labels on two lines are clear of each other when their lines are (else when
  // their boxes are).
  const auto turn = [&](double degrees, std::size_t every, bool by_lines = false) {
    plan.form = CategoryLabelForm::turned;
    plan.angle = degrees;
    plan.every = every;
    std::tie(plan.depth, plan.length) = f.turned_depth(degrees, every, max_depth);
    plan.split_labels = false;
    plan.widths = f.widths;
    if (plan.length <= 0) return;
    // Labels too long for their room are split onto two lines where the pitch holds them.
    if (split_widths.empty()) split_widths.assign(m, -1);
    Fitting two = f;
    two.lines = 2;
    for (std::size_t i = 0; i < m; i += every) {
      if (split_widths[i] < 0) {
        const std::string split = split_label_once(labels[i]);
        split_widths[i] = split == labels[i] ? f.width(i) : std::max(measure(split), 0.0);
      }
      two.widths[i] = split_widths[i];
    }
    if (!(by_lines ? two.lines_clear(degrees, every) : two.turned_fits(degrees, every, true))) return;
    plan.split_labels = true;
    std::tie(plan.depth, plan.length) = two.turned_depth(degrees, every, max_depth);
    plan.widths = std::move(two.widths);
  };
  // Turned by 45 degrees, else by 90, every n-th label for the smallest n that is clear.
  const auto turned_or_thinned = [&]() -> CategoryLabelPlan {
    if (f.turned_fits(45, 1, true)) {
      turn(-45, 1);
      return plan;
    }
    std::size_t every = 1;
    while (every < std::max<std::size_t>(m, 1) && !f.turned_fits(90, every, true)) ++every;
    turn(-90, every);
    return start_clear(f, plan);
  };
  switch (fit) {
    case Fit::deck:
      if (deck_turned) {
        turn(std::clamp(*chart.category_label_angle, -90.0, 90.0), deck_every);
        return plan;
      }
      break;
    case Fit::whole: plan.form = CategoryLabelForm::whole; return plan;
    case Fit::stagger:
      if (!f.stagger_fits()) return turned_or_thinned();
      plan.form = CategoryLabelForm::stagger;
      plan.depth = std::max(plan.depth, kLabelDrop + 2 * kLabelLine * s);
      return plan;
    case Fit::rotate: turn(f.turned_fits(45, 1, false) ? -45 : -90, 1); return plan;
    default: break;
  }
  plan.split_labels = false;
  if (fit == Fit::deck) {
    // A deck chart's labels that overlap flat: turned by 45 degrees, else by 90 (on two lines
    // where one is too long), when the labels are clear of each other so and whole in their
    // room; else so turned and shortened to their room; else every n-th label, turned when that
    // holds them whole, else flat. A skip the chart gives stands: its labels are turned when that
    // holds them whole, else left flat.
    // Without a skip, labels turned by 45 degrees are clear of each other when their lines are,
    // as in the office programs' own fit; else, and by 90 degrees, when their boxes are.
    const auto by_lines = [&](double degrees) { return degrees <= 45 && !deck_skip; };
    const auto clear_turned = [&](double degrees) {
      return by_lines(degrees) ? f.lines_clear(degrees, deck_every) : f.turned_fits(degrees, deck_every, true);
    };
    // Whole: within the room below the plot, and short of the frame's left edge the labels
    // turned upwards run towards.
    const auto short_of_left_edge = [&] {
      const double t = std::abs(plan.angle) * kPi / 180;
      const double half = 0.5 * (plan.split_labels ? 2 : 1) * f.line();
      for (std::size_t i = 0; i < m; i += plan.every) {
        if (i < plan.widths.size() && plan_width(i) * std::cos(t) > slots[i].centre - half * std::sin(t)) return false;
      }
      return true;
    };
    for (const double degrees : {45.0, 90.0}) {
      if (!clear_turned(degrees)) continue;
      turn(-degrees, deck_every, by_lines(degrees));
      if (plan.length <= 0 && short_of_left_edge()) return plan;
    }
    if (deck_skip) return flat_plan;
    // Turned labels clear of each other but too long for their room are shortened to it before
    // any label is left out, while a few characters of each still show.
    for (const double degrees : {45.0, 90.0}) {
      if (!clear_turned(degrees)) continue;
      turn(-degrees, deck_every, by_lines(degrees));
      if (plan.length >= kShortestTurned * s) return plan;
    }
    for (std::size_t every = deck_every + 1; every < m; ++every) {
      if (f.turned_fits(90, every, true)) {
        turn(-90, every);
        if (plan.length <= 0) return start_clear(f, plan);
      }
      if (flat->clear(every, f.gap())) {
        CategoryLabelPlan thinned = flat_plan;
        thinned.every = every;
        return thinned;
      }
    }
    CategoryLabelPlan one = flat_plan;
    one.every = std::max<std::size_t>(m, 1);
    return one;
  }
  // Automatic: whole, split, turned by 45 then 90 degrees, then every n-th turned by 90; each
  // only when the boxes around the drawn labels are clear of each other.
  if (f.whole_fits(1)) {
    plan.form = CategoryLabelForm::whole;
    return plan;
  }
  bool split_fits = true;
  for (std::size_t i = 0; i < m && split_fits; ++i) {
    const std::string split = split_label_once(labels[i]);
    if (split == labels[i]) {
      split_fits = f.width(i) <= slots[i].width - f.gap();
      continue;
    }
    // One measure of both lines: the width of a split label is that of its wider line.
    split_fits = measure(split) <= slots[i].width - f.gap();
  }
  if (split_fits) {
    plan.split_labels = true;
    plan.depth = std::max(plan.depth, kLabelDrop + 2 * kLabelLine * s);
    return plan;
  }
  return turned_or_thinned();
}

}  // namespace

CategoryLabelPlan plan_category_labels(const model::Chart& chart, std::span<const std::string> labels,
                                       std::span<const CategoryLabelSlot> slots, double s, double max_depth,
                                       const LabelMeasure& measure, const LabelInkMeasure& ink) {
  std::vector<double> measured(std::min(labels.size(), slots.size()), -1.0);
  CategoryLabelPlan plan = fit_category_labels(chart, labels, slots, s, max_depth, measure, ink, measured);
  // Only the labels drawn need their widths: a crowded axis measures the few it draws, and a
  // width the fit measured is not measured again.
  for (std::size_t i = 0; i < plan.widths.size(); ++i) {
    if (plan.widths[i] >= 0) continue;
    if (!plan.shown(i)) plan.widths[i] = 0;
    else plan.widths[i] = i < measured.size() && measured[i] >= 0 ? measured[i] : std::max(measure(labels[i]), 0.0);
  }
  return plan;
}

}  // namespace quarvelin::render
