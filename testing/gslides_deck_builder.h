#pragma once
// Google Slides presentations for tests, shaped as the Slides API returns them for a whole
// presentation: pages with "pageElements", placeholders with parent chains, groups, tables with
// spanned cells, notes pages, colour schemes and backgrounds. Each builder returns plain JSON, so
// a test can still edit any member before reading the deck.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::testing {

using base::json::Json;

// A box in EMU: the "size" and "transform" (translation only) members of an element.
struct GslidesBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct GslidesRunStyle {
  std::optional<double> size_pt;
  std::optional<std::string> font;
  std::optional<std::string> color;  // "#rrggbb", written as an rgbColor
  std::optional<std::string> theme_color;  // a theme colour type such as "DARK1"
  std::optional<bool> bold;
};

struct GslidesParagraphSpec {
  std::string text;                       // without the closing line feed
  std::optional<std::uint64_t> bullet_level;  // a bullet at this nesting level
  std::optional<std::string> glyph;       // the bullet's glyph
  GslidesRunStyle style;
};

struct GslidesCellSpec {
  std::string text;
  std::uint64_t row_span = 1;
  std::uint64_t column_span = 1;
};

// {"magnitude", "unit"}.
Json gslides_dimension(double magnitude, const std::string& unit = "EMU");
// {"red", "green", "blue"} in 0..1 of "#rrggbb".
Json gslides_rgb(const std::string& hex);
// A TextContent: one paragraph marker and one run per paragraph, with API start and end indexes
// (UTF-16 units).
Json gslides_text(const std::vector<GslidesParagraphSpec>& paragraphs);
Json gslides_text(const std::vector<std::string>& paragraphs);

// Page elements. A box of std::nullopt leaves out "size" and "transform" (a placeholder that
// inherits its frame).
Json gslides_shape(const std::string& id, const std::string& shape_type, std::optional<GslidesBox> box,
                   const std::vector<GslidesParagraphSpec>& paragraphs = {});
Json gslides_text_box(const std::string& id, GslidesBox box, const std::vector<GslidesParagraphSpec>& paragraphs);
Json gslides_placeholder(const std::string& id, const std::string& type, std::uint64_t index,
                         std::optional<GslidesBox> box, std::optional<std::string> parent_id = std::nullopt,
                         const std::vector<GslidesParagraphSpec>& paragraphs = {});
Json gslides_image(const std::string& id, GslidesBox box, const std::string& content_url);
Json gslides_line(const std::string& id, GslidesBox box);
// A group translated by (dx, dy) EMU whose members keep their own transforms; no size.
Json gslides_group(const std::string& id, const std::vector<Json>& children, double dx = 0, double dy = 0);
// A table at (x, y) with equal column widths and row heights; short rows are left short, as the
// API lists a spanning cell once.
Json gslides_table(const std::string& id, double x, double y, std::uint64_t columns,
                   const std::vector<std::vector<GslidesCellSpec>>& rows, double column_width = 1000000,
                   double row_height = 400000);
// Sets "title" and "description" of an element.
Json gslides_named(Json element, const std::string& title, const std::string& description = "");
// Gives a shape a solid fill.
Json gslides_filled(Json element, const std::string& hex);

// A presentation assembled page by page; `build` gives its JSON.
class GslidesDeckBuilder {
 public:
  GslidesDeckBuilder& presentation_id(std::string id);
  GslidesDeckBuilder& title(std::string title);
  GslidesDeckBuilder& revision_id(std::string revision);
  // Page size in EMU.
  GslidesDeckBuilder& page_size(double width, double height);
  // A master with a colour scheme (theme colour type to "#rrggbb") and an optional background.
  GslidesDeckBuilder& master(const std::string& id, std::vector<Json> elements,
                             std::vector<std::pair<std::string, std::string>> colors = {},
                             std::optional<std::string> background = std::nullopt);
  // A layout with its predefined name ("TITLE_AND_BODY", "BLANK", ...) on a master.
  GslidesDeckBuilder& layout(const std::string& id, const std::string& name, const std::string& master_id,
                             std::vector<Json> elements);
  // A slide on a layout and master; `notes` become the BODY placeholder of its notes page, whose
  // object id is the slide id + "_notes".
  GslidesDeckBuilder& slide(const std::string& id, const std::string& layout_id, const std::string& master_id,
                            std::vector<Json> elements, std::optional<std::vector<std::string>> notes = std::nullopt,
                            std::optional<std::string> background = std::nullopt);
  Json build() const;

 private:
  Json deck_ = Json::object();
};

// The fixture deck the Google Slides tests share (16:9, 9144000 × 5143500 EMU):
//  - master "m1": colour scheme (DARK1 #000000, LIGHT1 #ffffff, ACCENT1 #1b7a6e, ACCENT2 #e8a33d,
//    ...), white background, TITLE "m1_title" (36 pt) and BODY "m1_body" (18 pt) placeholders,
//    a logo picture "m1_logo" (title "Logo") and a SLIDE_NUMBER placeholder "m1_number";
//  - layouts "l_title_body" (TITLE_AND_BODY: "l1_title", "l1_body" inheriting from the master,
//    a footer line), "l_title_only" (TITLE_ONLY) and "l_blank" (BLANK);
//  - slide "s1" on TITLE_AND_BODY: title "s1_title" ("Quarterly results"), body "s1_body" (two
//    bullet paragraphs), text box "s1_box", group "s1_group" of two rectangles, notes "Say hello";
//  - slide "s2" on TITLE_ONLY: title, a 3 × 2 table "s2_table" whose first row is one cell
//    spanning both columns, a picture "s2_picture", a rotated rectangle "s2_rotated";
//  - slide "s3" on BLANK: nothing on it and no notes text.
Json gslides_fixture_deck();

// A large deck for benchmarks: the fixture deck's master and layouts, then `slide_count` slides
// of about 33 KB of JSON each (300 slides are about 10 MB): a title and a bullet body, 24 text
// shapes, a group of 6 shapes, a 6 × 5 table with a spanned header and 2 pictures.
Json gslides_large_deck(std::size_t slide_count);

}  // namespace pelnor::testing
