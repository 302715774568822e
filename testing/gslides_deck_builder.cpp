/*
 * Composes presentation JSON from the inside out: styled text goes into shapes, shapes into groups
 * and pages, and pages into the arrays that the builder collects in deck_. The free functions
 * share no state; those that change an element take it by value and hand back the changed copy.
 * The builder's setters write into deck_ and return the builder for chaining, while build copies
 * deck_, so a builder can go on growing after a build. Ids named as parents, layouts or masters
 * are written as given, with no check that such a page or element exists.
 */
#include "testing/gslides_deck_builder.h"

#include "base/encode.h"
#include "base/text.h"

namespace pelnor::testing {

namespace {

// With both scales at 1 the size is also the drawn size, and the translation is the upper left
// corner. A size or transform already in the element is replaced.
Json box_members(Json element, const GslidesBox& box) {
  element["size"] = Json{{"width", gslides_dimension(box.width)}, {"height", gslides_dimension(box.height)}};
  element["transform"] = Json{{"scaleX", 1}, {"scaleY", 1}, {"translateX", box.x}, {"translateY", box.y}, {"unit", "EMU"}};
  return element;
}

// Writes a member just for each field that is set, so a test can tell an inherited style from one
// stated on the run.
Json run_style(const GslidesRunStyle& style) {
  Json out = Json::object();
  if (style.size_pt) out["fontSize"] = gslides_dimension(*style.size_pt, "PT");
  if (style.font) out["fontFamily"] = *style.font;
  if (style.color) out["foregroundColor"] = Json{{"opaqueColor", {{"rgbColor", gslides_rgb(*style.color)}}}};
  // Assigns the same member as the line before, so when a style sets both colours the theme colour
  // wins.
  if (style.theme_color) out["foregroundColor"] = Json{{"opaqueColor", {{"themeColor", *style.theme_color}}}};
  // Tests presence, not the value: a bold of false is written out as false, while an unset one
  // leaves no member.
  if (style.bold) out["bold"] = *style.bold;
  return out;
}

Json page(const std::string& id, const std::string& type, std::vector<Json> elements) {
  return Json{{"objectId", id}, {"pageType", type}, {"pageElements", std::move(elements)}};
}

// Without a colour the page gets no fill member at all. Otherwise the fill is added beside
// whatever pageProperties already holds, which keeps a master's colour scheme in place.
void set_background(Json& page, const std::optional<std::string>& hex) {
  if (!hex) return;
  page["pageProperties"]["pageBackgroundFill"] =
      Json{{"propertyState", "RENDERED"}, {"solidFill", {{"color", {{"rgbColor", gslides_rgb(*hex)}}}, {"alpha", 1}}}};
}

}  // namespace

Json gslides_dimension(double magnitude, const std::string& unit) {
  return Json{{"magnitude", magnitude}, {"unit", unit}};
}

// Expects a leading "#", which is dropped unread; an empty string makes substr throw. Text that
// does not decode counts as three zero bytes, so it gives the same empty object as #000000. For
// example #ffff00 gives red 1 and green 1 with no blue member, and #1b7a6e gives about 0.106,
// 0.478 and 0.431.
Json gslides_rgb(const std::string& hex) {
  Json out = Json::object();
  const std::string bytes = base::hex_decode(hex.substr(1)).value_or(std::string(3, '\0'));
  const char* keys[] = {"red", "green", "blue"};
  for (std::size_t i = 0; i < 3 && i < bytes.size(); ++i) {
    // Where char is signed, a byte of ff would read as -1 and give a negative channel without this
    // cast.
    const auto v = static_cast<unsigned char>(bytes[i]);
    if (v != 0) out[keys[i]] = static_cast<double>(v) / 255.0;  // the API leaves out zero channels
  }
  return out;
}

// Lays the paragraphs end to end, each starting where the one before ended. "Revenue up" and
// "Costs down" have 10 units each and 11 with the line feed, so they cover 0 to 11 and 11 to 22,
// the end being exclusive. An empty list gives an empty textElements array.
Json gslides_text(const std::vector<GslidesParagraphSpec>& paragraphs) {
  Json elements = Json::array();
  std::uint64_t index = 0;
  for (const GslidesParagraphSpec& p : paragraphs) {
    const std::string content = p.text + "\n";
    // Counts UTF-16 units, not bytes: a character outside the basic plane takes four bytes in
    // UTF-8 but moves the index by two.
    const std::uint64_t end = index + base::utf16_length(content);
    Json marker = Json{{"style", Json::object()}};
    // Level 0 is a bullet too, since presence is what counts. A glyph without a level is dropped,
    // and the bulleted paragraphs of a text share one list id.
    if (p.bullet_level) {
      marker["bullet"] = Json{{"listId", "list1"}, {"nestingLevel", *p.bullet_level}};
      if (p.glyph) marker["bullet"]["glyph"] = *p.glyph;
    }
    Json paragraph = Json{{"endIndex", end}, {"paragraphMarker", marker}};
    Json run = Json{{"endIndex", end}, {"textRun", {{"content", content}, {"style", run_style(p.style)}}}};
    // The first paragraph goes without a startIndex, so a reader has to take a missing one as 0.
    if (index > 0) {
      paragraph["startIndex"] = index;
      run["startIndex"] = index;
    }
    // The marker goes before its run and spans the same range; a reader meets the paragraph's
    // bullet before its text.
    elements.push_back(std::move(paragraph));
    elements.push_back(std::move(run));
    index = end;
  }
  return Json{{"textElements", std::move(elements)}};
}

// Plain paragraphs without bullet or style. An empty string still makes a paragraph, whose content
// is just the line feed.
Json gslides_text(const std::vector<std::string>& paragraphs) {
  std::vector<GslidesParagraphSpec> specs;
  for (const std::string& text : paragraphs) specs.push_back(GslidesParagraphSpec{text, {}, {}, {}});
  return gslides_text(specs);
}

Json gslides_shape(const std::string& id, const std::string& shape_type, std::optional<GslidesBox> box,
                   const std::vector<GslidesParagraphSpec>& paragraphs) {
  Json element = Json{{"objectId", id}, {"shape", {{"shapeType", shape_type}, {"shapeProperties", Json::object()}}}};
  // A shape without paragraphs has no text member, which differs from a text with no elements in
  // it.
  if (!paragraphs.empty()) element["shape"]["text"] = gslides_text(paragraphs);
  return box ? box_members(std::move(element), *box) : element;
}

Json gslides_text_box(const std::string& id, GslidesBox box, const std::vector<GslidesParagraphSpec>& paragraphs) {
  return gslides_shape(id, "TEXT_BOX", box, paragraphs);
}

// Builds a TEXT_BOX shape whatever the placeholder type, then adds the placeholder member. The
// parent id links the levels: in the fixture s1_title has no box and names l1_title, whose own box
// is at (311700, 445025) and which in turn names m1_title.
Json gslides_placeholder(const std::string& id, const std::string& type, std::uint64_t index,
                         std::optional<GslidesBox> box, std::optional<std::string> parent_id,
                         const std::vector<GslidesParagraphSpec>& paragraphs) {
  Json element = gslides_shape(id, "TEXT_BOX", box, paragraphs);
  Json placeholder = Json{{"type", type}, {"index", index}};
  if (parent_id) placeholder["parentObjectId"] = *parent_id;
  element["shape"]["placeholder"] = std::move(placeholder);
  return element;
}

Json gslides_image(const std::string& id, GslidesBox box, const std::string& content_url) {
  return box_members(Json{{"objectId", id}, {"image", {{"contentUrl", content_url}, {"imageProperties", Json::object()}}}},
                     box);
}

// The box gives the line's extent, so a height of 0 makes it horizontal, as for l1_rule.
Json gslides_line(const std::string& id, GslidesBox box) {
  return box_members(Json{{"objectId", id}, {"line", {{"lineType", "STRAIGHT_LINE"}, {"lineCategory", "STRAIGHT"}}}}, box);
}

// The members' positions count from the group's own origin. In the fixture s1_group_b is at
// (476250, 1905000) in a group moved by (5486400, 1371600), so it appears on the page at (5962650,
// 3276600).
Json gslides_group(const std::string& id, const std::vector<Json>& children, double dx, double dy) {
  return Json{{"objectId", id},
              {"transform", {{"scaleX", 1}, {"scaleY", 1}, {"translateX", dx}, {"translateY", dy}, {"unit", "EMU"}}},
              {"elementGroup", {{"children", children}}}};
}

// The overall size is worked out from the counts: with the default cell size, 2 columns and 3 rows
// give 2000000 × 1200000 EMU. The column count is taken as given and not compared with the rows,
// so the caller has to keep it in step with the spans.
Json gslides_table(const std::string& id, double x, double y, std::uint64_t columns,
                   const std::vector<std::vector<GslidesCellSpec>>& rows, double column_width, double row_height) {
  Json table_rows = Json::array();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Json cells = Json::array();
    std::uint64_t column = 0;
    for (const GslidesCellSpec& cell : rows[r]) {
      cells.push_back(Json{{"location", {{"rowIndex", r}, {"columnIndex", column}}},
                           {"rowSpan", cell.row_span},
                           {"columnSpan", cell.column_span},
                           {"text", gslides_text(std::vector<std::string>{cell.text})}});
      // Moves on by the span, so that the next cell gets its true grid column: after a cell of
      // span 2 at column 0 comes column 2.
      column += cell.column_span;
    }
    table_rows.push_back(Json{{"rowHeight", gslides_dimension(row_height)}, {"tableCells", std::move(cells)}});
  }
  Json table_columns = Json::array();
  for (std::uint64_t c = 0; c < columns; ++c) table_columns.push_back(Json{{"columnWidth", gslides_dimension(column_width)}});
  Json element = Json{{"objectId", id},
                      {"size", {{"width", gslides_dimension(column_width * static_cast<double>(columns))},
                                {"height", gslides_dimension(row_height * static_cast<double>(rows.size()))}}},
                      {"transform", {{"scaleX", 1}, {"scaleY", 1}, {"translateX", x}, {"translateY", y}, {"unit", "EMU"}}},
                      {"table", {{"rows", rows.size()}, {"columns", columns}, {"tableRows", std::move(table_rows)},
                                 {"tableColumns", std::move(table_columns)}}}};
  return element;
}

