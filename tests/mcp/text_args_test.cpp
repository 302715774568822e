// The text arguments of set_text, add_text_box and add_shape: paragraph lists, the run style
// and the text-box settings, with their refusals.
#include <gtest/gtest.h>

#include "base/json.h"
#include "mcp/text_args.h"

namespace pelnor::mcp {
namespace text_args_test {

using base::json::Json;

Json parse(std::string_view text) { return base::json::parse(text).value(); }

TEST(TextArgs, ParagraphListsFromTextOrParagraphs) {
  struct Case {
    std::string_view op;
    std::vector<std::string_view> paragraphs;  // compact JSON of each
  };
  // An empty text is one empty paragraph, but a missing text or an empty list gives none.
  // Splitting is at "\n" alone, so "a\n" yields "a" and "", and "a\r\nb" keeps its carriage
  // return. The text member may itself be a list, and paragraphs wins when both are present.
  const Case cases[] = {
      {R"({"text":""})", {R"("")"}},
      {R"({})", {}},
      {R"({"paragraphs":[]})", {}},
      {R"({"text":"a\n"})", {R"("a")", R"("")"}},
      {R"({"text":"a\n\nb"})", {R"("a")", R"("")", R"("b")"}},
      {R"({"text":"a\r\nb"})", {R"("a\r")", R"("b")"}},
      {R"({"text":["x",{"level":2}]})", {R"("x")", R"({"level":2})"}},
      {R"({"paragraphs":["p"],"text":"ignored"})", {R"("p")"}},
  };
  for (const auto& c : cases) {
    const auto args = slide_text_paragraphs_read(parse(c.op));
    ASSERT_TRUE(args) << c.op << ": " << args.error();
    std::vector<std::string> got;
    // Written as compact JSON, so that the string "x" and an object stay distinguishable in the
    // comparison.
    for (const auto& p : args->paragraphs) got.push_back(base::json::write(p));
    EXPECT_EQ(got, std::vector<std::string>(c.paragraphs.begin(), c.paragraphs.end())) << c.op;
  }
}

TEST(TextArgs, StyleAndSettingsAreReadWithTheirRefusals) {
  const auto args = slide_text_paragraphs_read(parse(
      R"({"text":"x","size":10.5,"color":" #1b7 ","font":"","bold":true,"italic":"yes","align":"","autofit":"resize","vertical_align":"middle","wrap":false})"));
  ASSERT_TRUE(args) << args.error();
  // Sizes are kept in hundredths of a point, so 10.5 becomes 1050. The color is trimmed, loses its
  // # and has its three digits doubled: 1b7 gives 11BB77. An empty font is kept as a set value,
  // while "yes" for italic counts as absent.
  EXPECT_EQ(args->style, (TextRunStyle{1050, "11BB77", "", true, std::nullopt, std::nullopt}));
  EXPECT_EQ(args->align, "");
  EXPECT_EQ(args->autofit, "spAutoFit");
  EXPECT_EQ(args->vertical_align, "ctr");
  EXPECT_EQ(args->wrap, false);
  // Values of another type count as absent.
  const auto loose = slide_text_paragraphs_read(parse(R"({"autofit":3,"vertical_align":null,"wrap":"no","align":1})"));
  ASSERT_TRUE(loose);
  // Tests whether the optionals hold a value, not what the value is; a wrap of false would count
  // as present here.
  EXPECT_FALSE(loose->autofit || loose->vertical_align || loose->wrap || loose->align);

  // Unlike the settings above, a size of the wrong type is refused, null included. font_size is
  // read as the size too, but its message still says text.size. With both size and color wrong,
  // the size is reported. Setting names are case-sensitive, so "Shrink" is refused.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {R"({"paragraphs":"x","text":"ok"})", "paragraphs must be an array of strings or paragraph objects."},
      {R"({"text":5})", "text must be a string (one paragraph per line)."},
      {R"({"size":null})", "text.size must be a number of points"},
      {R"({"font_size":4001})", "text.size 4001 is outside 1\u20134000 pt"},
      {R"({"size":0.5,"color":"zz"})", "text.size 0.5 is outside 1\u20134000 pt"},
      {R"({"color":"1B7A6"})", "color \"1B7A6\" must be a hex color like #1B7A6E"},
      {R"({"color":"1B7A6G"})", "color \"1B7A6G\" must be a hex color like #1B7A6E"},
      {R"({"autofit":"Shrink"})", "autofit \"Shrink\" must be shrink (text shrinks to fit), resize (the box grows) or none."},
      {R"({"vertical_align":"center"})", "vertical_align \"center\" must be top, middle or bottom."},
  };
  for (const auto& [op, message] : refusals) {
    const auto refused = slide_text_paragraphs_read(parse(op));
    ASSERT_FALSE(refused) << op;
    EXPECT_EQ(refused.error(), message) << op;
  }
}

TEST(TextArgs, RunStylesMergeFieldByField) {
  // Leading # signs are all dropped, however many there are.
  const TextRunStyle run = text_run_style_read(parse(R"({"bold":false,"color":"##1B7A6E"})"), "r").value();
  const TextRunStyle paragraph = text_run_style_read(parse(R"({"bold":true,"size":12,"font":"Serif"})"), "p").value();
  // The first style wins wherever it has a value, and false is a value: bold stays false over the
  // paragraph's true. Size and font are missing from the run, so 1200 and "Serif" come from the
  // paragraph.
  EXPECT_EQ(text_run_style_merge(run, paragraph), (TextRunStyle{1200, "1B7A6E", "Serif", false, std::nullopt, std::nullopt}));
  // A string paragraph carries no style of its own.
  EXPECT_EQ(text_run_style_read(Json("text"), "paragraphs[0]").value(), TextRunStyle{});
  // The second argument is the place named at the start of the message, so the caller can point to
  // the paragraph at fault.
  EXPECT_EQ(text_run_style_read(parse(R"({"size":"9"})"), "paragraphs[2]").error(), "paragraphs[2].size must be a number of points");
}

}  // namespace text_args_test
}  // namespace pelnor::mcp
