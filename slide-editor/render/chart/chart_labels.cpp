#include "slide-editor/render/chart/chart_labels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/text.h"

namespace quarvelin::render {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The band the plot leaves its unturned labels on one row.
constexpr double kRowBand = 1.8;
// Below the plot's bottom edge before the first row of labels.
constexpr double kLabelDrop = 3;

struct Fitting {
  std::span<const CategoryLabelSlot> slots;
  std::vector<double> widths;  // one line, measured
  double s = 0;
  double line() const { return kLabelLine * s; }
  double gap() const { return kLabelGap * s; }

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
      return slots[b].centre - slots[a].centre >= (widths[a] + widths[b]) / 2 + gap();
    });
  }
  // Turned labels are clear of each other: by the boxes around them (a box check sees no
  // overlap), or by the turned lines of text themselves.
  bool turned_fits(double degrees, std::size_t every, bool by_boxes) const {
    const double t = std::abs(degrees) * kPi / 180, sin = std::sin(t), cos = std::cos(t);
    return all_pairs(every, [&](std::size_t a, std::size_t b) {
      const double pitch = slots[b].centre - slots[a].centre;
      if (by_boxes) return pitch >= widths[b] * cos + line() * sin + gap();
      return pitch * sin >= line() + gap();
    });
  }
  double turned_depth(double degrees, std::size_t every, double max_depth) const {
    const double t = std::abs(degrees) * kPi / 180;
    double depth = kRowBand * s;
    for (std::size_t i = 0; i < slots.size(); i += every) {
      depth = std::max(depth, kLabelDrop + widths[i] * std::sin(t) + line() * std::cos(t));
    }
    return std::min(depth, std::max(max_depth, kRowBand * s));
  }
};

// The Part-style rule: split every label when any is wider than its band by the estimate.
bool labels_need_split(std::span<const std::string> labels, std::span<const CategoryLabelSlot> slots, double s,
                       std::size_t every) {
  for (std::size_t i = 0; i < labels.size() && i < slots.size(); i += every) {
    if (static_cast<double>(base::scalar_count(labels[i])) * 0.5 * s > slots[i].width) return true;
  }
  return false;
}

}  // namespace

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

CategoryLabelPlan plan_category_labels(const model::Chart& chart, std::span<const std::string> labels,
                                       std::span<const CategoryLabelSlot> slots, double s, double max_depth,
                                       const LabelMeasure& measure) {
  using Fit = model::CategoryLabelFit;
  CategoryLabelPlan plan;
  plan.depth = kRowBand * s;
  const std::size_t m = std::min(labels.size(), slots.size());
  const Fit fit = chart.category_label_fit;
  const bool deck_turned = fit == Fit::deck && chart.category_label_angle && std::isfinite(*chart.category_label_angle) &&
                           std::abs(*chart.category_label_angle) >= 0.5;
  if (fit == Fit::deck && !deck_turned) {
    plan.every = std::max<std::size_t>(chart.category_label_skip, 1);
    plan.split_labels = labels_need_split(labels.first(m), slots, s, plan.every);
    return plan;
  }
  if (fit == Fit::wrap) {
    plan.split_labels = labels_need_split(labels.first(m), slots, s, 1);
    if (plan.split_labels) plan.depth = std::max(plan.depth, kLabelDrop + 2 * kLabelLine * s);
    return plan;
  }

  Fitting f{slots.first(m), {}, s};
  f.widths.reserve(m);
  for (std::size_t i = 0; i < m; ++i) f.widths.push_back(std::max(measure(labels[i]), 0.0));
  plan.widths = f.widths;
  const auto turn = [&](double degrees, std::size_t every) {
    plan.form = CategoryLabelForm::turned;
    plan.angle = degrees;
    plan.every = every;
    plan.depth = f.turned_depth(degrees, every, max_depth);
  };
  switch (fit) {
    case Fit::deck:
      turn(std::clamp(*chart.category_label_angle, -90.0, 90.0), std::max<std::size_t>(chart.category_label_skip, 1));
      return plan;
    case Fit::whole: plan.form = CategoryLabelForm::whole; return plan;
    case Fit::stagger:
      plan.form = CategoryLabelForm::stagger;
      plan.depth = std::max(plan.depth, kLabelDrop + 2 * kLabelLine * s);
      return plan;
    case Fit::rotate: turn(f.turned_fits(45, 1, false) ? -45 : -90, 1); return plan;
    default: break;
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
      split_fits = f.widths[i] <= slots[i].width - f.gap();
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
  if (f.turned_fits(45, 1, true)) {
    turn(-45, 1);
    return plan;
  }
  std::size_t every = 1;
  while (every < std::max<std::size_t>(m, 1) && !f.turned_fits(90, every, true)) ++every;
  turn(-90, every);
  // Thinned labels start at the first one whose turned line stays right of the plot's left edge,
  // clear of the value axis's lowest label there; the labels left out before it cost nothing.
  if (every > 1 && m > 1 && f.slots[0].centre < f.slots[m - 1].centre) {
    const double left = f.slots[0].centre - f.slots[0].width / 2;
    while (plan.first + 1 < every && plan.first + 1 < m && f.slots[plan.first].centre - f.line() / 2 < left)
      ++plan.first;
  }
  return plan;
}

}  // namespace quarvelin::render
