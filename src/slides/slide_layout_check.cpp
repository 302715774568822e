/*
 * Adds "layout_warnings" to described slides whose shapes pass the slide edge, whose text is too
 * tall for its frame, or whose boxes overlap. slide_layout_warnings runs check_slide on each
 * slide, which first collects warnings and boxes from the shapes, then boxes from the master
 * elements, and last compares the boxes in pairs. Text height is estimated from character counts
 * unless a TextFitLookup gives the renderer's measure. deck_text_fits and slides_text_fits make
 * such lookups, and one that finds no match leaves the estimate in place.
 */
#include "slides/slide_layout_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/text/text_fit.h"

namespace pelnor::slides {

namespace {

using base::json::Json;

constexpr double kEdgeTolerancePx = 1;
// Taken once from the frame's width and once from its height, so it stands for both opposite sides
// together.
constexpr double kTextInsetPx = 14;
// A point is 1/72 inch and a pixel 1/96, so 18 pt is 24 px.
constexpr double kPxPerPoint = 4.0 / 3.0;
constexpr double kCharWidthEm = 0.5;
constexpr double kLineHeightEm = 1.2;
constexpr double kLevelIndentPx = 36;
constexpr double kBulletIndentPx = 24;
constexpr double kOverflowTolerance = 1.05;
constexpr double kSmallestSuggestedPt = 8;
constexpr double kOverlapThresholdPx = 4;
constexpr double kMasterCoverShare = 0.95;

using base::json::member;

// A value of another type, such as the string "12", counts as missing, so callers fall back to
// their default.
std::optional<double> number_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value && value->is_number()) return value->get<double>();
  return std::nullopt;
}

std::string whole_px(double v) {
  return base::format_i64(base::saturating_cast<std::int64_t>(std::nearbyint(v)));
}

// A box in the overlap test. Its height can exceed the shape's frame, because text that runs over
// is counted in.
struct Box {
  std::string label;
  double x = 0, y = 0, width = 0, height = 0;
  bool has_text = false;
  bool is_master = false;
};

struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
};

// A frame_px with a number height and a positive size.
std::optional<Frame> usable_frame(const Json& shape) {
  const Json* frame = member(shape, "frame_px");
  if (!frame) return std::nullopt;
  const auto height = number_member(*frame, "height");
  if (!height) return std::nullopt;
  Frame f{number_member(*frame, "x").value_or(0), number_member(*frame, "y").value_or(0),
          number_member(*frame, "width").value_or(0), *height};
  // A missing width was read as 0 and is refused here, while a missing x or y simply means 0. The
  // negated form also refuses NaN.
  if (!(f.width > 0 && f.height > 0)) return std::nullopt;
  return f;
}

// The name is added only when it says more than the id: id 7 named "Title 1" gives "shape 7 (Title
// 1)", and id 7 named "7" gives "shape 7". An id that is not a string is written as JSON, a
// missing one as null.
std::string shape_label(const Json& shape) {
  const Json* id = member(shape, "shape_id");
  const std::string id_text = !id ? "null" : id->is_string() ? id->get<std::string>() : base::json::write(*id);
  const Json* name = member(shape, "name");
  if (name && name->is_string() && name->get_ref<const std::string&>() != id_text) {
    return fmt::format("shape {} ({})", id_text, name->get_ref<const std::string&>());
  }
  return fmt::format("shape {}", id_text);
}

double default_size_for(const Json& shape) {
  const Json* type = shape.is_object() ? &shape : nullptr;
  if (type) {
    const Json::json_pointer pointer("/placeholder/type");
    // `contains` comes first because `at` throws when the path is missing.
    type = shape.contains(pointer) ? &shape.at(pointer) : nullptr;
  }
  if (!type || !type->is_string()) return 14;
  const std::string lower = base::ascii_lower(type->get_ref<const std::string&>());
  if (lower == "title" || lower == "ctrtitle" || lower == "centered_title") return 28;
  if (lower == "body" || lower == "obj" || lower == "subtitle") return 18;
  return 14;
}

// `total` and `inner` are in pixels, `largest` in points. `inherited` is set as soon as one
// paragraph has no size of its own, even if others have one.
struct TextEstimate {
  double total = 0;
  double largest = 0;
  bool inherited = false;
  bool has_text = false;
  double inner = 0;  // the height the text has room for
};

