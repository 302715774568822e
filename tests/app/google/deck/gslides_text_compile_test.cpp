/*
 * Checks how text ops on one shape become Google Slides text requests, and that the shape's model
 * ends up with the same paragraphs. The compile helper runs gslides_compile_text on a box with
 * some old text and keeps the paragraph count or error, the output and the changed element. The
 * played helper then replays the requests with TextRequestPlayer and compares the outcome with the
 * model. This catches wrong ranges that a look at the requests alone could miss. Request order
 * matters throughout: old text is deleted, new text inserted, styles set, and bullets come last.
 */
#include "google/deck/gslides_text_compile.h"

#include <gtest/gtest.h>

#include "compile_test_decks.h"
#include "google/deck_brand.h"
#include "text_request_player.h"

namespace pelnor::google::deck::compile_test {
namespace {

// An empty list gives a shape without any paragraphs, which is how the model represents a shape
// with no text.
GslidesElement box_with(const std::vector<std::string>& lines) {
  GslidesElement element;
  element.object_id = "box";
  element.kind = "text_box";
  for (const auto& line : lines) {
    GslidesParagraph paragraph;
    paragraph.text = line;
    element.paragraphs.push_back(paragraph);
  }
  return element;
}

// Holds the element by value, so a test can look at the model after the compile, whether it
// succeeded or was refused.
struct Compiled {
  base::Result<std::uint64_t> count;
  GslidesCompileOutput output;
  GslidesElement element;
};

Compiled compile(const Json& op, const std::vector<std::string>& old_lines = {"old"},
                 const BrandTextStyle* brand = nullptr) {
  // The count of 0 is only a start value; the next line replaces it with the real result. The
  // element and the output are changed in place by that call.
  Compiled c{0, counting_output(), box_with(old_lines)};
  c.count = gslides_compile_text(c.element, op, brand, c.output);
  return c;
}

// Plays the requests on the old text and checks that the model's paragraphs match the outcome.
TextRequestPlayer played(const Compiled& c, const std::vector<std::string>& old_lines = {"old"}) {
  TextRequestPlayer player(old_lines);
  player.play(c.output.requests, "box");
  const auto& outcome = player.paragraphs();
  // The model stores no paragraphs for an empty text, while the player keeps a single empty one.
  // Both mean the same, so this case is compared separately.
  if (c.element.paragraphs.empty()) {
    EXPECT_TRUE(outcome.size() == 1 && outcome[0].units.empty());
    return player;
  }
  EXPECT_EQ(outcome.size(), c.element.paragraphs.size());
  // A failed EXPECT does not stop the function, so the loop is limited to the shorter list to
  // avoid reading past its end.
  for (std::size_t i = 0; i < std::min(outcome.size(), c.element.paragraphs.size()); ++i) {
    const GslidesParagraph& model = c.element.paragraphs[i];
    EXPECT_EQ(outcome[i].text(), model.text) << "paragraph " << i;
    EXPECT_EQ(outcome[i].bullet, model.bullet.has_value()) << "paragraph " << i;
    // Levels are compared only for bulleted paragraphs. Without a bullet the level becomes an
    // indent style, and the player leaves its own level at 0.
    if (outcome[i].bullet) {
      EXPECT_EQ(outcome[i].level, model.level) << "paragraph " << i;
    }
  }
  return player;
}

std::vector<std::string> kinds(const GslidesCompileOutput& output) {
  std::vector<std::string> out;
  // A request is an object with a single key, the name of its kind, so the first key is enough.
  for (const auto& request : output.requests) out.push_back(request.begin().key());
  return out;
}

// The first argument is the text length. An empty range at 4 is widened to 4-5 so that it covers
// the line feed, as Google needs a range with something in it. At 10, the very end, there is no
// line feed to take in and the range stays empty.
TEST(GslidesCompileText, TextRangeOfAnEmptyParagraphCoversItsLineFeed) {
  EXPECT_EQ(gslides_text_range(10, 2, 5), (Json{{"type", "FIXED_RANGE"}, {"startIndex", 2}, {"endIndex", 5}}));
  EXPECT_EQ(gslides_text_range(10, 4, 4)["endIndex"], 5);
  EXPECT_EQ(gslides_text_range(10, 10, 10)["endIndex"], 10);
}

TEST(GslidesCompileText, EmptyTextOnlyDeletesTheOldText) {
  auto c = compile(Json{{"text", ""}});
  // An empty string still counts as one paragraph written, even though the model then holds none.
  ASSERT_EQ(c.count, 1u);
  EXPECT_EQ(kinds(c.output), (std::vector<std::string>{"deleteText"}));
  EXPECT_TRUE(c.element.paragraphs.empty());
  // An empty shape is not emptied again.
  auto fresh = compile(Json{{"text", ""}}, {});
  EXPECT_TRUE(fresh.output.requests.empty());
}

TEST(GslidesCompileText, LineFeedsSplitParagraphsOrBreakLinesInsideOne) {
  auto split = compile(Json{{"text", "a\nb"}});
  ASSERT_EQ(split.count, 2u);
  // In a plain text argument a line feed ends the paragraph, so two paragraphs are counted.
  EXPECT_EQ(split.output.requests.at(1)["insertText"]["text"], "a\nb");
  played(split);

  auto inside = compile(Json{{"paragraphs", Json::array({Json{{"text", "a\nb"}}})}});
  ASSERT_EQ(inside.count, 1u);
  // Inside a paragraph object the same character is only a line break. It is sent as a vertical
  // tab, since a line feed would start a new paragraph, while the model keeps the line feed.
  EXPECT_EQ(inside.output.requests.at(1)["insertText"]["text"], "a\vb");
  ASSERT_EQ(inside.element.paragraphs.size(), 1u);
  EXPECT_EQ(inside.element.paragraphs[0].text, "a\nb");
  played(inside);
}

TEST(GslidesCompileText, ParagraphObjectWithoutRunsIsAnEmptyParagraph) {
  // The middle object has a style but no characters. It must still add its own line feed, or the
  // paragraphs behind it would be off by one; with no run to style, no updateTextStyle is sent.
  auto c = compile(Json{{"paragraphs", Json::array({"first", Json{{"bold", true}}, "second"})}});
  ASSERT_EQ(c.count, 3u);
  EXPECT_EQ(c.output.requests.at(1)["insertText"]["text"], "first\n\nsecond");
  EXPECT_EQ(kinds(c.output), (std::vector<std::string>{"deleteText", "insertText"}));
  played(c);
}

TEST(GslidesCompileText, BulletsAreRequestedLastRangeFirstAndJoinedWhenTheyTouch) {
  // The text is "one\ntwo\nthree", so the paragraphs cover 0-3, 4-7 and 8-13. The first two share
  // a preset and are separated only by a line feed, so they become one range, 0-7. Creating
  // bullets strips leading tabs and thereby shifts what follows, so working from the last range to
  // the first keeps the earlier positions valid.
  auto c = compile(Json{{"paragraphs", Json::array({Json{{"text", "one"}, {"bullet", "\u2022"}},
                                                    Json{{"text", "two"}, {"bullet", "\u2022"}},
                                                    Json{{"text", "three"}, {"bullet", "1."}}})}});
  ASSERT_TRUE(c.count.has_value()) << c.count.error();
  ASSERT_EQ(kinds(c.output), (std::vector<std::string>{"deleteText", "insertText", "createParagraphBullets",
                                                       "createParagraphBullets"}));
  EXPECT_EQ(c.output.requests[2]["createParagraphBullets"],
            Json::parse(R"({"objectId": "box", "bulletPreset": "NUMBERED_DIGIT_ALPHA_ROMAN",
                            "textRange": {"type": "FIXED_RANGE", "startIndex": 8, "endIndex": 13}})"));
  EXPECT_EQ(c.output.requests[3]["createParagraphBullets"],
            Json::parse(R"({"objectId": "box", "bulletPreset": "BULLET_DISC_CIRCLE_SQUARE",
                            "textRange": {"type": "FIXED_RANGE", "startIndex": 0, "endIndex": 7}})"));
  played(c);
}

TEST(GslidesCompileText, LevelsAreTabsForBulletsAndAnIndentOtherwise) {
  auto bulleted = compile(Json{{"paragraphs", Json::array({Json{{"text", "top"}, {"bullet", true}},
                                                           Json{{"runs", Json::array({Json{{"text", "deep"}, {"bold", true}}})},
                                                                {"bullet", true},
                                                                {"level", 2}}})}});
  ASSERT_TRUE(bulleted.count.has_value()) << bulleted.count.error();
  // For a bulleted paragraph the level travels as leading tabs, which Google turns into nesting
  // when the bullet is created.
  EXPECT_EQ(bulleted.output.requests.at(1)["insertText"]["text"], "top\n\t\tdeep");
  // "top" and its line feed take 0-3 and the two tabs 4 and 5, so "deep" starts at 6. The style is
  // sent while the tabs are still there and has to count them.
  EXPECT_EQ(bulleted.output.requests.at(2)["updateTextStyle"]["textRange"]["startIndex"], 6);
  const auto player = played(bulleted);
  EXPECT_EQ(player.paragraphs().at(1).level, 2u);
  // Both tabs are gone by now, so a range that was off by one would leave one of these letters
  // without the style.
  for (const auto& style : player.styles_of(1, "deep")) EXPECT_EQ(style, (Json{{"bold", true}}));

  auto indented = compile(Json{{"paragraphs", Json::array({Json{{"text", "x"}, {"level", 2}}})}});
  // Without a bullet, level 2 becomes an indent of 72 pt, 36 pt per level.
  EXPECT_EQ(indented.output.requests.at(2)["updateParagraphStyle"]["style"],
            (Json{{"indentStart", {{"magnitude", 72}, {"unit", "PT"}}}}));
  EXPECT_EQ(indented.output.requests.at(2)["updateParagraphStyle"]["fields"], "indentStart");

  // An explicit false asks for bullets to be removed, and in this case no indent is sent for the
  // level.
  auto unbulleted = compile(Json{{"paragraphs", Json::array({Json{{"text", "x"}, {"level", 2}, {"bullet", false}}})}});
  EXPECT_EQ(kinds(unbulleted.output), (std::vector<std::string>{"deleteText", "insertText", "deleteParagraphBullets"}));
}

TEST(GslidesCompileText, PositionsCountUtf16UnitsAndEmptyParagraphsKeepTheirLineFeed) {
  auto c = compile(Json{{"paragraphs", Json::array({Json{{"runs", Json::array({"a", Json{{"text", "\U0001F600"}, {"italic", true}}, "b"})}},
                                                    Json{{"align", "center"}},
                                                    Json{{"text", "end"}, {"bullet", "\u2022"}},
                                                    Json{{"text", ""}, {"align", "left"}}})}});
  ASSERT_EQ(c.count, 4u);
  // "a😀b" is 4 units; the empty paragraph's range widens over its line feed at 5.
  EXPECT_EQ(c.output.requests.at(2)["updateTextStyle"]["textRange"],
            (Json{{"type", "FIXED_RANGE"}, {"startIndex", 1}, {"endIndex", 3}}));
  EXPECT_EQ(c.output.requests.at(3)["updateParagraphStyle"]["textRange"],
            (Json{{"type", "FIXED_RANGE"}, {"startIndex", 5}, {"endIndex", 6}}));
  // The last, empty paragraph gets neither a style nor a bullet.
  EXPECT_EQ(kinds(c.output), (std::vector<std::string>{"deleteText", "insertText", "updateTextStyle",
                                                       "updateParagraphStyle", "createParagraphBullets"}));
  const auto player = played(c);
  for (const auto& style : player.styles_of(0, "\U0001F600")) EXPECT_EQ(style, (Json{{"italic", true}}));
  // The letter behind the emoji must stay plain; counting characters instead of UTF-16 units would
  // shift the italic range.
  for (const auto& style : player.styles_of(0, "b")) EXPECT_EQ(style, Json::object());
  EXPECT_EQ(player.paragraphs().at(1).style, (Json{{"alignment", "CENTER"}}));
  // The widened range ends at 6, exactly where this paragraph starts, so the centering must not
  // spill over into it.
  EXPECT_EQ(player.paragraphs().at(2).style, Json::object());
}

TEST(GslidesCompileText, RunStyleIsDecidedByTheFirstMemberOfTheChainThatHoldsTheKey) {
  const BrandTextStyle brand{.font = "Inter", .color = "#333333", .bold = true};
  // The lookup goes from run to paragraph to op to brand. For "n" the null bold counts as absent,
  // so the paragraph's false applies and beats the brand's true. Size and colour come from the op,
  // and only the font is left to the brand.
  auto c = compile(Json{{"color", "#1B7A6E"},
                        {"size", 10.5},
                        {"paragraphs", Json::array({Json{{"bold", false},
                                                         {"runs", Json::array({Json{{"text", "n"}, {"bold", nullptr}},
                                                                               Json{{"text", "t"}, {"bold", "yes"}}})}}})}},
                   {"old"}, &brand);
  ASSERT_TRUE(c.count.has_value()) << c.count.error();
  const Json& first = c.output.requests.at(2)["updateTextStyle"];
  EXPECT_EQ(first["fields"], "bold,fontSize,foregroundColor,fontFamily");
  // Colour channels are the hex bytes divided by 255 and rounded to three digits: 1B is 27, and 27
  // / 255 gives 0.106.
  EXPECT_EQ(first["style"], Json::parse(R"({"bold": false, "fontSize": {"magnitude": 10.5, "unit": "PT"},
      "foregroundColor": {"opaqueColor": {"rgbColor": {"red": 0.106, "green": 0.478, "blue": 0.431}}},
      "fontFamily": "Inter"})"));
  // A bold that is no bool ends the lookup: neither the paragraph's nor the brand's applies.
  EXPECT_EQ(c.output.requests.at(3)["updateTextStyle"]["fields"], "fontSize,foregroundColor,fontFamily");
  // One warning covers both runs. It lists the whole brand, including the colour that the op has
  // overridden here.
  EXPECT_EQ(c.output.warnings, (std::vector<std::string>{
                                   "new text took the deck's brand (font Inter, colour #333333, bold); an op's own "
                                   "font, color or bold wins."}));
  ASSERT_EQ(c.element.paragraphs.size(), 1u);
  EXPECT_EQ(c.element.paragraphs[0].size_pt, 10.5);
}

TEST(GslidesCompileText, NearestBulletPresetsWarnOnce) {
  // "a." is used twice but warned about once; the dash has a warning of its own.
  auto c = compile(Json{{"paragraphs", Json::array({Json{{"text", "x"}, {"bullet", "a."}},
                                                    Json{{"text", "y"}, {"bullet", "a."}},
                                                    Json{{"text", "z"}, {"bullet", "\u2013"}}})}});
  ASSERT_TRUE(c.count.has_value()) << c.count.error();
  EXPECT_EQ(c.output.warnings,
            (std::vector<std::string>{"Google Slides has no \"a.\" bullet preset; used the nearest one.",
                                      "Google Slides has no \"\u2013\" bullet preset; used the nearest one."}));
  // Warnings follow the order of the text, while bullet requests run from the end. The dash of the
  // last paragraph therefore comes at index 2, and the two joined "a." paragraphs at index 3.
  EXPECT_EQ(c.output.requests.at(2)["createParagraphBullets"]["bulletPreset"], "BULLET_DISC_CIRCLE_SQUARE");
  EXPECT_EQ(c.output.requests.at(3)["createParagraphBullets"]["bulletPreset"], "NUMBERED_DIGIT_ALPHA_ROMAN");
}

TEST(GslidesCompileText, BulletValuesMapToPresets) {
  struct Case {
    Json bullet;
    std::string preset;  // "delete" for deleteParagraphBullets
  };
  // Several spellings share a preset: true, a disc character and "**" all give the plain disc.
  // Both false and "none" remove bullets instead of creating them.
  for (const auto& c : {Case{true, "BULLET_DISC_CIRCLE_SQUARE"}, Case{"\u25CF", "BULLET_DISC_CIRCLE_SQUARE"},
                        Case{"\u2756", "BULLET_DIAMOND_CIRCLE_SQUARE"}, Case{">", "BULLET_ARROW_DIAMOND_DISC"},
                        Case{"\u2606", "BULLET_STAR_CIRCLE_SQUARE"}, Case{"\u2610", "BULLET_CHECKBOX"},
                        Case{"number", "NUMBERED_DIGIT_ALPHA_ROMAN"}, Case{"1)", "NUMBERED_DIGIT_ALPHA_ROMAN_PARENS"},
                        Case{"A.", "NUMBERED_UPPERALPHA_ALPHA_ROMAN"}, Case{"I.", "NUMBERED_UPPERROMAN_UPPERALPHA_DIGIT"},
                        Case{"**", "BULLET_DISC_CIRCLE_SQUARE"}, Case{false, "delete"}, Case{"none", "delete"}}) {
    SCOPED_TRACE(c.bullet.dump());
    auto compiled = compile(Json{{"paragraphs", Json::array({Json{{"text", "x"}, {"bullet", c.bullet}}})}});
    ASSERT_TRUE(compiled.count.has_value()) << compiled.count.error();
    // Bullet requests come after the insert and the styles, so the one to check is at the end.
    const Json& last = compiled.output.requests.back();
    if (c.preset == "delete") {
      EXPECT_TRUE(last.contains("deleteParagraphBullets"));
    } else {
      EXPECT_EQ(last["createParagraphBullets"]["bulletPreset"], c.preset);
    }
  }
}

TEST(GslidesCompileText, WrongTextArgumentsAreRefused) {
  const std::string bullet_text =
      " must be true, a bullet character like \"\u2022\" or \"\u2013\", a numbering style (\"number\", \"1.\", \"1)\", "
      "\"a.\", \"a)\", \"A.\", \"i.\", \"I.\") or \"none\".";
  struct Case {
    Json op;
    std::string error;
  };
  // The first case shows that paragraphs is examined ahead of text, as a valid text does not
  // rescue it. Paths in the messages count from zero. Plain text is treated like paragraphs with
  // one run each, so a bad font_size in the op is reported at paragraphs[0].runs[0].size. Level
  // and bullet are checked even when the paragraph has no text.
  for (const auto& c : {
           Case{{{"paragraphs", "x"}, {"text", "ok"}}, "paragraphs must be an array of strings or paragraph objects."},
           Case{{{"text", 5}}, "text must be a string (one paragraph per line)."},
           Case{{{"paragraphs", Json::array({"a", 5})}}, "paragraphs[1] must be a string or a paragraph object."},
           Case{{{"paragraphs", Json::array({Json{{"runs", "x"}}})}}, "paragraphs[0] needs text (a string) or runs (an array)."},
           Case{{{"paragraphs", Json::array({Json{{"runs", Json::array({"a", 1})}}})}},
                "paragraphs[0].runs[1] must be a string or { text, bold, \u2026 }."},
           Case{{{"paragraphs", Json::array({Json{{"level", 9}}})}}, "paragraphs[0].level must be 0\u20138."},
           Case{{{"paragraphs", Json::array({Json{{"bullet", 1}}})}},
                "bullet must be true, false, a bullet character or a numbering style."},
           Case{{{"paragraphs", Json::array({Json{{"bullet", "abc"}}})}}, "bullet \"abc\"" + bullet_text},
           Case{{{"paragraphs", Json::array({Json{{"bullet", ""}}})}}, "bullet \"\"" + bullet_text},
           Case{{{"text", "x"}, {"align", "middle"}}, "align \"middle\" must be left, center, right or justify."},
           Case{{{"text", "x"}, {"font_size", 5000}}, "paragraphs[0].runs[0].size 5000 is outside 1\u20134000 pt"},
           Case{{{"text", "x"}, {"color", "12345"}}, "color \"12345\" must be a hex color like #1B7A6E"},
       }) {
    auto compiled = compile(c.op);
    ASSERT_FALSE(compiled.count.has_value()) << c.op.dump();
    EXPECT_EQ(compiled.count.error(), c.error);
    ASSERT_EQ(compiled.element.paragraphs.size(), 1u) << "the model changes only on success";
  }
}

TEST(GslidesCompileText, AlignmentAloneStylesTheTextThereIs) {
  // Without text or paragraphs the old content stays: no deleteText is sent and one request covers
  // the range ALL. "right" is sent as END, and the count is that of the two existing paragraphs.
  auto c = compile(Json{{"align", "right"}}, {"a", "b"});
  ASSERT_EQ(c.count, 2u);
  EXPECT_EQ(c.output.requests, (std::vector<Json>{Json::parse(R"({"updateParagraphStyle": {"objectId": "box",
      "textRange": {"type": "ALL"}, "style": {"alignment": "END"}, "fields": "alignment"}})")}));
  EXPECT_EQ(c.element.paragraphs.size(), 2u);
}

}  // namespace
}  // namespace pelnor::google::deck::compile_test
