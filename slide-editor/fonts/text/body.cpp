/*
 * Lays out a shape's text body in its box and shrinks it when fitting asks for that. One function
 * does a complete layout at a given scale and line spacing reduction: it shapes and stacks the
 * paragraphs from zero, then shifts the lines into columns, to their vertical anchor and to their
 * horizontal origin, and builds glyph runs last. The autofit function repeats that whole layout
 * with different scales and keeps the best result. The height function uses the same path with
 * fitting turned off.
 */
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/fonts/text/lines.h"
#include "slide-editor/fonts/text/paragraph.h"
#include "slide-editor/model/inheritance.h"

namespace quarvelin::fonts {
namespace {

bool near(double a, double b) { return std::fabs(a - b) <= 1e-6; }

}  // namespace

// Lines are moved by successive relative shifts, so the order of the steps matters. Glyph runs and
// line records are made from the lines after the final shift; a shift added later would not reach
// them.
TextLayout layout_paragraphs(const model::ColorContext& context, const model::Shape& shape,
                             std::span<const model::Paragraph> paragraphs, const model::BodyProps& props,
                             const TextLayoutOptions& options, double scale, double reduction) {
  TextLayout out;
  // 1. Turning.
  const model::TextVert vert = props.vert.value_or(model::TextVert::kHorizontal);
  double base_angle = 0;
  VerticalMode mode = VerticalMode::None;
  switch (vert) {
    case model::TextVert::kHorizontal: base_angle = 0; break;
    case model::TextVert::kVertical270: base_angle = 270; break;
    default: base_angle = 90; break;
  }
  if (vert == model::TextVert::kEastAsianVertical) mode = VerticalMode::EastAsian;
  if (vert == model::TextVert::kWordArtVertical || vert == model::TextVert::kWordArtVerticalRtl) {
    mode = VerticalMode::Stacked;
  }
  const bool mirrored = vert == model::TextVert::kWordArtVertical || vert == model::TextVert::kMongolianVertical;
  out.rotation = base_angle + props.rotation.value_or(0);
  std::array<double, 4> box = options.box;
  // A quarter turn swaps width and height about the box's centre, so text is laid out in unrotated
  // coordinates. A box of 0, 0, 200, 100 becomes 50, -50, 150, 150.
  if (near(out.rotation, 90) || near(out.rotation, 270)) {
    const double cx = (box[0] + box[2]) * 0.5;
    const double cy = (box[1] + box[3]) * 0.5;
    const double hw = (box[3] - box[1]) * 0.5;
    const double hh = (box[2] - box[0]) * 0.5;
    box = {cx - hw, cy - hh, cx + hw, cy + hh};
  }
  // 2. Content box.
  const double left = box[0] + props.left_inset.value_or(7.2);
  const double top = box[1] + props.top_inset.value_or(3.6);
  double right = box[2] - props.right_inset.value_or(7.2);
  double bottom = box[3] - props.bottom_inset.value_or(3.6);
  // Insets larger than the box would give a negative size, so the far edge stops at the near one.
  // The clamp is skipped when either edge is NaN.
  if (!std::isnan(right) && !std::isnan(left)) right = std::max(right, left);
  if (!std::isnan(bottom) && !std::isnan(top)) bottom = std::max(bottom, top);
  out.content_left = left;
  out.content_top = top;
  out.content_right = right;
  out.content_bottom = bottom;
  const double content_width = right - left;
  const double content_height = bottom - top;
  // 3. Wrapping.
  bool wrap = props.wrap.value_or(model::TextWrap::kSquare) == model::TextWrap::kSquare;
  if (props.warp_preset) {
    const std::string& w = *props.warp_preset;
    if (w == "textArchUp" || w == "textArchDown" || w == "textCircle" || w == "textButton") wrap = false;
  }
  // 4. Columns.
  const std::uint32_t count = std::clamp<std::uint32_t>(props.column_count.value_or(1), 1, 16);
  const double spacing = base::nan_max(props.column_spacing.value_or(0), 0.0);
  // Only the gaps between columns are taken off: a width of 300 with three columns and spacing 15
  // gives (300 - 30) / 3 = 90. The floor of 1 keeps a usable width when the gaps use up the space.
  const double column_width =
      base::nan_max((content_width - static_cast<double>(count - 1) * spacing) / static_cast<double>(count), 1.0);

  // 5. Paragraphs.
  const auto numbers = number_paragraphs(context, shape, paragraphs);
  // One state passes through the paragraphs in order and then yields the total height, so they
  // can't be laid out separately or out of order.
  PlacementState state;
  state.space_first_last = props.space_first_last_para.value_or(false);
  std::vector<LaidParagraph> laid;
  laid.reserve(paragraphs.size());
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    ShapedParagraph shaped =
        shape_paragraph_runs(context, shape, paragraphs, i, scale, options, numbers[i], mode);
    laid.push_back(layout_paragraph(std::move(shaped), i, column_width, wrap, reduction, state));
  }
  out.text_height = paragraphs.empty() ? 0 : placement_text_height(state);