// Adds up the heights of the paragraphs that hold text. It leaves `inner` at 0, which
// text_in_frame fills in from the frame or the measure.
TextEstimate estimate_text(const Json& shape, double width) {
  TextEstimate estimate;
  const Json* paragraphs = member(shape, "paragraphs");
  if (!paragraphs) return estimate;
  for (const Json* paragraph : paragraphs_with_text(*paragraphs)) {
    estimate.has_text = true;
    double size = 0;
    if (const auto own = number_member(*paragraph, "size_pt")) {
      size = *own;
    } else {
      size = default_size_for(shape);
      estimate.inherited = true;
    }
    estimate.largest = base::nan_max(estimate.largest, size);
    const double size_px = size * kPxPerPoint;
    // A bulleted paragraph at level 2 loses 2 * 36 + 24 = 96 px of its width.
    double indent = number_member(*paragraph, "level").value_or(0) * kLevelIndentPx;
    if (member(*paragraph, "bullet")) indent += kBulletIndentPx;
    // Keeps at least one font size of width, so a frame narrower than its inset and indent does
    // not give a negative line count.
    const double avail = base::nan_max((width - kTextInsetPx) - indent, size_px);
    // Needs no check: paragraphs_with_text lets through only paragraphs whose text is a string.
    const std::string& text = paragraph->at("text").get_ref<const std::string&>();
    double lines = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      const std::string_view line =
          std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
      const double n = static_cast<double>(base::scalar_count(line));
      // An empty line still takes one line. At 18 pt a character is taken as 12 px wide, so in a
      // 254 px frame (240 px usable) 45 characters need 540 / 240, rounded up to 3 lines, or 24 *
      // 3 * 1.2 = 86.4 px.
      lines += base::nan_max(std::ceil(n * size_px * kCharWidthEm / avail), 1);
      if (end == std::string::npos) break;
      // A text that ends in a newline goes round once more with an empty line, which adds one line
      // of height.
      start = end + 1;
    }
    estimate.total += size_px * lines * kLineHeightEm;
  }
  return estimate;
}

// The estimate, with the renderer's heights and size in place of the guessed ones where the
// caller measured the shape; the inherited flag still says whether the description gave sizes.
TextEstimate text_in_frame(const Json& slide, const Json& shape, const Frame& frame, const TextFitLookup& measured) {
  // The estimate is made even when a measure follows, because `has_text` and `inherited` come from
  // it alone.
  TextEstimate text = estimate_text(shape, frame.width);
  text.inner = frame.height - kTextInsetPx;
  if (!text.has_text || !measured) return text;
  const std::optional<TextFit> fit = measured(slide, shape);
  if (!fit || !std::isfinite(fit->text_px) || !std::isfinite(fit->room_px)) return text;
  text.total = fit->text_px;
  text.inner = fit->room_px;
  // A size of 0 is not taken over, as the suggested size is scaled from `largest`.
  if (fit->largest_pt > 0) text.largest = fit->largest_pt;
  return text;
}

// Kinds that join the overlap test without holding text. Any other shape without text, such as a
// plain panel behind a title, gets no box and so causes no overlap warning.
bool takes_part_without_text(const Json& shape) {
  const Json* kind = member(shape, "kind");
  if (!kind || !kind->is_string()) return false;
  const std::string& k = kind->get_ref<const std::string&>();
  return k == "chart" || k == "image" || k == "table" || k == "picture" || k == "graphic_frame" ||
         k == "halvestrom_chart";
}

