// Decks shown in the preview, replies for created decks and the decks waiting for a grant.
#include <algorithm>

#include "base/test/fake_clock.h"
#include "commands/table.h"
#include "google/google_tokens.h"
#include "google/targets/previews.h"
#include "projects/presentations_state.h"
#include "tests/app/command_call.h"
#include "windows/app_state.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

// Only the id is essential, since link and reference are built from it. A missing or mistyped
// title gives way to the fallback and a mistyped slide list counts as 0, but without a non-empty
// text id there is nothing to point to and the reply is a failure.
TEST(GslidesWritePreviews, RepliesForCreatedDecks) {
  struct Case {
    const char* name;
    Json presentation;
    Json reply;  // null: (502, "Google created no presentation id")
  };
  const std::string url = "https://docs.google.com/presentation/d/p-1/edit";
  // Slides are counted by the length of the list alone; the numbers 1, 2, 3 pass as three slides.
  const Case cases[] = {
      {"only an id: the fallback title and no slides", Json{{"presentationId", "p-1"}},
       Json{{"presentation_url", url}, {"preview_ref", "gslides:p-1"}, {"title", "Fallback"}, {"slides", 0}}},
      {"title and slides", Json{{"presentationId", "p-1"}, {"title", "Plan"}, {"slides", Json::array({1, 2, 3})}},
       Json{{"presentation_url", url}, {"preview_ref", "gslides:p-1"}, {"title", "Plan"}, {"slides", 3}}},
      {"a title that is no text, slides that are no list",
       Json{{"presentationId", "p-1"}, {"title", 5}, {"slides", Json::object()}},
       Json{{"presentation_url", url}, {"preview_ref", "gslides:p-1"}, {"title", "Fallback"}, {"slides", 0}}},
      {"no id", Json{{"title", "Plan"}}, nullptr},
      {"an id that is no text", Json{{"presentationId", 7}}, nullptr},
      {"an empty id", Json{{"presentationId", ""}}, nullptr},
      {"not an object", Json::array({1}), nullptr},
      {"null", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto reply = google::targets::gslides_record_created(c.presentation, "Fallback");
    // A null reply marks a case that must fail. The error is compared as a whole, status and
    // message together.
    if (c.reply.is_null()) {
      ASSERT_FALSE(reply.has_value()) << c.name;
      EXPECT_EQ(reply.error(), (google::GoogleFailure{502, "Google created no presentation id"})) << c.name;
    } else {
      ASSERT_TRUE(reply.has_value()) << c.name;
      EXPECT_EQ(*reply, c.reply) << c.name;
    }
  }
}

class GslidesWritePreviewOpen : public GoogleFixture {
 protected:
  void SetUp() override {
    // The base class goes first, because the next step already uses app().
    GoogleFixture::SetUp();
    platform::AppHandle handle = app();
    handle.manage<windows::AppState>(std::make_shared<windows::AppState>());  // the Hub window's registry
  }
  // Has to stand before state_, which is built from it: members are constructed in the order of
  // their declaration and destroyed in reverse.
  base::FakeClock state_clock_;
  projects::PresentationsState state_{state_clock_};
};

// Opens the same deck twice, once by its link and once by its short reference; both forms lead to
// the same deck.
TEST_F(GslidesWritePreviewOpen, ShowsTheDeckAndSaysWhetherThePreviewAlreadyShowedIt) {
  google_.grant("deck-quarterly");
  google_.add_deck("deck-quarterly", "Quarterly", {"s1", "s2"});
  const auto first = google::targets::gslides_preview_open(scoped(), "https://docs.google.com/presentation/d/deck-quarterly/edit",
                                                           2, state_);
  ASSERT_TRUE(first.has_value()) << first.error().second;
  // The reply always carries the short reference and the full link, whichever of the two came in.
  EXPECT_EQ(*first, (Json{{"preview_ref", "gslides:deck-quarterly"},
                          {"presentation_url", "https://docs.google.com/presentation/d/deck-quarterly/edit"},
                          {"title", "Quarterly"},
                          {"slides", 2},
                          {"reused", false}}));
  // Opening only leaves a pending request in the state. It does not make the deck the active one,
  // which is why the test sets active by hand before the second call.
  EXPECT_EQ((*state_.lock())->pending->preview_ref, "gslides:deck-quarterly");

  (*state_.lock())->active = projects::ActivePresentation{"deck-quarterly", "", true, nullptr};
  const auto again = google::targets::gslides_preview_open(scoped(), "gslides:deck-quarterly", std::nullopt, state_);
  ASSERT_TRUE(again.has_value()) << again.error().second;
  // True because the active presentation is now this very deck.
  EXPECT_EQ((*again)["reused"], true);
}

// The two failures come from different stages: a reference without an id is refused with 400,
// while a well-formed one fails only when the deck is read.
TEST_F(GslidesWritePreviewOpen, FailuresOfTheReferenceAndOfTheRead) {
  const auto bad = google::targets::gslides_preview_open(plain(), "gslides:", std::nullopt, state_);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().first, 400);

  // Granted but never added to the fake, so access is not what fails and the answer is 404.
  google_.grant("gone");
  const auto missing = google::targets::gslides_preview_open(plain(), "gslides:gone", std::nullopt, state_);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().first, 404);
  // A failed open must leave no request behind, or the preview would be asked to show a deck that
  // could not be read.
  EXPECT_FALSE((*state_.lock())->pending.has_value());
}

