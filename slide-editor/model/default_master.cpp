/*
 * Builds the shapes, text styles and layouts of a blank presentation from fixed numbers, without
 * reading a file. The full path starts in presentation_default: master_default_build makes the
 * master with its layouts, the master is stored in the presentation, and slide_new_from_layout
 * then derives a slide from one of those layouts. One id counter runs by reference through the
 * shape builders, so the order of the calls decides which id a shape gets. The builders rest on
 * placeholder_shape_new, which sets the optional text and placeholder that the helpers dereference
 * without a check. Frames scale with the slide size; font sizes and margins do not.
 */
#include "slide-editor/model/default_master.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "slide-editor/model/ids.h"

namespace quarvelin::model {

namespace {

constexpr std::string_view kTitlePrompt = "Click to edit Master title style";
constexpr std::string_view kBodyPrompt = "Click to edit Master text styles";
// A number sign between single angle quotation marks.
constexpr std::string_view kSlideNumberText = "\u2039#\u203A";

Color tx1() { return Color::scheme(SchemeSlot::kTx1); }

// Keeps the reference to the tx1 slot and adds the tint as a transform, so the colour still
// follows the theme.
Color tx1_tint(std::int32_t value) {
  Color color = tx1();
  color.transforms.push_back(ColorTransform{ColorTransformKind::kTint, value});
  return color;
}

Autofit normal_autofit() { return Autofit::normal(1.0, 0.0); }

// Replaces the shape's list style by one holding level 1 alone.
void set_level1(Shape& shape, ParagraphProps props) {
  // Any level set earlier is dropped. Level 1 is index 0; the other levels stay unset here.
  shape.text->list_style = ListStyle{};
  list_style_set_level(shape.text->list_style, 0, std::move(props));
}

// Margin, indent and bullet are set explicitly to override level 1 of the master's body style,
// which has margin 18, indent -18 and a bullet character. Leaving them unset would let those
// values through.
ParagraphProps level_flush_no_bullet(double size) {
  ParagraphProps props;
  props.margin_left = 0;
  props.indent = 0;
  props.bullet = bullet::None{};
  props.default_run_props.size = size;
  return props;
}

// Changes the kind alone; the name, index, frame and text settings of the shape passed in remain.
Shape set_kind(Shape shape, PlaceholderType kind) {
  shape.placeholder->kind = kind;
  return shape;
}

// The direction is recorded twice, on the text body and on the placeholder, and the two have to
// agree.
Shape make_vertical(Shape shape) {
  shape.text->body_props.vert = TextVert::kEastAsianVertical;
  shape.placeholder->vertical = true;
  return shape;
}

Paragraph prompt_paragraph(std::string_view text) { return paragraph_from_text(text); }

// "Title 1" of the caption layouts.
Shape caption_title(std::uint32_t& counter, double sx, double sy) {
  // On the grid the title ends at 36 + 126 = 162, exactly where caption_text begins. Bottom
  // anchoring therefore sets the title directly above the caption.
  Shape shape = placeholder_shape_new(counter, "Title 1", PlaceholderType::kTitle, 0, {60, 36, 322, 126}, sx, sy);
  shape.text->body_props.anchor = TextAnchor::kBottom;
  ParagraphProps level;
  level.default_run_props.size = 32;
  set_level1(shape, std::move(level));
  return shape;
}

// Uses index 2 because the content or picture beside it has index 1. Its bottom edge, 162 + 300 =
// 462, matches that neighbour's 78 + 384.
Shape caption_text(std::uint32_t& counter, double sx, double sy) {
  Shape shape = body_placeholder_new(counter, sx, sy, "Text Placeholder 3", 2, {60, 162, 322, 300});
  set_level1(shape, level_flush_no_bullet(16));
  return shape;
}

// Starts from a body placeholder to get its top anchor and autofit, then turns it into an object
// placeholder. No list style is set, so its text levels come from inheritance.
Shape content(std::uint32_t& counter, double sx, double sy, std::string_view name, std::uint32_t idx,
              GridFrame grid) {
  return set_kind(body_placeholder_new(counter, sx, sy, name, idx, grid), PlaceholderType::kObj);
}

// The shapes of one layout before its footer placeholders, in order.
std::vector<Shape> layout_shapes(LayoutType kind, std::uint32_t& counter, double sx, double sy) {
  // Indices have to be unique within a layout, since they tell its placeholders apart: the title
  // has 0, the others count up from 1, and the footers added by the caller start at 10. The
  // highest used here is 4, in the comparison layout.
  std::vector<Shape> shapes;
  switch (kind) {
    case LayoutType::kTitle: {
      Shape title =
          placeholder_shape_new(counter, "Title 1", PlaceholderType::kCtrTitle, 0, {120, 88, 720, 188}, sx, sy);
      title.text->body_props.anchor = TextAnchor::kBottom;
      title.text->body_props.autofit = normal_autofit();
      ParagraphProps title_level;
      title_level.alignment = TextAlign::kCenter;
      // Overrides the 44 of the master's title style, as the centred alignment overrides its left
      // one.
      title_level.default_run_props.size = 60;
      set_level1(title, std::move(title_level));
      shapes.push_back(std::move(title));

      Shape subtitle = placeholder_shape_new(counter, "Subtitle 2", PlaceholderType::kSubTitle, 1,
                                             {120, 284, 720, 130}, sx, sy);
      subtitle.text->body_props.anchor = TextAnchor::kTop;
      subtitle.text->body_props.autofit = normal_autofit();
      // A subtitle would otherwise pick up the body style's bullet and hanging indent.
      ParagraphProps sub_level = level_flush_no_bullet(24);
      sub_level.alignment = TextAlign::kCenter;
      set_level1(subtitle, std::move(sub_level));
      shapes.push_back(std::move(subtitle));
      break;
    }
    case LayoutType::kObj:
      shapes.push_back(title_placeholder_new(counter, sx, sy));
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 2", 1, {60, 144, 840, 343}));
      break;
    case LayoutType::kSecHead: {
      Shape title =
          placeholder_shape_new(counter, "Title 1", PlaceholderType::kTitle, 0, {65, 135, 830, 225}, sx, sy);
      title.text->body_props.anchor = TextAnchor::kBottom;
      ParagraphProps title_level;
      title_level.default_run_props.size = 60;
      set_level1(title, std::move(title_level));
      shapes.push_back(std::move(title));

      Shape text = body_placeholder_new(counter, sx, sy, "Text Placeholder 2", 1, {65, 362, 830, 118});
      ParagraphProps text_level = level_flush_no_bullet(24);
      // Set after the shared level is made, because level_flush_no_bullet leaves the fill unset.
      text_level.default_run_props.fill = fill_solid(tx1_tint(82000));
      set_level1(text, std::move(text_level));
      shapes.push_back(std::move(text));
      break;
    }
    case LayoutType::kTwoObj:
      shapes.push_back(title_placeholder_new(counter, sx, sy));
      // The two columns fill the width of the title: 60 + 412 = 472, a gap of 16, then 488 + 412 =
      // 900, which equals 60 + 840.
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 2", 1, {60, 144, 412, 343}));
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 3", 2, {488, 144, 412, 343}));
      break;
    case LayoutType::kTwoTxTwoObj:
      shapes.push_back(title_placeholder_new(counter, sx, sy));
      // Headings end at 133 + 62 = 195 and the content starts at 198. The content ends at 198 +
      // 289 = 487, the same bottom edge as in the other content layouts (144 + 343).
      shapes.push_back(comparison_heading_new(counter, sx, sy, "Text Placeholder 2", 1, 60));
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 3", 2, {60, 198, 412, 289}));
      shapes.push_back(comparison_heading_new(counter, sx, sy, "Text Placeholder 4", 3, 488));
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 5", 4, {488, 198, 412, 289}));
      break;
    case LayoutType::kTitleOnly:
      shapes.push_back(title_placeholder_new(counter, sx, sy));
      break;
    // Adds nothing here, yet the finished layout still has the three footer placeholders.
    case LayoutType::kBlank:
      break;
    case LayoutType::kObjTx:
      shapes.push_back(caption_title(counter, sx, sy));
      shapes.push_back(content(counter, sx, sy, "Content Placeholder 2", 1, {412, 78, 488, 384}));
      shapes.push_back(caption_text(counter, sx, sy));
      break;
    case LayoutType::kPicTx:
      shapes.push_back(caption_title(counter, sx, sy));
      shapes.push_back(placeholder_shape_new(counter, "Picture Placeholder 2", PlaceholderType::kPic, 1,
                                             {412, 78, 488, 384}, sx, sy));
      shapes.push_back(caption_text(counter, sx, sy));
      break;
    case LayoutType::kVertTx:
      shapes.push_back(title_placeholder_new(counter, sx, sy));
      shapes.push_back(make_vertical(
          body_placeholder_new(counter, sx, sy, "Vertical Text Placeholder 2", 1, {60, 144, 840, 343})));
      break;
    case LayoutType::kVertTitleAndTx:
      // The title stands to the right of the text: the text ends at 60 + 612 = 672, and the title
      // spans 687 to 900.
      shapes.push_back(make_vertical(placeholder_shape_new(counter, "Vertical Title 1", PlaceholderType::kTitle,
                                                           0, {687, 29, 213, 458}, sx, sy)));
      shapes.push_back(make_vertical(
          body_placeholder_new(counter, sx, sy, "Vertical Text Placeholder 2", 1, {60, 29, 612, 458})));
      break;
    // Has no row in kLayouts; the case keeps the switch complete.
    case LayoutType::kOther:
      break;
  }
  return shapes;
}

struct LayoutRow {
  std::string_view name;
  LayoutType kind;
};

// The order fixes both the layout order in the master and the ids drawn. "Title Slide" must stay
// first, because presentation_default takes the front layout for the first slide. A new row also
// shifts the id counts stated in the header.
constexpr LayoutRow kLayouts[] = {
    {"Title Slide", LayoutType::kTitle},
    {"Title and Content", LayoutType::kObj},
    {"Section Header", LayoutType::kSecHead},
    {"Two Content", LayoutType::kTwoObj},
    {"Comparison", LayoutType::kTwoTxTwoObj},
    {"Title Only", LayoutType::kTitleOnly},
    {"Blank", LayoutType::kBlank},
    {"Content with Caption", LayoutType::kObjTx},
    {"Picture with Caption", LayoutType::kPicTx},
    {"Title and Vertical Text", LayoutType::kVertTx},
    {"Vertical Title and Text", LayoutType::kVertTitleAndTx},
};

// The latin name may be a theme reference: "+mj-lt" is the theme's major font and "+mn-lt" its
// minor one, so the text follows a change of theme fonts.
RunProps style_run(double size, std::string_view latin) {
  RunProps run;
  run.size = size;
  run.kern = 12;
  run.fill = fill_solid(tx1());
  run.latin = std::string(latin);
  return run;
}

// Header placeholders count too, although no layout built here has one, because
// slide_new_from_layout accepts any layout of the presentation.
bool is_footer_kind(PlaceholderType kind) {
  return kind == PlaceholderType::kDt || kind == PlaceholderType::kFtr || kind == PlaceholderType::kSldNum ||
         kind == PlaceholderType::kHdr;
}

}  // namespace

Shape placeholder_shape_new(std::uint32_t& counter, std::string_view name, PlaceholderType kind,
                            std::uint32_t idx, GridFrame grid, double sx, double sy) {
  Shape shape;
  // The saturating draw has no failure result, so building a master cannot stop halfway for lack
  // of ids.
  shape.id = id_draw_saturating(counter);
  shape.name = std::string(name);
  // The axes scale separately. For a 720 x 540 slide sx is 0.75 and sy is 1, so the grid frame
  // {60, 29, 840, 104} becomes {45, 29, 630, 104}.
  shape.frame = Xfrm{grid.x * sx, grid.y * sy, grid.cx * sx, grid.cy * sy, 0, false, false};
  Placeholder placeholder;
  placeholder.kind = kind;
  placeholder.idx = idx;
  shape.placeholder = placeholder;
  // An empty body has to exist here, because the callers go on to write its properties and list
  // style.
  shape.text = TextBody{};
  return shape;
}

// Sets no text level, so size 44 and left alignment come from the master's title style.
Shape title_placeholder_new(std::uint32_t& counter, double sx, double sy) {
  Shape shape = placeholder_shape_new(counter, "Title 1", PlaceholderType::kTitle, 0, {60, 29, 840, 104}, sx, sy);
  shape.text->body_props.anchor = TextAnchor::kCenter;
  shape.text->body_props.autofit = normal_autofit();
  return shape;
}

Shape body_placeholder_new(std::uint32_t& counter, double sx, double sy, std::string_view name,
                           std::uint32_t idx, GridFrame grid) {
  Shape shape = placeholder_shape_new(counter, name, PlaceholderType::kBody, idx, grid, sx, sy);
  shape.text->body_props.anchor = TextAnchor::kTop;
  shape.text->body_props.autofit = normal_autofit();
  return shape;
}

// Only grid_x varies, 60 for the left column and 488 for the right; the width of 412 matches the
// content below.
Shape comparison_heading_new(std::uint32_t& counter, double sx, double sy, std::string_view name,
                             std::uint32_t idx, double grid_x) {
  Shape shape = placeholder_shape_new(counter, name, PlaceholderType::kBody, idx, {grid_x, 133, 412, 62}, sx, sy);
  shape.text->body_props.anchor = TextAnchor::kBottom;
  ParagraphProps level = level_flush_no_bullet(24);
  level.default_run_props.bold = true;
  set_level1(shape, std::move(level));
  return shape;
}

std::array<Shape, 3> footer_placeholders_new(std::uint32_t& counter, double sx, double sy) {
  struct Row {
    std::string_view name;
    PlaceholderType kind;
    std::uint32_t idx;
    GridFrame grid;
    TextAlign alignment;
  };
  // Must hold as many rows as the returned array, whose size drives the loop. The frames leave
  // equal gaps of 42: 276 to 318 and 642 to 684.
  static constexpr Row kRows[] = {
      {"Date Placeholder", PlaceholderType::kDt, 10, {60, 500, 216, 28}, TextAlign::kLeft},
      {"Footer Placeholder", PlaceholderType::kFtr, 11, {318, 500, 324, 28}, TextAlign::kCenter},
      {"Slide Number Placeholder", PlaceholderType::kSldNum, 12, {684, 500, 216, 28}, TextAlign::kRight},
  };
  std::array<Shape, 3> shapes;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Row& row = kRows[i];
    Shape shape = placeholder_shape_new(counter, row.name, row.kind, row.idx, row.grid, sx, sy);
    shape.text->body_props.anchor = TextAnchor::kCenter;
    ParagraphProps level;
    level.alignment = row.alignment;
    level.default_run_props.size = 12;
    level.default_run_props.fill = fill_solid(tx1_tint(75000));
    set_level1(shape, std::move(level));
    // The slide number is the one footer with text of its own. Having a paragraph also makes
    // master_default_build pass over it when it adds prompts.
    if (row.kind == PlaceholderType::kSldNum) {
      Paragraph paragraph;
      paragraph.runs.push_back(TextRun{{}, run::Field{"slidenum"}, std::string(kSlideNumberText)});
      shape.text->paragraphs.push_back(std::move(paragraph));
    }
    shapes[i] = std::move(shape);
  }
  return shapes;
}

