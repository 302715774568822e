/*
 * Draws one slide onto a canvas, back to front: the background, then the master's and the layout's
 * shapes where they are shown, then the slide's own. render_shape_tree is the recursive centre: it
 * turns a shape's frame and animation into a transform, opens a layer when one is needed and
 * passes the shape to the painter for its kind, and groups call it again for their children one
 * level deeper. RenderState carries the slide transform, the enclosing group's fill and the
 * background, so these must be set before the shapes that depend on them are walked. Depth 0 means
 * that the transform holds no group scale, and stroke and chart sizing rely on that.
 */
#include "slide-editor/render/compose.h"

#include <cmath>

#include "base/num.h"
#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/shape.h"
#include "slide-editor/render/extrusion.h"
#include "slide-editor/render/scene3d.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/stand_ins.h"
#include "slide-editor/render/table/table.h"

namespace quarvelin::render {

namespace {

// An Affine {a, b, c, d, e, f} maps x to a*x + c*y + e and y to b*x + d*y + f. X.after(Y) applies
// Y first, so chains of after read from the outermost space on the left to the shape's own box on
// the right.
Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
Affine rotate(double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  return {c, s, -s, c, 0, 0};
}

// Keeps the state's slide transform and group-fill record as they were around a walk.
class SlideTransformScope {
 public:
  // The old transform is saved in the initialiser list, before the body overwrites it, and the
  // destructor puts it back on every way out. The scope holds a reference, so the state must
  // outlive it.
  SlideTransformScope(RenderState& state, const Affine& base) : state_(state), saved_(state.slide_transform) {
    state_.slide_transform = base;
  }
  ~SlideTransformScope() { state_.slide_transform = saved_; }

