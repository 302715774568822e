#pragma once
// The presentation root with its masters, layouts and slides. Slides, masters
// and media bytes are shared and never changed once built; everything else is
// owned by its parent and copied deeply.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/table.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/transition.h"

namespace quarvelin::model {

// Layout kinds; 0 to 10 are also the order of the eleven default layouts.
enum class LayoutType : std::uint8_t {
  kTitle = 0,
  kObj = 1,  // "tx" and "obj"
  kSecHead = 2,
  kTwoObj = 3,  // "twoObj" and "twoColTx"
  kTwoTxTwoObj = 4,
  kTitleOnly = 5,
  kBlank = 6,
  kObjTx = 7,
  kPicTx = 8,
  kVertTx = 9,
  kVertTitleAndTx = 10,
  kOther = 11,  // every other name; "cust" when the attribute is absent
};

// ---- Backgrounds ---------------------------------------------------------------

struct NoBackground {
  bool operator==(const NoBackground&) const = default;
};
// Own properties (bgPr).
struct BackgroundFill {
  Fill fill;
  bool operator==(const BackgroundFill&) const = default;
};
// A theme reference (bgRef): 1..1000 picks a fill style, 1001 and up a
// background fill style.
struct BackgroundRef {
  std::uint32_t index = 0;
  Color color;
  bool operator==(const BackgroundRef&) const = default;
};
using Background = std::variant<NoBackground, BackgroundFill, BackgroundRef>;

inline bool background_is_set(const Background& background) {
  return !std::holds_alternative<NoBackground>(background);
}

// ---- Small records -------------------------------------------------------------

struct Comment {
  std::string author_name;
  std::string author_initials;
  std::string text;  // paragraphs joined with "\n"
  std::string date;  // as written
  std::vector<Comment> replies;
  double x = 0;  // points
  double y = 0;
  bool resolved = false;
  bool operator==(const Comment&) const = default;
};

struct ShowSettings {
  std::string show_type = "speaker";  // "speaker", "browsed" or "kiosk"
  std::optional<std::string> custom_show;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> slide_range;  // each at least 1
  Rgba pen_color = rgba(255, 0, 0);
  bool loop = false;
  bool hide_narration = false;
  bool hide_animation = false;
  bool use_timings = true;
  bool operator==(const ShowSettings&) const = default;
};

struct DocumentProperties {
  std::string title, subject, creator, keywords, description, category;
  std::string company;
  std::string created, modified, last_modified_by;
  std::uint32_t revision = 0;
  bool operator==(const DocumentProperties&) const = default;
};

// What slides show in their date, footer and slide-number placeholders.
struct HeaderFooterInfo {
  std::string footer_text;
  std::string date_text;
  bool date_shown = false;
  bool slide_number_shown = false;
  bool footer_shown = false;
  bool operator==(const HeaderFooterInfo&) const = default;
};

// Sections and custom shows name slides by their model ids.
struct Section {
  std::string name;
  std::vector<std::uint32_t> slide_ids;
  bool operator==(const Section&) const = default;
};

struct CustomShow {
  std::string name;
  std::vector<std::uint32_t> slide_ids;
  bool operator==(const CustomShow&) const = default;
};

struct Guide {
  double position = 0;  // points
  bool vertical = false;
  bool operator==(const Guide&) const = default;
};

// A package-level part held unparsed so that it can be written back unchanged.
struct RawPart {
  std::string part_name;
  std::string content_type;
  std::string text;
  std::string relationship_type;
  std::uint8_t source = 0;  // 0: presentation part's relationships, 1: the package's
  bool operator==(const RawPart&) const = default;
};

using MediaBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct MediaItem {
  std::string name;  // the part's last path segment
  std::string content_type;
  std::optional<std::string> link;  // target of an externally linked item (no bytes then)
  MediaBytes data;
  std::uint32_t id = 0;
  bool operator==(const MediaItem&) const = default;
};

struct EmbeddedFont {
  std::string typeface;
  std::optional<std::string> panose;  // exactly 20 hexadecimal digits
  std::optional<std::uint8_t> pitch_family;
  std::optional<std::uint8_t> charset;
  std::optional<std::uint32_t> regular, bold, italic, bold_italic;  // media ids
  bool operator==(const EmbeddedFont&) const = default;
};

// ---- Layouts, masters, slides ----------------------------------------------------

struct SlideLayout {
  Background background;
  std::string name;
  std::vector<Shape> shapes;
  std::optional<ColorMap> color_map_override;  // absent: the master's map applies
  std::optional<std::string> extension_xml;
  std::uint32_t id = 0;
  bool show_master_shapes = true;
  bool preserve = false;
  LayoutType kind = LayoutType::kOther;
  bool operator==(const SlideLayout&) const = default;
};

// A slide master; also the notes and handout masters (which have no layouts).
struct SlideMaster {
  Background background;
  std::string name;
  Theme theme;
  std::vector<Shape> shapes;
  ListStyle title_style, body_style, other_style;
  std::vector<SlideLayout> layouts;
  ColorMap color_map;
  std::optional<std::string> extension_xml;
  std::uint32_t id = 0;
  bool preserve = false;
  bool operator==(const SlideMaster&) const = default;
};

struct Slide {
  TextBody notes;  // empty when there are none
  Background background;
  std::string name;
  std::vector<Shape> shapes;
  std::vector<AnimationEffect> animations;
  std::vector<Comment> comments;
  std::vector<Tag> tags;
  std::optional<Transition> transition;
  std::optional<ColorMap> color_map_override;
  std::optional<std::string> extension_xml;
  std::uint32_t id = 0;
  std::uint32_t layout_id = 0;
  std::uint32_t number = 0;  // the file's slide id value, as the reader found it
  bool hidden = false;
  bool show_master_shapes = true;
  bool operator==(const Slide&) const = default;
};

using SlidePtr = std::shared_ptr<const Slide>;
using SlideMasterPtr = std::shared_ptr<const SlideMaster>;

struct Presentation {
  std::vector<SlidePtr> slides;
  std::vector<SlideMasterPtr> masters;  // never empty once read
  std::vector<Section> sections;
  std::vector<CustomShow> custom_shows;
  ShowSettings show_settings;
  HeaderFooterInfo header_footer;
  DocumentProperties properties;
  ListStyle default_text_style;
  std::vector<MediaItem> media;
  std::vector<EmbeddedFont> embedded_fonts;
  std::vector<TableStyle> table_styles;
  std::vector<Tag> tags;
  std::vector<RawPart> raw_parts;
  std::vector<Guide> guides;
  std::optional<std::string> extension_xml;
  double slide_width = 960;
  double slide_height = 540;
  double notes_width = 540;
  double notes_height = 720;
  SlideMasterPtr notes_master;    // optional
  SlideMasterPtr handout_master;  // optional
  std::uint32_t first_slide_number = 1;
  std::uint32_t last_id = 0;  // the last id handed out
};

// The master holding the slide's layout, else the first master; null when the
// presentation has no master.
const SlideMaster* slide_master_for(const Presentation& presentation, const Slide& slide);

// The layout with this id: masters in order, each master's layouts in order.
// Null when none matches.
const SlideLayout* presentation_find_layout(const Presentation& presentation, std::uint32_t layout_id,
                                            const SlideMaster** master = nullptr);

// The top-level shape of this id on the slide at `index` (0-based); null when there is no such
// slide or shape.
const Shape* presentation_slide_shape(const Presentation& presentation, std::uint64_t index, std::uint32_t shape_id);

}  // namespace quarvelin::model