// The title is written even when empty, but an empty description leaves no member, as with the
// fixture's logo.
Json gslides_named(Json element, const std::string& title, const std::string& description) {
  element["title"] = title;
  if (!description.empty()) element["description"] = description;
  return element;
}

// Meant for an element made as a shape: indexing creates what is missing, so a picture or table
// passed here would gain a shape member.
Json gslides_filled(Json element, const std::string& hex) {
  element["shape"]["shapeProperties"]["shapeBackgroundFill"] =
      Json{{"propertyState", "RENDERED"}, {"solidFill", {{"color", {{"rgbColor", gslides_rgb(hex)}}}, {"alpha", 1}}}};
  return element;
}

GslidesDeckBuilder& GslidesDeckBuilder::presentation_id(std::string id) {
  deck_["presentationId"] = std::move(id);
  return *this;
}

GslidesDeckBuilder& GslidesDeckBuilder::title(std::string title) {
  deck_["title"] = std::move(title);
  return *this;
}

GslidesDeckBuilder& GslidesDeckBuilder::revision_id(std::string revision) {
  deck_["revisionId"] = std::move(revision);
  return *this;
}

GslidesDeckBuilder& GslidesDeckBuilder::page_size(double width, double height) {
  deck_["pageSize"] = Json{{"width", gslides_dimension(width)}, {"height", gslides_dimension(height)}};
  return *this;
}

