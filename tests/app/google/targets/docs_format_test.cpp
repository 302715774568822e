// The formatting edits of a Docs commit: one request each, or the message that says why not.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/targets/docs_format.h"
#include "tests/app/google/targets/docs_documents.h"

namespace pelnor::google::targets {
namespace {

using namespace docs_test;

// Checks how one formatting edit becomes one Docs request or one exact message, using tables of
// edits run against the same small document. That document ends at index 120, so the last editable
// index is 119, and "end" stands for it. Failure cases may hold several faults, and the expected
// text shows which check comes first. The later tests cover the order of the fields mask and the
// helpers that read style names, colours and separators.
GDocsDocument document_ending_at_120() { return gdocs_document_structure("d", letter_document("d", "u")); }

// Docs ranges are half open: startIndex is included and endIndex is not, so 1..9 covers eight
// indexes.
Json range(std::int64_t start, std::int64_t end) { return Json{{"startIndex", start}, {"endIndex", end}}; }

// The checks run from general to specific: start_index present, then of the right type, the same
// for end_index, then the bounds, then text in the range, then the fields of the operation. The
// first case also has a bad end_index and an odd kind, yet the missing start_index is reported. A
// change of order changes which message the caller sees.
TEST(GdocsFormat, FailuresInTheOrderTheyAreChecked) {
  const GDocsDocument doc = document_ending_at_120();
  const struct {
    const char* op;
    Json edit;
    // Compared in full, so any rewording in the planner needs the same change here. Unusable
    // values count as absent: bold "yes" is not a boolean and a blank font names nothing, so
    // together they give "needs at least one of".
    const char* error;
  } cases[] = {
      {"format_text", Json{{"end_index", "x"}, {"kind", "odd"}}, "format_text needs start_index."},
      {"format_text", Json{{"start_index", 2.5}}, "start_index must be an index from inspect_presentation or \"end\"."},
      {"set_bullets", Json{{"start_index", 5}}, "set_bullets needs end_index."},
      {"set_bullets", Json{{"start_index", 5}, {"end_index", false}},
       "end_index must be an index from inspect_presentation or \"end\"."},
      {"format_text", Json{{"start_index", 0}, {"end_index", 4}, {"bold", true}},
       "the range 0..4 is not valid; indexes start at 1."},
      {"format_text", Json{{"start_index", 10}, {"end_index", 9}, {"bold", true}},
       "the range 10..9 is not valid; indexes start at 1."},
      {"format_text", Json{{"start_index", 10}, {"end_index", 120}, {"bold", true}},
       "the range 10..120 runs past the document's last editable index (119)."},
      {"format_text", Json{{"start_index", 10}, {"end_index", 10}, {"bold", true}},
       "format_text needs a range that holds text (start_index < end_index)."},
      {"set_paragraph_style", Json{{"start_index", 1}, {"end_index", 9}}, "set_paragraph_style needs style."},
      {"set_paragraph_style", Json{{"start_index", 1}, {"end_index", 9}, {"style", 3}}, "set_paragraph_style needs style."},
      {"set_paragraph_style", Json{{"start_index", 1}, {"end_index", 9}, {"style", "Heading 7"}},
       "Heading 7 is not a paragraph style. Use Title, Subtitle, Normal text or Heading 1\u20136."},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"size", 0.5}, {"color", "112233"}},
       "format_text size is in points, between 1 and 400."},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"size", 401}},
       "format_text size is in points, between 1 and 400."},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"color", "GG0000"}}, "GG0000 is not a colour; use RRGGBB."},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"color", "12345"}}, "12345 is not a colour; use RRGGBB."},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"bold", "yes"}, {"font", "   "}},
       "format_text needs at least one of bold, italic, underline, font, size, color."},
      {"set_bullets", Json{{"start_index", 1}, {"end_index", 9}, {"kind", "Numbered"}},
       "set_bullets kind is bullet, numbered or none, not Numbered."},
      {"insert_text", Json{{"start_index", 1}, {"end_index", 9}}, "insert_text is not a formatting edit."},
  };
  for (const auto& c : cases) {
    auto request = gdocs_paragraph_style_requests(c.op, c.edit, doc);
    // Stops at the first case that unexpectedly succeeds, because error() may not be read from a
    // result that holds a value.
    ASSERT_FALSE(request) << c.edit.dump();
    EXPECT_EQ(request.error(), c.error) << c.edit.dump();
  }
}

