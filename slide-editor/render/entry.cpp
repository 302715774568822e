/*
 * Runs the render of one slide on the calling thread's RenderState and packs the outcome into a
 * RenderedSlide. render_slide_guarded clears the state, has the slide drawn, then moves pixels,
 * content extent and notes out; an exception during drawing gives a white slide marked as failed
 * and a fresh state. While drawing goes on, the render_state functions collect device bounds,
 * shape visits and the things that could not be drawn. The finished slide can be encoded as PNG or
 * its buffer recycled. slide_needs_flag stands apart: it reads only the model and looks for
 * effects.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <span>

#include "base/image.h"
#include "base/log.h"
#include "base/num.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

namespace {

// One state per thread, made on first use and kept between slides, so renders on different threads
// do not share it.
thread_local std::unique_ptr<RenderState> tls_state;
// Also per thread: hooks must be set on the thread that renders.
thread_local RenderTestHooks tls_hooks;

std::uint32_t side_from(double raw) {
  // Raised to at least 1 (NaN too), then saturated to u32.
  if (!(raw >= 1)) raw = 1;
  return base::saturating_cast<std::uint32_t>(raw);
}

// Each side is limited on its own, so the proportions can change: 20000 x 10000 becomes 16000 x
// 10000.
std::uint32_t cap_side(std::uint32_t v) { return v == 0 ? 1 : (v > 16000 ? 16000 : v); }

}  // namespace

// The reference holds until render_state_reset, which destroys the object behind it.
RenderState& render_state() {
  if (!tls_state) tls_state = std::make_unique<RenderState>();
  return *tls_state;
}

void render_state_reset() {
  // The old state is freed before the new one is made. If that allocation throws, the pointer is
  // left empty and render_state makes a state on its next call.
  tls_state.reset();
  tls_state = std::make_unique<RenderState>();
}

RenderTestHooks& render_test_hooks() { return tls_hooks; }

// Grows the bounds by the upright box around the mapped rectangle. All four corners are needed: a
// 10 x 10 square turned 45 degrees spans about 14.1 in each direction.
void render_state_note_bounds(RenderState& state, const Affine& m, double x0, double y0, double x1, double y1) {
  const Point corners[4] = {m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x1, y1}), m.apply({x0, y1})};
  DeviceRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  for (const Point& p : corners) {
    // One infinite or NaN corner drops the whole rectangle, since merging it would spoil the
    // bounds for the rest of the slide.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }
  if (!state.bounds) {
    state.bounds = r;
  } else {
    state.bounds->x0 = std::min(state.bounds->x0, r.x0);
    state.bounds->y0 = std::min(state.bounds->y0, r.y0);
    state.bounds->x1 = std::max(state.bounds->x1, r.x1);
    state.bounds->y1 = std::max(state.bounds->y1, r.y1);
  }
}

namespace {

// Gives true the first time a combination of tree, kind, shape and media is seen, and false for
// repeats. Past kNotDrawnKept entries are only counted, yet their keys are still stored, so a
// repeat is not counted twice.
bool note_not_drawn(RenderState& state, NotDrawn entry, const std::function<std::string()>& why) {
  if (!state.not_drawn_keys.emplace(entry.tree, entry.what, entry.shape_id, entry.media).second) return false;
  if (state.not_drawn.size() >= kNotDrawnKept) {
    ++state.not_drawn_more;
    return true;
  }
  // Asked for only when the entry is kept, so the text is not built for repeats or for entries
  // past the limit.
  entry.why = why();
  state.not_drawn.push_back(std::move(entry));
  return true;
}

}  // namespace

bool render_state_note_picture_not_drawn(RenderState& state, std::uint32_t media,
                                         const std::function<std::string()>& why) {
  NotDrawn entry;
  entry.tree = state.drawing_tree;
  entry.media = media;
  if (const model::Shape* shape = state.drawing_shape) {
    entry.shape_id = shape->id;
    entry.shape_name = shape->name;
  } else {
    // With no shape being drawn, the picture is taken to be the background's.
    entry.what = NotDrawn::What::background_picture;
  }
  return note_not_drawn(state, std::move(entry), why);
}

bool render_state_note_object_not_drawn(RenderState& state, const model::Shape& shape, const std::string& label) {
  NotDrawn entry;
  entry.what = NotDrawn::What::object_frame;
  entry.tree = state.drawing_tree;
  entry.shape_id = shape.id;
  entry.shape_name = shape.name;
  const bool noted =
      note_not_drawn(state, std::move(entry), [&] { return label.empty() ? std::string("no kind") : label; });
  // Counts each object once, including those past the limit of kept entries, so this can exceed
  // the number of object entries in not_drawn.
  if (noted) ++state.objects_without_preview;
  return noted;
}

bool render_state_note_chart_series_hidden(RenderState& state, std::uint32_t series, const std::string& why) {
  NotDrawn entry;
  entry.what = NotDrawn::What::chart_series;
  entry.tree = state.drawing_tree;
  // The series number takes the media field, which is part of the key, so two hidden series of one
  // chart give two entries.
  entry.media = series;
  if (const model::Shape* shape = state.drawing_shape) {
    entry.shape_id = shape->id;
    entry.shape_name = shape->name;
  }
  return note_not_drawn(state, std::move(entry), [&] { return why; });
}

// The reason is not part of the key: a second call for the same shape and tree gives false, and
// the first reason stays.
bool render_state_note_chart_left_out(RenderState& state, const std::string& why) {
  NotDrawn entry;
  entry.what = NotDrawn::What::chart_left_out;
  entry.tree = state.drawing_tree;
  if (const model::Shape* shape = state.drawing_shape) {
    entry.shape_id = shape->id;
    entry.shape_name = shape->name;
  }
  return note_not_drawn(state, std::move(entry), [&] { return why; });
}

// Checked before counting, so with a limit of 100 the 101st visit throws and visits stays at 100.
// render_slide_guarded catches the exception and ends the slide.
void render_state_count_visit(RenderState& state) {
  if (state.visits >= state.max_visits) {
    throw RenderLimitExceeded(fmt::format("more than {} shape visits", state.max_visits));
  }
  ++state.visits;
}

// A given pixel size wins over the scale. Otherwise a 960 x 540 slide at scale 2 gives 1920 x
// 1080. Either way both sides end up in 1..16000.
std::pair<std::uint32_t, std::uint32_t> canvas_size(double slide_width, double slide_height,
                                                    const SlideRenderOptions& options) {
  std::uint32_t w, h;
  if (options.pixel_size) {
    w = options.pixel_size->first;
    h = options.pixel_size->second;
  } else {
    w = side_from(base::round_half_away(slide_width * options.scale));
    h = side_from(base::round_half_away(slide_height * options.scale));
  }
  return {cap_side(w), cap_side(h)};
}

RenderedSlide render_slide_rgba(const model::Presentation& presentation, std::uint64_t index,
                                const SlideRenderOptions& options) {
  return render_slide_guarded(presentation, index, options);
}

RenderedSlide render_slide_guarded(const model::Presentation& presentation, std::uint64_t index,
                                   const SlideRenderOptions& options) {
  RenderedSlide out;
  out.content_max_x = presentation.slide_width;
  out.content_max_y = presentation.slide_height;
  // An index past the end gives a result without pixels and with the slide's size as extent, and
  // leaves the thread's state and hooks alone.
  if (index >= presentation.slides.size()) return out;

  RenderState& state = render_state();
  // The state outlives a render, so everything gathered for the slide before is cleared here; a
  // leftover key, for instance, would suppress a note on this slide.
  state.bounds.reset();
  state.visits = 0;
  state.objects_without_preview = 0;
  state.drawing_tree = NotDrawn::Tree::slide;
  state.drawing_shape = nullptr;
  state.not_drawn.clear();
  state.not_drawn_keys.clear();
  state.not_drawn_more = 0;
  state.max_visits = tls_hooks.max_visits.value_or(kMaxShapeVisits);
  try {
    // Called inside the try, so a hook that throws takes the same path as a drawing that fails.
    if (tls_hooks.before_slide) tls_hooks.before_slide(index);
    const model::Slide& slide = *presentation.slides[index];
    CanvasPixels pixels = render_slide_canvas(state, presentation, slide, index, options);
    tls_hooks.last_visits = state.visits;
    const auto bounds = std::exchange(state.bounds, std::nullopt);
    // Turns device pixels back into slide points: an x1 of 2100 with offset 100 and scale 2 gives
    // 1000. Without bounds or a usable scale, the extent set at the top stays.
    if (bounds && options.scale > 0 && std::isfinite(options.scale)) {
      const double min_x = (bounds->x0 - options.offset_x) / options.scale;
      const double min_y = (bounds->y0 - options.offset_y) / options.scale;
      const double max_x = (bounds->x1 - options.offset_x) / options.scale;
      const double max_y = (bounds->y1 - options.offset_y) / options.scale;
      if (std::isfinite(min_x) && std::isfinite(min_y) && std::isfinite(max_x) && std::isfinite(max_y)) {
        // The extent is only widened and always contains the slide: on a 960 wide slide a right
        // edge of 1000 is reported as 1000, one of 500 as 960.
        out.content_min_x = std::min(min_x, 0.0);
        out.content_min_y = std::min(min_y, 0.0);
        out.content_max_x = std::max(max_x, presentation.slide_width);
        out.content_max_y = std::max(max_y, presentation.slide_height);
      }
    }
    out.pixels = std::move(pixels.rgba);
    out.bgra = pixels.bgra;
    out.objects_without_preview = state.objects_without_preview;
    out.not_drawn = std::move(state.not_drawn);
    out.not_drawn_more = state.not_drawn_more;
    // A moved-from vector has no guaranteed content, so it is cleared explicitly, and the keys go
    // with it. Resetting drawing_shape leaves no pointer into the presentation behind.
    state.not_drawn.clear();
    state.not_drawn_keys.clear();
    state.drawing_shape = nullptr;
    out.width = pixels.width;
    out.height = pixels.height;
    return out;
  } catch (...) {
    // Contained here and only here: whatever a slide's drawing throws (a failed check, a spent
    // budget, std::bad_alloc) ends that slide, never the caller.
  }
  // Must be read before the reset below, which destroys the object `state` refers to.
  tls_hooks.last_visits = state.visits;
  base::logf("quarvelin_render", "rendering slide {} panicked; showing a blank slide", index);
  render_state_reset();
  // The exception may have come when `out` was partly filled, so it starts again from defaults.
  out = RenderedSlide{};
  out.failed = true;
  out.content_max_x = presentation.slide_width;
  out.content_max_y = presentation.slide_height;
  const auto [w, h] = canvas_size(presentation.slide_width, presentation.slide_height, options);
  try {
    // Opaque white, which reads the same in either channel order. At 16000 x 16000 this is
    // 1,024,000,000 bytes, so the allocation itself can fail; the result then has no pixels and
    // zero size but is still marked as failed.
    out.pixels.assign(std::size_t{w} * h * 4, 255);
    out.width = w;
    out.height = h;
  } catch (const std::bad_alloc&) {
    out.pixels.clear();
    out.width = 0;
    out.height = 0;
  }
  return out;
}

// The size is zeroed along with the pixels, so the emptied slide does not claim an image it no
// longer holds.
void rendered_slide_recycle(RenderedSlide&& slide) {
  canvas_pixels_recycle(std::move(slide.pixels));
  slide.pixels = {};
  slide.width = slide.height = 0;
}

// An empty vector means failure: a size that does not fit, no memory, or an error from the
// encoder.
std::vector<std::uint8_t> encode_rgba_png(const RenderedSlide& slide) {
  const auto bytes = base::checked_mul<std::uint64_t>(std::uint64_t{slide.width} * slide.height, 4);
  if (!bytes || *bytes > SIZE_MAX) return {};
  // The writer makes the premultiplied pixels straight a row at a time, and reads opaque rows
  // (nearly every row of a slide) in place.
  std::span<const std::uint8_t> pixels = slide.pixels;
  // Declared outside the branch because `pixels` may point into it until the encoder is done.
  std::vector<std::uint8_t> padded;
  // A buffer of the wrong length is cut or filled up with zeros, which are transparent pixels. A
  // 10 x 10 slide needs 400 bytes: from 410 the last 10 are dropped, to 390 ten zeros are added.
  if (pixels.size() != *bytes) {
    try {
      padded.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(pixels.size(), *bytes)));
      padded.resize(static_cast<std::size_t>(*bytes), 0);
    } catch (const std::bad_alloc&) {
      base::log("quarvelin_render", "PNG encode: out of memory");
      return {};
    }
    pixels = padded;
  }
  auto png = base::encode_png(slide.width, slide.height, pixels, base::PngAlpha::premultiplied,
                              slide.bgra ? base::PngOrder::bgra : base::PngOrder::rgba);
  if (!png) {
    base::logf("quarvelin_render", "PNG encode: {}", png.error());
    return {};
  }
  return std::move(*png);
}

// Gives true at the first effect found on a shape or its text, in the slide's shapes, then the
// layout's, then the master's. A slide without a colour context gives false.
bool slide_needs_flag(const model::Presentation& presentation, const model::Slide& slide) {
  const auto context = model::color_context_for_slide(presentation, slide);
  if (!context) return false;
  const model::SlideMaster& master = *context->master;

  auto run_has_effect = [](const model::RunProps& props) {
    if (props.outer_shadow) return true;
    return props.glow && props.glow->radius > 0;
  };
  auto list_has_effect = [&](const model::ListStyle& list) {
    for (const auto& level : list.levels) {
      if (level && run_has_effect(level->default_run_props)) return true;
    }
    return false;
  };
  // Worked out once, as it is the same for every shape. It does not look at which of the three
  // styles a text uses: an effect in any of them counts for each shape with text.
  const bool master_styles =
      list_has_effect(master.title_style) || list_has_effect(master.body_style) || list_has_effect(master.other_style);

  auto shape_has_effect = [&](const model::ColorContext& ctx, const model::Shape& shape) {
    const auto effects = model::shape_effective_effects(ctx, shape).effects;
    // The presence of an effect is enough here, whereas a glow on text counts only with a radius
    // above 0.
    if (effects && (effects->soft_edge || effects->reflection || effects->outer_shadow || effects->inner_shadow ||
                    effects->glow || effects->top_bevel || effects->fill_overlay)) {
      return true;
    }
    if (!shape.text) return false;
    for (const auto& paragraph : shape.text->paragraphs) {
      for (const auto& run : paragraph.runs) {
        if (run_has_effect(run.props)) return true;
      }
      // Checked even for paragraphs without runs.
      if (run_has_effect(paragraph.end_run_props)) return true;
    }
    return list_has_effect(shape.text->list_style) || master_styles;
  };
  auto visit = [&](const model::ColorContext& ctx, const std::vector<model::Shape>& shapes) {
    bool found = false;
    // A std::function because the lambda calls itself for the children of groups.
    std::function<void(const std::vector<model::Shape>&)> walk = [&](const std::vector<model::Shape>& list) {
      for (const auto& shape : list) {
        // Returning from a nested call leaves only that level, so this check stops the outer loops
        // once something was found.
        if (found) return;
        if (shape_has_effect(ctx, shape)) {
          found = true;
          return;
        }
        if (const auto* group = model::shape_group(shape)) walk(group->children);
      }
    };
    walk(shapes);
    return found;
  };
  if (visit(*context, slide.shapes)) return true;
  if (context->layout != nullptr) {
    // Each tree is judged with its own colour context, since the effective effects of a shape are
    // resolved against it.
    const auto layout_ctx = model::color_context_for_layout(presentation, master, *context->layout);
    if (visit(layout_ctx, context->layout->shapes)) return true;
  }
  return visit(model::color_context_for_master(presentation, master), master.shapes);
}

}  // namespace quarvelin::render