class GslidesWriteGrants : public GoogleFixture {
 protected:
  // Asks through the command table, as a caller of the command would, not through the function
  // behind it.
  Json listed() {
    commands::CommandTable table;
    commands::register_google_commands(table);
    const platform::Reply reply = testing::call_command(table, app(), "gslides_pending_grants", Json::object());
    EXPECT_TRUE(reply.ok) << reply.json;
    // A failed command has been reported by the check above; the empty list lets the test go on
    // without reading a value that is not there.
    Json list = reply.ok ? reply.value() : Json::array();
    // Sorted by id so that the tests do not depend on the order in which the command lists the
    // prompts.
    std::sort(list.begin(), list.end(),
              [](const Json& a, const Json& b) { return a["presentation_id"] < b["presentation_id"]; });
    return list;
  }
};

// The limit is exclusive: at 899 seconds a prompt is still listed, at 900 it is dropped.
TEST_F(GslidesWriteGrants, ListsPromptsYoungerThan900SecondsAndDropsTheOthers) {
  // Time must move only by the steps below, since the test turns on a single second.
  clock_.set_auto_advance(false, 0ms);
  ASSERT_TRUE(google::google_grant_prompt_record("old", google::GrantKind::picker));
  clock_.advance(1s);
  ASSERT_TRUE(google::google_grant_prompt_record("young", google::GrantKind::connect));
  ASSERT_TRUE(google::google_grant_prompt_record("picker", google::GrantKind::picker));
  // "old" is now 1 + 898 = 899 seconds old and the other two 898, so all three are still listed.
  clock_.advance(898s);
  EXPECT_EQ(listed(), (Json::array({Json{{"kind", "picker"}, {"presentation_id", "old"}},
                                    Json{{"kind", "picker"}, {"presentation_id", "picker"}},
                                    Json{{"kind", "connect"}, {"presentation_id", "young"}}})));
  clock_.advance(1s);  // "old" is 900 s old now, the others 899 s
  EXPECT_EQ(listed(), (Json::array({Json{{"kind", "picker"}, {"presentation_id", "picker"}},
                                    Json{{"kind", "connect"}, {"presentation_id", "young"}}})));
  // The dropped record is gone: a prompt for it shows again at once.
  EXPECT_TRUE(google::google_grant_prompt_record("old", google::GrantKind::picker));
}

}  // namespace
}  // namespace pelnor::google_test