GslidesDeckBuilder& GslidesDeckBuilder::master(const std::string& id, std::vector<Json> elements,
                                               std::vector<std::pair<std::string, std::string>> colors,
                                               std::optional<std::string> background) {
  Json master = page(id, "MASTER", std::move(elements));
  master["masterProperties"] = Json{{"displayName", "Theme"}};
  // An empty list leaves the scheme out entirely. The colours go into an array in the order given,
  // and a black one has an empty colour object.
  if (!colors.empty()) {
    Json scheme = Json::array();
    for (const auto& [type, hex] : colors) scheme.push_back(Json{{"type", type}, {"color", gslides_rgb(hex)}});
    master["pageProperties"]["colorScheme"]["colors"] = std::move(scheme);
  }
  set_background(master, background);
  // Indexing creates the member on the first call and push_back then makes it an array, so pages
  // keep the order of the calls.
  deck_["masters"].push_back(std::move(master));
  return *this;
}

GslidesDeckBuilder& GslidesDeckBuilder::layout(const std::string& id, const std::string& name,
                                               const std::string& master_id, std::vector<Json> elements) {
  Json layout = page(id, "LAYOUT", std::move(elements));
  // The display name is the predefined name in lower case, so TITLE_AND_BODY is shown as
  // title_and_body.
  layout["layoutProperties"] = Json{{"masterObjectId", master_id}, {"name", name}, {"displayName", base::to_lower(name)}};
  deck_["layouts"].push_back(std::move(layout));
  return *this;
}