 private:
  RenderState& state_;
  Affine saved_;
};

// The shapes of a master or layout that a slide shows: neither placeholders nor shapes without
// a frame of their own (nothing gives them a place; an ink part is placed by its points).
bool master_shape_shown(const model::Shape& shape) {
  return !shape.placeholder && (shape.frame || std::holds_alternative<model::InkShape>(shape.kind));
}

void walk_top_level(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                    const model::ColorContext& colors, const std::vector<model::Shape>& shapes, NotDrawn::Tree tree) {
  const bool master_shapes = tree != NotDrawn::Tree::slide;
  const DrawingScope drawing(state, tree);
  for (const auto& shape : shapes) {
    if (master_shapes && !master_shape_shown(shape)) continue;
    // Each top-level shape starts from the canvas's base transform, whatever the shape before it
    // left in the state. stroke_transform_split later divides by this value to find the groups'
    // share of a transform.
    SlideTransformScope scope(state, canvas.base_transform);
    render_shape_tree(state, canvas, fields, colors, shape, canvas.base_transform, 0);
  }
}

void render_slide_background(RenderState& state, RenderCanvas& canvas, const model::Presentation& presentation,
                             const SlideRenderOptions& options, const model::ColorContext& colors,
                             const model::Slide& slide) {
  auto background = model::slide_effective_background(colors, &slide);
  const Path slide_rect = rect_path(0, 0, presentation.slide_width, presentation.slide_height);
  if (!options.skip_background) {
    canvas_set_transform(canvas, canvas.base_transform);
    // White goes down first, so a background fill that is translucent or paints nothing shows
    // white and not what was on the canvas before.
    canvas_set_solid_paint(canvas, {1, 1, 1, 1});
    canvas_fill_path(canvas, slide_rect);
    fill_path_with_fill(canvas, colors, background.fill, background.style_color, slide_rect,
                        {0, 0, presentation.slide_width, presentation.slide_height}, canvas.base_transform,
                        model::PathFillMode::norm, 1.0, presentation);
  }
  // The record is written even when painting the background is skipped, so it is there for the
  // shapes walked later. It must come after the painting above, because the fill is moved out of
  // the local here.
  state.background = BackgroundRecord{std::move(background.fill), background.style_color, colors, canvas.base_transform};
}

void render_background_and_master(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                                  const model::ColorContext& colors, const model::Slide& slide) {
  const auto& presentation = *fields.presentation;
  render_slide_background(state, canvas, presentation, *fields.options, colors, slide);
  // The background is drawn (or copied from the slide before, when it is the same).
  canvas.ground_end();
  // The slide's flag hides the master's and the layout's shapes together, while the layout's own
  // flag below hides only the master's.
  if (!slide.show_master_shapes) return;
  const model::SlideMaster& master = *colors.master;
  const model::SlideLayout* layout = colors.layout;
  if (layout == nullptr || layout->show_master_shapes) {
    // Master and layout shapes resolve their colours in a context built for their own level, not
    // in the slide's.
    walk_top_level(state, canvas, fields, model::color_context_for_master(presentation, master), master.shapes,
                   NotDrawn::Tree::master);
  }
  if (layout != nullptr) {
    walk_top_level(state, canvas, fields, model::color_context_for_layout(presentation, master, *layout),
                   layout->shapes, NotDrawn::Tree::layout);
  }
}

void render_group_shadow(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                         const model::ColorContext& colors, const model::Shadow& shadow,
                         const std::vector<model::Shape>& children, const Affine& T, const Affine& C, double w,
                         double h, std::uint32_t depth) {
  // Only the colour's alpha goes to the outer layer's opacity; the colour itself is made opaque
  // wherever it is painted, so that the alpha is not applied twice.
  const model::Rgba colour = model::color_resolve(colors, shadow.color);
  const double det = affine_det(T);
  // The square root of the area scale serves as one average scale for lengths that have no axis of
  // their own, here the blur and an unrotated offset. A transform that scales by 2 and 8 gives 4.
  const double s = std::sqrt(std::abs(det));
  const double dir = shadow.direction * 0.017453292519943295;
  const Point v{shadow.distance * std::cos(dir), shadow.distance * std::sin(dir)};
  const Affine K = shadow_skew_transform(shadow, w, h);
  Affine M1 = K, M2;
  // An offset that rotates with the shape is applied inside the group's box, so it turns with the
  // group. Otherwise it is applied last, in canvas axes, and needs s: a distance of 10 at
  // direction 90 with s = 2 shifts by about (0, 20).
  if (shadow.rotate_with_shape) {
    M1 = translate(v.x, v.y).after(K);
  } else {
    M2 = translate(v.x * s, v.y * s);
  }
  // T is inverted below, so a collapsed or non-finite transform casts no shadow. Leaving here,
  // before the first push, also keeps the layers balanced.
  if (!std::isfinite(det) || std::abs(det) <= 1e-12) return;
  // Read from the right: go from the canvas back into the group's box, skew there, return to the
  // canvas, then shift. Putting Z in front of C moves all the children as one, so the skew is
  // anchored to the group's box and not to each child's.
  const Affine Z = M2.after(T).after(M1).after(geom::affine_inverse(T));
  canvas_set_transform(canvas, Affine{});
  canvas_push_layer(canvas, {.opacity = model::rgba_alpha(colour) / 255.0f,
                             .filter = blur_filter_new(s * shadow.blur_radius / 3,
                                                       paint_color_with_opacity(colour | 0xFF000000u, 1))});
  // The children are drawn normally here, only for their coverage. render_group walks them again
  // for the visible picture, so each child of a shadowed group counts as two visits.
  for (const auto& child : children) render_shape_tree(state, canvas, fields, colors, child, Z.after(C), depth + 1);
  canvas_set_transform(canvas, Affine{});
  // With source_in, the flat colour painted next survives only where the children left coverage,
  // which turns their picture into a one-colour silhouette. The outer layer then applies blur and
  // opacity to the whole, so overlapping children do not darken the shadow.
  canvas_push_layer(canvas, {.blend = BlendMode{Mix::normal, Compose::source_in}});
  canvas_set_solid_paint(canvas, paint_color_with_opacity(colour | 0xFF000000u, 1));
  const auto& options = *fields.options;
  const double sw = options.scale * fields.presentation->slide_width;
  const double sh = options.scale * fields.presentation->slide_height;
  canvas_fill_rect(canvas, -10000 - sw, -10000 - sh, 3 * sw + 10000, 3 * sh + 10000);
  canvas_pop_layer(canvas);
  canvas_pop_layer(canvas);
}

void render_group(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                  const model::ColorContext& colors, const model::Shape& shape, const model::GroupShape& group,
                  const model::Xfrm& frame, const Affine& P, const Affine& T, double w, double h, std::uint32_t depth) {
  // Without a child frame, the children's coordinates run from 0 to the group's own size, so no
  // scaling results. With one, that rectangle is fitted to the frame: a child frame 200 wide in a
  // group 100 wide halves the children.
  model::Xfrm child = group.child_frame.value_or(model::Xfrm{0, 0, frame.cx, frame.cy});
  const Affine G = geom::xfrm_fit_affine(frame, child.x, child.y, child.x + child.cx, child.y + child.cy);
  const Affine C = P.after(G);

  // A group with no fill, or one that itself refers to the group fill, leaves the outer group's
  // record in force. The record holds this group's transform and size, so the fill stays tied to
  // the group's box. It is set before the shadow so that both walks see the same fill.
  auto saved = state.group_fill;
  if (shape.fill && !std::holds_alternative<model::GroupFill>(*shape.fill)) {
    state.group_fill = GroupFillRecord{*shape.fill, T, w, h};
  }
  // Restores the outer record on every way out. It refers to saved, which must stay declared
  // before it so that it is destroyed after it.
  struct Restore {
    RenderState& state;
    std::optional<GroupFillRecord>& saved;
    ~Restore() { state.group_fill = std::move(saved); }
  } restore{state, saved};

  if (shape.effects && shape.effects->outer_shadow) {
    render_group_shadow(state, canvas, fields, colors, *shape.effects->outer_shadow, group.children, T, C, w, h, depth);
  }
  for (const auto& c : group.children) render_shape_tree(state, canvas, fields, colors, c, C, depth + 1);
}

// The animation's move, turn and scale of a shape w x h about its centre, in its own box.
Affine anim_box_transform(const ShapeAnimState& anim, double w, double h) {
  const double theta = anim.rotation * 0.017453292519943295;
  // Moving the centre to the origin first makes the turn and scale leave it in place. With w = 100
  // and scale_x = 2, x = 0 goes to -50, x = 100 to 150, and 50 stays.
  return translate(w / 2, h / 2).after(rotate(theta)).after(scale(anim.scale_x, anim.scale_y)).after(translate(-w / 2, -h / 2));
}

// The comparison is exact, so even a tiny move counts. Opacity and clip are left out because they
// are handled by a layer and do not change the transform.
bool anim_moves(const ShapeAnimState& anim) {
  return anim.offset_x != 0 || anim.offset_y != 0 || anim.rotation != 0 || anim.scale_x != 1 || anim.scale_y != 1;
}

// The three values belong together: the transform expects a box of exactly this w and h, so a size
// from here must not be paired with the shape's plain transform.
struct LaidOutFrame {
  Affine transform;
  double w = 0, h = 0;
};

// The frame a chart is laid out in. Inside groups that resize it, that is the box it takes on
// the slide (its width and height times the groups' scale along them, so that its text keeps
// its stated size, as a text box's does), with the groups' scale taken out of the transform;
// the groups' move, turn and flips, and the animation, stay. Elsewhere the frame as it stands.
LaidOutFrame chart_laid_out_frame(const RenderState& state, const Affine& P, const Affine& F, const Affine& T,
                                  const ShapeAnimState& anim, double w, double h, std::uint32_t depth) {
  const LaidOutFrame as_is{T, w, h};
  if (depth == 0) return as_is;
  // L is the transform in slide units, with the slide's own scale divided out, so zooming the
  // output does not change the chart's layout. kx and ky are the lengths that one unit along each
  // box axis takes on the slide.
  const Affine L = stroke_transform_split(state, P.after(F), depth).second;
  const double kx = std::hypot(L.a, L.b), ky = std::hypot(L.c, L.d);
  if (!(std::isfinite(kx) && std::isfinite(ky) && kx > 1e-9 && ky > 1e-9)) return as_is;
  if (std::abs(kx - 1) <= 1e-9 && std::abs(ky - 1) <= 1e-9) return as_is;
  const double sw = w * kx, sh = h * ky;
  if (!(std::isfinite(sw) && std::isfinite(sh))) return as_is;
  // The size grows by the factor that the transform loses, so the chart covers the same area. A
  // chart 100 wide in a group that doubles it is laid out 200 wide under a transform halved in x.
  const Affine unscale = scale(1 / kx, 1 / ky);
  if (!anim_moves(anim)) return {P.after(F).after(unscale), sw, sh};
  // The animation turns and scales about the centre of the enlarged box, hence sw and sh and not w
  // and h.
  return {P.after(translate(anim.offset_x, anim.offset_y)).after(F).after(unscale).after(anim_box_transform(anim, sw, sh)),
          sw, sh};
}

// The chart's own shapes over it, each in the rectangle its anchor gives in the w x h frame
// (rotation and flips from the shape's own frame).
void render_chart_user_shapes(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                              const model::ColorContext& colors, const std::vector<model::ChartUserShape>& shapes,
                              const Affine& T, double w, double h, std::uint32_t depth) {
  for (const auto& user : shapes) {
    // Anchors are fractions of the frame: with w = 400, from_x = 0.25 and to_x = 0.75 give x = 100
    // and a width of 200. An explicit size is taken as it stands and is not scaled by the frame; a
    // reversed anchor gives a size of 0.
    const double x = user.from_x * w, y = user.from_y * h;
    const double cx = user.size ? user.size->first : (user.to_x - user.from_x) * w;
    const double cy = user.size ? user.size->second : (user.to_y - user.from_y) * h;
    model::Shape shape = user.shape;
    const model::Xfrm own = shape.frame.value_or(model::Xfrm{});
    shape.frame = model::Xfrm{x, y, std::max(cx, 0.0), std::max(cy, 0.0), own.rotation, own.flip_h, own.flip_v};
    render_shape_tree(state, canvas, fields, colors, shape, T, depth + 1);
  }
}

void render_ink(RenderState& state, RenderCanvas& canvas, const model::InkShape& ink, const Affine& P,
                std::uint32_t depth) {
  for (const auto& stroke : ink.strokes) {
    const bool uniform = model::stroke_pressure_uniform(stroke.points);
    const double w = std::isfinite(stroke.width) ? std::abs(stroke.width) : 0;
    std::vector<const model::InkPoint*> kept;
    for (const auto& p : stroke.points) {
      const double r = model::stroke_point_width(w, p.pressure, uniform);
      render_state_note_bounds(state, P, p.x - r, p.y - r, p.x + r, p.y + r);
      if (std::isfinite(p.x) && std::isfinite(p.y)) kept.push_back(&p);
    }
    if (kept.size() < 2) continue;
    // The points go through L and the canvas keeps only the slide transform A, so groups move and
    // stretch the ink's path but not the thickness of its pen.
    const auto [A, L] = stroke_transform_split(state, P, depth);
    canvas_set_transform(canvas, A);
    // A highlighter keeps 0.4 of its alpha, so 255 becomes 102. The clamp keeps the value within
    // the eight bits it is shifted into.
    const double alpha = std::clamp(
        base::round_half_away(model::rgba_alpha(stroke.color) * (stroke.highlighter ? 0.4 : 1.0)), 0.0, 255.0);
    const model::Rgba colour = (stroke.color & 0x00FFFFFFu) | (static_cast<model::Rgba>(alpha) << 24);
    canvas_set_solid_paint(canvas, paint_color_with_opacity(colour, 1));
    StrokeSettings pen{.width = std::max(w, 0.1),
                       .join = LineJoin::round,
                       .miter_limit = 4,
                       .start_cap = LineCap::round,
                       .end_cap = LineCap::round};
    // One path is painted in a single go, so a translucent highlighter does not darken at the
    // joints, where the round caps of separate segments would overlap. This is why a highlighter
    // takes this branch even when its pressure varies.
    if (uniform || stroke.highlighter) {
      Path path;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const Point p = L.apply({kept[i]->x, kept[i]->y});
        path.push_back(i == 0 ? geom::PathSegment::move_to(p) : geom::PathSegment::line_to(p));
      }
      canvas_set_stroke(canvas, pen);
      canvas_stroke_path(canvas, path);
      continue;
    }
    // A stroke has one width along its length, so varying pressure needs a stroke per segment,
    // each as wide as the mean of its two ends and at least 0.1. The round caps close the joints
    // between them.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
      pen.width = std::max((model::stroke_point_width(w, kept[i]->pressure, false) +
                            model::stroke_point_width(w, kept[i + 1]->pressure, false)) /
                               2,
                           0.1);
      canvas_set_stroke(canvas, pen);
      canvas_stroke_path(canvas, {geom::PathSegment::move_to(L.apply({kept[i]->x, kept[i]->y})),
                                  geom::PathSegment::line_to(L.apply({kept[i + 1]->x, kept[i + 1]->y}))});
    }
  }
}

}  // namespace

