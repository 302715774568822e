/*
 * Checks what text a slide field shows for a given presentation, render options and slide index.
 * Each test builds a context from these, then asks field_text, or the provider made from the
 * context, for a field by its type name. No value means the type is not answered, which differs
 * from an empty string: that is an answer, and shows nothing.
 */
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "slide-editor/render/text/fields.h"

namespace quarvelin::render {
namespace {

struct FieldCase {
  const char* name;
  std::uint32_t first_number;
  std::uint64_t index;
  std::optional<std::string> date_text;
  const char* type;
  std::optional<std::string> want;
};

TEST(FieldText, AnswersEachTypeFromTheRender) {
  const LocalDateTime fixed{2024, 3, 5, 14, 7, 9};
  // A slide number is the first number plus the zero-based index, so 0 + 4 gives 4. The sum is
  // held at the 32-bit maximum instead of wrapping: 4294967295 + 1 stays 4294967295.
  const std::vector<FieldCase> cases = {
      {"slide numbers count from the first number", 1, 0, {}, "slidenum", "1"},
      {"first number zero", 0, 4, {}, "slidenum", "4"},
      {"an index past 32 bits", 1, 0x1'0000'0000ull, {}, "slidenum", "4294967295"},
      {"a carrying sum", 0xFFFFFFFFu, 1, {}, "slidenum", "4294967295"},
      {"letter case matters", 1, 0, {}, "SLIDENUM", std::nullopt},
      {"fixed date text for a known date type", 1, 0, "Launch day", "datetime1", "Launch day"},
      {"fixed date text for an unknown date type", 1, 0, "Launch day", "datetime99", "Launch day"},
      {"a type shorter than eight bytes is no date", 1, 0, "Launch day", "datetim", std::nullopt},
      {"the footer", 1, 0, {}, "footer", "Quarterly review"},
      {"header is not a field of slides", 1, 0, {}, "header", std::nullopt},
  };
  for (const auto& c : cases) {
    model::Presentation p;
    p.first_slide_number = c.first_number;
    p.header_footer.footer_text = "Quarterly review";
    SlideRenderOptions options;
    // When present, this text replaces the formatted date for each date type, known or not.
    options.date_text = c.date_text;
    options.date_time = fixed;
    const FieldContext fields = field_context_new(p, options, c.index);
    EXPECT_EQ(field_text(fields, c.type), c.want) << c.name;
  }
}

TEST(FieldText, FixedDateTimeGivesTheSameTextOnEveryRender) {
  model::Presentation p;
  SlideRenderOptions options;
  options.date_time = LocalDateTime{2024, 3, 5, 14, 7, 9};
  const auto first = field_text(field_context_new(p, options, 0), "datetime1", std::nullopt);
  const auto second = field_text(field_context_new(p, options, 0), "datetime1", std::nullopt);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, fonts::date_time_field_text("datetime1", std::nullopt, {2024, 3, 5, 14, 7, 9}));
}

TEST(FieldText, WithoutAnOptionsDateTheClockAtTheStartOfTheRenderIsShown) {
  base::FakeClock clock;
  model::Presentation p;
  const SlideRenderOptions options;
  const FieldContext fields = field_context_new(p, options, 0, clock);
  ASSERT_TRUE(fields.date_time.has_value());
  EXPECT_EQ(*fields.date_time, fonts::now_local_datetime(clock));
  // The text is formatted from the time stored in the context, so fields drawn later in the render
  // show the same moment.
  EXPECT_EQ(field_text(fields, "datetime1"), fonts::date_time_field_text("datetime1", std::nullopt, *fields.date_time));
}

TEST(FieldText, AnEmptyFooterShowsNothingRatherThanTheStoredText) {
  model::Presentation p;
  const SlideRenderOptions options;
  const FieldContext fields = field_context_new(p, options, 0);
  // The optional must hold an empty string; no value would let the stored text stand.
  EXPECT_EQ(field_text(fields, "footer"), std::optional<std::string>(""));
  const fonts::FieldProvider provider = field_provider(fields);
  EXPECT_EQ(provider("footer", std::nullopt), std::optional<std::string>(""));
  // A language passed along with the type leaves a slide number unchanged.
  EXPECT_EQ(provider("slidenum", "de-DE"), std::optional<std::string>("1"));
}

}  // namespace
}  // namespace quarvelin::render