void check_slide(Json& slide, double slide_w, double slide_h, const TextFitLookup& measured) {
  std::vector<std::string> warnings;
  std::vector<Box> boxes;
  if (const Json* shapes = member(slide, "shapes"); shapes && shapes->is_array()) {
    for (const Json& shape : *shapes) {
      const auto frame = usable_frame(shape);
      if (!frame) continue;
      const std::string label = shape_label(shape);
      // Looks at the frame, not at the text. On a 960 px wide slide, x 900 with width 61 passes
      // and width 62 warns.
      if (frame->x < -kEdgeTolerancePx || frame->y < -kEdgeTolerancePx ||
          frame->x + frame->width > slide_w + kEdgeTolerancePx || frame->y + frame->height > slide_h + kEdgeTolerancePx) {
        warnings.push_back(fmt::format("{} extends past the slide edge.", label));
      }
      const TextEstimate text = text_in_frame(slide, shape, *frame, measured);
      if (text.has_text) {
        const double inner = text.inner;
        if (text.total > inner * kOverflowTolerance) {
          // A smaller font shortens both the lines and their number, so height goes roughly with
          // the square of the size. Text of 200 px in 50 px at 24 pt gives sqrt(0.25) * 24 = 12
          // pt. Results under 8 pt are raised to 8.
          const double suggested =
              base::nan_max(std::floor(std::sqrt(inner / text.total) * text.largest), kSmallestSuggestedPt);
          const std::string phrase = text.inherited
                                         ? fmt::format("at the inherited size (about {}pt)", base::format_f64(text.largest))
                                         : fmt::format("at {}pt", base::format_f64(text.largest));
          warnings.push_back(fmt::format(
              "{}: text likely overflows its frame {}: about {}px of text in {}px. Shorten it, set size \u2264 {}pt, or "
              "enlarge the frame.",
              label, phrase, whole_px(text.total), whole_px(inner), base::format_f64(suggested)));
        }
      }
      if (text.has_text || takes_part_without_text(shape)) {
        // The part of the frame that text cannot use. With a 100 px frame and 86 px of room it is
        // 14, so 120 px of text makes a box 134 px high, reaching down over whatever lies below
        // the frame.
        const double insets = frame->height - text.inner;
        const double height = text.has_text ? base::nan_max(frame->height, text.total + insets) : frame->height;
        boxes.push_back(Box{label, frame->x, frame->y, frame->width, height, text.has_text, false});
      }
    }
  }
  if (const Json* masters = member(slide, "master_elements"); masters && masters->is_array()) {
    for (const Json& element : *masters) {
      const auto frame = usable_frame(element);
      if (!frame) continue;
      // An element that covers 95% of the slide both ways (912 by 513 px on 960 by 540) is left
      // out as a background, which would otherwise overlap nearly every shape.
      if (!(frame->width < kMasterCoverShare * slide_w || frame->height < kMasterCoverShare * slide_h)) continue;
      bool has_text = false;
      if (const Json* paragraphs = member(element, "paragraphs")) has_text = !paragraphs_with_text(*paragraphs).empty();
      const Json* source = member(element, "source");
      const Json* name = member(element, "name");
      const std::string label =
          fmt::format("{} element {}", source && source->is_string() ? source->get<std::string>() : "master",
                      name && name->is_string() ? name->get<std::string>() : "element");
      // Master elements keep their frame height and get no edge or overflow check; they matter
      // only for overlaps with the slide's own shapes.
      boxes.push_back(Box{label, frame->x, frame->y, frame->width, frame->height, has_text, true});
    }
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      if (a.is_master && b.is_master) continue;
      // Zero or negative when the boxes are apart. Spans of 0 to 100 and 80 to 200 give 20.
      const double ox = base::nan_min(a.x + a.width, b.x + b.width) - base::nan_max(a.x, b.x);
      const double oy = base::nan_min(a.y + a.height, b.y + b.height) - base::nan_max(a.y, b.y);
      // Both directions must exceed 4 px. Two textless shapes of the slide, such as stacked
      // pictures, may overlap freely, but a picture over a master element is reported.
      if (ox > kOverlapThresholdPx && oy > kOverlapThresholdPx && (a.has_text || b.has_text || a.is_master != b.is_master)) {
        warnings.push_back(fmt::format("{} and {} overlap ({}\u00D7{}px).", a.label, b.label, whole_px(ox), whole_px(oy)));
      }
    }
  }
  // Set only when there is something to report, and after the loops, since `shapes` and `masters`
  // point into this same slide.
  if (!warnings.empty()) slide["layout_warnings"] = warnings;
}

}  // namespace

// The pointers lead into `paragraphs`, which must outlive them unchanged. Text of white space
// alone does not count.
std::vector<const Json*> paragraphs_with_text(const Json& paragraphs) {
  std::vector<const Json*> out;
  if (!paragraphs.is_array()) return out;
  for (const Json& paragraph : paragraphs) {
    const Json* text = member(paragraph, "text");
    if (text && text->is_string() && !base::trim(text->get_ref<const std::string&>()).empty()) out.push_back(&paragraph);
  }
  return out;
}

void slide_layout_warnings(Json& slides, const Json& slide_size_px, const TextFitLookup& measured) {
  if (!slides.is_array()) return;
  // A missing or non-numeric size falls back to 960 by 540 px, a 16:9 slide.
  const double slide_w = number_member(slide_size_px, "width").value_or(960);
  const double slide_h = number_member(slide_size_px, "height").value_or(540);
  for (Json& slide : slides) check_slide(slide, slide_w, slide_h, measured);
}

