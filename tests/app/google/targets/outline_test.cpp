// Deck outlines for assistants, and the text boxes and counts of the slide maps.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/deck/gslides_describe.h"
#include "google/deck_brand.h"
#include "google/targets/outline.h"
#include "pptx_file/chart_list.h"

namespace pelnor::google::targets {
namespace outline_test {

using base::json::Json;

// The text ends with a newline, as paragraphs in Slides do, and follows a paragraph marker that
// carries no text. The expectations below name the bare text, so the parser has to drop both. An
// empty title adds no key at all.
Json text_shape(std::string id, std::string text, std::string title = "") {
  Json out{{"objectId", std::move(id)},
           {"shape", Json{{"shapeType", "TEXT_BOX"},
                          {"text", Json{{"textElements", Json::array({Json{{"paragraphMarker", Json::object()}},
                                                                      Json{{"textRun", Json{{"content", text + "\n"}}}}})}}}}}};
  if (!title.empty()) out["title"] = std::move(title);
  return out;
}

Json picture(std::string id) {
  return Json{{"objectId", std::move(id)}, {"image", Json{{"contentUrl", "https://lh3.googleusercontent.com/x"}}}};
}

// Serves both as the chart data read from a picture and as the input from which the expected
// summary and values are computed.
const Json kChart{{"chartType", "bar"},
                  {"title", "Revenue"},
                  {"data", Json{{"categories", Json::array({"Q1", "Q2"})},
                                {"series", Json::array({Json{{"name", "Sales"}, {"values", Json::array({1, 2})}}})}}}};

// The three slides differ in their layout: s1 names a known one, s2 an id that is not in the list,
// and s3 none. The second layout has no displayName, so its name must come from "TITLE_AND_BODY".
GslidesDeck three_slides() {
  const Json group{{"objectId", "grp"},
                   {"elementGroup", Json{{"children", Json::array({text_shape("a", "First"), text_shape("b", "Second")})}}}};
  return gslides_parse_presentation(Json{
      {"presentationId", "deck-o"},
      {"layouts", Json::array({Json{{"objectId", "l-title"},
                                    {"layoutProperties", Json{{"name", "TITLE"}, {"displayName", "Title slide"}}}},
                               Json{{"objectId", "l-body"}, {"layoutProperties", Json{{"name", "TITLE_AND_BODY"}}}}})},
      {"slides", Json::array({Json{{"objectId", "s1"}, {"slideProperties", Json{{"layoutObjectId", "l-title"}}}},
                              Json{{"objectId", "s2"},
                                   {"slideProperties", Json{{"layoutObjectId", "l-gone"}}},
                                   {"pageElements", Json::array({picture("c1"), picture("p1"), group})}},
                              Json{{"objectId", "s3"}}})}});
}

TEST(GslidesReadOutline, SlidesAskedLayoutsChartsAndNoBrand) {
  const GslidesDeck deck = three_slides();
  // Both pictures were looked at, but only c1 holds chart data. p1 stands for a picture that was
  // read without finding any.
  const std::map<std::string, ImageChartResult> charts{{"c1", ImageChartData{kChart}}, {"p1", ImageNoChartData{true}}};
  // Slide numbers start at 1. There is no slide 9, and it is skipped without an error, so one
  // slide comes back while slide_count still tells the size of the whole deck.
  const Json outline = gslides_deck_outline(deck, {2, 9}, charts);
  EXPECT_EQ(outline.at("slide_count"), 3);
  // The presentation gives no page size, so these are the defaults.
  EXPECT_EQ(outline.at("slide_size_px"), (Json{{"height", 540.0}, {"width", 960.0}}));
  EXPECT_FALSE(outline.contains("brand"));
  EXPECT_EQ(outline.at("layouts"),
            Json::parse(R"([{"index":1,"layout_id":"l-title","name":"Title slide","type":"TITLE"},
                            {"index":2,"layout_id":"l-body","name":"TITLE_AND_BODY","type":"TITLE_AND_BODY"}])"));
  ASSERT_EQ(outline.at("slides").size(), 1u);
  const Json& slide = outline.at("slides")[0];
  EXPECT_EQ(slide.at("slide"), 2);
  EXPECT_EQ(slide.at("slide_id"), "s2");
  // An unknown layout id gives null, just like a slide without a layout; the key is present in
  // both cases.
  EXPECT_EQ(slide.at("layout"), nullptr);
  EXPECT_EQ(slide.at("url"), "https://docs.google.com/presentation/d/deck-o/edit#slide=id.s2");
  // Empty notes are written out, whereas has_notes appears only when it is true.
  EXPECT_EQ(slide.at("notes"), "");
  EXPECT_FALSE(slide.contains("has_notes"));
  EXPECT_FALSE(slide.contains("master_elements"));
  const Json& shapes = slide.at("shapes");
  // Two pictures and one group: the group counts as a single shape, and its children are not
  // lifted to the top level.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].at("kind"), "halvestrom_chart");
  // The chart_ref joins the presentation, slide and element ids, in that order.
  Json chart{{"chart_ref", "gslides:deck-o/s2/c1"}, {"payload", "png"}, {"title", "Revenue"},
             {"summary", pptx_file::chart_data_summary_text(kChart)}};
  // A table is preferred, and plain series values are only the second choice, so an outline never
  // carries both. The expectation makes the same choice through the same functions and does not
  // depend on which form kChart takes.
  if (auto table = pptx_file::chart_data_small_table(kChart)) {
    chart["data"] = *table;
  } else if (auto values = pptx_file::chart_data_series_values(kChart)) {
    chart["values"] = *values;
  }
  EXPECT_EQ(shapes[0].at("chart"), chart);
  EXPECT_EQ(shapes[1], deck::gslides_element_json(deck.slides[1].elements[1]));  // no chart data: plain
  EXPECT_EQ(shapes[2], deck::gslides_element_json(deck.slides[1].elements[2]));

  // Brand and what the layout or master draws behind a slide.
  GslidesDeck branded = deck;
  // Changes a copy, because the unbranded deck is used again further down.
  branded.brand.background = "#102030";
  GslidesElement logo;
  logo.object_id = "logo";
  logo.kind = "picture";
  // Inherited elements are kept apart from the slide's own. They come back under master_elements,
  // with the place they were drawn from added as source.
  branded.slides[0].inherited.push_back({logo, "master"});
  branded.slides[0].has_notes = true;
  const Json first = gslides_deck_outline(branded, {1}, {});
  EXPECT_EQ(first.at("brand"), brand_json(branded.brand));
  Json master = deck::gslides_element_json(logo);
  master["source"] = "master";
  EXPECT_EQ(first.at("slides")[0].at("master_elements"), Json::array({master}));
  EXPECT_EQ(first.at("slides")[0].at("master_elements_note"),
            "drawn behind the slide by its layout or master; not editable here. Keep new shapes clear of their frame_px.");
  EXPECT_EQ(first.at("slides")[0].at("has_notes"), true);

  // An empty list of slides means the whole deck, not none of it.
  const Json all = gslides_deck_outline(deck, {}, {});
  ASSERT_EQ(all.at("slides").size(), 3u);
  EXPECT_EQ(all.at("slides")[0].at("layout"), "Title slide");
  EXPECT_EQ(all.at("slides")[2].at("layout"), nullptr);
  // This is the c1 that was a chart above. With no entry in the charts map it falls back to a
  // plain picture.
  EXPECT_EQ(all.at("slides")[1].at("shapes")[0].at("kind"), "picture");  // not read: plain
}

TEST(GslidesReadOutline, TextBoxesAndCounts) {
  // One text at the limit for labels and one a character beyond it.
  const std::string t28(28, 'x');
  const std::string t29(29, 'y');
  const GslidesDeck deck = gslides_parse_presentation(Json{
      {"presentationId", "deck-t"},
      {"slides",
       Json::array({Json{{"objectId", "s1"},
                         {"pageElements",
                          Json::array({Json{{"objectId", "grp"},
                                            {"elementGroup",
                                             Json{{"children", Json::array({text_shape("a", "First"),
                                                                            text_shape("b", "Second", "  Named  "),
                                                                            picture("g-pic")})}}}},
                                       text_shape("c", t28), text_shape("d", t29), text_shape("e", "   "),
                                       picture("pic")})}}})}});
  std::vector<GslidesTextBox> boxes;
  // Adds to the vector passed in, and goes down into groups.
  gslides_text_boxes(deck.slides[0].elements, boxes);
  // The label is the trimmed title if there is one, otherwise the text in quotes. 28 characters
  // fit whole; 29 are cut to 28 plus an ellipsis, while the last field keeps the full text. The
  // box holding only spaces is missing from the list.
  const std::vector<GslidesTextBox> expected = {
      {"", "\u201cFirst\u201d", "First"},
      {"", "Named", "Second"},
      {"", "\u201c" + t28 + "\u201d", t28},
      {"", "\u201c" + t29.substr(0, 28) + "\u2026\u201d", t29},
  };
  EXPECT_EQ(boxes, expected);
  // Counts inside groups too: g-pic and pic.
  EXPECT_EQ(gslides_count_kind(deck.slides[0].elements, "picture"), 2u);
  EXPECT_EQ(gslides_count_kind(deck.slides[0].elements, "sheets_chart"), 0u);
}

}  // namespace outline_test
}  // namespace pelnor::google::targets