// Each slide gets a notes page with a slide image and a body, even when no notes are given. No
// notes and an empty list both leave the body without text, whereas a list holding one empty
// string gives it a single line feed.
GslidesDeckBuilder& GslidesDeckBuilder::slide(const std::string& id, const std::string& layout_id,
                                              const std::string& master_id, std::vector<Json> elements,
                                              std::optional<std::vector<std::string>> notes,
                                              std::optional<std::string> background) {
  Json slide = page(id, "SLIDE", std::move(elements));
  const std::string notes_id = id + "_notes";
  Json notes_body = gslides_placeholder(notes_id, "BODY", 1, GslidesBox{381000, 4343400, 5486400, 4114800});
  if (notes && !notes->empty()) notes_body["shape"]["text"] = gslides_text(*notes);
  Json notes_page = page(id + "_notes_page", "NOTES", {gslides_placeholder(id + "_notes_image", "SLIDE_IMAGE", 0,
                                                                           GslidesBox{381000, 685800, 6096000, 3429000}),
                                                       std::move(notes_body)});
  // Names the notes body by id, so a reader can find the speaker notes without relying on the
  // order of the page's elements.
  notes_page["notesProperties"] = Json{{"speakerNotesObjectId", notes_id}};
  slide["slideProperties"] = Json{{"layoutObjectId", layout_id}, {"masterObjectId", master_id},
                                  {"notesPage", std::move(notes_page)}};
  set_background(slide, background);
  deck_["slides"].push_back(std::move(slide));
  return *this;
}

// Fills in the page arrays that no call has made, in the copy and not in deck_. Other members,
// such as the title or page size, stay absent unless they were set.
Json GslidesDeckBuilder::build() const {
  Json out = deck_;
  for (const char* key : {"slides", "layouts", "masters"}) {
    if (!out.contains(key)) out[key] = Json::array();
  }
  return out;
}