  // 6. Columns.
  double h = out.text_height;
  // The lines arrive as one tall stack, and t is where the current column starts in it. With a
  // content height of 100, a line from 90 to 110 opens the second column, sets t to 90 and moves
  // to 0 to 20. The last column takes whatever is left.
  if (count >= 2) {
    std::uint32_t c = 0;
    double t = 0;
    h = 0;
    for (LaidParagraph& p : laid) {
      for (LaidLine& line : p.lines) {
        if (line.line.bottom - t > content_height + 0.01 && c + 1 < count) {
          ++c;
          t = line.line.top;
        }
        // The record keeps the column in reading order, while k is its place on the page, counted
        // from the right when columns run right to left.
        line.line.column = c;
        const std::uint32_t k = props.rtl_columns.value_or(false) ? count - 1 - c : c;
        shift_line(line, (column_width + spacing) * k, -t);
        // Read after the shift, so h becomes the height of the tallest column. The text height
        // stored earlier remains that of the uncut stack.
        h = std::max(h, line.line.bottom);
      }
    }
  }
  // 7. Overflow.
  out.overflow = h > content_height + 0.5;
  // 8. Vertical placement.
  const double free = content_height - h;
  double offset = 0;
  switch (props.anchor.value_or(model::TextAnchor::kTop)) {
    case model::TextAnchor::kCenter: offset = free * 0.5; break;
    case model::TextAnchor::kBottom:
    case model::TextAnchor::kJustified:
    case model::TextAnchor::kDistributed: offset = free; break;
    default: offset = 0; break;
  }
  for (LaidParagraph& p : laid) {
    for (LaidLine& line : p.lines) {
      shift_line(line, 0, top + offset);
      // Reflects the line across the middle of the content box, so the first line ends up last. It
      // works on final coordinates, hence after the anchor shift: in a box from 0 to 100, a line
      // at 10 to 30 moves by 60 to 70 to 90.
      if (mirrored) shift_line(line, 0, (top + bottom) - line.line.top - line.line.bottom);
    }
  }
  // 9. Horizontal origin.
  double origin = left;
  if (props.anchor_center.value_or(false) && count == 1 && vert == model::TextVert::kHorizontal) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const LaidParagraph& p : laid) {
      for (const LaidLine& line : p.lines) {
        // Lines without characters would widen the measured block without showing anything.
        if (line.line.end <= line.line.start) continue;
        lo = any ? std::min(lo, line.line.left) : line.line.left;
        hi = any ? std::max(hi, line.line.right) : line.line.right;
        any = true;
      }
    }
    // Centres the block as a whole, keeping the lines' positions relative to each other. With left
    // 10, width 100 and lines spanning 20 to 60, the origin is 10 + 50 - 40 = 20, which puts them
    // at 40 to 80.
    if (any) origin = left + content_width * 0.5 - (lo + hi) * 0.5;
  }
  for (LaidParagraph& p : laid) {
    for (LaidLine& line : p.lines) shift_line(line, origin, 0);
  }
  // 10. Glyph runs, decorations and the record.
  for (std::size_t i = 0; i < laid.size(); ++i) {
    const LaidParagraph& p = laid[i];
    // Stores the index of the paragraph's first line and its line count, so it must run before
    // those lines are appended.
    out.paragraph_lines.emplace_back(out.lines.size(), p.lines.size());
    // One stop more than there are characters. Both ends always allow a caret, even in an empty
    // paragraph; positions between follow the grapheme starts.
    std::vector<std::uint8_t> stops(p.shaped.chars.size() + 1, 1);
    for (std::size_t k = 1; k < p.shaped.chars.size(); ++k) stops[k] = p.shaped.chars[k].grapheme_start;
    out.caret_stops.push_back(std::move(stops));
    for (const LaidLine& line : p.lines) {
      build_line_runs(p, line, options, out);
      out.lines.push_back(line.line);
    }
  }
  return out;
}