MasterTextStyles master_text_styles_default() {
  MasterTextStyles styles;

  ParagraphProps title;
  title.alignment = TextAlign::kLeft;
  title.line_spacing = Spacing::percent(0.9);
  title.space_before = Spacing::points(0);
  title.bullet = bullet::None{};
  title.default_run_props = style_run(44, "+mj-lt");
  // The title style defines level 1 only, while body and other get nine levels below.
  list_style_set_level(styles.title, 0, std::move(title));

  static constexpr double kBodySizes[9] = {28, 24, 20, 18, 18, 18, 18, 18, 18};
  for (std::size_t n = 0; n < 9; ++n) {
    ParagraphProps body;
    // The negative indent hangs the bullet to the left of the text. At n = 2 the margin is 18 + 72
    // = 90 and the bullet starts at 90 - 18 = 72.
    body.margin_left = 18.0 + 36.0 * static_cast<double>(n);
    body.indent = -18;
    body.alignment = TextAlign::kLeft;
    body.line_spacing = Spacing::percent(0.9);
    body.space_before = Spacing::points(n == 0 ? 10 : 5);
    body.bullet = bullet::Character{"\u2022"};
    body.bullet_font = "Arial";
    body.default_run_props = style_run(kBodySizes[n], "+mn-lt");
    list_style_set_level(styles.body, n, std::move(body));

    ParagraphProps other;
    // Level 1 starts at 0 and each further level adds 36, up to 288 at n = 8; no bullet or indent
    // is set.
    other.margin_left = 36.0 * static_cast<double>(n);
    other.alignment = TextAlign::kLeft;
    other.default_run_props = style_run(18, "+mn-lt");
    list_style_set_level(styles.other, n, std::move(other));
  }
  return styles;
}