// The ids, texts and positions here are what the tests sharing the deck can compare against, so a
// change to one of them can reach well beyond this function.
Json gslides_fixture_deck() {
  constexpr double kW = 9144000, kH = 5143500;
  // Used for the master's title and both titled layouts. Left and right margins are equal: 311700
  // + 8520600 is 8832300, which leaves 311700 of the 9144000 width.
  const GslidesBox title_box{311700, 445025, 8520600, 572700};
  const GslidesBox body_box{311700, 1152475, 8520600, 3416400};
  GslidesParagraphSpec master_title{"Master title", {}, {}, {}};
  master_title.style.size_pt = 36;
  master_title.style.font = "Inter";
  master_title.style.theme_color = "DARK1";
  GslidesParagraphSpec master_body{"Master body", 0, "\u25cf", {}};
  master_body.style.size_pt = 18;
  master_body.style.font = "Inter";

  GslidesParagraphSpec bullet_one{"Revenue up", 0, "\u25cf", {}};
  GslidesParagraphSpec bullet_two{"Costs down", 1, "\u25cb", {}};
  GslidesParagraphSpec box_text{"Note", {}, {}, {}};
  box_text.style.size_pt = 14;
  box_text.style.font = "Inter";
  // A literal colour here and a theme colour on the master title put both forms of foregroundColor
  // into the deck.
  box_text.style.color = "#333333";

  GslidesDeckBuilder builder;
  builder.presentation_id("deck-1")
      .title("Fixture deck")
      .revision_id("rev-1")
      .page_size(kW, kH)
      .master("m1",
              {gslides_placeholder("m1_title", "TITLE", 0, title_box, std::nullopt, {master_title}),
               gslides_placeholder("m1_body", "BODY", 0, body_box, std::nullopt, {master_body}),
               gslides_named(gslides_image("m1_logo", GslidesBox{8229600, 4572000, 762000, 381000}, "https://img/logo"),
                             "Logo"),
               gslides_placeholder("m1_number", "SLIDE_NUMBER", 0, GslidesBox{8472457, 4663217, 548700, 393600})},
              {{"DARK1", "#000000"}, {"LIGHT1", "#ffffff"}, {"DARK2", "#595959"}, {"LIGHT2", "#eeeeee"},
               {"ACCENT1", "#1b7a6e"}, {"ACCENT2", "#e8a33d"}, {"ACCENT3", "#3d5ae8"}, {"ACCENT4", "#ffff00"},
               {"ACCENT5", "#9c27b0"}, {"ACCENT6", "#607d8b"}, {"HYPERLINK", "#0563c1"}},
              "#ffffff")
      .layout("l_title_body", "TITLE_AND_BODY", "m1",
              {gslides_placeholder("l1_title", "TITLE", 0, title_box, "m1_title"),
               gslides_placeholder("l1_body", "BODY", 0, body_box, "m1_body"),
               gslides_line("l1_rule", GslidesBox{311700, 1075000, 8520600, 0}),
               gslides_placeholder("l1_number", "SLIDE_NUMBER", 0, GslidesBox{8472457, 4663217, 548700, 393600},
                                   "m1_number")})
      .layout("l_title_only", "TITLE_ONLY", "m1", {gslides_placeholder("l2_title", "TITLE", 0, title_box, "m1_title")})
      .layout("l_blank", "BLANK", "m1", {})
      .slide("s1", "l_title_body", "m1",
             {gslides_placeholder("s1_title", "TITLE", 0, std::nullopt, "l1_title",
                                  {GslidesParagraphSpec{"Quarterly results", {}, {}, {}}}),
              gslides_placeholder("s1_body", "BODY", 0, std::nullopt, "l1_body", {bullet_one, bullet_two}),
              gslides_named(gslides_text_box("s1_box", GslidesBox{914400, 3657600, 2743200, 457200}, {box_text}),
                            "Callout", "A short note"),
              gslides_group("s1_group",
                            {gslides_filled(gslides_shape("s1_group_a", "RECTANGLE", GslidesBox{0, 0, 952500, 952500}),
                                            "#1b7a6e"),
                             gslides_filled(gslides_shape("s1_group_b", "ELLIPSE", GslidesBox{476250, 1905000, 952500,
                                                                                              952500}),
                                            "#e8a33d")},
                            5486400, 1371600)},
             std::vector<std::string>{"Say hello"})
      .slide("s2", "l_title_only", "m1",
             {gslides_placeholder("s2_title", "TITLE", 0, std::nullopt, "l2_title",
                                  {GslidesParagraphSpec{"Numbers", {}, {}, {}}}),
              gslides_table("s2_table", 914400, 1371600, 2,
                            {{GslidesCellSpec{"Header", 1, 2}},
                             {GslidesCellSpec{"a", 1, 1}, GslidesCellSpec{"b", 1, 1}},
                             {GslidesCellSpec{"c", 1, 1}, GslidesCellSpec{"d", 1, 1}}}),
              gslides_image("s2_picture", GslidesBox{5943600, 1371600, 2286000, 1714500},
                            "https://lh7-us.googleusercontent.com/s2_picture"),
              [] {
                // The box supplies just the size, since the transform set from it is replaced
                // below. A point maps to scaleX·x + shearX·y + translateX, and likewise for y,
                // which grows downwards. The upper left corner lands on (3000000, 3800000) and the
                // upper right one, at x 1828800, on about (4583787, 4714400).
                Json rotated = gslides_shape("s2_rotated", "RECTANGLE", GslidesBox{0, 0, 1828800, 914400});
                // 30° clockwise about the origin, then moved into place.
                rotated["transform"] = Json{{"scaleX", 0.8660254037844387}, {"shearX", -0.5}, {"shearY", 0.5},
                                            {"scaleY", 0.8660254037844387}, {"translateX", 3000000},
                                            {"translateY", 3800000}, {"unit", "EMU"}};
                return rotated;
              }()})
      .slide("s3", "l_blank", "m1", {});
  return builder.build();
}