namespace {

// Whether a line that holds text lies outside the content box by more than half a point.
bool inked_lines_overflow(const TextLayout& layout) {
  return std::any_of(layout.lines.begin(), layout.lines.end(), [&](const TextLine& line) {
    return line.end > line.start &&
           (line.bottom > layout.content_bottom + 0.5 || line.top < layout.content_top - 0.5);
  });
}

}  // namespace

TextLayout layout_text_body_autofit(const model::ColorContext& context, const model::Shape& shape,
                                    const model::TextBody& body, const TextLayoutOptions& options) {
  // 1. Effective body properties.
  const model::BodyProps props = model::text_resolve_body_props(context, shape);
  const auto layout = [&](double scale, double reduction) {
    return layout_paragraphs(context, shape, body.paragraphs, props, options, scale, reduction);
  };
  // 2. Fitting off.
  const bool normal = props.autofit && props.autofit->kind == model::AutofitKind::kNormal;
  if (options.no_autofit || !normal) return layout(1, 0);
  // 3. As stored.
  const auto& stored = props.autofit->font_scale;
  // A missing or non-finite scale counts as 1.
  const double s = stored && std::isfinite(*stored) ? std::clamp(*stored, 0.1, 1.0) : 1.0;
  const double stored_reduction = props.autofit->line_spacing_reduction;
  const double r = std::isfinite(stored_reduction) ? std::clamp(stored_reduction, 0.0, 0.2) : 0.0;
  TextLayout first = layout(s, r);
  // 4. Used as stored unless it overflows at 100 %. A body that stores no scale fitted at 100 %
  // where it was written (and "shrink" is written so); it shrinks only when its inked lines
  // leave the box here, since empty paragraphs at its end did not count where it was written.
  const bool unscaled = !stored;
  const auto overflows = [&](const TextLayout& l) { return unscaled ? inked_lines_overflow(l) : l.overflow; };
  // A stored scale such as 0.9, or any stored reduction, is kept even if the text overflows.
  if (!(s == 1 && r == 0 && overflows(first))) return first;
  // 5. The smallest trial.
  TextLayout best = layout(0.1, 0.2);
  if (overflows(best)) return best;
  // 6. Bisection.
  double lo = 0.1, hi = 1.0;
  // Throughout, lo fits and hi overflows, and best holds the layout for lo. Twelve halvings narrow
  // the 0.9 range to about 0.0002.
  for (int step = 0; step < 12; ++step) {
    const double mid = (lo + hi) * 0.5;
    // Line spacing tightens along with the scale: 0.9 gives a reduction of 0.08, and from 0.75
    // down it stays at the 0.2 limit.
    const double reduction = std::max(r, std::min(0.2, (1 - mid) * 0.8));
    TextLayout trial = layout(mid, reduction);
    if (overflows(trial)) {
      hi = mid;
    } else {
      lo = mid;
      best = std::move(trial);
    }
  }
  return best;
}

double text_body_height(const model::ColorContext& context, const model::Shape& shape, const model::TextBody& body,
                        const std::array<double, 4>& box, const FieldProvider& fields) {
  TextLayoutOptions options;
  options.box = box;
  options.field_provider = fields;
  // Forces a single layout at full scale, so the result is the height the text wants, not the
  // height after shrinking.
  options.no_autofit = true;
  const TextLayout layout = layout_text_body_autofit(context, shape, body, options);
  const model::BodyProps props = model::text_resolve_body_props(context, shape);
  return layout.text_height + props.top_inset.value_or(3.6) + props.bottom_inset.value_or(3.6);
}

}  // namespace quarvelin::fonts