// The result keeps pointers to the presentation and the options, so both must outlive it.
FieldContext field_context_new(const model::Presentation& presentation, const SlideRenderOptions& options,
                               std::uint64_t slide_index, const base::Clock& clock) {
  FieldContext fields;
  fields.presentation = &presentation;
  fields.options = &options;
  fields.slide_index = slide_index;
  // The number shown is the index plus the first slide number, so index 2 with a first number of 1
  // gives 3. A result that does not fit in 32 bits stays at the largest value instead of wrapping
  // to a small one.
  std::uint32_t number = 0xFFFFFFFFu;
  if (slide_index <= 0xFFFFFFFFu) {
    const std::uint64_t sum = slide_index + std::uint64_t{presentation.first_slide_number};
    if (sum <= 0xFFFFFFFFu) number = static_cast<std::uint32_t>(sum);
  }
  fields.slide_number = number;
  fields.footer_text = presentation.header_footer.footer_text;
  fields.date_text = options.date_text;
  if (options.date_time) {
    const LocalDateTime& t = *options.date_time;
    const auto u = [](int v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    fields.date_time = fonts::DateTimeParts{t.year, u(t.month), u(t.day), u(t.hour), u(t.minute), u(t.second)};
  } else {
    fields.date_time = fonts::now_local_datetime(clock);
  }
  return fields;
}

// Scales and skews about an anchor on the w x h box, chosen by the alignment; a name not listed
// here leaves the anchor at the centre. The last two terms hold the anchor still: for "b" in a 100
// x 50 box with scale_y = 0.5 and no skew, y = 50 stays and y = 0 moves to 25. Non-finite factors
// give the identity.
Affine shadow_skew_transform(const model::Shadow& shadow, double w, double h) {
  double ax = 0.5, ay = 0.5;
  const std::string& al = shadow.alignment;
  if (al == "tl") ax = 0, ay = 0;
  else if (al == "t") ax = 0.5, ay = 0;
  else if (al == "tr") ax = 1, ay = 0;
  else if (al == "l") ax = 0, ay = 0.5;
  else if (al == "r") ax = 1, ay = 0.5;
  else if (al == "bl") ax = 0, ay = 1;
  else if (al == "b") ax = 0.5, ay = 1;
  else if (al == "br") ax = 1, ay = 1;
  const Point m{w * ax, h * ay};
  constexpr double kDeg = 0.017453292519943295;
  const double a = shadow.scale_x, d = shadow.scale_y;
  const double b = std::tan(shadow.skew_y * kDeg) * shadow.scale_y;
  const double c = std::tan(shadow.skew_x * kDeg) * shadow.scale_x;
  if (!std::isfinite(a) || !std::isfinite(d) || !std::isfinite(b) || !std::isfinite(c)) return Affine{};
  return {a, b, c, d, m.x - (a * m.x + c * m.y), m.y - (b * m.x + d * m.y)};
}

// Splits X into the slide's part and the rest, such that first.after(second) equals X. With a
// slide scale of 2 and X scaling by 6, the rest scales by 3. Callers set the first on the canvas
// and run points through the second, so pen widths stay in slide units. At depth 0, or when the
// slide transform cannot be inverted, X is returned whole beside the identity.
std::pair<Affine, Affine> stroke_transform_split(const RenderState& state, const Affine& X, std::uint32_t depth) {
  if (depth == 0) return {X, Affine{}};
  const Affine& S0 = state.slide_transform;
  if (std::abs(affine_det(S0)) > 1e-12 && affine_is_finite(S0)) return {S0, geom::affine_inverse(S0).after(X)};
  return {X, Affine{}};
}

void render_shape_tree(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                       const model::ColorContext& colors, const model::Shape& shape, const Affine& P,
                       std::uint32_t depth) {
  // Visits are counted before any test, so hidden and too deeply nested shapes count too. The
  // depth limit ends the recursion for groups nested beyond 32 levels.
  render_state_count_visit(state);
  if (depth > 32) return;
  const DrawingScope drawing(state, &shape);
  const auto& options = *fields.options;
  if (shape.hidden && !options.show_hidden) return;
  if (std::find(options.hidden_shape_ids.begin(), options.hidden_shape_ids.end(), shape.id) !=
      options.hidden_shape_ids.end()) {
    return;
  }
  ShapeAnimState anim;
  if (options.shape_anim_state) {
    anim = options.shape_anim_state(shape.id);
    // Written as a negated comparison so that a NaN opacity also skips the shape.
    if (!anim.visible || !(anim.opacity > 0.001)) return;
  }
  const model::Xfrm frame = model::shape_effective_xfrm(colors, shape);
  if (!geom::xfrm_is_finite(frame)) return;
  const Affine F = geom::xfrm_to_affine(frame);
  const double w = frame.cx, h = frame.cy;
  Affine T = P.after(F);
  // The offset stands outside the frame's transform, so it runs along the parent's axes even when
  // the shape is rotated, while the turn and scale act inside the shape's own box.
  if (anim_moves(anim)) T = P.after(translate(anim.offset_x, anim.offset_y)).after(F).after(anim_box_transform(anim, w, h));
  const auto* group = model::shape_group(shape);
  const bool is_table = std::holds_alternative<model::TableShape>(shape.kind);
  const bool is_chart = std::holds_alternative<model::ChartShape>(shape.kind);
  if (group == nullptr && !is_table && !is_chart) {
    const auto effects = model::shape_effective_effects(colors, shape).effects;
    if (effects && effects->scene_xml) {
      if (const auto camera = parse_camera_preset(*effects->scene_xml)) {
        // The projection is applied first, in the box's own coordinates, and the frame then places
        // the result. When the preset is not recognised or the box cannot be projected, T stays
        // flat.
        if (const auto C = project_box_3d(*camera, w, h)) T = T.after(*C);
      }
    }
  }
  const bool layer = anim.opacity < 0.999 || anim.clip.has_value();
  if (layer) {
    // The clip is given in fractions of the box, so T must be set before the push for the path to
    // land on the shape. From here to the pop at the end there must be no return, or the layer
    // would stay open.
    canvas_set_transform(canvas, T);
    LayerParams params{.opacity = static_cast<float>(base::clamp_f64(anim.opacity, 0, 1))};
    if (anim.clip) params.clip = rect_path(anim.clip->x0 * w, anim.clip->y0 * h, anim.clip->x1 * w, anim.clip->y1 * h);
    canvas_push_layer(canvas, std::move(params));
  }
  if (group != nullptr) {
    render_group(state, canvas, fields, colors, shape, *group, frame, P, T, w, h, depth);
  } else if (const auto* table = std::get_if<model::TableShape>(&shape.kind)) {
    const bool editing = options.show_prompts && options.editing_form_shape == shape.id;
    if (const auto drawn = render_table(state, canvas, fields, colors, table->table, T, w, h, editing)) {
      // The noted bounds follow the box that render_table reports, since it can differ from the
      // frame, and fall back to the frame when there is none. Both are widened by 2 on each side.
      render_state_note_bounds(state, T, drawn->x0 - 2, drawn->y0 - 2, drawn->x1 + 2, drawn->y1 + 2);
    } else {
      render_state_note_bounds(state, T, -2, -2, w + 2, h + 2);
    }
  } else if (const auto* chart = std::get_if<model::ChartShape>(&shape.kind)) {
    render_state_note_bounds(state, T, 0, 0, w, h);
    const LaidOutFrame laid = chart_laid_out_frame(state, P, F, T, anim, w, h, depth);
    ChartLeftOut left_out;
    render_chart_frame(canvas, colors, *chart->chart, laid.transform, laid.w, laid.h, left_out);
    if (left_out.any()) render_state_note_chart_left_out(state, chart_left_out_text(left_out));
    // These shapes take the same laid-out transform and size as the chart, so their anchors match
    // what was just drawn, and they come after it to lie on top.
    render_chart_user_shapes(state, canvas, fields, colors, chart->user_shapes, laid.transform, laid.w, laid.h, depth);
  } else if (const auto* ink = std::get_if<model::InkShape>(&shape.kind)) {
    render_ink(state, canvas, *ink, P, depth);
  } else {
    render_shape(state, canvas, fields, colors, shape, T, w, h, anim, depth);
  }
  if (layer) canvas_pop_layer(canvas);
}

CanvasPixels render_slide_canvas(RenderState& state, const model::Presentation& presentation,
                                 const model::Slide& slide, std::uint64_t index, const SlideRenderOptions& options) {
  // All drawing runs on this thread whatever `threads` says, so the effects flag (which only
  // chooses between worker threads and none) is not needed here.
  const auto [width, height] = canvas_size(presentation.slide_width, presentation.slide_height, options);
  RenderCanvas canvas(width, height, render_test_hooks().canvas_log);
  canvas.ground_begin();
  if (options.background) {
    canvas_set_solid_paint(canvas, paint_color_with_opacity(*options.background, 1));
    // This fills the whole canvas, including any area outside the slide, and does so before the
    // base transform is set because width and height are canvas sizes.
    canvas_fill_rect(canvas, 0, 0, width, height);
  }
  canvas.base_transform = {options.scale, 0, 0, options.scale, options.offset_x, options.offset_y};
  const FieldContext fields = field_context_new(presentation, options, index);
  // Clears the record of a slide drawn earlier with the same state, which would otherwise remain
  // when no colour context is found and neither background nor shapes are drawn.
  state.background.reset();
  if (const auto colors = model::color_context_for_slide(presentation, slide)) {
    render_background_and_master(state, canvas, fields, *colors, slide);
    walk_top_level(state, canvas, fields, *colors, slide.shapes, NotDrawn::Tree::slide);
  }
  if (render_test_hooks().before_finish) render_test_hooks().before_finish(canvas);
  return canvas.finish(options.native_order);
}

}  // namespace quarvelin::render