namespace {

// The measure of a shape of slide `position` of the deck; none when the shape is another one.
std::optional<TextFit> shape_fit_at(const quarvelin::model::Presentation& deck, std::uint64_t position,
                                    const Json& shape) {
  const Json* shape_id = member(shape, "shape_id");
  if (!shape_id || !shape_id->is_number_unsigned()) return std::nullopt;
  const std::uint64_t id = shape_id->get<std::uint64_t>();
  if (id > UINT32_MAX) return std::nullopt;
  // The reader renumbers a shape whose id it cannot keep: a shape whose name differs is
  // another one, and is estimated instead.
  const quarvelin::model::Slide& model_slide = *deck.slides[position];
  const auto same = std::find_if(model_slide.shapes.begin(), model_slide.shapes.end(),
                                 [&](const quarvelin::model::Shape& s) { return s.id == id; });
  const Json* name = member(shape, "name");
  // A description without a name is matched by id alone.
  if (same == model_slide.shapes.end() || (name && name->is_string() && same->name != name->get_ref<const std::string&>()))
    return std::nullopt;
  const auto fit = quarvelin::render::slide_shape_text_fit(deck, position, static_cast<std::uint32_t>(id));
  if (!fit) return std::nullopt;
  // Text can begin above its box as well as end below it, so the height spans both. Text from 10
  // to 130 in a box from 20 to 100 gives 120 pt, or 160 px, against 80 pt of room, about 107 px.
  // Text that stays inside gives equal numbers and no warning.
  const double top = base::nan_min(fit->text_top, fit->box_top);
  const double bottom = base::nan_max(fit->text_bottom, fit->box_bottom);
  return TextFit{(bottom - top) * kPxPerPoint, (fit->box_bottom - fit->box_top) * kPxPerPoint, fit->largest_size};
}

// The described slide's `slide_id` as a slide id, if it is one.
std::optional<std::uint32_t> described_slide_id(const Json& slide) {
  const Json* slide_id = member(slide, "slide_id");
  if (!slide_id || !slide_id->is_number_unsigned()) return std::nullopt;
  const std::uint64_t number = slide_id->get<std::uint64_t>();
  if (number > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

}  // namespace

TextFitLookup deck_text_fits(const quarvelin::model::Presentation& deck) {
  // Slide ids to positions, made on the first question.
  auto positions = std::make_shared<std::optional<std::map<std::uint32_t, std::uint64_t>>>();
  // Holds the deck by reference, so the deck must outlive the lookup and keep its slide order once
  // the map is made. The map is shared by copies of the lookup and is filled without a lock, so
  // calls must come one at a time.
  return [&deck, positions](const Json& slide, const Json& shape) -> std::optional<TextFit> {
    const auto number = described_slide_id(slide);
    if (!number) return std::nullopt;
    if (!*positions) {
      auto& map = positions->emplace();
      // Null slides are skipped, and if two slides share a number the first keeps it.
      for (std::uint64_t i = 0; i < deck.slides.size(); ++i)
        if (deck.slides[i]) map.try_emplace(deck.slides[i]->number, i);
    }
    const auto at = (*positions)->find(*number);
    if (at == (*positions)->end()) return std::nullopt;
    return shape_fit_at(deck, at->second, shape);
  };
}

// Unlike deck_text_fits, builds its map at once and moves the reads into it, so copies of the
// lookup share them.
TextFitLookup slides_text_fits(std::vector<SlideRead> reads) {
  auto by_id = std::make_shared<std::map<std::uint32_t, SlideRead>>();
  for (SlideRead& read : reads) {
    // A read that has no slide to point to is dropped here, and shapes of that slide keep their
    // estimates.
    if (!read.deck || read.index >= read.deck->slides.size() || !read.deck->slides[read.index]) continue;
    // Taken before the move below, as the number is reached through `read` itself. For a repeated
    // slide id the first read stays.
    const std::uint32_t id = read.deck->slides[read.index]->number;
    by_id->try_emplace(id, std::move(read));
  }
  return [by_id](const Json& slide, const Json& shape) -> std::optional<TextFit> {
    const auto number = described_slide_id(slide);
    if (!number) return std::nullopt;
    const auto at = by_id->find(*number);
    if (at == by_id->end()) return std::nullopt;
    return shape_fit_at(*at->second.deck, at->second.index, shape);
  };
}

}  // namespace pelnor::slides