ListStyle default_text_style_new() { return master_text_styles_default().other; }

// The counter is taken by value, so the caller's own does not move; it has to continue from
// next_id.
MasterBuild master_default_build(double width, double height, Theme theme, std::uint32_t counter) {
  const double sx = width / 960.0;
  const double sy = height / 540.0;

  SlideMaster master;
  master.shapes.push_back(title_placeholder_new(counter, sx, sy));
  master.shapes.push_back(body_placeholder_new(counter, sx, sy, "Text Placeholder 2", 1, {60, 144, 840, 343}));
  for (Shape& shape : footer_placeholders_new(counter, sx, sy)) master.shapes.push_back(std::move(shape));

  for (Shape& shape : master.shapes) {
    // Runs over the finished shapes so that title and body get their prompts in one place. Date
    // and footer match neither kind and stay empty.
    if (!shape.placeholder || !shape.text || !shape.text->paragraphs.empty()) continue;
    if (shape.placeholder->kind == PlaceholderType::kTitle) {
      shape.text->paragraphs.push_back(prompt_paragraph(kTitlePrompt));
    } else if (shape.placeholder->kind == PlaceholderType::kBody) {
      shape.text->paragraphs.push_back(prompt_paragraph(kBodyPrompt));
    }
  }

  for (const LayoutRow& row : kLayouts) {
    SlideLayout layout;
    layout.name = std::string(row.name);
    layout.kind = row.kind;
    layout.show_master_shapes = true;
    layout.preserve = true;
    layout.shapes = layout_shapes(row.kind, counter, sx, sy);
    for (Shape& shape : footer_placeholders_new(counter, sx, sy)) layout.shapes.push_back(std::move(shape));
    // Drawn after the layout's shapes, so a layout's id is higher than theirs. Starting from
    // counter 1, the master's shapes take 2 to 6, the first layout's shapes 7 to 11 and that
    // layout 12.
    layout.id = id_draw_saturating(counter);
    master.layouts.push_back(std::move(layout));
  }

  MasterTextStyles styles = master_text_styles_default();
  master.id = id_draw_saturating(counter);
  master.background = BackgroundRef{1001, Color::scheme(SchemeSlot::kBg1)};
  // The name must be copied before the next line moves the theme away.
  master.name = theme.name;
  master.theme = std::move(theme);
  master.title_style = std::move(styles.title);
  master.body_style = std::move(styles.body);
  master.other_style = std::move(styles.other);
  master.preserve = false;

  // Draws once more on a copy, so next_id lies one past the master's id: counter 1 gives the
  // master 76 and next_id 77.
  std::uint32_t next = counter;
  id_draw_saturating(next);
  return MasterBuild{std::move(master), next};
}

