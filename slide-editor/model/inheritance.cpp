/*
 * Works out the effective look of shapes, text and slide backgrounds by asking a series of sources
 * in turn, from the most specific to the most general. Placeholder lookup comes first: it finds
 * the layout and master shapes that the other resolvers then read. Text and body properties are
 * layered, starting from the object's own values and merging each wider source in after it, so the
 * order of the merge calls is the precedence. Fill, line, effects and frame walk the shape, its
 * layout placeholder and its master placeholder, each with its own rule for when the walk stops.
 */
#include "slide-editor/model/inheritance.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>

#include "slide-editor/model/theme.h"

namespace quarvelin::model {

namespace {

bool is_title_kind(PlaceholderType t) { return t == PlaceholderType::kTitle || t == PlaceholderType::kCtrTitle; }

// A range test on the numeric values of the enum: whatever lies from kSubTitle through kPic
// counts. A new type placed between them joins the body group here, in master_placeholder_type and
// in master_text_style.
bool is_body_like(PlaceholderType t) {
  const auto v = static_cast<std::uint8_t>(t);
  return v >= static_cast<std::uint8_t>(PlaceholderType::kSubTitle) &&
         v <= static_cast<std::uint8_t>(PlaceholderType::kPic);
}

// Whether a layout placeholder of type candidate is in the category of t.
bool same_category(PlaceholderType t, PlaceholderType candidate) {
  if (is_title_kind(t)) return is_title_kind(candidate);
  // The test is one-way: a body-like shape may match a kSldImg candidate, but a kSldImg shape
  // matches only kSldImg.
  if (is_body_like(t)) return is_body_like(candidate) || candidate == PlaceholderType::kSldImg;
  return candidate == t;
}

// When several placeholders match, the first in shape order wins. Shapes without a placeholder are
// skipped before pred runs. The result points into the vector, so it lasts only as long as the
// vector is left unchanged.
template <typename Pred>
const Shape* first_placeholder(const std::vector<Shape>& shapes, Pred pred) {
  for (const Shape& shape : shapes) {
    if (shape.placeholder && pred(*shape.placeholder)) return &shape;
  }
  return nullptr;
}

// Tries the strongest match first: same idx within the category, then the same type, then just the
// same category. A kPic with idx 4 takes a layout kSubTitle with idx 4 ahead of a kPic with idx 7,
// because the idx pass runs first.
const Shape* find_layout_placeholder(const SlideLayout& layout, const Placeholder& ph) {
  const PlaceholderType t = ph.kind;
  const std::uint32_t i = ph.idx;
  const std::vector<Shape>& shapes = layout.shapes;
  const Shape* found = nullptr;
  // An idx of 0 is not used as a key; such a placeholder is matched by type.
  if (i != 0) {
    found = first_placeholder(shapes, [&](const Placeholder& c) { return c.idx == i && same_category(t, c.kind); });
  }
  if (!found) {
    if (i == 0 || is_title_kind(t)) {
      found = first_placeholder(shapes, [&](const Placeholder& c) { return c.kind == t; });
    } else {
      found = first_placeholder(shapes, [&](const Placeholder& c) { return c.kind == t && c.idx == i; });
      if (!found) found = first_placeholder(shapes, [&](const Placeholder& c) { return c.kind == t; });
    }
  }
  // Last resort, whatever the idx: a kTitle shape still finds a layout that has only a kCtrTitle.
  if (!found) found = first_placeholder(shapes, [&](const Placeholder& c) { return same_category(t, c.kind); });
  return found;
}

// The shape, its layout placeholder and its master placeholder, in walk order.
std::array<const Shape*, 3> holders(const ColorContext& context, const Shape& shape) {
  // The first entry is never null, but the other two can be, so each caller tests a holder before
  // reading it.
  const InheritedPlaceholders inherited = placeholder_find_inherited(context, shape);
  return {&shape, inherited.layout, inherited.master};
}

const Theme* context_theme(const ColorContext& context) {
  return context.master != nullptr ? &context.master->theme : nullptr;
}

// Null means there is nothing to merge, which merge_level accepts. A shape without a placeholder
// skips the master's styles altogether and takes the presentation's default style.
const ListStyle* master_text_style(const ColorContext& context, const Shape& shape) {
  if (!shape.placeholder) {
    return context.presentation != nullptr ? &context.presentation->default_text_style : nullptr;
  }
  if (context.master == nullptr) return nullptr;
  const PlaceholderType t = shape.placeholder->kind;
  if (is_title_kind(t)) return &context.master->title_style;
  if (is_body_like(t)) return &context.master->body_style;
  return &context.master->other_style;  // dt, ftr, sldNum, hdr, sldImg
}

void merge_level(ParagraphProps& target, const ListStyle* style, std::uint8_t level) {
  if (style == nullptr) return;
  if (const ParagraphProps* props = style->level(level)) paragraph_props_merge(target, *props);
}

void merge_text_level(ParagraphProps& target, const Shape* shape, std::uint8_t level) {
  if (shape != nullptr && shape->text) merge_level(target, &shape->text->list_style, level);
}

// Built once on first use and then shared. text_style_chain merges these values near its end, so
// they fill in only after every document source has had its turn.
const RunProps& builtin_run_defaults() {
  static const RunProps defaults = [] {
    RunProps r;
    r.size = 18;
    r.bold = false;
    r.italic = false;
    r.latin = "+mn-lt";
    return r;
  }();
  return defaults;
}

const ParagraphProps& builtin_paragraph_defaults() {
  static const ParagraphProps defaults = [] {
    ParagraphProps p;
    p.margin_left = 0;
    p.indent = 0;
    p.alignment = TextAlign::kLeft;
    return p;
  }();
  return defaults;
}

// The theme style a fill reference index picks, or null.
const Fill* theme_fill_style(const Theme* theme, std::uint32_t index) {
  // Indexes are 1-based and split over two lists: 1 to 1000 pick from fill_styles and 1001 upward
  // from background_fill_styles, so 1003 gives background_fill_styles[2]. Index 0 is ruled out
  // here, which keeps the unsigned index - 1 below from wrapping. An index past the end of its
  // list gives null.
  if (theme == nullptr || index == 0) return nullptr;
  const FormatScheme& format = theme->format_scheme;
  if (index <= 1000) {
    return index - 1 < format.fill_styles.size() ? &format.fill_styles[index - 1] : nullptr;
  }
  return index - 1001 < format.background_fill_styles.size() ? &format.background_fill_styles[index - 1001]
                                                             : nullptr;
}

}  // namespace

// Folds the layout's many content types into one: kPic and kSldImg both look for kBody on the
// master. kSldImg is body only for this lookup; master_text_style gives it other_style.
PlaceholderType master_placeholder_type(PlaceholderType type) {
  if (is_title_kind(type)) return PlaceholderType::kTitle;
  if (is_body_like(type) || type == PlaceholderType::kSldImg) return PlaceholderType::kBody;
  return type;  // dt, ftr, sldNum, hdr
}

// How far the lookup goes depends on the context: a master shape inherits from no placeholder,
// only a slide shape looks at the layout, and other shapes go straight to the master.
InheritedPlaceholders placeholder_find_inherited(const ColorContext& context, const Shape& shape) {
  InheritedPlaceholders result;
  if (!shape.placeholder || context.kind == ColorContextKind::kMaster) return result;
  if (context.kind == ColorContextKind::kSlide && context.layout != nullptr) {
    result.layout = find_layout_placeholder(*context.layout, *shape.placeholder);
  }
  if (context.master != nullptr) {
    // A layout match came through first_placeholder, so its placeholder is known to be set and can
    // be read without a test.
    const PlaceholderType own = result.layout ? result.layout->placeholder->kind : shape.placeholder->kind;
    const PlaceholderType wanted = master_placeholder_type(own);
    // The idx plays no part on the master; the first placeholder of the wanted type is taken.
    result.master =
        first_placeholder(context.master->shapes, [&](const Placeholder& c) { return c.kind == wanted; });
  }
  return result;
}

// Merges in order of precedence: the list styles of the shape, layout and master placeholders, the
// style's font reference, the master's text style, the presentation default, then the built-in
// values. The paragraph's own properties are not part of the chain; callers put them in front.
ParagraphProps text_style_chain(const ColorContext& context, const Shape& shape, std::uint8_t level) {
  level = std::min(level, kMaxListLevel);
  const InheritedPlaceholders inherited = placeholder_find_inherited(context, shape);
  ParagraphProps result;
  merge_text_level(result, &shape, level);
  merge_text_level(result, inherited.layout, level);
  merge_text_level(result, inherited.master, level);

  // The shape's own style hides the layout's as a whole, even if its font reference says little.
  // The master placeholder's style is not consulted.
  const ShapeStyle* style = shape.style ? &*shape.style
                            : (inherited.layout && inherited.layout->style) ? &*inherited.layout->style
                                                                            : nullptr;
  // Merged at this point, the font reference yields to the placeholders' list styles but beats the
  // master's text style. An index other than major or minor adds no typeface, though its colour
  // still counts.
  if (style != nullptr) {
    RunProps from_ref;
    if (style->font_ref.index == "major") {
      from_ref.latin = "+mj-lt";
    } else if (style->font_ref.index == "minor") {
      from_ref.latin = "+mn-lt";
    }
    if (style->font_ref.color) from_ref.fill = fill_solid(*style->font_ref.color);
    run_props_merge(result.default_run_props, from_ref);
  }

  merge_level(result, master_text_style(context, shape), level);
  if (context.presentation != nullptr) merge_level(result, &context.presentation->default_text_style, level);
  run_props_merge(result.default_run_props, builtin_run_defaults());
  paragraph_props_merge(result, builtin_paragraph_defaults());
  return result;
}

ParagraphProps text_resolve_paragraph_props(const ColorContext& context, const Shape& shape,
                                            const Paragraph& paragraph) {
  ParagraphProps result = paragraph.props;
  result.default_run_props = RunProps{};
  ParagraphProps chain = text_style_chain(context, shape, paragraph.level);
  // Both sides are cleared before the merge; otherwise the chain's run properties would flow into
  // the result, which callers expect without them.
  chain.default_run_props = RunProps{};
  paragraph_props_merge(result, chain);
  return result;
}

RunProps text_resolve_run_props(const ColorContext& context, const Shape& shape, const Paragraph& paragraph,
                                const TextRun& run) {
  RunProps result = run.props;
  const RunProps& paragraph_defaults = paragraph.props.default_run_props;
  run_props_merge(result, paragraph_defaults);
  run_props_merge(result, text_style_chain(context, shape, paragraph.level).default_run_props);

  // The tests below read the run's and paragraph's own values, because result has already been
  // filled from the chain and no longer shows who set a value.
  if (result.click_link) {
    const bool own_link = run.props.click_link.has_value();
    // With a link on the run itself, only the run's own fill beats the link colour; a red
    // paragraph default is overridden. If the link is inherited, a fill in the paragraph defaults
    // survives as well. Underline follows the same rule.
    if (!run.props.fill && (own_link || !paragraph_defaults.fill)) {
      result.fill = fill_solid(Color::scheme(SchemeSlot::kHlink));
    }
    if (!run.props.underline && (own_link || !paragraph_defaults.underline)) {
      result.underline = "sng";
    }
  }
  return result;
}

BodyProps text_resolve_body_props(const ColorContext& context, const Shape& shape) {
  BodyProps result = shape.text ? shape.text->body_props : BodyProps{};
  const InheritedPlaceholders inherited = placeholder_find_inherited(context, shape);
  if (inherited.layout && inherited.layout->text) body_props_merge(result, inherited.layout->text->body_props);
  if (inherited.master && inherited.master->text) body_props_merge(result, inherited.master->text->body_props);

  BodyProps defaults;
  defaults.left_inset = 7.2;
  defaults.right_inset = 7.2;
  defaults.top_inset = 3.6;
  defaults.bottom_inset = 3.6;
  defaults.rotation = 0;
  defaults.column_spacing = 0;
  defaults.column_count = 1;
  defaults.autofit = shape.text_box ? Autofit::shape() : Autofit::none();
  // Only a plain shape centres its text vertically by default; placeholders, text boxes and tables
  // start at the top.
  const bool centred = !shape.placeholder && !shape.text_box && !std::holds_alternative<TableShape>(shape.kind);
  defaults.anchor = centred ? TextAnchor::kCenter : TextAnchor::kTop;
  defaults.anchor_center = false;
  defaults.rtl_columns = false;
  defaults.upright = false;
  defaults.space_first_last_para = false;
  defaults.wrap = TextWrap::kSquare;
  defaults.vert = TextVert::kHorizontal;
  // No warp preset by default: an absent preset means no warp.
  defaults.warp_adjust = result.warp_adjust;
  body_props_merge(result, defaults);
  return result;
}

// Reduces any fill to one flat colour. Unset fills and kinds not handled below fall back to the
// tx1 scheme colour.
Rgba text_run_color(const ColorContext& context, const RunProps& props) {
  const Color tx1 = Color::scheme(SchemeSlot::kTx1);
  if (!props.fill) return color_resolve(context, tx1);
  return std::visit(
      [&](const auto& fill) -> Rgba {
        using T = std::decay_t<decltype(fill)>;
        if constexpr (std::is_same_v<T, NoFill>) {
          return kTransparent;
        } else if constexpr (std::is_same_v<T, SolidFill>) {
          return color_resolve(context, fill.color);
        } else if constexpr (std::is_same_v<T, GradientFill>) {
          // A gradient is represented by its first stop; the empty test must come first, since
          // front() on an empty list is undefined.
          return fill.stops.empty() ? kOpaqueBlack : color_resolve(context, fill.stops.front().color);
        } else {
          return color_resolve(context, tx1);
        }
      },
      *props.fill);
}

std::string text_resolve_latin_font(const ColorContext& context, const RunProps& props) {
  const std::string_view typeface = props.latin ? std::string_view(*props.latin) : std::string_view("+mn-lt");
  const Theme* theme = context_theme(context);
  // Without a theme a reference such as +mn-lt is returned unresolved.
  if (theme == nullptr) return std::string(typeface);
  std::string resolved = theme_font_ref_resolve(*theme, typeface);
  if (resolved.empty()) resolved = theme->font_scheme.minor.latin;
  return resolved;
}

// The first holder with either a fill or a style decides, and later ones are not read. A slide
// shape with only a style therefore hides an explicit fill on its layout placeholder.
EffectiveFill shape_effective_fill(const ColorContext& context, const Shape& shape) {
  const Theme* theme = context_theme(context);
  for (const Shape* holder : holders(context, shape)) {
    if (holder == nullptr || (!holder->fill && !holder->style)) continue;
    if (holder->fill) {
      const auto* gradient = std::get_if<GradientFill>(&*holder->fill);
      if (gradient == nullptr || !gradient->stops.empty()) return {holder->fill, std::nullopt};
      // A stopless gradient takes its stops from the theme gradient its style
      // reference picks, keeping its own shade and tiling.
      if (holder->style && holder->style->fill_ref.index != 0) {
        const StyleRef& ref = holder->style->fill_ref;
        const Fill* picked = theme_fill_style(theme, ref.index);
        if (const auto* theme_gradient = picked ? std::get_if<GradientFill>(picked) : nullptr) {
          GradientFill merged = *gradient;
          merged.stops = theme_gradient->stops;
          return {Fill{std::move(merged)}, color_resolve(context, ref.color)};
        }
      }
      return {holder->fill, std::nullopt};
    }
    const StyleRef& ref = holder->style->fill_ref;
    const Rgba style_color = color_resolve(context, ref.color);
    // Index 0 is a definite "no fill", not a missing value, so the walk ends here instead of going
    // on to the layout.
    if (ref.index == 0) return {Fill{NoFill{}}, style_color};
    const Fill* picked = theme_fill_style(theme, ref.index);
    return {picked ? std::optional<Fill>(*picked) : std::nullopt, style_color};
  }
  if (shape.text_box) return {Fill{NoFill{}}, std::nullopt};
  return {};
}

// Unlike fills, outlines accumulate: a shape that sets only a width can still take its colour from
// the layout's outline. The first holder with a style ends the walk.
EffectiveLine shape_effective_line(const ColorContext& context, const Shape& shape) {
  EffectiveLine result;
  const Theme* theme = context_theme(context);
  for (const Shape* holder : holders(context, shape)) {
    if (holder == nullptr) continue;
    if (holder->outline) line_props_merge(result.line, *holder->outline);
    if (!holder->style) continue;
    const StyleRef& ref = holder->style->line_ref;
    result.style_color = color_resolve(context, ref.color);
    // The no-fill goes in beneath the outlines gathered so far, so an explicit outline fill still
    // shows.
    if (ref.index == 0) {
      LineProps none;
      none.fill = NoFill{};
      line_props_merge(result.line, none);
    } else if (theme != nullptr && ref.index - 1 < theme->format_scheme.line_styles.size()) {
      line_props_merge(result.line, theme->format_scheme.line_styles[ref.index - 1]);
    }
    break;
  }
  return result;
}

// An effect list is taken whole from the first holder that has one and is never combined with
// another. A style met earlier in the walk ends it, even when its index is 0 or missing from the
// theme.
EffectiveEffects shape_effective_effects(const ColorContext& context, const Shape& shape) {
  const Theme* theme = context_theme(context);
  for (const Shape* holder : holders(context, shape)) {
    if (holder == nullptr) continue;
    if (holder->effects) return {holder->effects, std::nullopt};
    if (!holder->style) continue;
    const StyleRef& ref = holder->style->effect_ref;
    if (ref.index == 0) return {};
    const Rgba style_color = color_resolve(context, ref.color);
    if (theme != nullptr && ref.index - 1 < theme->format_scheme.effect_styles.size()) {
      return {theme->format_scheme.effect_styles[ref.index - 1], style_color};
    }
    return {std::nullopt, style_color};
  }
  return {};
}

Xfrm shape_effective_xfrm(const ColorContext& context, const Shape& shape) {
  for (const Shape* holder : holders(context, shape)) {
    if (holder != nullptr && holder->frame) return *holder->frame;
  }
  // With no frame anywhere, a box is placed in proportion to the slide: on 960 by 540 that gives
  // 96, 54, 768 and 108.
  const double w = context.presentation != nullptr ? context.presentation->slide_width : 960.0;
  const double h = context.presentation != nullptr ? context.presentation->slide_height : 540.0;
  return Xfrm{0.1 * w, 0.1 * h, 0.8 * w, 0.2 * h, 0, false, false};
}

// The nearest background that is set wins whole: slide, then layout, then master. slide may be
// null, and the search then starts at the layout.
EffectiveBackground slide_effective_background(const ColorContext& context, const Slide* slide) {
  const Background* background = nullptr;
  if (slide != nullptr && background_is_set(slide->background)) {
    background = &slide->background;
  } else if (context.layout != nullptr && background_is_set(context.layout->background)) {
    background = &context.layout->background;
  } else if (context.master != nullptr && background_is_set(context.master->background)) {
    background = &context.master->background;
  }
  if (background == nullptr) return {fill_solid(Color::scheme(SchemeSlot::kBg1)), std::nullopt};
  if (const auto* own = std::get_if<BackgroundFill>(background)) return {own->fill, std::nullopt};

  // std::get throws for any other alternative, so background_is_set must let through only the two
  // kinds handled here.
  const auto& ref = std::get<BackgroundRef>(*background);
  const Rgba style_color = color_resolve(context, ref.color);
  // Index 0 counts as 1: a background always paints.
  const Fill* picked = theme_fill_style(context_theme(context), std::max<std::uint32_t>(ref.index, 1));
  // If the theme has no such style, the reference's own colour is painted flat.
  if (picked == nullptr) return {fill_solid(Color::srgb(style_color)), style_color};
  return {*picked, style_color};
}

}  // namespace quarvelin::model
