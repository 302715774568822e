// New Google Docs documents: copies of a template named by the caller, the template's guide or
// the template, recorded and tagged; and empty documents made through the Docs API.
#include "google_template_fixture.h"
#include "templates/gdocs_from_template.h"
#include "templates/template_origins.h"
#include "testing/log_capture.h"

namespace pelnor::template_test {
namespace {

using Script = testing::FakeAccountService::Script;

class DocsFromTemplate : public GoogleTemplateFixture {
 protected:
  void SetUp() override {
    GoogleTemplateFixture::SetUp();
    google_.grant("doc-1");
    google_.put_presentation("doc-1", Json{{"presentationId", "doc-1"}});
  }
  google::GoogleCall call() const { return google::GoogleCall{app(), google::GoogleCallMode::plain}; }
  // Requests pile up over the whole test, so the last copy is the one just made. "(none)" stands
  // for no copy sent or a body without a name.
  std::string copied_name() const {
    const auto copies = sent("POST", "/drive/v3/files/doc-1/copy");
    return copies.empty() ? "(none)" : copies.back().json.value_or(Json(nullptr)).value("name", "(none)");
  }
};

TEST_F(DocsFromTemplate, CopiesAreNamedRecordedAndTagged) {
  const std::string long_name(250, 'n');
  std::string wide;
  // 200 two-byte characters, 400 bytes in all. This name must come through whole, while 250
  // one-byte letters are cut to 200: the limit counts characters, not bytes.
  for (int i = 0; i < 200; ++i) wide += "\xc3\xa9";
  put_google({}, {google("gdocs", "d", "Memo", "doc-1"), google("gdocs", "long", long_name, "doc-1"),
                  google("gdocs", "wide", wide, "doc-1")});
  struct Case {
    std::string reference;
    std::optional<std::string> title;
    std::string name;
  };
  // The title is trimmed, and a blank one counts as not given, so the second case falls back to
  // the template's own name. "memo" finds the template by name without regard to case, and what is
  // recorded and tagged is then its id, d.
  const Case cases[] = {
      {"d", std::string("  Q3 plan "), "Q3 plan"},
      {"memo", std::string("   "), "Memo"},
      {"long", std::nullopt, std::string(200, 'n')},
      {"wide", std::nullopt, wide},
  };
  for (const auto& c : cases) {
    const auto copy = templates::gdocs_copy_template(call(), c.reference, c.title, std::nullopt);
    ASSERT_TRUE(copy.has_value()) << copy.error().second;
    EXPECT_EQ(copied_name(), c.name);
    EXPECT_EQ((*copy)["title"], c.name);
    const std::string id = (*copy)["preview_ref"].get<std::string>().substr(6);
    EXPECT_EQ((*copy)["kind"], "google_docs");
    EXPECT_EQ(templates::template_origin_find(app(), "docs", id)->template_id, c.reference == "memo" ? "d" : c.reference);
    const auto tags = sent("PATCH", "/drive/v3/files/" + id);
    // Copies have ids of their own, so although the three templates share doc-1, this path matches
    // a single tag.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].json, (Json{{"appProperties", {{"halvestromTemplate", c.reference == "memo" ? "d" : c.reference}}}}));
  }
  EXPECT_EQ((*templates::gdocs_copy_template(call(), "d", std::nullopt, std::nullopt))["template"], "Memo");

  // The guide names a copy when the caller did not.
  auto hooks = templates::google_template_hooks();
  hooks.template_guide_naming_apply = [](const platform::AppHandle&, std::string_view id) -> std::optional<std::string> {
    return "Guided " + std::string(id);
  };
  templates::set_google_template_hooks(hooks);
  ASSERT_TRUE(templates::gdocs_copy_template(call(), "d", std::nullopt, std::nullopt).has_value());
  EXPECT_EQ(copied_name(), "Guided d");

  // A failed tag is a log line; the copy stands.
  testing::LogCapture log;
  // The fake numbers its copies, so the path of the next tag can be foretold: six copies so far
  // (four in the loop, two after it) make the next one copy7-doc-1. The failure has to be queued
  // before the call, which copies and tags in one go.
  const std::size_t copies = sent("POST", "/drive/v3/files/doc-1/copy").size();
  fake_.enqueue("PATCH", "/drive/v3/files/copy" + std::to_string(copies + 1) + "-doc-1",
               Script{500, R"({"error":{"message":"busy"}})"});
  ASSERT_TRUE(templates::gdocs_copy_template(call(), "d", std::nullopt, std::nullopt).has_value());
  EXPECT_TRUE(log.contains("[gdocs] tag copy with template: "));

  const auto unknown = templates::gdocs_copy_template(call(), "Nope", std::nullopt, std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  // The message lists the names in stored order and at full length; the cut to 200 applies to the
  // name of a copy.
  EXPECT_EQ(unknown.error(), (google::GoogleFailure{400, "No saved Google Docs template \"Nope\". Hub has \"Memo\", \""
                                                          + long_name + "\", \"" + wide + "\"."}));
}

TEST_F(DocsFromTemplate, EmptyDocumentsThroughTheDocsApi) {
  fake_.enqueue("POST", "/v1/documents", Script{200, R"({"documentId":"new-doc","title":"Plan"})"});
  const auto made = templates::gdocs_create_document(app(), "Untitled document");
  ASSERT_TRUE(made.has_value()) << made.error().second;
  EXPECT_EQ((*made)["preview_ref"], "gdocs:new-doc");
  // The title comes from Google's reply, not from the request, which asked for "Untitled
  // document".
  EXPECT_EQ((*made)["title"], "Plan");
  const auto posts = sent("POST", "/v1/documents");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].json, (Json{{"title", "Untitled document"}}));
  EXPECT_EQ(posts[0].header("authorization"), "Bearer gtok-new");

  struct Case {
    Script reply;
    google::GoogleFailure failure;
  };
  // A success reply without a usable id is turned into a 502, whether the body is not JSON or the
  // id is empty. Replies with an error status keep their meaning: 429 becomes the quota failure
  // and 403 passes on Google's message.
  const Case cases[] = {
      {Script{200, "not json", {}, false, "text/plain"}, {502, "Google created no document id"}},
      {Script{200, R"({"documentId":""})"}, {502, "Google created no document id"}},
      {Script{429, R"({"error":{"message":"Slow down"}})"},
       google::google_error_response(google::GoogleError::quota())},
      {Script{403, R"({"error":{"message":"No"}})"}, google::google_error_response(google::GoogleError::api(403, "No"))},
  };
  for (const auto& c : cases) {
    fake_.enqueue("POST", "/v1/documents", c.reply);
    const auto failed = templates::gdocs_create_document(app(), "T");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.failure);
  }
}

}  // namespace
}  // namespace pelnor::template_test
