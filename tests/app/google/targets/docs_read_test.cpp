// Reading Google Docs documents: the structure built from the Docs API's JSON, the index rules of
// every edit, the inspect reply and the editor profiles.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/targets/docs_outline.h"
#include "google/targets/docs_read.h"
#include "tests/app/google/targets/docs_documents.h"

namespace pelnor::google::targets {
namespace {

using namespace docs_test;

// Builds the magnitude and unit object in which the Docs API gives lengths. The tests mix PT and
// EMU on purpose: 12700 EMU make one point, so code that ignored the unit would be wrong by that
// factor.
Json dimension(double magnitude, const char* unit) { return Json{{"magnitude", magnitude}, {"unit", unit}}; }

// A body with one element for each case the structure reader tells apart: plain text, an inline
// image, a paragraph in a table cell, a contents table, a bullet, an index that is no integer, and
// an element with nothing but an end index. The order matters, because the expected list in the
// first test follows it entry by entry.
Json structure_fixture() {
  Json cell_paragraph = text_paragraph(20, 25, "cell\n");
  Json table{{"startIndex", 19},
             {"endIndex", 30},
             {"table", Json{{"tableRows", Json::array({Json{{"tableCells", Json::array({Json{
                                                                             {"content", Json::array({cell_paragraph})}}})}}})}}}};
  Json contents{{"startIndex", 30},
                {"endIndex", 40},
                {"tableOfContents", Json{{"content", Json::array({text_paragraph(31, 39, "Contents\n", "TITLE")})}}}};
  // Two newlines end this text while the expected text is "point", so all trailing newlines have
  // to go, not just one.
  Json bulleted = text_paragraph(40, 50, "point\n\n");
  bulleted["paragraph"]["bullet"] = Json{{"listId", "l1"}};
  Json fraction = text_paragraph(50, 51, "x");
  // Overwrites the integer start that the helper wrote. The end index stays 51, which shows that a
  // bad start does not spoil the rest of the paragraph.
  fraction["startIndex"] = 50.5;
  return Json{{"title", "Notes"},
              {"revisionId", "r7"},
              {"documentStyle", Json{{"pageSize", Json{{"width", dimension(600, "PT")}}},
                                     {"marginLeft", dimension(400, "PT")},
                                     {"marginRight", dimension(200, "PT")}}},
              {"body", Json{{"content", Json::array({text_paragraph(1, 4, "Hi\n"), image_paragraph(4, "a~b/c"), table,
                                                     contents, bulleted, fraction, Json{{"endIndex", 60}}})}}},
              {"inlineObjects",
               Json{{"a~b/c", Json{{"inlineObjectProperties",
                                     Json{{"embeddedObject",
                                           Json{{"title", "Logo"},
                                                {"imageProperties", Json{{"contentUri", "https://lh3.google/x"}}},
                                                {"size", Json{{"width", dimension(1270000, "EMU")},
                                                              {"height", dimension(20, "PT")}}}}}}}}}}}};
}

// The body is a tree, but the reader returns a flat list in document order. Cell and contents
// paragraphs stand among the top-level ones, and only in_table still tells that a paragraph came
// from a table.
TEST(GdocsStructure, ReadsParagraphsImagesAndTheDocumentsMeasures) {
  const GDocsDocument doc = gdocs_document_structure("d1", structure_fixture());
  EXPECT_EQ(doc.title, "Notes");
  EXPECT_EQ(doc.revision_id, "r7");
  EXPECT_EQ(doc.end_index, 60);             // a section-like element counts for the end too
  // The width is page minus margins: 600 - 400 - 200 = 0 points. No room is left for text, so the
  // reader answers with its default of 468 instead of zero.
  EXPECT_EQ(doc.content_width, 468.0);      // margins fill the page
  const struct {
    std::string text, style;
    std::int64_t start, end;
    bool bullet, in_table;
  } expected[] = {
      {"Hi", "NORMAL_TEXT", 1, 4, false, false},
      {"[image a~b/c]", "NORMAL_TEXT", 4, 6, false, false},
      {"cell", "NORMAL_TEXT", 20, 25, false, true},
      {"Contents", "TITLE", 31, 39, false, false},  // a contents table is not a table
      {"point", "NORMAL_TEXT", 40, 50, true, false},
      {"x", "NORMAL_TEXT", 0, 51, false, false},  // a fraction index reads as 0
  };
  // Has to stop the test on a mismatch, since the loop below indexes doc.paragraphs by the
  // positions of the expected list.
  ASSERT_EQ(doc.paragraphs.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const DocParagraph& p = doc.paragraphs[i];
    EXPECT_EQ(p.text, expected[i].text) << i;
    EXPECT_EQ(p.style, expected[i].style) << i;
    EXPECT_EQ(p.start_index, expected[i].start) << i;
    EXPECT_EQ(p.end_index, expected[i].end) << i;
    EXPECT_EQ(p.bullet, expected[i].bullet) << i;
    EXPECT_EQ(p.in_table, expected[i].in_table) << i;
  }
  ASSERT_EQ(doc.images.size(), 1u);
  const DocImage& image = doc.images[0];
  // In a JSON pointer "~" is written "~0" and "/" is written "~1", so this id becomes "a~0b~1c".
  // Without the escaping, the slash would split the id into two steps and the lookup would miss
  // the object.
  EXPECT_EQ(image.object_id, "a~b/c");  // found through the escaped pointer
  EXPECT_EQ(image.index, 4);
  EXPECT_EQ(image.title, "Logo");
  EXPECT_EQ(image.content_uri, "https://lh3.google/x");
  // 1270000 / 12700 = 100 points. The height is given in points already and passes through
  // unchanged.
  EXPECT_DOUBLE_EQ(image.width, 100.0);  // 1270000 EMU
  EXPECT_DOUBLE_EQ(image.height, 20.0);
}

// An empty object and a document with holes both give a usable result: counts and sizes become
// zero, optional values stay unset, and nothing fails.
TEST(GdocsStructure, MissingPartsGiveTheDefaults) {
  const GDocsDocument empty = gdocs_document_structure("d", Json::object());
  EXPECT_EQ(empty.end_index, 0);
  EXPECT_EQ(empty.content_width, 468.0);
  EXPECT_FALSE(empty.revision_id);
  EXPECT_TRUE(empty.paragraphs.empty());

  Json narrow = letter_document("d", "u");
  narrow["documentStyle"]["pageSize"]["width"] = dimension(7620000, "EMU");  // 600 pt
  // The body still refers to the image, but its entry in the object table is gone.
  narrow["inlineObjects"] = Json::object();
  const GDocsDocument doc = gdocs_document_structure("d", narrow);
  // 600 points of page less 144 for the two margins together.
  EXPECT_DOUBLE_EQ(doc.content_width, 456.0);
  ASSERT_EQ(doc.images.size(), 1u);  // listed even without its embedded object
  EXPECT_EQ(doc.images[0].width, 0.0);
  EXPECT_FALSE(doc.images[0].content_uri);
}

// Each pass wraps the content in one more table, row and cell, which adds seven levels of JSON.
// After 300 passes the only paragraph lies about 2100 levels down. The reader must give up on the
// way and return a document without it, rather than recurse to the bottom.
TEST(GdocsStructure, TablesNestedBeyondTheJsonLimitAreCut) {
  Json content = Json::array({text_paragraph(1, 3, "deep\n")});
  for (int i = 0; i < 300; ++i) {
    content = Json::array({Json{{"table", Json{{"tableRows", Json::array({Json{
                                                   {"tableCells", Json::array({Json{{"content", content}}})}}})}}}}});
  }
  const GDocsDocument doc = gdocs_document_structure("d", Json{{"body", Json{{"content", content}}}});
  EXPECT_TRUE(doc.paragraphs.empty());
}

// Reading an index and checking a range are separate steps. The first only settles the type and
// resolves "end"; the second compares numbers with the document's bounds.
TEST(GdocsIndexRules, ReadIndexesAndCheckRanges) {
  const GDocsDocument doc = gdocs_document_structure("d", letter_document("d", "u"));
  // The cases below depend on this value: "end" is 120 - 1 = 119, the last index at which an edit
  // may still happen.
  ASSERT_EQ(doc.end_index, 120);
  const std::string bad = "index must be an index from inspect_presentation or \"end\".";
  // An empty error marks a case that reads well. A missing or null index is such a case and gives
  // no value, so callers can tell "not given" from "wrong". -3 also passes here because bounds are
  // not this function's concern, while 3.0 is refused for being a floating-point number even
  // though its value is whole.
  const struct {
    Json edit;
    std::optional<std::int64_t> value;
    std::string error;
  } cases[] = {
      {Json::object(), std::nullopt, ""},
      {Json{{"index", nullptr}}, std::nullopt, ""},
      {Json{{"index", 5}}, 5, ""},
      {Json{{"index", -3}}, -3, ""},
      {Json{{"index", "end"}}, 119, ""},
      {Json{{"index", 3.0}}, std::nullopt, bad},
      {Json{{"index", "5"}}, std::nullopt, bad},
      {Json{{"index", true}}, std::nullopt, bad},
      {Json{{"index", Json::array()}}, std::nullopt, bad},
      {Json{{"index", Json::object()}}, std::nullopt, bad},
  };
  for (const auto& c : cases) {
    auto read = gdocs_edit_index(c.edit, "index", doc);
    if (!c.error.empty()) {
      EXPECT_EQ(read.error(), c.error) << c.edit.dump();
    } else {
      ASSERT_TRUE(read) << c.edit.dump();
      EXPECT_EQ(*read, c.value) << c.edit.dump();
    }
  }
  // A start below 1 and an end before the start share one message.
  EXPECT_EQ(gdocs_check_range(doc, 0, 0).error(), "the range 0..0 is not valid; indexes start at 1.");
  EXPECT_EQ(gdocs_check_range(doc, 10, 9).error(), "the range 10..9 is not valid; indexes start at 1.");
  EXPECT_EQ(gdocs_check_range(doc, 5, 120).error(),
            "the range 5..120 runs past the document's last editable index (119).");
  EXPECT_TRUE(gdocs_check_range(doc, 5, 119));
  // An empty range is valid, even at the last editable index.
  EXPECT_TRUE(gdocs_check_range(doc, 119, 119));
}

// Goes from Docs JSON through the structure to the reply. The charts map is keyed by inline object
// id, and an image found in it is listed as a chart; every other image is listed as a picture.
TEST(GdocsInspectReply, ListsParagraphsPicturesAndCharts) {
  Json source = letter_document("d1", "https://lh3.google/chart");
  source["inlineObjects"]["kix.photo"] = inline_object("https://lh3.google/photo", 100.4, 50.5, "", "A photo");
  source["inlineObjects"]["kix.chart1"] = inline_object("https://lh3.google/chart", 300, 150, "Old title", "Alt text");
  source["body"]["content"].push_back(image_paragraph(120, "kix.photo"));
  // Element 3 of the body turns up as paragraph 2 of the reply, so positions in the two lists are
  // not interchangeable.
  source["body"]["content"][3]["paragraph"]["bullet"] = Json::object();
  const GDocsDocument doc = gdocs_document_structure("d1", source);
  const std::map<std::string, Json> charts{{"kix.chart1", Json{{"chartType", "bar"}, {"title", "Sales by region"}}}};
  const Json reply = gdocs_inspect_reply(doc, charts);

  EXPECT_EQ(reply["document_url"], "https://docs.google.com/document/d/d1/edit");
  EXPECT_EQ(reply["preview_ref"], "gdocs:d1");
  EXPECT_EQ(reply["revision_id"], "rev-1");
  EXPECT_EQ(reply["end_index"], 122);
  EXPECT_EQ(reply["content_width_pt"], 468);
  // Comparing the whole object also proves that bullet and in_table are left out when false, not
  // written as false.
  EXPECT_EQ(reply["paragraphs"][0], Json({{"end_index", 100}, {"start_index", 1}, {"style", "HEADING_1"},
                                          {"text", "Revenue grew in every region."}}));
  EXPECT_EQ(reply["paragraphs"][2]["bullet"], true);
  EXPECT_FALSE(reply["paragraphs"][2].contains("in_table"));

  const Json& chart = reply["images"][0];
  EXPECT_EQ(chart["kind"], "halvestrom_chart");
  EXPECT_EQ(chart["chart_ref"], "gdocs:d1/kix.chart1");
  // The title in the chart data wins over the image's own "Old title", and the alt text is not
  // passed on for a chart.
  EXPECT_EQ(chart["title"], "Sales by region");
  EXPECT_TRUE(chart["summary"].is_string());
  EXPECT_FALSE(chart.contains("description"));
  EXPECT_EQ(chart["size_pt"], Json({{"height", 150}, {"width", 300}}));
  // Sizes are rounded to whole points, halves upward: 100.4 gives 100 and 50.5 gives 51. The empty
  // title adds no key.
  EXPECT_EQ(reply["images"][1], Json({{"description", "A photo"}, {"index", 120}, {"kind", "picture"},
                                      {"object_id", "kix.photo"}, {"size_pt", {{"height", 51}, {"width", 100}}}}));

  // Without a revision the key stays in the reply with null as its value.
  const Json no_revision = gdocs_inspect_reply(gdocs_document_structure("d2", Json::object()), {});
  EXPECT_TRUE(no_revision["revision_id"].is_null());
}

// The lookup is exact, including case, and the error repeats the name as it was given.
TEST(GdocsEditorProfile, OnlySlidesHasOne) {
  auto slides = google_editor_profile("gslides");
  ASSERT_TRUE(slides);
  EXPECT_TRUE(slides->contains("tools"));
  EXPECT_EQ(google_editor_profile("gdocs").error(), "No editor profile for gdocs.");
  EXPECT_EQ(google_editor_profile("GSLIDES").error(), "No editor profile for GSLIDES.");
}

}  // namespace
}  // namespace pelnor::google::targets