// Takes the master and layouts from the fixture, so the ids l_title_body, l1_title, l1_body and m1
// used below have to stay in step with that deck. The content depends on the slide number alone,
// so equal counts give equal decks.
Json gslides_large_deck(std::size_t slide_count) {
  Json deck = gslides_fixture_deck();
  deck["slides"] = Json::array();
  deck["presentationId"] = "large-deck";
  // Collects slides and nothing else; its empty master and layout arrays are not used.
  GslidesDeckBuilder slides;
  for (std::size_t n = 0; n < slide_count; ++n) {
    // Ids and most texts count from 0 but the slide title counts from 1, so slide_0 is titled
    // "Slide 1".
    const std::string id = "slide_" + std::to_string(n);
    std::vector<GslidesParagraphSpec> bullets;
    // The levels run 0, 1, 2 and start again, so the eight bullets end on level 1.
    for (std::uint64_t b = 0; b < 8; ++b)
      bullets.push_back(GslidesParagraphSpec{"Point " + std::to_string(b) + " of slide " + std::to_string(n) +
                                                 " with a few more words to read",
                                             b % 3, "\u25cf", {}});
    std::vector<Json> elements = {
        gslides_placeholder(id + "_title", "TITLE", 0, std::nullopt, "l1_title",
                            {GslidesParagraphSpec{"Slide " + std::to_string(n + 1), {}, {}, {}}}),
        gslides_placeholder(id + "_body", "BODY", 0, std::nullopt, "l1_body", bullets)};
    // Each shape lies a step right of and below the one before, up to (2300000, 1150000) for the
    // last. The shape type changes every 2 and the fill every 3, so each pairing of the two occurs
    // within the first four shapes.
    for (int k = 0; k < 24; ++k) {
      GslidesParagraphSpec label{"Label " + std::to_string(k) + " on slide " + std::to_string(n), {}, {}, {}};
      label.style.size_pt = 12;
      label.style.font = "Inter";
      label.style.color = "#333333";
      // The label is passed twice, which gives each shape two identical styled paragraphs.
      elements.push_back(gslides_filled(
          gslides_shape(id + "_shape_" + std::to_string(k), k % 2 == 0 ? "RECTANGLE" : "ROUND_RECTANGLE",
                        GslidesBox{100000.0 * k, 50000.0 * k, 900000, 300000}, {label, label}),
          k % 3 == 0 ? "#1b7a6e" : "#e8a33d"));
    }
    std::vector<Json> members;
    for (int k = 0; k < 6; ++k)
      members.push_back(gslides_shape(id + "_member_" + std::to_string(k), "ELLIPSE",
                                      GslidesBox{200000.0 * k, 0, 180000, 180000},
                                      {GslidesParagraphSpec{std::to_string(k), {}, {}, {}}}));
    elements.push_back(gslides_group(id + "_group", members, 914400, 3200400));
    // The header is one cell across all 5 columns, followed by 5 rows of 5 cells, which makes 26
    // cells in all.
    std::vector<std::vector<GslidesCellSpec>> rows = {{GslidesCellSpec{"Header " + std::to_string(n), 1, 5}}};
    for (int r = 1; r < 6; ++r) {
      std::vector<GslidesCellSpec> row;
      for (int c = 0; c < 5; ++c) row.push_back(GslidesCellSpec{"r" + std::to_string(r) + "c" + std::to_string(c), 1, 1});
      rows.push_back(std::move(row));
    }
    elements.push_back(gslides_table(id + "_table", 4572000, 1371600, 5, rows, 800000, 300000));
    // The 400 repeated letters make each address long. The letter differs between the two pictures
    // and the slide id between slides, so no two pictures in the deck share an address.
    for (int k = 0; k < 2; ++k)
      elements.push_back(gslides_image(id + "_picture_" + std::to_string(k), GslidesBox{6000000, 300000.0 + k * 2000000, 2000000, 1500000},
                                       "https://lh7-rt.googleusercontent.com/slidesz/" + std::string(400, 'A' + k) + id));
    slides.slide(id, "l_title_body", "m1", std::move(elements), std::vector<std::string>{"Notes of " + id});
  }
  // Works for a count of 0 as well, because build adds an empty slides array when no slide was
  // made.
  deck["slides"] = slides.build()["slides"];
  return deck;
}

}  // namespace pelnor::testing