// The first case shows three conversions at once: " h6 " is trimmed, read as a short name for
// HEADING_6, and "end" becomes 119. Setting bold to false is a real change and must reach the
// request. Without a kind, set_bullets makes plain bullets.
TEST(GdocsFormat, RequestsOfEachKind) {
  const GDocsDocument doc = document_ending_at_120();
  const struct {
    const char* op;
    Json edit;
    // The fields mask names just the properties the edit gave, because Docs resets a property that
    // is in the mask but missing from the style, and leaves alone those outside it.
    Json request;
  } cases[] = {
      {"set_paragraph_style", Json{{"start_index", 5}, {"end_index", "end"}, {"style", " h6 "}},
       Json{{"updateParagraphStyle", {{"range", range(5, 119)},
                                      {"paragraphStyle", {{"namedStyleType", "HEADING_6"}}},
                                      {"fields", "namedStyleType"}}}}},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"bold", false}},
       Json{{"updateTextStyle", {{"range", range(1, 9)}, {"textStyle", {{"bold", false}}}, {"fields", "bold"}}}}},
      {"format_text", Json{{"start_index", 1}, {"end_index", 9}, {"size", 11.5}, {"font", "  Inter  "}},
       Json{{"updateTextStyle", {{"range", range(1, 9)},
                                 {"textStyle", {{"fontSize", {{"magnitude", 11.5}, {"unit", "PT"}}},
                                                {"weightedFontFamily", {{"fontFamily", "Inter"}}}}},
                                 {"fields", "weightedFontFamily,fontSize"}}}}},
      {"set_bullets", Json{{"start_index", 1}, {"end_index", 9}},
       Json{{"createParagraphBullets", {{"range", range(1, 9)}, {"bulletPreset", "BULLET_DISC_CIRCLE_SQUARE"}}}}},
      {"set_bullets", Json{{"start_index", 1}, {"end_index", 9}, {"kind", "numbered"}},
       Json{{"createParagraphBullets", {{"range", range(1, 9)}, {"bulletPreset", "NUMBERED_DECIMAL_ALPHA_ROMAN"}}}}},
      {"set_bullets", Json{{"start_index", 1}, {"end_index", 9}, {"kind", "none"}},
       Json{{"deleteParagraphBullets", {{"range", range(1, 9)}}}}},
  };
  for (const auto& c : cases) {
    auto request = gdocs_paragraph_style_requests(c.op, c.edit, doc);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(*request, c.request) << c.edit.dump();
  }
  // Both limits are allowed; the failure table has 0.5 and 401 just outside them.
  for (double size : {1.0, 400.0}) {
    EXPECT_TRUE(gdocs_paragraph_style_requests("format_text", Json{{"start_index", 1}, {"end_index", 2}, {"size", size}}, doc));
  }
}

TEST(GdocsFormat, AllSixTextPropertiesInTheirFieldOrder) {
  // The properties are written in the reverse of the expected order, so the mask must follow the
  // planner's own fixed order and not that of the edit.
  const Json edit{{"start_index", 1}, {"end_index", 9}, {"color", "#ff0080"}, {"size", 12}, {"font", "Inter"},
                  {"underline", true}, {"italic", true}, {"bold", true}};
  auto request = gdocs_paragraph_style_requests("format_text", edit, document_ending_at_120());
  ASSERT_TRUE(request) << request.error();
  const Json& update = (*request)["updateTextStyle"];
  EXPECT_EQ(update["fields"], "bold,italic,underline,weightedFontFamily,fontSize,foregroundColor");
  EXPECT_EQ(update["textStyle"]["fontSize"]["magnitude"], 12);
  const Json& rgb = update["textStyle"]["foregroundColor"]["color"]["rgbColor"];
  EXPECT_EQ(rgb["red"], 1.0);
  EXPECT_EQ(rgb["green"], 0.0);
  // Each pair of hex digits is divided by 255: ff gives 1.0, 00 gives 0.0 and 80, which is 128,
  // gives 128/255.
  EXPECT_EQ(rgb["blue"], 128.0 / 255.0);
  // Comparing with 0.0 would also accept an integer zero, so the number type needs a check of its
  // own.
  EXPECT_TRUE(rgb["green"].is_number_float());
}

// Names are matched without regard to case, and a space or hyphen counts as the same separator.
// That does not make "Sub title" a match: it becomes sub_title, which is no style name, while
// "SUBTITLE" is.
TEST(GdocsFormat, StyleNamesColoursAndSeparators) {
  const struct {
    const char* name;
    std::optional<std::string> type;
  } styles[] = {{"Title", "TITLE"},       {"heading 2", "HEADING_2"}, {"Heading-3", "HEADING_3"},
                {"h4", "HEADING_4"},      {"Normal text", "NORMAL_TEXT"}, {"body", "NORMAL_TEXT"},
                {"SUBTITLE", "SUBTITLE"}, {"Heading 7", std::nullopt},   {"Sub title", std::nullopt},
                {"caption", std::nullopt}};
  for (const auto& s : styles) EXPECT_EQ(gdocs_named_style_type(s.name), s.type) << s.name;

  // Surrounding blanks and both hash signs are dropped and case is ignored: 1a is 26, 2B is 43 and
  // 3c is 60.
  auto rgb = gdocs_rgb_color(" ##1a2B3c ");
  ASSERT_TRUE(rgb);
  EXPECT_EQ((*rgb)["color"]["rgbColor"], Json({{"red", 26.0 / 255}, {"green", 43.0 / 255}, {"blue", 60.0 / 255}}));
  // The case ending in \xc3\xa9 is six bytes long, so a length check alone would let it through;
  // the digits must be checked too.
  for (const char* bad : {"1a2b3", "1a2b3c4", "GG0000", "1234\xc3\xa9", ""}) EXPECT_FALSE(gdocs_rgb_color(bad)) << bad;

  // Only the space and the hyphen change. The two bytes of the accented letter must pass through
  // untouched, or the text would no longer be valid UTF-8.
  EXPECT_EQ(underscore_separators("a b-c\xc3\xa9_d"), "a_b_c\xc3\xa9_d");
}

}  // namespace
}  // namespace pelnor::google::targets