Presentation presentation_default(double width, double height, Theme theme, bool with_first_slide) {
  MasterBuild built = master_default_build(width, height, std::move(theme), 1);
  Presentation presentation;
  // The master is shared as const, so changing it later means putting a changed copy in its place.
  presentation.masters.push_back(std::make_shared<const SlideMaster>(std::move(built.master)));
  presentation.show_settings = ShowSettings{};
  presentation.default_text_style = default_text_style_new();
  presentation.slide_width = width;
  presentation.slide_height = height;
  presentation.notes_width = 540;
  presentation.notes_height = 720;
  presentation.first_slide_number = 1;
  // The master's ids end at 76 here, so 256 wins and slide ids are drawn from above it.
  presentation.last_id = std::max<std::uint32_t>(256, built.next_id);

  if (with_first_slide) {
    // The master has to be in the presentation by now, because slide_new_from_layout looks the
    // layout up there by id.
    const std::uint32_t first_layout = presentation.masters[0]->layouts.front().id;
    // If no slide comes back, the presentation is still returned, just without slides.
    if (std::optional<Slide> slide = slide_new_from_layout(presentation, first_layout)) {
      presentation.slides.push_back(std::make_shared<const Slide>(std::move(*slide)));
    }
  }
  return presentation;
}

std::optional<Slide> slide_new_from_layout(Presentation& presentation, std::uint32_t layout_id) {
  // The slide's id is drawn before those of its shapes, so it is the lowest of the group.
  const std::optional<std::uint32_t> slide_id = id_draw(presentation.last_id);
  if (!slide_id) return std::nullopt;

  Slide slide;
  slide.id = *slide_id;
  slide.layout_id = layout_id;
  if (const SlideLayout* layout = presentation_find_layout(presentation, layout_id)) {
    for (const Shape& source : layout->shapes) {
      // Shapes that are not placeholders are left out as well; they belong to the layout and are
      // not copied.
      if (!source.placeholder || is_footer_kind(source.placeholder->kind)) continue;
      const std::optional<std::uint32_t> id = id_draw(presentation.last_id);
      if (!id) return std::nullopt;
      Shape shape;
      shape.id = *id;
      shape.name = source.name;
      // Kind and index link the new shape to its source in the layout. The frame is deliberately
      // not copied, since a copy would stop later layout changes from reaching the slide.
      shape.placeholder = source.placeholder;
      shape.text = TextBody{};
      slide.shapes.push_back(std::move(shape));
    }
  }
  return slide;
}

}  // namespace quarvelin::model
